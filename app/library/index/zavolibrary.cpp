/*
 * Builds the path of a possible neighbour from a picture's folder and base name, then asks a
 * predicate, by default a stat of the disk, whether a regular file lies there.
 */
#include "zavolibrary.h"

#include "pf_documentformat.h"
#include "pf_path.h"

#include <sys/stat.h>

#include <string>

namespace {

bool IsFileThere(const std::string& path)
{
    struct stat status;
    // Links are followed, so a link to a regular file counts; a failed stat reads as absent.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string NeighbourPath(const PF_Path& path, const char* extension)
{
    // "/a/clip.png" with ".mov" gives "/a/clip.mov"; a null extension adds nothing.
    std::string candidate = path.Parent().Buffer();
    candidate += "/";
    candidate += path.BaseName().Buffer();
    candidate += extension ? extension : "";
    return candidate;
}

}  // namespace

bool ZavoLibrary::IsThumbnail(const PF_Path& path, const char* extension)
{
    return IsFileThere(NeighbourPath(path, extension));
}

bool ZavoLibrary::IsLibraryThumbnailImage(const PF_Path& path)
{
    return IsLibraryThumbnailImage(path, IsFileThere);
}

bool ZavoLibrary::IsLibraryThumbnailImage(const PF_Path& path, const std::function<bool(const std::string&)>& isFile)
{
    // The document types whose files carry thumbnails beside them, in the order tried.
    static constexpr PF_DocumentFormatType kDocumentTypes[] = {1, 3, 10, 12, 20, 7, 13, 4, 6, 30, 32, 33, 42};
    for (PF_DocumentFormatType type : kDocumentTypes) {
        if (isFile(NeighbourPath(path, PF_DocumentFormat::FileExtensionForType(type, true).Buffer())))
            return true;
    }
    // The extension of `path` is not checked: an existing "/a/x.jpg" would match itself here, so
    // the caller must first narrow to PNG.
    for (const char* extension : {".mov", ".avi", ".jpg"}) {
        if (isFile(NeighbourPath(path, extension)))
            return true;
    }
    return false;
}
