#include "bthread.h"

BThread::BThread(bool selfDeleting, size_t stackSize) : fSelfDeleting(selfDeleting), fStackSize(stackSize) {}

BThread::~BThread() = default;

bool BThread::Run()
{
    if (fStarted)
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, fSelfDeleting ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    if (fStackSize != 0)
        pthread_attr_setstacksize(&attributes, fStackSize);
    // A self-deleting thread may be gone as soon as it exists: nothing of the
    // object is touched after it was made.
    const bool selfDeleting = fSelfDeleting;
    fStarted = true;
    pthread_t handle;
    const bool made = pthread_create(&handle, &attributes, ThreadStarter, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!made)
        fStarted = false;
    else if (!selfDeleting)
        fHandle = handle;
    return made;
}

void BThread::Join()
{
    if (fStarted && !fSelfDeleting) {
        pthread_join(fHandle, nullptr);
        fStarted = false;
    }
}

// Cancellation is cooperative: a step is never interrupted half-way, so locks
// and statements the step holds are always released.
void* BThread::ThreadStarter(void* object)
{
    auto* thread = static_cast<BThread*>(object);
    if (!thread)
        return nullptr;
    thread->DoBegin();
    while (!thread->IsCancelled() && thread->DoRepeatedly()) {
    }
    thread->DoDone();
    const bool selfDeleting = thread->fSelfDeleting;
    thread->fFinished.store(true);
    if (selfDeleting)
        delete thread;
    return nullptr;
}
