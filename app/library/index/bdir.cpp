/*
 * Walks a folder tree by recursion and reports each entry to a traverser, whose answers steer the
 * walk. A folder is listed completely before its first entry is reported, so no directory stays
 * open while the walk goes deeper.
 */
#include "bdir.h"

#include "bdirdata.h"
#include "bdirlisting_p.h"
#include "bdirreftraverser.h"
#include "bfsref.h"

#include <string>
#include <vector>

BDir::BDir() = default;
BDir::~BDir() = default;

void BDir::Open(const char* path)
{
    fData = std::make_unique<BDirData>(path);
}

long BDir::RefTraverse(BDirRefTraverser& traverser, const BFSRef* start, bool skipFiles) const
{
    std::string folder;
    if (start)
        folder = start->Path();
    else if (fData)
        folder = fData->FolderPath().String();
    else
        return 0;
    // A folder inside the walk that became a link since it was listed is not
    // walked: the link may lead out of the tree, or back up into it.
    const bool followLink = start == nullptr;
    std::vector<BDirListedEntry> entries;
    if (folder.empty() || !BDirListFolder(folder, entries, followLink)) {
        traverser.OnFolderUnlisted();
        return 0;
    }
    // The root already ends in a slash: "/" gives "/name", while "/a" gives "/a/name".
    const std::string prefix = folder == "/" ? folder : folder + "/";
    long count = 0;
    for (const BDirListedEntry& entry : entries) {
        if (!entry.fFolder)
            continue;
        const BFSRef ref(prefix + entry.fName);
        const int answer = traverser.OnRef(ref, BString(entry.fName.c_str()), BDirRefTraverser::kFolder);
        // Ends the folders at this level only; this folder's files are still reported below.
        if (answer == BDirRefTraverser::kStopFolders)
            break;
        if (answer != BDirRefTraverser::kEnter && answer != BDirRefTraverser::kEnterFoldersOnly)
            continue;
        // OnPush and OnPop stay paired even when the folder cannot be listed: OnFolderUnlisted
        // then comes between them.
        traverser.OnPush();
        count += RefTraverse(traverser, &ref, answer == BDirRefTraverser::kEnterFoldersOnly);
        traverser.OnPop();
    }
    if (skipFiles)
        return count;
    for (const BDirListedEntry& entry : entries) {
        if (entry.fFolder)
            continue;
        // An answer of 0 skips the remaining files of this folder, and the one answered is not
        // counted. The walk goes on in the parent folder.
        if (traverser.OnRef(BFSRef(prefix + entry.fName), BString(entry.fName.c_str()), BDirRefTraverser::kFile) == 0)
            break;
        ++count;
    }
    return count;
}
