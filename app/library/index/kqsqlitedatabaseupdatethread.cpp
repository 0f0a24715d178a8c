/*
 * Runs an indexing request as up to two detached threads, one for each phase, and keeps a shared
 * register of those still alive. CreateNewThread makes and registers a thread under the lock and
 * Start runs it; the thread indexes folder by folder in DoRepeatedly, and DoDone starts the second
 * phase or ends the request. Stopping is cooperative: ShutDown only raises flags that ShouldStop
 * reads, and WaitUntilIdle sleeps until the register is empty.
 */
#include "kqsqlitedatabaseupdatethread.h"

#include "barray.h"
#include "bcriticalsection.h"
#include "bdir.h"
#include "bpath.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabasetraverser.h"
#include "kqsqlitedatabaseupdatethreadfactory.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

// The threads made and not yet ended (not owned), guarded by their lock.
struct LiveThreads {
    BCriticalSection fLock;
    std::condition_variable_any fEnded;
    BArray<KQSQLiteDatabaseUpdateThread*> fThreads {4, 8};
    std::atomic<bool> fShutDown {false};
    // Raised by every shutdown: a thread of an earlier generation stops for good,
    // also when updating is allowed again meanwhile.
    std::atomic<uint64_t> fGeneration {0};
};

LiveThreads& Live()
{
    static LiveThreads live;
    return live;
}

}  // namespace

// The generation is fixed here: a thread made at 3 stops once ShutDown raises the count to 4, and
// Attach, which clears only the shutdown flag, does not revive it.
KQSQLiteDatabaseUpdateThread::KQSQLiteDatabaseUpdateThread(KQSQLiteDatabaseUpdateThreadFactory* factory,
                                                           KQSQLiteDatabasePhase phase, const BArrayString& folders)
    : BThread(true, kStackSize), fFactory(factory), fPhase(phase), fFolders(folders.DeepCopy()),
      fGeneration(Live().fGeneration.load())
{
}

KQSQLiteDatabaseUpdateThread::~KQSQLiteDatabaseUpdateThread() = default;

// The caller must hold the lock. A null from the factory passes through unregistered, so
// WaitUntilIdle never waits for a thread that was not made.
KQSQLiteDatabaseUpdateThread* KQSQLiteDatabaseUpdateThread::Register(KQSQLiteDatabaseUpdateThread* thread)
{
    if (thread)
        Live().fThreads.Append(thread);
    return thread;
}

void KQSQLiteDatabaseUpdateThread::Unregister(KQSQLiteDatabaseUpdateThread* thread)
{
    std::lock_guard<BCriticalSection> hold(Live().fLock);
    Live().fThreads.RemoveItem(thread);
    Live().fEnded.notify_all();
}

KQSQLiteDatabaseUpdateThread* KQSQLiteDatabaseUpdateThread::CreateNewThread(
    KQSQLiteDatabaseUpdateThreadFactory* factory, const BArrayString* folders, KQSQLiteDatabasePhase phase)
{
    // Held from the check to the registration, so that ShutDown cannot fall between them. On null
    // the factory stays with the caller.
    std::lock_guard<BCriticalSection> hold(Live().fLock);
    if (Live().fShutDown.load() || !factory)
        return nullptr;
    return Register(factory->NewThread(folders, phase));
}

KQSQLiteDatabaseUpdateThread* KQSQLiteDatabaseUpdateThread::CreateNewThread(
    KQSQLiteDatabaseUpdateThreadFactory* factory, const BPath& path)
{
    std::lock_guard<BCriticalSection> hold(Live().fLock);
    if (Live().fShutDown.load() || !factory)
        return nullptr;
    return Register(factory->NewThread(path, ePhase1));
}

bool KQSQLiteDatabaseUpdateThread::Start(KQSQLiteDatabaseUpdateThread* thread)
{
    if (!thread)
        return false;
    // After a successful Run the thread may already have deleted itself, so the pointer must not
    // be used again.
    if (thread->Run())
        return true;
    Unregister(thread);
    delete thread->fFactory;
    delete thread;
    return false;
}

void KQSQLiteDatabaseUpdateThread::ShutDown()
{
    std::lock_guard<BCriticalSection> hold(Live().fLock);
    Live().fShutDown.store(true);
    Live().fGeneration.fetch_add(1);
}

void KQSQLiteDatabaseUpdateThread::Attach()
{
    std::lock_guard<BCriticalSection> hold(Live().fLock);
    Live().fShutDown.store(false);
}

bool KQSQLiteDatabaseUpdateThread::IsShutDown()
{
    return Live().fShutDown.load();
}

void KQSQLiteDatabaseUpdateThread::WaitUntilIdle()
{
    std::unique_lock<BCriticalSection> hold(Live().fLock);
    // The wait gives up the lock while sleeping, which lets Unregister in; with no threads it
    // returns at once.
    Live().fEnded.wait(hold, [] { return Live().fThreads.Count() == 0; });
}

size_t KQSQLiteDatabaseUpdateThread::LiveThreadCount()
{
    std::lock_guard<BCriticalSection> hold(Live().fLock);
    return Live().fThreads.Count();
}

bool KQSQLiteDatabaseUpdateThread::ShouldStop() const
{
    return IsCancelled() || Live().fShutDown.load() || Live().fGeneration.load() != fGeneration;
}

void KQSQLiteDatabaseUpdateThread::DoBegin()
{
    if (fPhase == ePhase1)
        SignalIndexingState(ePhase1);
}

bool KQSQLiteDatabaseUpdateThread::DoRepeatedly()
{
    for (size_t i = 0; i < fFolders.Count() && !ShouldStop(); ++i)
        IndexFolder(fFolders[i]);
    return false;
}

void KQSQLiteDatabaseUpdateThread::IndexFolder(const BString& folder)
{
    WaitForSomething();
    SignalIndexingStateDir(folder.String());
    // Declared before the traverser, which keeps a pointer to it and so must be destroyed first.
    KQSQLiteDatabaseAgent agent = GetDatabaseAgent();
    std::unique_ptr<KQSQLiteDatabaseTraverser> traverser(CreateNewTraverser(&agent, fPhase));
    if (!traverser)
        return;
    traverser->SetStopCheck(this);
    BDir dir;
    dir.Open(folder.String());
    dir.RefTraverse(*traverser, nullptr, false);
    KQSQLiteDatabase* database = agent.Database();
    if (!database)
        return;
    // The folder counts as indexed only when its rows, and then the times of
    // the folders inside it, are committed.
    if (traverser->CommitRows() && database->ExecPendingBatch() == 0 && !ShouldStop())
        agent.WriteDirectoryValidated(folder.String(), static_cast<int64_t>(std::time(nullptr)));
}

void KQSQLiteDatabaseUpdateThread::DoDone()
{
    KQSQLiteDatabaseUpdateThreadFactory* factory = fFactory;
    if (fPhase == ePhase1) {
        SignalIndexingState(ePhase2);
        KQSQLiteDatabaseUpdateThread* next = nullptr;
        {
            // ShouldStop and the creation share one hold of the lock: with a ShutDown and an
            // Attach between them, the new thread would take the current generation and carry on a
            // stopped request. CreateNewThread locks again inside, so the lock must be recursive.
            std::lock_guard<BCriticalSection> hold(Live().fLock);
            if (!ShouldStop())
                next = CreateNewThread(factory, &fFolders, ePhase2);
        }
        // Without a second phase this thread is the request's last. A second
        // phase that cannot start is deleted with the factory by Start.
        if (!next) {
            SignalIndexingState(ePhaseDone);
            delete factory;
        } else if (!Start(next)) {
            SignalIndexingState(ePhaseDone);
        }
    } else {
        SignalIndexingState(ePhaseDone);
        delete factory;
    }
    // Comes last, after the second phase is registered: for a lone request the count goes from 1
    // to 2 and back to 1, never through 0, so WaitUntilIdle cannot return between the phases.
    Unregister(this);
}
