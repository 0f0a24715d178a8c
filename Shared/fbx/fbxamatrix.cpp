/*
 * Builds and combines 4x4 transforms held row first and applied to column vectors, so translation
 * sits in the last column and the right factor of a product acts first. The factories start from
 * the identity and change only their own cells; the composing constructor and RotationXYZ chain
 * them through operator*.
 */
#include "fbxamatrix.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace zfbx {

FbxAMatrix::FbxAMatrix()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            fM[r][c] = r == c ? 1 : 0;
}

// Scales first, then rotates, then translates: with t (5,0,0), r (0,0,90) and s (2,1,1), the point
// (1,0,0) becomes (2,0,0), (0,2,0), then (5,2,0).
FbxAMatrix::FbxAMatrix(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s)
{
    *this = Translation(t.x, t.y, t.z) * RotationXYZ(r.x, r.y, r.z) * Scaling(s.x, s.y, s.z);
}

FbxAMatrix FbxAMatrix::Translation(double x, double y, double z)
{
    FbxAMatrix m;
    m.fM[0][3] = x;
    m.fM[1][3] = y;
    m.fM[2][3] = z;
    return m;
}

FbxAMatrix FbxAMatrix::Scaling(double x, double y, double z)
{
    FbxAMatrix m;
    m.fM[0][0] = x;
    m.fM[1][1] = y;
    m.fM[2][2] = z;
    return m;
}

namespace {

FbxAMatrix AxisRotation(int axis, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The cyclic pair keeps the sign right for each axis: axis 1 gives i=2, j=0, which puts +s at
    // row 0, column 2.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    FbxAMatrix m;
    m.Set(i, i, c);
    m.Set(i, j, -s);
    m.Set(j, i, s);
    m.Set(j, j, c);
    return m;
}

}  // namespace

// Angles are in degrees; X turns first and Z last.
FbxAMatrix FbxAMatrix::RotationXYZ(double rx, double ry, double rz)
{
    return AxisRotation(2, rz) * AxisRotation(1, ry) * AxisRotation(0, rx);
}

// Takes w as 1 whatever p holds, and ignores the bottom row, so no perspective divide happens.
FbxVector4 FbxAMatrix::MultT(const FbxVector4& p) const
{
    const double in[4] = {p.x, p.y, p.z, 1};
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = fM[r][0] * in[0] + fM[r][1] * in[1] + fM[r][2] * in[2] + fM[r][3] * in[3];
    return {out[0], out[1], out[2], 1};
}

FbxAMatrix FbxAMatrix::operator*(const FbxAMatrix& o) const
{
    FbxAMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += fM[r][k] * o.fM[k][c];
            m.fM[r][c] = sum;
        }
    return m;
}

FbxAMatrix FbxAMatrix::Inverse() const
{
    // Gauss-Jordan with partial pivoting; a singular matrix (a zero scale) gives the identity.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? fM[r][c] : (c - 4 == r ? 1 : 0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Callers can't tell this fallback from a real identity inverse.
        if (std::fabs(a[pivot][col]) < 1e-300)
            return FbxAMatrix();
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        // Copied first, because the loop overwrites a[col][col] with 1 on its way.
        const double d = a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    FbxAMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.fM[r][c] = a[r][c + 4];
    return m;
}

// Translation lands in out[12] to out[14].
void FbxAMatrix::ToColumnMajor(double out[16]) const
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = fM[r][c];
}

}  // namespace zfbx
