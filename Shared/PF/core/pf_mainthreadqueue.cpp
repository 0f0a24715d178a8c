#include "pf_mainthreadqueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

struct Pending {
    PF_MainThreadTask* fTask;
    bool fDone = false;  // served or dropped; the waiting thread may go on
    bool fRan = false;
    // A task nobody waits for: the queue owns it and this entry.
    std::unique_ptr<PF_MainThreadTask> fOwned;
};

} // namespace

struct PF_MainThreadQueue::State {
    std::mutex fLock;
    std::condition_variable fArrived;
    std::condition_variable fServed;
    // Each owned by the thread waiting in RunAndWait, or by the queue (fOwned set).
    std::deque<Pending*> fWaiting;
    bool fClosed = false;
};

PF_MainThreadQueue::PF_MainThreadQueue() : fState(std::make_unique<State>()) {}

PF_MainThreadQueue::~PF_MainThreadQueue()
{
    Close();
}

bool PF_MainThreadQueue::RunAndWait(PF_MainThreadTask& task)
{
    if (IsMainThread()) {
        task.Run();
        return true;
    }
    Pending pending{&task};
    std::unique_lock<std::mutex> lock(fState->fLock);
    if (fState->fClosed)
        return false;
    fState->fWaiting.push_back(&pending);
    fState->fArrived.notify_one();
    fState->fServed.wait(lock, [&pending] { return pending.fDone; });
    return pending.fRan;
}

bool PF_MainThreadQueue::RunLater(std::unique_ptr<PF_MainThreadTask> task)
{
    if (IsMainThread()) {
        task->Run();
        return true;
    }
    auto pending = std::make_unique<Pending>();
    pending->fTask = task.get();
    pending->fOwned = std::move(task);
    std::lock_guard<std::mutex> lock(fState->fLock);
    if (fState->fClosed)
        return false;
    fState->fWaiting.push_back(pending.release());
    fState->fArrived.notify_one();
    return true;
}

int PF_MainThreadQueue::Drain()
{
    int ran = 0;
    std::unique_lock<std::mutex> lock(fState->fLock);
    while (!fState->fWaiting.empty()) {
        Pending* pending = fState->fWaiting.front();
        fState->fWaiting.pop_front();
        lock.unlock();  // the task may hand off or post itself
        pending->fTask->Run();
        lock.lock();
        ++ran;
        if (pending->fOwned) {
            delete pending;
            continue;
        }
        pending->fRan = true;
        pending->fDone = true;
        fState->fServed.notify_all();
    }
    return ran;
}

int PF_MainThreadQueue::WaitAndDrain(int maxWaitMilliseconds)
{
    {
        std::unique_lock<std::mutex> lock(fState->fLock);
        fState->fArrived.wait_for(lock, std::chrono::milliseconds(maxWaitMilliseconds),
                                  [this] { return !fState->fWaiting.empty() || fState->fClosed; });
    }
    return Drain();
}

void PF_MainThreadQueue::Close()
{
    std::lock_guard<std::mutex> lock(fState->fLock);
    fState->fClosed = true;
    for (Pending* pending : fState->fWaiting) {
        if (pending->fOwned)
            delete pending;
        else
            pending->fDone = true;
    }
    fState->fWaiting.clear();
    fState->fServed.notify_all();
    fState->fArrived.notify_all();
}
