#pragma once
// Float-to-integer conversions of the drawing code; not for other callers.
// A plain cast of a float outside the int range is undefined, and outlines and
// coordinates from documents can be anything, so every conversion saturates.
#include <climits>
#include <cmath>

namespace pf_saturate {

// Truncates toward zero, limited to the int range; NaN gives 0.
inline int SaturateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// The drawing code's rounding: halves away from zero.
inline int RoundHalfAway(double value)
{
    return value > 0 ? SaturateToInt(value + 0.5) : -SaturateToInt(0.5 - value);
}

}  // namespace pf_saturate
