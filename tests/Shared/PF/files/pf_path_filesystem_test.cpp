#include "pf_path.h"

#include "deepfolders.h"
#include "pf_scratchfolder.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

long EntryCount(const std::string& folder)
{
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

void SetModificationTime(const std::string& path, time_t when)
{
    const utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

} // namespace

class PF_PathFileSystem : public PF_ScratchFolderTest {
protected:
    PF_Path PathAt(const std::string& name) const { return PF_Path(At(name).c_str()); }
};

TEST_F(PF_PathFileSystem, FileExistsFollowsLinksAndExcludesFolders)
{
    WriteFile("file", "x");
    ASSERT_EQ(mkdir(At("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink(At("file").c_str(), At("to-file").c_str()), 0);
    ASSERT_EQ(symlink(At("missing").c_str(), At("dangling").c_str()), 0);
    const std::pair<const char*, bool> cases[] = {
        {"file", true}, {"to-file", true}, {"folder", false}, {"missing", false}, {"dangling", false},
    };
    for (const auto& [name, exists] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PathAt(name).FileExists(), exists);
    }
    EXPECT_FALSE(PF_Path().FileExists());
}

TEST_F(PF_PathFileSystem, WaitForFileWritingReturnsAtOnceForSettledFiles)
{
    EXPECT_EQ(PathAt("missing").WaitForFileWritingToFinish(0), 0);
    EXPECT_EQ(PF_Path(fFolder.c_str()).WaitForFileWritingToFinish(0), 0);

    WriteFile("old", "x");
    const time_t minuteAgo = std::time(nullptr) - 60;
    SetModificationTime(At("old"), minuteAgo);
    EXPECT_EQ(PathAt("old").WaitForFileWritingToFinish(0), static_cast<int>(minuteAgo));

    // A modification time in the future counts as finished.
    WriteFile("future", "x");
    const time_t inAnHour = std::time(nullptr) + 3600;
    SetModificationTime(At("future"), inAnHour);
    EXPECT_EQ(PathAt("future").WaitForFileWritingToFinish(0), static_cast<int>(inAnHour));
}

TEST_F(PF_PathFileSystem, IsWritablePathProbesWithoutLeavingTraces)
{
    EXPECT_FALSE(PF_Path().IsWritablePath());
    EXPECT_FALSE(PF_Path("relative/file").IsWritablePath());
    EXPECT_FALSE(PathAt("no-folder/file").IsWritablePath());

    EXPECT_TRUE(PathAt("new-file").IsWritablePath());
    EXPECT_FALSE(Exists(At("new-file")));

    EXPECT_TRUE(PF_Path(fFolder.c_str()).IsWritablePath());
    EXPECT_EQ(EntryCount(fFolder), 0);

    WriteFile("kept", "contents");
    EXPECT_TRUE(PathAt("kept").IsWritablePath());
    EXPECT_EQ(ReadFile(At("kept")), "contents");

    // A missing file is probed beside it, never under its own name, which a
    // link may hold or another writer fill meanwhile.
    ASSERT_EQ(symlink("real.gif", At("link.gif").c_str()), 0);
    EXPECT_TRUE(PathAt("link.gif").IsWritablePath());
    EXPECT_TRUE(std::filesystem::is_symlink(At("link.gif")));
    EXPECT_FALSE(Exists(At("real.gif")));
}

// A name past the system's limit (255 bytes) or a path past 4096 bytes can
// never be written, whatever the folder allows.
TEST_F(PF_PathFileSystem, IsWritablePathRefusesNamesPastTheSystemsLimits)
{
    const std::string deep = MakeFoldersDownTo(fFolder, 4000);
    ASSERT_FALSE(deep.empty());
    const struct {
        std::string path;
        bool writable;
    } cases[] = {
        {At(std::string(255, 'n')), true},
        {At(std::string(256, 'n')), false},
        {deep + "/short.mp4", true},
        {deep + "/" + std::string(4096 - deep.size(), 'p'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(PF_Path(c.path.c_str()).IsWritablePath(), c.writable);
    }
}

TEST_F(PF_PathFileSystem, IsWritablePathRefusesAReadOnlyFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    WriteFile("read-only", "contents");
    ASSERT_EQ(chmod(At("read-only").c_str(), 0444), 0);
    EXPECT_FALSE(PathAt("read-only").IsWritablePath());
    EXPECT_EQ(ReadFile(At("read-only")), "contents");
}

TEST_F(PF_PathFileSystem, CreateDirMakesFoldersAndOpenFoldersAreSticky)
{
    EXPECT_FALSE(PathAt("a/b/c").CreateDir(false, false));
    EXPECT_FALSE(Exists(At("a")));
    EXPECT_TRUE(PathAt("a/b/c").CreateDir(false, true));
    EXPECT_TRUE(Exists(At("a/b/c")));

    // Open to all: every user may add items, none may remove another user's.
    EXPECT_TRUE(PathAt("shared").CreateDir(true, false));
    EXPECT_EQ(ModeOf(At("shared")), 01777u);
    EXPECT_TRUE(PathAt("a").CreateDir(true, false));
    EXPECT_EQ(ModeOf(At("a")), 01777u);
    EXPECT_TRUE(Exists(At("a/b/c")));

    WriteFile("file", "x");
    EXPECT_FALSE(PathAt("file").CreateDir(true, true));
    EXPECT_NE(ModeOf(At("file")), 01777u);
    EXPECT_FALSE(PathAt("file/sub").CreateDir(false, true));
}

TEST_F(PF_PathFileSystem, RemoveDirRemovesTreesButNeverFollowsLinks)
{
    const std::string outside = WriteFile("outside", "keep");
    ASSERT_TRUE(PathAt("tree/sub/deeper").CreateDir(false, true));
    WriteFile("tree/file", "x");
    WriteFile("tree/sub/deeper/file", "x");
    ASSERT_EQ(symlink(outside.c_str(), At("tree/sub/link").c_str()), 0);
    ASSERT_EQ(symlink(At("tree").c_str(), At("tree/sub/loop").c_str()), 0);

    EXPECT_TRUE(PathAt("tree").RemoveDir(false));
    EXPECT_FALSE(Exists(At("tree")));
    EXPECT_EQ(ReadFile(outside), "keep");

    // A link to a folder is removed itself.
    ASSERT_TRUE(PathAt("target/inner").CreateDir(false, true));
    ASSERT_EQ(symlink(At("target").c_str(), At("folder-link").c_str()), 0);
    EXPECT_TRUE(PathAt("folder-link").RemoveDir(false));
    EXPECT_FALSE(Exists(At("folder-link")));
    EXPECT_TRUE(Exists(At("target/inner")));

    EXPECT_FALSE(PathAt("missing").RemoveDir(false));
    EXPECT_FALSE(PathAt("outside").RemoveDir(false));
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_FALSE(PathAt("target").RemoveDir(true));
    EXPECT_TRUE(Exists(At("target")));
    EXPECT_TRUE(PathAt("outside").RemoveDir(true));
    EXPECT_FALSE(Exists(outside));
}

TEST_F(PF_PathFileSystem, DeleteFileRemovesFilesAndLinksNotFolders)
{
    const std::string target = WriteFile("target", "keep");
    WriteFile("file", "x");
    ASSERT_EQ(symlink(target.c_str(), At("link").c_str()), 0);
    ASSERT_EQ(symlink(At("missing").c_str(), At("dangling").c_str()), 0);
    ASSERT_EQ(mkdir(At("folder").c_str(), 0700), 0);

    EXPECT_TRUE(PathAt("file").DeleteFile());
    EXPECT_FALSE(Exists(At("file")));
    EXPECT_TRUE(PathAt("link").DeleteFile());
    EXPECT_FALSE(Exists(At("link")));
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_TRUE(PathAt("dangling").DeleteFile());
    EXPECT_FALSE(Exists(At("dangling")));
    EXPECT_FALSE(PathAt("folder").DeleteFile());
    EXPECT_TRUE(Exists(At("folder")));
    EXPECT_FALSE(PathAt("missing").DeleteFile());
}

namespace {

// An unlink that fails its first `gFailuresLeft` calls with `gUnlinkError`.
int gUnlinkError = 0;
int gFailuresLeft = 0;
int gUnlinkCalls = 0;

int FailingUnlink(const char* path)
{
    ++gUnlinkCalls;
    if (gFailuresLeft > 0) {
        --gFailuresLeft;
        errno = gUnlinkError;
        return -1;
    }
    return unlink(path);
}

} // namespace

TEST_F(PF_PathFileSystem, DeleteFileRetriesOnlyFailuresThatMayPass)
{
    struct Case {
        int error;
        int failures;
        bool deleted;
        int calls;
    };
    const Case cases[] = {
        {EACCES, 1, false, 1}, {EPERM, 1, false, 1}, {EROFS, 1, false, 1},
        {ENOENT, 1, false, 1}, {EBUSY, 1, true, 2},  {EBUSY, 2, false, 2},
    };
    const PF_Path::UnlinkCall previous = PF_Path::SetUnlinkCall(FailingUnlink);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "errno " << c.error << ", failures " << c.failures);
        WriteFile("file", "x");
        gUnlinkError = c.error;
        gFailuresLeft = c.failures;
        gUnlinkCalls = 0;
        EXPECT_EQ(PathAt("file").DeleteFile(), c.deleted);
        EXPECT_EQ(gUnlinkCalls, c.calls);
        EXPECT_EQ(Exists(At("file")), !c.deleted);
    }
    PF_Path::SetUnlinkCall(previous);
}

TEST_F(PF_PathFileSystem, CopyFileReplacesTheDestinationWhole)
{
    PF_Path source = PF_Path(WriteFile("source.txt", std::string(200000, 'z') + "end").c_str());
    ASSERT_EQ(chmod(source.Buffer(), 0640), 0);
    SetModificationTime(source.Buffer(), 1000000000);
    WriteFile("existing.txt", "old");

    EXPECT_TRUE(source.CopyFile(source.Buffer()));
    EXPECT_TRUE(source.CopyFile(At("copy.txt").c_str()));
    EXPECT_TRUE(source.CopyFile(At("existing.txt").c_str()));
    for (const char* name : {"copy.txt", "existing.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(At(name)), ReadFile(source.Buffer()));
        EXPECT_EQ(ModeOf(At(name)), 0640u);
        EXPECT_EQ(PathAt(name).WaitForFileWritingToFinish(0), 1000000000);
    }
    EXPECT_EQ(EntryCount(fFolder), 3) << "no temporary file is left behind";
}

// Files whose size the kernel reports as 0 but that have content, and empty files.
TEST_F(PF_PathFileSystem, CopyFileCopiesGeneratedAndEmptyFiles)
{
    PF_Path generated("/proc/self/mountinfo");
    ASSERT_TRUE(generated.CopyFile(At("mounts").c_str()));
    EXPECT_NE(ReadFile(At("mounts")).find(" / "), std::string::npos);
    PF_Path empty = PF_Path(WriteFile("empty", "").c_str());
    ASSERT_TRUE(empty.CopyFile(At("empty copy").c_str()));
    EXPECT_EQ(ReadFile(At("empty copy")), "");
}

TEST_F(PF_PathFileSystem, CopyFileRefusesWhatItCannotCopy)
{
    PF_Path source = PF_Path(WriteFile("source", "data").c_str());
    ASSERT_EQ(mkdir(At("folder").c_str(), 0700), 0);
    WriteFile("folder/inside", "kept");

    EXPECT_FALSE(source.CopyFile(nullptr));
    EXPECT_FALSE(source.CopyFile(At("missing-folder/copy").c_str()));
    EXPECT_FALSE(source.CopyFile(At("source/copy").c_str()));
    EXPECT_FALSE(source.CopyFile(At("folder").c_str()));
    EXPECT_EQ(ReadFile(At("folder/inside")), "kept");
    EXPECT_FALSE(PathAt("folder").CopyFile(At("copy").c_str()));
    EXPECT_FALSE(PathAt("missing").CopyFile(At("copy").c_str()));
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(PathAt("pipe").CopyFile(At("copy").c_str())) << "refused, not waited on";
    EXPECT_EQ(EntryCount(fFolder), 3);
    EXPECT_EQ(EntryCount(At("folder")), 1);
}

TEST_F(PF_PathFileSystem, CopyFileCopiesASymbolicLinkAsALink)
{
    WriteFile("target", "data");
    ASSERT_EQ(symlink("target", At("link").c_str()), 0);
    EXPECT_TRUE(PathAt("link").CopyFile(At("link-copy").c_str()));
    char text[64] = {};
    ASSERT_EQ(readlink(At("link-copy").c_str(), text, sizeof text - 1), 6);
    EXPECT_STREQ(text, "target");
}

TEST_F(PF_PathFileSystem, RenameFileNeverReplacesAnItem)
{
    PF_Path path = PF_Path(WriteFile("old.txt", "mine").c_str());
    WriteFile("taken.txt", "theirs");

    EXPECT_FALSE(path.RenameFile(nullptr));
    EXPECT_TRUE(path.RenameFile("old.txt"));
    EXPECT_EQ(std::string(path.Buffer()), At("old.txt"));

    EXPECT_FALSE(path.RenameFile("taken.txt"));
    EXPECT_EQ(std::string(path.Buffer()), At("old.txt"));
    EXPECT_EQ(ReadFile(At("taken.txt")), "theirs");
    EXPECT_EQ(ReadFile(At("old.txt")), "mine");

    EXPECT_TRUE(path.RenameFile("new.txt"));
    EXPECT_EQ(std::string(path.Buffer()), At("new.txt"));
    EXPECT_EQ(ReadFile(At("new.txt")), "mine");
    EXPECT_FALSE(Exists(At("old.txt")));

    PF_Path missing = PathAt("missing");
    EXPECT_FALSE(missing.RenameFile("other"));
    EXPECT_EQ(std::string(missing.Buffer()), At("missing"));

    PF_Path folder = PathAt("folder/");
    ASSERT_TRUE(folder.CreateDir(false, false));
    EXPECT_TRUE(folder.RenameFile("renamed"));
    EXPECT_EQ(std::string(folder.Buffer()), At("renamed"));
}

TEST_F(PF_PathFileSystem, SetGloballyReadWritableOpensTheTreeButNotLinkTargets)
{
    const std::string outside = WriteFile("outside", "x");
    ASSERT_EQ(chmod(outside.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(At("content").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(At("content/sub").c_str(), 0750), 0);
    WriteFile("content/sub/item", "x");
    ASSERT_EQ(chmod(At("content/sub/item").c_str(), 0604), 0);
    ASSERT_EQ(symlink(outside.c_str(), At("content/sub/link").c_str()), 0);

    testing::internal::CaptureStdout();
    PathAt("content").SetGloballyReadWritable();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ModeOf(At("content")), 0766u);
    EXPECT_EQ(ModeOf(At("content/sub")), 0776u);
    EXPECT_EQ(ModeOf(At("content/sub/item")), 0666u);
    EXPECT_EQ(ModeOf(outside), 0600u);

    testing::internal::CaptureStdout();
    PathAt("missing").SetGloballyReadWritable();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "chmod shared content folder failed with error: 2\n");
}
