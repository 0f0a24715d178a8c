#include <gtest/gtest.h>

#include <string>

#include "memory_streams.h"
#include "basic/exception.h"
#include "pk/dcl_input.h"
#include "pk/implode_input.h"
#include "pk/reduce_input.h"
#include "pk/shrink_input.h"

using archive_test::string_input;

namespace {

// Packs values least significant bit first, as the old zip methods store them.
class bit_writer {
public:
    void put(unsigned value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (_used == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (1 << _used));
            _used = (_used + 1) % 8;
        }
    }
    std::string bytes;

private:
    int _used = 0;
};

std::string expand(const std::string& compressed, int factor, std::uint64_t size)
{
    string_input source(compressed);
    pk::reduce_input in(source, factor, size);
    in.begin();
    std::string out;
    char buf[100];
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) out.append(buf, n);
    in.end();
    return out;
}

// Follower sets in stored order (byte 255 first); sets maps a byte to its followers.
void put_follower_sets(bit_writer& w, const std::string& zero_followers = "")
{
    for (int c = 255; c >= 0; --c) {
        std::string set = c == 0 ? zero_followers : "";
        w.put(static_cast<unsigned>(set.size()), 6);
        for (char f : set) w.put(static_cast<unsigned char>(f), 8);
    }
}

}  // namespace

TEST(ArchiveLegacy, ReducePlainBytesEscapesAndCopies)
{
    bit_writer w;
    put_follower_sets(w);
    for (unsigned byte : {65u, 66u, 144u, 0u, 67u}) w.put(byte, 8);
    for (unsigned byte : {144u, 1u, 3u}) w.put(byte, 8);  // length 1 + 3 from 4 back
    for (unsigned byte : {144u, 2u, 19u}) w.put(byte, 8);  // length 2 + 3 from 20 back: before the first byte
    EXPECT_EQ(expand(w.bytes, 1, 13), std::string("AB\x90" "CAB\x90" "C") + std::string(5, '\0'));
}

TEST(ArchiveLegacy, ReduceFollowerSetsAndLongLengths)
{
    bit_writer w;
    put_follower_sets(w, "xy");
    w.put(0, 1), w.put(1, 1);  // from byte 0's set (1 bit for two followers): "y"
    w.put(1, 8);               // 'y' has no followers: 8 plain bits follow ('\x01')
    for (unsigned byte : {97u, 98u}) w.put(byte, 8);
    for (unsigned byte : {144u, 0x1Fu, 10u, 3u}) w.put(byte, 8);  // factor 4: length 15 + 10 + 3 from 256 + 3 + 1 back
    std::string expected = "y\x01" "ab";
    expected += std::string(256, '\0').substr(0, 28);
    std::string out = expand(w.bytes, 4, 4 + 28);
    EXPECT_EQ(out.size(), 32u);
    EXPECT_EQ(out, expected);
}

// Bits past the end are an error, not zeros to decode up to the recorded size:
// a few hundred bytes claiming gigabytes must stop at once.
TEST(ArchiveLegacy, ReduceStopsAtTheSizeOrWithAnErrorAtTheEndOfItsData)
{
    bit_writer w;
    put_follower_sets(w);
    w.put('z', 8);
    EXPECT_EQ(expand(w.bytes, 2, 1), "z");
    for (std::uint64_t claimed : {2ull, 5000ull, 4000000000ull}) {
        SCOPED_TRACE(claimed);
        try {
            expand(w.bytes, 2, claimed);
            FAIL();
        } catch (const basic::algorithm_exception& e) {
            EXPECT_STREQ(e.what(), "reduce data ends before the entry's size");
        }
    }
    EXPECT_EQ(expand("", 3, 0), "");
}

namespace {

std::string explode(const std::string& compressed, std::uint64_t limit = 1 << 20)
{
    string_input source(compressed);
    pk::dcl_input in(source, limit);
    in.begin();
    std::string out;
    char buf[100];
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) out.append(buf, n);
    in.end();
    return out;
}

std::string explode_failure(const std::string& compressed, std::uint64_t limit = 1 << 20)
{
    try {
        explode(compressed, limit);
    } catch (const basic::algorithm_exception& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace

TEST(ArchiveLegacy, DclDecodesThePublishedSample)
{
    const std::string sample("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8);
    EXPECT_EQ(explode(sample), "AIAIAIAIAIAIA");
    EXPECT_EQ(explode_failure(sample, 12), "dcl data is longer than its entry");
}

TEST(ArchiveLegacy, DclHeaderAndDamage)
{
    EXPECT_EQ(explode_failure(std::string("\x02\x04", 2)), "bad dcl literal flag byte");
    EXPECT_EQ(explode_failure(std::string("\x00\x07", 2)), "bad dcl window size flag byte");
    EXPECT_EQ(explode_failure(std::string("\x00\x04\x82\x24", 4)), "dcl data ends before its end code");
    EXPECT_EQ(explode_failure(std::string("\x00\x06", 2)), "dcl data ends before its end code");
    // A copy as the very first token reaches before the first byte.
    EXPECT_EQ(explode_failure(std::string("\x00\x04\xff\xff\xff\x00", 6)), "dcl distance reaches before the first byte");
}

namespace {

std::string unshrink(const std::string& compressed, std::uint64_t size)
{
    string_input source(compressed);
    pk::shrink_input in(source, size);
    in.begin();
    std::string out;
    char buf[100];
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) out.append(buf, n);
    in.end();
    return out;
}

std::string unshrink_failure(const std::string& compressed, std::uint64_t size)
{
    try {
        unshrink(compressed, size);
    } catch (const basic::algorithm_exception& e) {
        return e.what();
    }
    return "no failure";
}

std::string codes(std::initializer_list<unsigned> values, int width = 9)
{
    bit_writer w;
    for (unsigned v : values) w.put(v, width);
    return w.bytes;
}

}  // namespace

TEST(ArchiveLegacy, ShrinkBuildsStringsAndTheCodeNotYetDefined)
{
    // a, b, 257 = "ab", 259 is the code being defined: "ab" + "a".
    EXPECT_EQ(unshrink(codes({'a', 'b', 257, 259}), 7), "abababa");
    EXPECT_EQ(unshrink(codes({'a', 'b', 257, 259}), 4), "abab");  // stops at the size
}

TEST(ArchiveLegacy, ShrinkPartialClearKeepsParentsAndReusesTheLowestFreeCode)
{
    // 257 = "ab", 258 = "ba", 259 = "ab"+"b"; the clear keeps 257 (parent of 259) and frees 258 and 259;
    // "c" then defines 258, "ab" defines 259 = "c"+"a", which the last code reads.
    std::string stream = codes({'a', 'b', 257, 258, 256, 2, 'c', 257, 259});
    EXPECT_EQ(unshrink(stream, 11), "ababbacabca");
}

TEST(ArchiveLegacy, ShrinkDamageEndsWithErrors)
{
    EXPECT_EQ(unshrink_failure("", 5), "end of channel reading the first shrink code");
    EXPECT_EQ(unshrink_failure(codes({'a'}), 5), "shrink data ends before the entry's size");
    bit_writer widening;
    widening.put('a', 9);
    for (int width = 9; width <= 13; ++width) widening.put(256, width), widening.put(1, width);
    EXPECT_EQ(unshrink_failure(widening.bytes, 5), "shrink code width beyond 13 bits");
    // After the clear, "c" defines 258 with the freed 258 as its parent: a loop in the tree.
    EXPECT_EQ(unshrink_failure(codes({'a', 'b', 257, 258, 256, 2, 'c', 258}), 20), "bad shrink data");
}

namespace {

// Trees where every code has the same length: symbol s is code s, stored inverted.
void put_flat_tree(bit_writer& w, unsigned size, unsigned length)
{
    w.put(size / 16 - 1, 8);
    for (unsigned i = 0; i < size / 16; ++i) w.put(0xF0 | (length - 1), 8);
}

void put_code(bit_writer& w, unsigned symbol, unsigned length)
{
    for (unsigned i = length; i-- > 0;) w.put(((symbol >> i) & 1) ^ 1, 1);
}

std::string explode_implode(const std::string& compressed, std::uint64_t size, bool literal_tree, bool large_window)
{
    string_input source(compressed);
    pk::implode_input in(source, size, literal_tree, large_window);
    in.begin();
    std::string out;
    char buf[100];
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) out.append(buf, n);
    in.end();
    return out;
}

}  // namespace

TEST(ArchiveLegacy, ImplodeCopiesWithAndWithoutALiteralTree)
{
    bit_writer raw;
    put_flat_tree(raw, 64, 6), put_flat_tree(raw, 64, 6);
    raw.put(1, 1), raw.put('a', 8), raw.put(1, 1), raw.put('b', 8);
    raw.put(0, 1), raw.put(1, 6), put_code(raw, 0, 6), put_code(raw, 3, 6);  // distance 2, length 2 + 3
    raw.put(0, 1), raw.put(9, 6), put_code(raw, 0, 6), put_code(raw, 63, 6), raw.put(10, 8);  // 10 back, length 2 + 63 + 10
    std::string expected = "abababa" + std::string(3, '\0') + "abababa";
    while (expected.size() < 7 + 75) expected += expected[expected.size() - 10];
    EXPECT_EQ(explode_implode(raw.bytes, 7 + 75, false, false), expected);

    bit_writer coded;
    put_flat_tree(coded, 256, 8), put_flat_tree(coded, 64, 6), put_flat_tree(coded, 64, 6);
    coded.put(1, 1), put_code(coded, 'A', 8);
    coded.put(0, 1), coded.put(0, 7), put_code(coded, 0, 6), put_code(coded, 0, 6);  // 8 KiB window: 7 low bits; length 3
    EXPECT_EQ(explode_implode(coded.bytes, 4, true, true), "AAAA");
}

TEST(ArchiveLegacy, ImplodeBadTrees)
{
    struct {
        std::string bytes;
        const char* failure;
    } cases[] = {
        {std::string("\x00\xF5", 2), "bad implode length tree"},           // 16 codes of 64
        {std::string("\x04\xF5\xF5\xF5\xF5\xF5", 6), "bad implode length tree"},  // 80 codes of 64
        {std::string("\x03\xF0\xF0\xF0\xF0", 5), "short Huffman codeword set input"},  // 64 codes of one bit
        {std::string("\x04\x20\xF1\xF1\xF1\xC1", 6), "bad input, too many Huffman codewords"},  // 3 of one bit, 61 of two
        {std::string("\x03\xF5\xF5\xF5\xF5\x00\xF5", 7), "bad implode distance tree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        try {
            explode_implode(c.bytes, 10, false, false);
            ADD_FAILURE() << "no failure";
        } catch (const basic::algorithm_exception& e) {
            EXPECT_STREQ(e.what(), c.failure);
        }
    }
}

TEST(ArchiveLegacy, RandomBytesEndWithinTheSizeOrWithAnError)
{
    unsigned x = 7;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string garbage;
        for (int i = 0; i < 300; ++i) {
            x = x * 1103515245u + 12345u;
            garbage += static_cast<char>(x >> 16);
        }
        if (round % 2) garbage[0] = 0, garbage[1] = static_cast<char>(4 + round % 3);  // a valid DCL header
        const std::uint64_t size = 5000;
        auto bounded = [&](auto decode) {
            try {
                EXPECT_LE(decode().size(), size);
            } catch (const basic::exception&) {
            }
        };
        bounded([&] { return expand(garbage, 1 + round % 4, size); });
        bounded([&] { return explode(garbage, size); });
        bounded([&] { return unshrink(garbage, size); });
        bounded([&] { return explode_implode(garbage, size, round % 2, round % 3 == 0); });
    }
}
