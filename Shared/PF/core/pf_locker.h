#pragma once
#include <pthread.h>

// The owner of one recursive mutex, for objects shared between threads. The
// thread that holds it may lock it again and must unlock it as often. When the
// mutex cannot be made the locker holds none, and locking through it does nothing.
class PF_Locker {
public:
    PF_Locker();
    virtual ~PF_Locker();
    PF_Locker(const PF_Locker&) = delete;
    PF_Locker& operator=(const PF_Locker&) = delete;

    void Lock();
    void Unlock();
    // The mutex itself, for PF_LockMutex; null when it could not be made.
    pthread_mutex_t* Mutex() const { return fMutex; }

private:
    pthread_mutex_t* fMutex;  // owned, may be null
};

// Takes a mutex of any type (a pthread_mutex_t) with a time-out in milliseconds:
// below 0 waits as long as needed, 0 tries once, above 0 waits at most that long
// without using the processor. True when the calling thread now holds the mutex;
// false for a null mutex, a failure or a time-out.
[[nodiscard]] bool PF_LockMutex(void* mutex, int timeoutMs);
