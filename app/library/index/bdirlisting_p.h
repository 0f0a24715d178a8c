#pragma once
#include <string>
#include <vector>

// One entry of a folder as the kernel lists it.
struct BDirListedEntry {
    std::string fName;
    bool fFolder;  // a real folder; a link to one counts as a file
    bool fLink;    // a symbolic link
};

// Every entry but "." and "..", sorted by strcmp. Names that are not UTF-8 are
// left out. False when the folder cannot be read.
bool BDirListFolder(const std::string& path, std::vector<BDirListedEntry>& entries);
