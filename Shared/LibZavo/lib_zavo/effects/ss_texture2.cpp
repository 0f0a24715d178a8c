#include "ss_texture2.h"

#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

SS_Texture2::SS_Texture2() = default;

SS_Texture2::~SS_Texture2() = default;

M_ShapeStyle* SS_Texture2::Clone() const
{
    SS_Texture2* copy = new SS_Texture2();
    copy->fTexturePath = fTexturePath;
    if (fTextureAccess)
        copy->fTextureAccess = std::make_unique<PF_SecureAccess>(*fTextureAccess);
    copy->fFillMode = fFillMode;
    copy->fThroughAlpha = fThroughAlpha;
    return copy;
}

const char* SS_Texture2::Path(PF_SecureAccess** access)
{
    if (access)
        *access = fTextureAccess.get();
    return fTexturePath.Buffer();
}

void SS_Texture2::SetPath(const char* path)
{
    fTexturePath = path ? path : "";
    fTextureAccess.reset();
}

bool SS_Texture2::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteMediaPath(stream, fTexturePath);
    ShapeStyleIo::WriteInt(stream, fFillMode);
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark) {
        ShapeStyleIo::WriteBool(stream, fThroughAlpha);
        ShapeStyleIo::WriteEmptyBookmark(stream);
    }
    return true;
}

bool SS_Texture2::Load(PF_IoStream* stream, const char*, const char* path, ZavoDoc* doc)
{
    fTextureAccess.reset();
    if (!stream->ReadPath(&fTexturePath, false) || !stream->ReadInt(&fFillMode))
        return false;
    fThroughAlpha = false;
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark &&
        (!stream->ReadBool(&fThroughAlpha) || !ShapeStyleIo::SkipBookmark(stream)))
        return false;
    ZavoGlobals::LocateMissingMedia(fTexturePath, path, doc);
    return true;
}

void SS_Texture2::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Texture2");
    ShapeStyleIo::WriteMediaPath(writer, "SS_Texture2FileRef", fTexturePath);
    writer.writeValue("fill_mode", fFillMode);
    writer.writeValue("through_alpha", fThroughAlpha);
    writer.endObject();
}

bool SS_Texture2::Load(const ZavoDocReader& reader, const char*, const char* path, ZavoDoc* doc)
{
    fTextureAccess.reset();
    ShapeStyleIo::ReadMediaPath(reader, "SS_Texture2FileRef", fTexturePath);
    reader.readValue("fill_mode", fFillMode, false);
    reader.readValue("through_alpha", fThroughAlpha, false);
    ZavoGlobals::LocateMissingMedia(fTexturePath, path, doc);
    return true;
}
