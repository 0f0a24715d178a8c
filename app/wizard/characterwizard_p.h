#pragma once
// What the character builders share inside the wizard.
#include "pf_matrix.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <algorithm>

class M_Mesh;

namespace CharacterGeometry {

constexpr float kLargest = 1e30f;

// A point of a bone's frame in the layer: through the matrix with the
// perspective divide (a divisor below 1e-6 counts as a factor of 1000000),
// each coordinate kept finite.
inline PF_Vector2 Project(const PF_Matrix& m, float x, float y)
{
    const float* e = m.m;
    const float w = e[3] * x + e[7] * y + e[15];
    const float inverse = w < 1e-6f ? 1000000.0f : 1.0f / w;
    return PF_Vector2(std::clamp((e[0] * x + e[4] * y + e[12]) * inverse, -kLargest, kLargest),
                      std::clamp((e[1] * x + e[5] * y + e[13]) * inverse, -kLargest, kLargest));
}

// The same through the affine part only, keeping z.
inline PF_Vector3 Affine(const PF_Matrix& m, float x, float y)
{
    const float* e = m.m;
    return PF_Vector3(e[0] * x + e[4] * y + e[12], e[1] * x + e[5] * y + e[13], e[2] * x + e[6] * y + e[14]);
}

// Curves drawn point by point: a lone start, appended points, and a closing
// point welded onto the start.
void StartCurve(M_Mesh* mesh, PF_Vector2 at);
void AppendToCurve(M_Mesh* mesh, PF_Vector2 at);
// Closes the curve begun at point `first`.
void CloseCurve(M_Mesh* mesh, int first, PF_Vector2 start);

}  // namespace CharacterGeometry
