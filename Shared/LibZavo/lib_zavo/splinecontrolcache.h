#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "pf_math.h"

// The cubics of a float channel's smooth segments, each remembered with a window
// of four keys' frames and values that holds every key it was computed from (the
// key before the segment, its own two, the key after it) and with where that
// window starts (which tells which of those keys exist). A record is used only
// while its window reads the same from the same start, so the cache needs no
// notice of edits, however the key arrays were written.
class SplineControlCache {
public:
    static constexpr int kWindow = 4;

    struct Segment {
        int start;
        int when[kWindow];
        float values[kWindow];
        PF_Math::SplineCubic cubic;

        // Whether the window of the arrays from key `first` on is the one this
        // record was made from. Compared as bytes, so that a changed NaN or sign of
        // zero counts as a change.
        bool Holds(const int* frames, const float* values, int first) const
        {
            return start == first && std::memcmp(frames + first, when, sizeof when) == 0 &&
                   std::memcmp(values + first, this->values, sizeof this->values) == 0;
        }

        void Remember(const int* frames, const float* values, int first)
        {
            start = first;
            frames += first;
            values += first;
            std::memcpy(when, frames, sizeof when);
            std::memcpy(this->values, values, sizeof this->values);
        }
    };

    // The first key of the window for the segment from key k: the key before it,
    // moved inwards at the ends of the channel. Needs at least kWindow keys.
    static int WindowStart(int k, int numKeys)
    {
        const int start = k > 0 ? k - 1 : 0;
        return start < numKeys - kWindow ? start : numKeys - kWindow;
    }

    SplineControlCache() = default;
    // A copy starts empty: its records would only be checked against other keys.
    SplineControlCache(const SplineControlCache&) {}
    SplineControlCache& operator=(const SplineControlCache&) { return *this; }

    // The record of the segment from key `k`, or null when the cache has none yet.
    Segment* Find(int k) const { return k < fCount ? &fSegments[k] : nullptr; }
    // The record of the segment from key `k`, made for a channel of `numKeys` keys.
    // A new record holds no window: its frames are equal, which keys' never are.
    Segment& Make(int k, int numKeys);

private:
    std::unique_ptr<Segment[]> fSegments;
    int fCount = 0;
};
