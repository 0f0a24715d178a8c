#pragma once
// Small helpers shared by the mesh editing files (adding, deleting, ordering).
// Internal to the model library.

#include "m_curve.h"
#include "m_point.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

// Appends a slot whose five channels hold `source`'s values of position `k`
// at `frame`, keyed both there and at frame 0.
inline void AppendCopiedSlot(M_Curve& target, M_Curve& source, int k, int frame)
{
    const int slot = target.fNumPoints;
    if (slot >= target.fPointCapacity)
        target.ExpandPointList(std::max(slot, 1));
    auto copyOf = [frame](AnimVal& from) {
        const float value = from.GetValue(frame);
        auto channel = std::make_unique<AnimVal>();
        channel->SetValue(0, value);
        channel->SetCurFrame(frame, kMuteHonoured);
        channel->SetValue(frame, value);
        return channel;
    };
    target.fCurvature[slot] = copyOf(*source.fCurvature[k]);
    for (int side = 0; side < 2; ++side) {
        target.fWeights[2 * slot + side] = copyOf(*source.fWeights[2 * k + side]);
        target.fOffsets[2 * slot + side] = copyOf(*source.fOffsets[2 * k + side]);
    }
    target.fPointIDs[slot] = source.fPointIDs[k];
    target.fSegmentOn[slot] = source.fSegmentOn[k];
    target.fSegmentLengths[slot] = 0.0f;
    target.fNumPoints = slot + 1;
    target.fCurveLength = -1.0f;
}

// Appends position `k` of `source` with its channels, which leave `source`.
inline void AppendMovedSlot(M_Curve& target, M_Curve& source, int k)
{
    const int slot = target.fNumPoints;
    if (slot >= target.fPointCapacity)
        target.ExpandPointList(std::max(slot, 1));
    target.fCurvature[slot] = std::move(source.fCurvature[k]);
    for (int side = 0; side < 2; ++side) {
        target.fWeights[2 * slot + side] = std::move(source.fWeights[2 * k + side]);
        target.fOffsets[2 * slot + side] = std::move(source.fOffsets[2 * k + side]);
    }
    target.fPointIDs[slot] = source.fPointIDs[k];
    target.fSegmentOn[slot] = source.fSegmentOn[k];
    target.fSegmentLengths[slot] = 0.0f;
    target.fNumPoints = slot + 1;
    target.fCurveLength = -1.0f;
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
