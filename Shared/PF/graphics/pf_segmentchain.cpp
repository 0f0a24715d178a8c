#include "pf_segmentchain.h"

#include <algorithm>

void PF_ChainSegments(std::vector<PF_bezierSegment>& segments, PF_ChainOrder order)
{
    // Drawn from its other end; a profile stretch's fractions exchanged, so the
    // profile runs from the other end too.
    auto reverse = [](PF_bezierSegment& segment) {
        std::reverse(segment.pts, segment.pts + 4);
        std::reverse(segment.noisePts, segment.noisePts + 4);
        std::swap(segment.start, segment.end);
    };
    PF_ChainPieces(
        segments, order, 1e-12f, [](const PF_bezierSegment& s) { return s.pts[0]; },
        [](const PF_bezierSegment& s) { return s.pts[3]; }, reverse);
}
