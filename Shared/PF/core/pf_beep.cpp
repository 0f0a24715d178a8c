#include "pf_beep.h"

#include <atomic>

namespace {

std::atomic<PF_BeepHook> sHook {nullptr};

}  // namespace

PF_BeepHook PF_SetBeepHook(PF_BeepHook hook)
{
    return sHook.exchange(hook);
}

void PF_Beep()
{
    if (PF_BeepHook hook = sHook.load())
        hook();
}
