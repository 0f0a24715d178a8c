#pragma once
#include "pf_endgrid.h"
#include "pf_graphics.h"  // PF_bezierSegment

#include <utility>
#include <vector>

// Which later piece follows one in a chain: the first starting where it ends
// or else the first ending there; or the first doing either, a start winning
// over an end of the same piece.
enum class PF_ChainOrder { StartsBeforeEnds, FirstMeeting };

// Puts recorded segments in outline order: each is followed by the later
// segment `order` picks, one found by its end turned round; the first stays
// first. Ends meet within a millionth of a unit.
void PF_ChainSegments(std::vector<PF_bezierSegment>& segments,
                      PF_ChainOrder order = PF_ChainOrder::StartsBeforeEnds);

// The same for any pieces: first(piece) and last(piece) are its ends,
// reverse(piece) turns it round, and ends meet when their squared distance is
// below meetSquared. The pieces are found through grids of their ends, so
// shuffled ones take no longer than ordered ones.
template <typename Piece, typename First, typename Last, typename Reverse>
void PF_ChainPieces(std::vector<Piece>& pieces, PF_ChainOrder order, float meetSquared, First first, Last last,
                    Reverse reverse)
{
    PF_EndGrid starts(meetSquared), ends(meetSquared);
    auto enter = [&](size_t k) {
        starts.Insert(first(pieces[k]), k);
        ends.Insert(last(pieces[k]), k);
    };
    auto withdraw = [&](size_t k) {
        starts.Erase(first(pieces[k]), k);
        ends.Erase(last(pieces[k]), k);
    };
    for (size_t k = 1; k < pieces.size(); ++k)
        enter(k);
    for (size_t d = 0; d + 1 < pieces.size(); ++d) {
        const PF_Vector2 end = last(pieces[d]);
        const size_t starting = starts.First(end);
        const size_t ending = order == PF_ChainOrder::FirstMeeting || starting == PF_EndGrid::kNone
                                  ? ends.First(end)
                                  : PF_EndGrid::kNone;
        const bool reversed = ending < starting;
        const size_t found = reversed ? ending : starting;
        withdraw(d + 1);
        if (found == PF_EndGrid::kNone)
            continue;
        if (found != d + 1) {
            withdraw(found);
            std::swap(pieces[d + 1], pieces[found]);
            enter(found);
        }
        if (reversed)
            reverse(pieces[d + 1]);
    }
}
