/*
 * Runs tasks one at a time on one worker thread, keeping counts of tasks queued and finished under
 * one lock. Sync compares the two, so a dropped task has to be counted as finished too, or a
 * waiter would never see its number reached.
 */
#include "gvserialqueue.h"

GVSerialQueue::GVSerialQueue() : fWorker([this] { Work(); }) {}

GVSerialQueue::~GVSerialQueue()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fStopping = true;
        fFinished += fTasks.size();
        fTasks.clear();
    }
    fWake.notify_all();
    fWorker.join();
}

void GVSerialQueue::Async(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fTasks.push_back(std::move(task));
        ++fQueued;
    }
    fWake.notify_one();
}

void GVSerialQueue::Sync()
{
    std::unique_lock<std::mutex> lock(fLock);
    const uint64_t ticket = fQueued;
    fDone.wait(lock, [&] { return fFinished >= ticket; });
}

void GVSerialQueue::CancelPending()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fFinished += fTasks.size();
        fTasks.clear();
    }
    fDone.notify_all();
}

void GVSerialQueue::Work()
{
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        fWake.wait(lock, [&] { return fStopping || !fTasks.empty(); });
        if (fStopping)
            return;
        std::function<void()> task = std::move(fTasks.front());
        fTasks.pop_front();
        // The lock is open while the task runs, so a task can itself call Async or CancelPending
        // without deadlock.
        lock.unlock();
        task();
        lock.lock();
        ++fFinished;
        fDone.notify_all();
    }
}
