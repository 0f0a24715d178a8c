/*
 * Compares a clock class with the C library and the standard clocks: whole seconds, whole
 * milliseconds, the calendar text and the shared instance. Where a reading cannot be known
 * beforehand, the test takes the system time before and after the call and accepts what lies
 * between. The last test asks for the instance from eight threads at once.
 */
#include "pf_datetime.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(PF_DateTime, CurrentTimeIsTheCalendarTimeInWholeSeconds)
{
    const double before = static_cast<double>(std::time(nullptr));
    const double now = PF_DateTime::currentTime();
    const double after = static_cast<double>(std::time(nullptr));
    EXPECT_EQ(now, std::floor(now));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(PF_DateTime, MillisecondClockMeasuresASleep)
{
    const double first = PF_DateTime::currentTimeInMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double second = PF_DateTime::currentTimeInMilliseconds();
    EXPECT_EQ(first, std::floor(first));
    // sleep_for waits at least the time asked for, and rounding both readings down cannot bring a
    // gap of 100 or more below 100. The high upper bound leaves room for a busy machine.
    EXPECT_GE(second - first, 100.0);
    EXPECT_LT(second - first, 10000.0);
}

TEST(PF_DateTime, AsStringIsTheCtimeTextWithoutItsLineFeed)
{
    // Bracket the call so that the second it formats is one of those seen here.
    const time_t before = std::time(nullptr);
    const PF_String text = PF_DateTime::asString();
    const time_t after = std::time(nullptr);

    ASSERT_EQ(text.Length(), 24);
    EXPECT_NE(text.GetAt(0), ' ');
    EXPECT_NE(text.GetAt(23), ' ');
    bool matched = false;
    for (time_t t = before; t <= after; ++t) {
        char expected[64];
        ASSERT_NE(ctime_r(&t, expected), nullptr);
        expected[24] = 0;  // drop the line feed
        matched = matched || text == expected;
    }
    EXPECT_TRUE(matched) << text.Buffer();
}

TEST(PF_DateTime, TheSharedInstanceIsMadeOnceForAllThreads)
{
    // Each thread writes its own slot, so no lock is needed as long as the vector keeps its size
    // while they run.
    std::vector<PF_DateTime*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = PF_DateTime::dateTime(); });
    for (std::thread& thread : threads)
        thread.join();
    for (PF_DateTime* instance : seen)
        EXPECT_EQ(instance, PF_DateTime::dateTime());
}
