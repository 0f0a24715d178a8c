#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

class PF_Error;
class PF_ZipArchiveAccess;  // the open reader or writer handle

// A zip container read or written as a whole: documents keep their project and
// thumbnail as entries. Failures come back as PF_Error records in the domain
// "PFZipArchiveError" through the optional last argument.
//
// A new archive is written beside its target under a temporary name and only
// replaces the target in finish(): an archive not finished explicitly (an
// exception on the way, a new load or create, the wrapper going) is thrown
// away, so a failed save leaves the old document untouched.
class PF_ZipArchive {
public:
    static constexpr const char* kErrorDomain = "PFZipArchiveError";
    // Entries larger than this are refused instead of allocated.
    static constexpr uint64_t kMaxEntrySize = uint64_t(1) << 31;

    using Item = void*;  // an entry of the archive open for reading

    PF_ZipArchive();
    ~PF_ZipArchive();  // discards an archive being written, closes one being read
    PF_ZipArchive(const PF_ZipArchive&) = delete;
    PF_ZipArchive& operator=(const PF_ZipArchive&) = delete;

    [[nodiscard]] bool load(const char* path, PF_Error** error = nullptr);
    // True when the open C file starts with a zip local header; rewinds the file.
    static bool isZipArchive(FILE* file);

    [[nodiscard]] bool create(const char* path, PF_Error** error = nullptr);
    [[nodiscard]] bool addToArchive(const char* name, const void* bytes, size_t length, PF_Error** error = nullptr);
    // Writes the central directory and moves the archive over its target. False
    // (the target untouched) when any step of the archive failed.
    [[nodiscard]] bool finish(PF_Error** error = nullptr);
    // Drops an archive being written: the target stays as it was.
    void discard();

    static bool endsWith(const char* text, const char* suffix);
    // The first entry (folders included) whose name ends with `suffix`; null
    // without an error when there is none.
    Item itemByName(const char* suffix, PF_Error** error = nullptr);
    // The entry's bytes in a new array the caller frees with delete[], and their
    // count in `length`. An empty entry gives null, length 0 and no error. An
    // entry whose directory size is above `maximumSize` (the limit of what the
    // caller reads it as) is refused before anything inflates.
    unsigned char* extractItem(Item item, int64_t& length, PF_Error** error = nullptr,
                               uint64_t maximumSize = kMaxEntrySize);
    // The entry's size once extracted, as the archive's directory gives it; -1
    // when unknown. Lets a reader refuse an entry before allocating for it.
    int64_t itemSize(Item item) const;
    // Removes the temporaries that saves killed half-way left in the folder of
    // `path`, whichever document they were saving; never those of a live save.
    static void removeAbandonedTemporaries(const char* path);
    static unsigned char* readFileFromArchive(const char* path, const char* name, int64_t& length,
                                              PF_Error** error = nullptr);

private:
    std::unique_ptr<PF_ZipArchiveAccess> fAccess;
};
