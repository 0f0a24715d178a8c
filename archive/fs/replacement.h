#pragma once
// A new version of a file, written to a temporary file beside it and renamed
// over it only when complete: until commit() the old file stays untouched,
// and a replacement given up (or destroyed uncommitted) leaves nothing behind.
// A target that is not a regular file (a device such as /dev/full) cannot be
// replaced by a rename and is written in place.
#include <string>

#include "fs/file.h"

namespace fs {

class replacement {
public:
    // Whether commit() forces the new file to disk before it takes the old one's
    // place; a new name loses nothing on a power cut, a replaced file could.
    enum flush { kAlwaysFlush, kFlushWhenReplacing };

    // overwrite false: the commit fails if the target exists by then.
    replacement(const std::string& target, bool overwrite, flush when = kAlwaysFlush);
    ~replacement();  // discards an uncommitted file
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;

    fs::file& file() { return _file; }
    const std::string& target() const { return _target; }
    void commit();   // flushes the file to disk, renames it over the target, flushes the folder
    void discard();

private:
    std::string _target;
    bool _overwrite;
    bool _flush;
    bool _in_place = false;
    bool _pending = false;
    fs::file _file;
};

}  // namespace fs
