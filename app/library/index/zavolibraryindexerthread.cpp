/*
 * Supplies the hooks of the update thread: the database and the walker it works with come from
 * here, and its phase and folder signals are passed on to LibraryIndexProgress.
 */
#include "zavolibraryindexerthread.h"

#include "libraryindexprogress.h"
#include "zavosqlitedatabaseagent.h"
#include "zavosqlitedatabasetraverser.h"

ZavoLibraryIndexerThread::ZavoLibraryIndexerThread(KQSQLiteDatabaseUpdateThreadFactory* factory,
                                                   KQSQLiteDatabasePhase phase, const BArrayString& folders)
    : KQSQLiteDatabaseUpdateThread(factory, phase, folders)
{
}

KQSQLiteDatabaseAgent ZavoLibraryIndexerThread::GetDatabaseAgent()
{
    // The call opens the index if needed and makes its tables first; the base agent returned is a
    // new object on that same database.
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
