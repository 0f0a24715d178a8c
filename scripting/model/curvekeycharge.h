#pragma once

#include <cstddef>

class AnimChannel;
class M_Curve;
class M_Point;

// What a script call that keys the handle channels of curve positions makes:
// at most a key on each of their channels that has none at the frame. An
// untrusted script is charged for it before the call, as the channel calls
// charge for one channel.
class CurveKeyCharge {
public:
    // The curvature, both weights and both offsets of `position` on `curve`;
    // nothing for a position outside the curve.
    CurveKeyCharge(const M_Curve* curve, int position, int frame);
    // Those of the point on every curve through it, and its position channel.
    CurveKeyCharge(const M_Point* point, int frame);
    // One channel.
    CurveKeyCharge(const AnimChannel* channel, int frame);

    // Each channel's keys are searched, and moved to make room.
    long long Steps() const { return 16 + 4 * fChannels + fKeys / 4; }
    // Steps() of a call that then corrects the handle angles at every key of
    // the positions' in-offset channels: at each, both offsets are searched,
    // read, turned and written back.
    long long StepsCorrectingEveryKey() const { return Steps() + 64 * fInOffsetKeys; }
    std::size_t Bytes() const;

private:
    void AddPosition(const M_Curve* curve, int position, int frame);
    void Add(const AnimChannel* channel, int frame);

    long long fChannels = 0;
    long long fKeys = 0;
    long long fNewKeys = 0;
    long long fInOffsetKeys = 0;
};
