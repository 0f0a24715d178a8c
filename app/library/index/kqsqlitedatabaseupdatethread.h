#pragma once
#include "barraystring.h"  // held by value
#include "bthread.h"
#include "kqsqlitedatabaseagent.h"
#include "kqsqlitedatabasephase.h"

#include <cstdint>

class BPath;
class KQSQLiteDatabaseTraverser;
class KQSQLiteDatabaseUpdateThreadFactory;

// A thread that walks its folders and brings their index rows up to date; the
// first phase starts the second phase's thread for the same folders when it
// ends. Threads are detached and delete themselves.
//
// Stopping: ShutDown stops every thread made so far at its next report and
// refuses new ones until Attach; threads of an earlier attachment never resume.
class KQSQLiteDatabaseUpdateThread : public BThread {
public:
    static constexpr size_t kStackSize = 1048576;

    // A new thread (start it with Run), or none after ShutDown.
    static KQSQLiteDatabaseUpdateThread* CreateNewThread(KQSQLiteDatabaseUpdateThreadFactory* factory,
                                                         const BArrayString* folders, KQSQLiteDatabasePhase phase);
    static KQSQLiteDatabaseUpdateThread* CreateNewThread(KQSQLiteDatabaseUpdateThreadFactory* factory,
                                                         const BPath& path);
    // Starts a thread made by CreateNewThread; when it cannot start, it is
    // deleted with its request's factory. False then.
    static bool Start(KQSQLiteDatabaseUpdateThread* thread);
    static void ShutDown();
    static void Attach();
    static bool IsShutDown();
    // Waits until no update thread is left: the quit path, after ShutDown, so
    // that none outlives the index; also tools and tests.
    static void WaitUntilIdle();
    static size_t LiveThreadCount();

    ~KQSQLiteDatabaseUpdateThread() override;

    KQSQLiteDatabasePhase Phase() const { return fPhase; }
    const BArrayString& Folders() const { return fFolders; }
    // Whether the walk must stop: cancelled, shut down or of an earlier attachment.
    bool ShouldStop() const;

protected:
    KQSQLiteDatabaseUpdateThread(KQSQLiteDatabaseUpdateThreadFactory* factory, KQSQLiteDatabasePhase phase,
                                 const BArrayString& folders);

    void DoBegin() override;
    bool DoRepeatedly() override;
    void DoDone() override;

    virtual void WaitForSomething() {}
    virtual KQSQLiteDatabaseAgent GetDatabaseAgent() = 0;
    virtual KQSQLiteDatabaseTraverser* CreateNewTraverser(KQSQLiteDatabaseAgent* agent,
                                                          KQSQLiteDatabasePhase phase) = 0;
    virtual void SignalIndexingState(KQSQLiteDatabasePhase phase) = 0;
    virtual void SignalIndexingStateDir(const char* path) = 0;

private:
    static KQSQLiteDatabaseUpdateThread* Register(KQSQLiteDatabaseUpdateThread* thread);
    static void Unregister(KQSQLiteDatabaseUpdateThread* thread);
    void IndexFolder(const BString& folder);

    KQSQLiteDatabaseUpdateThreadFactory* fFactory;  // shared by the request's threads
    KQSQLiteDatabasePhase fPhase;
    BArrayString fFolders;  // private buffers: made on another thread
    uint64_t fGeneration;
};
