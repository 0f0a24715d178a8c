#pragma once
#include "cdt_index.h"

#include <cstddef>

namespace CDT {

// An undirected pair of vertex indices, stored with the smaller index first
// whatever order it was made from.
class Edge {
public:
    Edge(Index a, Index b) : m_low(a < b ? a : b), m_high(a < b ? b : a) { }

    Index low() const { return m_low; }
    Index high() const { return m_high; }

    bool operator==(const Edge& other) const = default;

private:
    Index m_low;
    Index m_high;
};

struct EdgeHash {
    std::size_t operator()(const Edge& edge) const noexcept;
};

} // namespace CDT
