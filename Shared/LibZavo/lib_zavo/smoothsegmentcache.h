#pragma once
#include "pf_math.h"

#include <cstring>
#include <memory>

// The control values of a float channel's smooth segments, kept for channels that
// are sampled at many frames (curve drawing, exports, scripts), so that a sample
// costs the cubic alone. Each entry holds the four keys it was made from and
// serves only while they are unchanged, so edits of the key arrays, by whatever
// route, need not reach it. A copy starts empty.
class SmoothSegmentCache {
public:
    SmoothSegmentCache() = default;
    SmoothSegmentCache(const SmoothSegmentCache&) {}
    SmoothSegmentCache& operator=(const SmoothSegmentCache&) { return *this; }

    // PF_Math::SplineInterp4 at `frame` between keys k and k + 1, shaped by keys
    // k - 1 and k + 2, which must exist; the same numbers. `when` and `vals` are
    // the channel's key arrays of `capacity` slots.
    float Value(const int* when, const float* vals, int k, int capacity, int frame)
    {
        if (k < fCount && fSegments[k].MadeFrom(when + k - 1, vals + k - 1)) [[likely]]
            return fSegments[k].ValueAt(frame);
        return Refill(when, vals, k, capacity, frame);
    }

private:
    // Zero-filled, an entry is right for four keys at frame 0 holding 0.
    struct Segment {
        int when[4];
        float vals[4];
        float x0;    // key k's frame
        float span;  // to key k + 1
        float c1;
        float c2;

        bool MadeFrom(const int* keyWhen, const float* keyVals) const
        {
            return std::memcmp(when, keyWhen, sizeof when) == 0 && std::memcmp(vals, keyVals, sizeof vals) == 0;
        }

        float ValueAt(int frame) const
        {
            const float u = (static_cast<float>(frame) - x0) / span;
            return PF_Math::SplineInterp4Cubic(u, vals[1], c1, c2, vals[2]);
        }
    };

    // Out of line, and a tail call, so that the remembered case keeps no registers.
    float Refill(const int* when, const float* vals, int k, int capacity, int frame);

    std::unique_ptr<Segment[]> fSegments;
    int fCount = 0;
};
