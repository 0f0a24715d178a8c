/*
 * Exercises the fs layer on real files: name cleaning, choosing free names, creating and
 * overwriting, folder walks, time conversion, temporary files and split archives. Tests that touch
 * the disk take their paths from temp_path and build what they need first, so none relies on files
 * left by another. Failures are expected as exceptions, while the bool results report ordinary
 * outcomes. The split test also needs a shell and coreutils, whose parts it compares with the
 * bytes it generated.
 */
#include <gtest/gtest.h>

#include "archive_tools.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/directory.h"
#include "fs/file.h"
#include "fs/filesystem_exception.h"
#include "fs/functions.h"
#include "fs/segmented_input.h"
#include "fs/time.h"

namespace {

std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("fs_" + name);
}

TEST(ArchiveFs, NormalizeMakesNamesTheFileSystemAccepts)
{
    EXPECT_EQ(fs::normalize("dir/name   "), "dir/name");
    // The explicit length 4 is needed because a plain literal would end at its first zero byte.
    // Two zero bytes in a row share one bracket, two digits each.
    EXPECT_EQ(fs::normalize(std::string("a\0\0b", 4)), "a[0000]b");
    EXPECT_EQ(fs::normalize(std::string("a\0", 2)), "a[00]");
    EXPECT_EQ(fs::normalize("c:/x//y"), "c:/x//y");
}

TEST(ArchiveFs, MakeUniqueCountsUpBeforeTheExtension)
{
    std::string path = temp_path("x.tar.gz");
    // The temporary stream closes at the end of the statement, so the file is complete and the
    // name taken before make_unique looks.
    std::ofstream(path) << "x";
    EXPECT_EQ(fs::make_unique(path, 5), temp_path("x.tar_1.gz"));
    try {
        // With 0 no numbered name may be tried, so a taken name ends in an exception.
        fs::make_unique(path, 0);
        FAIL();
    } catch (const fs::filesystem_exception& e) {
        // rfind with position 0 is a starts-with test; the rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("cannot resolve a name conflict (", 0), 0u);
    }
    EXPECT_EQ(fs::make_unique(temp_path("free.txt"), 5), temp_path("free.txt"));
}

TEST(ArchiveFs, CreateRefusesAnExistingFileUnlessOverwriting)
{
    std::string path = temp_path("sub/dir/file.bin");
    fs::file f;
    f.set_path(path);
    // False is no failure here, since failing throws.
    EXPECT_FALSE(f.create(false));  // parents are made
    f.write("abc", 3);
    f.close();
    fs::file again;
    again.set_path(path);
    EXPECT_THROW(again.create(false), fs::filesystem_exception);
    EXPECT_FALSE(again.create(true));
    EXPECT_EQ(again.size(), 0);
    again.close();
    fs::file closed;
    EXPECT_EQ(closed.size(), -1);
    EXPECT_THROW(fs::file(temp_path("missing"), fs::file::read_only), fs::filesystem_exception);
    // The file exists, so the mode 9 alone must cause this exception.
    EXPECT_THROW(fs::file(path, 9), nio::exception);
}

TEST(ArchiveFs, DirectoryWalkLeavesOutDotEntries)
{
    std::string folder = temp_path("walk");
    ASSERT_TRUE(fs::directory(folder).create());
    EXPECT_FALSE(fs::directory(folder).create());  // exists
    std::ofstream(folder + "/a") << "a";
    std::ofstream(folder + "/b") << "b";
    // A set, because the order of a folder walk is up to the file system.
    std::set<std::string> seen;
    fs::directory d(folder);
    for (auto it = d.begin(); it != d.end(); ++it) seen.insert(*it);
    EXPECT_EQ(seen, (std::set<std::string>{folder + "/a", folder + "/b"}));
    EXPECT_THROW(fs::directory(temp_path("nowhere")).begin(), fs::filesystem_exception);
}

TEST(ArchiveFs, DosTimesRoundTrip)
{
    // A DOS date packs years since 1980, month and day into 7, 4 and 5 bits: 0x0021 is 1 January
    // 1980 and 0xFF9F is 31 December 2107, the two ends of the range.
    for (unsigned date : {0x0021u, 0x5A8Cu, 0xFF9Fu}) {
        for (unsigned time : {0u, 0x6000u, 0xBF7Du}) {
            SCOPED_TRACE(std::to_string(date) + " " + std::to_string(time));
            fs::time t;
            t.set_dos(date, time);
            EXPECT_EQ(t.get_dos(), date << 16 | time);
        }
    }
    fs::time none;
    EXPECT_EQ(none.get_dos() >> 16, 0u);
    EXPECT_EQ(none.readable(), "");
    fs::time unix_time;
    unix_time.set(1700000000, fs::time::unix_seconds);
    // The value counts ten million units a second from an earlier start, so Unix seconds are
    // scaled and then shifted by epoch_1970.
    EXPECT_EQ(unix_time.value(), fs::time::epoch_1970 + 1700000000ull * 10000000ull);
    EXPECT_EQ(unix_time.get(fs::time::unix_seconds), 1700000000u);
}

}  // namespace

namespace {

TEST(ArchiveFs, TemporaryFilesGetFreshNamesInTheirFolder)
{
    std::string folder = temp_path("temps");
    ASSERT_TRUE(fs::directory(folder).create());
    fs::file a, b;
    a.create_temp(folder);
    b.create_temp(folder);
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().rfind(folder + "/", 0), 0u);
    EXPECT_TRUE(fs::exists(b.path()));
}

// A split archive as coreutils' split cuts it: backup.part01.zip, part02, ...
// read back as one stream, and positions reached from any part.
TEST(ArchiveFs, SegmentedInputReadsThePartsInTurn)
{
    const std::string folder = temp_path("split");
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::string whole;
    // i * 7 alone would repeat every 256 bytes; adding i / 256 makes byte 0 a 0 and byte 256 a 1,
    // so a read shifted by a whole period shows.
    for (int i = 0; i < 2500; ++i)
        whole += static_cast<char>((i * 7 + i / 256) & 0xFF);
    std::ofstream(folder + "/whole.bin", std::ios::binary) << whole;
    // 2500 bytes cut at 1000 give parts of 1000, 1000 and 500 bytes, numbered from 01.
    ASSERT_EQ(std::system(("cd '" + folder + "' && split -b 1000 --numeric-suffixes=1 -a 2 "
                           "--additional-suffix=.zip whole.bin backup.part").c_str()),
              0);
    ASSERT_TRUE(fs::exists(folder + "/backup.part03.zip"));

    fs::file first(folder + "/backup.part01.zip", fs::file::read_only);
    fs::segmented_input parts(first, "part", 2);
    // Larger than the stream, so one read has to cross both part borders and then stop at 2500.
    std::string got(3000, '\0');
    EXPECT_EQ(parts.read(got.data(), got.size()), whole.size());
    got.resize(whole.size());
    EXPECT_EQ(got, whole);

    // Position 2200 is byte 200 of the third part and 1500 is byte 500 of the second.
    for (std::uint64_t at : {2200ull, 1500ull, 10ull, 0ull}) {  // from the last part, then the first
        SCOPED_TRACE(at);
        ASSERT_TRUE(parts.seek(at));
        EXPECT_EQ(parts.tell(), at);
        char c = 0;
        ASSERT_EQ(parts.read(&c, 1), 1u);
        EXPECT_EQ(c, whole[at]);
    }
    EXPECT_FALSE(parts.seek(whole.size() + 1));

    // A name without the marker and the number one is a single part.
    fs::file alone(folder + "/whole.bin", fs::file::read_only);
    fs::segmented_input single(alone, "part", 2);
    got.assign(3000, '\0');
    EXPECT_EQ(single.read(got.data(), got.size()), whole.size());
}

}  // namespace
