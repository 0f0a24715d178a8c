#pragma once
#include "cdt_index.h"

#include <array>

namespace CDT {

// Corners run counterclockwise; neighbour i lies across the side from corner i
// to corner (i + 1) mod 3, or is noNeighbour on the outer boundary.
struct Triangle {
    std::array<Index, 3> vertexIndices{noNeighbour, noNeighbour, noNeighbour};
    std::array<Index, 3> neighbourIndices{noNeighbour, noNeighbour, noNeighbour};
};

} // namespace CDT
