// The render cache folder and its trimming to the newest files.
#include "rendercache.h"
#include "renderpreviewtest.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// A file whose modification time is `seconds` after the epoch.
void MakeFile(const std::string& path, long seconds)
{
    std::ofstream(path) << "x";
    struct utimbuf times{seconds, seconds};
    utime(path.c_str(), &times);
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

class RenderCacheTest : public RenderPreviewTest {};

TEST_F(RenderCacheTest, TheFolderIsMadeInTheContentFolderAndIsNoneWithoutOne)
{
    const PF_Path folder = RenderCache::Folder();
    EXPECT_EQ(std::string(folder.Buffer()), CacheFolder());
    EXPECT_TRUE(fs::is_directory(CacheFolder()));

    fApp->fContentFolder.clear();
    EXPECT_TRUE(RenderCache::Folder().IsEmpty());
    RenderCache::Clean();  // nothing to do, nothing to fail
}

TEST_F(RenderCacheTest, AFileInPlaceOfTheFolderIsReturnedAndNeverCleaned)
{
    MakeFile(CacheFolder(), 1000);
    EXPECT_EQ(std::string(RenderCache::Folder().Buffer()), CacheFolder());
    ZavoGlobals::MaxRenderCacheFiles = 0;
    RenderCache::Clean();
    EXPECT_TRUE(fs::is_regular_file(CacheFolder()));
}

TEST_F(RenderCacheTest, CleaningKeepsTheNewestFilesUpToTheLimit)
{
    struct Case {
        const char* name;
        int files;
        int limit;
        int kept;  // the newest this many stay
    };
    const Case cases[] = {
        {"one over the default limit loses the oldest", 101, 100, 100},
        {"exactly the limit stays", 100, 100, 100},
        {"fewer than the limit stay", 3, 100, 3},
        {"limit 0 deletes everything", 5, 0, 0},
        {"a negative limit keeps everything", 5, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(CacheFolder());
        const std::string folder = RenderCache::Folder().Buffer();
        // Listed in no particular order; times 1001, 1002, ... so the first made is the oldest.
        for (int i = 0; i < c.files; ++i)
            MakeFile(folder + "/render " + std::to_string(i) + ".png", 1001 + i);
        MakeFile(folder + "/.hidden", 1);
        ZavoGlobals::MaxRenderCacheFiles = c.limit;
        RenderCache::Clean();
        std::set<std::string> expected{".hidden"};
        for (int i = c.files - c.kept; i < c.files; ++i)
            expected.insert("render " + std::to_string(i) + ".png");
        EXPECT_EQ(Names(folder), expected);
    }
}

// Times past what 32 bits hold are still the newest: cut short, a file of
// 2106 would pass for one of 1970 and go first.
TEST_F(RenderCacheTest, FilesDatedPastThe32BitSecondsAreTheNewest)
{
    const std::string folder = RenderCache::Folder().Buffer();
    for (int i = 0; i < 3; ++i)
        MakeFile(folder + "/old" + std::to_string(i), 1001 + i);
    MakeFile(folder + "/future", (1L << 32) + 1000);
    struct stat info;
    ASSERT_EQ(stat((folder + "/future").c_str(), &info), 0);
    if (info.st_mtime != (1L << 32) + 1000)
        GTEST_SKIP() << "the file system holds no such time";
    ZavoGlobals::MaxRenderCacheFiles = 2;
    RenderCache::Clean();
    EXPECT_EQ(Names(folder), (std::set<std::string>{"future", "old2"}));
}

TEST_F(RenderCacheTest, CleaningFiveThousandFilesKeepsTheNewestHundred)
{
    const std::string folder = RenderCache::Folder().Buffer();
    for (int i = 0; i < 5000; ++i)
        MakeFile(folder + "/f" + std::to_string(i), 100000 + (i * 7919) % 5000);
    RenderCache::Clean();
    const std::set<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 100u);
    for (const std::string& name : names) {
        const int i = std::stoi(name.substr(1));
        EXPECT_GE((i * 7919) % 5000, 4900) << name;
    }
}

// Only the cache's own entries go: a named pipe too (never opened, so never
// waited on), but not what a link points at nor a folder with its contents.
TEST_F(RenderCacheTest, CleaningDeletesFilesAndLinksButNothingTheyLeadTo)
{
    const std::string folder = RenderCache::Folder().Buffer();
    MakeFile(folder + "/old.png", 1000);
    fs::create_directory(folder + "/Kept");
    MakeFile(folder + "/Kept/inside.png", 1000);
    MakeFile(At("outside.png"), 1000);
    fs::create_symlink(At("outside.png"), folder + "/link.png");
    ASSERT_EQ(mkfifo((folder + "/pipe.png").c_str(), 0600), 0);
    ZavoGlobals::MaxRenderCacheFiles = 0;
    RenderCache::Clean();
    EXPECT_EQ(Names(folder), std::set<std::string>{"Kept"});
    EXPECT_TRUE(fs::exists(folder + "/Kept/inside.png"));
    EXPECT_TRUE(fs::exists(At("outside.png")));
}

// An entry dated at or before 1970, or a link that leads nowhere, is still
// one of the cache's files: kept past the limit, they would outgrow it.
TEST_F(RenderCacheTest, FilesDatedAtOrBefore1970AndBrokenLinksAreTrimmedToo)
{
    const std::string folder = RenderCache::Folder().Buffer();
    MakeFile(folder + "/new", 5000);
    MakeFile(folder + "/epoch", 0);
    MakeFile(folder + "/before", -3600);
    fs::create_symlink(At("gone.png"), folder + "/broken.png");
    const struct timeval linkTimes[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(lutimes((folder + "/broken.png").c_str(), linkTimes), 0);
    struct stat info;
    ASSERT_EQ(stat((folder + "/before").c_str(), &info), 0);
    if (info.st_mtime != -3600)
        GTEST_SKIP() << "the file system holds no such time";
    ZavoGlobals::MaxRenderCacheFiles = 1;
    RenderCache::Clean();
    EXPECT_EQ(Names(folder), std::set<std::string>{"new"});
}
