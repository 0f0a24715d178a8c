#include "pf_segmentchain.h"

#include "pf_endgrid.h"

#include <algorithm>
#include <utility>

namespace {

// Ends of one outline meet within a millionth of a unit.
constexpr float kSegmentsMeet = 1e-12f;

// Drawn from its other end; a profile stretch's fractions exchanged, so the
// profile runs from the other end too.
void Reverse(PF_bezierSegment& segment)
{
    std::reverse(segment.pts, segment.pts + 4);
    std::reverse(segment.noisePts, segment.noisePts + 4);
    std::swap(segment.start, segment.end);
}

// The segments not yet chained, found by where they start and where they end.
class Unchained {
public:
    explicit Unchained(std::vector<PF_bezierSegment>& segments) : fSegments(segments)
    {
        for (size_t k = 1; k < segments.size(); ++k)
            Enter(k);
    }
    void Enter(size_t k)
    {
        fStarts.Insert(fSegments[k].pts[0], k);
        fEnds.Insert(fSegments[k].pts[3], k);
    }
    void Withdraw(size_t k)
    {
        fStarts.Erase(fSegments[k].pts[0], k);
        fEnds.Erase(fSegments[k].pts[3], k);
    }
    size_t FirstStartingAt(PF_Vector2 p) const { return fStarts.First(p); }
    size_t FirstEndingAt(PF_Vector2 p) const { return fEnds.First(p); }

private:
    std::vector<PF_bezierSegment>& fSegments;
    PF_EndGrid fStarts{kSegmentsMeet};
    PF_EndGrid fEnds{kSegmentsMeet};
};

}  // namespace

void PF_ChainSegments(std::vector<PF_bezierSegment>& segments, PF_ChainOrder order)
{
    Unchained unchained(segments);
    for (size_t d = 0; d + 1 < segments.size(); ++d) {
        const PF_Vector2 end = segments[d].pts[3];
        const size_t starting = unchained.FirstStartingAt(end);
        const size_t ending = order == PF_ChainOrder::FirstMeeting || starting == PF_EndGrid::kNone
                                  ? unchained.FirstEndingAt(end)
                                  : PF_EndGrid::kNone;
        const bool reversed = ending < starting;
        const size_t found = reversed ? ending : starting;
        unchained.Withdraw(d + 1);
        if (found == PF_EndGrid::kNone)
            continue;
        if (found != d + 1) {
            unchained.Withdraw(found);
            std::swap(segments[d + 1], segments[found]);
            unchained.Enter(found);
        }
        if (reversed)
            Reverse(segments[d + 1]);
    }
}
