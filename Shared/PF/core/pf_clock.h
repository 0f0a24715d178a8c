#pragma once

#include <atomic>

// The framework's one clock: steady seconds that stopwatches, event times and
// window timers read. Production reads the monotonic system clock; tests put
// in a clock of their own and move it forward themselves.
class PF_ClockSource {
public:
    virtual ~PF_ClockSource();
    virtual double Now() = 0;  // seconds; never goes back
};

// Seconds on the current clock. Any thread may read it.
double PF_ClockNow();

// Installs a clock (null restores the system's) and returns the one it replaces.
// Installed on the main thread while no other thread reads the clock.
PF_ClockSource* PF_SetClockSource(PF_ClockSource* source);

// Told after a clock moved forward by other means than the passing of time,
// so that whoever waits for a time (the window timers) looks again. One
// listener; null removes it. Main thread only.
using PF_ClockMovedHook = void (*)();
PF_ClockMovedHook PF_SetClockMovedHook(PF_ClockMovedHook hook);
void PF_ClockMoved();

// The time of the press being handled, read once as a window hears it: all
// that one press does (a menu it closes, the button under it) shares that
// time, however long its handlers take. 0 before the first press. Main thread.
double PF_PressTime();
void PF_StampPressTime();

// A clock that stands still until told to move: for tests.
class PF_ManualClock final : public PF_ClockSource {
public:
    explicit PF_ManualClock(double start = 1000.0) : fNow(start) {}
    double Now() override { return fNow.load(); }
    // Moves forward and tells the listener (main thread).
    void Advance(double seconds);

private:
    std::atomic<double> fNow;  // read by any thread
};
