#include "m_wind.h"

#include "pf_math.h"
#include "pf_vector3.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

constexpr int kMostOctaves = 32;

// Octaves of absolute noise at p, each halving amplitude and frequency, while
// the frequency stays above the stop value. An infinite frequency (a document
// may hold one) never halves below it: such values give no turbulence, and no
// sum runs past kMostOctaves.
float OctaveSum(PF_Vector3 p, float amplitude, float frequency)
{
    if (!std::isfinite(amplitude) || !std::isfinite(frequency))
        return 0.0f;
    const float stop = std::min(frequency / 1000.0f, 0.001f);
    if (amplitude < 1e-6f || frequency <= stop)
        return 0.0f;
    float sum = 0.0f;
    float a = amplitude;
    float q = frequency;
    for (int octave = 0; octave < kMostOctaves && q > stop; ++octave, a *= 0.5f, q *= 0.5f)
        sum += std::fabs(PF_Math::Noise(p, a, q));
    return sum;
}

}  // namespace

float M_Wind::TurbulentAngle(PF_Vector2 p) const
{
    // The amplitude is given in units of 45 degrees.
    const float a = fTurbulentAmplitude * 45.0f * kPi / 180.0f;
    return OctaveSum(PF_Vector3(p.x, p.y, 0.0f), a, fTurbulentFrequency) - a / 2.0f;
}

float M_Wind::TurbulentStrength(PF_Vector2 p) const
{
    const float b = fTurbulentAmplitude * fStrength;
    return fStrength + OctaveSum(PF_Vector3(p.x, p.y, 23.4f), b, fTurbulentFrequency) - b / 2.0f;
}
