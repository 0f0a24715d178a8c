/*
 * Checks PF_Vector2: lengths, products, normalising, rotation and component arithmetic. Values
 * that floats hold exactly are compared for equality, and results that pass through sine, cosine
 * or a square root get a tolerance. Norm and GetOrthogonal return new vectors, while NormMe and
 * Rotate change the vector itself.
 */
#include "pf_vector2.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(PF_Vector2, NewVectorIsOrigin)
{
    const PF_Vector2 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

TEST(PF_Vector2, LengthsAndProducts)
{
    // The 3-4-5 triangle gives a whole length. Against (-4, 3) the dot product is -12 + 12 = 0,
    // and against (1, 2) it is 3 + 8 = 11.
    const PF_Vector2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Mag(), 5.0f);
    EXPECT_FLOAT_EQ(v.SquaredMag(), 25.0f);
    EXPECT_FLOAT_EQ(v.Dot(PF_Vector2(-4.0f, 3.0f)), 0.0f);
    EXPECT_FLOAT_EQ(v.Dot(PF_Vector2(1.0f, 2.0f)), 11.0f);

    // The z of the cross product is the signed area: positive when the second vector
    // lies counter-clockwise of the first.
    const PF_Vector3 ccw = PF_Vector2(2.0f, 0.0f).Cross(PF_Vector2(0.0f, 3.0f));
    EXPECT_EQ(ccw.x, 0.0f);
    EXPECT_EQ(ccw.y, 0.0f);
    EXPECT_FLOAT_EQ(ccw.z, 6.0f);
    EXPECT_FLOAT_EQ(PF_Vector2(0.0f, 3.0f).Cross(PF_Vector2(2.0f, 0.0f)).z, -6.0f);
}

TEST(PF_Vector2, NormGivesUnitVectorOrUpForTinyVectors)
{
    const PF_Vector2 unit = PF_Vector2(3.0f, -4.0f).Norm();
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, -0.8f);

    // The second vector is about 7e-7 long, not zero, yet it also takes the fixed direction (0,
    // 1). This keeps the division away from a vanishing length.
    for (const PF_Vector2& tiny : {PF_Vector2(0.0f, 0.0f), PF_Vector2(5e-7f, -5e-7f)}) {
        SCOPED_TRACE(tiny.x);
        const PF_Vector2 n = tiny.Norm();
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 1.0f);
    }

    // A length of 2 is well above the tiny range, so the direction (0, -1) is kept and not
    // replaced by the fallback.
    PF_Vector2 inPlace(0.0f, -2.0f);
    inPlace.NormMe();
    EXPECT_EQ(inPlace.x, 0.0f);
    EXPECT_EQ(inPlace.y, -1.0f);
}

TEST(PF_Vector2, RotateTurnsCounterClockwise)
{
    PF_Vector2 v(1.0f, 0.0f);
    v.Rotate(kPi / 2.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);

    // GetOrthogonal maps (x, y) to (-y, x) without trigonometry, so the comparison can be exact; a
    // negative zero still equals 0.
    const PF_Vector2 quarter = PF_Vector2(1.0f, 0.0f).GetOrthogonal();
    EXPECT_EQ(quarter.x, 0.0f);
    EXPECT_EQ(quarter.y, 1.0f);

    // A quarter turn by Rotate matches GetOrthogonal, and any turn keeps the length.
    PF_Vector2 w(2.5f, -1.5f);
    // Must be taken before w turns in place. For (2.5, -1.5) it is (1.5, 2.5).
    const PF_Vector2 expected = w.GetOrthogonal();
    w.Rotate(kPi / 2.0f);
    EXPECT_NEAR(w.x, expected.x, 1e-6f);
    EXPECT_NEAR(w.y, expected.y, 1e-6f);
    // The second turn starts from the already turned vector, so rounding from both turns has to
    // stay within the length tolerance.
    w.Rotate(0.7f);
    EXPECT_NEAR(w.Mag(), std::sqrt(2.5f * 2.5f + 1.5f * 1.5f), 1e-5f);
}

TEST(PF_Vector2, ArithmeticIsComponentWise)
{
    const PF_Vector2 a(1.0f, 2.0f);
    const PF_Vector2 b(4.0f, -3.0f);
    const PF_Vector2 sum = a + b;
    const PF_Vector2 difference = a - b;
    const PF_Vector2 scaled = a * 3.0f;
    const PF_Vector2 divided = b / 2.0f;
    EXPECT_EQ(sum.x, 5.0f);
    EXPECT_EQ(sum.y, -1.0f);
    EXPECT_EQ(difference.x, -3.0f);
    EXPECT_EQ(difference.y, 5.0f);
    EXPECT_EQ(scaled.x, 3.0f);
    EXPECT_EQ(scaled.y, 6.0f);
    EXPECT_EQ(divided.x, 2.0f);
    EXPECT_EQ(divided.y, -1.5f);

    PF_Vector2 assigned;
    // Exercises both forms of Set, two numbers and another vector; the second must overwrite the 8
    // with 2.
    assigned.Set(7.0f, 8.0f);
    EXPECT_EQ(assigned.x, 7.0f);
    assigned.Set(a);
    EXPECT_EQ(assigned.y, 2.0f);
}

}  // namespace
