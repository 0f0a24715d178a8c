#pragma once
#include <string>
#include <vector>

// One entry of a folder as the kernel lists it.
struct BDirListedEntry {
    std::string fName;
    bool fFolder;  // a real folder; a link to one counts as a file
    bool fLink;    // a symbolic link
};

// The folders, files and links of a folder, sorted by strcmp: not "." and "..",
// nor pipes, sockets and devices, nor names that are not UTF-8. False when the
// folder cannot be read or its reading fails midway, and, unless `followLink`,
// when `path` itself is a link.
bool BDirListFolder(const std::string& path, std::vector<BDirListedEntry>& entries, bool followLink = true);
