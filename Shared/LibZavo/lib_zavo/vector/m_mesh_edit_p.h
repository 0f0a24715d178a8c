#pragma once
// Small helpers shared by the mesh editing files (adding, deleting, ordering).
// Internal to the model library.

#include "m_point.h"

#include <cmath>

namespace mesh_edit {

// Smoothness, weights and offsets closer than this to a value count as that value.
constexpr float kZero = 1e-6f;

inline bool IsZero(float v)
{
    return std::fabs(v) < kZero;
}

// Index of the point's entry for position `position` of curve `curve`, -1 when absent.
inline int CurveEntry(const M_Point* point, int curve, int position)
{
    for (int e = 0; e < point->fNumCurves; ++e) {
        if (point->fCurveIDs[e] == curve && point->fCurvePointIndices[e] == position)
            return e;
    }
    return -1;
}

// Changes the point's entry (curve, from) into (newCurve, to); false when absent.
inline bool MoveCurveEntry(M_Point* point, int curve, int from, int newCurve, int to)
{
    const int e = CurveEntry(point, curve, from);
    if (e < 0)
        return false;
    point->fCurveIDs[e] = newCurve;
    point->fCurvePointIndices[e] = to;
    return true;
}

// Keys the channel at `frame` and, when that is not frame 0, drops its key at 0,
// so an edit made at a later frame leaves a single key there.
template <class Channel, class Value>
void KeyAtFrameOnly(Channel& channel, int frame, Value value)
{
    channel.SetValue(frame, value);
    if (frame != 0)
        channel.DeleteKey(0);
}

}  // namespace mesh_edit
