#include "ss_texture.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocwriter.h"

M_ShapeStyle* SS_Texture::Clone() const
{
    SS_Texture* copy = new SS_Texture();
    copy->CopyFileOf(*this);
    return copy;
}

bool SS_Texture::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveFile(stream);
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark)
        ShapeStyleIo::WriteEmptyBookmark(stream);
    return true;
}

bool SS_Texture::Load(PF_IoStream* stream, const char*, const char* path, ZavoDoc* doc)
{
    if (!LoadFile(stream))
        return false;
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark && !ShapeStyleIo::SkipBookmark(stream))
        return false;
    LocateFile(path, doc);
    return true;
}

void SS_Texture::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Texture");
    SaveFile(writer, "SS_TextureFileRef");
    writer.endObject();
}

bool SS_Texture::Load(const ZavoDocReader& reader, const char*, const char* path, ZavoDoc* doc)
{
    LoadFile(reader, "SS_TextureFileRef");
    LocateFile(path, doc);
    return true;
}
