/*
 * Checks the nio streams, filters and pipe against in-memory sources and sinks, so results can be
 * compared byte for byte. Stream tests run on one thread and watch returned counts and tell()
 * between steps. Pipe tests put the writer on a second thread wherever the data may not fit in the
 * ring, because a full pipe blocks its writer until something is read. Small local subclasses
 * supply the cipher, source chain and progress recorder that some classes need.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "basic/exception.h"
#include "memory_streams.h"
#include "nio/block.h"
#include "nio/buffered_input.h"
#include "nio/buffered_output.h"
#include "nio/limited_input.h"
#include "nio/paths.h"
#include "nio/pipe.h"
#include "nio/streams.h"
#include "nio/cipher_input.h"
#include "nio/cipher_output.h"
#include "nio/multi_input.h"
#include "nio/progress_input.h"
#include "nio/sudo_input.h"
#include <cstdlib>

using archive_test::string_input;
using archive_test::vector_output;

namespace {

TEST(ArchiveStreams, CopyStopsAtTheEndOfTheInput)
{
    string_input in("hello world");
    vector_output out;
    // The limit of 1000 exceeds the 11 bytes available, so the result must be the number copied,
    // not the number requested.
    EXPECT_EQ(nio::copy(in, out, 1000, 4), 11u);
    EXPECT_EQ(out.text(), "hello world");
    EXPECT_EQ(nio::copy(in, out, 0), 0u);
}

TEST(ArchiveStreams, UnreadBytesComeFirstAndTellAccountsForThem)
{
    string_input in("abcdefgh");
    char buf[8];
    ASSERT_EQ(in.read(buf, 4), 4u);
    in.unread("XYZ", 3);
    // Four bytes read less three pushed back gives 1. The next read takes XYZ first, then e and f
    // from the source, ending at 1 + 5 = 6.
    EXPECT_EQ(in.tell(), 1u);
    ASSERT_EQ(in.read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "XYZef");
    EXPECT_EQ(in.tell(), 6u);
}

TEST(ArchiveStreams, BufferedInputGivesUnusedBytesBackWhenEnded)
{
    string_input source(std::string(100, 'a') + "tail");
    nio::buffered_input in(source, 64);
    in.begin();
    char buf[10];
    ASSERT_EQ(in.read(buf, 10), 10u);
    EXPECT_EQ(in.tell(), 10u);
    in.end();
    // Filling a 64-byte buffer can take the source well past 10, so end() has to put it back where
    // the reader stopped.
    EXPECT_EQ(source.tell(), 10u);
    ASSERT_TRUE(in.seek(100));
    EXPECT_EQ(in.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "tail");
}

TEST(ArchiveStreams, BufferedOutputKeepsOrderAcrossSmallAndLargeWrites)
{
    vector_output sink;
    nio::buffered_output out(sink, 8);
    out.begin();
    out.write("abc", 3);
    out.write_char('d');
    // Ten bytes exceed the 8-byte buffer while "abcd" may still be waiting in it; those four must
    // reach the sink first.
    out.write("0123456789", 10);
    out.write("xy", 2);
    EXPECT_EQ(out.tell(), 16u);
    // Bytes may still sit in the buffer until end(), so the sink is compared only afterwards,
    // although tell() already counts all 16.
    out.end();
    EXPECT_EQ(sink.text(), "abcd0123456789xy");
}

TEST(ArchiveStreams, LimitedInputEndsAtItsLimitAndRefusesSeeksBeyond)
{
    string_input source(std::string(200, 'z'));
    nio::limited_input in(source, 100);
    in.begin();
    std::vector<char> buf(300);
    EXPECT_EQ(in.read(buf.data(), 300), 100u);
    EXPECT_EQ(in.read_char(), -1);
    // Going past the limit throws, unlike string_input::_seek, which returns false for a position
    // it cannot reach.
    EXPECT_THROW(in.seek(101), nio::exception);
}

TEST(ArchiveStreams, BlockRefusesWritesAndSeeksPastItsEnd)
{
    nio::block b(4);
    b.write("abcd", 4);
    EXPECT_THROW(b.write_char('e'), nio::exception);
    EXPECT_THROW(b.seek(5), nio::exception);
    b.resize(2);
    // The position was 4, beyond the new size of 2; resizing returns it to the start.
    EXPECT_EQ(b.tell(), 0u);
}

TEST(ArchiveStreams, PathHelpers)
{
    // Only the last extension is split off, so ".tar" stays in the name.
    EXPECT_EQ(nio::leaf_name("a/b.tar.gz"), "b.tar");
    EXPECT_EQ(nio::leaf_ext("a/b.tar.gz"), ".gz");
    EXPECT_EQ(nio::leaf_name("a/b"), "b");
    EXPECT_EQ(nio::leaf_ext("a/b"), "");
    EXPECT_EQ(nio::stem("b"), "");
    EXPECT_EQ(nio::stem("/a"), "");
    EXPECT_EQ(nio::concatenate("a/", "b"), "a/b");
    EXPECT_EQ(nio::concatenate("", "b"), "b");
    EXPECT_EQ(nio::concatenate("a", ""), "a");
    // The backslash becomes the separator, while a slash already in the name turns into an
    // underscore so that it cannot pass for one.
    EXPECT_EQ(nio::translated("x/y\\z", '\\', '/'), "x_y/z");
    std::string p = "a/b/c";
    nio::replace_leaf(p, "d");
    EXPECT_EQ(p, "a/b/d");
}

TEST(ArchivePipe, RejectsSizesThatAreNotPowersOfTwo)
{
    // Zero needs its own refusal, since the usual n & (n - 1) test accepts it; 65535 is one short
    // of a power of two.
    EXPECT_THROW(nio::pipe(0), basic::exception);
    EXPECT_THROW(nio::pipe(65535), basic::exception);
}

TEST(ArchivePipe, CarriesBytesInOrderBetweenThreads)
{
    nio::pipe p(8);
    p.begin();
    std::string sent;
    // Since 7 is odd, the bytes run through all 256 values before repeating, so lost or swapped
    // bytes show up in the comparison.
    for (int i = 0; i < 5000; ++i) sent.push_back(static_cast<char>(i * 7));
    std::thread producer([&] {
        for (std::size_t i = 0; i < sent.size(); i += 20) p.write(sent.data() + i, std::min<std::size_t>(20, sent.size() - i));
        // The reader asks for 10 bytes more than are sent, so its single read can return only once
        // finish() marks the end.
        p.finish();
    });
    std::string got(sent.size() + 10, '\0');
    std::size_t n = p.read(got.data(), got.size());
    producer.join();
    got.resize(n);
    EXPECT_EQ(got, sent);
}

TEST(ArchivePipe, PiecesOfAnySizeArriveInOrder)
{
    // Reads larger and smaller than the ring, against writes of other sizes,
    // so bytes pass both through the ring and straight into the reader's buffer.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        nio::pipe p(16);
        p.begin();
        std::string sent;
        for (int i = 0; i < 20000; ++i) sent.push_back(static_cast<char>(i * 31 + seed));
        std::thread producer([&] {
            // Each thread has its own generator, as std::mt19937 may not be shared without
            // locking; fixed seeds make the sizes repeatable.
            std::mt19937 sizes(seed * 7);
            for (std::size_t i = 0; i < sent.size();) {
                std::size_t n = std::min<std::size_t>(1 + sizes() % 40, sent.size() - i);
                p.write(sent.data() + i, n);
                i += n;
            }
            p.finish();
        });
        std::string got;
        std::mt19937 rng(seed);
        char buf[64];
        // Sizes run from 1 to 64. Zero must not occur, because a zero count is what ends the loop.
        for (std::size_t n; (n = p.read(buf, 1 + rng() % sizeof buf)) > 0;) got.append(buf, n);
        producer.join();
        EXPECT_EQ(got, sent);
    }
}

TEST(ArchivePipe, AWriterThatStopsReleasesAWaitingReader)
{
    nio::pipe finished(16);
    finished.begin();
    std::thread producer([&] {
        // Seventeen bytes do not fit in a ring of 16, so this write depends on the read below
        // running at the same time.
        finished.write("part of a request", 17);
        finished.finish();
    });
    char buf[100];
    // The read asks for 100 bytes and returns 17 once the writer finishes, instead of waiting for
    // the rest.
    EXPECT_EQ(std::string(buf, finished.read(buf, sizeof buf)), "part of a request");
    producer.join();

    nio::pipe abandoned(16);
    abandoned.begin();
    std::thread failing([&] {
        abandoned.write("some", 4);
        abandoned.abandon();
    });
    // The read wants more than the four bytes written, and abandon() must turn the wait into an
    // exception, not a short count.
    EXPECT_THROW(abandoned.read(buf, sizeof buf), basic::cancel_exception);
    failing.join();
}

TEST(ArchivePipe, FinishDrainsThenEndsAndAbandonFailsBothSides)
{
    nio::pipe p(16);
    p.begin();
    // Four bytes fit in the ring, so writing before reading on the same thread does not block.
    p.write("abcd", 4);
    p.finish();
    char buf[10];
    EXPECT_EQ(p.read(buf, 10), 4u);
    EXPECT_EQ(p.read(buf, 10), 0u);
    EXPECT_EQ(p.read_char(), -1);
    EXPECT_THROW(p.write("x", 1), basic::cancel_exception);

    // begin() makes the finished pipe usable again, for writing as well as reading.
    p.begin();
    p.write("ab", 2);
    p.abandon();
    // Two bytes are still in the pipe, yet even a one-byte read fails: abandon() does not let the
    // reader drain what is left, as finish() does.
    EXPECT_THROW(p.read(buf, 1), basic::cancel_exception);
    EXPECT_THROW(p.write("x", 1), basic::cancel_exception);
}

}  // namespace

namespace {

// A stand-in cipher: adds a key byte, so encryption and decryption differ.
class adding_cipher : public nio::cipher {
public:
    // The key must have at least one byte; its length is ignored. Neither encrypt nor decrypt
    // changes _key, so the result does not depend on how the data is split into calls.
    void begin(const char* key, std::size_t) override { _key = key[0]; }
    void encrypt(char* bytes, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(bytes[i] + _key);
    }
    void decrypt(char* bytes, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(bytes[i] - _key);
    }

private:
    char _key = 0;
};

TEST(ArchiveCipherFilters, OutputLeavesTheCallersBytesAndInputRestoresThem)
{
    adding_cipher c;
    vector_output sink;
    nio::cipher_output out(sink, c);
    out.begin("\x03", 1);
    char plain[] = "secret";
    out.write(plain, 6);
    // The cipher changes bytes in place, so the filter has to encrypt a copy. With key 3, s
    // becomes v and e becomes h in the sink.
    EXPECT_STREQ(plain, "secret");
    EXPECT_EQ(sink.text(), "vhfuhw");
    EXPECT_EQ(out.tell(), 6u);

    string_input source(sink.text());
    // A fresh cipher starts with key 0, so the text comes back only if in.begin() passes the key
    // on to it.
    adding_cipher d;
    nio::cipher_input in(source, d);
    in.begin("\x03", 1);
    char back[6];
    ASSERT_EQ(in.read(back, 6), 6u);
    EXPECT_EQ(std::string(back, 6), "secret");
}

}  // namespace

namespace {

class two_part_input : public nio::multi_input {
public:
    two_part_input() : _first("abc"), _second("defg") { attach(_first); }

protected:
    // Attaches the second source once. Later calls attach nothing, and that is how the chain ends.
    void next() override
    {
        if (!_used_second) {
            _used_second = true;
            attach(_second);
        }
    }

private:
    string_input _first;
    string_input _second;
    bool _used_second = false;
};

TEST(ArchiveStreams, MultiInputReadsAcrossItsSources)
{
    two_part_input in;
    char buf[10];
    // One read must cross the boundary: 3 bytes from the first source and 4 from the second, then
    // a short count.
    EXPECT_EQ(in.read(buf, 10), 7u);
    EXPECT_EQ(std::string(buf, 7), "abcdefg");
}

class recording_listener : public nio::progress_listener {
public:
    void progress(std::uint64_t bytes) override { reports.push_back(bytes); }
    std::vector<std::uint64_t> reports;
};

TEST(ArchiveStreams, ProgressInputReportsEveryIntervalAndAtTheEnd)
{
    string_input source(std::string(250, 'x'));
    recording_listener listener;
    nio::progress_input in(source, listener, 100);
    in.begin();
    char buf[50];
    while (in.read(buf, sizeof buf) > 0) {
    }
    in.end();
    // Reports are running totals. Reads of 50 reach the interval at 100 and 200; the last 50 fall
    // short of it, but the final total is still reported.
    EXPECT_EQ(listener.reports, (std::vector<std::uint64_t>{100, 200, 250}));
}

}  // namespace

namespace {

TEST(ArchiveStreams, SudoInputFollowsTheDrand48Generator)
{
    const std::uint64_t seed = 0x1234ABCD5678ull;
    nio::sudo_input in(seed);
    // jrand48 takes its 48-bit state with the lowest word first: 0x5678, 0xABCD, 0x1234.
    unsigned short state[3] = {static_cast<unsigned short>(seed), static_cast<unsigned short>(seed >> 16),
                               static_cast<unsigned short>(seed >> 32)};
    for (int step = 0; step < 5; ++step) {
        std::uint32_t expected = static_cast<std::uint32_t>(jrand48(state));  // bits 16 to 47 of the new state
        unsigned char bytes[4];
        ASSERT_EQ(in.read(reinterpret_cast<char*>(bytes), 4), 4u);
        // The stream gives each value low byte first. The top byte is widened to unsigned before
        // the shift, since it could otherwise reach the sign bit of an int.
        std::uint32_t got = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        EXPECT_EQ(got, expected);
    }
}

TEST(ArchivePipe, HoldsOneByteLessThanItsCapacity)
{
    nio::pipe p(8);
    p.begin();
    std::thread producer([&] {
        p.write("1234567", 7);
        p.write("8", 1);  // the pipe is full: waits until the reader makes room
        p.finish();
    });
    char buf[8];
    ASSERT_EQ(p.read(buf, 7), 7u);
    // Asks for 8 bytes so that the read lasts until finish(); only the byte that had to wait
    // arrives, and it overwrites buf[0].
    ASSERT_EQ(p.read(buf, 8), 1u);
    producer.join();
    EXPECT_EQ(buf[0], '8');
}

}  // namespace
