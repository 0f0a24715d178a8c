#include "ss_texturefile.h"

#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

SS_TextureFile::SS_TextureFile() = default;

SS_TextureFile::~SS_TextureFile() = default;

const char* SS_TextureFile::Path(PF_SecureAccess** access)
{
    if (access)
        *access = fTextureAccess.get();
    return fTexturePath.Buffer();
}

void SS_TextureFile::SetPath(const char* path)
{
    fTexturePath = path ? path : "";
    fTextureAccess.reset();
}

void SS_TextureFile::CopyFileOf(const SS_TextureFile& other)
{
    fTexturePath = other.fTexturePath;
    fTextureAccess.reset(other.fTextureAccess ? new PF_SecureAccess(*other.fTextureAccess) : nullptr);
    fFillMode = other.fFillMode;
}

void SS_TextureFile::SaveFile(PF_IoStream* stream)
{
    ShapeStyleIo::WriteMediaPath(stream, fTexturePath);
    ShapeStyleIo::WriteInt(stream, fFillMode);
}

bool SS_TextureFile::LoadFile(PF_IoStream* stream)
{
    fTextureAccess.reset();
    return stream->ReadPath(&fTexturePath, false) && stream->ReadInt(&fFillMode);
}

void SS_TextureFile::SaveFile(ZavoDocWriter& writer, const char* key)
{
    ShapeStyleIo::WriteMediaPath(writer, key, fTexturePath);
    writer.writeValue("fill_mode", fFillMode);
}

void SS_TextureFile::LoadFile(const ZavoDocReader& reader, const char* key)
{
    fTextureAccess.reset();
    ShapeStyleIo::ReadMediaPath(reader, key, fTexturePath);
    reader.readValue("fill_mode", fFillMode, false);
}

void SS_TextureFile::LocateFile(const char* documentPath, ZavoDoc* doc)
{
    ZavoGlobals::LocateMissingMedia(fTexturePath, documentPath, doc);
}
