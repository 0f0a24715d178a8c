#include "pf_locker.h"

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

timespec MonotonicDeadline(int timeoutMs)
{
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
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
    // Sleep in the kernel until the mutex is free or the steady-clock deadline
    // passes, instead of retrying without pause. This handles every mutex type:
    // a recursive mutex held by this thread is taken again at once.
    const timespec deadline = MonotonicDeadline(timeoutMs);
    return pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline) == 0;
}
