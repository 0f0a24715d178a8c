/*
 * Keeps the file behind a texture effect: its path, the access object for it and the fill mode are
 * saved, loaded, copied and gathered here. The decoded picture is only a cache of that file, so
 * ResetMedia can drop it without losing anything that is stored. Loading and copying drop the
 * cache themselves, while SetPath leaves it to the caller. The grid drawing at the end is separate
 * from this state and works only on the corners it is given.
 */
#include "ss_texturefile.h"

#include "pf_message.h"
#include "pf_raster.h"
#include "pf_stringlist.h"
#include "ss_texturefile_p.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

// Media is made once here, so ResetMedia can use fMedia without a null check.
SS_TextureFile::SS_TextureFile() : fMedia(std::make_unique<Media>()) {}

// Defaulted here because the unique_ptr needs the complete Media type to delete it, and the class
// header only declares that type.
SS_TextureFile::~SS_TextureFile() = default;

const char* SS_TextureFile::Path(PF_SecureAccess** access)
{
    // The access object is only lent: it stays owned here and ends when the path is set, loaded or
    // gathered.
    if (access)
        *access = fTextureAccess.get();
    return fTexturePath.Buffer();
}

void SS_TextureFile::SetPath(const char* path)
{
    fTexturePath = path ? path : "";
    // The access object was for the former file and must not be paired with the new path.
    fTextureAccess.reset();
}

void SS_TextureFile::ResetMedia()
{
    fMedia->image.Free();
    fMedia->isMovie = false;
    fMedia->movieFrame = -1;
    fMedia->movie.Close();
}

bool SS_TextureFile::ReferencesMediaOutsideDir(const char* folder)
{
    // An empty path names no file, so the answer is false even for a null folder.
    if (fTexturePath.IsEmpty())
        return false;
    return !folder || !ZavoLayer::PathIsInside(fTexturePath.Buffer(), folder);
}

void SS_TextureFile::AddMediaUsed(PF_StringList* list)
{
    if (!list)
        return;
    if (!fTexturePath.IsEmpty())
        list->AddIfUnique(fTexturePath.Buffer());
    // Runs even when nothing was added, so the caller's list is left sorted either way.
    if (!list->IsSorted())
        list->Sort();
}

// The path is rewritten only after the copy succeeded; a failed copy keeps the
// path and the access to the original file and answers false.
bool SS_TextureFile::GatherFile(ZavoDoc* doc, const char* folder, const std::vector<PF_Path>& keep, bool unique)
{
    // Having nothing to copy counts as success, so true does not prove that a file was copied.
    if (fTexturePath.IsEmpty() || !folder)
        return true;
    for (const PF_Path& kept : keep)
        if (ZavoLayer::PathIsInside(fTexturePath.Buffer(), kept.Buffer())) {
            // A file inside a kept folder stays in place under its present path; only the access
            // object goes.
            fTextureAccess.reset();
            return true;
        }
    // This copy lives until the function returns and so spans CopyFile, while the member stays
    // untouched in case the copy fails.
    std::unique_ptr<PF_SecureAccess> use;
    if (fTextureAccess) {
        use = std::make_unique<PF_SecureAccess>(*fTextureAccess);
        use->AddUser();
    }
    // Whatever is not of the video supertype goes to Images, an unknown type included.
    const char* sub = fTexturePath.Supertype() == "video" ? "Movies" : "Images";
    PF_Path destination(folder);
    destination.Append(sub);
    destination.CreateDir(false, true);
    PF_String name = fTexturePath.Name();
    if (doc)
        doc->MakeUniqueGatheredName(fTexturePath.Buffer(), destination.Buffer(), name, unique);
    PF_Path target = destination;
    target.Append(name.Buffer());
    if (!fTexturePath.CopyFile(target.Buffer())) {
        if (doc)
            doc->NoteUngatheredFile(fTexturePath.Buffer());
        return false;
    }
    // With folder /out and an unchanged name, /a/clip.mov is copied to /out/Movies/clip.mov and
    // the path becomes Movies/clip.mov.
    fTexturePath = PF_Path(PF_String(sub) + "/" + name.Buffer());
    fTextureAccess.reset();
    return true;
}

// No sandbox bookmark exists on this platform, so no "FilePathSec" is written.
void SS_TextureFile::DescribeFile(std::vector<PF_Message>* list)
{
    if (!list || fTexturePath.IsEmpty())
        return;
    PF_Message leaf;
    leaf.Set("FilePath", fTexturePath.Buffer());
    leaf.Set("NodeType", "Leaf");
    list->push_back(leaf);
}

void SS_TextureFile::CopyFileOf(const SS_TextureFile& other)
{
    fTexturePath = other.fTexturePath;
    // Each effect owns its access object, so the copy gets a new one instead of sharing the
    // pointer.
    fTextureAccess.reset(other.fTextureAccess ? new PF_SecureAccess(*other.fTextureAccess) : nullptr);
    fFillMode = other.fFillMode;
    ResetMedia();
}

void SS_TextureFile::SaveFile(PF_IoStream* stream)
{
    // The stream has no keys, so this order must match the one in LoadFile.
    ShapeStyleIo::WriteMediaPath(stream, fTexturePath);
    ShapeStyleIo::WriteInt(stream, fFillMode);
}

bool SS_TextureFile::LoadFile(PF_IoStream* stream)
{
    fTextureAccess.reset();
    ResetMedia();
    // A failed path read skips the fill mode; the access object and the cache are gone by then in
    // either case.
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
    ResetMedia();
    ShapeStyleIo::ReadMediaPath(reader, key, fTexturePath);
    reader.readValue("fill_mode", fFillMode, false);
}

void SS_TextureFile::LocateFile(const char* documentPath, ZavoDoc* doc)
{
    ZavoGlobals::LocateMissingMedia(fTexturePath, documentPath, doc);
}

void DrawTextureCells(PF_Raster& raster, const std::vector<TextureCorner>& corners, int columns, int rows,
                      uint8_t type, bool floatWalk)
{
    auto triangle = [&](const TextureCorner& a, const TextureCorner& b, const TextureCorner& c) {
        PF_poly poly;
        poly.type = type;
        poly.count = 3;
        const TextureCorner* abc[3] = {&a, &b, &c};
        for (int n = 0; n < 3; ++n) {
            poly.pts[n].x = abc[n]->px;
            poly.pts[n].y = abc[n]->py;
            poly.pts[n].u = abc[n]->u;
            poly.pts[n].v = abc[n]->v;
        }
        if (floatWalk)
            raster.DrawPoly_f(&poly);
        else
            raster.DrawPoly(&poly);
    };
    // Corners lie row by row, columns + 1 to a row: with 4 columns, at(1, 2) is corners[2 * 5 +
    // 1], the element 11.
    auto at = [&](int i, int j) -> const TextureCorner& { return corners[static_cast<size_t>(j) * (columns + 1) + i]; };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const TextureCorner& a = at(i, j);
            const TextureCorner& b = at(i + 1, j + 1);
            // Corners behind the viewer leave holes rather than torn triangles.
            if (!a.usable || !b.usable)
                continue;
            // The two halves are tested apart, so a cell with one unusable third corner still
            // draws its other triangle.
            if (at(i + 1, j).usable)
                triangle(a, b, at(i + 1, j));
            if (at(i, j + 1).usable)
                triangle(a, b, at(i, j + 1));
        }
}
