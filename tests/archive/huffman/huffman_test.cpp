/*
 * Checks both ends of the Huffman code: the decoder's refusal of code length sets that do not
 * describe a usable code, and the encoder's length-limited codes for extreme frequencies. For the
 * encoder, each case goes through init, begin, count and make_tree in that order, and the
 * resulting lengths are then tested for validity, for order by frequency and for cost. The cost is
 * held against floor_raising_cost, which builds a code by a separate and simpler method, so a
 * mistake in the encoder's limiter is not repeated in the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "basic/exception.h"
#include "huffman/decoder.h"
#include "huffman/encoder.h"

namespace {

// One alphabet with its frequencies: symbols is the alphabet's size and longest the largest code
// length allowed, in bits.
struct frequency_case {
    const char* name;
    unsigned symbols;
    unsigned longest;
    std::vector<std::uint32_t> counts;  // the first symbols' counts; the rest are 0
};

// The first n Fibonacci numbers, then tail_count copies of tail. Up to 47 terms fit in 32 bits,
// and the largest case here uses 45.
std::vector<std::uint32_t> fibonacci(unsigned n, std::uint32_t tail = 0, unsigned tail_count = 0)
{
    std::vector<std::uint32_t> f = {1, 1};
    while (f.size() < n) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
    // Matters for n below 2, where the two starting terms are already too many.
    f.resize(n);
    f.insert(f.end(), tail_count, tail);
    return f;
}

// A valid code within the limit built without the encoder's limiter: plain Huffman
// lengths over counts raised to a floor that doubles until the tree is shallow enough.
std::uint64_t floor_raising_cost(const std::vector<std::uint32_t>& counts, unsigned longest)
{
    // Floor 1 leaves the counts alone. The loop ends because, once the floor reaches the largest
    // count, all weights are equal and the tree is balanced: 286 symbols then need 9 bits, under
    // the limit of 15.
    for (std::uint64_t floor = 1;; floor *= 2) {
        // Each node is a weight and the symbols below it; no tree links are needed to find depths.
        std::vector<std::pair<std::uint64_t, std::vector<unsigned>>> nodes;
        for (unsigned s = 0; s < counts.size(); ++s)
            if (counts[s]) nodes.push_back({std::max<std::uint64_t>(counts[s], floor), {s}});
        std::vector<unsigned> depth(counts.size(), 0);
        while (nodes.size() > 1) {
            // Heaviest first, so the two lightest nodes are taken off the back.
            std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            auto a = nodes.back();
            nodes.pop_back();
            auto b = nodes.back();
            nodes.pop_back();
            // Joining two nodes puts their symbols one level deeper.
            for (unsigned s : a.second) ++depth[s];
            for (unsigned s : b.second) ++depth[s];
            a.second.insert(a.second.end(), b.second.begin(), b.second.end());
            nodes.push_back({a.first + b.first, a.second});
        }
        if (*std::max_element(depth.begin(), depth.end()) <= longest) {
            std::uint64_t cost = 0;
            // Uses the true counts, not the raised ones, so that the sum compares with the
            // encoder's cost.
            for (unsigned s = 0; s < counts.size(); ++s) cost += std::uint64_t(counts[s]) * depth[s];
            return cost;
        }
    }
}

TEST(ArchiveHuffman, CodeLengthSetsAreCheckedForCompleteness)
{
    huffman::decoder<19, 15, 8> d;
    // A lone code of length 1 fills half the code space but is accepted; the zeros mark unused
    // symbols.
    unsigned char single[19] = {1};
    EXPECT_NO_THROW(d.construct(single, 19));
    // 1/2 + 1/2 + 1/4 is more than the whole code space.
    unsigned char over[19] = {1, 1, 2};
    try {
        d.construct(over, 19);
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "invalid Huffman codeword size set");
    }
    // 1/2 + 1/4 leaves a quarter of the code space without a symbol.
    unsigned char incomplete[19] = {1, 2};
    try {
        d.construct(incomplete, 19);
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "incomplete Huffman codeword size set");
    }
    unsigned char too_long[19] = {16};
    try {
        d.construct(too_long, 19);
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "Huffman codeword is too long");
    }
}

}  // namespace

// Fibonacci counts make the deepest Huffman trees, far past every limit; the
// limited code must fill the code space exactly, keep more frequent symbols no
// longer than rarer ones, and cost no more than a simple valid alternative.
TEST(ArchiveHuffman, LimitedCodesAreCompleteForAnyFrequencies)
{
    // Unlimited, n Fibonacci counts give a tree n - 1 deep: 16 of them just fit 15 bits, while 9
    // need 8 bits and pass the limit of 7 by one.
    const frequency_case cases[] = {
        {"literals, 20 Fibonacci counts", 286, 15, fibonacci(20)},
        {"literals, 40 Fibonacci counts and 246 ones", 286, 15, fibonacci(40, 1, 246)},
        {"literals, 45 Fibonacci counts and 200 large", 286, 15, fibonacci(45, 100000, 200)},
        {"distances, 30 Fibonacci counts", 50, 15, fibonacci(30)},
        {"distances, 16 Fibonacci counts", 50, 15, fibonacci(16)},
        {"code lengths, 19 Fibonacci counts", 19, 7, fibonacci(19)},
        {"code lengths, 9 Fibonacci counts", 19, 7, fibonacci(9)},
        {"code lengths, 8 Fibonacci counts then 11 ones", 19, 7, fibonacci(8, 1, 11)},
        {"equal counts", 286, 15, std::vector<std::uint32_t>(286, 7)},
        {"two symbols", 19, 7, {0, 0, 5, 9}},
    };
    for (const frequency_case& c : cases) {
        SCOPED_TRACE(c.name);
        huffman::encoder encoder;
        encoder.init(c.symbols, nullptr, 0, c.longest);
        encoder.begin();
        std::vector<std::uint32_t> counts(c.symbols, 0);
        // Reversed, so that the rarest symbols are not simply the first ones.
        for (unsigned i = 0; i < c.counts.size(); ++i) counts[c.symbols - 1 - i] = c.counts[i];
        // Symbols with count 0 are never reported, and must come out with length 0.
        for (unsigned s = 0; s < c.symbols; ++s)
            if (counts[s]) encoder.count(s, counts[s]);
        ASSERT_NO_THROW(encoder.make_tree());

        // With a limit of 7, a code of length 1 adds 64, so two of them reach exactly 128, a full
        // code space.
        std::uint64_t kraft = 0;  // in units of 2^-longest
        std::uint64_t cost = 0;
        for (unsigned s = 0; s < c.symbols; ++s) {
            unsigned length = encoder.length(s);
            EXPECT_LE(length, c.longest);
            EXPECT_EQ(length != 0, counts[s] != 0) << "symbol " << s;
            if (length) kraft += std::uint64_t(1) << (c.longest - length);
            cost += std::uint64_t(counts[s]) * length;
            // Symbols with equal counts may differ in length, so just strictly larger counts are
            // compared.
            for (unsigned t = 0; t < c.symbols; ++t)
                if (counts[t] && counts[s] > counts[t]) {
                    EXPECT_LE(length, encoder.length(t));
                }
        }
        EXPECT_EQ(kraft, std::uint64_t(1) << c.longest);
        EXPECT_EQ(encoder.cost(), cost);
        // The reference is valid but not always the cheapest, hence at most and not equal.
        EXPECT_LE(cost, floor_raising_cost(counts, c.longest));
    }
}
