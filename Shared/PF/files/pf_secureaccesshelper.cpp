#include "pf_secureaccesshelper.h"

#include <cstdlib>
#include <mutex>

PFSecureAccess* PF_SecureAccessHelper::mInstance = nullptr;
bool PF_SecureAccessHelper::mDestroyed = false;

namespace {

std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool PFSecureAccess::SecurityInfoForPath(PF_Path&, PF_Path*, char**, int*, bool)
{
    // Security-scoped bookmarks exist only inside an application sandbox, and this
    // system has none: access to files is direct.
    return false;
}

PFSecureAccess* PF_SecureAccessHelper::Instance()
{
    std::lock_guard<std::mutex> lock(InstanceLock());
    if (!mInstance && !mDestroyed) {
        mInstance = new PFSecureAccess();
        std::atexit(Cleanup);
    }
    return mInstance;
}

void PF_SecureAccessHelper::Cleanup()
{
    std::lock_guard<std::mutex> lock(InstanceLock());
    delete mInstance;
    mInstance = nullptr;
    mDestroyed = true;
}
