#include "pf_vector3.h"

#include <cmath>

namespace {

constexpr float kShortestNormalisable = 0.000001f;

}  // namespace

float PF_Vector3::Mag() const
{
    return std::sqrt(SquaredMag());
}

PF_Vector3 PF_Vector3::Norm() const
{
    const float length = Mag();
    if (length < kShortestNormalisable)
        return PF_Vector3(0.0f, 0.0f, 1.0f);
    return *this / length;
}

void PF_Vector3::NormMe()
{
    *this = Norm();
}

void PF_Vector3::GetOrthogonals(PF_Vector3& a, PF_Vector3& b) const
{
    // Read from a copy: a script may pass the vector itself as either result.
    const PF_Vector3 v = *this;
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        a.Set(1.0f, 0.0f, 0.0f);
        b.Set(0.0f, 1.0f, 0.0f);
        return;
    }
    // Dividing by the component of largest magnitude keeps the first guess finite;
    // its two other components are -1 and the third is chosen so that a . v = 0.
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    if (ax >= ay && ax >= az)
        a.Set((v.y + v.z) / v.x, -1.0f, -1.0f);
    else if (ay >= ax && ay >= az)
        a.Set(-1.0f, (v.x + v.z) / v.y, -1.0f);
    else
        a.Set(-1.0f, -1.0f, (v.x + v.y) / v.z);
    a.NormMe();
    b = a.Cross(v).Norm();
}

void PF_Vector3::Rotate(int axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const PF_Vector3 v = *this;
    switch (axis) {
    case 0:
        y = c * v.y - s * v.z;
        z = s * v.y + c * v.z;
        break;
    case 1:
        x = c * v.x + s * v.z;
        z = c * v.z - s * v.x;
        break;
    case 2:
        x = c * v.x - s * v.y;
        y = s * v.x + c * v.y;
        break;
    default:
        break;
    }
}
