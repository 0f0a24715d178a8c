/*
 * Rebuilds the remembered segment of key k when Value finds none made from the present keys, then
 * samples it.
 */
#include "smoothsegmentcache.h"

#include "pf_vector2.h"

float SmoothSegmentCache::Refill(const int* when, const float* vals, int k, int capacity, int frame)
{
    if (k >= fCount) {
        fCount = capacity > k ? capacity : k + 1;
        // The old entries are dropped, not copied; each is rebuilt when next sampled.
        fSegments = std::make_unique<Segment[]>(static_cast<size_t>(fCount));
    }
    Segment& segment = fSegments[k];
    // With k = 3 this copies keys 2 to 5, so p[1] and p[2] are the segment's ends.
    std::memcpy(segment.when, when + k - 1, sizeof segment.when);
    std::memcpy(segment.vals, vals + k - 1, sizeof segment.vals);
    PF_Vector2 p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = PF_Vector2(static_cast<float>(segment.when[i]), segment.vals[i]);
    PF_Math::SplineInterp4Controls(p[0], p[1], p[2], p[3], segment.c1, segment.c2);
    segment.x0 = p[1].x;
    segment.span = p[2].x - p[1].x;
    return segment.ValueAt(frame);
}
