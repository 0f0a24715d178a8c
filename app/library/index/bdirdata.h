#pragma once
#include "bstring.h"

#include <cstddef>
#include <string>
#include <vector>

// An opened folder read one entry at a time, in strcmp order of the names.
class BDirData {
public:
    // Reader flags.
    static constexpr int kFiles = 1;
    static constexpr int kFolders = 2;
    static constexpr int kHidden = 4;  // names beginning with "."
    static constexpr int kDots = 8;    // "." and ".."

    explicit BDirData(const char* path);

    const BString& FolderPath() const { return fFolderPath; }
    void SetPattern(const char* pattern) { fPattern = pattern; }
    void SetFlags(int flags) { fFlags = flags; }

    // The next entry that passes the flags and the pattern; false at the end or
    // when the folder cannot be read.
    bool Read(BString& name);

    // Whole-name match: "*" any run, "?" one character, "\" makes the next literal.
    static bool Matches(const char* name, const char* pattern);

private:
    struct Entry {
        std::string fName;
        bool fFolder;
    };
    bool List();

    BString fFolderPath;
    BString fPattern;
    int fFlags = 0;
    bool fListed = false;
    std::vector<Entry> fEntries;
    size_t fNext = 0;
};
