/*
 * Checks PF_Vector3: products, normalising, axis rotation, orthogonal pairs and component
 * arithmetic. Axes are numbered 0, 1, 2 for x, y, z, and both rotation and cross product are
 * right-handed. Very short vectors normalise to the z axis, and GetOrthogonals has a fixed answer
 * for the zero vector. A tolerance of 0 in ExpectNear asks for equal values.
 */
#include "pf_vector3.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectNear(const PF_Vector3& actual, const PF_Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PF_Vector3, NewVectorIsOrigin)
{
    const PF_Vector3 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(PF_Vector3, ProductsAndLengths)
{
    // Worked out: (2 x 6 - 3 x 5, 3 x 4 - 1 x 6, 1 x 5 - 2 x 4) = (-3, 6, -3).
    const PF_Vector3 cross = PF_Vector3(1.0f, 2.0f, 3.0f).Cross(PF_Vector3(4.0f, 5.0f, 6.0f));
    ExpectNear(cross, PF_Vector3(-3.0f, 6.0f, -3.0f), 0.0f);
    // Right-handed: x cross y is z.
    ExpectNear(PF_Vector3(1.0f, 0.0f, 0.0f).Cross(PF_Vector3(0.0f, 1.0f, 0.0f)), PF_Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(PF_Vector3(1.0f, 2.0f, 3.0f).Dot(PF_Vector3(4.0f, 5.0f, 6.0f)), 32.0f);
    // Whole numbers again: 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_FLOAT_EQ(PF_Vector3(2.0f, 3.0f, 6.0f).Mag(), 7.0f);
    EXPECT_FLOAT_EQ(PF_Vector3(2.0f, 3.0f, 6.0f).SquaredMag(), 49.0f);
}

TEST(PF_Vector3, NormGivesUnitVectorOrZAxisForTinyVectors)
{
    ExpectNear(PF_Vector3(2.0f, 3.0f, 6.0f).Norm(), PF_Vector3(2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f), 1e-7f);
    ExpectNear(PF_Vector3().Norm(), PF_Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    // About 1.4e-7 long, so it falls back to the z axis like the zero vector, although its own
    // direction points elsewhere.
    PF_Vector3 tiny(1e-7f, 0.0f, -1e-7f);
    tiny.NormMe();
    ExpectNear(tiny, PF_Vector3(0.0f, 0.0f, 1.0f), 0.0f);
}

TEST(PF_Vector3, RotateFollowsTheRightHandRule)
{
    struct Case {
        int axis;
        PF_Vector3 from;
        PF_Vector3 to;
    };
    // A quarter turn takes y to z about x, z to x about y, and x to y about z. A vector along the
    // axis stays put, and axis numbers outside 0 to 2 leave the vector as it was.
    const Case cases[] = {
        {0, PF_Vector3(0.0f, 1.0f, 0.0f), PF_Vector3(0.0f, 0.0f, 1.0f)},
        {1, PF_Vector3(0.0f, 0.0f, 1.0f), PF_Vector3(1.0f, 0.0f, 0.0f)},
        {2, PF_Vector3(1.0f, 0.0f, 0.0f), PF_Vector3(0.0f, 1.0f, 0.0f)},
        {2, PF_Vector3(0.0f, 0.0f, 5.0f), PF_Vector3(0.0f, 0.0f, 5.0f)},
        {3, PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(1.0f, 2.0f, 3.0f)},
        {-1, PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(1.0f, 2.0f, 3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        PF_Vector3 v = c.from;
        v.Rotate(c.axis, kPi / 2.0f);
        ExpectNear(v, c.to, 1e-6f);
    }
    PF_Vector3 v(1.0f, -2.0f, 0.5f);
    // An arbitrary angle must keep the length: 1 + 4 + 0.25 = 5.25.
    v.Rotate(1, 1.1f);
    EXPECT_NEAR(v.Mag(), std::sqrt(5.25f), 1e-5f);
}

TEST(PF_Vector3, GetOrthogonalsGivesAnOrthonormalPair)
{
    // Each component takes a turn as the largest, with ties, negative values and a short vector
    // added, so a choice based on the largest component is tried on its branches.
    const PF_Vector3 vectors[] = {
        PF_Vector3(0.0f, 0.0f, 2.0f),  PF_Vector3(1.0f, 0.0f, 0.0f),   PF_Vector3(0.0f, -5.0f, 0.0f),
        PF_Vector3(1.0f, 2.0f, 3.0f),  PF_Vector3(-3.0f, 0.5f, 0.5f),  PF_Vector3(1.0f, 1.0f, 1.0f),
        PF_Vector3(1e-3f, 0.0f, 0.0f), PF_Vector3(-2.0f, -2.0f, 1.0f), PF_Vector3(1.0f, -1.0f, 0.0f),
    };
    for (const PF_Vector3& v : vectors) {
        SCOPED_TRACE(testing::Message() << v.x << ' ' << v.y << ' ' << v.z);
        PF_Vector3 a;
        PF_Vector3 b;
        v.GetOrthogonals(a, b);
        // The dot products use the unit vector, so one tolerance suits inputs from 0.001 to 5 in
        // length.
        const PF_Vector3 n = v.Norm();
        EXPECT_NEAR(a.Mag(), 1.0f, 1e-6f);
        EXPECT_NEAR(b.Mag(), 1.0f, 1e-6f);
        EXPECT_NEAR(a.Dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(b.Dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(a.Dot(b), 0.0f, 1e-6f);
    }

    // Largest component z: the first guess is (-1, -1, (x + y) / z).
    PF_Vector3 a;
    // The loop above accepts either sign for a and b; this case fixes them. For (0, 0, 2) the
    // guess is (-1, -1, 0), which normalises to (-h, -h, 0), and b equals a cross the unit vector,
    // (-h, h, 0).
    PF_Vector3 b;
    PF_Vector3(0.0f, 0.0f, 2.0f).GetOrthogonals(a, b);
    const float h = 1.0f / std::sqrt(2.0f);
    ExpectNear(a, PF_Vector3(-h, -h, 0.0f), 1e-6f);
    ExpectNear(b, PF_Vector3(-h, h, 0.0f), 1e-6f);

    // The zero vector has no perpendicular plane, so the pair is simply the x and y axes.
    PF_Vector3().GetOrthogonals(a, b);
    ExpectNear(a, PF_Vector3(1.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(b, PF_Vector3(0.0f, 1.0f, 0.0f), 0.0f);
}

TEST(PF_Vector3, ArithmeticIsComponentWise)
{
    // The inputs and results are exact binary fractions, so no tolerance is needed; 0.5 / 2 gives
    // 0.25.
    const PF_Vector3 a(1.0f, 2.0f, 3.0f);
    const PF_Vector3 b(4.0f, -3.0f, 0.5f);
    ExpectNear(a + b, PF_Vector3(5.0f, -1.0f, 3.5f), 0.0f);
    ExpectNear(a - b, PF_Vector3(-3.0f, 5.0f, 2.5f), 0.0f);
    ExpectNear(a * 2.0f, PF_Vector3(2.0f, 4.0f, 6.0f), 0.0f);
    ExpectNear(b / 2.0f, PF_Vector3(2.0f, -1.5f, 0.25f), 0.0f);
    PF_Vector3 c;
    c.Set(7.0f, 8.0f, 9.0f);
    ExpectNear(c, PF_Vector3(7.0f, 8.0f, 9.0f), 0.0f);
    c.Set(a);
    ExpectNear(c, a, 0.0f);
}

}  // namespace
