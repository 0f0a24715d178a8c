/*
 * Checks that a PF_Activity holds a system activity from Begin until it is replaced or destroyed.
 * The first tests watch the count of held activities, while the last one installs a fake sleep
 * inhibitor and sees through pipes when each hold is let go.
 */
#include "pf_activity.h"

#include "pf_activity_linux.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using PF::detail::HeldSystemActivityCount;

TEST(PF_Activity, WithoutBeginNothingIsHeldOrEnded)
{
    // The count is not tied to one object, so the test looks for changes from a starting value
    // instead of expecting 0.
    const int before = HeldSystemActivityCount();
    {
        PF::PF_Activity activity;
        EXPECT_EQ(HeldSystemActivityCount(), before);
    }
    EXPECT_EQ(HeldSystemActivityCount(), before);
}

TEST(PF_Activity, BeginHoldsAnActivityUntilTheObjectGoes)
{
    const int before = HeldSystemActivityCount();
    {
        PF::PF_Activity activity;
        activity.Begin("Rendering");
        EXPECT_EQ(HeldSystemActivityCount(), before + 1);
        activity.Begin("Rendering");
        EXPECT_EQ(HeldSystemActivityCount(), before + 1) << "a second Begin must not leave the first held";
    }
    EXPECT_EQ(HeldSystemActivityCount(), before);
}

TEST(PF_Activity, EndingAnUnknownTokenChangesNothing)
{
    PF::PF_Activity activity;
    activity.Begin(nullptr);
    const int held = HeldSystemActivityCount();
    // This token stands for no activity, so the one just begun must stay held.
    PF::detail::EndSystemActivity(PF::detail::kNoActivityToken);
    EXPECT_EQ(HeldSystemActivityCount(), held);
}

namespace {

// A stand-in for the system's sleep inhibitor: each hold is the write end of
// a pipe whose read end sees the end of file once the hold is released.
struct FakeInhibitor {
    // Both vectors grow together, so hold n has its reason and its read end at index n. The caller
    // has to close the returned write end; -1 means no hold.
    static int Take(const char* reason)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        sReasons.emplace_back(reason);
        sReadEnds.push_back(ends[0]);
        return ends[1];
    }
    static bool Released(size_t hold)
    {
        pollfd end {sReadEnds[hold], POLLIN, 0};
        char byte;
        // Nothing is written to the pipe, so read returns 0 only once the write end is closed.
        // While a hold is still open, poll gives up after 5 seconds and the result is false.
        return poll(&end, 1, 5000) == 1 && read(sReadEnds[hold], &byte, 1) == 0;
    }
    static std::vector<std::string> sReasons;
    static std::vector<int> sReadEnds;
};
std::vector<std::string> FakeInhibitor::sReasons;
std::vector<int> FakeInhibitor::sReadEnds;

}  // namespace

TEST(PF_Activity, EachActivityHoldsTheSleepInhibitorUntilItEnds)
{
    PF::detail::SetSleepInhibitor(FakeInhibitor::Take);
    {
        PF::PF_Activity activity;
        activity.Begin("Rendering");
        ASSERT_EQ(FakeInhibitor::sReasons, (std::vector<std::string> {"Rendering"}));
        activity.Begin("Exporting");
        ASSERT_EQ(FakeInhibitor::sReasons.size(), 2u);
        EXPECT_EQ(FakeInhibitor::sReasons[1], "Exporting");
        EXPECT_TRUE(FakeInhibitor::Released(0)) << "the replaced activity lets go of its hold";
    }
    EXPECT_TRUE(FakeInhibitor::Released(1));
    PF::detail::SetSleepInhibitor([](const char*) { return -1; });  // no hold to be had
    {
        PF::PF_Activity activity;
        activity.Begin("Rendering");
        // Failing to get a hold must not undo the activity itself, which still counts.
        EXPECT_GE(HeldSystemActivityCount(), 1);
    }
    PF::detail::SetSleepInhibitor(nullptr);
    for (int end : FakeInhibitor::sReadEnds)
        close(end);
}
