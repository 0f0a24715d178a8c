#pragma once

class PF_BBox;
class PF_Vector2;
class PF_Vector3;

// The 4 x 4 single-precision transform of the whole system. Entries are column-major:
// row r, column c is m[4c + r]; points are columns (x, y, z, 1) multiplied on the right,
// so the translation lies in m[12], m[13] and m[14]. Every operation that combines a
// matrix multiplies it on the right: the operation applied last acts first on points.
// Plain value, copied freely; a new matrix is the identity.
class PF_Matrix {
public:
    float m[16];

    PF_Matrix();

    void Set(const PF_Matrix& other);
    void Identity();

    // The mean of the three diagonal scale factors.
    float ScaleValue() const;

    // this = this x n (n acts first on points).
    void Multiply(const PF_Matrix& n);
    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    // Rotation by angle radians about axis 0 (x), 1 (y) or 2 (z), the same rotations
    // PF_Vector3::Rotate applies; any other axis multiplies by the identity.
    void Rotate(int axis, float angle);
    // fov: full vertical angle in radians; aspect: width over height.
    void Perspective(float fov, float near, float far, float aspect);

    // With perspective division; a divisor within 0.000001 of zero scales by 10.
    void Transform(PF_Vector3& p) const;
    // With z = 0 and perspective division; a divisor below 0.000001 (points behind the
    // eye included) scales by 1000000, and the result is limited to +-1e30.
    void Transform(PF_Vector2& p) const;
    // The bounds of the eight transformed corners of the normalised box, without
    // perspective division.
    void Transform(PF_BBox& box) const;
    // The same with perspective division of each corner, as Transform(PF_Vector3&).
    void TransformHomo(PF_BBox& box) const;

    // Replaces the matrix by its inverse. A matrix whose determinant is within 1e-16
    // of zero is left holding its adjugate, which still serves as the inverse of a
    // projective map.
    void Invert();

    // this = this x V, V the view transform that moves eye to the origin and turns the
    // direction towards target onto the negative z axis, without roll.
    void Lookat(const PF_Vector3& eye, const PF_Vector3& target);

    // Becomes the projective map (rows and columns 0 to 2, the third coordinate being
    // the divisor) that sends (1, 0, 0) to pts[0], (0, 1, 0) to pts[3], (0, 0, 1) to
    // pts[2] and (1, 1, 1) to pts[1]. pts holds four points.
    void BasisToPoints(const PF_Vector2* pts);
};
