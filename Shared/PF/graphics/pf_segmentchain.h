#pragma once
#include "pf_graphics.h"  // PF_bezierSegment

#include <vector>

// Puts recorded segments in outline order: after each comes the first later one
// starting where it ends or else the first ending there, turned round; the
// first stays first. Ends meet within a millionth of a unit. The segments are
// found through grids of their ends, so shuffled ones take no longer than
// ordered ones.
void PF_ChainSegments(std::vector<PF_bezierSegment>& segments);
