#include "pf_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>  // random_r: the lattice draws from a generator state of its own
#include <memory>

namespace {

constexpr float kSmallest = 0.000001f;

// Cubic Bezier of four single coordinates.
float BezierAt(float t, float q0, float q1, float q2, float q3)
{
    const float u = 1.0f - t;
    return u * u * u * q0 + 3.0f * t * u * u * q1 + 3.0f * t * t * u * q2 + t * t * t * q3;
}

PF_Vector2 BezierAt(float t, const PF_Vector2* q)
{
    return PF_Vector2(BezierAt(t, q[0].x, q[1].x, q[2].x, q[3].x), BezierAt(t, q[0].y, q[1].y, q[2].y, q[3].y));
}

// --- Spline search ---

constexpr float kBelowStart = 0.000001f;
constexpr float kPastEnd = 0.999999f;
constexpr float kScanEnd = 1.000001f;
constexpr float kScanStart = -0.000001f;
constexpr float kFirstStep = 0.1f;
constexpr float kFinestTolerance = 0.00001f;
constexpr float kCoarsestTolerance = 0.001f;

// The tolerance narrows for long spans; written so that a NaN span still gives a
// finite tolerance and the search always ends.
float SearchTolerance(float span)
{
    const float tol = 0.025f / span;
    if (!(tol >= kFinestTolerance))
        return kFinestTolerance;
    return std::min(tol, kCoarsestTolerance);
}

// --- Noise lattice ---

constexpr int kLatticeSize = 32;
constexpr int kLatticeMask = kLatticeSize - 1;
constexpr unsigned int kLatticeSeed = 666;
// The size of the platform generator's default state, so that a private state seeded
// 666 yields the same values as the process-wide generator after srandom(666).
constexpr std::size_t kRandomStateBytes = 128;
constexpr float kTwoToMinus31 = 1.0f / 2147483648.0f;
const float kLatticeOffset[3] = {0.001209f, 0.001306f, 0.001413f};
// From 2^23 on every float is a whole number.
constexpr float kWholeNumbersFrom = 8388608.0f;

float gLattice[kLatticeSize][kLatticeSize][kLatticeSize];

bool FillLattice()
{
    random_data state{};
    char stateBuffer[kRandomStateBytes] = {};
    initstate_r(kLatticeSeed, stateBuffer, sizeof stateBuffer, &state);
    for (auto& plane : gLattice) {
        for (auto& row : plane) {
            for (float& entry : row) {
                int32_t r = 0;
                random_r(&state, &r);
                entry = static_cast<float>(r) * kTwoToMinus31 * 2.0f - 1.0f;
            }
        }
    }
    return true;
}

// Fills the lattice exactly once, whichever threads get here first: the initialisation
// of a local static is thread-safe, and afterwards costs one check per call.
void EnsureLatticeFilled()
{
    [[maybe_unused]] static const bool filled = FillLattice();
}

struct LatticeSpan {
    int lo;   // lattice index of the cell's lower corner, 0 to 31
    int hi;   // the next index, wrapping
    float f;  // position inside the cell, 0 to 1
};

// The cell of lattice coordinate g along one axis. No float-to-int conversion can
// overflow: huge coordinates are reduced modulo the lattice period as floats, and
// infinities and NaN fall on the lattice origin.
LatticeSpan SpanOf(float g)
{
    if (std::fabs(g) < kWholeNumbersFrom) {
        int i = static_cast<int>(g);
        if (g < 0.0f)
            --i;
        return {i & kLatticeMask, (i + 1) & kLatticeMask, g - static_cast<float>(i)};
    }
    if (!std::isfinite(g))
        return {0, 1, 0.0f};
    float cell = std::fmod(g, static_cast<float>(kLatticeSize));
    if (cell < 0.0f)
        cell += kLatticeSize;
    const int i = static_cast<int>(cell);
    return {i, (i + 1) & kLatticeMask, 0.0f};
}

float Blend(float a, float b, float f)
{
    return a + (b - a) * f;
}

float LatticeValue(float gx, float gy, float gz)
{
    const LatticeSpan x = SpanOf(gx);
    const LatticeSpan y = SpanOf(gy);
    const LatticeSpan z = SpanOf(gz);
    const float c00 = Blend(gLattice[x.lo][y.lo][z.lo], gLattice[x.hi][y.lo][z.lo], x.f);
    const float c10 = Blend(gLattice[x.lo][y.hi][z.lo], gLattice[x.hi][y.hi][z.lo], x.f);
    const float c01 = Blend(gLattice[x.lo][y.lo][z.hi], gLattice[x.hi][y.lo][z.hi], x.f);
    const float c11 = Blend(gLattice[x.lo][y.hi][z.hi], gLattice[x.hi][y.hi][z.hi], x.f);
    return Blend(Blend(c00, c10, y.f), Blend(c01, c11, y.f), z.f);
}

// --- Turbulence ---

constexpr float kTurbulenceShift = 16.0f;

// Calls octave(amplitude, frequency) for each octave: both halve from one octave to
// the next until the frequency is no longer above min(frequency / 1000, 0.001).
// An infinite frequency would never fall below that limit, so it gives no octave.
template <typename Octave>
void ForEachOctave(float amplitude, float frequency, Octave octave)
{
    if (!std::isfinite(frequency))
        return;
    const float limit = std::min(frequency / 1000.0f, 0.001f);
    for (; frequency > limit; frequency /= 2.0f, amplitude /= 2.0f)
        octave(amplitude, frequency);
}

// --- Arc-length lookup ---

float ParameterInInterval(const PF_CurveSpacing& table, int j, float d)
{
    const float* T = table.fTValues;
    const float* L = table.fLengths;
    const float length = L[j] - L[j - 1];
    // A degenerate interval has no inside: the distance is reached at its start.
    if (length == 0.0f)
        return T[j - 1];
    return T[j - 1] + (T[j] - T[j - 1]) * (d - L[j - 1]) / length;
}

// The first interval j in (from, to] whose end reaches d, or 0.
int ScanIntervals(const float* L, int from, int to, float d)
{
    for (int j = from + 1; j <= to; ++j) {
        if (L[j] >= d)
            return j;
    }
    return 0;
}

int BisectIntervals(const float* L, int n, float d)
{
    int lo = 0;
    int hi = n;
    int j = n / 2;
    for (;;) {
        if (L[j - 1] <= d && d <= L[j])
            return j;
        int size;
        if (d > L[j]) {
            lo = j;
            size = hi - j;
        } else {
            size = j - lo;
            hi = j;
        }
        if (size < 2)
            break;
        j = lo + size / 2;
    }
    return ScanIntervals(L, lo, hi, d);
}

constexpr int kBisectFrom = 4;

}  // namespace

float PF_Math::SplineInterp(float x, const PF_Vector2& p0, const PF_Vector2& p1, const PF_Vector2& p2,
                            const PF_Vector2& p3)
{
    const float span = p3.x - p0.x;
    const float fraction = (x - p0.x) / span;
    // Also catches 0 / 0, when x lies at the common time of two keys at equal times.
    if (!(fraction >= kBelowStart))
        return p0.y;
    if (fraction > kPastEnd)
        return p3.y;
    const float tol = SearchTolerance(span);
    const auto bx = [&](float t) { return BezierAt(t, p0.x, p1.x, p2.x, p3.x); };

    // Scan in steps towards the time x, then reverse and halve the step at each
    // crossing until the step is finer than the tolerance.
    float t = fraction;
    float step = bx(fraction) <= x ? kFirstStep : -kFirstStep;
    for (;;) {
        float a = t;
        float b;
        if (step > 0.0f) {
            for (; t < kScanEnd && !(bx(t) > x); t += step)
                a = t;
            b = std::min(t, 1.0f);
        } else {
            for (; t > kScanStart && !(bx(t) < x); t += step)
                a = t;
            b = std::max(t, 0.0f);
        }
        step = -step / 2.0f;
        if (std::fabs(step) < tol)
            return BezierAt((a + b) / 2.0f, p0.y, p1.y, p2.y, p3.y);
        t = b + step;
    }
}


// An amplitude that is no number or infinite (a script may store one in a key)
// would make every value it touches no number: it gives no noise.
float PF_Math::Noise(PF_Vector3 p, float amplitude, float frequency)
{
    if (!(amplitude >= kSmallest) || std::isinf(amplitude))
        return 0.0f;
    EnsureLatticeFilled();
    return LatticeValue(p.x * frequency + kLatticeOffset[0], p.y * frequency + kLatticeOffset[1],
                        p.z * frequency + kLatticeOffset[2])
         * amplitude;
}

PF_Vector3 PF_Math::TurbulenceVector(PF_Vector3 p, float amplitude, float frequency)
{
    PF_Vector3 sum;
    if (amplitude < kSmallest)
        return sum;
    const PF_Vector3 qx = p;
    const PF_Vector3 qy(p.x + kTurbulenceShift, p.y, p.z);
    const PF_Vector3 qz(p.x + kTurbulenceShift, p.y, p.z + kTurbulenceShift);
    ForEachOctave(amplitude, frequency, [&](float a, float f) {
        sum.x += std::fabs(Noise(qx, a, f));
        sum.y += std::fabs(Noise(qy, a, f));
        sum.z += std::fabs(Noise(qz, a, f));
    });
    return sum;
}

PF_Vector2 PF_Math::TurbulenceVector2D(const PF_Vector2& p, float amplitude, float frequency, int seed)
{
    const float centre = amplitude / 2.0f;
    PF_Vector2 sum;
    if (amplitude >= kSmallest) {
        const float slice = static_cast<float>(seed) * 1.3f / frequency;
        const PF_Vector3 qx(p.x, p.y, slice);
        const PF_Vector3 qy(p.x + kTurbulenceShift, p.y, slice);
        ForEachOctave(amplitude, frequency, [&](float a, float f) {
            sum.x += std::fabs(Noise(qx, a, f));
            sum.y += std::fabs(Noise(qy, a, f));
        });
    }
    return PF_Vector2(sum.x - centre, sum.y - centre);
}

PF_CurveSpacing* PF_Math::ComputeCurveSpacing(int count, const PF_Vector2* points)
{
    const int n = std::max(count, 0);
    const std::size_t entries = static_cast<std::size_t>(n) + 1;
    auto tValues = std::make_unique<float[]>(entries);
    auto lengths = std::make_unique<float[]>(entries);
    PF_Vector2 previous = BezierAt(0.0f, points);
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const PF_Vector2 point = BezierAt(t, points);
        tValues[i] = t;
        lengths[i] = lengths[i - 1] + (point - previous).Mag();
        previous = point;
    }
    const float total = lengths[n] + (points[3] - BezierAt(1.0f, points)).Mag();
    // The record is allocated before the arrays are handed to it.
    return new PF_CurveSpacing{n, total, tValues.release(), lengths.release()};
}

float PF_Math::BezierDistanceToTVal(float distance, const PF_Vector2*, const void* table)
{
    const auto& spacing = *static_cast<const PF_CurveSpacing*>(table);
    const int n = spacing.fCount;
    int j = 0;
    if (n >= kBisectFrom)
        j = BisectIntervals(spacing.fLengths, n, distance);
    else if (n >= 1)
        j = ScanIntervals(spacing.fLengths, 0, n, distance);
    if (j == 0)
        return distance < kSmallest ? 0.0f : 1.0f;
    return ParameterInInterval(spacing, j, distance);
}
