#pragma once

#include "pf_vector2.h"

// The wind of a bone layer at one frame: direction (radians), strength, and the
// turbulence (amplitude in units of 45 degrees, frequency) that noise adds to both.
class M_Wind {
public:
    // The turbulent part of the angle at a point: octaves of noise, each halving
    // amplitude and frequency, centred on 0.
    float TurbulentAngle(PF_Vector2 p) const;
    // The strength with its turbulence at a point.
    float TurbulentStrength(PF_Vector2 p) const;

    float fDirection = 0.0f;
    float fStrength = 0.0f;
    float fTurbulentAmplitude = 0.0f;
    float fTurbulentFrequency = 0.0f;
};
