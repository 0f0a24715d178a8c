/*
 * Adds up the keys of the channels a keying call would touch, and how many of those channels have
 * no key at the frame yet. The constructors choose the channels and hand them to Add, and the step
 * and byte counts are worked out from its totals.
 */
#include "curvekeycharge.h"

#include "animchannel.h"
#include "m_curve.h"
#include "m_point.h"
#include "pf_vector3.h"

namespace {

constexpr std::size_t kKeyBytes = sizeof(InterpSetting) + 2 * sizeof(PF_Vector3);

}  // namespace

CurveKeyCharge::CurveKeyCharge(const M_Curve* curve, int position, int frame)
{
    if (curve)
        AddPosition(curve, position, frame);
}

CurveKeyCharge::CurveKeyCharge(const M_Point* point, int frame)
{
    if (!point)
        return;
    Add(&point->fAnimPos, frame);
    for (int i = 0; i < point->CountCurves(); ++i) {
        // Stays -1 if the curve does not set it, and AddPosition then skips the curve.
        int position = -1;
        if (const M_Curve* curve = point->Curve(i, &position))
            AddPosition(curve, position, frame);
    }
}

CurveKeyCharge::CurveKeyCharge(const AnimChannel* channel, int frame)
{
    Add(channel, frame);
}

void CurveKeyCharge::AddPosition(const M_Curve* curve, int position, int frame)
{
    if (position < 0 || position >= curve->CountPoints())
        return;
    Add(curve->fCurvature[position].get(), frame);
    // Position 3 owns handles 6 and 7; the even one is the in-offset, counted again here for
    // StepsCorrectingEveryKey.
    fInOffsetKeys += curve->fOffsets[2 * position]->CountKeys();
    for (int handle = 2 * position; handle <= 2 * position + 1; ++handle) {
        Add(curve->fWeights[handle].get(), frame);
        Add(curve->fOffsets[handle].get(), frame);
    }
}

void CurveKeyCharge::Add(const AnimChannel* channel, int frame)
{
    if (!channel)
        return;
    ++fChannels;
    fKeys += channel->CountKeys();
    fNewKeys += channel->HasKey(frame) ? 0 : 1;
}

std::size_t CurveKeyCharge::Bytes() const
{
    // Five channels with two already keyed at the frame take 3 * kKeyBytes.
    return static_cast<std::size_t>(fNewKeys) * kKeyBytes;
}
