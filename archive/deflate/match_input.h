#pragma once
// What the deflate compressor asks of a matcher: the next literal or match,
// and access to the input bytes still held for stored blocks.
#include <cstddef>
#include <cstdint>

namespace deflate {

// One step of a parse: a literal or a match.
struct symbol {
    std::uint32_t distance_minus_1;  // of a match
    std::uint16_t length;            // 1 for a literal, 3 or more for a match
    unsigned char literal;
};

class match_input {
public:
    virtual ~match_input() = default;
    virtual void init() = 0;
    // 1 for a literal (in literal), a match length of 3 or more (distance - 1
    // in distance), or 0 at the end of the input.
    virtual unsigned longest_match(std::uint32_t& distance, unsigned char& literal) = 0;
    // True when no literal or match is left; may read on to find out.
    virtual bool ended() = 0;
    // Copies bytes [stream_offset, stream_offset + n) when still held; false otherwise.
    virtual bool bytes_at(std::uint64_t stream_offset, std::size_t n, unsigned char* out) const = 0;
    virtual void set_literal_costs(const unsigned char*) {}
    virtual void set_distance_costs(const unsigned char*) {}
    virtual bool steps_pending() const { return false; }  // a parser still handing out a plan
};

}  // namespace deflate
