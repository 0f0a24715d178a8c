/*
 * Runs the PPMd compressor and decompressor over strings in memory, and once through a whole zip
 * archive. A stream opens with a two-byte word that holds the model's order, memory and
 * restoration method, so the decompressor is given nothing but the stream. The tests check that
 * word, then round trips, exact output bytes and compression ratio, and last how cut or altered
 * streams end. Each helper call builds a new codec, so no model state passes from one case to the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "archive_tools.h"
#include "basic/exception.h"
#include "memory_streams.h"
#include "ppmdi/compressor.h"
#include "ppmdi/decompressor.h"

using archive_test::string_input;
using archive_test::vector_output;

namespace {

std::string compress(const std::string& bytes, int memory_mb, int order, int restoration)
{
    string_input in(bytes);
    vector_output out;
    ppmdi::compressor codec(&in, &out, memory_mb, order, restoration);
    codec.run();
    return out.text();
}

// Takes the parameters from the stream's first two bytes. A stream it cannot decode makes run
// throw, so no partial text is returned.
std::string decompress(const std::string& stream)
{
    string_input in(stream);
    vector_output out;
    ppmdi::decompressor codec(&in, &out);
    codec.run();
    return out.text();
}

// Low byte first: 0x0317 becomes 17 03.
std::string word_bytes(unsigned word)
{
    return {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

TEST(ArchivePPMd, PropertiesWordCarriesTheParametersBroughtIntoRange)
{
    // The word holds order - 1 in its low 4 bits, memory - 1 in the next 8 and the restoration
    // method in the top 4. For 50 MiB and order 8 that is 49 * 16 + 7 = 0x0317. A memory or order
    // of -1 selects these same values, while other values out of range go to the nearest limit: a
    // memory of -7 becomes 1 MiB.
    const struct {
        int memory, order, restoration;
        unsigned word;
    } cases[] = {
        {50, 8, 0, 0x0317},
        {-1, -1, 0, 0x0317},
        {300, 1, 0, 0x0FF1},  // 256 MiB, order 2
        {0, 20, 5, 0x200F},   // 1 MiB, order 16, freeze
        {-7, 3, -1, 0x0002},
        {16, 6, 1, 0x10F5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memory << "," << c.order << "," << c.restoration);
        EXPECT_EQ(compress("abc", c.memory, c.order, c.restoration).substr(0, 2), word_bytes(c.word));
    }
}

TEST(ArchivePPMd, EmptyInputIsTheWordTheEndMarkAndTheFlush)
{
    const std::string stream = compress("", 50, 8, 0);
    ASSERT_GE(stream.size(), 6u);
    // Beyond the two bytes of the word, this leaves 4 to 6 for the end mark and the coder's flush.
    EXPECT_LE(stream.size(), 8u);
    EXPECT_EQ(stream.substr(0, 2), word_bytes(0x0317));
    EXPECT_EQ(decompress(stream), "");
}

TEST(ArchivePPMd, RoundTripsAcrossOrdersMemoryAndRestoration)
{
    std::string all_bytes;
    // As 7 is odd, b * 7 runs through all 256 values once per round, and each round shifts them by
    // one, which gives 10240 evenly spread bytes.
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>((b * 7 + round) & 0xFF);
    // The three exhaust cases share their input, order and memory, so only the restoration method
    // differs between them.
    const struct {
        const char* name;
        std::string bytes;
        int memory, order, restoration;
    } cases[] = {
        {"one byte", "x", 1, 2, 0},
        {"text order 2", archive_test::sample_text(100000, 1), 1, 2, 0},
        {"text order 8", archive_test::sample_text(100000, 2), 8, 8, 0},
        {"text order 16", archive_test::sample_text(100000, 3), 8, 16, 1},
        {"zeros", std::string(200000, '\0'), 1, 16, 0},
        {"every byte", all_bytes, 1, 6, 2},
        {"noise", archive_test::sample_noise(60000, 4), 1, 4, 0},
        // One MiB at order 16 runs out many times over: each way of going on.
        {"exhaust restart", archive_test::sample_text(1500000, 5) + archive_test::sample_noise(300000, 6), 1, 16, 0},
        {"exhaust cut off", archive_test::sample_text(1500000, 5) + archive_test::sample_noise(300000, 6), 1, 16, 1},
        {"exhaust freeze", archive_test::sample_text(1500000, 5) + archive_test::sample_noise(300000, 6), 1, 16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = compress(c.bytes, c.memory, c.order, c.restoration);
        EXPECT_EQ(decompress(stream), c.bytes);
    }
}

std::string from_hex(const char* hex)
{
    std::string bytes;
    // p[1] is read only when p[0] is not the terminator, so the loop stays inside the text. An
    // unpaired last digit is dropped.
    for (const char* p = hex; p[0] && p[1]; p += 2) bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return bytes;
}

// Streams another zip implementation wrote with 1 MiB of model memory; ours must
// be the same bytes, since the model and coder are fully determined.
TEST(ArchivePPMd, StreamsAreTheBytesOtherZipImplementationsWrite)
{
    // Each stream starts with its own parameter word: 0100 is 0x0001, meaning order 2, 1 MiB and
    // restoration 0. The arguments to compress below must agree with it.
    const struct {
        const char* text;
        int order;
        const char* stream;
    } cases[] = {
        // A run reaches the binary contexts of every frequency class from 5 up.
        {"xxxxxxxxxx", 2, "010077ff0be77c0000"},
        {"abracadabra abracadabra abracadabra abracadabra", 3, "020061037c120ce513ae562397459b3758de00"},
        {"the quick brown fox jumps over the lazy dog; the quick brown fox jumps over the lazy dog", 8,
         "070073f26f2ce2d39ab06a90381bc17bdad6d0a8c0ff0a963e774d93436b2285343bd4e1eaf36efe8b49dd31626d545300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string stream = from_hex(c.stream);
        EXPECT_EQ(compress(c.text, 1, c.order, 0), stream);
        EXPECT_EQ(decompress(stream), c.text);
    }
}

// A model that predicts badly still round-trips, as long as both sides agree, so the size needs a
// check of its own.
TEST(ArchivePPMd, CompressesTextWell)
{
    const std::string text = archive_test::sample_text(200000, 9);
    EXPECT_LT(compress(text, 16, 6, 0).size(), text.size() / 3);
}

TEST(ArchivePPMd, ZipEntriesRoundTrip)
{
    const std::string archive = archive_test::scratch_path("ppmd_entries.zip");
    archive_test::entry_settings settings;
    // 98 is the zip method number for PPMd.
    settings.method = 98;
    settings.parameter = 2;
    settings.level = 5;
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"text.txt", archive_test::sample_text(80000, 12)}, {"empty.txt", ""}, {"noise.bin", archive_test::sample_noise(20000, 13)}};
    archive_test::write_archive(archive, entries, settings);
    EXPECT_EQ(archive_test::read_archive(archive, ""), entries);
    // A failed EXPECT does not leave the test, so the file is removed even when the entries
    // differ.
    std::remove(archive.c_str());
}

TEST(ArchivePPMd, StreamsNoEncoderWritesAreRefused)
{
    // Its own word is 0x0003, for order 4 and 1 MiB. The first two cases replace only that word
    // and keep the coded data, so the word alone must cause the refusal.
    const std::string good = compress("hello", 1, 4, 0);
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"order 1", word_bytes(0x0000) + good.substr(2)},
        {"restoration 3", word_bytes(0x3003) + good.substr(2)},
        {"one byte", good.substr(0, 1)},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decompress(c.stream), basic::algorithm_exception);
    }
}

TEST(ArchivePPMd, DamagedStreamsEndInAnErrorOrOtherBytes)
{
    const std::string text = archive_test::sample_text(30000, 11);
    const std::string stream = compress(text, 1, 8, 0);
    // A cut of 3 leaves the word and a single coded byte, while the last cut loses just the final
    // 5 bytes. Each must throw, not return the text decoded so far.
    for (std::size_t cut : {std::size_t(3), std::size_t(10), stream.size() / 2, stream.size() - 5}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        EXPECT_THROW(decompress(stream.substr(0, cut)), basic::algorithm_exception);
    }
    // The fixed seed repeats the same damage on every run.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        std::string damaged = stream;
        // Starts at 2 to leave the parameter word alone, since a stream with another memory size
        // could still decode to the same text.
        const std::size_t at = 2 + rng() % (damaged.size() - 2);
        // The XOR value is 1 to 255, never 0, so the byte really changes.
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + rng() % 255));
        SCOPED_TRACE(testing::Message() << "byte " << at);
        try {
            // Damage may go unnoticed by the decoder, so other text is accepted as well as an
            // algorithm_exception; the original text is not.
            EXPECT_NE(decompress(damaged), text);
        } catch (const basic::algorithm_exception&) {
        }
    }
}

}  // namespace
