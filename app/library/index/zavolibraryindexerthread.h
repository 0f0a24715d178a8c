#pragma once
#include "kqsqlitedatabaseupdatethread.h"

// The application's update thread: the process-wide index, the application's walk
// rules, and progress reports for the library's display.
class ZavoLibraryIndexerThread : public KQSQLiteDatabaseUpdateThread {
public:
    ZavoLibraryIndexerThread(KQSQLiteDatabaseUpdateThreadFactory* factory, KQSQLiteDatabasePhase phase,
                             const BArrayString& folders);

protected:
    KQSQLiteDatabaseAgent GetDatabaseAgent() override;
    KQSQLiteDatabaseTraverser* CreateNewTraverser(KQSQLiteDatabaseAgent* agent, KQSQLiteDatabasePhase phase) override;
    void SignalIndexingState(KQSQLiteDatabasePhase phase) override;
    void SignalIndexingStateDir(const char* path) override;
};
