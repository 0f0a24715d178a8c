/*
 * One process-wide atomic pointer holds the installed hand-off, so any thread can read it without
 * a lock.
 */
#include "pf_mainthreadhandoff.h"

#include <atomic>

#include <unistd.h>

namespace {

std::atomic<PF_MainThreadHandoff*> gInstalledHandoff{nullptr};

} // namespace

PF_MainThreadTask::~PF_MainThreadTask() = default;

PF_MainThreadHandoff::~PF_MainThreadHandoff()
{
    PF_MainThreadHandoff* self = this;
    // Clears the pointer only if it still names this object, so destroying a replaced hand-off
    // leaves its successor installed.
    gInstalledHandoff.compare_exchange_strong(self, nullptr);
}

bool PF_MainThreadHandoff::Post(std::unique_ptr<PF_MainThreadTask>)
{
    return false;
}

void PF_MainThreadHandoff::Install(PF_MainThreadHandoff* handoff)
{
    gInstalledHandoff.store(handoff);
}

PF_MainThreadHandoff* PF_MainThreadHandoff::Installed()
{
    return gInstalledHandoff.load();
}

bool PF_MainThreadHandoff::IsMainThread()
{
    // The process's first thread carries the process id as its thread id.
    return gettid() == getpid();
}
