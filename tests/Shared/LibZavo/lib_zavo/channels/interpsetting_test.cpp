/*
 * Checks the per-key interpolation record on its own and as `AnimVal` uses it. The first tests
 * cover defaults, limits and rounding; the middle ones cover how a frame is mapped to the frame
 * actually sampled; the last ones cover how records are read from, written to and passed on
 * between keys. Tests that change the application-wide defaults create a `GlobalsGuard` first, so
 * the old values return even when an assertion fails.
 */
#include "interpsetting.h"

#include "animval.h"
#include "channeltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;

TEST(InterpSetting, DefaultRecord)
{
    GlobalsGuard globals;
    // Has to come before the record is made, because the constructor copies the default interval.
    ZavoGlobals::DefaultInterval = 4;
    InterpSetting s;
    EXPECT_EQ(s.interpMode, INTERP_SMOOTH);
    EXPECT_FLOAT_EQ(s.val1, 0.1f);
    EXPECT_FLOAT_EQ(s.val2, 0.5f);
    EXPECT_EQ(s.interval, 4);
    EXPECT_EQ(s.hold, 0);
    EXPECT_FALSE(s.stagger);
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.bezierOutPercentage[2], 0.25f);
}

TEST(InterpSetting, BezierHandlesAreLimitedAndOnlyForBezierKeys)
{
    InterpSetting s;
    s.interpMode = INTERP_BEZIER;
    // Dimension -1 addresses all three dimensions at once, and 2.0 is cut to a quarter turn.
    s.SetBezierOutAngle(-1, 2.0f);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(s.bezierOutAngle[d], kHalfPi);
    // A negative percentage loses its sign, so -0.4 is stored as 0.4; values above 1 are cut to 1.
    s.SetBezierInPercentage(1, -0.4f);
    EXPECT_FLOAT_EQ(s.bezierInPercentage[1], 0.4f);
    s.SetBezierInPercentage(2, 3.0f);
    EXPECT_EQ(s.bezierInPercentage[2], 1.0f);

    InterpSetting linear;
    linear.interpMode = INTERP_LINEAR;
    linear.SetBezierOutAngle(-1, 2.0f);
    EXPECT_EQ(linear.bezierOutAngle[0], 0.0f);
    // Writing the field directly bypasses the setter. The getter still answers 0.25, so stored
    // handles have no effect while the mode is not Bezier.
    linear.bezierOutPercentage[0] = 0.9f;
    EXPECT_EQ(linear.BezierOutPercentage(0), 0.25f);
    EXPECT_EQ(linear.BezierOutAngle(0), 0.0f);
}

TEST(InterpSetting, AdditiveMarkLivesInTheUnusedParameter)
{
    InterpSetting absolute;
    absolute.interpMode = INTERP_CYCLE;
    absolute.val2 = 10.0f;
    absolute.SetAdditiveCycle();
    EXPECT_EQ(absolute.val1, -1000000.0f);
    EXPECT_TRUE(absolute.IsAdditiveCycle());

    InterpSetting relative;
    relative.interpMode = INTERP_CYCLE;
    relative.val1 = 5.0f;
    // With `val2` at -1 the value in `val1` is in use, so marking the cycle must leave the 5 there
    // untouched.
    relative.val2 = -1.0f;
    relative.SetAdditiveCycle();
    EXPECT_EQ(relative.val1, 5.0f);
    EXPECT_TRUE(relative.IsAdditiveCycle());

    InterpSetting smooth;
    smooth.SetAdditiveCycle();
    EXPECT_FALSE(smooth.IsAdditiveCycle());
    EXPECT_FLOAT_EQ(smooth.val1, 0.1f);
}

TEST(InterpSetting, NearestRoundsHalvesAwayAndSaturates)
{
    EXPECT_EQ(InterpSetting::Nearest(2.5f), 3);
    EXPECT_EQ(InterpSetting::Nearest(-0.5f), -1);
    EXPECT_EQ(InterpSetting::Nearest(-2.4f), -2);
    EXPECT_EQ(InterpSetting::Nearest(1e20f), 2147483647);
    // The lower limit is one above the smallest int, which makes the range symmetric.
    EXPECT_EQ(InterpSetting::Nearest(-1e20f), -2147483647);
    EXPECT_EQ(InterpSetting::Nearest(NAN), 0);
}

TEST(InterpSetting, IntervalSamplesOnAGrid)
{
    AnimVal ch;
    InterpSetting s;
    s.interval = 3;
    for (int f = 10; f <= 12; ++f)
        EXPECT_EQ(ch.IntervalTime(f, 10, s), 10) << f;
    // Sampling starts at the key: frame 14 is 4 past it, which holds one whole interval of 3, so
    // it samples 10 + 3 = 13.
    for (int f = 13; f <= 15; ++f)
        EXPECT_EQ(ch.IntervalTime(f, 10, s), 13) << f;
}

TEST(InterpSetting, StaggerSwapsIntervalBlocksInPairs)
{
    AnimVal ch;
    ch.SetValue(500, 1.0f);
    InterpSetting s;
    s.interval = 2;
    s.stagger = true;
    // The first block of two frames stays, then neighbours trade places: frames 2 and 3 sample 4,
    // while 4 and 5 sample 2. The next pair trades 6 and 8 in the same way.
    const int expected[] = {0, 0, 4, 4, 2, 2, 8, 8, 6, 6};
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(ch.IntervalTime(f, 0, s), expected[f]) << f;
}

TEST(InterpSetting, IntervalBelowOneFromDamagedDataSamplesEveryFrame)
{
    AnimVal ch;
    InterpSetting s;
    s.stagger = true;
    InterpSetting one = s;
    one.interval = 1;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. All
    // three intervals must behave like 1, with staggering still applied.
    for (int interval : {0, -5, -2147483647 - 1}) {
        s.interval = interval;
        for (int f = 0; f < 12; ++f)
            EXPECT_EQ(ch.IntervalTime(f, 0, s), ch.IntervalTime(f, 0, one)) << interval << " " << f;
    }
}

TEST(InterpSetting, VirtualTimeReplaysTheCycle)
{
    AnimVal ch;
    ch.SetValue(10, 1.0f);
    // The arguments are the frame, the frame of the cycle key and the cycle length. Length 5
    // replays frames 5 to 10, six frames in all, so 11 gives 5, 16 gives 10 and 17 starts again at
    // 5.
    EXPECT_EQ(ch.VirtualTime(13, 10, 5), 7);
    for (int f = 11; f <= 16; ++f)
        EXPECT_EQ(ch.VirtualTime(f, 10, 5), f - 6) << f;
    EXPECT_EQ(ch.VirtualTime(17, 10, 5), 5);
    EXPECT_EQ(ch.VirtualTime(20, 10, 10), 10);
    // A length of 12 would reach back before frame 0 and gives the same frame as a length of 10.
    EXPECT_EQ(ch.VirtualTime(20, 10, 12), 10);

    InterpSetting s;
    ch.GetKeyInterp(10, s);
    // The hold delays the replay: frames 11 and 12 stay on the key, and the cycle begins at 13
    // instead of 11.
    s.hold = 2;
    ch.SetKeyInterp(10, s);
    EXPECT_EQ(ch.VirtualTime(11, 10, 5), 10);
    EXPECT_EQ(ch.VirtualTime(12, 10, 5), 10);
    EXPECT_EQ(ch.VirtualTime(13, 10, 5), 5);
}

TEST(InterpSetting, GetKeyInterpWithoutAKeyWritesOnlyFourFields)
{
    GlobalsGuard globals;
    ZavoGlobals::DefaultInterp = -1;
    AnimVal ch;
    InterpSetting s;
    s.interpMode = INTERP_STEP;
    s.val1 = 7.0f;
    s.interval = 9;
    s.stagger = true;
    s.tags = 3;
    s.flags = KEY_SELECTED;
    s.hold = 4;
    s.bezierInAngle[1] = 0.5f;
    // There is no key at 33, so only mode, `val1`, `val2` and hold are filled in. Callers that
    // reuse a record keep its old interval, tags, flags and handles.
    ch.GetKeyInterp(33, s);
    EXPECT_EQ(s.interpMode, INTERP_SMOOTH);
    EXPECT_FLOAT_EQ(s.val1, 0.1f);
    EXPECT_FLOAT_EQ(s.val2, 0.5f);
    EXPECT_EQ(s.hold, 0);
    EXPECT_EQ(s.interval, 9);
    EXPECT_TRUE(s.stagger);
    EXPECT_EQ(s.tags, 3);
    EXPECT_EQ(s.flags, KEY_SELECTED);
    EXPECT_EQ(s.bezierInAngle[1], 0.5f);
}

TEST(InterpSetting, NewKeysContinueThePreviousSettingWhenTheDefaultIsNegative)
{
    GlobalsGuard globals;
    ZavoGlobals::DefaultInterp = -1;
    AnimVal ch;
    InterpSetting s;
    ch.GetKeyInterp(0, s);
    s.interpMode = INTERP_LINEAR;
    s.hold = 3;
    // Selection belongs to the key itself, so the new key at 10 takes over mode and hold but not
    // this flag.
    s.flags = KEY_SELECTED;
    ch.SetKeyInterp(0, s);
    ch.SetValue(10, 1.0f);
    InterpSetting made;
    ch.GetKeyInterp(10, made);
    EXPECT_EQ(made.interpMode, INTERP_LINEAR);
    EXPECT_EQ(made.hold, 3);
    EXPECT_EQ(made.flags, 0);

    // A cycle is not continued: the key added after it falls back to smooth with no hold.
    ch.SetKeyInterp(10, INTERP_CYCLE, 0.0f, 0.0f);
    ch.SetValue(20, 1.0f);
    InterpSetting afterCycle;
    ch.GetKeyInterp(20, afterCycle);
    EXPECT_EQ(afterCycle.interpMode, INTERP_SMOOTH);
    EXPECT_EQ(afterCycle.hold, 0);
}

TEST(InterpSetting, BezierModeDerivesHandlesFromTheMotion)
{
    AnimVal ch;
    ch.SetValue(0, 0.0f);
    ch.SetValue(10, 20.0f);
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.SetKeyInterp(10, INTERP_BEZIER, 0.1f, 0.5f);
    // The key is linear until this call, so the motion leaving it rises 20 over 10 frames, and the
    // handle angle becomes atan(2). All three dimensions are filled although the channel holds a
    // single value.
    ch.SetKeyInterp(0, INTERP_BEZIER, 0.2f, 0.3f);
    InterpSetting first;
    ch.GetKeyInterp(0, first);
    for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(first.bezierOutAngle[d], std::atan(2.0), 1e-6);  // rises 2 per frame
        EXPECT_FLOAT_EQ(first.bezierOutPercentage[d], 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(first.bezierInPercentage[d], 1.0f / 3.0f);
    }
    EXPECT_FLOAT_EQ(first.val1, 0.2f);
    InterpSetting last;
    ch.GetKeyInterp(10, last);
    EXPECT_EQ(last.bezierInAngle[0], 0.0f);
}

TEST(InterpSetting, ByIndexWritesReachFirstKeysOfActionsAndReportRange)
{
    ChannelConsoleCapture console;
    AnimVal ch;
    ch.SetActivePose("a");
    ch.SetValue(5, 1.0f);
    // Index 0 is the first key, which the channel and its actions share, so the write must show up
    // in both even while "a" is active.
    ch.SetKeyInterpByID(0, INTERP_STEP, 1.0f, 2.0f);
    EXPECT_EQ(ch.fInterp[0].interpMode, INTERP_STEP);
    EXPECT_EQ(ch.ActionAt(0)->fInterp[0].interpMode, INTERP_STEP);
    ch.SetKeyInterpByID(1, INTERP_EASE, 1.0f, 2.0f);
    EXPECT_EQ(ch.ActionAt(0)->fInterp[1].interpMode, INTERP_EASE);
    ch.SetKeyInterpByID(-1, INTERP_EASE, 1.0f, 2.0f);
    InterpSetting untouched;
    untouched.tags = 42;
    // An index out of range prints an error and leaves the caller's record as it was.
    ch.GetKeyInterpByID(2, untouched);
    EXPECT_EQ(untouched.tags, 42);
    EXPECT_EQ(ch.GetKeyInterpModeByID(7), INTERP_SMOOTH);
    // Comparing the whole list also proves that the calls with valid indices printed nothing.
    EXPECT_EQ(ChannelConsoleCapture::Lines(),
              (std::vector<std::string>{"AnimChannel:SetKeyInterpByID - out of range",
                                        "AnimChannel:GetKeyInterpByID - out of range",
                                        "AnimChannel:GetKeyInterpModeByID - out of range"}));
}

}  // namespace
