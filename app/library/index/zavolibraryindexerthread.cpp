#include "zavolibraryindexerthread.h"

#include "libraryindexprogress.h"
#include "zavosqlitedatabaseagent.h"
#include "zavosqlitedatabasetraverser.h"

#include <algorithm>
#include <cstring>
#include <vector>

ZavoLibraryIndexerThread::ZavoLibraryIndexerThread(KQSQLiteDatabaseUpdateThreadFactory* factory,
                                                   KQSQLiteDatabasePhase phase, const BArrayString& folders)
    : KQSQLiteDatabaseUpdateThread(factory, phase, folders)
{
}

KQSQLiteDatabaseAgent ZavoLibraryIndexerThread::GetDatabaseAgent()
{
    return KQSQLiteDatabaseAgent(ZavoDatabaseAgent().Database());
}

KQSQLiteDatabaseTraverser* ZavoLibraryIndexerThread::CreateNewTraverser(KQSQLiteDatabaseAgent* agent,
                                                                        KQSQLiteDatabasePhase phase)
{
    return new ZavoSQLiteDatabaseTraverser(agent, phase);
}

void ZavoLibraryIndexerThread::SignalIndexingState(KQSQLiteDatabasePhase phase)
{
    LibraryIndexProgress::Report(phase);
}

void ZavoLibraryIndexerThread::SignalIndexingStateDir(const char* path)
{
    LibraryIndexProgress::ReportFolder(path);
}

// The folders validated longest ago come first. Each folder's validation time
// is read once before sorting: the index may change meanwhile, and a sort whose
// order changes under it is undefined.
BArrayString ZavoLibraryIndexerThread::OrderedFolders(const BArrayString& folders)
{
    ZavoSQLiteDatabaseAgent agent = ZavoDatabaseAgent();
    struct Folder {
        long fValidated;
        BString fPath;
    };
    std::vector<Folder> timed;
    for (size_t i = 0; i < folders.Count(); ++i)
        timed.push_back({agent.DirectoryLastValidated(folders[i].String()), folders[i]});
    std::stable_sort(timed.begin(), timed.end(), [](const Folder& a, const Folder& b) {
        if (a.fValidated != b.fValidated)
            return a.fValidated < b.fValidated;
        return std::strcmp(a.fPath.String(), b.fPath.String()) < 0;
    });
    BArrayString sorted;
    for (const Folder& folder : timed)
        sorted.Add(folder.fPath);
    return sorted;
}
