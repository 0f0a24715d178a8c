#pragma once
#include "pf_math.h"

#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    struct alignas(16) Segment {
        int when[4];
        float vals[4];
        float x0;    // key k's frame
        float span;  // to key k + 1
        float c1;
        float c2;

        // Bit for bit, so that a key of -0 or NaN is a change like any other.
        bool MadeFrom(const int* keyWhen, const float* keyVals) const
        {
#if defined(__SSE2__)
            const __m128i sameWhen = _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(when)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(keyWhen)));
            const __m128i sameVals = _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(vals)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(keyVals)));
            return _mm_movemask_epi8(_mm_and_si128(sameWhen, sameVals)) == 0xFFFF;
#else
            return std::memcmp(when, keyWhen, sizeof when) == 0 && std::memcmp(vals, keyVals, sizeof vals) == 0;
#endif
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
