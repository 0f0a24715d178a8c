#include "zavothreadedrendermgr.h"

#include "../../../PF/pf_media/media_test_support.h"
#include "ffmpegwriter.h"
#include "pf_animgifwriter.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "pf_tempfile.h"
#include "rendertestsupport.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Raises the application's thread limit for a test and puts it back.
struct ThreadLimit {
    explicit ThreadLimit(int n) : fSaved(ZavoGlobals::MaxRenderThreads) { ZavoGlobals::MaxRenderThreads = n; }
    ~ThreadLimit() { ZavoGlobals::MaxRenderThreads = fSaved; }
    int fSaved;
};

struct RenderRun {
    RenderRun(ZavoDoc* doc, const std::string& savePath, const char* format, int start, int end)
    {
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = doc;
        EXPECT_EQ(target.Initialize(doc->fWidth, doc->fHeight, 32), 0);
        options.targetImage = &target;
        options.outputFormat = ZavoExportFormat::FromString(format);
        options.savePath = PF_Path(savePath.c_str());
        options.startFrame = start;
        options.endFrame = end;
    }

    int Ticks(ZavoRenderMgrBase& manager)
    {
        manager.SetOptions(&options);
        int ticks = 0;
        while (manager.Tick())
            ++ticks;
        return ticks;
    }

    ZavoRenderOptions options;
    PF_BaseImage target;
};

// The system gives this many render threads and refuses the next.
std::atomic<int> gThreadsGiven{0};

std::thread StartUntilRefused(std::function<void()> body)
{
    if (gThreadsGiven.fetch_sub(1) <= 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
}

struct RefusedThreads {
    explicit RefusedThreads(int given)
    {
        gThreadsGiven = given;
        ZavoThreadedRenderMgr::SetThreadStarter(StartUntilRefused);
    }
    ~RefusedThreads() { ZavoThreadedRenderMgr::SetThreadStarter(nullptr); }
};

}  // namespace

TEST(ZavoThreadedRenderMgr, ThreadCountIsBoundedByFramesLimitAndSlots)
{
    const struct {
        int processors, frames, limit, threads;
    } kCases[] = {
        {8, 3, 4, 3}, {8, 100, 4, 4}, {2, 100, 4, 2}, {0, 100, 4, 1}, {64, 100, 64, 32}, {4, 0, 4, 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ZavoThreadedRenderMgr::ThreadCountFor(c.processors, c.frames, c.limit), c.threads);
    EXPECT_GE(ZavoThreadedRenderMgr::ProcessorCount(), 1);
    EXPECT_EQ(ZavoThreadedRenderMgr::FileFrameNumber(6, true, 0), 3);
    EXPECT_EQ(ZavoThreadedRenderMgr::FileFrameNumber(8, true, 4), 6);
    EXPECT_EQ(ZavoThreadedRenderMgr::FileFrameNumber(8, false, 4), 8);
}

// Every frame depends on all frames before it; threads that start late on
// their own copies must still produce exactly the single-threaded pictures.
TEST(ZavoThreadedRenderMgr, ImageSequencesMatchTheSingleThreadedRenderByteForByte)
{
    ThreadLimit limit(4);
    // A settings file may hold any step between frames; one below 1 renders every frame.
    const struct {
        bool halfFps, layersOneByOne;
        int step;
        size_t files;
    } cases[] = {{false, false, 1, 12}, {true, false, 1, 6}, {false, true, 1, 24}, {false, false, 3, 4},
                 {false, false, -5, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "half rate " << c.halfFps << ", layers one by one " << c.layersOneByOne
                                        << ", step " << c.step);
        ScratchFolder single, threaded;
        auto doc1 = MakeFrameDocument(48, 20, 2);
        RenderRun one(doc1.get(), single / "r.png", "Image|PNG", 2, 13);
        one.options.halfFps = c.halfFps;
        one.options.exportLayersIndividually = c.layersOneByOne;
        one.options.frameInc = c.step;
        ZavoRenderMgr singleManager;
        one.Ticks(singleManager);
        auto doc2 = MakeFrameDocument(48, 20, 2);
        RenderRun many(doc2.get(), threaded / "r.png", "Image|PNG", 2, 13);
        many.options.halfFps = c.halfFps;
        many.options.exportLayersIndividually = c.layersOneByOne;
        many.options.frameInc = c.step;
        ZavoThreadedRenderMgr manager;
        many.Ticks(manager);
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(doc2->CurrentFrame(), 0);  // the caller's document never moves
        const std::set<std::string> files = FilesIn(single.Path());
        EXPECT_EQ(files.size(), c.files);
        EXPECT_EQ(FilesIn(threaded.Path()), files);
        for (const std::string& name : files)
            EXPECT_EQ(ReadBytes(single / name), ReadBytes(threaded / name)) << name;
    }
}

// The document's own finishing of its frames, two views side by side, grain
// and pixelation, comes out of the threads' copies as it does on one thread,
// in image files and in Photoshop files alike.
TEST(ZavoThreadedRenderMgr, StereoGrainAndPixelationMatchTheSingleThreadedRender)
{
    ThreadLimit limit(4);
    const auto finish = [](ZavoDoc* doc) {
        doc->fStereoMode = 2;
        doc->fStereoSeparation = 1.0f;
        doc->fNoiseGrain = 30;
        doc->fPixelation = 2;
    };
    for (const char* format : {"Image|PNG", "Image|PSD"}) {
        SCOPED_TRACE(format);
        const std::string name = std::string("r.") + ZavoExportFormat::FromString(format).Extension().Buffer();
        ScratchFolder single, threaded;
        auto doc1 = MakeFrameDocument(48, 20, 2);
        finish(doc1.get());
        RenderRun one(doc1.get(), single / name, format, 2, 9);
        ZavoRenderMgr singleManager;
        one.Ticks(singleManager);
        EXPECT_FALSE(singleManager.Failed());
        auto doc2 = MakeFrameDocument(48, 20, 2);
        finish(doc2.get());
        RenderRun many(doc2.get(), threaded / name, format, 2, 9);
        ZavoThreadedRenderMgr manager;
        many.Ticks(manager);
        EXPECT_FALSE(manager.Failed());
        const std::set<std::string> files = FilesIn(single.Path());
        EXPECT_EQ(files.size(), 8u);
        EXPECT_EQ(FilesIn(threaded.Path()), files);
        for (const std::string& file : files)
            EXPECT_EQ(ReadBytes(single / file), ReadBytes(threaded / file)) << file;
    }
}

// Frames whose layers are all hidden give no files when the layers go one by
// one; the run is complete all the same, as on one thread.
TEST(ZavoThreadedRenderMgr, FramesWithNoLayerToSaveOneByOneCompleteTheRun)
{
    ThreadLimit limit(4);
    ScratchFolder folder;
    auto doc = MakeFrameDocument(48, 20, 1);
    doc->Layer(0)->fVisibility.SetValue(0, false);
    RenderRun run(doc.get(), folder / "r.png", "Image|PNG", 0, 5);
    run.options.exportLayersIndividually = true;
    ZavoThreadedRenderMgr manager;
    run.Ticks(manager);
    EXPECT_FALSE(manager.Failed()) << manager.Error()->Reason().Buffer();
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

namespace {

int CountFrames(const std::string& path)
{
    return std::atoi(media_test::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path})
                         .c_str());
}

// What the writer makes of 16 frames handed to it directly.
int WrittenFrameCount(const std::string& path)
{
    PF_BaseImage frame;
    if (frame.Initialize(64, 32, 32) != 0)
        return -1;
    PF_MovieWriter writer;
    if (!writer.Open(path.c_str(), 24.0f, 16, &frame, "Preset|MP4 (MPEG4-AAC)"))
        return -1;
    for (int i = 0; i < 16; ++i) {
        PF_ImageOps::Clear(&frame, rgb_color{static_cast<uint8_t>(i * 10), 0, 0, 255});
        writer.Encoder()->AddFrame(&frame);
    }
    return writer.Encoder()->Close() ? CountFrames(path) : -1;
}

// Renders the document into a movie with one manager; the decoded frames.
std::string RenderMovie(ZavoRenderMgrBase& manager, const std::string& path, int* frames)
{
    auto doc = MakeFrameDocument(64, 32, 2);
    RenderRun run(doc.get(), path, "Preset|MP4 (MPEG4-AAC)", 0, 15);
    PF_MovieWriter writer;
    if (!writer.Open(path.c_str(), 24.0f, 16, &run.target, "Preset|MP4 (MPEG4-AAC)"))
        return {};
    run.options.movieWriter = &writer;
    run.Ticks(manager);
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(manager.CurMovieFrame(), 16);
    if (!writer.Encoder()->Close())
        return {};
    *frames = CountFrames(path);
    return media_test::RunProgram(
        {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-fps_mode", "passthrough", "-"});
}

}  // namespace

TEST(ZavoThreadedRenderMgr, MoviesMatchTheSingleThreadedMovieAndLeaveNoTemporaryFiles)
{
    if (!media_test::HaveProgram("/usr/bin/ffmpeg") || !media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    ThreadLimit limit(4);
    const std::set<std::string> before = FilesIn(PF_TempFolder().Buffer(), "zavo-render-");
    ScratchFolder folder;
    int singleFrames = 0, threadedFrames = 0;
    ZavoRenderMgr single;
    const std::string one = RenderMovie(single, folder / "one.mp4", &singleFrames);
    ZavoThreadedRenderMgr threaded;
    const std::string many = RenderMovie(threaded, folder / "many.mp4", &threadedFrames);
    const int direct = WrittenFrameCount(folder / "direct.mp4");
    EXPECT_GE(direct, 15);
    EXPECT_EQ(singleFrames, direct);
    EXPECT_EQ(threadedFrames, direct);
    EXPECT_EQ(one.size(), size_t(direct) * 64 * 32 * 3);
    EXPECT_TRUE(one == many);
    EXPECT_EQ(FilesIn(PF_TempFolder().Buffer(), "zavo-render-"), before);
}

// Threads finish frames faster than the writer takes them, so they wait for
// room: the frames still reach the writer once each and in order, and the
// animated GIF is the single-threaded one, byte for byte. Run a few times, so
// that frames handed over while the writer collects are met too.
TEST(ZavoThreadedRenderMgr, FramesWaitingForTheWriterReachItInOrder)
{
    ThreadLimit limit(4);
    ScratchFolder folder;
    auto gif = [&](ZavoRenderMgrBase& manager, const std::string& name, int step) {
        auto doc = MakeFrameDocument(48, 24, 2);
        const std::string path = folder / name;
        RenderRun run(doc.get(), path, "Movie|Animated GIF", 0, 59);
        run.options.frameInc = step;
        PF_AnimGIFWriter writer;
        EXPECT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
        run.options.animGIFWriter = &writer;
        run.Ticks(manager);
        EXPECT_FALSE(manager.Failed());
        if (step == 1) {
            EXPECT_EQ(manager.CurMovieFrame(), 60);
        }
        EXPECT_EQ(writer.Finish(), 0);
        return ReadBytes(path);
    };
    // A step between frames, as a settings file may hold, takes only the
    // frames it names, and the writer still gets each of them.
    for (int step : {1, 2}) {
        SCOPED_TRACE(step);
        ZavoRenderMgr single;
        const std::string expected = gif(single, "one.gif", step);
        ASSERT_GT(expected.size(), 60u / step);
        for (int run = 0; run < 5; ++run) {
            ZavoThreadedRenderMgr threaded;
            EXPECT_TRUE(gif(threaded, "many.gif", step) == expected) << "run " << run;
        }
    }
}

// An animated GIF holds whole frames, also when the options ask for every
// layer on its own: the render threads must not hand it single layers.
TEST(ZavoThreadedRenderMgr, AnimatedGIFsTakeWholeFramesWhenLayersGoOneByOne)
{
    ThreadLimit limit(4);
    ScratchFolder folder;
    auto gif = [&](ZavoRenderMgrBase& manager, const std::string& name, bool layersOneByOne) {
        auto doc = MakeFrameDocument(48, 24, 2);
        const std::string path = folder / name;
        RenderRun run(doc.get(), path, "Movie|Animated GIF", 0, 7);
        run.options.exportLayersIndividually = layersOneByOne;
        PF_AnimGIFWriter writer;
        EXPECT_EQ(writer.CreateAnimatedGIF(path.c_str()), 0);
        run.options.animGIFWriter = &writer;
        run.Ticks(manager);
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(manager.CurMovieFrame(), 8);
        EXPECT_FALSE(run.options.exportLayersIndividually);
        EXPECT_EQ(writer.Finish(), 0);
        return ReadBytes(path);
    };
    ZavoRenderMgr single;
    const std::string expected = gif(single, "whole.gif", false);
    ASSERT_GT(expected.size(), 8u);
    ZavoThreadedRenderMgr threaded;
    EXPECT_TRUE(gif(threaded, "layers.gif", true) == expected);
}

// A thread whose frame cannot be drawn ends early; the movie must neither
// wait for that frame for ever nor pass for complete.
TEST(ZavoThreadedRenderMgr, AFrameNoThreadRendersFailsTheRun)
{
    ThreadLimit limit(3);
    ScratchFolder folder;
    auto doc = MakeFrameDocument(32, 16, 1);
    static_cast<FrameLayer*>(doc->Layer(0))->fFailAt = 4;
    doc->Layer(0)->SetName("Ball");
    RenderRun run(doc.get(), folder / "g.gif", "Movie|Animated GIF", 0, 8);
    PF_AnimGIFWriter writer;
    ASSERT_EQ(writer.CreateAnimatedGIF((folder / "g.gif").c_str()), 0);
    run.options.animGIFWriter = &writer;
    ZavoThreadedRenderMgr manager;
    run.Ticks(manager);
    EXPECT_TRUE(manager.Failed());
    EXPECT_LE(manager.CurMovieFrame(), 4);  // nothing after the missing frame
    // The thread's reason, not a bare failure.
    ASSERT_NE(manager.Error(), nullptr);
    EXPECT_EQ(manager.Error()->Code(), ZavoRenderMgrBase::kErrDrawing);
    EXPECT_STREQ(manager.Error()->Reason(), "Frame 4, layer \"Ball\": this frame cannot be drawn");

    ScratchFolder images;
    auto doc2 = MakeFrameDocument(32, 16, 1);
    static_cast<FrameLayer*>(doc2->Layer(0))->fFailAt = 4;
    RenderRun sequence(doc2.get(), images / "r.png", "Image|PNG", 0, 8);
    ZavoThreadedRenderMgr second;
    sequence.Ticks(second);
    EXPECT_TRUE(second.Failed());
    ASSERT_NE(second.Error(), nullptr);
    EXPECT_STREQ(second.Error()->Reason(), "Frame 4: this frame cannot be drawn");
    EXPECT_EQ(FilesIn(images.Path()).count("r_00004.png"), 0u);
}

namespace {

// Fails its frame only once another frame's file no longer holds `fOld`: a
// thread ahead has written that frame over the file of an earlier render.
class LateFailingLayer : public FrameLayer {
public:
    ZavoLayer* Clone() const override { return new LateFailingLayer(*this); }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* pass, int index,
                  ZavoRenderOptions* options) override
    {
        // Bounded, so that a render that never writes the other frame fails instead of hanging.
        for (int i = 0; doc->CurrentFrame() == fFailAt && ReadBytes(fWaitFor) == fOld && i < 20000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FrameLayer::RenderMe(doc, g, target, pass, index, options);
    }

    std::string fWaitFor, fOld;
};

}  // namespace

// On one thread the frames after a failed one are never written, and the
// files of an earlier render there stay; several threads must leave them too,
// though a thread ahead wrote its frames over them before the failure came.
TEST(ZavoThreadedRenderMgr, FilesAfterAFailedFrameAreThoseOfTheEarlierRender)
{
    if (ZavoThreadedRenderMgr::ProcessorCount() < 2)
        GTEST_SKIP() << "one processor renders on one thread";
    ThreadLimit limit(2);
    ScratchFolder folder;
    const auto frameFile = [&](int frame) { return folder / ("r_0000" + std::to_string(frame) + ".png"); };
    const auto earlier = [](int frame) { return "frame " + std::to_string(frame) + " of an earlier render"; };
    for (int frame = 0; frame <= 5; ++frame)
        std::ofstream(frameFile(frame)) << earlier(frame);
    auto doc = MakeFrameDocument(32, 16, 0);
    auto* layer = new LateFailingLayer;
    layer->fFailAt = 2;  // on the first thread, while the second renders 1, 3 and 5
    layer->fWaitFor = frameFile(3);
    layer->fOld = earlier(3);
    doc->AddLayer(layer);
    RenderRun run(doc.get(), folder / "r.png", "Image|PNG", 0, 5);
    ZavoThreadedRenderMgr manager;
    run.Ticks(manager);
    ASSERT_NE(manager.Error(), nullptr);
    EXPECT_STREQ(manager.Error()->Reason(), "Frame 2: this frame cannot be drawn");
    for (int frame = 0; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        const std::string bytes = ReadBytes(frameFile(frame));
        EXPECT_EQ(bytes == earlier(frame), frame >= 2);
        EXPECT_FALSE(bytes.empty());
    }
    // Nothing else is left in the folder, hidden or not.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(entries, 6u);
}

namespace {

// Whether the folder holds a hidden entry beside one of the frame files
// "r_00000.png" up to the one before `frame`.
bool KeepsAFileBefore(const std::string& folder, int frame)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        int number = 0;
        if (name[0] == '.' && std::sscanf(name.c_str(), ".r_%5d.png", &number) == 1 && number < frame)
            return true;
    }
    return false;
}

// At frame `fWaitAt`, once the first thread has written frame `fSettled` over
// the file of an earlier render, sees whether the run still keeps a file of
// the earlier render from before that frame.
class SettlingLayer : public FrameLayer {
public:
    ZavoLayer* Clone() const override { return new SettlingLayer(*this); }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* pass, int index,
                  ZavoRenderOptions* options) override
    {
        if (doc->CurrentFrame() == fWaitAt) {
            const std::string written = fFolder + "/r_000" + std::to_string(fSettled) + ".png";
            for (int i = 0; ReadBytes(written) == "earlier" && i < 20000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int i = 0; KeepsAFileBefore(fFolder, fSettled) && i < 20000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *fKeptEarlierFiles = KeepsAFileBefore(fFolder, fSettled);
        }
        FrameLayer::RenderMe(doc, g, target, pass, index, options);
    }

    std::string fFolder;
    int fWaitAt = 0, fSettled = 0;
    std::atomic<bool>* fKeptEarlierFiles = nullptr;
};

}  // namespace

// The files of an earlier render are kept aside only while a failure could
// still remove the frames written over them: a render over a long sequence
// does not hold a second copy of it on the disk until its end.
TEST(ZavoThreadedRenderMgr, FilesOfAnEarlierRenderAreLetGoOnceTheFramesBeforeAreDone)
{
    if (ZavoThreadedRenderMgr::ProcessorCount() < 2)
        GTEST_SKIP() << "one processor renders on one thread";
    ThreadLimit limit(2);
    ScratchFolder folder;
    for (int frame = 0; frame <= 29; ++frame)
        std::ofstream(folder / PF_String::StringWithFormat("r_%05d.png", frame).Buffer()) << "earlier";
    auto doc = MakeFrameDocument(32, 16, 0);
    std::atomic<bool> keptEarlierFiles{true};
    auto* layer = new SettlingLayer;
    layer->fFolder = folder.Path();
    layer->fWaitAt = 11;  // on the second thread, while the first renders on
    layer->fSettled = 10;
    layer->fKeptEarlierFiles = &keptEarlierFiles;
    doc->AddLayer(layer);
    RenderRun run(doc.get(), folder / "r.png", "Image|PNG", 0, 29);
    ZavoThreadedRenderMgr manager;
    run.Ticks(manager);
    EXPECT_FALSE(manager.Failed());
    EXPECT_FALSE(keptEarlierFiles);
    EXPECT_FALSE(KeepsAFileBefore(folder.Path(), 30));
}

// Paused threads wait, rendering nothing, until the run resumes; the resume
// wakes them and the run completes.
TEST(ZavoThreadedRenderMgr, PausedThreadsRenderNothingUntilTheRunResumes)
{
    ThreadLimit limit(3);
    ScratchFolder folder;
    auto doc = MakeFrameDocument(32, 16, 1);
    RenderRun run(doc.get(), folder / "r.png", "Image|PNG", 0, 5);
    ZavoThreadedRenderMgr manager;
    manager.PauseRendering(true);
    std::thread ticking([&] { run.Ticks(manager); });
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
    manager.PauseRendering(false);
    ticking.join();
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(FilesIn(folder.Path()).size(), 6u);
}

TEST(ZavoThreadedRenderMgr, EndRenderingReturnsOnceEveryThreadHasLeft)
{
    ThreadLimit limit(4);
    ScratchFolder folder;
    auto doc = MakeFrameDocument(32, 16, 1);
    RenderRun run(doc.get(), folder / "r.png", "Image|PNG", 0, 400);
    ZavoThreadedRenderMgr manager;
    manager.SetOptions(&run.options);
    ASSERT_TRUE(manager.Tick());
    manager.EndRendering();
    EXPECT_TRUE(manager.Failed());
    const size_t written = FilesIn(folder.Path()).size();
    EXPECT_LT(written, 401u);
    EXPECT_EQ(FilesIn(folder.Path()).size(), written);  // nothing is written any more
    EXPECT_FALSE(manager.Tick());
    EXPECT_TRUE(manager.Failed());
}

// A render thread the system will not start fails the run, naming the first
// frame it would have rendered; the threads already running stop, so a movie
// does not wait for frames that never come and a sequence keeps no gap.
TEST(ZavoThreadedRenderMgr, ARenderThreadThatCannotStartFailsTheRun)
{
    const struct {
        int given;
        const char* format;
        const char* reason;
    } kCases[] = {
        {0, "Image|PNG", "Frame 0: the render threads could not be started"},
        {0, "Movie|Animated GIF", "Frame 0: the render threads could not be started"},
        {1, "Image|PNG", "Frame 1: the render thread for the frame could not be started"},
        {1, "Movie|Animated GIF", "Frame 1: the render thread for the frame could not be started"},
    };
    ThreadLimit limit(3);
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.format) + " after " + std::to_string(c.given));
        if (c.given > 0 && ZavoThreadedRenderMgr::ProcessorCount() < 2)
            continue;  // one processor renders on one thread: no second one to refuse
        ScratchFolder folder;
        auto doc = MakeFrameDocument(32, 16, 1);
        RenderRun run(doc.get(), folder / "r.png", c.format, 0, 29);  // more frames than may wait for the writer
        PF_AnimGIFWriter writer;
        if (strcmp(c.format, "Movie|Animated GIF") == 0) {
            run.options.savePath = PF_Path((folder / "g.gif").c_str());
            ASSERT_EQ(writer.CreateAnimatedGIF((folder / "g.gif").c_str()), 0);
            run.options.animGIFWriter = &writer;
        }
        RefusedThreads refused(c.given);
        ZavoThreadedRenderMgr manager;
        run.Ticks(manager);
        ASSERT_NE(manager.Error(), nullptr);
        EXPECT_STREQ(manager.Error()->Reason(), c.reason);
        EXPECT_LE(manager.CurMovieFrame(), 1);
        for (const std::string& file : FilesIn(folder.Path()))
            EXPECT_TRUE(file == "r_00000.png" || file == "g.gif") << file;
    }
}

// A range that ends at the last frame number an int holds finishes like any
// other, as an image sequence and as an animated GIF.
TEST(ZavoThreadedRenderMgr, ARangeEndingAtTheLastFrameNumberFinishes)
{
    ThreadLimit limit(2);
    constexpr int kLast = std::numeric_limits<int>::max();
    ScratchFolder images;
    auto doc = MakeFrameDocument(32, 16, 1);
    RenderRun sequence(doc.get(), images / "r.png", "Image|PNG", kLast - 2, kLast);
    ZavoThreadedRenderMgr manager;
    sequence.Ticks(manager);
    EXPECT_FALSE(manager.Failed()) << (manager.Error() ? manager.Error()->Reason() : "");
    EXPECT_EQ(FilesIn(images.Path()).size(), 3u);

    ScratchFolder folder;
    auto doc2 = MakeFrameDocument(32, 16, 1);
    RenderRun run(doc2.get(), folder / "g.gif", "Movie|Animated GIF", kLast - 2, kLast);
    PF_AnimGIFWriter writer;
    ASSERT_EQ(writer.CreateAnimatedGIF((folder / "g.gif").c_str()), 0);
    run.options.animGIFWriter = &writer;
    ZavoThreadedRenderMgr movie;
    run.Ticks(movie);
    EXPECT_FALSE(movie.Failed()) << (movie.Error() ? movie.Error()->Reason() : "");
    EXPECT_EQ(movie.CurMovieFrame(), kLast);
    EXPECT_EQ(movie.PercentMovieDone(), 1.0f);
    EXPECT_EQ(writer.Finish(), PF_AnimGIFWriter::kOK);

    // And on one thread.
    auto doc3 = MakeFrameDocument(32, 16, 1);
    RenderRun single(doc3.get(), folder / "s.gif", "Movie|Animated GIF", kLast - 1, kLast);
    PF_AnimGIFWriter singleWriter;
    ASSERT_EQ(singleWriter.CreateAnimatedGIF((folder / "s.gif").c_str()), 0);
    single.options.animGIFWriter = &singleWriter;
    ZavoRenderMgr one;
    single.Ticks(one);
    EXPECT_FALSE(one.Failed());
    EXPECT_EQ(one.PercentMovieDone(), 1.0f);
    EXPECT_EQ(singleWriter.Finish(), PF_AnimGIFWriter::kOK);
}
