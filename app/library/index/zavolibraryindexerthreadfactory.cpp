/*
 * Builds update threads from a folder list, sorted by the validation times held in the index, or
 * from a single path taken as it is.
 */
#include "zavolibraryindexerthreadfactory.h"

#include "barraystring.h"
#include "bpath.h"
#include "zavolibraryindexerthread.h"
#include "zavosqlitedatabaseagent.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each folder's validation time is read once before sorting: the index may change
// meanwhile, and a sort whose order changes under it is undefined.
BArrayString ByRecentValidation(const BArrayString& folders)
{
    // This may open the index and make its tables, on the thread that asks for the new one.
    ZavoSQLiteDatabaseAgent agent = ZavoDatabaseAgent();
    struct Folder {
        long fValidated;
        BString fPath;
    };
    std::vector<Folder> timed;
    for (size_t i = 0; i < folders.Count(); ++i)
        timed.push_back({agent.DirectoryLastValidated(folders[i].String()), folders[i]});
    std::stable_sort(timed.begin(), timed.end(), [](const Folder& a, const Folder& b) {
        // Ascending, so times 50, 0 and 20 come out as 0, 20, 50.
        if (a.fValidated != b.fValidated)
            return a.fValidated < b.fValidated;
        // Equal times fall back to the byte order of the paths, so the result does not depend on
        // the order given.
        return std::strcmp(a.fPath.String(), b.fPath.String()) < 0;
    });
    BArrayString sorted;
    for (const Folder& folder : timed)
        sorted.Add(folder.fPath);
    return sorted;
}

}  // namespace

KQSQLiteDatabaseUpdateThread* ZavoLibraryIndexerThreadFactory::NewThread(const BArrayString* folders,
                                                                         KQSQLiteDatabasePhase phase)
{
    // A null list gives a thread with no folders and leaves the index untouched here.
    return new ZavoLibraryIndexerThread(this, phase, folders ? ByRecentValidation(*folders) : BArrayString());
}

KQSQLiteDatabaseUpdateThread* ZavoLibraryIndexerThreadFactory::NewThread(const BPath& path,
                                                                         KQSQLiteDatabasePhase phase)
{
    BArrayString folders;
    // An empty path must not become a list entry; the thread then gets an empty list.
    if (!path.FullPath().IsEmpty())
        folders.Add(path.FullPath());
    return new ZavoLibraryIndexerThread(this, phase, folders);
}
