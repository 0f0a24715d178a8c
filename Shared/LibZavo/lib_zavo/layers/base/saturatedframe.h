#pragma once

#include <algorithm>
#include <climits>

// Frames and timing offsets from documents and scripts may lie anywhere in the
// int range: their sums are formed in 64 bits and held to that range.
inline int Saturated(long long frame)
{
    return static_cast<int>(std::clamp<long long>(frame, INT_MIN, INT_MAX));
}
