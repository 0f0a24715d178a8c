#pragma once

// A 3D point or direction in single precision: the value type of bones, cameras,
// meshes and bounding boxes. Plain value, copied freely.
class PF_Vector3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    PF_Vector3() = default;
    PF_Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    void Set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
    }
    void Set(const PF_Vector3& v) { *this = v; }

    float Dot(const PF_Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    PF_Vector3 Cross(const PF_Vector3& v) const
    {
        return PF_Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    float SquaredMag() const { return x * x + y * y + z * z; }
    float Mag() const;

    // The unit vector in the same direction; (0, 0, 1) for a vector shorter than 0.000001.
    PF_Vector3 Norm() const;
    void NormMe();

    // Two unit vectors perpendicular to this one and to each other.
    void GetOrthogonals(PF_Vector3& a, PF_Vector3& b) const;

    // Turns the vector about coordinate axis 0 (x), 1 (y) or 2 (z) by angle radians;
    // any other axis leaves it unchanged.
    void Rotate(int axis, float angle);

    PF_Vector3 operator+(const PF_Vector3& v) const { return PF_Vector3(x + v.x, y + v.y, z + v.z); }
    PF_Vector3 operator-(const PF_Vector3& v) const { return PF_Vector3(x - v.x, y - v.y, z - v.z); }
    PF_Vector3 operator*(float s) const { return PF_Vector3(x * s, y * s, z * s); }
    PF_Vector3 operator/(float s) const { return PF_Vector3(x / s, y / s, z / s); }
};
