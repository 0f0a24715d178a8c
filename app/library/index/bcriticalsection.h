#pragma once
#include <mutex>

// Owns one recursive lock: the same thread may lock it again, each lock needs its unlock.
class BCriticalSection {
public:
    void Lock() { fLock.lock(); }
    void Unlock() { fLock.unlock(); }
    // For std::unique_lock and condition variables.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex fLock;
};
