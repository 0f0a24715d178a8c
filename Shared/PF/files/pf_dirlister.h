#pragma once

#include "pf_filelister.h"

#include <memory>
#include <vector>

// Walks the entries of several folders in turn, hidden entries included, and
// returns them as full paths: every entry of the first folder, then of the
// next. Empty or missing folders are passed over.
class PF_DirLister {
public:
    PF_DirLister() = default;

    // Appends a folder to walk; null is ignored.
    void Add(const char* folder);
    // The next entry's full path, valid until the next call; null at the end.
    const char* GetNextFilePath();

private:
    std::vector<PF_Path> fFolders;
    std::unique_ptr<PF_FileLister> fLister;
    PF_Path fCurrentPath;
    size_t fCurrentFolder = 0;
};
