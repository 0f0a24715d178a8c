/*
 * Runs an object's work on a pthread: Run passes the object to ThreadStarter, which calls DoBegin
 * once, DoRepeatedly until it returns false or cancellation is seen, then DoDone. A self-deleting
 * thread is created detached and deletes its own object at the end; the other kind is created
 * joinable and waited for with Join.
 */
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
    fStarted = pthread_create(&fHandle, &attributes, ThreadStarter, this) == 0;
    pthread_attr_destroy(&attributes);
    return fStarted;
}

void BThread::Join()
{
    // A detached thread cannot be joined. Clearing fStarted makes a second Join do nothing.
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
    // Read before fFinished is set, so that afterwards a thread that does not delete itself no
    // longer touches the object.
    const bool selfDeleting = thread->fSelfDeleting;
    thread->fFinished.store(true);
    if (selfDeleting)
        delete thread;
    return nullptr;
}
