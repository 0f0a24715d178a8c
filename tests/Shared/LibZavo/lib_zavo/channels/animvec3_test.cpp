/*
 * Checks what a third component adds to a keyed vector channel: per-component Bezier handles,
 * splitting into three scalar channels, and additive cycling. Most tests read a key's settings,
 * change a few fields and write them back, then compare evaluated vectors. Each component uses its
 * own slot in the handle arrays, while a split dimension keeps its handles in slot 0.
 */
#include "animvec3.h"

#include "animval.h"
#include "channeltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compared exactly with the limited angle, so it must be the same float value.
constexpr float kHalfPi = 1.5707964f;

// Keys (0, 0, 0) and (10, (10, 20, 30)), the first a Bezier key.
AnimVec3 BezierRamp()
{
    AnimVec3 ch;
    ch.SetValue(10, PF_Vector3(10.0f, 20.0f, 30.0f));
    InterpSetting s;
    // Reads the current settings first so that only the mode changes and the handles keep their
    // values.
    ch.GetKeyInterp(0, s);
    s.interpMode = INTERP_BEZIER;
    ch.SetKeyInterp(0, s);
    return ch;
}

TEST(AnimVec3, NewChannelAndNoKeys)
{
    AnimVec3 ch;
    EXPECT_EQ(ch.ChannelType(), CHANNEL_VEC3);
    EXPECT_EQ(ch.CountKeys(), 1);
    ch.DeleteKeyByID(0);
    const PF_Vector3 v = ch.GetValue(3);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(AnimVec3, EachComponentTakesItsOwnBezierHandles)
{
    AnimVec3 base = BezierRamp();
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        AnimVec3 ch = BezierRamp();
        InterpSetting s;
        ch.GetKeyInterp(0, s);
        s.bezierOutAngle[slot] = 1.2f;
        s.bezierOutPercentage[slot] = 0.6f;
        ch.SetKeyInterp(0, s);
        // Frames 0 and 10 are left out because they lie on keys, where the handles make no
        // difference.
        for (int f = 1; f < 10; ++f) {
            const PF_Vector3 a = ch.GetValue(f), b = base.GetValue(f);
            EXPECT_EQ(a.x != b.x, slot == 0) << f;
            EXPECT_EQ(a.y != b.y, slot == 1) << f;
            EXPECT_EQ(a.z != b.z, slot == 2) << f;
        }
    }
}

TEST(AnimVec3, SplitLimitsTheHandlesOfEachDimension)
{
    AnimVec3 ch = BezierRamp();
    InterpSetting s;
    ch.GetKeyInterp(0, s);
    // Splitting limits the angle 2.0 to half pi and turns the percentage -0.4 into 0.4. Joining
    // returns these limited values, not the ones set here.
    s.bezierOutAngle[2] = 2.0f;
    s.bezierInPercentage[1] = -0.4f;
    ch.SetKeyInterp(0, s);
    ch.SplitDimensions(true);
    EXPECT_EQ(ch.fDimZ->fInterp[0].bezierOutAngle[0], kHalfPi);
    EXPECT_FLOAT_EQ(ch.fDimY->fInterp[0].bezierInPercentage[0], 0.4f);
    EXPECT_EQ(ch.fDimX->fInterp[0].interpMode, INTERP_BEZIER);
    EXPECT_NE(ch.DimensionChannel(2), nullptr);

    // Joining writes each dimension's handles back into its own slot.
    ch.SplitDimensions(false);
    EXPECT_EQ(ch.fInterp[0].bezierOutAngle[2], kHalfPi);
    EXPECT_FLOAT_EQ(ch.fInterp[0].bezierInPercentage[1], 0.4f);
}

TEST(AnimVec3, SplitEvaluatesThroughTheDimensions)
{
    AnimVec3 ch;
    ch.SetValue(10, PF_Vector3(10.0f, 20.0f, 30.0f));
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.SplitDimensions(true);
    // Edits z only in its dimension. Frame 5 must give -15, halfway to -30; the own key's 30 would
    // give 15.
    ch.fDimZ->SetValue(10, -30.0f);
    const PF_Vector3 v = ch.GetValue(5);
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    EXPECT_FLOAT_EQ(v.y, 10.0f);
    EXPECT_FLOAT_EQ(v.z, -15.0f);
    ch.SetCurFrame(5, kMuteHonoured);
    EXPECT_FLOAT_EQ(ch.value.z, -15.0f);
}

TEST(AnimVec3, AdditiveCycleAddsTheWholeVector)
{
    AnimVec3 ch;
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.SetValue(10, PF_Vector3(10.0f, 0.0f, -10.0f));
    ch.SetKeyInterp(10, INTERP_CYCLE, 0.0f, 0.0f);
    InterpSetting s;
    ch.GetKeyInterp(10, s);
    // The additive setting is applied to the key already in cycle mode, then written back, since s
    // is only a local copy.
    s.SetAdditiveCycle();
    ch.SetKeyInterp(10, s);
    // Frame 11 replays frame 0 plus one rise of (10, 0, -10) minus the value at -1.
    const PF_Vector3 v = ch.GetValue(11);
    EXPECT_FLOAT_EQ(v.x, 10.0f);
    EXPECT_FLOAT_EQ(v.z, -10.0f);
}

}  // namespace
