#pragma once
// The block sorter of bzip2: sorts the rotations of a block and gives the
// last column. Buffers are kept between blocks and only grow.
#include <cstdint>
#include <vector>

namespace bwt {

class transform {
public:
    // Writes the last column to output (length bytes) and returns the rank of the rotation starting at 0.
    std::uint32_t sort(const unsigned char* block, std::uint32_t length, unsigned char* output);

private:
    std::vector<std::uint32_t> _order, _next_order, _class, _next_class, _count;
};

}  // namespace bwt
