// The main layer's real-time work (offscreen, software canvas; run it pinned
// to two cores with `taskset -c 0,1`):
// - playing a 1,000-point rig at 24 fps, paced by the window's timer with frame
//   skipping: the frames shown beside the frames due (goal at least 1), and one
//   tick's work without drawing beside its 5 ms budget;
// - playing the character wizard's walking character of five views (95 bones)
//   the same way: the frames shown per second and beside the frames due, one
//   frame's evaluation and drawing on the processor as frames a second beside
//   24, and a digest of the 240 canvas pictures to compare builds by;
// - recording 240 preview frames at 1280x720 beside `ffmpeg -f rawvideo
//   -c:v mpeg4` encoding the same frames (goal at most 1.5);
// - the mixer's callback for 64 tracks and 512-frame buffers beside the
//   buffer's duration (goal at most 0.2), with no allocation in the callback.
#include "benchprocess.h"
#include "benchratio.h"

#include "bonelayer.h"
#include "characterwizard.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_audiomixer.h"
#include "pf_baseimage.h"
#include "pf_message.h"
#include "previewrecorder.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavoview.h"
#include "zavownd.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> gAllocations{0};

constexpr int kFrames = 240;
constexpr int kMovieWidth = 1280, kMovieHeight = 720;
constexpr int kTracks = 64;
constexpr unsigned long kBufferFrames = 512;
constexpr double kTickBudget = 0.005;  // seconds

std::string Scratch(const std::string& name)
{
    return BenchScratchFile("mainlayer_bench", name);
}

// --- Playback ---

ZavoWnd* gWindow = nullptr;

// Four bones turning over the range, a mesh of 1,000 points bound to them.
void BuildRig(ZavoDoc* doc)
{
    auto* rig = new BoneLayer();
    rig->SetDoc(doc);
    doc->Root()->AddLayer(rig, true);
    for (int b = 0; b < 4; ++b) {
        M_Bone* bone = rig->Skeleton()->AddBone(0);
        bone->fAnimAngle.SetValue(1, 0.0f);
        bone->fAnimAngle.SetValue(kFrames, 1.5f + 0.3f * static_cast<float>(b));
    }
    auto* body = new MeshLayer();
    body->SetDoc(doc);
    rig->AddLayer(body, true);
    for (int c = 0; c < 10; ++c) {
        for (int p = 0; p < 100; ++p) {
            PF_Vector2 at(-0.8f + 0.016f * static_cast<float>(p), -0.5f + 0.1f * static_cast<float>(c));
            body->Mesh()->AppendPoint(at, 0);
        }
    }
    for (int i = 0; i < body->Mesh()->CountPoints(); ++i)
        body->Mesh()->Point(i)->fParent = i % 4;
    doc->SetStartFrame(1);
    doc->SetEndFrame(kFrames);
    doc->SetSelLayer(body, false, true);
}

// A shown main window of 1280 x 800 holding a new document.
ZavoWnd* WindowWithNewDocument()
{
    auto* window = new ZavoWnd(nullptr, PF_Rect(0, 0, 1279, 799));
    window->Show();
    PF_Message newDocument(MainCommand::kFileNew);
    window->HandleMessage(&newDocument);
    return window;
}

MainLayer* PlayingLayer()
{
    if (!gWindow) {
        gWindow = WindowWithNewDocument();
        BuildRig(gWindow->CurrentDocument());
    }
    return gWindow->fMainLayer;
}

void Send(MainLayer* layer, int what)
{
    PF_Message message(what);
    layer->HandleMessage(&message);
}

// A redraw only asks for a pass at the window's next paint: this paints it,
// as that paint would.
void PaintViews(MainLayer* layer)
{
    for (ZavoView* view : layer->fViews) {
        if (view)
            view->DrawPendingPass();
    }
}

void SetDrawing(MainLayer* layer, bool on)
{
    for (ZavoView* view : layer->fViews) {
        if (view)
            view->fDrawingEnabled = on;
    }
}

// Plays the range as the user does: the window's own play timer paced by the
// clock, frame skipping on, the event loop running for 9.5 s (228 frames due).
// A frame drawn late makes the clock skip frames, so fewer are shown than due.
struct Playback {
    double shown = 0.0;
    double seconds = 0.0;  // on the play clock
    double Due() const { return std::round(seconds * 24.0); }
};

Playback PlayFromTheStart(MainLayer* layer)
{
    ZavoGlobals::FrameSkipping = true;
    Send(layer, 1101);
    Send(layer, 1104);
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(9500), &loop, &QEventLoop::quit);
    loop.exec();
    const Playback played{static_cast<double>(layer->fPlayFramesShown),
                          static_cast<double>(layer->fPlayClock.ElapsedTime())};
    Send(layer, 1103);
    ZavoGlobals::FrameSkipping = false;
    return played;
}

Playback gRigPlayback;

void BM_Play240Frames(benchmark::State& state)
{
    MainLayer* layer = PlayingLayer();
    SetDrawing(layer, true);
    for (auto _ : state)
        gRigPlayback = PlayFromTheStart(layer);
}
BENCHMARK(BM_Play240Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The wizard's character in a window of its own: the Boy Spiky preset with
// its part documents, every view, the walk on the main timeline.
ZavoWnd* gCharacterWindow = nullptr;
Playback gCharacterPlayback;

// A part document of the wizard's content folder, kept for the program's run.
ZavoDoc* PartDocument(const char* file)
{
    static std::vector<std::unique_ptr<ZavoDoc>> parts;
    auto doc = std::make_unique<ZavoDoc>();
    const std::string path = std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Character Wizard/" + file;
    if (!doc->Load(path.c_str(), true, false, nullptr))
        std::abort();
    parts.push_back(std::move(doc));
    return parts.back().get();
}

MainLayer* CharacterLayer()
{
    if (!gCharacterWindow) {
        gCharacterWindow = WindowWithNewDocument();
        ZavoDoc* doc = gCharacterWindow->CurrentDocument();
        CharacterWizard wizard;
        wizard.InitializePreset(CharacterWizard::kBoySpiky);
        wizard.fHandDoc = PartDocument("Hands/Cartoon Simple.orva");
        wizard.fFeetDoc = PartDocument("Feet/Sneakers.orva");
        wizard.fHeadDoc = PartDocument("Heads/Boy Spiky.orva");
        wizard.fMouthDoc = PartDocument("Mouths/Boy Simple Mouth.orva");
        wizard.fEyesDoc = PartDocument("Eyes/Boy Cartoon Blue.orva");
        wizard.fNoseDoc = PartDocument("Noses/Orvia Basic Boy.orva");
        ZavoLayer* character = wizard.InsertCharacter(doc, false, DIRECTION_ALL, true, true, false, nullptr);
        doc->SetStartFrame(1);
        doc->SetEndFrame(kFrames);
        doc->SetSelLayer(character, false, true);
    }
    return gCharacterWindow->fMainLayer;
}

void BM_PlayCharacter(benchmark::State& state)
{
    MainLayer* layer = CharacterLayer();
    for (auto _ : state)
        gCharacterPlayback = PlayFromTheStart(layer);
}
BENCHMARK(BM_PlayCharacter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One frame of the character as a tick draws it: the document moved to the
// next frame and every view redrawn and painted. Timed on the processor, so that a busy
// machine's lost time slices do not count; its inverse is the rate the window
// could keep up.
void BM_CharacterFrame(benchmark::State& state)
{
    MainLayer* layer = CharacterLayer();
    ZavoDoc* doc = gCharacterWindow->CurrentDocument();
    int frame = 0;
    for (auto _ : state) {
        frame = frame % kFrames + 1;
        doc->SetCurFrame(frame, true, kMuteHonoured);
        Send(layer, 1004);
        PaintViews(layer);
    }
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMillisecond);

// The canvas pictures of the 240 frames folded into one number (FNV-1a), so
// that two builds can show they draw the same frames.
uint64_t gCharacterPictures = 0;

void FoldPicture(const PF_image& image, uint64_t& hash)
{
    for (int y = 0; y < image.fHeight; ++y) {
        const uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes;
        for (int x = 0; x < image.fWidth * 4; ++x)
            hash = (hash ^ p[x]) * 0x100000001b3ull;
    }
}

void BM_CharacterPictures(benchmark::State& state)
{
    MainLayer* layer = CharacterLayer();
    ZavoDoc* doc = gCharacterWindow->CurrentDocument();
    for (auto _ : state) {
        uint64_t hash = 0xcbf29ce484222325ull;
        for (int frame = 1; frame <= kFrames; ++frame) {
            doc->SetCurFrame(frame, true, kMuteHonoured);
            Send(layer, 1004);
            PaintViews(layer);
            FoldPicture(layer->fViews[0]->Graphics()->fImage, hash);
        }
        gCharacterPictures = hash;
    }
}
BENCHMARK(BM_CharacterPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TickWithoutDrawing(benchmark::State& state)
{
    MainLayer* layer = PlayingLayer();
    SetDrawing(layer, false);
    Send(layer, 1101);
    Send(layer, 1104);
    for (auto _ : state)
        Send(layer, 1108);
    Send(layer, 1103);
    SetDrawing(layer, true);
}
BENCHMARK(BM_TickWithoutDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- Preview recording ---

// A frame whose colours move with its number, a, r, g, b bytes.
void FillFrame(PF_BaseImage& image, int n)
{
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4) {
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x + n * 4);
            p[2] = static_cast<uint8_t>(y + n * 2);
            p[3] = static_cast<uint8_t>((x ^ y) + n);
        }
    }
}

std::vector<std::unique_ptr<PF_BaseImage>>& Frames()
{
    static std::vector<std::unique_ptr<PF_BaseImage>> frames;
    if (frames.empty()) {
        for (int n = 0; n < kFrames; ++n) {
            frames.push_back(std::make_unique<PF_BaseImage>());
            if (frames.back()->Initialize(kMovieWidth, kMovieHeight, 32) != PF_BaseImage::kOK)
                std::abort();
            FillFrame(*frames.back(), n);
        }
        std::ofstream raw(Scratch("frames.argb"), std::ios::binary);
        for (const auto& frame : frames) {
            for (int y = 0; y < kMovieHeight; ++y)
                raw.write(reinterpret_cast<const char*>(frame->PixelAddress(0, y)), kMovieWidth * 4);
        }
    }
    return frames;
}

void BM_RecordPreview(benchmark::State& state)
{
    const auto& frames = Frames();
    for (auto _ : state) {
        PreviewRecorder recorder;
        if (!recorder.Open(PF_Path(Scratch("ours.mp4").c_str()), 24.0f, kMovieWidth, kMovieHeight, PF_Path(), false)) {
            state.SkipWithError("the movie could not be opened");
            return;
        }
        for (const auto& frame : frames)
            recorder.AddFrame(*frame);
        recorder.Close();
    }
}
BENCHMARK(BM_RecordPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegRawMpeg4(benchmark::State& state)
{
    Frames();
    const std::string size = std::to_string(kMovieWidth) + "x" + std::to_string(kMovieHeight);
    for (auto _ : state) {
        if (!RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "argb", "-s", size, "-r", "24",
                         "-i", Scratch("frames.argb"), "-c:v", "mpeg4", Scratch("reference.mp4")})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}
BENCHMARK(BM_FfmpegRawMpeg4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// --- Mixer ---

void WriteStereoTone(const std::string& path)
{
    constexpr uint32_t kRate = 44100, kFramesOfSound = 44100 * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + kFramesOfSound * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(kFramesOfSound * 4);
    for (uint32_t i = 0; i < kFramesOfSound * 2; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>((i / 2) % 100 < 50 ? 6000 : -6000)));
}

void BM_MixerCallback(benchmark::State& state)
{
    WriteStereoTone(Scratch("tone.wav"));
    PF_AudioExtractor sound(Scratch("tone.wav").c_str(), false);
    PF_AudioMixer mixer;
    for (int i = 0; i < kTracks; ++i)
        mixer.AddTrack(&sound, 0.01 * i, 0.5f, 0.0f, 1.0f, nullptr);
    mixer.Play();
    std::vector<float> buffer(kBufferFrames * PF_AudioMixer::kChannels);
    PF_AudioMixer::AudioCallback(nullptr, buffer.data(), kBufferFrames, nullptr, 0, &mixer);  // takes the program
    long allocations = 0;
    for (auto _ : state) {
        const long before = gAllocations.load();
        PF_AudioMixer::AudioCallback(nullptr, buffer.data(), kBufferFrames, nullptr, 0, &mixer);
        allocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    mixer.Stop();
}
BENCHMARK(BM_MixerCallback)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every allocation of the program counts, so that one in the callback shows.
void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// ours / reference against its goal; not measured when ours did not run.
void PrintGoal(const char* label, double ours, double reference, double goal, bool atLeast)
{
    if (ours < 0.0 || reference <= 0.0) {
        ReportGoalNotMeasured(label, "its benchmark did not run");
        return;
    }
    ReportGoal(label, ours / reference, atLeast ? GoalSense::AtLeast : GoalSense::AtMost, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    BenchApp app;
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::DisableAllOpenGL = true;  // the software canvas
    ZavoGlobals::FrameSkipping = false;
    ZavoGlobals::MuteSoundtrack = true;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto shownOrNot = [](const Playback& played) { return played.Due() > 0.0 ? played.shown : -1.0; };
    PrintGoal("paced playback at 24 fps: frames shown beside frames due", shownOrNot(gRigPlayback),
              gRigPlayback.Due(), 1.0, true);
    if (gCharacterPlayback.Due() > 0.0)
        std::printf("95-bone character paced at 24 fps: %.1f frames shown per second\n",
                    gCharacterPlayback.shown / gCharacterPlayback.seconds);
    PrintGoal("95-bone character paced at 24 fps: frames shown beside frames due", shownOrNot(gCharacterPlayback),
              gCharacterPlayback.Due(), 1.0, true);
    const double characterFrame = reporter.Seconds("BM_CharacterFrame");
    PrintGoal("95-bone character: frames a second one core draws and paints beside 24",
              characterFrame > 0.0 ? 1.0 / characterFrame : -1.0, 24.0, 1.0, true);
    if (gCharacterPictures != 0)
        std::printf("95-bone character: the 240 canvas pictures fold to %016llx\n",
                    static_cast<unsigned long long>(gCharacterPictures));
    PrintGoal("a tick's work without drawing (s) beside 5 ms",
              reporter.Seconds("BM_TickWithoutDrawing", RatioReporter::Clock::Real), kTickBudget, 1.0, false);
    reporter.PrintRatio("preview recording beside ffmpeg rawvideo to mpeg4", "BM_RecordPreview", "BM_FfmpegRawMpeg4",
                        1.5, RatioReporter::Clock::Real);
    PrintGoal("mixer callback (s) beside the buffer's duration", reporter.Seconds("BM_MixerCallback"),
              static_cast<double>(kBufferFrames) / PF_AudioMixer::kSampleRate, 0.2, false);
    std::fflush(stdout);
    delete gCharacterWindow;
    delete gWindow;
    benchmark::Shutdown();
    return 0;
}
