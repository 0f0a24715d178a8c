#include "zavorendermgr.h"

#include "../document/filesizelimit.h"
#include "../layers/base/layertestsupport.h"
#include "../layers/vector/meshlayertestsupport.h"
#include "bonelayer.h"
#include "imagelayer.h"
#include "particlelayer.h"
#include "pf_animgifwriter.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "../../../PF/pf_media/media_test_support.h"
#include "rendertestsupport.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A run over a document into image files.
struct ImageRun {
    ImageRun(ZavoDoc* doc, const std::string& savePath, int start, int end)
    {
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = doc;
        EXPECT_EQ(target.Initialize(doc->fWidth, doc->fHeight, 32), 0);
        options.targetImage = &target;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path(savePath.c_str());
        options.startFrame = start;
        options.endFrame = end;
    }

    // Ticks to the end; the frames rendered, in order.
    std::vector<int> Run(ZavoRenderMgrBase& manager, int maxTicks = 10000)
    {
        manager.SetOptions(&options);
        std::vector<int> frames;
        for (int i = 0; i < maxTicks && manager.Tick(); ++i)
            if (frames.empty() || frames.back() != manager.CurFrame())
                frames.push_back(manager.CurFrame());
        return frames;
    }

    ZavoRenderOptions options;
    PF_BaseImage target;
};

}  // namespace

TEST(ZavoRenderMgr, StepsThroughTheRangeAndNumbersHalfRateFiles)
{
    const struct {
        int start, end;
        bool halfFps;
        std::set<std::string> files;
    } kCases[] = {
        {0, 9, false, {"r_00000.png", "r_00001.png", "r_00002.png", "r_00003.png", "r_00004.png", "r_00005.png",
                       "r_00006.png", "r_00007.png", "r_00008.png", "r_00009.png"}},
        {0, 9, true, {"r_00000.png", "r_00001.png", "r_00002.png", "r_00003.png", "r_00004.png"}},
        {4, 8, true, {"r_00004.png", "r_00005.png", "r_00006.png"}},
        {3, 3, false, {"r_00003.png"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start * 100 + c.end * 10 + c.halfFps);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(40, 30, 1);
        ImageRun run(doc.get(), folder / "r.png", c.start, c.end);
        run.options.halfFps = c.halfFps;
        ZavoRenderMgr manager;
        run.Run(manager);
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(FilesIn(folder.Path()), c.files);
        EXPECT_EQ(run.options.frameInc, c.halfFps ? 2 : 1);
    }
}

// The writer's bar follows the frames of the range handed over, every second
// one at half the frame rate, and is full once the last one is in.
TEST(ZavoRenderMgr, TheMoviesPartDoneFollowsTheFramesStep)
{
    const struct {
        bool halfFps;
        int frameInc;
        float afterFirst;
    } kCases[] = {{false, 1, 0.1f}, {true, 1, 0.2f}, {false, 3, 0.3f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frameInc * 10 + c.halfFps);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(40, 30, 1);
        ImageRun run(doc.get(), folder / "r.gif", 0, 9);
        run.options.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
        run.options.halfFps = c.halfFps;
        run.options.frameInc = c.frameInc;
        PF_AnimGIFWriter writer;
        ASSERT_EQ(writer.CreateAnimatedGIF((folder / "r.gif").c_str()), 0);
        run.options.animGIFWriter = &writer;
        ZavoRenderMgr manager;
        manager.SetOptions(&run.options);
        std::vector<float> done;
        while (manager.Tick())
            if (done.empty() || done.back() != manager.PercentMovieDone())
                done.push_back(manager.PercentMovieDone());
        EXPECT_FALSE(manager.Failed());
        ASSERT_GE(done.size(), 2u);
        EXPECT_FLOAT_EQ(done[1], c.afterFirst);
        EXPECT_EQ(manager.PercentMovieDone(), 1.0f);
        EXPECT_EQ(writer.Finish(), PF_AnimGIFWriter::kOK);
    }
}

// An animated GIF shows each frame for the document's frame time, twice as long
// at half the frame rate, as gifsicle reads the delays.
TEST(ZavoRenderMgr, AGifAtHalfTheFrameRateShowsEachFrameTwiceAsLong)
{
    if (!media_test::HaveProgram("/usr/bin/gifsicle"))
        GTEST_SKIP() << "gifsicle missing";
    const struct {
        bool halfFps;
        std::vector<double> delays;
    } kCases[] = {{false, {0.1, 0.1, 0.1, 0.1}}, {true, {0.2, 0.2}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.halfFps);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(40, 30, 1);
        doc->SetFps(10.0f);
        ImageRun run(doc.get(), folder / "r.gif", 0, 3);
        run.options.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
        run.options.halfFps = c.halfFps;
        PF_AnimGIFWriter writer;
        ASSERT_EQ(writer.CreateAnimatedGIF((folder / "r.gif").c_str()), 0);
        run.options.animGIFWriter = &writer;
        ZavoRenderMgr manager;
        run.Run(manager);
        EXPECT_FALSE(manager.Failed());
        ASSERT_EQ(writer.Finish(), PF_AnimGIFWriter::kOK);
        const std::string info = media_test::RunProgram({"gifsicle", "--info", folder / "r.gif"});
        std::vector<double> delays;  // read in the C locale whatever the test's own
        for (size_t at = info.find("delay "); at != std::string::npos; at = info.find("delay ", at + 1)) {
            double delay = 0;
            std::from_chars(info.data() + at + 6, info.data() + info.size(), delay);
            delays.push_back(delay);
        }
        EXPECT_EQ(delays, c.delays) << info;
    }
}

TEST(ZavoRenderMgr, OneLayerPassPerTickAndTheLastTickFinishesTheFrame)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 3);
    ImageRun run(doc.get(), folder / "r.png", 5, 5);
    ZavoRenderMgr manager;
    manager.SetOptions(&run.options);
    int ticks = 1;
    while (manager.Tick())
        ++ticks;
    EXPECT_EQ(ticks, 4);  // three layers, then the tick that writes the frame
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"r_00005.png"});
    EXPECT_FLOAT_EQ(manager.PercentDone(0), 0.0f);
}

// The part done is a fraction from 0 to 1 for any range a document or script
// can set, including one that ends before it starts or spans the int range.
TEST(ZavoRenderMgr, ThePartDoneStaysBetweenNoneAndAll)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        int next, first, last;
        float done;
    } kCases[] = {
        {5, 5, 4, 0.0f},     {7, 5, 3, 0.0f},    {kMax, kMax, kMin, 0.0f}, {3, 5, 10, 0.0f},
        {20, 5, 10, 1.0f},   {8, 5, 10, 0.5f},   {0, kMin, kMax, 0.5f},    {kMax, kMin, kMax, 1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.next) + " of " + std::to_string(c.first) + ".." + std::to_string(c.last));
        EXPECT_FLOAT_EQ(ZavoRenderMgrBase::FractionDone(c.next, c.first, c.last), c.done);
    }
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 1);
    for (const int end : {4, 3, kMin}) {
        SCOPED_TRACE(end);
        ImageRun run(doc.get(), folder / "r.png", 5, end);
        ZavoRenderMgr manager;
        manager.SetOptions(&run.options);
        EXPECT_EQ(manager.PercentDone(0), 0.0f);
        EXPECT_EQ(manager.PercentMovieDone(), 0.0f);
    }
}

// A layer whose drawing throws fails the run there with its place, as on the
// render threads, and nothing after it is written.
TEST(ZavoRenderMgr, ALayerThatThrowsFailsTheRunAtItsFrame)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 1);
    static_cast<FrameLayer*>(doc->Layer(0))->fFailAt = 2;
    doc->Layer(0)->SetName("Ball");
    ImageRun run(doc.get(), folder / "r.png", 0, 4);
    ZavoRenderMgr manager;
    run.Run(manager);
    ASSERT_TRUE(manager.Failed());
    EXPECT_EQ(manager.Error()->Code(), ZavoRenderMgrBase::kErrDrawing);
    EXPECT_STREQ(manager.Error()->Reason(), "Frame 2, layer \"Ball\": this frame cannot be drawn");
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"r_00000.png", "r_00001.png"}));
}

TEST(ZavoRenderMgr, TheDocumentOnlyMovesForward)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 1);
    doc->SetCurFrame(10, false, kMuteHonoured);
    ImageRun run(doc.get(), folder / "r.png", 5, 5);
    ZavoRenderMgr manager;
    run.Run(manager);
    EXPECT_EQ(doc->CurrentFrame(), 10);
    PF_BaseImage image;
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "r_00005.png").c_str(), &image, 0, false), 0);
    // The square of frame 10 lies at x = 40 % 32 = 8 with green 70.
    EXPECT_EQ(image.fPixels[8 * 4 + 2], 70);
}

namespace {

// Installed for its lifetime: records the frames a render sets its document
// to, and may answer for the document whether it depends on earlier frames.
class FrameStepRecorder : public ZavoRenderDocument {
public:
    enum Verdict { kAsTheDocumentSays, kWalk, kJump };
    explicit FrameStepRecorder(Verdict verdict = kAsTheDocumentSays) : fVerdict(verdict) { Install(this); }
    ~FrameStepRecorder() override { Install(nullptr); }
    FrameStepRecorder(const FrameStepRecorder&) = delete;
    FrameStepRecorder& operator=(const FrameStepRecorder&) = delete;

    void SetCurFrame(ZavoDoc* doc, int frame, bool handleMuted) override
    {
        fFrames.push_back(frame);
        ZavoRenderDocument::SetCurFrame(doc, frame, handleMuted);
    }
    bool DependsOnEarlierFrames(const ZavoDoc* doc) override
    {
        if (fVerdict == kAsTheDocumentSays)
            return ZavoRenderDocument::DependsOnEarlierFrames(doc);
        return fVerdict == kWalk;
    }
    long long SimulatedParticles(const ZavoDoc* doc) override
    {
        return fParticles < 0 ? ZavoRenderDocument::SimulatedParticles(doc) : fParticles;
    }

    Verdict fVerdict;
    long long fParticles = -1;  // as the document says
    std::vector<int> fFrames;
};

// A hanging bone that turns from frame 0 to frame 1,000,000 and whose base
// slides right from frame 10 to frame 20, with a square drawing bound to it
// near its tip; with `dynamicsFrom` >= 0 the bone's dynamics come on at that
// frame, and the square swings behind.
std::unique_ptr<ZavoDoc> MakeSwingingSquare(int dynamicsFrom)
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fWidth = 64;
    doc->fHeight = 48;
    doc->fBackCol = rgb_color{20, 40, 60, 255};
    auto* rig = new BoneLayer;
    M_Bone* bone = AddTestBone(rig->fSkeleton, "arm", -1);
    bone->fLength = 1.0f;
    bone->fAnimAngle.SetValue(0, -1.5707964f);
    bone->fAnimAngle.SetValue(1000000, 3000.0f);
    bone->fAnimPos.SetValue(10, PF_Vector2(-0.6f, 0.4f));
    bone->fAnimPos.SetValue(20, PF_Vector2(0.6f, 0.4f));
    if (dynamicsFrom >= 0)
        bone->fBoneDynamics.SetValue(dynamicsFrom, true);
    auto* square = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
    AddTestSquare(square->fMesh);
    square->fScale.SetValue(0, PF_Vector3(0.3f, 0.3f, 1.0f));
    square->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));
    square->SetLayerParentBone(0);
    rig->AddLayer(square);
    doc->AddLayer(rig);
    doc->SetCurFrame(0, false, kMuteHonoured);
    return doc;
}

// The file a render of one frame writes, reached from frame 0 as `verdict` says.
std::string RenderSwingingSquare(int dynamicsFrom, int frame, FrameStepRecorder::Verdict verdict,
                                 size_t* steps)
{
    ScratchFolder folder;
    auto doc = MakeSwingingSquare(dynamicsFrom);
    FrameStepRecorder recorder(verdict);
    ImageRun run(doc.get(), folder / "s.png", frame, frame);
    ZavoRenderMgr manager;
    run.Run(manager);
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(doc->CurrentFrame(), frame);
    *steps = recorder.fFrames.size();
    const std::set<std::string> files = FilesIn(folder.Path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : ReadBytes(folder / *files.begin());
}

}  // namespace

// A far frame is one evaluation away unless a layer depends on the frames
// before it; the document still only moves forward.
TEST(ZavoRenderMgr, AFarFrameIsOneStepAwayUnlessALayerDependsOnEarlierFrames)
{
    const struct {
        const char* name;
        bool simulates;
        int from, frame;
        size_t steps;
        int first, reached;
    } kCases[] = {
        {"a simulation walks", true, 0, 3000, 3000, 1, 3000},
        {"a simulation walks on from where it is", true, 2990, 3000, 10, 2991, 3000},
        {"nothing simulates: straight there", false, 0, 3000, 1, 3000, 3000},
        {"nothing simulates, the next frame", false, 2999, 3000, 1, 3000, 3000},
        {"nothing simulates, the same frame", false, 3000, 3000, 0, 0, 3000},
        {"nothing simulates, a frame behind", false, 4000, 3000, 0, 0, 4000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(40, 30, 2);
        for (int i = 0; i < 2; ++i)
            static_cast<FrameLayer*>(doc->Layer(i))->fSimulates = c.simulates && i == 1;
        doc->SetCurFrame(c.from, false, kMuteHonoured);
        FrameStepRecorder recorder;
        ImageRun run(doc.get(), folder / "r.png", c.frame, c.frame);
        ZavoRenderMgr manager;
        run.Run(manager);
        EXPECT_FALSE(manager.Failed());
        ASSERT_EQ(recorder.fFrames.size(), c.steps);
        if (c.steps > 0) {
            EXPECT_EQ(recorder.fFrames.front(), c.first);
            EXPECT_EQ(recorder.fFrames.back(), c.frame);
        }
        EXPECT_EQ(doc->CurrentFrame(), c.reached);
    }
}

// A frame's cost bounds the walk: a large particle crowd steps only as many
// frames as a particle layer's own walk allows, and jumps to the first of them.
TEST(ZavoRenderMgr, ACostlyFrameIsWalkedForAsFewFramesAsItsParticlesAllow)
{
    constexpr long long kBudget = ParticleLayer::kMaxCatchUpSteps;
    const struct {
        const char* name;
        long long particles;
        int from;
        size_t steps;
        int first;
    } kCases[] = {
        {"a crowd walks the last frames", kBudget / 100, 0, 100, 2901},
        {"a crowd walks on from near", kBudget / 100, 2990, 10, 2991},
        {"a crowd past the budget goes straight there", kBudget * 2, 0, 1, 3000},
        {"no particles walk every frame", 0, 0, 3000, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(40, 30, 1);
        doc->SetCurFrame(c.from, false, kMuteHonoured);
        FrameStepRecorder recorder(FrameStepRecorder::kWalk);
        recorder.fParticles = c.particles;
        ImageRun run(doc.get(), folder / "r.png", 3000, 3000);
        ZavoRenderMgr manager;
        run.Run(manager);
        EXPECT_FALSE(manager.Failed());
        ASSERT_EQ(recorder.fFrames.size(), c.steps);
        EXPECT_EQ(recorder.fFrames.front(), c.first);
        EXPECT_EQ(recorder.fFrames.back(), 3000);
        EXPECT_EQ(doc->CurrentFrame(), 3000);
    }
}

// Bones keyed far apart show at a far frame what the walk there shows; once
// their dynamics come on at a key, the render walks, and jumping would show
// something else.
TEST(ZavoRenderMgr, AFarFrameOfBonesShowsWhatTheWalkShows)
{
    const bool dynamics = ZavoGlobals::EnableBoneDynamics;
    ZavoGlobals::EnableBoneDynamics = true;
    size_t steps = 0, walkSteps = 0, jumpSteps = 0;
    const std::string jumped = RenderSwingingSquare(-1, 3000, FrameStepRecorder::kAsTheDocumentSays, &steps);
    const std::string walked = RenderSwingingSquare(-1, 3000, FrameStepRecorder::kWalk, &walkSteps);
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(walkSteps, 3000u);
    EXPECT_FALSE(jumped.empty());
    EXPECT_TRUE(jumped == walked) << "the jump shows another picture";

    const std::string swung = RenderSwingingSquare(5, 22, FrameStepRecorder::kAsTheDocumentSays, &steps);
    const std::string swungWalking = RenderSwingingSquare(5, 22, FrameStepRecorder::kWalk, &walkSteps);
    const std::string swungJumping = RenderSwingingSquare(5, 22, FrameStepRecorder::kJump, &jumpSteps);
    EXPECT_EQ(steps, 22u);
    EXPECT_EQ(jumpSteps, 1u);
    EXPECT_TRUE(swung == swungWalking);
    EXPECT_FALSE(swung == swungJumping) << "the dynamics swing the square only when walked";
    ZavoGlobals::EnableBoneDynamics = dynamics;
}

TEST(ZavoRenderMgr, LayersExportedOneFileEach)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(100, 30, 3);
    ImageRun run(doc.get(), folder / "render.png", 12, 12);
    run.options.exportLayersIndividually = true;
    ZavoRenderMgr manager;
    run.Run(manager);
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(FilesIn(folder.Path()),
              (std::set<std::string>{"render_001_00012.png", "render_002_00012.png", "render_003_00012.png"}));
    // Each file holds its own layer alone.
    PF_BaseImage third;
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "render_003_00012.png").c_str(), &third, 0, false), 0);
    EXPECT_EQ(third.fPixels[80 * 4 + 1], 200);  // the third layer's square at x = (48 + 32) % 92
    EXPECT_EQ(third.fPixels[48 * 4 + 0], 0);    // the first layer's square is not there
}

// A frame layer seen from each eye of a stereo frame in its own place.
class EyeLayer : public FrameLayer {
public:
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* pass, int index,
                  ZavoRenderOptions* o) override
    {
        fOffset = fPlace + 5 * doc->fStereoEye;
        fRed = static_cast<uint8_t>(fPlace + 60 * doc->fStereoEye);
        FrameLayer::RenderMe(doc, g, target, pass, index, o);
    }
    int fPlace = 0;
};

std::unique_ptr<ZavoDoc> MakeStereoDocument(int mode, const std::vector<int>& places)
{
    auto doc = MakeFrameDocument(100, 30, 0);
    doc->fStereoMode = mode;
    doc->fStereoSeparation = 1.0f;
    for (int place : places) {
        auto* layer = new EyeLayer;
        layer->fPlace = place;
        doc->AddLayer(layer);
    }
    return doc;
}

// Each layer's file of a stereo frame holds both views of that layer,
// combined as the whole frame's are.
TEST(ZavoRenderMgr, LayersExportedOneByOneKeepBothStereoViews)
{
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        ScratchFolder folder;
        auto doc = MakeStereoDocument(mode, {10, 40});
        ImageRun run(doc.get(), folder / "layers.png", 3, 3);
        run.options.exportLayersIndividually = true;
        ZavoRenderMgr manager;
        run.Run(manager);
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(doc->fStereoEye, 0);
        const int places[] = {10, 40};
        for (int i = 0; i < 2; ++i) {
            auto alone = MakeStereoDocument(mode, {places[i]});
            const std::string name = "alone" + std::to_string(i + 1);
            ImageRun whole(alone.get(), folder / (name + ".png"), 3, 3);
            ZavoRenderMgr single;
            whole.Run(single);
            const std::string layer = ReadBytes(folder / ("layers_00" + std::to_string(i + 1) + "_00003.png"));
            EXPECT_FALSE(layer.empty());
            EXPECT_TRUE(layer == ReadBytes(folder / (name + "_00003.png"))) << "layer " << i + 1;
        }
    }
}

// Both views of a stereo frame are drawn at the same frame and combined by the
// document's mode: the first view's red in an anaglyph, the views at half
// width side by side over the background, swapped for cross-eyed viewing.
TEST(ZavoRenderMgr, StereoViewsAreCombinedByTheDocumentsMode)
{
    struct Pixel {
        int x;  // in row 3
        uint8_t alpha, red, green;
    };
    struct Case {
        int mode;
        std::vector<Pixel> pixels;
    };
    // The first view's square is drawn at 15..22 with red 70, the second's at 20..27 with red 130.
    const Case cases[] = {
        {1, {{16, 255, 70, 0}, {24, 255, 0, 0}, {50, 255, 0, 0}}},
        {2, {{9, 255, 70, 0}, {62, 255, 130, 0}, {30, 255, 20, 40}, {80, 255, 20, 40}}},
        {3, {{12, 255, 130, 0}, {59, 255, 70, 0}, {30, 255, 20, 40}, {80, 255, 20, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScratchFolder folder;
        auto doc = MakeStereoDocument(c.mode, {10});
        ImageRun run(doc.get(), folder / "s.png", 0, 1);
        ZavoRenderMgr manager;
        EXPECT_EQ(run.Run(manager), (std::vector<int>{0, 1}));
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(doc->fStereoEye, 0);
        PF_BaseImage image;
        ASSERT_EQ(PF_ImageIo::LoadImage((folder / "s_00000.png").c_str(), &image, 0, false), 0);
        for (const Pixel& pixel : c.pixels) {
            SCOPED_TRACE(pixel.x);
            const uint8_t* p = image.fPixels + 3 * static_cast<size_t>(image.fRowBytes) + pixel.x * 4;
            EXPECT_EQ(p[0], pixel.alpha);
            EXPECT_EQ(p[1], pixel.red);
            EXPECT_EQ(p[2], pixel.green);
        }
    }
}

// An SVG file holds the whole document, even where a settings file asks for
// each layer on its own: the frames are still written.
TEST(ZavoRenderMgr, SvgFramesStayWholeWhenLayersGoOneByOne)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(100, 30, 3);
    ImageRun run(doc.get(), folder / "render.svg", 0, 1);
    run.options.outputFormat = ZavoExportFormat::FromString("Movie|SVG");
    run.options.exportLayersIndividually = true;
    ZavoRenderMgr manager;
    run.Run(manager);
    EXPECT_FALSE(manager.Failed());
    EXPECT_FALSE(run.options.exportLayersIndividually);
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"render_00000.svg", "render_00001.svg"}));
}

// An SVG frame whose picture cannot be embedded (its temporary PNG meets a full
// disk) fails the run, naming the layer, instead of leaving a frame without it.
TEST(ZavoRenderMgr, AnSvgFrameMissingAPictureFailsTheRun)
{
    ScratchFolder folder;
    PF_BaseImage noise;
    ASSERT_EQ(noise.Initialize(64, 64, 32), 0);
    uint32_t seed = 12345;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            seed = seed * 1103515245u + 12345u;
            reinterpret_cast<uint32_t*>(noise.fPixels + static_cast<size_t>(y) * noise.fRowBytes)[x] = seed | 255u;
        }
    const std::string picture = folder / "noise.png";
    ASSERT_EQ(PF_ImageIo::SaveImage(picture.c_str(), &noise), 0);
    ZavoDoc doc;
    doc.fWidth = 100;
    doc.fHeight = 30;
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    layer->SetSourceImage(picture.c_str());
    layer->SetName("Sky");
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "room enough");
        ScratchFolder out;
        ImageRun run(&doc, out / "render.svg", 0, 0);
        run.options.outputFormat = ZavoExportFormat::FromString("Movie|SVG");
        ZavoRenderMgr manager;
        {
            std::unique_ptr<FileSizeLimit> limit(full ? new FileSizeLimit(4096) : nullptr);
            run.Run(manager);
        }
        EXPECT_EQ(manager.Failed(), full);
        EXPECT_EQ(FilesIn(out.Path()), full ? std::set<std::string>{} : std::set<std::string>{"render_00000.svg"});
        if (full) {
            ASSERT_NE(manager.Error(), nullptr);
            EXPECT_NE(std::string(manager.Error()->Reason()).find("\"Sky\""), std::string::npos)
                << manager.Error()->Reason();
        }
    }
}

// A layer the render does not show at the frame gets no pass and no file of
// its own, however it is hidden.
TEST(ZavoRenderMgr, LayersHiddenAtTheFrameAreNotRendered)
{
    const struct {
        const char* how;
        void (*hide)(ZavoLayer*);
    } kCases[] = {
        {"edit only", [](ZavoLayer* l) { l->fEditOnly = true; }},
        {"visibility keyed off", [](ZavoLayer* l) { l->fVisibility.SetValue(0, false); }},
        {"opacity keyed to 0", [](ZavoLayer* l) { l->fAlpha.SetValue(0, 0.0f); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.how);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(100, 30, 2);
        c.hide(doc->Layer(1));
        ImageRun run(doc.get(), folder / "render.png", 12, 12);
        run.options.exportLayersIndividually = true;
        ZavoRenderMgr manager;
        run.Run(manager);
        EXPECT_FALSE(manager.Failed());
        EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"render_001_00012.png"});
    }
}

TEST(ZavoRenderMgr, AFrameThatCannotBeWrittenFailsTheRun)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 1);
    ImageRun run(doc.get(), folder / "missing/r.png", 0, 2);
    ZavoRenderMgr manager;
    const std::vector<int> frames = run.Run(manager);
    EXPECT_EQ(frames, (std::vector<int>{0}));  // no later frame: the sequence would have a gap
    EXPECT_TRUE(manager.Failed());
}

// On a full disk the run's error names the frame, the layer when each layer
// has a file of its own, the file that could not be written and the system's
// reason.
TEST(ZavoRenderMgr, AFrameThatCannotBeWrittenNamesTheFrameTheLayerAndTheFile)
{
    const struct {
        const char* format;
        const char* file;
        bool layersApart, threaded;
        const char* reason;  // of the folder's path and the system's text for EFBIG
    } kCases[] = {
        {"Image|PNG", "r.png", false, false,
         "Frame 3: the frame file could not be written: %s/r_00003.png: %s"},
        {"Image|PNG", "r.png", true, false,
         "Frame 3, layer \"Sky\": the frame file could not be written: %s/r_001_00003.png: %s"},
        {"Image|PSD", "r.psd", false, false,
         "Frame 3: the Photoshop file could not be written: %s/r_00003.psd: %s"},
        {"Image|PNG", "r.png", false, true,
         "Frame 3: the frame file could not be written: %s/r_00003.png: %s"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.format << " layers apart " << c.layersApart << " threaded " << c.threaded);
        ScratchFolder folder;
        auto doc = MakeFrameDocument(40, 30, 2);
        doc->Layer(0)->SetName("Sky");
        doc->Layer(1)->SetName("Hill");
        ImageRun run(doc.get(), folder / c.file, 3, 3);
        run.options.outputFormat = ZavoExportFormat::FromString(c.format);
        run.options.exportLayersIndividually = c.layersApart;
        std::unique_ptr<ZavoRenderMgrBase> manager;
        if (c.threaded)
            manager = std::make_unique<ZavoThreadedRenderMgr>();
        else
            manager = std::make_unique<ZavoRenderMgr>();
        {
            FileSizeLimit limit(64);
            run.Run(*manager);
        }
        ASSERT_NE(manager->Error(), nullptr);
        EXPECT_EQ(manager->Error()->Code(), ZavoRenderMgrBase::kErrNotWritten);
        EXPECT_STREQ(manager->Error()->Domain(), ZavoRenderMgrBase::kErrorDomain);
        char expected[512];
        std::snprintf(expected, sizeof expected, c.reason, folder.Path().c_str(), std::strerror(EFBIG));
        EXPECT_STREQ(manager->Error()->Reason(), expected);
    }
}

TEST(ZavoRenderMgr, TheBlendModesTableOfKeys)
{
    const char* kKeys[] = {"norm", "mul ", "scrn", "over", "lddg", "diff", "hue ", "sat ", "colr", "lum ", "sLit",
                           "div "};
    for (int mode = 0; mode < 12; ++mode)
        EXPECT_STREQ(ZavoRenderMgr::PsdBlendKey(mode), kKeys[mode]);
    EXPECT_STREQ(ZavoRenderMgr::PsdBlendKey(12), "norm");
    EXPECT_STREQ(ZavoRenderMgr::PsdBlendKey(-1), "norm");
}

TEST(ZavoRenderMgr, PhotoshopOpacitiesRoundAndClampWithoutWrapping)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kHuge = std::numeric_limits<float>::max();
    const float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        float alpha;
        int byte;
    } kCases[] = {{0.0f, 0},     {1.0f, 255},   {0.5f, 128},   {0.498f, 127},  {-0.25f, 0}, {1.5f, 255},
                  {1.2e7f, 255}, {1e10f, 255},  {kHuge, 255},  {-kHuge, 0},    {kNaN, 0},   {kInfinity, 255}};
    for (const auto& c : kCases)
        EXPECT_EQ(ZavoRenderMgr::PsdOpacity(c.alpha), c.byte) << c.alpha;
}

// The layered file as an outside reader sees it: one layer per visible layer,
// identified by its place in the document's list.
TEST(ZavoRenderMgr, PhotoshopFramesHaveOneLayerPerLayer)
{
    bool haveReader = false;
    media_test::RunProgram({"/usr/bin/python3", "-c", "import psd_tools"}, &haveReader);
    if (!haveReader)
        GTEST_SKIP() << "python3-psd-tools is not installed";
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 3);
    doc->Layer(0)->fName = "back";
    doc->Layer(1)->fVisible = false;
    doc->Layer(2)->fName = "front";
    doc->Layer(2)->fBlendMode = BM_SCREEN;
    ImageRun run(doc.get(), folder / "p.psd", 1, 2);
    run.options.outputFormat = ZavoExportFormat::FromString("Image|PSD");
    ZavoRenderMgr manager;
    run.Run(manager);
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"p_00001.psd", "p_00002.psd"}));
    bool ok = false;
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom psd_tools import PSDImage\np = PSDImage.open(sys.argv[1])\n"
         "print(p.width, p.height, ' '.join('%s:%s:%d' % (l.name, str(l.blend_mode).split('.')[-1], l.layer_id)"
         " for l in p))",
         folder / "p_00002.psd"},
        &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, "40 30 back:NORMAL:0 front:SCREEN:2\n");
}

// Names beyond what the Pascal name holds (letters past ASCII, more than 255
// bytes) reach an outside reader whole; a plain one stays as it was.
TEST(ZavoRenderMgr, PhotoshopLayersKeepTheirWholeNames)
{
    bool haveReader = false;
    media_test::RunProgram({"/usr/bin/python3", "-c", "import psd_tools"}, &haveReader);
    if (!haveReader)
        GTEST_SKIP() << "python3-psd-tools is not installed";
    const std::string kNames[] = {"\xc3\x89t\xc3\xa9 \xe2\x98\x83", "\xe6\x97\xa5\xe6\x9c\xac",
                                  std::string(300, 'x') + "\xc3\xa9", "plain"};
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 4);
    for (int i = 0; i < 4; ++i)
        doc->Layer(i)->fName = kNames[i].c_str();
    ImageRun run(doc.get(), folder / "p.psd", 1, 1);
    run.options.outputFormat = ZavoExportFormat::FromString("Image|PSD");
    ZavoRenderMgr manager;
    run.Run(manager);
    ASSERT_FALSE(manager.Failed());
    bool ok = false;
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom psd_tools import PSDImage\n"
         "sys.stdout.buffer.write('\\n'.join(l.name for l in PSDImage.open(sys.argv[1])).encode('utf-8'))",
         folder / "p_00001.psd"},
        &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, kNames[0] + "\n" + kNames[1] + "\n" + kNames[2] + "\n" + kNames[3]);
}

namespace {

// A square of 8 x 8 pixels at a place relative to the centre of whatever
// image it is drawn into, which a render pads on every side.
class CentredSquareLayer : public FrameLayer {
public:
    CentredSquareLayer(int dx, rgb_color colour) : fDx(dx), fColour(colour) {}
    void RenderMe(ZavoDoc*, XGraphics*, const PF_image* target, const PF_image*, int, ZavoRenderOptions*) override
    {
        const int x0 = target->fWidth / 2 + fDx, y0 = target->fHeight / 2 - 4;
        for (int y = y0; y < y0 + 8; ++y) {
            uint8_t* p = target->fPixels + static_cast<size_t>(y) * target->fRowBytes + static_cast<size_t>(x0) * 4;
            for (int x = 0; x < 8; ++x, p += 4) {
                p[0] = 255;
                p[1] = fColour.r;
                p[2] = fColour.g;
                p[3] = fColour.b;
            }
        }
    }

private:
    int fDx;
    rgb_color fColour;
};

}  // namespace

// Viewers and thumbnails that show only a Photoshop file's merged image see
// the frame: the merged image psd-tools reads is the file's layers, as
// psd-tools reads them, laid over white by Pillow, and not blank.
TEST(ZavoRenderMgr, APhotoshopFramesMergedImageIsItsLayersFlattened)
{
    bool haveReader = false;
    media_test::RunProgram({"/usr/bin/python3", "-c", "import psd_tools"}, &haveReader);
    if (!haveReader)
        GTEST_SKIP() << "python3-psd-tools is not installed";
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 0);
    doc->AddLayer(new CentredSquareLayer(-12, rgb_color{200, 30, 60, 255}));
    doc->AddLayer(new CentredSquareLayer(4, rgb_color{20, 160, 90, 255}));
    doc->AddLayer(new CentredSquareLayer(-12, rgb_color{40, 40, 220, 255}));  // over the first
    doc->Layer(1)->fAlpha.SetValue(0, 0.5f);
    ImageRun run(doc.get(), folder / "m.psd", 2, 2);
    run.options.outputFormat = ZavoExportFormat::FromString("Image|PSD");
    ZavoRenderMgr manager;
    run.Run(manager);
    ASSERT_FALSE(manager.Failed());
    bool ok = false;
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom psd_tools import PSDImage\nfrom PIL import Image\n"
         "p = PSDImage.open(sys.argv[1])\n"
         "merged = p.topil().convert('RGB')\n"
         "flat = Image.new('RGBA', (p.width, p.height), (255, 255, 255, 255))\n"
         "for layer in p:\n"
         "    image = layer.topil().convert('RGBA')\n"
         "    alpha = image.getchannel('A').point(lambda a: a * layer.opacity // 255)\n"
         "    image.putalpha(alpha)\n"
         "    flat.alpha_composite(image, (layer.left, layer.top))\n"
         "m, f = list(merged.getdata()), list(flat.convert('RGB').getdata())\n"
         "print(max(abs(a - b) for x, y in zip(m, f) for a, b in zip(x, y)),"
         " sum(1 for x in m if x != (255, 255, 255)))",
         folder / "m_00002.psd"},
        &ok);
    ASSERT_TRUE(ok) << out;
    int largest = 255, shown = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d", &largest, &shown), 2) << out;
    EXPECT_LE(largest, 2);
    EXPECT_EQ(shown, 2 * 8 * 8);
}

// Layers drawn without their effects still come apart in a Photoshop frame.
TEST(ZavoRenderMgr, PhotoshopFramesWithoutLayerEffectsKeepTheirLayers)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 30, 0);
    doc->AddLayer(new CentredSquareLayer(-12, rgb_color{200, 30, 60, 255}));
    doc->AddLayer(new CentredSquareLayer(4, rgb_color{20, 160, 90, 255}));
    doc->Layer(0)->fName = "back";
    doc->Layer(1)->fName = "front";
    ImageRun run(doc.get(), folder / "p.psd", 1, 1);
    run.options.outputFormat = ZavoExportFormat::FromString("Image|PSD");
    run.options.layerEffects = false;
    ZavoRenderMgr manager;
    run.Run(manager);
    EXPECT_FALSE(manager.Failed()) << (manager.Error() ? manager.Error()->Reason() : "");
    ASSERT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"p_00001.psd"}));
    bool haveReader = false;
    media_test::RunProgram({"/usr/bin/python3", "-c", "import psd_tools"}, &haveReader);
    if (!haveReader)
        return;
    bool ok = false;
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom psd_tools import PSDImage\np = PSDImage.open(sys.argv[1])\n"
         "print(' '.join('%s:%d' % (l.name, l.topil().getchannel('A').getextrema()[1]) for l in p))",
         folder / "p_00001.psd"},
        &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, "back:255 front:255\n");
}

namespace {

// A square that moves 3 pixels a frame, at the middle of the image it is drawn into.
class MovingSquareLayer : public FrameLayer {
public:
    void RenderMe(ZavoDoc* doc, XGraphics*, const PF_image* target, const PF_image*, int, ZavoRenderOptions*) override
    {
        const int x0 = target->fWidth / 2 + 3 * doc->CurrentFrame() - 20, y0 = target->fHeight / 2 - 4;
        for (int y = y0; y < y0 + 8; ++y) {
            uint8_t* p = target->fPixels + static_cast<size_t>(y) * target->fRowBytes + static_cast<size_t>(x0) * 4;
            for (int x = 0; x < 8; ++x, p += 4) {
                p[0] = 255;
                p[1] = 200;
                p[2] = 30;
                p[3] = 60;
            }
        }
    }
};

}  // namespace

// A motion-blurred layer's trail belongs to the layer: the Photoshop layer
// holds all of it, in straight colour, and the frame flattens to its layers.
TEST(ZavoRenderMgr, APhotoshopLayerHoldsItsMotionBlur)
{
    bool haveReader = false;
    media_test::RunProgram({"/usr/bin/python3", "-c", "import psd_tools"}, &haveReader);
    if (!haveReader)
        GTEST_SKIP() << "python3-psd-tools is not installed";
    const struct {
        bool subframes;
        int shown;  // pixels: the square at frames 1 to 5, 3 pixels apart, or at 5 alone
    } kCases[] = {{false, 20 * 8}, {true, 8 * 8}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.subframes ? "sub-frames" : "frame copies");
        ScratchFolder folder;
        auto doc = MakeFrameDocument(60, 30, 0);
        doc->AddLayer(new MovingSquareLayer);
        ZavoLayer* layer = doc->Layer(0);
        static_cast<FrameLayer*>(layer)->fSimulates = false;
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurSubframes.SetValue(0, c.subframes);
        layer->fMotionBlurFrames.SetValue(0, 4.0f);
        layer->fAlpha.SetValue(0, 0.5f);
        ImageRun run(doc.get(), folder / "m.psd", 5, 5);
        run.options.outputFormat = ZavoExportFormat::FromString("Image|PSD");
        ZavoRenderMgr manager;
        run.Run(manager);
        ASSERT_FALSE(manager.Failed());
        bool ok = false;
        const std::string out = media_test::RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom psd_tools import PSDImage\nfrom PIL import Image\n"
             "p = PSDImage.open(sys.argv[1])\n"
             "layer = p[0].topil().convert('RGBA')\n"
             "held = sum(1 for x in layer.getdata() if x[3])\n"
             "layer.putalpha(layer.getchannel('A').point(lambda a: a * p[0].opacity // 255))\n"
             "flat = Image.new('RGBA', (p.width, p.height), (255, 255, 255, 255))\n"
             "flat.alpha_composite(layer, (p[0].left, p[0].top))\n"
             "m, f = list(p.topil().convert('RGB').getdata()), list(flat.convert('RGB').getdata())\n"
             "print(max(abs(a - b) for x, y in zip(m, f) for a, b in zip(x, y)), held,"
             " sum(1 for x in m if x != (255, 255, 255)))",
             folder / "m_00005.psd"},
            &ok);
        ASSERT_TRUE(ok) << out;
        int largest = 255, held = 0, shown = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &largest, &held, &shown), 3) << out;
        EXPECT_LE(largest, 2);
        EXPECT_EQ(held, c.shown);
        EXPECT_EQ(shown, c.shown);
    }
}

// The document's pixelation turns the frame into blocks of n by n pixels, each
// of one colour, and broadcast-safe colours put black at 16 and white at 235,
// the levels of studio video, with the alpha kept.
TEST(ZavoRenderMgr, FinishedFramesArePixelatedAndKeptToBroadcastLevels)
{
    ScratchFolder folder;
    auto doc = MakeFrameDocument(40, 28, 1);
    auto* layer = static_cast<FrameLayer*>(doc->Layer(0));
    layer->fOffset = 2;  // the square at 2..9 is not aligned on the blocks
    layer->fRed = 255;
    doc->fPixelation = 4;
    ImageRun pixelated(doc.get(), folder / "pixelated.png", 0, 0);
    ZavoRenderMgr first;
    pixelated.Run(first);
    EXPECT_FALSE(first.Failed());
    PF_BaseImage image;
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "pixelated_00000.png").c_str(), &image, 0, false), 0);
    ASSERT_EQ(image.fWidth, 40);
    ASSERT_EQ(image.fHeight, 28);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x];
    };
    int squarePixels = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(pixel(x, y), pixel(x / 4 * 4, y / 4 * 4)) << x << "," << y;
            squarePixels += image.fPixels[static_cast<size_t>(y) * image.fRowBytes + static_cast<size_t>(x) * 4] != 0;
        }
    EXPECT_EQ(squarePixels % 16, 0);
    EXPECT_GT(squarePixels, 0);

    doc->fPixelation = 0;
    ImageRun limited(doc.get(), folder / "limited.png", 0, 0);
    limited.options.useNTSCColors = true;
    ZavoRenderMgr second;
    limited.Run(second);
    EXPECT_FALSE(second.Failed());
    ASSERT_EQ(PF_ImageIo::LoadImage((folder / "limited_00000.png").c_str(), &image, 0, false), 0);
    const uint8_t* square = image.fPixels + 2 * 4;  // full red, no green, at frame 0
    EXPECT_EQ(square[0], 255);
    EXPECT_EQ(square[1], 235);
    EXPECT_EQ(square[2], 16);
    const uint8_t* clear = image.fPixels + 20 * 4;  // transparent black around it
    EXPECT_EQ(clear[0], 0);
    EXPECT_EQ(clear[1], 16);
    EXPECT_EQ(clear[3], 16);
}
