#pragma once
#include <memory>

class BDirData;
class BDirRefTraverser;
class BFSRef;

// A folder opened by path, read with its BDirData or walked recursively.
class BDir {
public:
    BDir();
    ~BDir();
    BDir(const BDir&) = delete;
    BDir& operator=(const BDir&) = delete;

    void Open(const char* path);
    BDirData* Data() const { return fData.get(); }

    // Walks the folder `start` (the opened one when null), depth first: all folders
    // of a folder, then, unless `skipFiles`, its files, each in strcmp order of the
    // names. Links are reported as files and never followed; a name that is not
    // UTF-8 is left out. Returns the number of files whose report was not 0.
    long RefTraverse(BDirRefTraverser& traverser, const BFSRef* start, bool skipFiles) const;

private:
    std::unique_ptr<BDirData> fData;
};
