#include "zavorendersession.h"

#include "../layers/base/otherlayerstestsupport.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "../render/rendertestsupport.h"
#include "zavorendermgr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>

TEST(ZavoRenderSession, AnimatedGIFsFitIn1920By1080KeepingTheirProportions)
{
    const struct {
        int w, h, fittedW, fittedH;
    } kCases[] = {
        {3840, 2160, 1920, 1080}, {1000, 2000, 540, 1080}, {1920, 1080, 1920, 1080},
        {1921, 1080, 1920, 1079}, {640, 360, 640, 360},    {4000, 1000, 1920, 480},
    };
    for (const auto& c : kCases) {
        int w = c.w, h = c.h;
        ZavoRenderSession::FitAnimatedGIF(w, h);
        EXPECT_EQ(w, c.fittedW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fittedH) << c.w << "x" << c.h;
    }
}

TEST(ZavoRenderSession, LegacyQuickTimeFramesFitIn4000By4000KeepingTheirProportions)
{
    const struct {
        int w, h, fittedW, fittedH;
    } kCases[] = {
        {5000, 2500, 4000, 2000}, {4500, 9000, 2000, 4000}, {8000, 3, 4000, 2},
        {3999, 4001, 3998, 4000}, {4000, 4000, 4000, 4000}, {640, 360, 640, 360},
    };
    for (const auto& c : kCases) {
        int w = c.w, h = c.h;
        ZavoRenderSession::FitLegacyQuickTime(w, h);
        EXPECT_EQ(w, c.fittedW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fittedH) << c.w << "x" << c.h;
    }
}

TEST(ZavoRenderSession, LargeFramesManyMoviesOrOneProcessorRenderOnOneThread)
{
    const struct {
        bool multithreading;
        int processors, w, h, movies;
        bool threaded;
    } kCases[] = {
        {true, 4, 1920, 1080, 0, true},  {false, 4, 1920, 1080, 0, false}, {true, 1, 1920, 1080, 0, false},
        {true, 4, 4097, 100, 0, false},  {true, 4, 100, 4097, 0, false},   {true, 4, 4096, 4096, 8, true},
        {true, 4, 640, 360, 9, false},   {true, 2, 640, 360, 0, true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ZavoRenderSession::UsesThreadedManager(c.multithreading, c.processors, c.w, c.h, c.movies), c.threaded)
            << c.processors << " " << c.w << "x" << c.h << " " << c.movies;
}

namespace {

// Records the display bits that a canvas drawing of it sees.
class QualityProbe : public TestLayer {
public:
    void DrawMe(ZavoDoc*, XGraphics*, const PF_image*, ZavoLayerDrawMode*, ZavoLayer*, ZavoDrawStatus*,
                ZavoRenderOptions*) override
    {
        fCanvasBits = ZavoGlobals::QualityFlags;
        fDrawingBits = ZavoGlobals::DrawingQuality();
    }
    int fCanvasBits = -1;
    int fDrawingBits = -1;
};

}  // namespace

// The start frame may be drawn on a render thread while the main thread's
// canvas draws with bits of its own (here outlines without fills): the start
// frame draws with its own bits, fills included, and leaves the canvas's
// alone throughout.
TEST(ZavoRenderSession, TheStartFrameDrawsWithDisplayBitsOfItsOwnOnAnyThread)
{
    const rgb_color kBackground{255, 255, 255, 255};
    const rgb_color kSquare{220, 30, 30, 255};
    const int canvasBits = LDQ_WIREFRAME | LDQ_OUTLINES;
    const int saved = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = canvasBits;
    ZavoDoc doc;
    doc.fWidth = 64;
    doc.fHeight = 48;
    doc.fBackCol = kBackground;
    doc.AddLayer(FilledSquareLayer("Square", kSquare, 0.3f));
    auto* probe = new QualityProbe();
    doc.AddLayer(probe);
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    options.startFrame = options.endFrame = 1;
    ZavoRenderSession session(&doc, options);
    ASSERT_TRUE(session.MakeTargetImage());
    std::thread([&session] { session.DrawStartFrame(); }).join();
    EXPECT_EQ(probe->fCanvasBits, canvasBits);
    EXPECT_EQ(probe->fDrawingBits, 0x7EC);
    EXPECT_EQ(ZavoGlobals::QualityFlags, canvasBits);
    const PF_BaseImage& frame = session.TargetImage();
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(frame.PixelAddress(32, 24)), PF_image::PixelValue32(kSquare));
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(frame.PixelAddress(4, 4)), PF_image::PixelValue32(kBackground));
    ZavoGlobals::QualityFlags = saved;
}

TEST(ZavoRenderSession, FramesBeyond2048PixelsRenderWithoutExtraImageQuality)
{
    const struct {
        int w, h;
        bool extraQuality;
    } kCases[] = {{2048, 2048, true}, {2049, 8, false}, {8, 2049, false}};
    for (const auto& c : kCases) {
        ZavoDoc doc;
        doc.fWidth = c.w;
        doc.fHeight = c.h;
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path("/nonexistent/frame.png");
        ASSERT_TRUE(options.extraImageQuality);
        ZavoRenderSession session(&doc, options);
        ASSERT_EQ(session.Open(), ZavoRenderSession::kOpened);
        EXPECT_FALSE(session.Run([](ZavoRenderMgrBase&) { return false; }, nullptr));
        (void)session.Finish(true);
        EXPECT_EQ(options.extraImageQuality, c.extraQuality) << c.w << "x" << c.h;
    }
}

// A settings file may say its record renders for another run's movie; a
// session's own image files still keep straight alpha where their type holds it.
TEST(ZavoRenderSession, ARunOfItsOwnNeverRendersForAnotherMovie)
{
    for (bool threads : {false, true}) {
        SCOPED_TRACE(threads);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(16, 8, 1);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path((folder / "r.png").c_str());
        options.enableMultithreading = threads;
        options.renderingForParentMovie = true;
        // The test layers count as images, not movies.
        ZavoRenderSession session(doc.get(), options, ZavoRenderSession::MovieLayers::kIgnore);
        ASSERT_EQ(session.Open(), ZavoRenderSession::kOpened);
        EXPECT_TRUE(session.Run(nullptr, nullptr));
        EXPECT_TRUE(session.Finish(false));
        EXPECT_FALSE(options.renderingForParentMovie);
        EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"r_00000.png"});
    }
}

// An animated GIF reaches its path only after its last frame: a path that
// holds a folder or a pipe fails the opening, before any frame is rendered.
TEST(ZavoRenderSession, AnAnimatedGIFWithNoFileToReplaceIsNotOpened)
{
    const struct {
        const char* name;
        int (*make)(const char* path);
        const char* cause;  // null: the system's own words, in the user's language
    } kCases[] = {
        {"folder.gif", [](const char* path) { return mkdir(path, 0700); }, nullptr},
        {"pipe.gif", [](const char* path) { return mkfifo(path, 0600); }, "not a file"},
    };
    ScratchFolder folder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        ASSERT_EQ(c.make(path.c_str()), 0);
        auto doc = MakeFrameDocument(16, 8, 2);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
        options.savePath = PF_Path(path.c_str());
        ZavoRenderSession session(doc.get(), options, ZavoRenderSession::MovieLayers::kIgnore);
        EXPECT_EQ(session.Open(), ZavoRenderSession::kGIFNotCreated);
        EXPECT_EQ(std::string(session.Failure().Buffer()), path + ": " + (c.cause ? c.cause : std::strerror(EISDIR)));
    }
}

// A frame that fails part way ends the run as a stop does: the finished
// animated GIF already at the path stays as it was (a movie's ending is the
// same step; the test layers stand for pictures without being image layers,
// whose sounds a movie's soundtrack would read).
TEST(ZavoRenderSession, ARunFailingPartWayLeavesTheFileItWasToReplace)
{
    ScratchFolder folder;
    const std::string path = folder / "finished.gif";
    std::ofstream(path) << "finished";
    auto doc = MakeFrameDocument(32, 16, 1);
    static_cast<FrameLayer*>(doc->Layer(0))->fFailAt = 2;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    options.savePath = PF_Path(path.c_str());
    options.startFrame = 0;
    options.endFrame = 4;
    options.enableMultithreading = false;
    ZavoRenderSession session(doc.get(), options, ZavoRenderSession::MovieLayers::kIgnore);
    ASSERT_EQ(session.Open(), ZavoRenderSession::kOpened);
    session.Run(nullptr, nullptr);
    EXPECT_FALSE(session.Finish(false));
    EXPECT_NE(std::string(session.Failure().Buffer()).find("Frame 2"), std::string::npos) << session.Failure().Buffer();
    std::ifstream in(path);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "finished") << "the part rendered took its place";
}
