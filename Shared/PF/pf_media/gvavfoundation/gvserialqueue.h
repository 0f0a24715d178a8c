#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A worker thread that runs tasks one after another in the order they came.
class GVSerialQueue {
public:
    GVSerialQueue();
    ~GVSerialQueue();  // drops what has not started, waits for the running task
    GVSerialQueue(const GVSerialQueue&) = delete;
    GVSerialQueue& operator=(const GVSerialQueue&) = delete;

    void Async(std::function<void()> task);
    // Returns once every task queued before it has run. Not from a task.
    void Sync();
    // Drops the tasks that have not started.
    void CancelPending();

private:
    void Work();

    std::mutex fLock;
    std::condition_variable fWake;
    std::condition_variable fDone;
    std::deque<std::function<void()>> fTasks;
    uint64_t fQueued = 0;    // tasks ever queued
    uint64_t fFinished = 0;  // tasks ever run or dropped
    bool fStopping = false;
    std::thread fWorker;  // last: starts once the rest is set up
};
