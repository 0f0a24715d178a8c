#pragma once
#include <cmath>

// `angle` (radians) within a thousand turns of zero, pointing the same way as
// far as single precision tells; nearer angles come back unchanged, and an
// infinite one becomes 0. Code that wraps an angle by adding or taking away one
// turn at a time calls this first: a turn taken from a float that large changes
// nothing, so the wrapping would never end.
inline float PF_AngleWithinFewTurns(float angle)
{
    constexpr float kTurn = 6.2831855f;
    constexpr float kFewTurns = 1000.0f * kTurn;
    if (!(std::fabs(angle) > kFewTurns))
        return angle;
    return std::isfinite(angle) ? std::fmod(angle, kTurn) : 0.0f;
}
