#pragma once
#include "bstring.h"

class BFSRef;

// Receives the entries of a folder walk (BDir::RefTraverse).
class BDirRefTraverser {
public:
    // Entry flags.
    static constexpr int kFile = 1;
    static constexpr int kFolder = 2;
    static constexpr int kHidden = 4;  // never set on Linux: no file system here keeps such a flag
    static constexpr int kDots = 8;
    // Answers for a folder.
    static constexpr int kSkipFolder = -1;
    static constexpr int kStopFolders = 0;
    static constexpr int kEnter = 1;
    static constexpr int kEnterFoldersOnly = 2;

    virtual ~BDirRefTraverser() = default;

    // One entry. For a folder the answer is one of the four above; for a file, 0
    // stops the reporting of the current folder's files.
    virtual int OnRef(const BFSRef& ref, const BString& name, int flags) = 0;
    // Before and after the walk enters a folder.
    virtual void OnPush() { ++fDepth; }
    virtual void OnPop() { --fDepth; }
    // The walk could not list the folder it was about to report (gone, no longer
    // a folder, or a read that failed): nothing of it is reported.
    virtual void OnFolderUnlisted() {}
    int Depth() const { return fDepth; }

private:
    int fDepth = 0;
};
