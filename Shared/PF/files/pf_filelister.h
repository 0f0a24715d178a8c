#pragma once

#include "pf_path.h"

#include <string>
#include <vector>

// The entry names of one folder, one at a time, in the order the file system
// gives them. A missing, unreadable or empty path lists nothing. There is no
// limit to the number of entries.
class PF_FileLister : public PF_Path {
public:
    PF_FileLister(const char* path, bool includeHidden);

    // The name (not a path) of the next entry, cut to 512 bytes, valid until
    // the next call; null at the end and after it. Without hidden entries,
    // names beginning with "." are passed over.
    const char* GetNextFile();

private:
    bool fIncludeHidden;
    size_t fNextIndex = 0;
    std::vector<std::string> fEntries;
    std::string fName;
};
