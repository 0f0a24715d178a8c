/*
 * Checks a colour held as four float channels: its conversion to and from bytes, its arithmetic
 * and its tests for black, white and opacity. Arithmetic may leave a channel outside 0 to 1; the
 * conversion to bytes and Normalize bring it back into range. Each test builds its own vectors, so
 * the tests share no state and can run in any order.
 */
#include "pf_colorvector.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(PFColorVector, AsColorStructRoundsHalfAwayAndClamps)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One value goes into all four channels, so alpha has to follow the same rounding and limits
    // as the colours.
    const struct {
        float value;
        uint8_t byte;
    } cases[] = {
        {0.5f, 128},         // 127.5 rounds up
        {1.2f, 255},         {-0.1f, 0},    {0.0f, 0},   {1.0f, 255},
        {2.0f / 255, 2},
        {-0.001f, 0},        {1e30f, 255},  {-1e30f, 0}, {inf, 255}, {-inf, 0}, {nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PF_ColorVector v;
        v.Set(c.value, c.value, c.value, c.value);
        EXPECT_EQ(v.AsColorStruct(), (rgb_color{c.byte, c.byte, c.byte, c.byte}));
    }
    // Different values in one vector show a mix-up of channels, which the equal values of the
    // table cannot.
    PF_ColorVector mixed;
    mixed.Set(0.5f, 1.2f, -0.1f, 1.0f);
    EXPECT_EQ(mixed.AsColorStruct(), (rgb_color{128, 255, 0, 255}));
}

TEST(PFColorVector, ChannelToByteDoesNotRoundAJustBelowHalfUp)
{
    // 0.49999997f + 0.5f is 1.0f in float arithmetic.
    EXPECT_EQ(PF_ColorVector::ChannelToByte(0.49999997f), 0);
    // The argument is already scaled to 0 to 255, so the step from 254 to 255 lies at exactly
    // 254.5.
    EXPECT_EQ(PF_ColorVector::ChannelToByte(254.49998), 254);
    EXPECT_EQ(PF_ColorVector::ChannelToByte(254.5), 255);
}

TEST(PFColorVector, SetFromBytesAndBackIsExact)
{
    // A byte divided by 255 and multiplied again may land just under itself, so cutting off the
    // fraction could lose one; rounding restores it.
    for (int n = 0; n < 256; ++n) {
        PF_ColorVector v;
        const rgb_color colour{uint8_t(n), uint8_t(255 - n), uint8_t(n / 2), uint8_t(n)};
        v.Set(colour);
        ASSERT_EQ(v.AsColorStruct(), colour) << n;
    }
    PF_ColorVector v;
    v.Set(rgb_color{255, 0, 51, 255});
    EXPECT_FLOAT_EQ(v.r, 1.0f);
    EXPECT_FLOAT_EQ(v.b, 0.2f);
    v.Set(0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(v.a, 1.0f);
}

TEST(PFColorVector, ArithmeticKeepsTheLeftAlpha)
{
    PF_ColorVector left;
    PF_ColorVector right;
    // The values are exact in binary, and the alphas differ so that a combined alpha would show:
    // the sum would have 0.625 instead of 0.5.
    left.Set(0.5f, 0.25f, 1.0f, 0.5f);
    right.Set(0.25f, 0.5f, 0.5f, 0.125f);

    const PF_ColorVector sum = left + right;
    EXPECT_FLOAT_EQ(sum.r, 0.75f);
    EXPECT_FLOAT_EQ(sum.b, 1.5f);  // not limited
    EXPECT_FLOAT_EQ(sum.a, 0.5f);
    // With the operands swapped the kept alpha is 0.125, and 0.25 - 0.5 stays negative.
    const PF_ColorVector difference = right - left;
    EXPECT_FLOAT_EQ(difference.r, -0.25f);
    EXPECT_FLOAT_EQ(difference.a, 0.125f);
    const PF_ColorVector product = left * right;
    EXPECT_FLOAT_EQ(product.g, 0.125f);
    EXPECT_FLOAT_EQ(product.a, 0.5f);
    const PF_ColorVector scaled = left * 2.0f;
    EXPECT_FLOAT_EQ(scaled.b, 2.0f);
    EXPECT_FLOAT_EQ(scaled.a, 0.5f);
    const PF_ColorVector divided = left / 4.0f;
    EXPECT_FLOAT_EQ(divided.r, 0.125f);
    EXPECT_FLOAT_EQ(divided.a, 0.5f);
}

TEST(PFColorVector, MagnitudeIgnoresAlpha)
{
    PF_ColorVector v;
    // 0.09 + 0.16 gives 0.25; counting alpha would add 0.81.
    v.Set(0.3f, 0.4f, 0.0f, 0.9f);
    EXPECT_FLOAT_EQ(v.SquaredMag(), 0.25f);
    EXPECT_FLOAT_EQ(v.Mag(), 0.5f);
}

TEST(PFColorVector, NormalizeLimitsAllFourAndInvertKeepsAlpha)
{
    PF_ColorVector v;
    v.Set(-0.5f, 1.5f, 0.25f, 2.0f);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.r, 0.0f);
    EXPECT_FLOAT_EQ(v.g, 1.0f);
    EXPECT_FLOAT_EQ(v.b, 0.25f);
    EXPECT_FLOAT_EQ(v.a, 1.0f);
    // An inverted alpha would read 0.6, so 0.4 tells the two apart.
    v.a = 0.4f;
    v.Invert();
    EXPECT_FLOAT_EQ(v.r, 1.0f);
    EXPECT_FLOAT_EQ(v.g, 0.0f);
    EXPECT_FLOAT_EQ(v.b, 0.75f);
    EXPECT_FLOAT_EQ(v.a, 0.4f);
}

TEST(PFColorVector, BlackWhiteOpaqueAndTransparentHaveTolerances)
{
    PF_ColorVector v;
    // A channel 5e-7 away from 0 or 1 still counts as being there, while 0.01 further down does
    // not.
    v.Set(5e-7f, 0.0f, 0.0f, 0.9999995f);
    EXPECT_TRUE(v.IsBlack());
    EXPECT_FALSE(v.IsWhite());
    EXPECT_TRUE(v.IsOpaque());
    EXPECT_FALSE(v.IsTransparent());
    v.Set(0.9999995f, 1.0f, 1.0f, 5e-7f);
    EXPECT_TRUE(v.IsWhite());
    EXPECT_FALSE(v.IsBlack());
    EXPECT_TRUE(v.IsTransparent());
    EXPECT_FALSE(v.IsOpaque());
    v.Set(0.0f, 0.01f, 0.0f, 0.5f);
    EXPECT_FALSE(v.IsBlack());
    EXPECT_FALSE(v.IsOpaque());
    EXPECT_FALSE(v.IsTransparent());
}
