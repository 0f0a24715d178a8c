#pragma once

#include "pf_vector3.h"  // Cross returns a 3D vector

// A 2D point or direction in single precision: the value type of the vector model,
// channel values and drawing coordinates. Plain value, copied freely.
class PF_Vector2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    PF_Vector2() = default;
    PF_Vector2(float ax, float ay) : x(ax), y(ay) {}

    void Set(float ax, float ay)
    {
        x = ax;
        y = ay;
    }
    void Set(const PF_Vector2& v) { *this = v; }

    float Dot(const PF_Vector2& v) const { return x * v.x + y * v.y; }
    // (0, 0, z) with z the signed area of the parallelogram of the two vectors.
    PF_Vector3 Cross(const PF_Vector2& v) const { return PF_Vector3(0.0f, 0.0f, x * v.y - y * v.x); }
    float SquaredMag() const { return x * x + y * y; }
    float Mag() const;

    // The unit vector in the same direction; (0, 1) for a vector shorter than 0.000001.
    PF_Vector2 Norm() const;
    void NormMe();

    // (-y, x): the vector turned a quarter turn counter-clockwise.
    PF_Vector2 GetOrthogonal() const { return PF_Vector2(-y, x); }

    // Turns the vector counter-clockwise by angle radians.
    void Rotate(float angle);

    PF_Vector2 operator+(const PF_Vector2& v) const { return PF_Vector2(x + v.x, y + v.y); }
    PF_Vector2 operator-(const PF_Vector2& v) const { return PF_Vector2(x - v.x, y - v.y); }
    PF_Vector2 operator*(float s) const { return PF_Vector2(x * s, y * s); }
    PF_Vector2 operator/(float s) const { return PF_Vector2(x / s, y / s); }
};
