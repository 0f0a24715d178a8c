/*
 * Encodes 20000 random intervals into memory and decodes them again, checking that each decoded
 * count falls inside its interval.
 */
#include <gtest/gtest.h>

#include "memory_streams.h"
#include "range/decoder.h"
#include "range/encoder.h"

#include <cstdint>
#include <random>
#include <vector>

using archive_test::string_input;
using archive_test::vector_output;

namespace {

TEST(ArchiveRangeCoder, ReproducesEveryIntervalSequence)
{
    struct step {
        std::uint32_t low, high, total;
        unsigned shift;  // 0: plain total
    };
    std::mt19937 rng(3);
    std::vector<step> steps;
    for (int i = 0; i < 20000; ++i) {
        step s {};
        if (rng() % 3 == 0) {
            // Shifts run from 1 to 15, for totals of 2 to 32768, which leaves 0 free to mark a
            // plain total.
            s.shift = 1 + rng() % 15;
            s.total = 1u << s.shift;
        } else {
            s.total = 1 + rng() % 32768;
        }
        s.low = rng() % s.total;
        // Keeps low < high <= total, so no interval is empty: total 10 and low 7 give a high of 8
        // to 10.
        s.high = s.low + 1 + rng() % (s.total - s.low);
        steps.push_back(s);
    }
    vector_output out;
    range::encoder encoder(out);
    encoder.begin();
    for (const step& s : steps) {
        if (s.shift)
            encoder.shift_encode(s.low, s.high, s.shift);
        else
            encoder.encode(s.low, s.high, s.total);
    }
    encoder.end();

    string_input in(out.text());
    range::decoder decoder(in);
    decoder.begin();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const step& s = steps[i];
        const std::uint32_t count = decoder.decode(s.total);
        ASSERT_GE(count, s.low) << "step " << i;
        ASSERT_LT(count, s.high) << "step " << i;
        // Must follow each decode with the encoder's interval, or every later count is wrong.
        decoder.update(s.low, s.high);
    }
}

}  // namespace
