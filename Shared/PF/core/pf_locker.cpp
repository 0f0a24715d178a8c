#include "pf_locker.h"

#include <cerrno>
#include <ctime>
#include <new>

PF_Locker::PF_Locker() : fMutex(new (std::nothrow) pthread_mutex_t)
{
    if (!fMutex)
        return;
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
        made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0
            && pthread_mutex_init(fMutex, &attributes) == 0;
        pthread_mutexattr_destroy(&attributes);
    }
    if (!made) {
        delete fMutex;
        fMutex = nullptr;
    }
}

PF_Locker::~PF_Locker()
{
    if (!fMutex)
        return;
    pthread_mutex_destroy(fMutex);
    delete fMutex;
}

void PF_Locker::Lock()
{
    if (fMutex)
        pthread_mutex_lock(fMutex);
}

void PF_Locker::Unlock()
{
    if (fMutex)
        pthread_mutex_unlock(fMutex);
}

namespace {

// The longest single sleep: the kernel's time-out clock is the wall clock, so a
// change of the system time can stretch or cut one slice, never the whole wait.
constexpr long long kSliceNanoseconds = 100000000LL;

long long Nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

timespec WallClockAfter(long long nanoseconds)
{
    const long long at = Nanoseconds(CLOCK_REALTIME) + nanoseconds;
    timespec deadline {};
    deadline.tv_sec = static_cast<time_t>(at / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(at % 1000000000LL);
    return deadline;
}

// Sleeps in the kernel until the mutex is free or the time is up, instead of
// retrying without pause. The limit is measured on the steady clock.
bool LockWithin(pthread_mutex_t* mutex, int timeoutMs)
{
    const long long end = Nanoseconds(CLOCK_MONOTONIC) + static_cast<long long>(timeoutMs) * 1000000LL;
    for (;;) {
        const long long left = end - Nanoseconds(CLOCK_MONOTONIC);
        if (left <= 0)
            return false;
        const timespec deadline = WallClockAfter(left < kSliceNanoseconds ? left : kSliceNanoseconds);
        const int result = pthread_mutex_timedlock(mutex, &deadline);
        if (result == 0)
            return true;
        if (result != ETIMEDOUT)
            return false;
    }
}

} // namespace

bool PF_LockMutex(void* mutex, int timeoutMs)
{
    if (!mutex)
        return false;
    pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
    if (timeoutMs < 0)
        return pthread_mutex_lock(m) == 0;
    if (timeoutMs == 0)
        return pthread_mutex_trylock(m) == 0;
    // Every mutex type is handled: a recursive mutex held by this thread is
    // taken again at once.
    return LockWithin(m, timeoutMs);
}
