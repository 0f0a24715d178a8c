/*
 * Checks the splines, lattice noise, turbulence and arc-length tables of PF_Math against slower
 * references computed here. Spline values are compared with a bisection in double precision, noise
 * with a lattice rebuilt from the same seed, turbulence with sums of Noise, and curve distances
 * with finely stepped lengths. The noise lattice is state shared by the whole process and filled
 * on first use, so the test of that first fill runs in a process of its own. Exact comparisons
 * stand where inputs are chosen so that rounding plays no part; elsewhere the tolerance follows
 * from the method's own error.
 */
#include "pf_math.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Entries along one axis, and so the period of the noise; the lattice holds 32 * 32 * 32 = 32768
// values.
constexpr int kLatticeSize = 32;

// --- Splines ---

double CubicAt(double t, double q0, double q1, double q2, double q3)
{
    // Bernstein form of one coordinate: the weights sum to one, and t = 0 and t = 1 give q0 and q3
    // exactly.
    const double u = 1.0 - t;
    return u * u * u * q0 + 3.0 * t * u * u * q1 + 3.0 * t * t * u * q2 + t * t * t * q3;
}

// The Bezier's value at time x, by bisection in double precision; x must rise along the curve.
double ReferenceSpline(double x, const PF_Vector2* p)
{
    double lo = 0.0;
    double hi = 1.0;
    // Sixty halvings shrink the interval to the limit of double precision, so the error left over
    // is negligible beside the tolerances used.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        // Because x rises with t, a value below the target means the solution lies in the upper
        // half.
        if (CubicAt(mid, p[0].x, p[1].x, p[2].x, p[3].x) < x)
            lo = mid;
        else
            hi = mid;
    }
    return CubicAt((lo + hi) / 2.0, p[0].y, p[1].y, p[2].y, p[3].y);
}

TEST(PF_Math, SplineInterpHitsTheEndKeysExactly)
{
    const PF_Vector2 p0(1.0f, 2.0f);
    const PF_Vector2 p1(1.5f, 5.0f);
    const PF_Vector2 p2(2.5f, -1.0f);
    const PF_Vector2 p3(3.0f, 4.0f);
    EXPECT_EQ(PF_Math::SplineInterp(1.0f, p0, p1, p2, p3), 2.0f);
    EXPECT_EQ(PF_Math::SplineInterp(3.0f, p0, p1, p2, p3), 4.0f);
    // Times outside the keys are held at the nearer end instead of being extrapolated.
    EXPECT_EQ(PF_Math::SplineInterp(0.0f, p0, p1, p2, p3), 2.0f);
    EXPECT_EQ(PF_Math::SplineInterp(7.0f, p0, p1, p2, p3), 4.0f);
}

TEST(PF_Math, SplineInterpWithEqualTimesGivesAnEndKey)
{
    const PF_Vector2 p0(2.0f, 1.0f);
    const PF_Vector2 p1(2.0f, 5.0f);
    const PF_Vector2 p2(2.0f, 6.0f);
    const PF_Vector2 p3(2.0f, 9.0f);
    // With no time span to divide by, the side decides: before the keys gives the first value,
    // after them the last, and the shared time itself the first.
    EXPECT_EQ(PF_Math::SplineInterp(1.0f, p0, p1, p2, p3), 1.0f);
    EXPECT_EQ(PF_Math::SplineInterp(3.0f, p0, p1, p2, p3), 9.0f);
    EXPECT_EQ(PF_Math::SplineInterp(2.0f, p0, p1, p2, p3), 1.0f);
}

TEST(PF_Math, SplineInterpOnAStraightLineStaysOnIt)
{
    const PF_Vector2 p[4] = {PF_Vector2(0, 0), PF_Vector2(1, 2), PF_Vector2(2, 4), PF_Vector2(3, 6)};
    const float tol = 0.001f;  // 0.025 / 3, limited to 0.001
    // 0.0625 is a power of two, so the steps add up without rounding and the last one hits 3
    // exactly.
    for (float x = 0.0f; x <= 3.0f; x += 0.0625f) {
        SCOPED_TRACE(x);
        // On this line y = 6t, so an error of tol in t becomes 6 * tol in y; the bound allows
        // twice that, 0.012.
        EXPECT_NEAR(PF_Math::SplineInterp(x, p[0], p[1], p[2], p[3]), 2.0f * x, 2.0f * tol * 6.0f);
    }
}

TEST(PF_Math, SplineInterpFollowsTheCurve)
{
    // x must rise along each curve for the reference to work. The first one's inner control times
    // are out of order, 0.8 before 0.2, but its x still rises, with a slope of 0.3 at the middle.
    const PF_Vector2 curves[][4] = {
        {PF_Vector2(0, 0), PF_Vector2(0.8f, 0), PF_Vector2(0.2f, 1), PF_Vector2(1, 1)},
        {PF_Vector2(10, 5), PF_Vector2(40, -20), PF_Vector2(60, 30), PF_Vector2(110, 0)},
        {PF_Vector2(-2, 1), PF_Vector2(-1.9f, 1), PF_Vector2(-1.8f, -3), PF_Vector2(-1, -3)},
    };
    for (const auto& p : curves) {
        const double span = p[3].x - p[0].x;
        // Three times the largest step between control values bounds how fast y can change with t.
        // The second curve has steps of 25, 50 and 30, giving 150.
        const double height = 3.0 * std::max({std::fabs(p[1].y - p[0].y), std::fabs(p[2].y - p[1].y),
                                              std::fabs(p[3].y - p[2].y)});
        // The tolerance shrinks as the time span grows: a span of 100 gives 0.00025, while a span
        // of 1 would give 0.025 and is held at 0.001.
        const double tol = std::clamp(0.025 / span, 0.00001, 0.001);
        for (int i = 1; i < 40; ++i) {
            const float x = static_cast<float>(p[0].x + span * i / 40.0);
            SCOPED_TRACE(testing::Message() << "curve from " << p[0].x << " at " << x);
            EXPECT_NEAR(PF_Math::SplineInterp(x, p[0], p[1], p[2], p[3]), ReferenceSpline(x, p), 4.0 * tol * height);
        }
    }
}

TEST(PF_Math, SplineInterp4StaysBetweenItsKeys)
{
    const PF_Vector2 p1(1.0f, 2.0f);
    const PF_Vector2 p2(3.0f, 7.0f);
    EXPECT_FLOAT_EQ(PF_Math::SplineInterp4(1.0f, PF_Vector2(0, -50), p1, p2, PF_Vector2(4, 90)), 2.0f);
    EXPECT_FLOAT_EQ(PF_Math::SplineInterp4(3.0f, PF_Vector2(0, -50), p1, p2, PF_Vector2(4, 90)), 7.0f);

    // A fixed seed makes a failure repeatable.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (int round = 0; round < 200; ++round) {
        // Neighbours up to 100 away from zero would make an unlimited cubic overshoot the keys at
        // 2 and 7, which is what the bounds below rule out.
        const PF_Vector2 p0(0.0f, value(random));
        const PF_Vector2 p3(4.5f, value(random));
        for (float x = 1.0f; x <= 3.0f; x += 0.125f) {
            const float y = PF_Math::SplineInterp4(x, p0, p1, p2, p3);
            ASSERT_GE(y, 2.0f - 1e-5f) << "p0.y " << p0.y << " p3.y " << p3.y << " x " << x;
            ASSERT_LE(y, 7.0f + 1e-5f) << "p0.y " << p0.y << " p3.y " << p3.y << " x " << x;
        }
    }
}

TEST(PF_Math, SplineInterp4Shapes)
{
    // Equal keys hold their value whatever the neighbours.
    for (float x = 1.0f; x <= 2.0f; x += 0.125f)
        EXPECT_FLOAT_EQ(PF_Math::SplineInterp4(x, PF_Vector2(0, 9), PF_Vector2(1, 4), PF_Vector2(2, 4), PF_Vector2(3, -9)), 4.0f);

    // A symmetric step passes its middle half-way.
    EXPECT_FLOAT_EQ(PF_Math::SplineInterp4(1.5f, PF_Vector2(0, 0), PF_Vector2(1, 0), PF_Vector2(2, 1), PF_Vector2(3, 1)), 0.5f);

    // A neighbour at the key's own value gives a flat start; otherwise the curve leaves
    // the key with a slope.
    const auto rise = [](float p0y) {
        // Reads the curve a thousandth past the key. A flat start grows with the square of that
        // step, to a few millionths, whereas a slope of one gives about 0.001; the two limits
        // below separate these cases.
        return PF_Math::SplineInterp4(1.001f, PF_Vector2(0, p0y), PF_Vector2(1, 0), PF_Vector2(2, 1), PF_Vector2(3, 2));
    };
    EXPECT_LT(rise(0.0f), 1e-5f);
    EXPECT_GT(rise(-1.0f), 5e-4f);
}

// --- Noise ---

std::vector<float> ReferenceLattice()
{
    // Reseeds the process-wide generator, so a caller that relies on its sequence must finish with
    // it first.
    srandom(666);
    // Filled in index order with z running fastest, the order in which the seeded sequence is
    // expected. random() lies between 0 and 2^31 - 1, so the entries span -1 to 1; a draw of 2^30
    // gives 0.
    std::vector<float> lattice(kLatticeSize * kLatticeSize * kLatticeSize);
    for (float& entry : lattice)
        entry = static_cast<float>(random()) * (1.0f / 2147483648.0f) * 2.0f - 1.0f;
    return lattice;
}

float LatticeEntry(const std::vector<float>& lattice, int x, int y, int z)
{
    // Row-major lookup: (3, 4, 5) is entry (3 * 32 + 4) * 32 + 5 = 3205.
    return lattice[(x * kLatticeSize + y) * kLatticeSize + z];
}

TEST(PF_Math, NoiseAtLatticePointsIsTheFixedSeedSequence)
{
    const std::vector<float> lattice = ReferenceLattice();
    // From 2^22 on, the lattice offsets of a few thousandths round away and every whole
    // coordinate lands on a lattice point. The bases are multiples of 32.
    const float bases[] = {4194304.0f, 8388608.0f, -8388640.0f};
    for (float base : bases) {
        SCOPED_TRACE(base);
        for (int x = 0; x < kLatticeSize; ++x) {
            for (int y = 0; y < kLatticeSize; ++y) {
                for (int z = 0; z < kLatticeSize; ++z) {
                    const PF_Vector3 p(base + x, base + y, base + z);
                    ASSERT_EQ(PF_Math::Noise(p, 1.0f, 1.0f), LatticeEntry(lattice, x, y, z))
                        << x << ' ' << y << ' ' << z;
                }
            }
        }
    }
    // Amplitude is a plain factor on the lattice value.
    EXPECT_EQ(PF_Math::Noise(PF_Vector3(4194304.0f + 3, 4194304.0f + 4, 4194304.0f + 5), 2.5f, 1.0f),
              LatticeEntry(lattice, 3, 4, 5) * 2.5f);
}

// Runs in a fresh process, where the lattice is still empty: eight threads race to the
// first fill while the process-wide generator is in use.
[[noreturn]] void FillLatticeWhileTheGlobalGeneratorIsInUse()
{
    srandom(4242);
    // Records five values, then reseeds to replay them: two are drawn before the fill and three
    // after it. If the fill drew from or reseeded the global generator, the last three would
    // differ.
    long expected[5];
    for (long& value : expected)
        value = random();
    srandom(4242);
    bool sound = random() == expected[0] && random() == expected[1];

    const PF_Vector3 p(4194304.0f + 3, 4194304.0f + 5, 4194304.0f + 7);
    float results[8];
    std::vector<std::thread> threads;
    // Each thread writes to its own element, so the results need no lock; they are read after the
    // joins.
    for (float& result : results)
        threads.emplace_back([&result, p] { result = PF_Math::Noise(p, 1.0f, 1.0f); });
    for (std::thread& thread : threads)
        thread.join();

    sound = sound && random() == expected[2] && random() == expected[3] && random() == expected[4];
    // Must come after the last check of random(), because ReferenceLattice reseeds the global
    // generator.
    const float entry = LatticeEntry(ReferenceLattice(), 3, 5, 7);
    for (float result : results)
        sound = sound && result == entry;
    // The exit code is what carries the outcome back to the parent test.
    std::exit(sound ? 0 : 1);
}

TEST(PF_Math, FillingTheLatticeLeavesTheGlobalGeneratorAlone)
{
    // This style runs the test binary again for the child instead of merely forking, so a lattice
    // filled by an earlier test is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillLatticeWhileTheGlobalGeneratorIsInUse(), testing::ExitedWithCode(0), "");
}

TEST(PF_Math, NoiseIsBoundedAndRepeatsEvery32Units)
{
    EXPECT_EQ(PF_Math::Noise(PF_Vector3(1.3f, 2.7f, 0.2f), 0.0f, 1.0f), 0.0f);
    // Tiny and negative amplitudes give exactly zero, not a faint or mirrored noise.
    EXPECT_EQ(PF_Math::Noise(PF_Vector3(1.3f, 2.7f, 0.2f), 5e-7f, 1.0f), 0.0f);
    EXPECT_EQ(PF_Math::Noise(PF_Vector3(1.3f, 2.7f, 0.2f), -3.0f, 1.0f), 0.0f);

    std::mt19937 random(21);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    for (int i = 0; i < 500; ++i) {
        const PF_Vector3 p(coordinate(random), coordinate(random), coordinate(random));
        SCOPED_TRACE(testing::Message() << p.x << ' ' << p.y << ' ' << p.z);
        const float value = PF_Math::Noise(p, 1.0f, 1.0f);
        ASSERT_LE(std::fabs(value), 1.0f);
        // Shifts by whole periods, in both directions and by two at once. The small tolerance is
        // needed because adding 32 rounds the fractional coordinates.
        EXPECT_NEAR(PF_Math::Noise(p + PF_Vector3(32.0f, 0.0f, 0.0f), 1.0f, 1.0f), value, 1e-4f);
        EXPECT_NEAR(PF_Math::Noise(p + PF_Vector3(0.0f, -32.0f, 0.0f), 1.0f, 1.0f), value, 1e-4f);
        EXPECT_NEAR(PF_Math::Noise(p + PF_Vector3(0.0f, 0.0f, 64.0f), 1.0f, 1.0f), value, 1e-4f);
        // Frequency scales the coordinates.
        EXPECT_NEAR(PF_Math::Noise(p * 0.5f, 3.0f, 2.0f), 3.0f * value, 1e-4f);
    }
}

TEST(PF_Math, NoiseOfHugeOrUndefinedCoordinatesStaysOnTheLattice)
{
    const std::vector<float> lattice = ReferenceLattice();
    // Whole coordinates beyond the integer range still repeat every 32 units.
    const float y = 8388608.0f + 5;
    const float z = 8388608.0f + 7;
    const float onCell0 = LatticeEntry(lattice, 0, 5, 7);
    // Floats this large are multiples of 32, so x falls on index 0. Converting them straight to
    // int would be undefined behaviour, as they do not fit.
    for (float x : {4294967296.0f, -1099511627776.0f, 3.2e38f, -3.2e38f}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(PF_Math::Noise(PF_Vector3(x, y, z), 1.0f, 1.0f), onCell0);
    }
    // No particular value is expected here, just a finite one within the usual bounds.
    const PF_Vector3 undefined[] = {
        PF_Vector3(kNaN, 0.5f, 0.5f),
        PF_Vector3(kInfinity, -kInfinity, 2.0f),
        PF_Vector3(1e30f, -1e30f, kNaN),
    };
    for (const PF_Vector3& p : undefined) {
        const float value = PF_Math::Noise(p, 1.0f, 1.0f);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_LE(std::fabs(value), 1.0f);
    }
    EXPECT_TRUE(std::isfinite(PF_Math::Noise(PF_Vector3(1.0f, 2.0f, 3.0f), 1.0f, kInfinity)));
}

TEST(PF_Math, NoiseOfAnAmplitudeThatIsNoNumberOrInfiniteIsNone)
{
    // NaN compares false with everything, so a plain test for too small an amplitude would let it
    // through.
    for (float amplitude : {kNaN, kInfinity})
        EXPECT_EQ(PF_Math::Noise(PF_Vector3(1.5f, 2.5f, 3.5f), amplitude, 1.0f), 0.0f) << amplitude;
}

// --- Turbulence ---

TEST(PF_Math, TurbulenceVector2DIsCentredAbsoluteNoise)
{
    EXPECT_EQ(PF_Math::TurbulenceVector2D(PF_Vector2(3.0f, 4.0f), 0.0f, 1.0f, 7).x, 0.0f);
    EXPECT_EQ(PF_Math::TurbulenceVector2D(PF_Vector2(3.0f, 4.0f), 0.0f, 1.0f, 7).y, 0.0f);

    std::mt19937 random(8);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int i = 0; i < 300; ++i) {
        const PF_Vector2 p(coordinate(random), coordinate(random));
        const PF_Vector2 t = PF_Math::TurbulenceVector2D(p, 4.0f, 0.05f, i % 5);
        // The sum of absolute values cannot fall below zero, and centring takes off half the
        // amplitude, 4 / 2.
        ASSERT_GE(t.x, -2.0f);
        ASSERT_GE(t.y, -2.0f);
    }

    // No octave: only the centring remains, also for a frequency that could never fall
    // below the octave limit.
    for (float frequency : {0.0f, -1.0f, kInfinity, kNaN}) {
        SCOPED_TRACE(frequency);
        const PF_Vector2 t = PF_Math::TurbulenceVector2D(PF_Vector2(1.0f, 2.0f), 3.0f, frequency, 1);
        EXPECT_EQ(t.x, -1.5f);
        EXPECT_EQ(t.y, -1.5f);
    }
}

float SumOfOctaves(const PF_Vector3& p, float amplitude, float frequency, int octaves)
{
    float sum = 0.0f;
    // Amplitude and frequency halve together while the position stays put, so later octaves add
    // broader, weaker noise.
    for (int i = 0; i < octaves; ++i, amplitude /= 2.0f, frequency /= 2.0f)
        sum += std::fabs(PF_Math::Noise(p, amplitude, frequency));
    return sum;
}

TEST(PF_Math, TurbulenceSumsTenOctavesUpToFrequencyOne)
{
    struct Case {
        float frequency;
        int octaves;
    };
    // Starting at frequency 2 takes one more halving than starting at 1, but 0.5 still gets ten
    // octaves, not nine.
    for (const Case c : {Case{1.0f, 10}, Case{0.5f, 10}, Case{2.0f, 11}}) {
        SCOPED_TRACE(c.frequency);
        const PF_Vector2 p(5.3f, -2.1f);
        const int seed = 3;
        // Dividing by the frequency cancels the scaling inside Noise: seed 3 moves the first
        // octave by 3 * 1.3 = 3.9 lattice units at each of these frequencies.
        const float slice = 3.0f * 1.3f / c.frequency;
        const PF_Vector2 t = PF_Math::TurbulenceVector2D(p, 2.0f, c.frequency, seed);
        // The 1.0 taken off is half the amplitude of 2. The y component below uses the same slice,
        // sampled 16 units further along x.
        EXPECT_NEAR(t.x, SumOfOctaves(PF_Vector3(p.x, p.y, slice), 2.0f, c.frequency, c.octaves) - 1.0f, 1e-6f);
        EXPECT_NEAR(t.y, SumOfOctaves(PF_Vector3(p.x + 16.0f, p.y, slice), 2.0f, c.frequency, c.octaves) - 1.0f,
                    1e-6f);
    }
}

TEST(PF_Math, TurbulenceVectorComponentsAreShiftedSamples)
{
    const PF_Vector3 zero = PF_Math::TurbulenceVector(PF_Vector3(1.0f, 2.0f, 0.0f), 0.0f, 1.0f);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    const PF_Vector3 p(7.25f, -3.5f, 0.0f);
    const PF_Vector3 t = PF_Math::TurbulenceVector(p, 2.0f, 0.3f);
    // Unlike the 2D version, this one is not centred, so its components start at zero.
    EXPECT_GE(t.x, 0.0f);
    EXPECT_GE(t.y, 0.0f);
    EXPECT_GE(t.z, 0.0f);
    // 7.25 + 16 is exact in float, so the shifted samples can be compared for equality.
    EXPECT_EQ(t.y, PF_Math::TurbulenceVector(PF_Vector3(p.x + 16.0f, p.y, 0.0f), 2.0f, 0.3f).x);
    EXPECT_EQ(t.z, PF_Math::TurbulenceVector(PF_Vector3(p.x + 16.0f, p.y, 16.0f), 2.0f, 0.3f).x);

    // With no octave the result is plain zero, where the 2D version would still return minus half
    // the amplitude.
    const PF_Vector3 none = PF_Math::TurbulenceVector(p, 2.0f, kInfinity);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
}

// --- Arc-length tables ---

struct SpacingDeleter {
    // The table owns both arrays, which must go first because their pointers are read from it.
    void operator()(PF_CurveSpacing* table) const
    {
        delete[] table->fTValues;
        delete[] table->fLengths;
        delete table;
    }
};
using Spacing = std::unique_ptr<PF_CurveSpacing, SpacingDeleter>;

// Takes ownership at once, so the table is freed even when an assertion leaves the test early.
Spacing MakeSpacing(int count, const PF_Vector2* points)
{
    return Spacing(PF_Math::ComputeCurveSpacing(count, points));
}

// Evenly spaced control points make x = 3t, so distance and parameter are proportional.
const PF_Vector2 kStraight[4] = {PF_Vector2(0, 0), PF_Vector2(1, 0), PF_Vector2(2, 0), PF_Vector2(3, 0)};

TEST(PF_Math, SpacingOfAStraightCurve)
{
    const Spacing table = MakeSpacing(4, kStraight);
    ASSERT_EQ(table->fCount, 4);
    EXPECT_FLOAT_EQ(table->fTotal, 3.0f);
    const float lengths[] = {0.0f, 0.75f, 1.5f, 2.25f, 3.0f};
    // Four intervals have five boundaries, so index 4 is valid.
    for (int i = 0; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(table->fLengths[i], lengths[i]);
        EXPECT_FLOAT_EQ(table->fTValues[i], i / 4.0f);
    }
}

TEST(PF_Math, DistanceToParameterBySearchAndByScan)
{
    struct Case {
        float distance;
        float t;
    };
    // Here t is distance / 3. Past the end it is held at 1, but before the start it runs on below
    // zero: -0.75 gives -0.25.
    const Case cases[] = {{1.5f, 0.5f}, {3.0f, 1.0f}, {5.0f, 1.0f}, {-0.75f, -0.25f},
                          {0.0f, 0.0f}, {0.3f, 0.1f}, {2.7f, 0.9f}};
    // Four or more intervals are bisected, fewer scanned.
    for (int count : {1, 2, 3, 4, 5, 10, 64}) {
        const Spacing table = MakeSpacing(count, kStraight);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << count << " intervals, distance " << c.distance);
            EXPECT_NEAR(PF_Math::BezierDistanceToTVal(c.distance, kStraight, table.get()), c.t, 1e-6f);
        }
    }
}

TEST(PF_Math, DistanceToParameterAlongACurve)
{
    // A quarter of the unit circle.
    const float k = 0.5522847f;
    // With this k the Bezier follows the circle closely, so its length should be near pi / 2.
    const PF_Vector2 arc[4] = {PF_Vector2(1, 0), PF_Vector2(1, k), PF_Vector2(k, 1), PF_Vector2(0, 1)};
    const Spacing table = MakeSpacing(100, arc);
    EXPECT_NEAR(table->fTotal, 1.5707963f, 1e-3f);

    for (float fraction = 0.05f; fraction < 1.0f; fraction += 0.1f) {
        const float distance = fraction * table->fTotal;
        const float t = PF_Math::BezierDistanceToTVal(distance, arc, table.get());
        // The length up to t, measured independently in fine steps.
        double length = 0.0;
        double px = arc[0].x;
        double py = arc[0].y;
        for (int i = 1; i <= 20000; ++i) {
            // Steps through the parameter range up to t, so the chords add up to the length the
            // table is meant to have found.
            const double s = t * i / 20000.0;
            const double x = CubicAt(s, arc[0].x, arc[1].x, arc[2].x, arc[3].x);
            const double y = CubicAt(s, arc[0].y, arc[1].y, arc[2].y, arc[3].y);
            length += std::hypot(x - px, y - py);
            px = x;
            py = y;
        }
        SCOPED_TRACE(fraction);
        EXPECT_NEAR(length, distance, 1e-4);
    }
}

TEST(PF_Math, DegenerateSpacingTables)
{
    // Without intervals the table still has its entry at index 0, so lookups have something to
    // read.
    for (int count : {0, -1, -1000}) {
        SCOPED_TRACE(count);
        const Spacing table = MakeSpacing(count, kStraight);
        EXPECT_EQ(table->fCount, 0);
        EXPECT_EQ(table->fLengths[0], 0.0f);
        EXPECT_EQ(table->fTValues[0], 0.0f);
        EXPECT_EQ(PF_Math::BezierDistanceToTVal(0.0f, kStraight, table.get()), 0.0f);
        EXPECT_EQ(PF_Math::BezierDistanceToTVal(1.0f, kStraight, table.get()), 1.0f);
    }

    // A curve that is a single point has intervals of zero length.
    const PF_Vector2 point[4] = {PF_Vector2(0, 0), PF_Vector2(0, 0), PF_Vector2(0, 0), PF_Vector2(0, 0)};
    // One count for the scan and one for the bisection.
    for (int count : {3, 10}) {
        SCOPED_TRACE(count);
        const Spacing table = MakeSpacing(count, point);
        EXPECT_EQ(table->fTotal, 0.0f);
        const float t = PF_Math::BezierDistanceToTVal(0.0f, point, table.get());
        // Interpolating inside a zero-length interval would divide zero by zero; a NaN would fail
        // both of these comparisons.
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        EXPECT_EQ(PF_Math::BezierDistanceToTVal(0.5f, point, table.get()), 1.0f);
    }
}

}  // namespace
