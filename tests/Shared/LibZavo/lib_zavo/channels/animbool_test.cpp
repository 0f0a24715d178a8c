/*
 * Checks AnimBool by setting keys, changing how a key blends or repeats, and reading single frames
 * back. A new channel reads false until told otherwise, so each test writes the true keys it needs
 * and looks for the frames where the value flips.
 */
#include "animbool.h"

#include "channeltestsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimBool, HoldsTheLastKeyInEveryBlendingMode)
{
    for (int mode : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(mode);
        AnimBool ch;
        ch.SetValue(10, true);
        ch.SetKeyInterp(0, mode, 0.1f, 0.5f);
        for (int f = -2; f <= 9; ++f)
            EXPECT_FALSE(ch.GetValue(f)) << f;
        for (int f = 10; f <= 30; ++f)
            EXPECT_TRUE(ch.GetValue(f)) << f;
    }
}

TEST(AnimBool, CycleAfterTheLastKeyFollowsTheInterval)
{
    AnimBool ch;
    ch.SetValue(10, true);
    ch.SetValue(11, false);
    ch.SetValue(12, true);
    ch.SetValue(20, false);
    ch.SetKeyInterp(20, INTERP_CYCLE, 0.0f, 10.0f);
    EXPECT_TRUE(ch.GetValue(21));    // frame 10
    EXPECT_FALSE(ch.GetValue(31));   // frame 20
    InterpSetting s;
    ch.GetKeyInterp(20, s);
    s.interval = 2;
    ch.SetKeyInterp(20, s);
    EXPECT_FALSE(ch.GetValue(22));  // both frame 11
    EXPECT_FALSE(ch.GetValue(23));
}

TEST(AnimBool, PosesAndActions)
{
    AnimBool ch;
    ch.SetActivePose("blink");
    ch.SetValue(2, true);
    ch.SetValue(4, false);
    ch.SetActivePose(nullptr);
    ch.SetValue(10, false);
    // Frame 1 of the action falls on the pose key itself: frame 10 reads action frame 1 (false),
    // 11 and 12 read 2 and 3 (true), and 13 reads 4 (false).
    ch.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    EXPECT_FALSE(ch.GetValue(10));
    EXPECT_TRUE(ch.GetValue(11));
    EXPECT_TRUE(ch.GetValue(12));
    EXPECT_FALSE(ch.GetValue(13));

    ch.SetKeyInterp(10, INTERP_POSE, 4.0f, -1.0f);  // no such action: a plain key
    EXPECT_FALSE(ch.GetValue(11));
}

TEST(AnimBool, AddPoseCopiesUnlessTheWeightIsZero)
{
    AnimBool ch;
    ch.SetActivePose("on");
    ch.SetValue(3, true);
    ch.SetActivePose(nullptr);
    ch.SetRefClean(true);
    ch.AddPose("on", 10, 0.0f);
    EXPECT_FALSE(ch.HasKey(12));
    EXPECT_TRUE(ch.fRefClean);
    // The action's key at 3 lands on 10 + 3 - 1 = 12, since action frame 1 falls on frame 10.
    ch.AddPose("on", 10, 0.5f);
    EXPECT_TRUE(ch.HasKey(12));
    EXPECT_TRUE(ch.GetValue(12));
}

}  // namespace
