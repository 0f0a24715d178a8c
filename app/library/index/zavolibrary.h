#pragma once

#include <functional>
#include <string>

class PF_Path;

// Recognises images that are only the thumbnail of a neighbouring file, so
// that listings, searches and the index leave them out.
class ZavoLibrary {
public:
    // The hidden folder beside library content that holds generated and custom
    // thumbnails; never content itself.
    static constexpr const char* kLibraryDataFolderName = "_LibraryData";

    // Whether the folder of `path` holds a file (not a folder) named like `path`
    // without its extension, followed by `extension` (which carries its own dot).
    static bool IsThumbnail(const PF_Path& path, const char* extension);
    // Whether `path` is the thumbnail of a document, a movie or a JPEG beside it.
    static bool IsLibraryThumbnailImage(const PF_Path& path);
    // The same, asking `isFile` about each neighbour's path instead of the file
    // system (a folder lister that already holds the names).
    static bool IsLibraryThumbnailImage(const PF_Path& path, const std::function<bool(const std::string&)>& isFile);
};
