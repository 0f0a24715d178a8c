#include "zavoexport.h"

#include "../render/rendertestsupport.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <set>
#include <string>
#include <vector>

TEST(ZavoExport, FrameNumberGoesBeforeTheFileNamesLastDot)
{
    const struct {
        const char* path;
        int frame;
        const char* result;
    } kCases[] = {
        {"/out/a.png", 7, "/out/a_00007.png"},
        {"/out/a", 7, "/out/a_00007"},
        {"/out/a.b.png", 12, "/out/a.b_00012.png"},
        // A dot in a folder name is not the file's extension.
        {"/my.folder/a", 7, "/my.folder/a_00007"},
        {"/my.folder/a.tga", 7, "/my.folder/a_00007.tga"},
        {"/out/a.png", -3, "/out/a_-0003.png"},
        {"/out/a.png", 123456, "/out/a_123456.png"},
        {"a.png", 1, "a_00001.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(ZavoExport::FramePathForPath(PF_Path(c.path), c.frame).Buffer(), c.result);
    }
}

TEST(ZavoExport, ExistingOutputIsFoundOnlyAtRenderedFrames)
{
    ScratchFolder folder;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = PF_Path((folder / "r.png").c_str());
    options.startFrame = 1;
    options.endFrame = 10;
    options.frameInc = 3;
    std::ofstream(folder / "r_00002.png") << "x";
    EXPECT_FALSE(ZavoExport::ExportPathExists(options));  // frames 1, 4, 7, 10 only
    mkdir((folder / "r_00004.png").c_str(), 0700);
    EXPECT_FALSE(ZavoExport::ExportPathExists(options));  // a folder is no file
    std::ofstream(folder / "r_00010.png") << "x";
    EXPECT_TRUE(ZavoExport::ExportPathExists(options));
    const std::atomic<bool> cancelled{true};
    EXPECT_FALSE(ZavoExport::ExportPathExists(options, &cancelled));  // the walk ends at a Cancel
    options.endFrame = 0;
    EXPECT_FALSE(ZavoExport::ExportPathExists(options));  // an empty range

    options.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    options.savePath = PF_Path((folder / "m.mp4").c_str());
    EXPECT_FALSE(ZavoExport::ExportPathExists(options));
    std::ofstream(folder / "m.mp4") << "x";
    EXPECT_TRUE(ZavoExport::ExportPathExists(options));
}

// The frame files looked for, to keep or to replace, are the files the
// render writes: at half the frame rate every second frame, numbered on from
// the first, whatever step a settings file holds.
TEST(ZavoExport, FrameFilesWalkedAreTheFilesTheRenderWrites)
{
    const struct {
        bool halfFps;
        int frameInc;
    } kCases[] = {{true, 1}, {true, 2}, {true, 3}, {false, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frameInc * 10 + c.halfFps);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(16, 16, 1);
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(16, 16, 32), 0);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = doc.get();
        options.targetImage = &target;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path((folder / "r.png").c_str());
        options.startFrame = 3;
        options.endFrame = 12;
        options.halfFps = c.halfFps;
        options.frameInc = c.frameInc;
        std::set<std::string> walked;
        (void)ZavoExport::AnyFramePath(options, [&](const PF_Path& file) {
            walked.insert(file.Name().Buffer());
            return false;
        });
        ZavoRenderMgr manager;
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(walked, FilesIn(folder.Path()));
    }
}

// A range out at the ends of the int range is walked over the frames a
// render of it writes, clamped as the render clamps them, and no further:
// the count never wraps round.
TEST(ZavoExport, FrameFilesOfARangeAtTheIntLimitsEndAtTheRenderedFrames)
{
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = PF_Path("/out/r.png");
    const struct {
        int start, end, step;
        int first, last, count;
    } kCases[] = {
        {ZavoExport::kFrameLimit - 2, INT_MAX, 1, ZavoExport::kFrameLimit - 2, ZavoExport::kFrameLimit, 3},
        {INT_MIN, -ZavoExport::kFrameLimit + 2, 1, -ZavoExport::kFrameLimit, -ZavoExport::kFrameLimit + 2, 3},
        {ZavoExport::kFrameLimit - 1, INT_MAX, INT_MAX, ZavoExport::kFrameLimit - 1, ZavoExport::kFrameLimit - 1, 1},
        {INT_MAX, INT_MAX, 1, ZavoExport::kFrameLimit, ZavoExport::kFrameLimit, 1},
        {5, 4, 1, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        options.startFrame = c.start;
        options.endFrame = c.end;
        options.frameInc = c.step;
        std::vector<std::string> seen;
        EXPECT_FALSE(ZavoExport::AnyFramePath(options, [&](const PF_Path& file) {
            seen.emplace_back(file.Buffer());
            return false;
        }));
        ASSERT_EQ(static_cast<int>(seen.size()), c.count);
        if (c.count > 0) {
            EXPECT_EQ(seen.front(), ZavoExport::FramePathForPath(options.savePath, c.first).Buffer());
            EXPECT_EQ(seen.back(), ZavoExport::FramePathForPath(options.savePath, c.last).Buffer());
        }
    }
}

// Layers saved one by one are files of their own: an earlier such render is
// found, and a render that keeps existing files takes a name they leave free.
// A Photoshop frame keeps its layers inside, so its files are whole frames.
TEST(ZavoExport, FilesOfLayersSavedOneByOneAreFoundAndKept)
{
    const struct {
        const char* format;
        const char* name;
        bool layers;
        const char* earlier;  // a file an earlier render left, frame 1 and taking number 1
        bool exists;
        const char* free;
    } kCases[] = {
        {"Image|PNG", "r.png", true, "r%s_001_00001.png", true, "r_2.png"},
        {"Image|PNG", "r.png", false, "r%s_001_00001.png", false, "r_1.png"},
        {"Image|PSD", "r.psd", true, "r%s_001_00001.psd", false, "r_1.psd"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format + std::string(c.layers ? " layers" : ""));
        ScratchFolder folder;
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.outputFormat = ZavoExportFormat::FromString(c.format);
        options.savePath = PF_Path((folder / c.name).c_str());
        options.exportLayersIndividually = c.layers;
        options.startFrame = 0;
        options.endFrame = 2;
        for (const char* taken : {"", "_1"})
            std::ofstream(folder / PF_String::StringWithFormat(c.earlier, taken).Buffer()) << "x";
        EXPECT_EQ(ZavoExport::ExportPathExists(options), c.exists);
        EXPECT_EQ(std::string(ZavoExport::RenameExportPath(options).Buffer()), folder / c.free);
    }
}

TEST(ZavoExport, FreeNamesTestFrameOneOfEachCandidate)
{
    ScratchFolder folder;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = PF_Path((folder / "r.png").c_str());
    options.startFrame = 50;
    options.endFrame = 60;
    std::ofstream(folder / "r_1_00001.png") << "x";
    mkdir((folder / "r_2_00001.png").c_str(), 0700);
    std::ofstream(folder / "r_3_00050.png") << "x";  // an earlier render of this range renamed
    std::ofstream(folder / "r_4_00055.png") << "x";  // only the range's first frame counts
    EXPECT_EQ(std::string(ZavoExport::RenameExportPath(options).Buffer()), folder / "r_4.png");

    options.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    options.savePath = PF_Path((folder / "g.gif").c_str());
    std::ofstream(folder / "g.gif") << "x";
    EXPECT_EQ(std::string(ZavoExport::RenameExportPath(options).Buffer()), folder / "g_1.gif");
}

// However many earlier renders took the numbered names, the render gets one
// of its own instead of writing over the last of them.
TEST(ZavoExport, FreeNamesGoOnPastEveryNameTaken)
{
    const struct {
        const char* format;
        const char* name;
        const char* taken;  // the file that takes number n
        const char* free;
    } kCases[] = {
        {"Image|PNG", "r.png", "r_%d_00001.png", "r_10001.png"},
        {"Movie|Animated GIF", "g.gif", "g_%d.gif", "g_10001.gif"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        ScratchFolder folder;
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.outputFormat = ZavoExportFormat::FromString(c.format);
        options.savePath = PF_Path((folder / c.name).c_str());
        options.startFrame = 1;
        options.endFrame = 3;
        std::ofstream(folder / c.name) << "x";
        for (int n = 1; n <= 10000; ++n)
            std::ofstream(folder / PF_String::StringWithFormat(c.taken, n).Buffer()) << "x";
        EXPECT_EQ(std::string(ZavoExport::RenameExportPath(options).Buffer()), folder / c.free);
    }
}
