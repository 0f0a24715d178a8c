#pragma once

#include "pf_vector2.h"
#include "pf_vector3.h"

// Axis-aligned bounds of layers and shapes. The empty box is the inverted box at plus
// and minus one million, so the first accumulated point sets both corners; coordinates
// beyond one million in magnitude lie outside this convention. Plain value.
class PF_BBox {
public:
    static constexpr float kEmptyExtent = 1000000.0f;

    bool fEmpty = true;  // no point accumulated since the last clear
    PF_Vector3 fMin{kEmptyExtent, kEmptyExtent, kEmptyExtent};
    PF_Vector3 fMax{-kEmptyExtent, -kEmptyExtent, -kEmptyExtent};

    void Clear();
    bool IsEmpty() const { return fEmpty; }

    void AccumulatePoint(const PF_Vector3& p);
    // x and y only; z of both corners stays as it is.
    void AccumulatePoint(const PF_Vector2& p);
    // Both corners of other as points: an empty other box stretches this one to
    // plus and minus one million.
    void AccumulateBBox(const PF_BBox& other);

    // Orders each axis so that fMin <= fMax, limited to the empty box's extent where
    // an axis is still inverted.
    void Normalize();

    // Bounds included.
    bool Contains(const PF_Vector3& p) const;
    bool Contains(const PF_Vector2& p) const;

    float MaxDimension() const;
    float MinDimension() const;
    float MaxDimension2D() const;
    float MinDimension2D() const;

    PF_Vector3 Center() const;
    PF_Vector2 Center2D() const;
};
