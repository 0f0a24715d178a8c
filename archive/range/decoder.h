#pragma once
// The decoder of the carry-less range coder (see range/encoder.h). A stream cut
// short reads as a few zero bytes, as an encoder that flushed fewer bytes would
// leave it; beyond those, reading on is a data error.
#include <cstdint>

#include "nio/filter_input.h"

namespace range {

class decoder : public nio::filter_input {
public:
    explicit decoder(nio::input& source) : filter_input(source) {}

    void begin() override;  // reads the first 4 code bytes
    // The count the code points at, for a total of at most 2^15.
    std::uint32_t decode(std::uint32_t total);
    // Narrows to [low_count, high_count) of the total given to decode.
    void update(std::uint32_t low_count, std::uint32_t high_count);

private:
    std::uint32_t next_byte();
    void normalize();

    std::uint32_t _low = 0;
    std::uint32_t _range = 0xFFFFFFFFu;
    std::uint32_t _code = 0;
    unsigned _missing = 0;  // bytes read past the end of the source
};

}  // namespace range
