#include "pf_clock.h"

#include "pf_beep.h"
#include "pf_stopwatch.h"

#include <gtest/gtest.h>

namespace {

int gMoves = 0;
int gBeeps = 0;

TEST(PF_Clock, AnInstalledClockDrivesStopwatchesAndTellsItsListener)
{
    PF_ManualClock clock(50.0);
    ASSERT_EQ(PF_SetClockSource(&clock), nullptr);
    const PF_ClockMovedHook previous = PF_SetClockMovedHook([] { ++gMoves; });
    gMoves = 0;
    PF_Stopwatch watch;
    watch.Start();
    EXPECT_EQ(PF_ClockNow(), 50.0);
    clock.Advance(0.25);
    clock.Advance(-3.0);  // never backwards
    EXPECT_EQ(PF_ClockNow(), 50.25);
    EXPECT_EQ(watch.ElapsedTime(), 0.25f);
    EXPECT_EQ(gMoves, 2);
    PF_SetClockMovedHook(previous);
    EXPECT_EQ(PF_SetClockSource(nullptr), &clock);

    // The system clock again: it moves on by itself and never goes back.
    const double first = PF_ClockNow();
    EXPECT_GE(PF_ClockNow(), first);
}

TEST(PF_Beep, GoesToTheInstalledHookAndIsSilentWithout)
{
    gBeeps = 0;
    PF_Beep();
    EXPECT_EQ(PF_SetBeepHook([] { ++gBeeps; }), nullptr);
    PF_Beep();
    EXPECT_EQ(gBeeps, 1);
    PF_SetBeepHook(nullptr);
    PF_Beep();
    EXPECT_EQ(gBeeps, 1);
}

}  // namespace
