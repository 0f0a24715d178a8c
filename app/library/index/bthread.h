#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>

// A worker thread object that runs three steps on its own thread: DoBegin once,
// DoRepeatedly while it returns true and the thread is not cancelled, and DoDone
// once at the end. A self-deleting thread is detached and deletes itself after
// DoDone; any other is joined with Join.
class BThread {
public:
    BThread(bool selfDeleting = false, size_t stackSize = 0);
    virtual ~BThread();
    BThread(const BThread&) = delete;
    BThread& operator=(const BThread&) = delete;

    // Starts the thread. False when it could not be made: DoDone never runs
    // then, and a self-deleting thread stays with its caller, who deletes it.
    [[nodiscard]] bool Run();
    // Asks the thread to stop after the current step. A self-deleting thread may
    // be gone once it runs: it is stopped through what its steps look at instead.
    void Cancel() { fCancelled.store(true); }
    bool IsCancelled() const { return fCancelled.load(); }
    bool IsFinished() const { return fFinished.load(); }
    // Waits for a joinable thread that was started.
    void Join();

protected:
    virtual void DoBegin() {}
    virtual bool DoRepeatedly() { return false; }
    virtual void DoDone() {}

private:
    static void* ThreadStarter(void* object);

    bool fSelfDeleting;
    size_t fStackSize;
    bool fStarted = false;
    pthread_t fHandle {};
    std::atomic<bool> fCancelled {false};
    std::atomic<bool> fFinished {false};
};
