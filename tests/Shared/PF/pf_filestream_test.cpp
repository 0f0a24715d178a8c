/*
 * Runs the file stream against real files: error codes from opening, a write and read round trip,
 * and a device that refuses data. Streams opened for reading turn writes away, and a failed write
 * is asked about after closing.
 */
#include "pf_filestream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string TemporaryPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    // The process id keeps test runs going on at the same time from sharing a file.
    return std::string(folder ? folder : "/tmp") + "/pf_filestream_test_" + std::to_string(getpid()) + "_" + name;
}

} // namespace

TEST(PF_FileStream, OpenReportsMissingArgumentsAndFiles)
{
    PF_FileStream stream;
    EXPECT_EQ(stream.Open(nullptr, "rb"), -3);
    EXPECT_EQ(stream.Open("x", nullptr), -3);
    EXPECT_EQ(stream.Open("/nonexistent/folder/file", "rb"), -6);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(stream.IsDiskFile());
}

TEST(PF_FileStream, WritesThenReadsBack)
{
    const std::string path = TemporaryPath("rw");
    {
        // This scope ends the writing stream before the path is opened again for reading.
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), "w+"), 0);
        EXPECT_FALSE(stream.fReadOnly);
        EXPECT_EQ(stream.WriteBytes("abc", 3), 3);
        EXPECT_EQ(stream.FileSize(), 3);
    }
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), "rb"), 0);
    EXPECT_TRUE(stream.fReadOnly);
    EXPECT_EQ(stream.WriteBytes("zz", 2), 0);
    char c = 0;
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, 'a');
    // Positions count from zero, so 2 is the 'c' of "abc"; the next read fails and AtEOF then
    // holds.
    stream.SetFilePos(2);
    ASSERT_TRUE(stream.ReadChar(&c));
    EXPECT_EQ(c, 'c');
    EXPECT_FALSE(stream.ReadChar(&c));
    EXPECT_TRUE(stream.AtEOF());
    stream.Close();
    EXPECT_FALSE(stream.WriteFailed());
    std::remove(path.c_str());
}

TEST(PF_FileStream, ShortWritesAreRecorded)
{
    PF_FileStream stream;
    if (stream.Open("/dev/full", "w") != 0)
        GTEST_SKIP() << "no /dev/full here";
    const std::string bytes(100000, 'x');
    stream.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    stream.Close();
    // Asked after Close, because buffered bytes may meet the full device only when flushed.
    EXPECT_TRUE(stream.WriteFailed());
}
