/*
 * Routes time reads through one replaceable source, and keeps the moved hook and the press time as
 * plain main-thread state.
 */
#include "pf_clock.h"

#include <atomic>
#include <ctime>

namespace {

class SteadyClock final : public PF_ClockSource {
public:
    double Now() override
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // 5 s and 250000000 ns give 5.25.
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
};

SteadyClock sSteadyClock;
std::atomic<PF_ClockSource*> sSource {&sSteadyClock};
PF_ClockMovedHook sMovedHook = nullptr;
double sPressTime = 0;

}  // namespace

PF_ClockSource::~PF_ClockSource() = default;

double PF_ClockNow()
{
    return sSource.load(std::memory_order_acquire)->Now();
}

// The source is not owned and must outlive its installation. Null stands for the system clock in
// both directions, so passing the result back restores the earlier clock.
PF_ClockSource* PF_SetClockSource(PF_ClockSource* source)
{
    PF_ClockSource* previous = sSource.exchange(source ? source : &sSteadyClock, std::memory_order_acq_rel);
    return previous == &sSteadyClock ? nullptr : previous;
}

PF_ClockMovedHook PF_SetClockMovedHook(PF_ClockMovedHook hook)
{
    PF_ClockMovedHook previous = sMovedHook;
    sMovedHook = hook;
    return previous;
}

void PF_ClockMoved()
{
    if (sMovedHook)
        sMovedHook();
}

double PF_PressTime()
{
    return sPressTime;
}

void PF_StampPressTime()
{
    sPressTime = PF_ClockNow();
}

void PF_ManualClock::Advance(double seconds)
{
    // Zero or negative steps leave the time alone, yet the listener is still told.
    if (seconds > 0)
        fNow.store(fNow.load() + seconds);
    PF_ClockMoved();
}
