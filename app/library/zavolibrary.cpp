/*
 * Whether an image is a thumbnail is decided by looking in its folder for a file with its base
 * name and one of a fixed set of extensions.
 */
#include "zavolibrary.h"

#include "pf_documentformat.h"
#include "pf_path.h"

#include <sys/stat.h>

#include <string>

bool ZavoLibrary::IsThumbnail(const PF_Path& path, const char* extension)
{
    std::string candidate = path.Parent().Buffer();
    candidate += "/";
    candidate += path.BaseName().Buffer();
    candidate += extension ? extension : "";
    struct stat status;
    // stat follows symbolic links, so a link to a file counts, while a dangling link or a folder
    // does not.
    return stat(candidate.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool ZavoLibrary::IsLibraryThumbnailImage(const PF_Path& path)
{
    // The document types whose files carry thumbnails beside them, in the order tried.
    static constexpr PF_DocumentFormatType kDocumentTypes[] = {1, 3, 10, 12, 20, 7, 13, 4, 6, 30, 32, 33, 42};
    // The first match ends the search; a path without one costs 13 checks here and 3 below.
    for (PF_DocumentFormatType type : kDocumentTypes) {
        if (IsThumbnail(path, PF_DocumentFormat::FileExtensionForType(type, true).Buffer()))
            return true;
    }
    for (const char* extension : {".mov", ".avi", ".jpg"}) {
        if (IsThumbnail(path, extension))
            return true;
    }
    return false;
}
