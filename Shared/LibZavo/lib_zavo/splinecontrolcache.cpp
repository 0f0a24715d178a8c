/*
 * Grows the segment records on demand by moving them to a larger array, so a reference from an
 * earlier call may go stale.
 */
#include "splinecontrolcache.h"

#include <algorithm>

SplineControlCache::Segment& SplineControlCache::Make(int k, int numKeys)
{
    if (k >= fCount) {
        const int count = std::max(k + 1, numKeys);
        // make_unique zero-fills the new records, which gives them the equal frames that match no
        // real window.
        auto grown = std::make_unique<Segment[]>(static_cast<std::size_t>(count));
        std::copy(fSegments.get(), fSegments.get() + fCount, grown.get());
        fSegments = std::move(grown);
        fCount = count;
    }
    return fSegments[k];
}
