#pragma once
// A secondary escape estimation context: an adaptive estimate of the escape
// frequency, kept as a scaled sum that halves its adaptation speed over time.
#include <cstdint>

namespace ppmdi {

struct see2_context {
    static constexpr unsigned period_bits = 7;

    std::uint16_t summ = 0;
    std::uint8_t shift = 0;
    std::uint8_t count = 0;

    // The estimate, taken out of the sum; at least 1.
    unsigned mean()
    {
        unsigned r = summ >> shift;
        summ = static_cast<std::uint16_t>(summ - r);
        return r + (r == 0);
    }
    void update()
    {
        if (shift < period_bits && --count == 0) {
            summ = static_cast<std::uint16_t>(summ << 1);
            count = static_cast<std::uint8_t>(3 << shift++);
        }
    }
};

}  // namespace ppmdi
