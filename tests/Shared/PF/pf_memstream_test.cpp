/*
 * Checks the memory stream at its edges: how a write buffer grows, where reading stops, how far
 * the position can move and who keeps the bytes. The open call picks the mode, OpenWrite for a
 * growing buffer and OpenRead for bytes the caller keeps. Reads and writes share one position, so
 * the tests move it between the two.
 */
#include "pf_memstream.h"

#include <string>

#include <gtest/gtest.h>

TEST(PF_MemStream, CapacityDoublesKeepingTwoSpareBytes)
{
    PF_MemStream stream;
    EXPECT_FALSE(stream.IsOpen());
    stream.OpenWrite(0);
    EXPECT_EQ(stream.Capacity(), 2048);

    const std::string bytes(200, 'b');
    // 126 bytes and the two spare ones fill 128 exactly. 127 would need 129, so the buffer doubles
    // to 256, which also holds 200 + 2.
    stream.OpenWrite(128);
    stream.WriteBytes(bytes.data(), 126);
    EXPECT_EQ(stream.Capacity(), 128);
    stream.OpenWrite(128);
    stream.WriteBytes(bytes.data(), 127);
    EXPECT_EQ(stream.Capacity(), 256);
    stream.OpenWrite(128);
    EXPECT_EQ(stream.WriteBytes(bytes.data(), 200), 200);
    EXPECT_EQ(stream.Capacity(), 256);
    EXPECT_EQ(stream.FileSize(), 200);
}

TEST(PF_MemStream, RewindThenReadOrOverwrite)
{
    PF_MemStream stream;
    stream.OpenWrite(4);
    stream.WriteBytes("hello", 5);
    stream.Rewind();
    char c = 0;
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, 'h');
    stream.Rewind();
    stream.WriteBytes("J", 1);
    EXPECT_EQ(std::string(stream.Data(), 5), "Jello");
    EXPECT_EQ(stream.FileSize(), 5);

    char dest[10];
    stream.SetFilePos(2);
    EXPECT_EQ(stream.ReadBytes(dest, 10), 3);
    EXPECT_EQ(std::string(dest, 3), "llo");
    EXPECT_EQ(stream.ReadBytes(dest, 10), 0);
    EXPECT_TRUE(stream.AtEOF());
    EXPECT_FALSE(stream.ReadChar(&c));
}

TEST(PF_MemStream, SetFilePosIsClampedToTheData)
{
    const char bytes[] = "0123456789";
    PF_MemStream stream;
    stream.OpenRead(bytes, 10);
    // The limit is the last byte, index 9, not the end at 10, so a read after the jump still
    // yields '9'.
    stream.SetFilePos(100);
    EXPECT_EQ(stream.FilePos(), 9);
    char c = 0;
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, '9');
    stream.SetFilePos(-4);
    EXPECT_EQ(stream.FilePos(), 0);
}

TEST(PF_MemStream, ReadOnlyStreamsRefuseWritesAndLeaveTheBytesAlone)
{
    char bytes[] = "abc";
    {
        PF_MemStream stream;
        stream.OpenRead(bytes, 3);
        EXPECT_TRUE(stream.fReadOnly);
        EXPECT_EQ(stream.WriteBytes("x", 1), 0);
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
    }
    EXPECT_STREQ(bytes, "abc");  // still ours: neither written nor freed
}

TEST(PF_MemStream, ClosedStreamsDoNothing)
{
    PF_MemStream stream;
    char c = 0;
    EXPECT_EQ(stream.WriteBytes("x", 1), 0);
    EXPECT_FALSE(stream.ReadChar(&c));
    EXPECT_EQ(stream.FileSize(), 0);
    EXPECT_EQ(stream.FilePos(), 0);
    EXPECT_TRUE(stream.IsSubClassOf("PF_IoStream"));
    EXPECT_STREQ(stream.ClassName(), "PF_MemStream");
}
