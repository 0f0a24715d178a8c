/*
 * Exports a small scene to real folders and judges the exporter by what is then on disk: the bytes
 * at the destination and the number of entries around it. The tests share one pattern, in which a
 * rig is built in a temporary folder, an export is run or made to fail, and the result is parsed
 * back. Because the rig's texture lies in the same folder, a clean export leaves two entries
 * there, and a third would be a forgotten temporary. Some tests need a second process, to die in
 * mid-write, to run under a tracer or to let assimp read the file.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filesizelimit.h"
#include "fbxtestreader.h"
#include "fbxscenewriter.h"
#include "fbxtestscene.h"
#include "tracedrenames.h"

namespace fbx_test {
namespace {

// Counts direct children only, whatever their names, so a leftover temporary shows up without the
// test knowing what it is called.
size_t EntriesIn(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(FbxExporter, UnwritableDestinationsFailWithTextAndWriteNothing)
{
    TempFolder folder;
    Rig rig(folder.Path());
    std::filesystem::create_directory(folder / "sub");
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {folder / "missing/scene.fbx", "folder does not exist"},
        {folder / "sub", "destination is a folder"},
        {"", "no name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FbxExporter* exporter = FbxExporter::Create(rig.manager, "");
        EXPECT_FALSE(exporter->Initialize(c.path.c_str(), -1, nullptr));
        EXPECT_STRNE(exporter->GetStatus().GetErrorString(), "");
        // Exporting after a refused Initialize has to fail as well, not fall back on some other
        // destination.
        EXPECT_FALSE(exporter->Export(rig.scene));
        exporter->Destroy();
    }
    // The exporter must not create the missing parent folder on its own.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(EntriesIn(folder / "sub"), 0u);
}

TEST(FbxExporter, InitialisingKeepsTheOldFileAndAFailedWriteLeavesItWhole)
{
    TempFolder folder;
    Rig rig(folder.Path());
    const std::string path = folder / "scene.fbx";
    // Filler that no scene could contain, so that a truncated or partly overwritten file differs
    // from it.
    const std::string previous(4096, 'x');
    WriteText(path, previous);

    FbxExporter* exporter = FbxExporter::Create(rig.manager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), -1, nullptr));
    EXPECT_EQ(ReadText(path), previous);  // the test-open truncates nothing
    {
        // The limit makes the write fail partway. The inner braces end its lifetime before the
        // retry below, which needs the full size.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(exporter->Export(rig.scene));
    }
    EXPECT_STRNE(exporter->GetStatus().GetErrorString(), "");
    EXPECT_EQ(ReadText(path), previous);
    EXPECT_EQ(EntriesIn(folder.Path()), 2u);  // the old file and the texture, no temporary left

    // The same exporter is used again without a second Initialize: a failed Export must leave it
    // able to succeed later.
    ASSERT_TRUE(exporter->Export(rig.scene));
    EXPECT_EQ(ReadFile(path).error, "");
    EXPECT_EQ(EntriesIn(folder.Path()), 2u);
}

// Past 4 GB the file's 32-bit offsets would wrap into a file no reader takes.
TEST(FbxExporter, AFileLargerThanItsOffsetsReachIsNotWritten)
{
    TempFolder folder;
    Rig rig(folder.Path());
    // Measures the scene first, so the limit can be tested without building gigabytes. The limit
    // is inclusive: if the scene takes 5000 bytes, a limit of 5000 returns them all and 4999
    // returns an empty result.
    const size_t size = FbxSceneWriter::Write(*rig.scene, false).size();
    ASSERT_GT(size, 0u);
    EXPECT_EQ(FbxSceneWriter::Write(*rig.scene, false, size).size(), size);
    EXPECT_TRUE(FbxSceneWriter::Write(*rig.scene, false, size - 1).empty());
}

TEST(FbxExporter, TheNextExportRemovesTheFileOfAKilledOne)
{
    TempFolder folder;
    Rig rig(folder.Path());
    const std::string path = folder / "scene.fbx";
    // The child works on its own copy of the rig, so its death leaves the parent's rig usable for
    // the second export.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed by the file-size limit in the middle of the write.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit = {1000, 1000};
        // Set in the child alone, since the limit holds for the whole process and the parent still
        // has to write a full file.
        setrlimit(RLIMIT_FSIZE, &limit);
        rig.Write(path);
        // Reached only if the limit did not kill the child, which the WIFSIGNALED check then
        // reports. _exit also skips destructors and exit handlers, so the child does not run the
        // parent's teardown.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Proves that the killed export did leave a file behind; otherwise the final count would show
    // nothing about its removal.
    ASSERT_EQ(EntriesIn(folder.Path()), 2u);  // the texture and the half-written file

    ASSERT_TRUE(rig.Write(path));
    EXPECT_EQ(ReadFile(path).error, "");
    EXPECT_EQ(EntriesIn(folder.Path()), 2u);
}

// Run under strace by the test below, in the folder it names.
TEST(FbxExporter, DISABLED_WritesIntoTheTracedFolder)
{
    // gtest skips tests whose names start with DISABLED_ unless told otherwise, so an ordinary run
    // passes this by. The variable has to be set when it does run.
    const std::string folder = std::getenv("ZAVO_TRACED_FOLDER");
    Rig rig(folder);
    ASSERT_TRUE(rig.Write(folder + "/scene.fbx"));
}

TEST(FbxExporter, TheFileAndItsFolderAreOnTheDiskAroundTheRename)
{
    TempFolder folder;
    // Passed through the environment, which a child process inherits.
    setenv("ZAVO_TRACED_FOLDER", folder.Path().c_str(), 1);
    const std::string calls =
        TracedRenamesAndFlushes("FbxExporter.DISABLED_WritesIntoTheTracedFolder", folder / "calls.txt");
    unsetenv("ZAVO_TRACED_FOLDER");
    // An empty trace would leave the next check nothing to judge, so it counts as a failure here.
    ASSERT_NE(calls, "");
    EXPECT_EQ(WhatLeavesTheRenameUnflushed(calls, folder.Path(), folder / "scene.fbx"), "") << calls;
}

// The user's link stays a link: the scene replaces the file it names, or
// makes it when the link leads to no file yet.
TEST(FbxExporter, ExportingThroughALinkWritesTheFileTheLinkNames)
{
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "a link to an older scene" : "a link to no file yet");
        TempFolder folder;
        Rig rig(folder.Path());
        std::filesystem::create_directory(folder / "real");
        const std::string real = folder / "real/scene.fbx";
        const std::string link = folder / "scene.fbx";
        if (older)
            WriteText(real, "an older scene");
        // A relative target is resolved from the folder that holds the link, so this leads to
        // real/scene.fbx below the temporary folder. The target need not exist.
        std::filesystem::create_symlink("real/scene.fbx", link);

        FbxExporter* exporter = FbxExporter::Create(rig.manager, "");
        ASSERT_TRUE(exporter->Initialize(link.c_str(), -1, nullptr));
        ASSERT_TRUE(exporter->Export(rig.scene));
        exporter->Destroy();
        // Renaming a finished file onto the link's own name would have replaced the link with a
        // plain file.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ReadFile(real).error, "");
        EXPECT_EQ(EntriesIn(folder / "real"), 1u);
    }
}

TEST(FbxExporter, WithoutEmbeddingTheTextureIsReferencedByPath)
{
    TempFolder folder;
    Rig rig(folder.Path());
    ASSERT_TRUE(rig.Write(folder / "scene.fbx", false));
    const File f = ReadFile(folder / "scene.fbx");
    const Node* video = f.ObjectNamed("Video", "");
    ASSERT_TRUE(video);
    EXPECT_FALSE(video->Find("Content"));
    EXPECT_EQ(video->Find("Filename")->values[0].text, rig.texturePath);
}

// Runs an argument list (no shell); returns standard output and whether it exited with 0.
std::string RunProgram(const std::vector<std::string>& arguments, bool* ok)
{
    int ends[2];
    // On failure *ok is left as it was, so the caller sets it to false beforehand.
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        // These pointers borrow the strings in `arguments`, which stay alive until execv replaces
        // the process. The array must end with a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Runs only when execv failed; the non-zero code turns into *ok == false.
        _exit(127);
    }
    // While the parent held this write end open, read would not report the end of the output.
    close(ends[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    // Drained before waitpid: a child with more output than the pipe holds would block, and
    // waiting first would then hang both.
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

TEST(FbxExporter, AssimpInfoReadsTheWholeScene)
{
    const char* assimp = "/usr/bin/assimp";
    if (access(assimp, X_OK) != 0)
        GTEST_SKIP() << "assimp-utils is not installed";
    TempFolder folder;
    Rig rig(folder.Path());
    ASSERT_TRUE(rig.Write(folder / "scene.fbx"));
    bool ok = false;
    const std::string info = RunProgram({assimp, "info", folder / "scene.fbx"}, &ok);
    EXPECT_TRUE(ok) << info;
    // The spacing is part of the match, so these strings depend on the column layout of assimp's
    // report.
    for (const char* expected : {"Meshes:             1", "Animations:         1", "Textures (embed.):  1",
                                 "Bones:              2", "Faces:              2"})
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
    for (const char* node : {"Arm", "Hand", "Quad|0", "Bone0", "Bone1"})
        EXPECT_NE(info.find(node), std::string::npos) << node;
}

TEST(FbxExporter, OnlyTheBinaryWriterIsOffered)
{
    FbxManager* manager = FbxManager::Create();
    FbxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
    // With a count of one, index 0 below covers the whole list.
    ASSERT_EQ(registry->GetWriterFormatCount(), 1);
    EXPECT_TRUE(registry->WriterIsFBX(registry->GetNativeWriterFormat()));
    EXPECT_EQ(std::string(registry->GetWriterFormatDescription(0)).find("ascii"), std::string::npos);
    manager->Destroy();
}

}  // namespace
}  // namespace fbx_test
