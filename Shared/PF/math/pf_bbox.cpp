/*
 * Grows an axis-aligned box from inverted corners, then answers containment, size and centre
 * queries from those corners alone. The queries don't consult fEmpty: on a cleared box Contains is
 * false, the dimensions are -2000000 and the centre is zero.
 */
#include "pf_bbox.h"

#include <algorithm>

void PF_BBox::Clear()
{
    *this = PF_BBox();
}

void PF_BBox::AccumulatePoint(const PF_Vector3& p)
{
    // The stored bound is the first argument, so a NaN coordinate compares false and leaves that
    // bound unchanged.
    fMin.Set(std::min(fMin.x, p.x), std::min(fMin.y, p.y), std::min(fMin.z, p.z));
    fMax.Set(std::max(fMax.x, p.x), std::max(fMax.y, p.y), std::max(fMax.z, p.z));
    fEmpty = false;
}

void PF_BBox::AccumulatePoint(const PF_Vector2& p)
{
    // With 2D points only, z stays inverted: the 3D Contains rejects every point and MinDimension
    // gives -2000000.
    fMin.x = std::min(fMin.x, p.x);
    fMin.y = std::min(fMin.y, p.y);
    fMax.x = std::max(fMax.x, p.x);
    fMax.y = std::max(fMax.y, p.y);
    fEmpty = false;
}

void PF_BBox::AccumulateBBox(const PF_BBox& other)
{
    // Copies: the other box may be this one, whose corners the first point moves.
    const PF_Vector3 otherMin = other.fMin;
    const PF_Vector3 otherMax = other.fMax;
    AccumulatePoint(otherMin);
    AccumulatePoint(otherMax);
}

void PF_BBox::Normalize()
{
    // Both corners are copied first because fMax is computed from the old fMin. Corners 5 and 2 on
    // an axis become 2 and 5; an untouched axis becomes -1000000 to 1000000.
    const PF_Vector3 lo = fMin;
    const PF_Vector3 hi = fMax;
    fMin.Set(std::min({kEmptyExtent, lo.x, hi.x}), std::min({kEmptyExtent, lo.y, hi.y}),
             std::min({kEmptyExtent, lo.z, hi.z}));
    fMax.Set(std::max({-kEmptyExtent, lo.x, hi.x}), std::max({-kEmptyExtent, lo.y, hi.y}),
             std::max({-kEmptyExtent, lo.z, hi.z}));
    fEmpty = false;
}

bool PF_BBox::Contains(const PF_Vector3& p) const
{
    return fMin.x <= p.x && p.x <= fMax.x && fMin.y <= p.y && p.y <= fMax.y && fMin.z <= p.z && p.z <= fMax.z;
}

bool PF_BBox::Contains(const PF_Vector2& p) const
{
    return fMin.x <= p.x && p.x <= fMax.x && fMin.y <= p.y && p.y <= fMax.y;
}

float PF_BBox::MaxDimension() const
{
    const PF_Vector3 size = fMax - fMin;
    return std::max({size.x, size.y, size.z});
}

float PF_BBox::MinDimension() const
{
    const PF_Vector3 size = fMax - fMin;
    return std::min({size.x, size.y, size.z});
}

float PF_BBox::MaxDimension2D() const
{
    return std::max(fMax.x - fMin.x, fMax.y - fMin.y);
}

float PF_BBox::MinDimension2D() const
{
    return std::min(fMax.x - fMin.x, fMax.y - fMin.y);
}

PF_Vector3 PF_BBox::Center() const
{
    return (fMin + fMax) / 2.0f;
}

PF_Vector2 PF_BBox::Center2D() const
{
    return PF_Vector2((fMin.x + fMax.x) / 2.0f, (fMin.y + fMax.y) / 2.0f);
}
