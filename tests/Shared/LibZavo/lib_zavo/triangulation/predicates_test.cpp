/*
 * Checks the adaptive float predicates and the wide double ones against exact integer arithmetic.
 * Most tests place points on or within a few ulps of a line or circle, where rounding easily flips
 * a sign, and compare the predicate's sign with the BigInt reference. Many also reorder the
 * arguments, which must keep or negate the sign. Naive float determinants are evaluated beside
 * them to confirm that the inputs are hard enough, and random tests use fixed seeds.
 */
#include "predicates.h"

#include "exact_arithmetic.h"
#include "predicates_expansion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using predicates::adaptive::incircle;
using predicates::adaptive::orient2d;
using predicates::detail::Expansion;
using predicates::detail::ExpansionBase;
using zavo_test::BigInt;
using zavo_test::ExactInCircleSign;
using zavo_test::ExactOrientSign;
using zavo_test::ScaledToIntegers;
using zavo_test::SignOf;

namespace {

// Rounds at each difference and product. It serves as the known-inexact contrast in the grid test
// and as the expected value where the adaptive predicate should return the plain result.
float NaiveOrient(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (ax - cx) * (by - cy) - (ay - cy) * (bx - cx);
}

float NaiveInCircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    const float adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy)
        + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

// A float with a random significand and an exponent in [minExp, maxExp].
float RandomFloat(std::mt19937& rng, int minExp, int maxExp)
{
    // The exponent range is inclusive and the significand starts at 1, so magnitudes run from
    // 2^minExp up to about 2^(maxExp+1); the sign is drawn separately.
    std::uniform_int_distribution<int> exponent(minExp, maxExp);
    std::uniform_real_distribution<float> significand(1.0f, 2.0f);
    const float magnitude = std::ldexp(significand(rng), exponent(rng));
    return (rng() & 1) ? -magnitude : magnitude;
}

std::mt19937 SeededGenerator(unsigned seed)
{
    // Printing the seed puts it in the log of a failing run, so the same sequence can be replayed.
    std::printf("random seed %u\n", seed);
    return std::mt19937(seed);
}

} // namespace

TEST(PredicatesTest, ErrorBoundsHaveTheirSinglePrecisionValues)
{
    // Compared for equality, not within a tolerance: nine significant digits identify a single
    // float, so a change in the last bit of a bound fails here.
    EXPECT_EQ(predicates::Epsilon(), 5.96046448e-08f);
    EXPECT_EQ(ExpansionBase<float>::Splitter, 8192.0f);
    EXPECT_EQ(predicates::Constants::ccwerrboundA, 1.78813991e-07f);
    EXPECT_EQ(predicates::Constants::ccwerrboundB, 1.19209332e-07f);
    EXPECT_EQ(predicates::Constants::ccwerrboundC, 3.19744367e-14f);
    EXPECT_EQ(predicates::Constants::resulterrbound, 1.78813963e-07f);
    EXPECT_EQ(predicates::Constants::iccerrboundA, 5.96046789e-07f);
    EXPECT_EQ(predicates::Constants::iccerrboundB, 2.3841875e-07f);
    EXPECT_EQ(predicates::Constants::iccerrboundC, 1.56319524e-13f);
}

// A double holds the product of two floats exactly, so it is the reference.
TEST(PredicatesTest, TwoProductIsExact)
{
    std::mt19937 rng = SeededGenerator(20240611);
    for (int i = 0; i < 200000; ++i) {
        // Exponents within 30 of zero keep the product below 2^62 and its lowest bit at 2^-106 or
        // above, so neither part overflows or underflows. The product needs at most 48 bits, which
        // a double holds.
        const float a = RandomFloat(rng, -30, 30);
        const float b = RandomFloat(rng, -30, 30);
        float x, y;
        ExpansionBase<float>::TwoProduct(a, b, x, y);
        ASSERT_EQ(static_cast<double>(x) + static_cast<double>(y), static_cast<double>(a) * static_cast<double>(b))
            << a << " * " << b;
        // The exact sum alone would also accept a badly split pair; x must be the correctly
        // rounded product, leaving y as its rounding error.
        ASSERT_EQ(x, a * b);
    }
}

TEST(PredicatesTest, ExpansionSumIsExactNonOverlappingAndWithoutZeros)
{
    std::mt19937 rng = SeededGenerator(77);
    for (int round = 0; round < 2000; ++round) {
        // Two exact products make two 4-component expansions of unrelated scale.
        const float a = RandomFloat(rng, -20, 20), b = RandomFloat(rng, -20, 20);
        const float c = RandomFloat(rng, -20, 20), d = RandomFloat(rng, -20, 20);
        float ab1, ab0, cd1, cd0;
        ExpansionBase<float>::TwoProduct(a, b, ab1, ab0);
        ExpansionBase<float>::TwoProduct(c, d, cd1, cd0);
        const Expansion<4> e = Expansion<4>::TwoTwoDiff(ab1, ab0, cd1, cd0);
        // In two rounds of three f takes the products of e in swapped order, so e + f cancels
        // completely; in the remaining rounds f is cd against itself and adds nothing to e.
        const Expansion<4> f = Expansion<4>::TwoTwoDiff(cd1, cd0, (round % 3) ? ab1 : cd1, (round % 3) ? ab0 : cd0);
        const Expansion<8> sum = e + f;

        std::vector<float> values;
        for (std::size_t i = 0; i < e.size(); ++i)
            values.push_back(e[i]);
        for (std::size_t i = 0; i < f.size(); ++i)
            values.push_back(f[i]);
        const std::size_t inputs = values.size();
        for (std::size_t i = 0; i < sum.size(); ++i)
            values.push_back(sum[i]);
        // Inputs and results are scaled in one call, since separate calls could pick different
        // powers of two and the difference would mean nothing.
        const std::vector<BigInt> scaled = ScaledToIntegers(values);
        BigInt difference;
        // Adds the components of e and f and subtracts those of the sum, so the total is zero only
        // if the addition lost nothing.
        for (std::size_t i = 0; i < scaled.size(); ++i)
            difference = i < inputs ? difference + scaled[i] : difference - scaled[i];
        ASSERT_EQ(difference.sign(), 0);

        // Components run from least to most significant, strictly growing in magnitude and with
        // zeros removed.
        for (std::size_t i = 0; i < sum.size(); ++i) {
            ASSERT_NE(sum[i], 0.0f);
            if (i > 0) {
                ASSERT_LT(std::fabs(sum[i - 1]), std::fabs(sum[i]));
            }
        }
        // Full cancellation may leave no components at all, and the leading value must then still
        // read as zero.
        if (sum.empty()) {
            ASSERT_EQ(sum.mostSignificant(), 0.0f);
        }
    }
}

TEST(PredicatesTest, CollinearPointsGiveExactlyZero)
{
    const struct {
        float ax, ay, bx, by, cx, cy;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2.0f},
        {0.5f, 0.5f, 12.0f, 12.0f, 24.0f, 24.0f},
        {-3.0f, 7.0f, 1.0f, 7.0f, 1e6f, 7.0f},
        {0.1f, 0.3f, 0.2f, 0.6f, 0.4f, 1.2f}, // multiples by powers of two of one float pair
        {1e-3f, 2e-3f, 1e-3f, 5.0f, 1e-3f, -8.0f},
        {4.0f, 4.0f, 4.0f, 4.0f, 9.0f, -1.0f}, // two equal points
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " " << c.bx << "," << c.by << " " << c.cx << ","
                                        << c.cy);
        EXPECT_EQ(orient2d(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), 0.0f);
        // Rotating the points keeps the determinant but subtracts a different point from the
        // others, so the rounding takes another path.
        EXPECT_EQ(orient2d(c.bx, c.by, c.cx, c.cy, c.ax, c.ay), 0.0f);
    }
}

// The classic ulp grid next to a line through three far-apart points: the
// rounded determinant has the wrong sign or rounds to zero on many of them.
TEST(PredicatesTest, OrientSignIsExactOnANearlyDegenerateGrid)
{
    // b and c lie on y = x, so the exact sign is zero where i equals j. Grid steps near 0.5 are
    // 2^-24, but a - c is near -23.5, where floats are 2^-19 apart, so about 32 neighbouring
    // values round to the same difference.
    const float bx = 12.0f, by = 12.0f, cx = 24.0f, cy = 24.0f;
    int naiveWrong = 0;
    float ax = 0.5f;
    for (int i = 0; i < 256; ++i, ax = std::nextafter(ax, 1.0f)) {
        float ay = 0.5f;
        for (int j = 0; j < 256; ++j, ay = std::nextafter(ay, 1.0f)) {
            const int exact = ExactOrientSign(ax, ay, bx, by, cx, cy);
            ASSERT_EQ(SignOf(orient2d(ax, ay, bx, by, cx, cy)), exact) << ax << "," << ay;
            // A cyclic rotation leaves the orientation unchanged, so the expected sign is not
            // negated.
            ASSERT_EQ(SignOf(orient2d(bx, by, cx, cy, ax, ay)), exact) << ax << "," << ay;
            if (SignOf(NaiveOrient(ax, ay, bx, by, cx, cy)) != exact)
                ++naiveWrong;
        }
    }
    // Guards the test itself: if the naive formula were right nearly everywhere on the 65536
    // points, matching signs would say little about the adaptive code.
    EXPECT_GT(naiveWrong, 1000) << "the grid no longer exercises the exact stages";
}

TEST(PredicatesTest, OrientSignMatchesExactArithmeticOnRandomInputs)
{
    std::mt19937 rng = SeededGenerator(4242);
    for (int i = 0; i < 20000; ++i) {
        float ax = RandomFloat(rng, -10, 10), ay = RandomFloat(rng, -10, 10);
        float bx = RandomFloat(rng, -10, 10), by = RandomFloat(rng, -10, 10);
        // c on the rounded line through a and b, then nudged by a few ulps.
        const float t = RandomFloat(rng, -3, 3);
        float cx = ax + t * (bx - ax), cy = ay + t * (by - ay);
        // Takes zero to three steps, each in a random direction, so some points stay on the
        // rounded line and some steps undo each other.
        for (int k = static_cast<int>(rng() % 4); k > 0; --k)
            cx = std::nextafter(cx, (rng() & 1) ? INFINITY : -INFINITY);
        const int exact = ExactOrientSign(ax, ay, bx, by, cx, cy);
        ASSERT_EQ(SignOf(orient2d(ax, ay, bx, by, cx, cy)), exact) << i;
        // Exchanging a and b reverses the orientation, so the sign must negate, and an exact zero
        // must stay zero.
        ASSERT_EQ(SignOf(orient2d(bx, by, ax, ay, cx, cy)), -exact) << i;
    }
}

TEST(PredicatesTest, OrientReturnsTheRoundedDeterminantWhenProductsCannotCancel)
{
    const struct {
        float ax, ay, bx, by, cx, cy;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},  // one product zero
        {0.3f, -0.7f, -0.1f, 0.9f, 0.0f, 0.0f}, // products of opposite signs
        {0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay);
        // Compares values, not just signs. In the third row the products are 1.5 and -1.5, so
        // their difference adds up to 3 with nothing cancelled.
        EXPECT_EQ(orient2d(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), NaiveOrient(c.ax, c.ay, c.bx, c.by, c.cx, c.cy));
    }
}

TEST(PredicatesTest, CocircularPointsGiveExactlyZero)
{
    // Lattice points of the circle of radius 65 round a centre that floats hold exactly.
    const float cx = 1024.5f, cy = -2047.25f;
    // Each pair satisfies x^2 + y^2 = 65^2, for example 63^2 + 16^2 = 4225. Adding these integers
    // to the centre is exact in float, so the points are truly cocircular and not merely close.
    const float offsets[][2] = {{65, 0}, {63, 16}, {56, 33}, {52, 39}, {39, 52}, {33, 56}, {16, 63}, {0, 65},
        {-25, 60}, {-60, -25}, {-16, -63}, {60, -25}};
    const std::size_t n = std::size(offsets);
    for (std::size_t i = 0; i + 3 < n; ++i) {
        const float* a = offsets[i];
        const float* b = offsets[i + 1];
        const float* c = offsets[i + 2];
        // d sits 3 to 7 places after a, wrapping round the 12 entries, so it never coincides with
        // a, b or c.
        const float* d = offsets[(i + 3 + i % 5) % n];
        SCOPED_TRACE(i);
        EXPECT_EQ(incircle(cx + a[0], cy + a[1], cx + b[0], cy + b[1], cx + c[0], cy + c[1], cx + d[0], cy + d[1]),
            0.0f);
        // Exchanging a and d makes another point the one subtracted from the rest; the result must
        // still be exactly zero.
        EXPECT_EQ(incircle(cx + d[0], cy + d[1], cx + b[0], cy + b[1], cx + c[0], cy + c[1], cx + a[0], cy + a[1]),
            0.0f);
    }
}

// A fourth point a few ulps off a circle through three others, near and far
// from the origin: the rounded determinant is mostly noise there.
TEST(PredicatesTest, InCircleSignIsExactNearTheCircle)
{
    const struct {
        float cx, cy, scale;
    } circles[] = {{0.0f, 0.0f, 1.0f}, {1024.5f, -2047.25f, 1.0f}, {3.0f, 5.0f, 1.0f / 64.0f}, {1e5f, 2e5f, 8.0f}};
    int naiveWrong = 0;
    for (const auto& circle : circles) {
        SCOPED_TRACE(testing::Message() << circle.cx << "," << circle.cy);
        // The offsets (63, 16), (-25, 60), (-16, -63) and, for d, (60, -25) all have length 65.
        // Scales are powers of two, so the corners are exact in float.
        const float ax = circle.cx + 63 * circle.scale, ay = circle.cy + 16 * circle.scale;
        const float bx = circle.cx - 25 * circle.scale, by = circle.cy + 60 * circle.scale;
        const float cx = circle.cx - 16 * circle.scale, cy = circle.cy - 63 * circle.scale;
        float dx = circle.cx + 60 * circle.scale;
        // Steps 16 floats down so that the 32 positions of the loop below straddle the exact
        // point, which is reached again at i = 16; dy is treated the same way.
        for (int i = -16; i < 16; ++i)
            dx = std::nextafter(dx, -INFINITY);
        for (int i = 0; i < 32; ++i, dx = std::nextafter(dx, INFINITY)) {
            float dy = circle.cy - 25 * circle.scale;
            for (int k = -16; k < 0; ++k)
                dy = std::nextafter(dy, -INFINITY);
            for (int j = 0; j < 32; ++j, dy = std::nextafter(dy, INFINITY)) {
                const int exact = ExactInCircleSign(ax, ay, bx, by, cx, cy, dx, dy);
                ASSERT_EQ(SignOf(incircle(ax, ay, bx, by, cx, cy, dx, dy)), exact) << dx << "," << dy;
                ASSERT_EQ(SignOf(incircle(bx, by, ax, ay, cx, cy, dx, dy)), -exact) << dx << "," << dy;
                if (SignOf(NaiveInCircle(ax, ay, bx, by, cx, cy, dx, dy)) != exact)
                    ++naiveWrong;
            }
        }
    }
    // Counted over all four circles together, so a single wrong naive sign is enough.
    EXPECT_GT(naiveWrong, 0) << "the inputs no longer exercise the exact stages";
}

TEST(PredicatesTest, InCircleSignMatchesExactArithmeticOnRandomInputs)
{
    std::mt19937 rng = SeededGenerator(99);
    for (int i = 0; i < 5000; ++i) {
        const float ax = RandomFloat(rng, -4, 6), ay = RandomFloat(rng, -4, 6);
        const float bx = RandomFloat(rng, -4, 6), by = RandomFloat(rng, -4, 6);
        const float cx = RandomFloat(rng, -4, 6), cy = RandomFloat(rng, -4, 6);
        // d near the reflection of a point of the triple keeps many cases close to the circle.
        float dx = (i % 2) ? RandomFloat(rng, -4, 6) : ax + bx - cx;
        float dy = (i % 2) ? RandomFloat(rng, -4, 6) : ay + by - cy;
        for (int k = static_cast<int>(rng() % 3); k > 0; --k)
            dy = std::nextafter(dy, (rng() & 1) ? INFINITY : -INFINITY);
        const int exact = ExactInCircleSign(ax, ay, bx, by, cx, cy, dx, dy);
        ASSERT_EQ(SignOf(incircle(ax, ay, bx, by, cx, cy, dx, dy)), exact) << i;
        // Exchanging b and c reverses the triple's orientation and so negates the sign.
        ASSERT_EQ(SignOf(incircle(ax, ay, cx, cy, bx, by, dx, dy)), -exact) << i;
    }
}

TEST(PredicatesTest, InCircleOrientationAndSides)
{
    // Unit circle through (1,0), (0,1), (-1,0), counterclockwise.
    EXPECT_GT(incircle(1, 0, 0, 1, -1, 0, 0, 0), 0.0f);
    // Traced with d = (0, -2), the three lift terms are 15, -36 and 15, giving -6: negative
    // outside a counterclockwise triple.
    EXPECT_LT(incircle(1, 0, 0, 1, -1, 0, 0, -2), 0.0f);
    EXPECT_EQ(incircle(1, 0, 0, 1, -1, 0, 0, -1), 0.0f);
    // Clockwise triple reverses the sign.
    EXPECT_LT(incircle(-1, 0, 0, 1, 1, 0, 0, 0), 0.0f);
    // d equal to a corner lies on the circle.
    EXPECT_EQ(incircle(1, 0, 0, 1, -1, 0, 1, 0), 0.0f);
}

// The double-precision predicates decide every finite float exactly: near-
// degenerate inputs at magnitudes from the subnormals to the largest floats,
// where the single-precision products would overflow or underflow.
TEST(PredicatesTest, WidePredicatesMatchExactArithmeticAtEveryMagnitude)
{
    std::mt19937 rng = SeededGenerator(1717);
    // Values are drawn with magnitudes of about 0.5 to 4 before scaling. At 2^-149 they collapse
    // to a few multiples of the smallest subnormal, so equal coordinates are common; at 2^125 they
    // come close to the largest float.
    for (const int exponent : {-149, -140, -100, -70, 0, 50, 63, 100, 125}) {
        SCOPED_TRACE(testing::Message() << "scale 2^" << exponent);
        const auto scaled = [exponent](float v) { return std::ldexp(v, exponent); };
        // The determinants of tiny inputs lie below the smallest float: signs of the doubles.
        const auto sign = [](double v) { return (v > 0.0) - (v < 0.0); };
        for (int i = 0; i < 2000; ++i) {
            const float ax = scaled(RandomFloat(rng, -1, 1)), ay = scaled(RandomFloat(rng, -1, 1));
            const float bx = scaled(RandomFloat(rng, -1, 1)), by = scaled(RandomFloat(rng, -1, 1));
            // c near the line through a and b, d near the reflection of c:
            // close to collinear and to co-circular.
            const float t = RandomFloat(rng, -2, 2);
            float cx = ax + t * (bx - ax), cy = ay + t * (by - ay);
            if (rng() & 1)
                cx = std::nextafter(cx, (rng() & 1) ? INFINITY : -INFINITY);
            const float dx = (i % 3) ? ax + bx - cx : scaled(RandomFloat(rng, -1, 1));
            const float dy = (i % 3) ? std::nextafter(ay + by - cy, (rng() & 1) ? INFINITY : -INFINITY)
                                     : scaled(RandomFloat(rng, -1, 1));
            // At the largest scales the float steps that build c and d can overflow. Such rounds
            // are skipped, because the exact reference is defined for finite inputs only.
            if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(dx) || !std::isfinite(dy))
                continue;
            ASSERT_EQ(sign(predicates::wide::orient2d(ax, ay, bx, by, cx, cy)),
                ExactOrientSign(ax, ay, bx, by, cx, cy)) << i;
            ASSERT_EQ(sign(predicates::wide::incircle(ax, ay, bx, by, cx, cy, dx, dy)),
                ExactInCircleSign(ax, ay, bx, by, cx, cy, dx, dy)) << i;
        }
    }
}
