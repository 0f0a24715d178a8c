/*
 * Tests the deflate and Deflate64 codecs together with the bit streams, slot tables, match finder
 * and output window under them. Most tests send generated data through compress and decompress,
 * and zlib serves as the outside judge: it reads streams written here and writes streams to be
 * read here. Streams that an ordinary writer would not produce are put together bit by bit with
 * bit_writer. The generators take fixed seeds, so a failure can be repeated, and the codec objects
 * are driven as begin, then reads or writes, then end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "basic/exception.h"
#include "deflate/input.h"
#include "deflate/interfaces.h"
#include "deflate/old_input.h"
#include "deflate/output.h"
#include "deflate/tables.h"
#include "lz/output_window.h"
#include "memory_streams.h"
#include "nio/bit_input.h"
#include "nio/bit_output.h"
#include "zlib_reference.h"

using archive_test::string_input;
using archive_test::vector_output;

namespace {

// The extent is the base-two logarithm of the window: 15 gives 32K, 16 the 64K of Deflate64. With
// zip set the stream is bare; without it, the extent goes in front as one byte.
std::string compress(const std::string& data, int extent, int level, bool zip)
{
    vector_output sink;
    deflate::output out(sink, extent, level, zip);
    out.begin();
    // Writes of 10,000 bytes make the codec join pieces; empty data makes no write, leaving begin
    // and end to form the stream.
    for (std::size_t i = 0; i < data.size(); i += 10000) out.write(data.data() + i, std::min<std::size_t>(10000, data.size() - i));
    out.end();
    return sink.text();
}

std::string decompress(const std::string& stream, int extent)
{
    string_input source(stream);
    // An extent of 0 tells the reader to take it from the first byte of the stream, so 0 fits
    // streams written with zip off.
    deflate::input in(source, extent);
    in.begin();
    std::string result;
    // The 7,000-byte reads do not line up with the 10,000-byte writes, so matches and blocks get
    // split across calls.
    char buf[7000];
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) result.append(buf, n);
    in.end();
    return result;
}

std::string zlib_inflate_raw(const std::string& stream)
{
    bool complete = false;
    std::string out = zlib_reference::inflate_raw(stream, &complete);
    // The right text is not enough: zlib must also have reached the end of the final block.
    EXPECT_TRUE(complete);
    return out;
}

std::string random_bytes(std::size_t n, unsigned seed)
{
    // The standard fixes the output of mt19937, so one seed gives the same bytes on every
    // platform.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string compressible_text(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    static const char* words[] = {"\"frame\": ", "1.0", ", ", "{\"x\": ", "-0.25", "\"interp\": 3", "}\n", "keys", "0.5000", "[", "]"};
    std::string s;
    while (s.size() < n) s += words[rng() % 11];
    s.resize(n);
    return s;
}

// Writes bits for hand-made streams, independent of the library's writer.
struct bit_writer {
    std::string bytes;
    // 8 means the last byte is full, so the first bit opens a new one. Setting it to 8 by hand
    // skips to the next byte boundary, as stored blocks need.
    int used = 8;
    void bit(int b)
    {
        // Bits fill a byte from the lowest up: value(1, 1) and then value(1, 2) give the bits 1,
        // 1, 0, which is the byte 0x03.
        if (used == 8) bytes.push_back(0), used = 0;
        if (b) bytes.back() = static_cast<char>(bytes.back() | (1 << used));
        ++used;
    }
    void value(unsigned v, int n) { for (int i = 0; i < n; ++i) bit((v >> i) & 1); }          // extra bits, LSB first
    void code(unsigned c, int n) { for (int i = n - 1; i >= 0; --i) bit((c >> i) & 1); }      // Huffman codes, MSB first
    // Literals up to 143 take 8 bits from 0x30, the others 9 bits from 0x190: 'a' is 97, so its
    // code is 0x91.
    void fixed_literal(unsigned s) { s < 144 ? code(0x30 + s, 8) : code(0x190 + s - 144, 9); }
    // Symbols 256 to 279 take 7 bits from 0, those from 280 on 8 bits from 0xC0: 285 becomes 0xC5,
    // and the end of block, 256, is seven zero bits.
    void fixed_length_symbol(unsigned s) { s < 280 ? code(s - 256, 7) : code(0xC0 + s - 280, 8); }
};

TEST(ArchiveDeflate, RoundTripsAtEveryLevelAndReadsBackWithZlib)
{
    const std::string inputs[] = {std::string(), "a", random_bytes(70000, 1), compressible_text(300000, 2),
                                  std::string(100000, 'z')};
    for (int level = -1; level <= 15; ++level) {
        for (const std::string& data : inputs) {
            SCOPED_TRACE("level " + std::to_string(level) + " size " + std::to_string(data.size()));
            std::string stream = compress(data, 15, level, true);
            // Two readers are asked because a mistake shared by the writer and the reader here
            // would cancel out in a round trip; zlib would still notice it.
            EXPECT_EQ(decompress(stream, 15), data);
            EXPECT_EQ(zlib_inflate_raw(stream), data);
        }
    }
}

TEST(ArchiveDeflate, CompressibleDataShrinksLikeZlib)
{
    std::string text = compressible_text(500000, 3);
    std::string ours = compress(text, 15, 5, true);
    std::string theirs = zlib_reference::deflate_raw(text, 5);
    EXPECT_LT(ours.size(), text.size() / 3);
    // At the same level the result may be at most 5% larger than zlib's.
    EXPECT_LT(static_cast<double>(ours.size()), theirs.size() * 1.05);
}

TEST(ArchiveDeflate, ReadsZlibStreamsOfEveryStrategy)
{
    std::string text = compressible_text(200000, 4) + random_bytes(50000, 5);
    // The strategies force different streams: fixed codes, literals without matches, or matches at
    // distance 1 alone. Level 0 adds stored blocks.
    for (int strategy : {zlib_reference::default_strategy, zlib_reference::fixed, zlib_reference::huffman_only, zlib_reference::rle}) {
        for (int level : {0, 1, 6, 9}) {
            SCOPED_TRACE("strategy " + std::to_string(strategy) + " level " + std::to_string(level));
            EXPECT_EQ(decompress(zlib_reference::deflate_raw(text, level, strategy), 15), text);
        }
    }
}

TEST(ArchiveDeflate, StreamsOfManyShapesMatchZlib)
{
    // Short periods, long runs, text and noise in one stream cross the decoder's
    // read-ahead and output pieces at many different points.
    std::string data;
    for (unsigned period = 1; period <= 20; ++period) {
        std::string unit = random_bytes(period, period);
        // The repeated unit makes matches at distances of 1 to 20, where a copy often overlaps its
        // own output.
        for (std::size_t i = 0; i < 3000; ++i) data += unit[i % period];
        data += compressible_text(5000, period) + random_bytes(700, 100 + period);
    }
    data += std::string(600000, ' ') + compressible_text(400000, 21);
    for (int level : {1, 6, 9}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(decompress(zlib_reference::deflate_raw(data, level), 15), data);
    }
}

TEST(ArchiveDeflate, BytesAfterTheStreamAreGivenBack)
{
    std::string data = compressible_text(300000, 14);
    std::string stream = zlib_reference::deflate_raw(data, 6) + "TAIL of the archive";
    string_input source(stream);
    deflate::input in(source, 15);
    in.begin();
    // Ten spare bytes let the count show that reading stops at the end of the stream and does not
    // run into the tail.
    std::string back(data.size() + 10, '\0');
    EXPECT_EQ(in.read(back.data(), back.size()), data.size());
    // The reader takes bytes ahead of need; end() hands the unused ones back, so it must come
    // before the source is read again.
    in.end();
    EXPECT_EQ(back.substr(0, data.size()), data);
    char tail[64];
    EXPECT_EQ(std::string(tail, source.read(tail, sizeof tail)), "TAIL of the archive");
}

TEST(ArchiveDeflate, EveryTruncationFails)
{
    std::string stream = zlib_reference::deflate_raw(compressible_text(20000, 15) + random_bytes(3000, 16), 6);
    // The first cut leaves nothing at all, and even that must raise an error and not pass as empty
    // data.
    for (std::size_t cut = 0; cut < stream.size(); cut += 37) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(decompress(stream.substr(0, cut), 15), basic::exception);
    }
}

TEST(ArchiveDeflate, Deflate64RoundTripsWithFarMatchesAndLongLengths)
{
    std::string chunk = random_bytes(50000, 6);
    // The second chunk lies 50,000 bytes after the first, out of reach for a 32K window. Random
    // bytes do not shrink by themselves, so the size limit below holds only if that repeat is
    // matched and the long run takes few symbols.
    std::string data = chunk + chunk + std::string(2000000, 'q');
    for (int level : {1, 5, 9}) {
        SCOPED_TRACE(level);
        std::string stream = compress(data, 16, level, true);
        EXPECT_LT(stream.size(), 60000u);  // the repeats 50,000 bytes back were found
        EXPECT_EQ(decompress(stream, 16), data);
    }
}

TEST(ArchiveDeflate, Deflate64ReadsLengthCode285WithSixteenExtraBits)
{
    bit_writer w;
    w.value(1, 1), w.value(1, 2);  // final fixed block
    w.fixed_literal('a');
    w.fixed_length_symbol(285);
    // In Deflate64 code 285 stands for 3 plus a 16-bit number: 997 here gives 1,000, and 0xFFFF
    // below gives 65,538. With the first 'a' that makes 1,001 bytes before the loop.
    w.value(1000 - 3, 16);
    w.code(0, 5);  // distance 1
    for (int i = 0; i < 10; ++i) {  // the longest copies, enough to pass the output on several times
        w.fixed_length_symbol(285);
        w.value(0xFFFF, 16);
        w.code(0, 5);
    }
    w.fixed_length_symbol(256);
    EXPECT_EQ(decompress(w.bytes, 16), std::string(1001 + 10 * 65538, 'a'));
}

TEST(ArchiveDeflate, Deflate64ReadsDistanceCodesBeyond32K)
{
    std::string chunk = random_bytes(40000, 7);
    bit_writer w;
    w.value(0, 1), w.value(0, 2);  // stored block
    // The length of a stored block starts on a byte boundary, so the five bits left after the
    // block header are skipped.
    w.used = 8;
    // The length is followed by its complement, 25,535 for 40,000. These 32 bits end on a full
    // byte, so the chunk can be appended directly.
    w.value(40000, 16), w.value(~40000u & 0xFFFF, 16);
    w.bytes += chunk;
    w.value(1, 1), w.value(1, 2);  // final fixed block
    w.fixed_length_symbol(264);    // length 10
    w.code(30, 5);                 // distance slot 30: 32,769 and up, 14 extra bits
    // The slot starts at 32,769, so a distance of 40,000 needs 7,231 in the extra bits.
    w.value(40000 - 1 - 32768, 14);
    w.fixed_length_symbol(256);
    EXPECT_EQ(decompress(w.bytes, 16), chunk + chunk.substr(0, 10));
}

TEST(ArchiveDeflate, EmptyInputGivesOneEmptyStoredBlock)
{
    // The 0x01 is the final bit with block type 0; then come a length of 0 and its complement.
    EXPECT_EQ(compress("", 15, 6, true), std::string("\x01\x00\x00\xFF\xFF", 5));
    std::string own = compress("", 17, 6, false);
    EXPECT_EQ(static_cast<unsigned char>(own[0]), 17);
    EXPECT_EQ(decompress(own, 0), "");
}

TEST(ArchiveDeflate, OwnStreamFormRoundTripsWithLargeWindows)
{
    std::string chunk = random_bytes(100000, 8);
    std::string data = chunk + chunk;
    std::string stream = compress(data, 20, 6, false);
    // The first 100,000 random bytes cost their full size, so the limit leaves at most 20,000 for
    // the repeat, which only a window beyond 64K can reach.
    EXPECT_LT(stream.size(), 120000u);
    EXPECT_EQ(decompress(stream, 0), data);
}

// Random bytes repeating just within the matcher's reach (the window less
// 262 bytes), over many window slides: every repeat must still be found.
TEST(ArchiveDeflate, RepeatsAtTheFarEndOfSmallWindowsSurviveManySlides)
{
    for (int extent : {10, 12, 15}) {
        // For extent 10 the period is 724 and the reach 1,024 - 262 = 762, so a repeat fits with
        // 38 bytes to spare.
        std::size_t period = (std::size_t{1} << extent) - 300;
        std::string chunk = random_bytes(period, 10 + extent);
        std::string data;
        for (int i = 0; i < 40; ++i) data += chunk;
        for (int level : {1, 5, 9}) {
            SCOPED_TRACE("extent " + std::to_string(extent) + " level " + std::to_string(level));
            std::string stream = compress(data, extent, level, false);
            // Of forty periods only the first may cost its full size; losing repeats after a slide
            // would soon go past two.
            EXPECT_LT(stream.size(), 2 * period);
            EXPECT_EQ(decompress(stream, 0), data);
            if (extent == 15) {
                // The stream above begins with an extent byte that zlib does not know, so the data
                // is compressed again in zip form.
                EXPECT_EQ(zlib_inflate_raw(compress(data, 15, level, true)), data);
            }
        }
    }
}

// The hash-chain matcher hands out the same parse one symbol at a time and in
// batches, and copying its matches back rebuilds the input.
TEST(ArchiveDeflate, HashChainMatcherParsesAlikeSymbolBySymbolAndInBatches)
{
    const std::string data = compressible_text(150000, 11) + random_bytes(3000, 12) + std::string(5000, 'r');
    for (int level : {1, 5, 9}) {
        SCOPED_TRACE(level);
        string_input one_source(data), batch_source(data);
        // Both matchers get the same window, longest match and level, but separate sources, since
        // each consumes its own.
        deflate::old_input one(one_source, 1u << 15, 258, level), batched(batch_source, 1u << 15, 258, level);
        one.init();
        batched.init();
        std::vector<deflate::symbol> singles;
        for (;;) {
            deflate::symbol s{0, 0, 0};
            // The returned length tells the kind: 0 is the end of the input, 1 a literal, and 3 or
            // more a match whose distance less one is filled in.
            s.length = static_cast<std::uint16_t>(one.longest_match(s.distance_minus_1, s.literal));
            if (s.length == 0) break;
            singles.push_back(s);
        }
        std::vector<deflate::symbol> batch(1000), all;
        // The batch call returns how many symbols it wrote, and 0 at the end; just that many are
        // taken over.
        for (std::size_t got; (got = batched.next_symbols(batch.data(), batch.size())) > 0;) all.insert(all.end(), batch.begin(), batch.begin() + got);
        ASSERT_EQ(all.size(), singles.size());
        std::string rebuilt;
        std::size_t matches = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const deflate::symbol& s = all[i];
            ASSERT_EQ(s.length, singles[i].length);
            if (s.length == 1) {
                ASSERT_EQ(s.literal, singles[i].literal);
                rebuilt += static_cast<char>(s.literal);
                continue;
            }
            ASSERT_EQ(s.distance_minus_1, singles[i].distance_minus_1);
            ASSERT_GE(s.length, 3);
            // A match may not reach back before the first byte; this check also keeps the copy
            // below inside the string.
            ASSERT_LT(s.distance_minus_1, rebuilt.size());
            ++matches;
            // The copy goes byte by byte because the source may overlap the result: at distance 1
            // each step repeats the byte just added.
            for (unsigned k = 0; k < s.length; ++k) rebuilt += rebuilt[rebuilt.size() - 1 - s.distance_minus_1];
        }
        EXPECT_EQ(rebuilt, data);
        EXPECT_GT(matches, all.size() / 3);
    }
}

TEST(ArchiveDeflate, ZipModeRefusesOtherExtents)
{
    vector_output sink;
    deflate::output out(sink, 17, 6, true);
    out.begin();
    try {
        // Both calls stand inside the try because the refusal may surface at the first write or as
        // late as end().
        out.write("abc", 3);  // the codec may have failed already
        out.end();
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "deflate extent is outside zip range");
    }
}

TEST(ArchiveDeflate, IncompressibleDataUsesStoredBlocks)
{
    std::string data = random_bytes(100000, 9);
    std::string stream = compress(data, 15, 6, true);
    // The allowance is 164 bytes for 100,000; a stored block adds about five bytes of header to
    // its data.
    EXPECT_LT(stream.size(), data.size() + data.size() / 1000 + 64);
}

// Bytes in which no three-byte string repeats: every level parses them as literals only.
std::string bytes_without_repeats(std::size_t n)
{
    std::mt19937 rng(5);
    std::set<std::uint32_t> seen;
    std::string s;
    while (s.size() < n) {
        auto c = static_cast<unsigned char>(rng());
        if (s.size() >= 2) {
            // The key packs the last two bytes and the candidate into 24 bits: 'a', 'b', 'c' give
            // 0x616263.
            std::uint32_t key = static_cast<unsigned char>(s[s.size() - 2]) << 16 | static_cast<unsigned char>(s.back()) << 8 | c;
            // A string seen before means another draw. The loop ends because 8,192 strings are few
            // against the 2^24 possible.
            if (!seen.insert(key).second) continue;
        }
        s.push_back(static_cast<char>(c));
    }
    return s;
}

TEST(ArchiveDeflate, ABlockThatFillsUpAtTheEndOfTheInputIsTheFinalOne)
{
    // 8,192 literals fill one block exactly: one final stored block, no empty one after it.
    const std::string data = bytes_without_repeats(8192);
    for (int level : {1, 6, 9, 10, 15}) {
        SCOPED_TRACE(level);
        std::string stream = compress(data, 15, level, true);
        // The five bytes are one block header, padded to a byte, and two for the length and two
        // for its complement.
        ASSERT_EQ(stream.size(), data.size() + 5);
        EXPECT_EQ(stream[0] & 1, 1);
        EXPECT_EQ(zlib_inflate_raw(stream), data);
    }
}

TEST(ArchiveDeflate, DamagedStreamsFailWithClearErrors)
{
    // The first stream is a stored block of length 3 whose complement is 0 where 0xFFFC belongs.
    // In 0x07 the final bit is followed by block type 3. The last two are read with extent 0, so
    // their first byte, 9 or 26, is taken as the extent.
    struct Case {
        const char* name;
        std::string stream;
        int extent;
        const char* message;
    } cases[] = {
        {"nlen", std::string("\x01\x03\x00\x00\x00", 5), 15, "deflate compressed size mismatch"},
        {"type 3", std::string("\x07", 1), 15, "bad deflate block type"},
        {"extent 9", std::string("\x09\x03\x00", 3), 0, "bad deflate extent"},
        {"extent 26", std::string("\x1A\x03\x00", 3), 0, "bad deflate extent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decompress(c.stream, c.extent);
            FAIL();
        } catch (const basic::algorithm_exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ArchiveDeflate, BackReferenceBeforeTheStartFails)
{
    bit_writer w;
    w.value(1, 1), w.value(1, 2);
    w.fixed_literal('a');
    // Symbol 257 is a match of length 3, the shortest there is.
    w.fixed_length_symbol(257);
    w.code(1, 5);  // distance 2 with only one byte written
    w.fixed_length_symbol(256);
    EXPECT_THROW(decompress(w.bytes, 15), basic::algorithm_exception);
}

TEST(ArchiveDeflate, LengthCodes286And287AreRefused)
{
    bit_writer w;
    w.value(1, 1), w.value(1, 2);
    // The fixed code has room for 286, but no length belongs to it, so the reader must fail right
    // at this symbol.
    w.fixed_length_symbol(286);
    EXPECT_THROW(decompress(w.bytes, 15), basic::algorithm_exception);
}

TEST(ArchiveDeflate, TruncatedAndRandomStreamsNeverHang)
{
    std::string stream = compress(compressible_text(100000, 10), 15, 6, true);
    for (std::size_t cut : {std::size_t(1), stream.size() / 2, stream.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(decompress(stream.substr(0, cut), 15), basic::exception);
    }
    for (unsigned seed = 0; seed < 200; ++seed) {
        try {
            // Random bytes may happen to decode, so no error is demanded; what counts is that the
            // call returns or raises the library's own exception. Even seeds go through the
            // Deflate64 reader.
            decompress(random_bytes(200, seed), seed % 2 ? 15 : 16);
        } catch (const basic::exception&) {
        }
    }
}

TEST(ArchiveDeflateTables, SlotsFollowTheFormat)
{
    // The index is the length less 3, so lengths 3 to 10 have a slot each, while 11 and 12 share
    // slot 8.
    for (unsigned l = 0; l < 8; ++l) EXPECT_EQ(deflate::length_slot_index[l], l);
    EXPECT_EQ(deflate::length_slot_index[8], 8);
    EXPECT_EQ(deflate::length_slot_index[9], 8);
    // Length 258 has slot 28 to itself, which is symbol 285 in the stream.
    EXPECT_EQ(deflate::length_slot_index[255], 28);
    EXPECT_EQ(deflate::length_slot_start[28], 255);
    // Distances are also counted less one, so the starts begin at 0 for distance 1.
    const std::uint32_t starts[] = {0, 1, 2, 3, 4, 6, 8, 12, 16};
    for (unsigned s = 0; s < 9; ++s) EXPECT_EQ(deflate::distance_slot_start[s], starts[s]);
    EXPECT_EQ(deflate::distance_slot_start[29], 24576u);
    // Slot 49 starts at 3 * 2^23 and spans 2^23, so the table ends exactly at 2^25 and covers
    // windows up to extent 25.
    EXPECT_EQ(deflate::distance_slot_start[49] + (1u << deflate::distance_slot_bits[49]), 1u << 25);
    EXPECT_EQ(deflate::distance_slot(32767), 29u);
    EXPECT_EQ(deflate::distance_slot((1u << 25) - 1), 49u);
}

TEST(ArchiveBits, LsbFirstInputAndOutput)
{
    string_input source(std::string("\x01\x80", 2));
    nio::bit_input<true, true, false> in(source);
    in.begin();
    // The bytes 0x01 and 0x80, read lowest bit first, are a one, fourteen zeros and a one, so the
    // middle read crosses the byte boundary.
    EXPECT_EQ(in.read_bits(1), 1);
    EXPECT_EQ(in.read_bits(14), 0);
    EXPECT_EQ(in.read_bits(1), 1);

    string_input four("abcd");
    nio::bit_input<true, true, true> strict(four);
    strict.begin();
    strict.read_bits(3);
    // Three bits used up part of 'a'; end() drops the rest of that byte and gives the three whole
    // bytes back.
    strict.end();
    char rest[4];
    EXPECT_EQ(four.read(rest, 4), 3u);
    EXPECT_EQ(std::string(rest, 3), "bcd");

    string_input one("x");
    nio::bit_input<true, true, true> short_input(one);
    short_input.begin();
    // Sixteen bits cannot come from one byte, and the shortage is reported as -1.
    EXPECT_EQ(short_input.read_bits(16), -1);

    vector_output sink;
    nio::bit_output out(sink);
    out.begin();
    out.write_bits(5, 3);
    // flush() pads the unfinished byte with zeros, so three bits holding 5 come out as 0x05.
    out.flush();
    EXPECT_EQ(sink.text(), "\x05");
}

// Many kilobytes of fields of every width, so the writer's own buffer fills
// and passes on several times; the bytes must equal a bit-by-bit packing.
TEST(ArchiveBits, LongRunsOfFieldsMatchBitByBitPacking)
{
    std::mt19937 rng(7);
    vector_output sink;
    nio::bit_output out(sink);
    out.begin();
    bit_writer expected;
    std::uint64_t bits = 0;
    for (int i = 0; i < 20000; ++i) {
        int n = 1 + static_cast<int>(rng() % 32);
        std::uint32_t value = static_cast<std::uint32_t>(rng());
        // The value goes in with its upper bits set, so the writer has to drop whatever lies above
        // the width.
        out.write_bits(value, n);
        // Width 32 is handled apart because shifting a 32-bit one by 32 is undefined.
        expected.value(n == 32 ? value : value & ((1u << n) - 1), n);
        bits += static_cast<std::uint64_t>(n);
        if (i % 5000 == 0) {
            // tell() counts an unfinished byte as a whole one.
            EXPECT_EQ(out.tell(), (bits + 7) / 8);
        }
    }
    // drain() passes on whole bytes and keeps the leftover bits; flush() then pads them into the
    // last byte.
    out.drain();
    EXPECT_EQ(sink.data.size(), bits / 8);
    out.flush();
    EXPECT_EQ(sink.text(), expected.bytes);
    EXPECT_EQ(out.tell(), (bits + 7) / 8);
}

TEST(ArchiveLz, OverlappingCopiesRepeatThePattern)
{
    vector_output sink;
    lz::output_window w(sink, 32768, 258);
    w.add_char('x');
    // The distance is given less one, so 0 repeats the last byte: one 'x' and five copies make
    // six.
    w.copy(0, 5);
    w.write_rest();
    EXPECT_EQ(sink.text(), "xxxxxx");

    // Every short distance and length against a byte-by-byte copy.
    std::string start = random_bytes(20, 17);
    for (std::size_t distance = 1; distance <= 20; ++distance) {
        for (std::size_t length = 3; length <= 40; ++length) {
            SCOPED_TRACE("distance " + std::to_string(distance) + " length " + std::to_string(length));
            std::string expected = start;
            // The growing string is indexed anew at each step, so a length beyond the distance
            // repeats the pattern.
            for (std::size_t i = 0; i < length; ++i) expected += expected[expected.size() - distance];
            vector_output out;
            lz::output_window window(out, 32768, 258);
            for (char c : start) window.add_char(static_cast<unsigned char>(c));
            window.copy(distance - 1, length);
            window.write_rest();
            EXPECT_EQ(out.text(), expected);
        }
    }
}

}  // namespace

namespace {

TEST(ArchiveDeflate, ParameterTextsConfigureTheStreams)
{
    std::string data = compressible_text(50000, 11);
    vector_output sink;
    {
        // The text gives extent, level and zip form in that order. The writer lives in its own
        // scope, so it is gone before the sink is read.
        std::unique_ptr<nio::output> out = deflate::output_interface(sink, "16,9,1");
        out->begin();
        out->write(data.data(), data.size());
        out->end();
    }
    string_input source(sink.text());
    std::unique_ptr<nio::input> in = deflate::input_interface(source, "16");
    in->begin();
    std::string back(data.size() + 1, '\0');
    EXPECT_EQ(in->read(back.data(), back.size()), data.size());
    in->end();
    EXPECT_EQ(back.substr(0, data.size()), data);
    EXPECT_EQ(deflate::input_extent_from_spec(""), 15);
    deflate::output_settings defaults = deflate::output_settings_from_spec(deflate::std_output_spec);
    EXPECT_EQ(defaults.extent, 15);
    EXPECT_EQ(defaults.level, 6);
    // The default text selects the form with the leading extent byte, not the zip one.
    EXPECT_FALSE(defaults.zip);
}

}  // namespace

namespace {

TEST(ArchiveDeflate, OptimalParsingBeatsTheLazyMatcher)
{
    std::string text = compressible_text(400000, 12);
    std::size_t lazy = compress(text, 15, 9, true).size();
    for (int level : {10, 15}) {
        SCOPED_TRACE(level);
        std::string stream = compress(text, 15, level, true);
        // The level 9 size is the bar: the slower levels may equal it but not exceed it.
        EXPECT_LE(stream.size(), lazy);
        EXPECT_EQ(zlib_inflate_raw(stream), text);
    }
    std::string chunk = random_bytes(60000, 13);
    std::string far = chunk + chunk;
    std::string stream64 = compress(far, 16, 15, true);
    // The repeat lies 60,000 bytes back, within reach of the 64K window, so the second half may
    // add less than 10,000 bytes.
    EXPECT_LT(stream64.size(), 70000u);
    EXPECT_EQ(decompress(stream64, 16), far);
}

}  // namespace

namespace {

// The first programs and libraries over 1 MB, in name order: machine code,
// tables and strings give the skewed symbol counts that text never does.
std::vector<std::string> system_binaries(std::size_t per_folder, std::size_t prefix)
{
    std::vector<std::string> files;
    for (const char* folder : {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}) {
        std::error_code error;
        std::vector<std::filesystem::path> paths;
        // With the error code passed, a folder that is not there gives an empty list and no
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error) && entry.file_size(error) > 1024 * 1024) paths.push_back(entry.path());
        // Directory order is unspecified; sorting makes the choice the same on every run over the
        // same files.
        std::sort(paths.begin(), paths.end());
        for (std::size_t i = 0; i < paths.size() && i < per_folder; ++i) {
            std::ifstream file(paths[i], std::ios::binary);
            std::string bytes(prefix, '\0');
            file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // The string is cut to the bytes really read, or zeros would fill the end after a
            // short read.
            bytes.resize(static_cast<std::size_t>(file.gcount()));
            files.push_back(std::move(bytes));
        }
    }
    return files;
}

std::string fibonacci_bytes()
{
    // Byte b appears fib(b) times, shuffled: a Huffman tree 24 levels deep.
    std::string data;
    // The counts run 1, 1, 2, 3, 5 up to 75,025, about 196,000 bytes in all. Each count nearly
    // equals the sum of the smaller ones, which makes the tree as deep as it can be, while deflate
    // allows codes of 15 bits at most.
    std::uint32_t a = 1, b = 1;
    for (int symbol = 0; symbol < 25; ++symbol) {
        data.append(a, static_cast<char>(symbol * 7));
        std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(data.begin(), data.end(), std::mt19937(25));
    return data;
}

}  // namespace

// The optimal parser is far slower than the hash chains: it gets the start of each file.
TEST(ArchiveDeflate, BinariesAndSkewedCountsCompressAtEveryLevelForZlib)
{
    const std::vector<std::string> whole = system_binaries(8, 1024 * 1024);
    // One folder can supply all eight, so the other may be missing.
    ASSERT_GE(whole.size(), 8u);
    for (int level = 1; level <= 15; ++level) {
        // The index one past the last file stands for the Fibonacci data.
        for (std::size_t i = 0; i <= whole.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(level) + " input " + std::to_string(i));
            std::string input = i == whole.size() ? fibonacci_bytes() : whole[i];
            if (level >= 10) input.resize(std::min<std::size_t>(input.size(), 128 * 1024));
            std::string stream;
            // An exception from the codec stops the test here, with the level and input from the
            // trace in the report.
            ASSERT_NO_THROW(stream = compress(input, 15, level, true));
            EXPECT_EQ(zlib_inflate_raw(stream), input);
        }
    }
}
