#pragma once
#include "pf_path.h"

#include <cstdint>

// Fills the library's thumbnail cache: finds an entry's picture in the first of
// the places that has one (a custom thumbnail, a generated one, a PNG beside
// the file, the preview inside a compressed document or the picture a bare
// project keeps in its text, the image file itself) and decodes it at most 128
// pixels on its longer side.
class LibraryThumbnailLoader {
public:
    static constexpr int kThumbnailSize = 128;
    // A preview larger than this inside a document is refused unread.
    static constexpr int64_t kMaxPreviewBytes = int64_t(16) << 20;

    // The cache's loader: `key` is the entry's path; on success `data` gets a new
    // PF_BaseImage and `size` its cost (rows of pixels plus 64 for the object).
    static bool ThumbnailLoaderProc(const char* key, void** data, unsigned long& size);
    static void ThumbnailUnloaderProc(const char* key, void* data, unsigned long size);

    // Told of each entry as its picture is looked for, on the thread that looks,
    // so a caller can see where the files are read; returns the previous one.
    using ReadObserver = void (*)(const char* path);
    static ReadObserver SetReadObserver(ReadObserver observer);

    // The base name with ".png" in "_LibraryData/Custom_Thumbnails" beside the file.
    static PF_Path CustomThumbnailPathForItem(const PF_Path& path);
    // The base name with ".png" beside the file, or in its folder's "_LibraryData".
    static PF_Path ThumbnailPathForItem(const PF_Path& path, bool besideFile);
};
