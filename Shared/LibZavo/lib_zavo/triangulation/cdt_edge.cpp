#include "cdt_edge.h"

#include <algorithm>
#include <cstdint>

namespace CDT {

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t k)
{
    return h ^ (k + 0x9e3779b9u + (h << 6) + (h >> 2));
}

} // namespace

std::size_t EdgeHash::operator()(const Edge& edge) const noexcept
{
    // Taking the smaller of both orders keeps the hash symmetric in the two ends.
    const std::uint64_t lowFirst = Mix(Mix(0, edge.low()), edge.high());
    const std::uint64_t highFirst = Mix(Mix(0, edge.high()), edge.low());
    return static_cast<std::size_t>(std::min(lowFirst, highFirst));
}

} // namespace CDT
