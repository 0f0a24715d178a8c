#include "pf_fileop.h"

#include "pf_fewdescriptors.h"
#include "pf_listingreference.h"
#include "pf_scratchfolder.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PF_FileOpCopyDirectoryTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        for (const char* folder : {"tree", "tree/a", "tree/a/b", "tree/empty"})
            fs::create_directory(At(folder));
        WriteFile("tree/top.txt", "top");
        WriteFile("tree/.hiddenfile", "hidden");
        WriteFile("tree/a/mid.bin", std::string(70000, 'm'));
        WriteFile("tree/a/b/deep.txt", "deep");
        fs::create_symlink("a/mid.bin", At("tree/link"));
    }
};

}  // namespace

// The copy equals what `cp -r` makes, links copied as links.
TEST_F(PF_FileOpCopyDirectoryTest, CopiesTheTreeAsCpDoes)
{
    ASSERT_TRUE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str()));
    CommandLines("cp -r '" + At("tree") + "' '" + At("theirs") + "'");
    EXPECT_EQ(CommandLines("diff -r --no-dereference '" + At("ours") + "' '" + At("theirs") + "' && echo same"),
              std::vector<std::string>{"same"});
    EXPECT_TRUE(fs::is_symlink(At("ours/link")));
    EXPECT_TRUE(fs::is_directory(At("ours/empty")));
}

TEST_F(PF_FileOpCopyDirectoryTest, LeavesOutHiddenFoldersAndFollowsNoLinkedFolder)
{
    fs::create_directory(At("tree/.git"));
    WriteFile("tree/.git/config", "");
    fs::create_directory_symlink(At("tree/a"), At("tree/linked"));
    ASSERT_TRUE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str()));
    EXPECT_FALSE(fs::exists(At("ours/.git")));
    EXPECT_TRUE(fs::exists(At("ours/.hiddenfile")));
    EXPECT_TRUE(fs::is_symlink(At("ours/linked")));
}

TEST_F(PF_FileOpCopyDirectoryTest, FailsWhenAFileCannotBeWritten)
{
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = 65536;  // mid.bin does not fit
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool copied = PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str());
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(copied);
    EXPECT_FALSE(fs::exists(At("ours/a/mid.bin")));  // no part of a file stays
    EXPECT_FALSE(PF_FileOp::CopyDirectory(At("missing").c_str(), "/dev/null/x"));
    EXPECT_FALSE(PF_FileOp::CopyDirectory(nullptr, At("x").c_str()));
}

// Copying over an earlier copy replaces its files whole and keeps what the
// source no longer has.
TEST_F(PF_FileOpCopyDirectoryTest, CopiesOverAnEarlierCopy)
{
    fs::create_directories(At("ours/a"));
    WriteFile("ours/top.txt", "older and longer");
    WriteFile("ours/a/extra.txt", "extra");
    ASSERT_TRUE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str()));
    EXPECT_EQ(CommandLines("cat '" + At("ours/top.txt") + "' '" + At("ours/a/extra.txt") + "'"),
              (std::vector<std::string>{"topextra"}));
    EXPECT_EQ(CommandLines("cmp '" + At("tree/a/mid.bin") + "' '" + At("ours/a/mid.bin") + "' && echo same"),
              std::vector<std::string>{"same"});
}

// A second copy over the first takes the links' new texts too.
TEST_F(PF_FileOpCopyDirectoryTest, CopiesOverAnEarlierCopyOfItsLinks)
{
    ASSERT_TRUE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str()));
    fs::remove(At("tree/link"));
    fs::create_symlink("a/b/deep.txt", At("tree/link"));
    ASSERT_TRUE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str()));
    EXPECT_EQ(fs::read_symlink(At("ours/link")), "a/b/deep.txt");
}

// A folder copied into one of its own folders, however that is spelled, is
// refused before anything is made (it would grow while being copied); one
// copied onto itself is left as it is.
TEST_F(PF_FileOpCopyDirectoryTest, RefusesToCopyAFolderIntoItself)
{
    fs::create_directory_symlink(At("tree/a"), At("alias"));
    const struct {
        const char* destination;
        bool copied;
    } kCases[] = {
        {"tree/copy", false}, {"tree/a/b/copy/deeper", false}, {"alias/copy", false},
        {"tree/a/../copy", false}, {"tree", true}, {"tree/", true},
    };
    for (const auto& tried : kCases) {
        EXPECT_EQ(PF_FileOp::CopyDirectory(At("tree").c_str(), At(tried.destination).c_str()), tried.copied)
            << tried.destination;
        EXPECT_EQ(CommandLines("cd '" + At("tree") + "' && find . | LC_ALL=C sort | tr '\\n' ' '"),
                  std::vector<std::string>{". ./.hiddenfile ./a ./a/b ./a/b/deep.txt ./a/mid.bin ./empty ./link ./top.txt "})
            << tried.destination;
    }
    EXPECT_EQ(CommandLines("cat '" + At("tree/top.txt") + "'"), std::vector<std::string>{"top"});
}

// A pipe or device inside the folder is no file to read: the copy ends as a
// failure at once instead of waiting on it.
TEST_F(PF_FileOpCopyDirectoryTest, APipeInTheFolderFailsTheCopyWithoutWaiting)
{
    ASSERT_EQ(mkfifo(At("tree/a/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str()));
    EXPECT_FALSE(fs::exists(At("ours/a/pipe")));
}

// Cancelled, the copy ends before it makes anything more and says so; not
// cancelled, the flag changes nothing.
TEST_F(PF_FileOpCopyDirectoryTest, ACancelledCopyStopsAndFails)
{
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str(), &cancel));
    EXPECT_FALSE(fs::exists(At("ours")));
    cancel = false;
    EXPECT_TRUE(PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str(), &cancel));
    EXPECT_TRUE(fs::exists(At("ours/a/mid.bin")));
}

// A tree deeper than the process may hold folders open at once is copied to
// its bottom.
TEST_F(PF_FileOpCopyDirectoryTest, CopiesATreeDeeperThanTheOpenFolderLimit)
{
    std::string deep = "tree/a";
    for (int level = 0; level < 40; ++level)
        deep += "/d";
    fs::create_directories(At(deep));
    WriteFile(deep + "/bottom.txt", "bottom");
    bool copied = false;
    {
        const PF_FewDescriptors few(6);
        copied = PF_FileOp::CopyDirectory(At("tree").c_str(), At("ours").c_str());
    }
    EXPECT_TRUE(copied);
    CommandLines("cp -r '" + At("tree") + "' '" + At("theirs") + "'");
    EXPECT_EQ(CommandLines("diff -r --no-dereference '" + At("ours") + "' '" + At("theirs") + "' && echo same"),
              std::vector<std::string>{"same"});
}
