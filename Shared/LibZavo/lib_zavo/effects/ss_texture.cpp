#include "ss_texture.h"

#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

SS_Texture::SS_Texture() = default;

SS_Texture::~SS_Texture() = default;

M_ShapeStyle* SS_Texture::Clone() const
{
    SS_Texture* copy = new SS_Texture();
    copy->fTexturePath = fTexturePath;
    if (fTextureAccess)
        copy->fTextureAccess = std::make_unique<PF_SecureAccess>(*fTextureAccess);
    copy->fFillMode = fFillMode;
    return copy;
}

const char* SS_Texture::Path(PF_SecureAccess** access)
{
    if (access)
        *access = fTextureAccess.get();
    return fTexturePath.Buffer();
}

void SS_Texture::SetPath(const char* path)
{
    fTexturePath = path ? path : "";
    fTextureAccess.reset();
}

bool SS_Texture::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteMediaPath(stream, fTexturePath);
    ShapeStyleIo::WriteInt(stream, fFillMode);
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark)
        ShapeStyleIo::WriteEmptyBookmark(stream);
    return true;
}

bool SS_Texture::Load(PF_IoStream* stream, const char*, const char* path, ZavoDoc* doc)
{
    fTextureAccess.reset();
    if (!stream->ReadPath(&fTexturePath, false) || !stream->ReadInt(&fFillMode))
        return false;
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark && !ShapeStyleIo::SkipBookmark(stream))
        return false;
    ZavoGlobals::LocateMissingMedia(fTexturePath, path, doc);
    return true;
}

void SS_Texture::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Texture");
    ShapeStyleIo::WriteMediaPath(writer, "SS_TextureFileRef", fTexturePath);
    writer.writeValue("fill_mode", fFillMode);
    writer.endObject();
}

bool SS_Texture::Load(const ZavoDocReader& reader, const char*, const char* path, ZavoDoc* doc)
{
    fTextureAccess.reset();
    ShapeStyleIo::ReadMediaPath(reader, "SS_TextureFileRef", fTexturePath);
    reader.readValue("fill_mode", fFillMode, false);
    ZavoGlobals::LocateMissingMedia(fTexturePath, path, doc);
    return true;
}
