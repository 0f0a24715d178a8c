/*
 * Checks that a save goes to a temporary file next to its target, and that the target changes only
 * when Replace moves the finished file over it. Each test makes a Folder of its own, builds a
 * ZavoDocSaveFile for a path in it, writes to TemporaryPath and then calls Replace, in that order.
 * Afterwards it compares file contents and the list of names, so a leftover temporary file shows
 * up as an extra name. Failing writes, links, pipes and a killed process are tried as well, and a
 * traced run checks that data and folder are flushed around the rename.
 */
#include "zavodocsavefile.h"

#include "filesizelimit.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "tracedrenames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A new folder under /tmp that is removed with its contents when the object goes. Tests declare it
// first, so it is destroyed after the saves that work inside it.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zavo-savefile-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    // Every name in the folder, sorted, joined by blanks.
    std::string Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fPath))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives the names in no fixed order; without sorting, the comparisons
        // with a fixed string could fail by chance.
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const auto& name : names)
            joined += (joined.empty() ? "" : " ") + name;
        return joined;
    }

private:
    std::string fPath;
};

// A file that cannot be opened reads as an empty string, and a link reads as the file it points
// to.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Success means that both opening and closing worked. The result of WriteBytes is not looked at,
// so a failed write has to be reported by Close; the test with the size limit depends on that.
bool WriteThroughStream(const char* path, const std::string& text)
{
    PF_FileStream stream;
    if (stream.Open(path, "w+") != 0)
        return false;
    stream.WriteBytes(text.data(), static_cast<int>(text.size()));
    return stream.Close(nullptr);
}

}  // namespace

TEST(ZavoDocSaveFile, WritesBesideTheTargetAndReplacesIt)
{
    Folder folder;
    const std::string target = folder.File("doc.zavoproj");
    std::ofstream(target) << "old";
    // Under the common umask 022 a new file would get 0644, so 0640 can be told apart from a mode
    // the new file got by default.
    chmod(target.c_str(), 0640);
    ZavoDocSaveFile save(target.c_str());
    const std::string temporary = save.TemporaryPath();
    // A rename cannot cross file systems. Keeping the temporary file in the target's own folder
    // keeps both on the same one.
    EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(target).parent_path());
    const std::string name = fs::path(temporary).filename().string();
    EXPECT_EQ(name.rfind("saving_", 0), 0u);
    // That is 7 + 36 + 5 = 48 characters.
    EXPECT_EQ(name.size(), std::string("saving_").size() + 36 + std::string(".temp").size());
    ASSERT_TRUE(WriteThroughStream(save.TemporaryPath(), "new"));
    // The new text is complete at this point, yet the target still has its old content until
    // Replace is called.
    EXPECT_EQ(Read(target), "old");
    ASSERT_TRUE(save.Replace(nullptr));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(folder.Names(), "doc.zavoproj");
}

TEST(ZavoDocSaveFile, FollowsALinkToTheRealFile)
{
    Folder folder;
    const std::string real = folder.File("real.orva");
    const std::string link = folder.File("link.orva");
    std::ofstream(real) << "old";
    fs::create_symlink(real, link);
    ZavoDocSaveFile save(link.c_str());
    ASSERT_TRUE(WriteThroughStream(save.TemporaryPath(), "new"));
    ASSERT_TRUE(save.Replace(nullptr));
    // Renaming onto the path as given would put a plain file where the link was and leave the real
    // file old. Both checks are needed to tell the two outcomes apart.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
}

// A link to a document not saved yet stays a link and gets its document; a
// link into a folder that is not there fails, the link kept.
TEST(ZavoDocSaveFile, ALinkToNoFileYetMakesTheFileItNames)
{
    Folder folder;
    const std::string real = folder.File("real.orva");
    const std::string link = folder.File("link.orva");
    const std::string lost = folder.File("lost.orva");
    // This link is relative, so its target counts from the folder the link is in, not from the
    // working folder of the process.
    fs::create_symlink("real.orva", link);
    fs::create_symlink(folder.File("gone/doc.orva"), lost);
    ZavoDocSaveFile save(link.c_str());
    ASSERT_TRUE(WriteThroughStream(save.TemporaryPath(), "new"));
    ASSERT_TRUE(save.Replace(nullptr));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");

    ZavoDocSaveFile unsaved(lost.c_str());
    // Either step may be the one that fails; the test asks only that they do not both succeed.
    // When the write fails, Replace is not called.
    EXPECT_FALSE(WriteThroughStream(unsaved.TemporaryPath(), "new") && unsaved.Replace(nullptr));
    EXPECT_TRUE(fs::is_symlink(lost));
}

TEST(ZavoDocSaveFile, FailuresKeepTheOldFile)
{
    Folder folder;
    const std::string target = folder.File("doc.orva");
    const std::string old(4096, 'o');
    std::ofstream(target) << old;
    {
        // The disk fills up while the new file is written.
        ZavoDocSaveFile save(target.c_str());
        bool written = true;
        {
            // The limit lets 1024 of the 8192 bytes through. The inner block ends it before the
            // checks and the later writes, which need files of normal size.
            FileSizeLimit limit(1024);
            written = WriteThroughStream(save.TemporaryPath(), std::string(8192, 'n'));
        }
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(Read(target), old);
    // Replace was never called, so the half-written file was removed when `save` was destroyed at
    // the end of the block above.
    EXPECT_EQ(folder.Names(), "doc.orva");

    // The rename itself fails: the target is a folder that holds something.
    const std::string busy = folder.File("busy.zavoproj");
    // A plain file cannot be renamed onto a directory, so the write succeeds and just the last
    // step fails.
    fs::create_directory(busy);
    std::ofstream(busy + "/inside") << "x";
    {
        ZavoDocSaveFile save(busy.c_str());
        ASSERT_TRUE(WriteThroughStream(save.TemporaryPath(), "new"));
        PF_Error* raw = nullptr;
        EXPECT_FALSE(save.Replace(&raw));
        std::unique_ptr<PF_Error> error(raw);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Code(), ZavoDocSaveFile::kErrReplaceFailed);
        EXPECT_STREQ(error->Domain(), "ZavoDocError");
    }
    EXPECT_EQ(folder.Names(), "busy.zavoproj doc.orva");
    EXPECT_EQ(Read(busy + "/inside"), "x");
}

// A pipe (or a device, as the superuser) named as the target keeps its node:
// the finished document is not moved into its place, and the save fails.
TEST(ZavoDocSaveFile, APipeOrALinkToOneIsNotReplaced)
{
    Folder folder;
    const std::string pipe = folder.File("pipe.zavo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("pipe.zavo", folder.File("link.zavo"));
    for (const char* name : {"pipe.zavo", "link.zavo"}) {
        SCOPED_TRACE(name);
        {
            // The string from File dies at the end of this statement, so the save must not rely on
            // the pointer it was given afterwards.
            ZavoDocSaveFile save(folder.File(name).c_str());
            ASSERT_TRUE(WriteThroughStream(save.TemporaryPath(), "new"));
            PF_Error* raw = nullptr;
            EXPECT_FALSE(save.Replace(&raw));
            std::unique_ptr<PF_Error> error(raw);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->Code(), ZavoDocSaveFile::kErrReplaceFailed);
        }
        // The check reads the kind of the node and never opens it, since opening a pipe would wait
        // for its other end.
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(folder.Names(), "link.zavo pipe.zavo");
    }
}

// A save killed after its temporary file was written leaves it behind; the next
// save into the folder removes it, but never the file of a save still running.
TEST(ZavoDocSaveFile, TheNextSaveRemovesTheFileOfAKilledSave)
{
    Folder folder;
    const std::string target = folder.File("doc.zavoproj");
    std::ofstream(target) << "old";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ZavoDocSaveFile save(target.c_str());
        std::ofstream(save.TemporaryPath()) << "half";
        // SIGKILL cannot be caught and runs no destructors, so the child's save has no chance to
        // remove its file.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Ending by a signal shows that the child got as far as the kill and did not exit some other
    // way.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(target), "old");
    // The leftover has to be there now, or finding it gone further down would prove nothing.
    EXPECT_NE(folder.Names(), "doc.zavoproj");

    {
        ZavoDocSaveFile running(folder.File("other.zavoproj").c_str());
        std::ofstream(running.TemporaryPath()) << "busy";
        ZavoDocSaveFile save(target.c_str());
        // `save` was made in the same folder while `running` still had its file there, and left
        // that file alone.
        EXPECT_TRUE(fs::exists(running.TemporaryPath()));
    }

    ZavoDocSaveFile save(target.c_str());
    // Making the save was enough to clear the folder, and its own temporary file does not exist
    // before something is written.
    EXPECT_EQ(folder.Names(), "doc.zavoproj");
    ASSERT_TRUE(WriteThroughStream(save.TemporaryPath(), "new"));
    ASSERT_TRUE(save.Replace(nullptr));
    EXPECT_EQ(Read(target), "new");
}

// Run under strace by the test below, in the folder it names.
TEST(ZavoDocSaveFile, DISABLED_WritesATextIntoTheTracedFolder)
{
    const std::string target = std::string(std::getenv("ZAVO_TRACED_FOLDER")) + "/materials.txt";
    std::ofstream(target) << "old";
    ASSERT_TRUE(ZavoDocSaveFile::WriteText(target.c_str(), "new"));
}

TEST(ZavoDocSaveFile, AWrittenTextAndItsFolderAreOnTheDiskAroundTheRename)
{
    Folder folder;
    // File("") ends in a slash, and parent_path drops it: "/tmp/x/" becomes "/tmp/x".
    const std::string path = fs::path(folder.File("")).parent_path().string();
    // The traced test runs in a process of its own and learns the folder from the environment it
    // inherits.
    setenv("ZAVO_TRACED_FOLDER", path.c_str(), 1);
    const std::string calls =
        TracedRenamesAndFlushes("ZavoDocSaveFile.DISABLED_WritesATextIntoTheTracedFolder", folder.File("calls.txt"));
    // The variable is removed before the assertion below, which may leave the test early.
    unsetenv("ZAVO_TRACED_FOLDER");
    ASSERT_NE(calls, "");
    // An empty answer means that nothing was left unflushed; on failure the recorded calls are
    // printed.
    EXPECT_EQ(WhatLeavesTheRenameUnflushed(calls, path, folder.File("materials.txt")), "") << calls;
    EXPECT_EQ(Read(folder.File("materials.txt")), "new");
}
