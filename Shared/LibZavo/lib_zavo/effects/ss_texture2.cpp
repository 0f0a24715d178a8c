#include "ss_texture2.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

M_ShapeStyle* SS_Texture2::Clone() const
{
    SS_Texture2* copy = new SS_Texture2();
    copy->CopyFileOf(*this);
    copy->fThroughAlpha = fThroughAlpha;
    return copy;
}

bool SS_Texture2::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveFile(stream);
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark) {
        ShapeStyleIo::WriteBool(stream, fThroughAlpha);
        ShapeStyleIo::WriteEmptyBookmark(stream);
    }
    return true;
}

bool SS_Texture2::Load(PF_IoStream* stream, const char*, const char* path, ZavoDoc* doc)
{
    if (!LoadFile(stream))
        return false;
    fThroughAlpha = false;
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark &&
        (!stream->ReadBool(&fThroughAlpha) || !ShapeStyleIo::SkipBookmark(stream)))
        return false;
    LocateFile(path, doc);
    return true;
}

void SS_Texture2::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Texture2");
    SaveFile(writer, "SS_Texture2FileRef");
    writer.writeValue("through_alpha", fThroughAlpha);
    writer.endObject();
}

bool SS_Texture2::Load(const ZavoDocReader& reader, const char*, const char* path, ZavoDoc* doc)
{
    LoadFile(reader, "SS_Texture2FileRef");
    reader.readValue("through_alpha", fThroughAlpha, false);
    LocateFile(path, doc);
    return true;
}
