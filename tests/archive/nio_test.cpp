/*
 * Exercises the basic nio streams, path helpers and pipe using in-memory sources and sinks. Most
 * tests follow one object through a short sequence and check counts, positions and the final
 * bytes. Only the test that sends more than the pipe can hold needs a second thread; the others
 * read and write in turn.
 */
#include <gtest/gtest.h>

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

using archive_test::string_input;
using archive_test::vector_output;

namespace {

TEST(ArchiveStreams, CopyStopsAtTheEndOfTheInput)
{
    string_input in("hello world");
    vector_output out;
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
    // Pushing back three bytes moves the position from 4 to 1, even though they differ from the
    // bytes that were read.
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
    EXPECT_EQ(source.tell(), 10u);
    // Position 100 is the first byte of "tail", so the read also proves that seeking works after
    // end().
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
    // This write is larger than the whole buffer and follows four small bytes, so it must not
    // overtake them.
    out.write("0123456789", 10);
    out.write("xy", 2);
    EXPECT_EQ(out.tell(), 16u);
    // Has to come before the comparison, as the last bytes may not have reached the sink yet.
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
    // The source still holds 100 bytes here; -1 comes from the limit, not from the end of the
    // data.
    EXPECT_EQ(in.read_char(), -1);
    EXPECT_THROW(in.seek(101), nio::exception);
}

TEST(ArchiveStreams, BlockRefusesWritesAndSeeksPastItsEnd)
{
    nio::block b(4);
    b.write("abcd", 4);
    // Four bytes fill the block exactly, and it refuses a fifth instead of growing.
    EXPECT_THROW(b.write_char('e'), nio::exception);
    EXPECT_THROW(b.seek(5), nio::exception);
    b.resize(2);
    EXPECT_EQ(b.tell(), 0u);
}

TEST(ArchiveStreams, PathHelpers)
{
    EXPECT_EQ(nio::leaf_name("a/b.tar.gz"), "b.tar");
    EXPECT_EQ(nio::leaf_ext("a/b.tar.gz"), ".gz");
    EXPECT_EQ(nio::leaf_name("a/b"), "b");
    EXPECT_EQ(nio::leaf_ext("a/b"), "");
    EXPECT_EQ(nio::stem("b"), "");
    // A leaf directly under the root has an empty stem; the leading slash is not kept.
    EXPECT_EQ(nio::stem("/a"), "");
    EXPECT_EQ(nio::concatenate("a/", "b"), "a/b");
    EXPECT_EQ(nio::concatenate("", "b"), "b");
    EXPECT_EQ(nio::concatenate("a", ""), "a");
    EXPECT_EQ(nio::translated("x/y\\z", '\\', '/'), "x_y/z");
    std::string p = "a/b/c";
    nio::replace_leaf(p, "d");
    EXPECT_EQ(p, "a/b/d");
}

TEST(ArchivePipe, RejectsSizesThatAreNotPowersOfTwo)
{
    EXPECT_THROW(nio::pipe(0), basic::exception);
    EXPECT_THROW(nio::pipe(65535), basic::exception);
}

TEST(ArchivePipe, CarriesBytesInOrderBetweenThreads)
{
    nio::pipe p(8);
    p.begin();
    std::string sent;
    for (int i = 0; i < 5000; ++i) sent.push_back(static_cast<char>(i * 7));
    std::thread producer([&] {
        // Each piece of 20 bytes is larger than the 8-byte ring, so write() must wait for the
        // reader partway through.
        for (std::size_t i = 0; i < sent.size(); i += 20) p.write(sent.data() + i, std::min<std::size_t>(20, sent.size() - i));
        p.finish();
    });
    // The ten spare bytes would expose surplus data; got is cut to the returned count before
    // comparing.
    std::string got(sent.size() + 10, '\0');
    std::size_t n = p.read(got.data(), got.size());
    producer.join();
    got.resize(n);
    EXPECT_EQ(got, sent);
}

TEST(ArchivePipe, FinishDrainsThenEndsAndAbandonFailsBothSides)
{
    nio::pipe p(16);
    p.begin();
    p.write("abcd", 4);
    p.finish();
    char buf[10];
    EXPECT_EQ(p.read(buf, 10), 4u);
    // The end is lasting: further reads keep reporting it without blocking.
    EXPECT_EQ(p.read(buf, 10), 0u);
    EXPECT_EQ(p.read_char(), -1);
    EXPECT_THROW(p.write("x", 1), basic::cancel_exception);

    // Restarts the same pipe after finish(), so the abandon case begins with a working one.
    p.begin();
    p.write("ab", 2);
    p.abandon();
    // Fails although two bytes were written and not yet read.
    EXPECT_THROW(p.read(buf, 1), basic::cancel_exception);
    EXPECT_THROW(p.write("x", 1), basic::cancel_exception);
}

}  // namespace
