#pragma once
// The carry-less range encoder of PPMd variant I: 32-bit low and range, a byte
// leaves whenever the top byte of the interval is settled, and a range that
// falls below 2^15 is cut to the next 2^15 boundary so no carry ever reaches a
// byte already written.
#include <cstdint>

#include "nio/filter_output.h"

namespace range {

class encoder : public nio::filter_output {
public:
    explicit encoder(nio::output& sink) : filter_output(sink) {}

    void begin() override;
    // Narrows to [low_count, high_count) of total; total at most 2^15.
    void encode(std::uint32_t low_count, std::uint32_t high_count, std::uint32_t total);
    // The same with a total of 2^shift, shift at most 15.
    void shift_encode(std::uint32_t low_count, std::uint32_t high_count, unsigned shift);
    void end() override;  // the last 4 bytes of low, most significant first

private:
    void normalize();

    std::uint32_t _low = 0;
    std::uint32_t _range = 0xFFFFFFFFu;
};

}  // namespace range
