/*
 * Keeps one replaceable hook in an atomic pointer that is never null, so PF_Beep calls it
 * unchecked.
 */
#include "pf_beep.h"

#include <atomic>

namespace {

void Silent() {}

std::atomic<PF_BeepHook> gBeepHook{Silent};

}  // namespace

PF_BeepHook PF_SetBeepHook(PF_BeepHook hook)
{
    return gBeepHook.exchange(hook ? hook : Silent);
}

void PF_Beep()
{
    gBeepHook.load()();
}
