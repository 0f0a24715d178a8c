/*
 * Checks a stopwatch that reports seconds as a float, through its stopped, running and frozen
 * states. Real sleeps provide the time, and the checks on them are lower bounds, because sleep_for
 * may wait longer than asked but not less.
 */
#include "pf_stopwatch.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

TEST(PF_Stopwatch, NamesItsClass)
{
    PF_Stopwatch watch;
    EXPECT_STREQ(watch.ClassName(), "PF_Stopwatch");
    EXPECT_TRUE(watch.IsSubClassOf("PF_Stopwatch"));
    EXPECT_TRUE(watch.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(watch.IsSubClassOf("PF_String"));
    EXPECT_FALSE(watch.IsSubClassOf(nullptr));
}

TEST(PF_Stopwatch, ANewStopwatchIsStoppedAtZero)
{
    PF_Stopwatch watch;
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.ElapsedTime(), 0.0f);
    // Stopping a watch that never ran must leave it at zero.
    watch.Stop();
    EXPECT_EQ(watch.ElapsedTime(), 0.0f);
}

TEST(PF_Stopwatch, RunsStopsAndRestartsFromZero)
{
    PF_Stopwatch watch;
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const float first = watch.ElapsedTime();
    EXPECT_GE(first, 0.06f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const float second = watch.ElapsedTime();
    EXPECT_GT(second, first);

    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
    const float frozen = watch.ElapsedTime();
    EXPECT_GE(frozen, second);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(watch.ElapsedTime(), frozen);

    watch.Start();
    // A watch that resumed would read at least the frozen time, so a smaller value shows that
    // Start begins again from zero.
    EXPECT_LT(watch.ElapsedTime(), frozen);
}
