/*
 * Checks PF_Matrix by comparing its results with hand-worked numbers and with references computed
 * here in double precision. A test builds a matrix through calls such as Translate, Rotate or
 * Lookat, then compares its sixteen entries or maps points, boxes and quads through it. Storage
 * runs column by column, and the operations multiply on the right, so the order of calls decides
 * what a point meets first. The helpers Apply and ClassicLookAt repeat the mathematics without
 * calling the matrix methods under test, which keeps the expected values independent. Random
 * matrices come from fixed seeds.
 */
#include "pf_matrix.h"

#include "pf_bbox.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Entries are listed column by column, so a translation stands at indices 12 to 14: {2,0,0,0,
// 0,3,0,0, 0,0,4,0, 1,2,3,1} scales by 2, 3, 4 and then moves by 1, 2, 3.
PF_Matrix FromColumns(const float (&entries)[16])
{
    PF_Matrix matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = entries[i];
    return matrix;
}

// A tolerance of 0 demands equal values, though -0 still passes for 0, which matters for inverses
// and products that yield negative zeros. A NaN entry fails at any tolerance.
void ExpectMatrixNear(const PF_Matrix& actual, const PF_Matrix& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance);
    }
}

void ExpectPointNear(const PF_Vector3& actual, const PF_Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Transform overwrites its argument, so the point is taken by value and the caller's point stays
// available for comparison.
PF_Vector3 Mapped(const PF_Matrix& matrix, PF_Vector3 p)
{
    matrix.Transform(p);
    return p;
}

// The four homogeneous coordinates of matrix x (x, y, z, w), straight from the storage
// convention: row r, column c at index 4c + r.
struct Column4 {
    double v[4];
};

// Multiplies without dividing by w; callers that want a plane or space point divide themselves.
// Sums in double keep the reference's own rounding far below the float tolerances.
Column4 Apply(const PF_Matrix& matrix, const Column4& p)
{
    // The braces zero the sums, which the loop then adds to.
    Column4 out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out.v[r] += static_cast<double>(matrix.m[4 * c + r]) * p.v[c];
    }
    return out;
}

// The generator is taken by reference and advances, so successive calls give different matrices.
// The standard leaves the distribution's algorithm open, so another library may yield other
// entries from the same seed; tolerances have to allow for that.
PF_Matrix RandomMatrix(std::mt19937& random)
{
    // Diagonally dominant, hence well conditioned.
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    PF_Matrix matrix;
    for (float& e : matrix.m)
        e = entry(random);
    // Index 5i is the diagonal: 0, 5, 10, 15. These entries end up between 3 and 5, while the
    // other three in a row add up to at most 3 in size.
    for (int i = 0; i < 4; ++i)
        matrix.m[5 * i] += 4.0f;
    return matrix;
}

TEST(PF_Matrix, NewMatrixIsTheIdentity)
{
    const PF_Matrix matrix;
    EXPECT_EQ(matrix.ScaleValue(), 1.0f);
    for (const PF_Vector3& p : {PF_Vector3(1.0f, -2.0f, 3.5f), PF_Vector3(0.0f, 0.0f, 0.0f)})
        ExpectPointNear(Mapped(matrix, p), p, 0.0f);

    // Starts from a matrix that is visibly not the identity, so that Identity has something to
    // undo.
    PF_Matrix changed;
    changed.Scale(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(changed.ScaleValue(), 3.0f);
    changed.Identity();
    ExpectMatrixNear(changed, PF_Matrix(), 0.0f);
    changed.Translate(1.0f, 1.0f, 1.0f);
    // Set has to replace the contents: multiplying by an identity instead would leave the
    // translation of 1 in place.
    changed.Set(PF_Matrix());
    ExpectMatrixNear(changed, PF_Matrix(), 0.0f);
}

// Each call multiplies the matrix on the right, so Translate then Scale gives T x S. The point (1,
// 1, 1) is first scaled to (2, 2, 2) and then moved to (3, 4, 5).
TEST(PF_Matrix, TheOperationAppliedLastActsFirst)
{
    PF_Matrix matrix;
    matrix.Translate(1.0f, 2.0f, 3.0f);
    matrix.Scale(2.0f, 2.0f, 2.0f);
    ExpectPointNear(Mapped(matrix, PF_Vector3(1.0f, 1.0f, 1.0f)), PF_Vector3(3.0f, 4.0f, 5.0f), 0.0f);

    PF_Matrix translateThenScale;
    translateThenScale.Translate(1.0f, 2.0f, 3.0f);
    translateThenScale.Scale(2.0f, 3.0f, 4.0f);
    ExpectMatrixNear(translateThenScale, FromColumns({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}), 0.0f);

    // With the calls swapped the offset itself passes through the scale, so the last column
    // becomes 1 x 2, 2 x 3, 3 x 4 = 2, 6, 12.
    PF_Matrix scaleThenTranslate;
    scaleThenTranslate.Scale(2.0f, 3.0f, 4.0f);
    scaleThenTranslate.Translate(1.0f, 2.0f, 3.0f);
    ExpectMatrixNear(scaleThenTranslate, FromColumns({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}), 0.0f);
}

// a.Multiply(b) stores a x b in a, so b acts on the point first. The nested Apply calls spell out
// that order.
TEST(PF_Matrix, ProductActsAsTheTwoMapsInTurn)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const PF_Matrix a = RandomMatrix(random);
        const PF_Matrix b = RandomMatrix(random);
        PF_Matrix product = a;
        product.Multiply(b);
        const Column4 p{{0.5, -1.5, 2.0, 1.0}};
        const Column4 expected = Apply(a, Apply(b, p));
        const Column4 actual = Apply(product, p);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual.v[i], expected.v[i], 1e-4);
    }

    // Squaring in place reads only the old entries.
    std::mt19937 more(11);
    PF_Matrix square = RandomMatrix(more);
    PF_Matrix expected = square;
    // The copy gives Multiply an argument distinct from its target. Both paths then do the same
    // arithmetic on the same numbers, which is why the tolerance can be 0.
    const PF_Matrix copy = square;
    expected.Multiply(copy);
    square.Multiply(square);
    ExpectMatrixNear(square, expected, 0.0f);
}

TEST(PF_Matrix, RotationsMatchTheVectorRotations)
{
    PF_Matrix quarter;
    // Axis 2 is z. A positive quarter turn takes x to y; the float cosine of kPi / 2 is not
    // exactly zero, hence the tolerance.
    quarter.Rotate(2, kPi / 2.0f);
    ExpectPointNear(Mapped(quarter, PF_Vector3(1.0f, 0.0f, 0.0f)), PF_Vector3(0.0f, 1.0f, 0.0f), 1e-6f);

    PF_Matrix noAxis;
    // An axis outside 0 to 2 must leave the matrix unchanged.
    noAxis.Rotate(5, 1.0f);
    ExpectMatrixNear(noAxis, PF_Matrix(), 0.0f);

    for (int axis = 0; axis < 3; ++axis) {
        for (float angle : {0.3f, -1.2f, 2.9f}) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " angle " << angle);
            PF_Matrix matrix;
            matrix.Rotate(axis, angle);
            PF_Vector3 turned(0.7f, -1.3f, 2.1f);
            // Has to run before the next line, which turns the same vector in place; both results
            // must start from the unturned one.
            const PF_Vector3 mapped = Mapped(matrix, turned);
            turned.Rotate(axis, angle);
            ExpectPointNear(mapped, turned, 1e-6f);
        }
    }
}

// The w row is (0, 0, -1, 0), so w = -z and the eye looks down negative z. Depth runs from 1 at
// the near distance to -1 at the far one: z = -1 gives (-2 + 3) / 1 = 1, and z = -3 gives (-6 + 3)
// / 3 = -1.
TEST(PF_Matrix, PerspectiveEntries)
{
    PF_Matrix matrix;
    matrix.Perspective(kPi / 2.0f, 1.0f, 3.0f, 1.0f);
    // With a quarter-turn field of view the factor is 1 / tan(kPi / 4) = 1, up to float rounding.
    EXPECT_NEAR(matrix.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(matrix.m[5], 1.0f, 1e-6f);
    EXPECT_EQ(matrix.m[10], 2.0f);
    EXPECT_EQ(matrix.m[11], -1.0f);
    EXPECT_EQ(matrix.m[14], 3.0f);
    EXPECT_EQ(matrix.m[15], 0.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(matrix.m[i], 0.0f) << "entry " << i;

    // The aspect ratio narrows x only.
    PF_Matrix wide;
    // An aspect of 2 divides the x factor, 1 / 2 = 0.5, and leaves y at 1.
    wide.Perspective(kPi / 2.0f, 1.0f, 3.0f, 2.0f);
    EXPECT_NEAR(wide.m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(wide.m[5], 1.0f, 1e-6f);
}

// The first two inverses are compared exactly, since negated whole numbers and reciprocals of
// powers of two are exact floats. The rest are checked by multiplying back.
TEST(PF_Matrix, InverseTimesMatrixIsTheIdentity)
{
    PF_Matrix translation;
    translation.Translate(1.0f, 2.0f, 3.0f);
    translation.Invert();
    PF_Matrix back;
    back.Translate(-1.0f, -2.0f, -3.0f);
    ExpectMatrixNear(translation, back, 0.0f);

    PF_Matrix scale;
    scale.Scale(2.0f, 4.0f, 8.0f);
    scale.Invert();
    ExpectMatrixNear(scale, FromColumns({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1}), 0.0f);

    PF_Matrix transform;
    transform.Translate(3.0f, -1.0f, 2.0f);
    transform.Rotate(1, 0.8f);
    transform.Scale(1.5f, 0.5f, 2.0f);
    transform.Rotate(0, -0.4f);
    // Its bottom row is not (0, 0, 0, 1) and m[15] is 0, so a shortcut that inverts only rotation,
    // scale and translation would fail here.
    PF_Matrix projection;
    projection.Perspective(1.0f, 0.5f, 10.0f, 1.5f);

    std::mt19937 random(3);
    std::vector<PF_Matrix> matrices = {transform, projection};
    for (int i = 0; i < 10; ++i)
        matrices.push_back(RandomMatrix(random));
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        // Index 0 is the combined transform, 1 the projection, and 2 to 11 the random matrices.
        SCOPED_TRACE(i);
        PF_Matrix inverse = matrices[i];
        inverse.Invert();
        // Multiply overwrites its left operand, so each product starts from a copy. The inverse is
        // tried on both sides.
        PF_Matrix left = inverse;
        left.Multiply(matrices[i]);
        ExpectMatrixNear(left, PF_Matrix(), 2e-6f);
        PF_Matrix right = matrices[i];
        right.Multiply(inverse);
        ExpectMatrixNear(right, PF_Matrix(), 2e-6f);
    }
}

// With a zero determinant Invert stores the adjugate undivided, so no infinity or NaN appears. For
// the zero matrix the adjugate is zero too.
TEST(PF_Matrix, SingularMatrixKeepsItsAdjugate)
{
    PF_Matrix zero;
    for (float& e : zero.m)
        e = 0.0f;
    PF_Matrix inverted = zero;
    inverted.Invert();
    ExpectMatrixNear(inverted, zero, 0.0f);

    // Two equal columns: rank 3. The adjugate is not zero, and the matrix times its
    // adjugate is det x identity, here zero.
    const PF_Matrix singular = FromColumns({1, 2, 0, 1, 1, 2, 0, 1, 3, 0, 1, 2, 0, 1, 4, 1});
    // The entries are small integers, so cofactors and products are exact and can be compared with
    // zero at tolerance 0.
    PF_Matrix adjugate = singular;
    adjugate.Invert();
    // Rank 3 leaves at least one non-zero 3 x 3 minor. This check rules out an Invert that merely
    // clears the matrix, and the product below rules out one that leaves an identity.
    bool anyNonZero = false;
    for (float e : adjugate.m)
        anyNonZero = anyNonZero || e != 0.0f;
    EXPECT_TRUE(anyNonZero);
    PF_Matrix product = singular;
    product.Multiply(adjugate);
    ExpectMatrixNear(product, zero, 0.0f);
}

TEST(PF_Matrix, PointTransformsDivideByW)
{
    PF_Matrix halving;
    // Only the w row changes, so each mapped point gets w = 2 and (2, 4, 6) becomes (1, 2, 3).
    halving.m[15] = 2.0f;
    ExpectPointNear(Mapped(halving, PF_Vector3(2.0f, 4.0f, 6.0f)), PF_Vector3(1.0f, 2.0f, 3.0f), 0.0f);
    PF_Vector2 flat(2.0f, 4.0f);
    halving.Transform(flat);
    EXPECT_EQ(flat.x, 1.0f);
    EXPECT_EQ(flat.y, 2.0f);

    // A vanishing divisor: 3D points scale by 10, flat points by a million.
    PF_Matrix vanishing;
    vanishing.m[15] = 0.0f;
    ExpectPointNear(Mapped(vanishing, PF_Vector3(1.0f, 2.0f, 3.0f)), PF_Vector3(10.0f, 20.0f, 30.0f), 0.0f);
    PF_Vector2 point(2.0f, 3.0f);
    vanishing.Transform(point);
    EXPECT_EQ(point.x, 2000000.0f);
    EXPECT_EQ(point.y, 3000000.0f);

    // Behind the eye (negative divisor) counts as vanishing, and flat results are bounded.
    PF_Matrix behind;
    // For x the product is 2e30, and the factor of a million would make it 2e36, so it is held at
    // 1e30. For y, -3 becomes -3000000, well inside the bound.
    behind.m[0] = 1e30f;
    behind.m[15] = -1.0f;
    PF_Vector2 far(2.0f, -3.0f);
    behind.Transform(far);
    EXPECT_EQ(far.x, 1e30f);
    EXPECT_EQ(far.y, -3000000.0f);
}

// A transformed box is again aligned to the axes and must enclose the mapped corners, with fMin
// not above fMax on any axis.
TEST(PF_Matrix, BoxTransforms)
{
    PF_BBox box;
    box.AccumulatePoint(PF_Vector3(0.0f, 0.0f, 0.0f));
    box.AccumulatePoint(PF_Vector3(2.0f, 1.0f, 0.0f));
    PF_Matrix rotation;
    // The quarter turn takes (x, y) to (-y, x): x from 0 to 2 becomes the y range, and y from 0 to
    // 1 becomes the x range -1 to 0.
    rotation.Rotate(2, kPi / 2.0f);
    rotation.Transform(box);
    EXPECT_FALSE(box.IsEmpty());
    ExpectPointNear(box.fMin, PF_Vector3(-1.0f, 0.0f, 0.0f), 1e-6f);
    ExpectPointNear(box.fMax, PF_Vector3(0.0f, 2.0f, 0.0f), 1e-6f);

    // A mirroring scale swaps the corners of an axis.
    PF_BBox mirrored;
    mirrored.AccumulatePoint(PF_Vector3(1.0f, 1.0f, 1.0f));
    mirrored.AccumulatePoint(PF_Vector3(2.0f, 3.0f, 4.0f));
    PF_Matrix scale;
    // The y range 1 to 3 maps to -1 to -3, so the old maximum supplies the new minimum. The
    // transformed box is reused as input further down.
    scale.Scale(2.0f, -1.0f, 1.0f);
    scale.Transform(mirrored);
    ExpectPointNear(mirrored.fMin, PF_Vector3(2.0f, -3.0f, 1.0f), 0.0f);
    ExpectPointNear(mirrored.fMax, PF_Vector3(4.0f, -1.0f, 4.0f), 0.0f);

    // An empty box is the cube from minus to plus one million.
    PF_BBox empty;
    // Shifting the default cube by 1 gives x from -999999 to 1000001, whole numbers a float holds
    // exactly. Afterwards the box no longer counts as empty.
    PF_Matrix shift;
    shift.Translate(1.0f, 0.0f, 0.0f);
    shift.Transform(empty);
    EXPECT_FALSE(empty.IsEmpty());
    ExpectPointNear(empty.fMin, PF_Vector3(-999999.0f, -1000000.0f, -1000000.0f), 0.0f);
    ExpectPointNear(empty.fMax, PF_Vector3(1000001.0f, 1000000.0f, 1000000.0f), 0.0f);

    // Without division the w row is ignored; with it each corner is divided.
    PF_Matrix halving;
    halving.m[15] = 2.0f;
    PF_BBox plain = mirrored;
    halving.Transform(plain);
    ExpectPointNear(plain.fMin, mirrored.fMin, 0.0f);
    ExpectPointNear(plain.fMax, mirrored.fMax, 0.0f);
    PF_BBox divided = mirrored;
    // Starting from (2, -3, 1) to (4, -1, 4), the divisor 2 halves each corner.
    halving.TransformHomo(divided);
    EXPECT_FALSE(divided.IsEmpty());
    ExpectPointNear(divided.fMin, PF_Vector3(1.0f, -1.5f, 0.5f), 0.0f);
    ExpectPointNear(divided.fMax, PF_Vector3(2.0f, -0.5f, 2.0f), 0.0f);

    PF_Matrix vanishing;
    // With w = 0 the corners take the same factor of 10 as single 3D points.
    vanishing.m[15] = 0.0f;
    PF_BBox scaled = mirrored;
    vanishing.TransformHomo(scaled);
    ExpectPointNear(scaled.fMin, PF_Vector3(20.0f, -30.0f, 10.0f), 0.0f);
    ExpectPointNear(scaled.fMax, PF_Vector3(40.0f, -10.0f, 40.0f), 0.0f);
}

// The classic look-at with the y axis up: the rows of the rotation are the side, up and
// backward directions of the camera, followed by the move of the eye to the origin.
PF_Matrix ClassicLookAt(const PF_Vector3& eye, const PF_Vector3& target)
{
    // Needs a target apart from the eye and a view direction that is not vertical. Otherwise fl or
    // sl is zero and the divisions give no finite numbers.
    const double f0[3] = {double(target.x) - eye.x, double(target.y) - eye.y, double(target.z) - eye.z};
    const double fl = std::sqrt(f0[0] * f0[0] + f0[1] * f0[1] + f0[2] * f0[2]);
    const double f[3] = {f0[0] / fl, f0[1] / fl, f0[2] / fl};
    // side = f x (0, 1, 0)
    const double s0[3] = {-f[2], 0.0, f[0]};
    const double sl = std::sqrt(s0[0] * s0[0] + s0[2] * s0[2]);
    // s0 is as long as the horizontal part of f, so it needs scaling. The up vector does not,
    // being the product of two perpendicular unit vectors.
    const double s[3] = {s0[0] / sl, 0.0, s0[2] / sl};
    // up = side x f
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double e[3] = {eye.x, eye.y, eye.z};
    const double* rows[3] = {s, u, f};
    // The third row is minus the forward direction, which puts what the camera sees at negative z.
    const double signs[3] = {1.0, 1.0, -1.0};
    PF_Matrix view;
    for (int r = 0; r < 3; ++r) {
        double dot = 0.0;
        for (int c = 0; c < 3; ++c) {
            view.m[4 * c + r] = static_cast<float>(signs[r] * rows[r][c]);
            dot += signs[r] * rows[r][c] * e[c];
        }
        // The last column is minus the rotated eye, so the eye lands on the origin. For eye (0, 0,
        // 5) looking at the origin the third row is (0, 0, 1), dot is 5 and m[14] is -5.
        view.m[12 + r] = static_cast<float>(-dot);
    }
    return view;
}

TEST(PF_Matrix, LookatAgreesWithTheClassicConstruction)
{
    struct Case {
        PF_Vector3 eye;
        PF_Vector3 target;
    };
    // Includes looking towards positive z, a half turn from the default direction. No case looks
    // straight up or down, where the reference has no side vector.
    const Case cases[] = {
        {PF_Vector3(0.0f, 0.0f, 0.0f), PF_Vector3(0.0f, 1.0f, -1.0f)},
        {PF_Vector3(0.0f, 0.0f, 5.0f), PF_Vector3(0.0f, 0.0f, 0.0f)},
        {PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(-4.0f, 0.5f, 2.0f)},
        {PF_Vector3(-3.0f, -1.0f, -6.0f), PF_Vector3(2.0f, 4.0f, 1.0f)},
        {PF_Vector3(0.0f, 0.0f, 0.0f), PF_Vector3(0.0f, 0.0f, 7.0f)},
        {PF_Vector3(10.0f, 0.0f, 0.0f), PF_Vector3(0.0f, -3.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "eye " << c.eye.x << ' ' << c.eye.y << ' ' << c.eye.z << " target "
                                        << c.target.x << ' ' << c.target.y << ' ' << c.target.z);
        PF_Matrix view;
        view.Lookat(c.eye, c.target);
        ExpectMatrixNear(view, ClassicLookAt(c.eye, c.target), 2e-5f);

        // Besides matching the reference, the view must send the eye to the origin and the target
        // to negative z at its true distance.
        const float distance = (c.target - c.eye).Mag();
        ExpectPointNear(Mapped(view, c.eye), PF_Vector3(), 2e-5f);
        ExpectPointNear(Mapped(view, c.target), PF_Vector3(0.0f, 0.0f, -distance), 2e-5f);
    }

    const float root2 = std::sqrt(2.0f);
    PF_Matrix view;
    view.Lookat(PF_Vector3(), PF_Vector3(0.0f, 1.0f, -1.0f));
    ExpectPointNear(Mapped(view, PF_Vector3(0.0f, 1.0f, -1.0f)), PF_Vector3(0.0f, 0.0f, -root2), 1e-6f);

    // On a matrix that is not the identity, the view is multiplied on the right.
    PF_Matrix placed;
    placed.Translate(5.0f, 0.0f, 0.0f);
    // The view acts first and the shift second, so the eye (1, 2, 3) ends at (5, 0, 0).
    placed.Lookat(PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(-4.0f, 0.5f, 2.0f));
    PF_Matrix expected;
    expected.Translate(5.0f, 0.0f, 0.0f);
    expected.Multiply(ClassicLookAt(PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(-4.0f, 0.5f, 2.0f)));
    ExpectMatrixNear(placed, expected, 2e-5f);
}

// Lifts the point to (x, y, 1, 1) and divides by the third coordinate, not w, because the quad
// matrices work in the upper left 3 x 3 block. Their last column is (0, 0, 0, 1), so the w given
// here does not affect the result.
PF_Vector2 ProjectiveMap(const PF_Matrix& matrix, const PF_Vector2& p)
{
    const Column4 h = Apply(matrix, Column4{{p.x, p.y, 1.0, 1.0}});
    return PF_Vector2(static_cast<float>(h.v[0] / h.v[2]), static_cast<float>(h.v[1] / h.v[2]));
}

// Takes raw homogeneous coordinates, so directions such as (1, 0, 0) can be fed in. The third
// coordinate of the image must not be zero.
PF_Vector2 BasisImage(const PF_Matrix& matrix, double a, double b, double c)
{
    const Column4 h = Apply(matrix, Column4{{a, b, c, 0.0}});
    return PF_Vector2(static_cast<float>(h.v[0] / h.v[2]), static_cast<float>(h.v[1] / h.v[2]));
}

// Where the diagonals of the quad q[0] q[2] and q[1] q[3] cross.
PF_Vector2 DiagonalCrossing(const PF_Vector2* q)
{
    // Solves q[0] + t d1 = q[1] + s d2 by crossing both sides with d2, which removes s. For
    // corners (0,0), (4,0), (4,3), (0,3), t = 12 / 24 = 0.5 and the crossing is (2, 1.5). Parallel
    // diagonals would make the divisor zero.
    const PF_Vector2 d1 = q[2] - q[0];
    const PF_Vector2 d2 = q[3] - q[1];
    const float t = (q[1] - q[0]).Cross(d2).z / d1.Cross(d2).z;
    return q[0] + d1 * t;
}

TEST(PF_Matrix, BasisToPointsMapsTheBasisOntoTheQuad)
{
    const PF_Vector2 square[4] = {PF_Vector2(1, 0), PF_Vector2(1, 1), PF_Vector2(0, 0), PF_Vector2(0, 1)};
    PF_Matrix matrix;
    // Leaves old contents that BasisToPoints must replace, not multiply; entries 12 to 14 are
    // checked for zero below.
    matrix.Translate(9.0f, 9.0f, 9.0f);
    matrix.BasisToPoints(square);
    struct Case {
        double a, b, c;
        PF_Vector2 image;
    };
    // The three basis vectors go to corners 0, 3 and 2, and their sum (1, 1, 1) to corner 1. Four
    // such pairs fix a plane projective map up to a common factor, which the division in
    // BasisImage cancels.
    const Case cases[] = {
        {1, 0, 0, square[0]}, {0, 1, 0, square[3]}, {0, 0, 1, square[2]}, {1, 1, 1, square[1]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ' ' << c.b << ' ' << c.c);
        const PF_Vector2 image = BasisImage(matrix, c.a, c.b, c.c);
        EXPECT_NEAR(image.x, c.image.x, 1e-6f);
        EXPECT_NEAR(image.y, c.image.y, 1e-6f);
    }
    for (int i : {3, 7, 11, 12, 13, 14})
        EXPECT_EQ(matrix.m[i], 0.0f) << "entry " << i;
    // The 1 in the last corner keeps the 4 x 4 matrix invertible when its 3 x 3 block is, which
    // the warp test relies on.
    EXPECT_EQ(matrix.m[15], 1.0f);
}

// The warp is the current basis times the inverse of the rest basis: a rest corner goes back to
// its basis vector, then on to the matching current corner.
TEST(PF_Matrix, QuadWarpMapsRestCornersOntoCurrentCorners)
{
    const PF_Vector2 rest[4] = {PF_Vector2(0, 0), PF_Vector2(4, 0), PF_Vector2(4, 3), PF_Vector2(0, 3)};
    const PF_Vector2 current[4] = {PF_Vector2(1, 1), PF_Vector2(6, 0.5f), PF_Vector2(5, 4), PF_Vector2(0.5f, 3)};
    PF_Matrix warp;
    warp.BasisToPoints(current);
    PF_Matrix restBasis;
    restBasis.BasisToPoints(rest);
    restBasis.Invert();
    warp.Multiply(restBasis);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PF_Vector2 mapped = ProjectiveMap(warp, rest[i]);
        EXPECT_NEAR(mapped.x, current[i].x, 1e-4f);
        EXPECT_NEAR(mapped.y, current[i].y, 1e-4f);
    }
    // A projective map keeps straight lines, so the diagonals' crossing follows them.
    const PF_Vector2 crossing = ProjectiveMap(warp, DiagonalCrossing(rest));
    // Matching corners alone would not prove the map projective. The crossing moves from (2, 1.5)
    // to about (2.47, 2.10), whereas bilinear blending would give the corner average (3.125,
    // 2.125).
    const PF_Vector2 expected = DiagonalCrossing(current);
    EXPECT_NEAR(crossing.x, expected.x, 1e-4f);
    EXPECT_NEAR(crossing.y, expected.y, 1e-4f);
}

}  // namespace
