#pragma once
#include "pf_graphics.h"  // PF_bezierSegment

#include <vector>

// Which later segment follows one in a chain: the first starting where it ends
// or else the first ending there; or the first doing either, a start winning
// over an end of the same segment.
enum class PF_ChainOrder { StartsBeforeEnds, FirstMeeting };

// Puts recorded segments in outline order: each is followed by the later
// segment `order` picks, one found by its end turned round; the first stays
// first. Ends meet within a millionth of a unit. The segments are found through
// grids of their ends, so shuffled ones take no longer than ordered ones.
void PF_ChainSegments(std::vector<PF_bezierSegment>& segments,
                      PF_ChainOrder order = PF_ChainOrder::StartsBeforeEnds);
