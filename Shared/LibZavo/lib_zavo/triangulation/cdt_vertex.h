#pragma once
#include "cdt_index.h"
#include "cdt_v2d.h"

#include <vector>

namespace CDT {

struct Vertex {
    V2d position;
    // Each live triangle with this corner, once, in the order it was added.
    // Point-location walks start from the first entry.
    std::vector<Index> incidentTriangles;
};

} // namespace CDT
