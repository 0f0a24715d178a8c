#pragma once
// Indices of the triangulation's vertices and triangles.
#include <cstdint>

namespace CDT {

using Index = std::uint64_t;

// Stands for a missing triangle: the side of a triangle on the outer boundary.
inline constexpr Index noNeighbour = ~Index{0};

} // namespace CDT
