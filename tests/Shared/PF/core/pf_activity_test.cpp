#include "pf_activity.h"

#include "pf_activity_linux.h"

#include <gtest/gtest.h>

using PF::detail::HeldSystemActivityCount;

TEST(PF_Activity, WithoutBeginNothingIsHeldOrEnded)
{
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
    PF::detail::EndSystemActivity(PF::detail::kNoActivityToken);
    EXPECT_EQ(HeldSystemActivityCount(), held);
}
