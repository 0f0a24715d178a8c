#pragma once
#include "kqsqlitedatabasephase.h"

class BArrayString;
class BPath;
class KQSQLiteDatabaseUpdateThread;

// Makes the update threads of one indexing request. The threads own it from the
// moment it is handed to CreateNewThread; the last thread of the request deletes it.
class KQSQLiteDatabaseUpdateThreadFactory {
public:
    virtual ~KQSQLiteDatabaseUpdateThreadFactory() = default;
    // A new, unstarted thread for the folders (or none) and the phase.
    virtual KQSQLiteDatabaseUpdateThread* NewThread(const BArrayString* folders, KQSQLiteDatabasePhase phase) = 0;
    // A new, unstarted thread for the path's full path (none when it is empty).
    virtual KQSQLiteDatabaseUpdateThread* NewThread(const BPath& path, KQSQLiteDatabasePhase phase) = 0;
};
