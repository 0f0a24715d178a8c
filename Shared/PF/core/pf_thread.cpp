#include "pf_thread.h"

#include <memory>
#include <new>

void* PFi_ThreadProc(void* record)
{
    // Linux has no autorelease pools: nothing to open around the function.
    std::unique_ptr<PFi_ThreadRecord> owned(static_cast<PFi_ThreadRecord*>(record));
    if (owned && owned->fFunction)
        owned->fFunction(owned->fUserData);
    return nullptr;
}

pthread_t PF_StartThread(PFThreadFunction function, void* userData)
{
    std::unique_ptr<PFi_ThreadRecord> record(new (std::nothrow) PFi_ThreadRecord {function, userData});
    if (!record)
        return 0;
    pthread_t thread {};
    if (pthread_create(&thread, nullptr, PFi_ThreadProc, record.get()) != 0)
        return 0;
    record.release();  // the new thread owns it now
    return thread;
}
