#pragma once
#include "kqsqlitedatabaseupdatethreadfactory.h"

// Makes the application's update threads; a folder list is ordered so that the
// folders validated longest ago (or never) are walked first.
class ZavoLibraryIndexerThreadFactory : public KQSQLiteDatabaseUpdateThreadFactory {
public:
    KQSQLiteDatabaseUpdateThread* NewThread(const BArrayString* folders, KQSQLiteDatabasePhase phase) override;
    KQSQLiteDatabaseUpdateThread* NewThread(const BPath& path, KQSQLiteDatabasePhase phase) override;
};
