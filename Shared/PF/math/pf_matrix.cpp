/*
 * Composes 4 x 4 transforms and carries points and boxes through them. Translate, Scale, Rotate
 * and Perspective each fill a local matrix and hand it to Multiply, so a sequence of such calls
 * reaches points in reverse order. The point and box transforms share Apply for the product and
 * differ in how they treat the fourth coordinate. Invert is built from 3 x 3 minors, and
 * BasisToPoints relies on it, even where it leaves the result undivided.
 */
#include "pf_matrix.h"

#include "pf_bbox.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kSmallestDivisor = 0.000001f;
constexpr float kNearDivisorScale3D = 10.0f;
constexpr float kNearDivisorScale2D = 1000000.0f;
constexpr float kLargestCoordinate2D = 1e30f;
constexpr float kSmallestDeterminant = 1e-16f;

float At(const float* a, int row, int column)
{
    return a[4 * column + row];
}

// Determinant of the 3 x 3 matrix left when row and column are struck out of a.
float Minor(const float* a, int row, int column)
{
    // Surviving indices stay in ascending order: striking out row 1 leaves rows 0, 2 and 3. The
    // checkerboard sign is not included; Invert applies it.
    int rows[3];
    int columns[3];
    for (int i = 0, r = 0, c = 0; i < 4; ++i) {
        if (i != row)
            rows[r++] = i;
        if (i != column)
            columns[c++] = i;
    }
    const auto e = [&](int r, int c) { return At(a, rows[r], columns[c]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0))
         + e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

struct Homogeneous {
    float x, y, z, w;
};

Homogeneous Apply(const float* a, float x, float y, float z)
{
    return {a[0] * x + a[4] * y + a[8] * z + a[12], a[1] * x + a[5] * y + a[9] * z + a[13],
            a[2] * x + a[6] * y + a[10] * z + a[14], a[3] * x + a[7] * y + a[11] * z + a[15]};
}

float DivisionFactor3D(float w)
{
    // The sign of w survives: w = -2 gives -0.5, so a point behind the eye is mirrored.
    return std::fabs(w) < kSmallestDivisor ? kNearDivisorScale3D : 1.0f / w;
}

enum class Division { kNone, kPerspective };

void TransformBox(const float* a, PF_BBox& box, Division division)
{
    // The box is both input and output, so its corners are copied before Clear. Bits 0, 1 and 2 of
    // i choose the maximum of x, y and z: i = 5 takes max x, min y, max z.
    PF_BBox corners = box;
    corners.Normalize();
    box.Clear();
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? corners.fMax.x : corners.fMin.x;
        const float y = (i & 2) ? corners.fMax.y : corners.fMin.y;
        const float z = (i & 4) ? corners.fMax.z : corners.fMin.z;
        const Homogeneous h = Apply(a, x, y, z);
        const float k = division == Division::kPerspective ? DivisionFactor3D(h.w) : 1.0f;
        box.AccumulatePoint(PF_Vector3(h.x * k, h.y * k, h.z * k));
    }
    // Holds for every input: a box that came in marked empty leaves marked non-empty.
    box.fEmpty = false;
}

}  // namespace

PF_Matrix::PF_Matrix()
{
    Identity();
}

void PF_Matrix::Set(const PF_Matrix& other)
{
    *this = other;
}

void PF_Matrix::Identity()
{
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

float PF_Matrix::ScaleValue() const
{
    return (m[0] + m[5] + m[10]) / 3.0f;
}

void PF_Matrix::Multiply(const PF_Matrix& n)
{
    // Built aside, so that multiplying a matrix by itself reads only the old entries.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            product[4 * c + r] = m[r] * n.m[4 * c] + m[4 + r] * n.m[4 * c + 1] + m[8 + r] * n.m[4 * c + 2]
                               + m[12 + r] * n.m[4 * c + 3];
        }
    }
    std::memcpy(m, product, sizeof m);
}

void PF_Matrix::Translate(float x, float y, float z)
{
    PF_Matrix t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    Multiply(t);
}

void PF_Matrix::Scale(float x, float y, float z)
{
    PF_Matrix s;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    Multiply(s);
}

void PF_Matrix::Rotate(int axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    PF_Matrix r;
    // For axis 2 and a quarter turn, m[1] = 1 and m[4] = -1, so (1, 0, 0) goes to (0, 1, 0).
    switch (axis) {
    case 0:
        r.m[5] = c;
        r.m[6] = s;
        r.m[9] = -s;
        r.m[10] = c;
        break;
    case 1:
        r.m[0] = c;
        r.m[2] = -s;
        r.m[8] = s;
        r.m[10] = c;
        break;
    case 2:
        r.m[0] = c;
        r.m[1] = s;
        r.m[4] = -s;
        r.m[5] = c;
        break;
    default:
        break;
    }
    Multiply(r);
}

void PF_Matrix::Perspective(float fov, float near, float far, float aspect)
{
    const float f = std::tan(fov / 2.0f);
    PF_Matrix p;
    // The identity's m[15] has to go, so that w becomes exactly -z. Depth then runs from 1 at the
    // near plane to -1 at the far one: near 1 and far 3 give m[10] = 2 and m[14] = 3, so z = -1
    // yields 1 / 1 and z = -3 yields -3 / 3. near and far must differ.
    std::memset(p.m, 0, sizeof p.m);
    p.m[0] = 1.0f / (aspect * f);
    p.m[5] = 1.0f / f;
    p.m[10] = (near + far) / (far - near);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * far * near / (far - near);
    Multiply(p);
}

void PF_Matrix::Transform(PF_Vector3& p) const
{
    const Homogeneous h = Apply(m, p.x, p.y, p.z);
    const float k = DivisionFactor3D(h.w);
    p.Set(h.x * k, h.y * k, h.z * k);
}

void PF_Matrix::Transform(PF_Vector2& p) const
{
    const Homogeneous h = Apply(m, p.x, p.y, 0.0f);
    // The test is signed, unlike the one in DivisionFactor3D: w = -2 scales by 1000000 here, not
    // by -0.5.
    const float k = h.w < kSmallestDivisor ? kNearDivisorScale2D : 1.0f / h.w;
    p.Set(std::clamp(h.x * k, -kLargestCoordinate2D, kLargestCoordinate2D),
          std::clamp(h.y * k, -kLargestCoordinate2D, kLargestCoordinate2D));
}

void PF_Matrix::Transform(PF_BBox& box) const
{
    TransformBox(m, box, Division::kNone);
}

void PF_Matrix::TransformHomo(PF_BBox& box) const
{
    TransformBox(m, box, Division::kPerspective);
}

void PF_Matrix::Invert()
{
    // The adjugate is the transposed matrix of cofactors: its entry (r, c) is the
    // cofactor of (c, r).
    float adjugate[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float sign = ((r + c) & 1) ? -1.0f : 1.0f;
            adjugate[4 * c + r] = sign * Minor(m, c, r);
        }
    }
    // Expansion along the first column: entry (r, 0) times its cofactor, adjugate (0, r).
    const float det = m[0] * adjugate[0] + m[1] * adjugate[4] + m[2] * adjugate[8] + m[3] * adjugate[12];
    std::memcpy(m, adjugate, sizeof m);
    // Callers get no signal of this case. A uniform scale of 0.001 has determinant 1e-9 and is
    // divided; one of 0.000001 has 1e-18 and stays an adjugate.
    if (std::fabs(det) < kSmallestDeterminant)
        return;
    const float k = 1.0f / det;
    for (float& entry : m)
        entry *= k;
}

void PF_Matrix::Lookat(const PF_Vector3& eye, const PF_Vector3& target)
{
    const PF_Vector3 d = target - eye;
    const float yaw = std::atan2(d.x, -d.z);
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // Points meet these in reverse: eye moves to the origin, yaw turns the direction into the
    // plane x = 0, then pitch lowers it onto -z. A target at +x gives yaw pi / 2, which takes (1,
    // 0, 0) to (0, 0, -1).
    Rotate(0, -pitch);
    Rotate(1, yaw);
    Translate(-eye.x, -eye.y, -eye.z);
}

void PF_Matrix::BasisToPoints(const PF_Vector2* pts)
{
    const PF_Vector2* columnPoints[3] = {&pts[0], &pts[3], &pts[2]};
    // Column 3 stays that of the identity, so the 4 x 4 determinant equals that of the 3 x 3 part.
    Identity();
    for (int c = 0; c < 3; ++c) {
        m[4 * c] = columnPoints[c]->x;
        m[4 * c + 1] = columnPoints[c]->y;
        m[4 * c + 2] = 1.0f;
        m[4 * c + 3] = 0.0f;
    }
    // The weights that make the three columns add up to pts[1].
    PF_Matrix inverse = *this;
    inverse.Invert();
    const Homogeneous lambda = Apply(inverse.m, pts[1].x, pts[1].y, 1.0f);
    const float weights[3] = {lambda.x, lambda.y, lambda.z};
    // For pts (0, 0), (1, 0), (1, 1), (0, 1) the weights are 1, -1, 1. An undivided inverse scales
    // all three alike, which the later division by the third coordinate cancels.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r)
            m[4 * c + r] *= weights[c];
    }
}
