/*
 * Checks a colour channel that keeps each key as four float fractions while its per-frame cache,
 * `value`, holds bytes. GetValue samples the keys at a frame directly, SetCurFrame fills the cache
 * for a frame, and StoreValue writes the cache back as a key on that frame. Most tests start from
 * the same red to blue ramp and vary only the first key's interpolation, then compare samples with
 * worked fractions or with a second channel.
 */
#include "animcolor.h"

#include "channeltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectColor(const PF_ColorVector& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// Alpha falls from 1 to 0 along with the hue, so a test on this ramp sees all but green change.
// The mode belongs to key 0 and governs frames 0 to 10.
AnimColor RedToBlue(int mode, float val1 = 0.1f, float val2 = 0.5f)
{
    AnimColor ch;
    ch.SetValue(0, PF_ColorVector{1.0f, 0.0f, 0.0f, 1.0f});
    ch.SetValue(10, PF_ColorVector{0.0f, 0.0f, 1.0f, 0.0f});
    ch.SetKeyInterp(0, mode, val1, val2);
    return ch;
}

TEST(AnimColor, NewAndEmptyChannels)
{
    AnimColor ch;
    EXPECT_EQ(ch.CountKeys(), 1);
    ExpectColor(ch.fVals[0], 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(ch.value, (rgb_color{0, 0, 0, 255}));
    // This removes the only key; sampling a channel without keys gives opaque black, not
    // transparent.
    ch.DeleteKeyByID(0);
    ExpectColor(ch.GetValue(5), 0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(AnimColor, LinearBlendAndTheByteCache)
{
    AnimColor ch = RedToBlue(INTERP_LINEAR);
    ExpectColor(ch.GetValue(5), 0.5f, 0.0f, 0.5f, 0.5f);
    ch.SetCurFrame(5, kMuteHonoured);
    EXPECT_EQ(ch.value, (rgb_color{128, 0, 128, 128}));  // 127.5 rounds up
}

TEST(AnimColor, OvershootIsKeptButNotInTheCache)
{
    AnimColor ch = RedToBlue(INTERP_ELASTIC, 4.0f, 0.5f);
    bool over = false;
    for (int f = 1; f < 10; ++f) {
        const PF_ColorVector c = ch.GetValue(f);
        if (c.b > 1.0f || c.r < 0.0f) {
            over = true;
            ch.SetCurFrame(f, kMuteHonoured);
            // A component still in range is compared with itself, so only an overshooting one is
            // tested: blue must clamp to 255, red to 0.
            EXPECT_EQ(ch.value.b, c.b > 1.0f ? 255 : ch.value.b);
            EXPECT_EQ(ch.value.r, c.r < 0.0f ? 0 : ch.value.r);
        }
    }
    EXPECT_TRUE(over);
}

TEST(AnimColor, ByteColoursAreStoredAsFractions)
{
    AnimColor ch;
    ch.SetValue(3, rgb_color{255, 128, 0, 255});
    ExpectColor(ch.GetValueByID(1), 1.0f, 128.0f / 255.0f, 0.0f, 1.0f);

    ch.SetCurFrame(7, kMuteHonoured);
    ch.value = rgb_color{10, 20, 30, 40};
    // The store lands on frame 7 because SetCurFrame chose it; byte 10 becomes 10/255.
    ch.StoreValue();
    ExpectColor(ch.GetValue(7), 10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 40.0f / 255.0f);
}

TEST(AnimColor, NoiseLeavesAlphaAlone)
{
    AnimColor noisy = RedToBlue(INTERP_NOISY, 1.0f, 0.5f);
    AnimColor smooth = RedToBlue(INTERP_SMOOTH);
    bool moved = false;
    for (int f = 1; f < 10; ++f) {
        // Exact equality: alpha must take the plain smooth path, with no noise term at all.
        EXPECT_EQ(noisy.GetValue(f).a, smooth.GetValue(f).a) << f;
        moved = moved || noisy.GetValue(f).r != smooth.GetValue(f).r;
    }
    EXPECT_TRUE(moved);
    noisy.SetKeyInterp(10, INTERP_NOISY, 1.0f, 0.5f);
    EXPECT_EQ(noisy.GetValue(17).a, 0.0f);
}

TEST(AnimColor, EveryComponentUsesTheFirstHandleSlot)
{
    AnimColor a = RedToBlue(INTERP_LINEAR);
    InterpSetting s;
    a.GetKeyInterp(0, s);
    s.interpMode = INTERP_BEZIER;
    s.bezierOutAngle[0] = 0.6f;
    a.SetKeyInterp(0, s);
    AnimColor b = a;
    // From here b differs from a in slot 1 alone, so a component reading that slot would part the
    // two curves.
    s.bezierOutAngle[1] = -1.0f;
    s.bezierOutPercentage[1] = 0.9f;
    b.SetKeyInterp(0, s);
    for (int f = 1; f < 10; ++f) {
        const PF_ColorVector ca = a.GetValue(f), cb = b.GetValue(f);
        EXPECT_EQ(ca.r, cb.r);
        EXPECT_EQ(ca.g, cb.g);
        EXPECT_EQ(ca.b, cb.b);
        EXPECT_EQ(ca.a, cb.a);
    }
}

TEST(AnimColor, CyclesAreNeverAdditive)
{
    AnimColor ch = RedToBlue(INTERP_LINEAR);
    ch.SetKeyInterp(10, INTERP_CYCLE, 0.0f, 0.0f);
    InterpSetting s;
    ch.GetKeyInterp(10, s);
    s.SetAdditiveCycle();
    ch.SetKeyInterp(10, s);
    ExpectColor(ch.GetValue(16), 0.5f, 0.0f, 0.5f, 0.5f);  // replays frame 5
}

TEST(AnimColor, ByIndexAccessReportsOutOfRange)
{
    ChannelConsoleCapture console;
    AnimColor ch;
    ExpectColor(ch.GetValueByID(-1), 0.0f, 0.0f, 0.0f, 1.0f);
    // Index 1 is one past the single key: the write is dropped and logged.
    ch.SetValueByID(1, rgb_color{1, 2, 3, 4});
    ExpectColor(ch.fVals[0], 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(ChannelConsoleCapture::Lines(), (std::vector<std::string>{"AnimColor:GetValueByID - out of range",
                                                                   "AnimColor:SetValueByID - out of range"}));
}

}  // namespace
