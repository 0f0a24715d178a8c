/*
 * Holds the length, normalising and rotation code of the 2D vector.
 */
#include "pf_vector2.h"

#include <cmath>

namespace {

constexpr float kShortestNormalisable = 0.000001f;

}  // namespace

float PF_Vector2::Mag() const
{
    return std::sqrt(SquaredMag());
}

PF_Vector2 PF_Vector2::Norm() const
{
    const float length = Mag();
    if (length < kShortestNormalisable)
        return PF_Vector2(0.0f, 1.0f);
    return *this / length;
}

void PF_Vector2::NormMe()
{
    *this = Norm();
}

void PF_Vector2::Rotate(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Kept aside because the next line still needs the old x.
    const float rx = c * x - s * y;
    y = s * x + c * y;
    x = rx;
}
