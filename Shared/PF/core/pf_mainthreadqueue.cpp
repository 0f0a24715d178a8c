/*
 * Other threads put entries into one locked queue, and the main loop takes them out and runs them
 * unlocked. A waiting entry lives on the stack of its thread, which sleeps until the entry is
 * marked done; an entry nobody waits for lives on the heap and is deleted by the queue. A count of
 * the threads still inside keeps the shared state alive, so destruction first closes the queue and
 * then waits for that count to reach zero.
 */
#include "pf_mainthreadqueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

struct PF_MainThreadQueue::State {
    struct Pending {
        explicit Pending(PF_MainThreadTask* task) : fTask(task) {}
        PF_MainThreadTask* fTask;
        bool fDone = false;  // served or dropped; the waiting thread may go on
        bool fRan = false;
        // A task nobody waits for: the queue owns it and this entry.
        std::unique_ptr<PF_MainThreadTask> fOwned;
    };

    std::function<void()> fArrivedHook;
    std::mutex fLock;
    std::condition_variable fArrived;
    std::condition_variable fServed;
    // Each owned by the thread waiting in RunAndWait, or by the queue (fOwned set).
    std::deque<Pending*> fWaiting;
    bool fClosed = false;
    // Threads inside RunAndWait or RunLater: the state outlives the last of them.
    int fHanding = 0;
    std::condition_variable fAllLeft;
};

PF_MainThreadQueue::PF_MainThreadQueue(std::function<void()> arrived) : fState(std::make_unique<State>())
{
    fState->fArrivedHook = std::move(arrived);
}

PF_MainThreadQueue::~PF_MainThreadQueue()
{
    Close();
    // A thread released by Close may still be waking up, or still waking the
    // main loop through the hook.
    std::unique_lock<std::mutex> lock(fState->fLock);
    fState->fAllLeft.wait(lock, [this] { return fState->fHanding == 0; });
}

bool PF_MainThreadQueue::RunAndWait(PF_MainThreadTask& task)
{
    if (IsMainThread()) {
        task.Run();
        return true;
    }
    // The entry may live on this stack because the method stays until fDone is set, and neither
    // RunNext nor Close touches the entry after setting it.
    State::Pending pending(&task);
    {
        const std::lock_guard<std::mutex> lock(fState->fLock);
        if (fState->fClosed)
            return false;
        fState->fWaiting.push_back(&pending);
        ++fState->fHanding;
        fState->fArrived.notify_one();
    }
    CallArrivedHook();
    std::unique_lock<std::mutex> lock(fState->fLock);
    fState->fServed.wait(lock, [&pending] { return pending.fDone; });
    LeaveLocked();
    return pending.fRan;
}

bool PF_MainThreadQueue::RunLater(std::unique_ptr<PF_MainThreadTask> task)
{
    if (IsMainThread()) {
        task->Run();
        return true;
    }
    // Made outside the lock's scope, so a task refused by a closed queue is deleted after the lock
    // is released.
    auto pending = std::make_unique<State::Pending>(task.get());
    pending->fOwned = std::move(task);
    {
        const std::lock_guard<std::mutex> lock(fState->fLock);
        if (fState->fClosed)
            return false;
        fState->fWaiting.push_back(pending.release());
        // Counted in the same locked step as the push: the task may be run and deleted before the
        // hook below is called, and only this count then keeps fState alive.
        ++fState->fHanding;
        fState->fArrived.notify_one();
    }
    CallArrivedHook();
    const std::lock_guard<std::mutex> lock(fState->fLock);
    LeaveLocked();
    return true;
}

void PF_MainThreadQueue::CallArrivedHook() const
{
    if (fState->fArrivedHook)
        fState->fArrivedHook();
}

void PF_MainThreadQueue::LeaveLocked()
{
    if (--fState->fHanding == 0)
        fState->fAllLeft.notify_all();
}

bool PF_MainThreadQueue::RunNext()
{
    State::Pending* pending = nullptr;
    {
        const std::lock_guard<std::mutex> lock(fState->fLock);
        if (fState->fWaiting.empty())
            return false;
        pending = fState->fWaiting.front();
        fState->fWaiting.pop_front();
    }
    pending->fTask->Run();  // unlocked: the task may hand off or post itself
    // The entry has left the queue, so a Close during the run could not drop it; its waiting
    // thread still gets true.
    if (pending->fOwned) {
        delete pending;
        return true;
    }
    const std::lock_guard<std::mutex> lock(fState->fLock);
    pending->fRan = true;
    pending->fDone = true;
    fState->fServed.notify_all();
    return true;
}

int PF_MainThreadQueue::Drain()
{
    int ran = 0;
    // Tasks that other threads queue during this loop are served and counted too.
    while (RunNext())
        ++ran;
    return ran;
}

int PF_MainThreadQueue::WaitAndDrain(int maxWaitMilliseconds)
{
    {
        std::unique_lock<std::mutex> lock(fState->fLock);
        // A task already waiting or a closed queue ends the wait at once; after Close the drain
        // finds nothing and returns 0.
        fState->fArrived.wait_for(lock, std::chrono::milliseconds(maxWaitMilliseconds),
                                  [this] { return !fState->fWaiting.empty() || fState->fClosed; });
    }
    return Drain();
}

void PF_MainThreadQueue::Close()
{
    std::lock_guard<std::mutex> lock(fState->fLock);
    fState->fClosed = true;
    for (State::Pending* pending : fState->fWaiting) {
        // An owned task's destructor runs here with the lock held, so it must not call back into
        // the queue.
        if (pending->fOwned)
            delete pending;
        else
            pending->fDone = true;
    }
    fState->fWaiting.clear();
    fState->fServed.notify_all();
    fState->fArrived.notify_all();
}
