// Render speed. The blend passes that composite a layer onto the frame, beside
// pixman's operators on the same 1920 x 1080 buffers (goal: within 2x). And a
// document of 240 frames at 1920 x 1080 rendered to an MP4 movie on 1, 2 and 4
// threads, beside the two-step reference of a single-threaded PNG sequence
// encoded by the ffmpeg program (goal: a speed-up of at least 0.75 n on n
// threads, and never slower than the reference). Prints speed-ups and ratios.
//
// PNG sequences: the same document rendered to a PNG sequence on 4 threads
// beside the movie render on 4 threads (goal: within 1.2x), and the PNG
// writing alone: our encoder writing rendered frames to files beside the
// ffmpeg program's PNG encoder on the same raw frames, both on one thread
// (goal: within 1.5x, with files no larger in total).
//
// The document is made here: layers that fill shapes through the drawing
// context and carry real layer effects (blur, shadow), so every frame does
// the work of a rendered frame. Run with --frames=N to render fewer frames.
//
// Threads: the sample movie (resources/samples) rendered to MP4 with its mixed
// soundtrack, to MP4 without sound and to PNG files on one, four and eight
// threads (goals: a speed-up of at least 5 on eight threads for PNG files; with
// sound, a speed-up of at least 5 too, eight threads within 1.25x of the
// longer of the ffmpeg program encoding the same mixed sound alone and the
// frames to MP4 without sound on eight threads, and never slower than four;
// not measured on a machine of fewer than eight processors). The document above to MP4 on eight threads at
// least 5 times as fast as on one. Beside them the two serial parts every
// thread's start or every frame costs: a thread's copy of the document, and
// stepping the document through all its frames.
//
// A far frame: one frame of the document above rendered 500,000 frames on,
// beside its frame 1 (goal: within 1.5x): nothing in it depends on earlier
// frames, so the render does not evaluate the frames on the way.
#include "benchprocess.h"
#include "benchratio.h"
#include "grouplayer.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_moviewriter.h"
#include "ffmpegwriter.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavorenderdocument.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
int gFrames = 240;

// ---- Blend passes -------------------------------------------------------

struct Buffers {
    Buffers()
    {
        (void)src.Initialize(kWidth, kHeight, 32);
        (void)dst.Initialize(kWidth, kHeight, 32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* s = src.fPixels + static_cast<size_t>(y) * src.fRowBytes + 4 * x;
                const uint8_t a = static_cast<uint8_t>((x + y) % 256);
                s[0] = a;
                s[1] = static_cast<uint8_t>(a * ((x * 7) % 256) / 255);
                s[2] = static_cast<uint8_t>(a * ((y * 3) % 256) / 255);
                s[3] = static_cast<uint8_t>(a / 2);
            }
        Reset();
    }
    void Reset() { PF_ImageOps::Clear(&dst, rgb_color{90, 120, 200, 255}); }
    PF_BaseImage src, dst;
};

Buffers& SharedBuffers()
{
    static Buffers buffers;
    return buffers;
}

// Blend mode number, pixman operator.
const std::pair<int, pixman_op_t> kModes[] = {
    {0, PIXMAN_OP_OVER},        {1, PIXMAN_OP_MULTIPLY},      {2, PIXMAN_OP_SCREEN},
    {3, PIXMAN_OP_OVERLAY},     {4, PIXMAN_OP_ADD},           {5, PIXMAN_OP_DIFFERENCE},
    {6, PIXMAN_OP_HSL_HUE},     {7, PIXMAN_OP_HSL_SATURATION}, {8, PIXMAN_OP_HSL_COLOR},
    {9, PIXMAN_OP_HSL_LUMINOSITY}, {10, PIXMAN_OP_SOFT_LIGHT}, {11, PIXMAN_OP_COLOR_DODGE},
};

const char* const kModeNames[] = {"normal",     "multiply", "screen", "overlay",    "add",       "difference",
                                  "hue",        "saturation", "color", "luminosity", "soft light", "color dodge"};

void BM_OurBlend(benchmark::State& state)
{
    Buffers& b = SharedBuffers();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ZavoRenderMgr::Composite(mode, &b.src, &b.dst, 0, 0);
        benchmark::ClobberMemory();
    }
    b.Reset();
}

// The same picture as pixman takes it: premultiplied, in its native
// a8r8g8b8 words, so that both sides see the same alpha on every pixel.
std::vector<uint32_t> PixmanPixels(const PF_BaseImage& image)
{
    std::vector<uint32_t> words(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = image.fPixels + static_cast<size_t>(y) * image.fRowBytes + 4 * x;
            const uint32_t a = p[0];
            auto premultiplied = [a](uint32_t c) { return (c * a + 127) / 255; };
            words[static_cast<size_t>(y) * kWidth + x] =
                a << 24 | premultiplied(p[1]) << 16 | premultiplied(p[2]) << 8 | premultiplied(p[3]);
        }
    return words;
}

void BM_PixmanBlend(benchmark::State& state)
{
    Buffers& b = SharedBuffers();
    const pixman_op_t op = kModes[state.range(0)].second;
    std::vector<uint32_t> source = PixmanPixels(b.src), target = PixmanPixels(b.dst);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, source.data(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

BENCHMARK(BM_OurBlend)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBlend)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

// ---- Document renders ---------------------------------------------------

// A layer that fills a moving polygon through the drawing context.
class ShapeLayer : public ZavoLayer {
public:
    ShapeLayer() = default;
    ZavoLayer* Clone() const override { return new ShapeLayer(*this); }
    int LayerType() const override { return LT_IMAGE; }
    bool LoadSelf(const ZavoDocReader&) override { return true; }
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image*, int,
                  ZavoRenderOptions*) override
    {
        if (g->AttachToImage(target) != 0)
            return;
        g->ResetTransformMatrix();
        const float t = static_cast<float>(doc->CurrentFrame()) * 0.05f + fPhase;
        g->SetColor(fColour);
        constexpr int kSides = 48;
        PF_Vector2 points[kSides + 1];
        for (int i = 0; i <= kSides; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kSides;
            const float r = 0.25f + 0.08f * std::sin(5.0f * a + t);
            points[i] = PF_Vector2(0.8f * std::cos(t) + r * std::cos(a), 0.5f * std::sin(t * 1.3f) + r * std::sin(a));
        }
        g->BeginShape();
        for (int i = 0; i < kSides; ++i)
            g->AddLine(&points[i], 0.0f, 1.0f);
        g->EndShape();
    }
    float fPhase = 0.0f;
    rgb_color fColour{200, 80, 40, 255};

protected:
    ShapeLayer(const ShapeLayer& other)
        : ZavoLayer(other), fPhase(other.fPhase), fColour(other.fColour)
    {
    }
};

std::unique_ptr<ZavoDoc> MakeDocument()
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fWidth = kWidth;
    doc->fHeight = kHeight;
    for (int i = 0; i < 8; ++i) {
        auto* layer = new ShapeLayer;
        layer->fPhase = static_cast<float>(i) * 0.8f;
        layer->fColour = rgb_color{static_cast<uint8_t>(40 + 25 * i), 120, static_cast<uint8_t>(220 - 20 * i), 255};
        layer->fCameraImmune = true;
        if (i % 2 == 0)
            layer->fBlur.SetValue(0, 0.004f);
        if (i % 3 == 0)
            layer->fLayerShadow.SetValue(0, true);
        doc->AddLayer(layer);
    }
    return doc;
}

std::string gScratch;

std::string Scratch()
{
    if (gScratch.empty()) {
        char pattern[] = "/tmp/zavo-render-bench-XXXXXX";
        gScratch = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return gScratch;
}

// A run over a new document: every frame of the benchmark into `target`.
std::unique_ptr<ZavoDoc> PrepareRun(ZavoRenderOptions& options, PF_BaseImage& target)
{
    auto doc = MakeDocument();
    (void)target.Initialize(kWidth, kHeight, 32);
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = doc.get();
    options.targetImage = &target;
    options.startFrame = 0;
    options.endFrame = gFrames - 1;
    return doc;
}

// Renders the document with a manager into the options' output.
void RenderWith(ZavoRenderMgrBase& manager, ZavoRenderOptions& options)
{
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
}

void RenderMovie(benchmark::State& state, int threads)
{
    const int saved = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = threads;
    for (auto _ : state) {
        PF_BaseImage target;
        ZavoRenderOptions options;
        auto doc = PrepareRun(options, target);
        const std::string path = Scratch() + "/movie-" + std::to_string(threads) + ".mp4";
        PF_MovieWriter writer;
        if (!writer.Open(path.c_str(), 24.0f, gFrames, &target, "Preset|MP4 (MPEG4-AAC)")) {
            state.SkipWithError("the movie writer did not open");
            break;
        }
        options.movieWriter = &writer;
        if (threads == 1) {
            ZavoRenderMgr manager;
            RenderWith(manager, options);
        } else {
            ZavoThreadedRenderMgr manager;
            RenderWith(manager, options);
        }
        (void)writer.Encoder()->Close();
    }
    ZavoGlobals::MaxRenderThreads = saved;
}

std::string SamplePath()
{
    return ZAVO_SOURCE_DIR "/resources/samples/sample.zavoproj";
}

// What the sample movie is rendered to.
enum SampleOutput { kPngFiles = 0, kMovieWithSound = 1, kSilentMovie = 2 };

// The sample movie rendered on range(0) threads to range(1), a new copy of the
// document per run; the soundtrack is mixed as the command line mixes it.
void BM_SampleMovie(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const auto output = static_cast<SampleOutput>(state.range(1));
    const bool movie = output != kPngFiles;
    if (ZavoThreadedRenderMgr::ProcessorCount() < threads) {
        state.SkipWithError("fewer processors than threads");
        return;
    }
    const int saved = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = threads;
    for (auto _ : state) {
        ZavoDoc doc;
        if (ZavoRenderDocument::Get().Load(&doc, SamplePath().c_str()) != ZavoRenderDocument::kLoaded) {
            state.SkipWithError("the sample did not load");
            break;
        }
        PF_BaseImage target;
        (void)target.Initialize(doc.Width(), doc.Height(), 32);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = &doc;
        options.targetImage = &target;
        options.startFrame = doc.StartFrame();
        options.endFrame = doc.EndFrame();
        const std::string path = Scratch() + "/sample-" + std::to_string(threads) + (movie ? ".mp4" : ".png");
        const int frames = options.endFrame - options.startFrame + 1;
        PF_MovieWriter writer;
        writer.fEncoderThreads = ZavoThreadedRenderMgr::EncoderThreadsFor(threads > 1, frames);
        const PF_Path soundtrack =
            output == kMovieWithSound
                ? ZavoRenderDocument::Get().MixSoundtrack(&doc, options.startFrame, options.endFrame, nullptr)
                : PF_Path();
        writer.fSoundtrackPath = soundtrack;
        if (!movie) {
            options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
            options.savePath = path.c_str();
        } else if (!writer.Open(path.c_str(), 24.0f, frames, &target, "Preset|MP4 (MPEG4-AAC)")) {
            state.SkipWithError("the movie writer did not open");
            break;
        } else {
            options.movieWriter = &writer;
        }
        bool failed = false;
        if (threads == 1) {
            ZavoRenderMgr manager;
            RenderWith(manager, options);
            failed = manager.Failed();
        } else {
            ZavoThreadedRenderMgr manager;
            RenderWith(manager, options);
            failed = manager.Failed();
        }
        if (movie)
            (void)writer.Encoder()->Close();
        if (!soundtrack.IsEmpty())
            std::remove(soundtrack.Buffer());
        if (failed) {
            state.SkipWithError("the render failed");
            break;
        }
    }
    ZavoGlobals::MaxRenderThreads = saved;
}

// The ffmpeg program encoding the sample's mixed soundtrack alone as the movie
// encodes it (AAC at 128 kb/s), the sound's part of a movie render.
void BM_SampleSoundAlone(benchmark::State& state)
{
    ZavoDoc doc;
    if (ZavoRenderDocument::Get().Load(&doc, SamplePath().c_str()) != ZavoRenderDocument::kLoaded) {
        state.SkipWithError("the sample did not load");
        return;
    }
    const PF_Path soundtrack = ZavoRenderDocument::Get().MixSoundtrack(&doc, doc.StartFrame(), doc.EndFrame(), nullptr);
    if (soundtrack.IsEmpty()) {
        state.SkipWithError("the sample has no soundtrack");
        return;
    }
    for (auto _ : state) {
        if (!RunProgram({"ffmpeg", "-v", "error", "-y", "-i", soundtrack.Buffer(), "-c:a", "aac", "-b:a", "128k",
                         Scratch() + "/sound.m4a"})) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    std::remove(soundtrack.Buffer());
}

// The sample's 240 frames evaluated in turn without rendering: what every
// render thread steps through on its way to its own frames.
void BM_SampleEvaluation(benchmark::State& state)
{
    ZavoDoc doc;
    if (ZavoRenderDocument::Get().Load(&doc, SamplePath().c_str()) != ZavoRenderDocument::kLoaded) {
        state.SkipWithError("the sample did not load");
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame <= doc.EndFrame(); ++frame)
            ZavoRenderDocument::Get().SetCurFrame(&doc, frame, true);
    }
}

// A render thread's copy of the sample.
void BM_SampleRenderCopy(benchmark::State& state)
{
    ZavoDoc doc;
    if (ZavoRenderDocument::Get().Load(&doc, SamplePath().c_str()) != ZavoRenderDocument::kLoaded) {
        state.SkipWithError("the sample did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ZavoRenderDocument::Get().RenderCopy(&doc));
}

void BM_Movie1Thread(benchmark::State& state) { RenderMovie(state, 1); }
void BM_Movie2Threads(benchmark::State& state) { RenderMovie(state, 2); }
void BM_Movie4Threads(benchmark::State& state) { RenderMovie(state, 4); }
void BM_Movie8Threads(benchmark::State& state)
{
    if (ZavoThreadedRenderMgr::ProcessorCount() < 8) {
        state.SkipWithError("fewer processors than threads");
        return;
    }
    RenderMovie(state, 8);
}

// The document as a PNG sequence `name`_00000.png... in the scratch folder;
// false when a frame failed.
template <typename Manager>
bool RenderPngSequence(const char* name)
{
    PF_BaseImage target;
    ZavoRenderOptions options;
    auto doc = PrepareRun(options, target);
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = (Scratch() + "/" + name + ".png").c_str();
    Manager manager;
    RenderWith(manager, options);
    return !manager.Failed();
}

// One frame of the document, from frame 0, as a PNG file.
void BM_OneFrameAt(benchmark::State& state)
{
    const int frame = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PF_BaseImage target;
        ZavoRenderOptions options;
        auto doc = PrepareRun(options, target);
        options.startFrame = options.endFrame = frame;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = (Scratch() + "/far.png").c_str();
        ZavoRenderMgr manager;
        RenderWith(manager, options);
        if (manager.Failed()) {
            state.SkipWithError("the frame failed");
            break;
        }
    }
}

// The reference: a PNG sequence on one thread, then the ffmpeg program.
void BM_ReferencePngThenFfmpeg(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RenderPngSequence<ZavoRenderMgr>("frame") ||
            !RunProgram({"ffmpeg", "-v", "error", "-y", "-framerate", "24", "-i", Scratch() + "/frame_%05d.png",
                         "-c:v", "mpeg4", "-pix_fmt", "yuv420p", Scratch() + "/reference.mp4"})) {
            state.SkipWithError("the PNG sequence or ffmpeg failed");
            break;
        }
    }
}

void BM_PngSequence4Threads(benchmark::State& state)
{
    const int saved = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = 4;
    for (auto _ : state) {
        if (!RenderPngSequence<ZavoThreadedRenderMgr>("sequence")) {
            state.SkipWithError("the PNG sequence failed");
            break;
        }
    }
    ZavoGlobals::MaxRenderThreads = saved;
}

// ---- PNG writing --------------------------------------------------------

// Distinct rendered frames, written over and over to make up the run.
constexpr int kDistinctFrames = 24;

std::vector<std::unique_ptr<PF_BaseImage>>& RenderedFrames()
{
    static std::vector<std::unique_ptr<PF_BaseImage>> frames;
    if (!frames.empty())
        return frames;
    PF_BaseImage target;
    ZavoRenderOptions options;
    auto doc = PrepareRun(options, target);
    options.endFrame = kDistinctFrames - 1;
    options.renderingForParentMovie = true;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([](int, const PF_image& pixels) {
        auto copy = std::make_unique<PF_BaseImage>();
        if (copy->Initialize(pixels.fWidth, pixels.fHeight, 32) != PF_BaseImage::kOK)
            return false;
        PF_ImageOps::Blit(&pixels, copy.get(), 0, 0);
        frames.push_back(std::move(copy));
        return true;
    });
    RenderWith(manager, options);
    return frames;
}

// The rendered frames as one raw file of a, r, g, b bytes, for ffmpeg.
std::string RawFrames()
{
    const std::string path = Scratch() + "/frames.argb";
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path, std::ios::binary);
    for (const auto& frame : RenderedFrames())
        for (int y = 0; y < frame->fHeight; ++y)
            out.write(reinterpret_cast<const char*>(frame->PixelAddress(0, y)), frame->fWidth * 4);
    return path;
}

uintmax_t FolderBytes(const std::string& folder)
{
    uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        total += entry.file_size();
    return total;
}

// A fresh folder for one side's files.
std::string OutputFolder(const char* name)
{
    const std::string folder = Scratch() + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_OurPngWriting(benchmark::State& state)
{
    const auto& frames = RenderedFrames();
    std::string folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder = OutputFolder("ours");
        state.ResumeTiming();
        for (int i = 0; i < gFrames; ++i) {
            char name[32];
            snprintf(name, sizeof name, "/frame_%05d.png", i);
            PF_BaseImage* frame = frames[static_cast<size_t>(i % kDistinctFrames)].get();
            if (PF_ImageIo::SaveImage((folder + name).c_str(), frame) != PF_ImageIo::kOK) {
                state.SkipWithError("a PNG file was not written");
                return;
            }
        }
    }
    state.counters["bytes"] = static_cast<double>(FolderBytes(folder));
}

void BM_FfmpegPngEncoder(benchmark::State& state)
{
    const std::string raw = RawFrames();
    const std::string loops = std::to_string((gFrames + kDistinctFrames - 1) / kDistinctFrames - 1);
    std::string folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder = OutputFolder("ffmpeg");
        state.ResumeTiming();
        if (!RunProgram({"ffmpeg", "-v", "error", "-y", "-threads", "1", "-stream_loop", loops, "-f", "rawvideo",
                         "-pix_fmt", "argb", "-s", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                         raw, "-frames:v", std::to_string(gFrames), "-c:v", "png", "-threads", "1",
                         folder + "/frame_%05d.png"})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(FolderBytes(folder));
}

BENCHMARK(BM_PngSequence4Threads)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_OurPngWriting)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegPngEncoder)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK(BM_Movie1Thread)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Movie2Threads)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Movie4Threads)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Movie8Threads)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReferencePngThenFfmpeg)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SampleEvaluation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrameAt)->Arg(1)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleRenderCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleMovie)
    ->ArgsProduct({{1, 4, 8}, {kPngFiles, kMovieWithSound, kSilentMovie}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SampleSoundAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Keeps real seconds per iteration: the renders use several threads.
class RealTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0) {
                fSeconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const auto bytes = run.counters.find("bytes");
                if (bytes != run.counters.end())
                    fBytes[run.benchmark_name()] = bytes->second.value;
            }
    }
    double Seconds(const std::string& name) const
    {
        const auto found = fSeconds.find(name);
        return found == fSeconds.end() ? -1.0 : found->second;
    }

    double Bytes(const std::string& name) const
    {
        const auto found = fBytes.find(name);
        return found == fBytes.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> fSeconds;
    std::map<std::string, double> fBytes;
};

// ours / reference against a goal of at most `goal`.
void PrintRatio(const char* label, double ours, double reference, double goal)
{
    if (ours <= 0.0 || reference <= 0.0)
        ReportGoalNotMeasured(label, "a benchmark of the ratio did not run");
    else
        ReportGoal(label, ours / reference, GoalSense::AtMost, goal, "x");
}

// one / many against a goal of at least `goal`.
void PrintSpeedUp(const char* label, double one, double many, double goal)
{
    if (one <= 0.0 || many <= 0.0)
        ReportGoalNotMeasured(label, "a render of the speed-up did not run");
    else
        ReportGoal(label, one / many, GoalSense::AtLeast, goal, "x");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "--frames=", 9) == 0)
            gFrames = std::max(1, atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    PF_ImageOps::InitAlphaTables();
    benchmark::Initialize(&count, rest.data());
    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printf("\nBlend passes, 1920 x 1080:\n");
    auto seconds = [&reporter](const std::string& name) {
        return reporter.Seconds(name) > 0 ? reporter.Seconds(name) : reporter.Seconds(name + "/real_time");
    };
    for (int mode = 0; mode < 12; ++mode) {
        const std::string arg = "/" + std::to_string(mode);
        PrintRatio(kModeNames[mode], seconds("BM_OurBlend" + arg), seconds("BM_PixmanBlend" + arg), 2.0);
    }
    // pixman's add is a plain saturating sum of premultiplied pixels; ours
    // adds the colours and then composites the sum by the source's alpha as
    // the normal blend does, so the compositing pass is the like-for-like
    // floor. Shown beside the goal, not instead of it.
    PrintRatio("add, vs pixman's over", seconds("BM_OurBlend/4"), seconds("BM_PixmanBlend/0"), 2.0);
    const double one = reporter.Seconds("BM_Movie1Thread/iterations:1/real_time");
    const double two = reporter.Seconds("BM_Movie2Threads/iterations:1/real_time");
    const double four = reporter.Seconds("BM_Movie4Threads/iterations:1/real_time");
    const double eight = reporter.Seconds("BM_Movie8Threads/iterations:1/real_time");
    const double reference = reporter.Seconds("BM_ReferencePngThenFfmpeg/iterations:1/real_time");
    printf("\n%d frames at 1920 x 1080 to MP4:\n", gFrames);
    PrintSpeedUp("speed-up on 2 threads", one, two, 1.5);
    PrintSpeedUp("speed-up on 4 threads", one, four, 3.0);
    PrintSpeedUp("speed-up on 8 threads", one, eight, 5.0);
    PrintRatio("4 threads vs reference", four, reference, 1.0);
    PrintRatio("1 thread vs reference", one, reference, 1.0);
    const double sequence = reporter.Seconds("BM_PngSequence4Threads/iterations:1/real_time");
    printf("\n%d frames at 1920 x 1080 to a PNG sequence:\n", gFrames);
    PrintRatio("PNG sequence vs MP4, 4 thr.", sequence, four, 1.2);
    const double ourWriting = reporter.Seconds("BM_OurPngWriting/iterations:1/real_time");
    const double ffmpegWriting = reporter.Seconds("BM_FfmpegPngEncoder/iterations:1/real_time");
    if (ourWriting > 0.0 && ffmpegWriting > 0.0)
        printf("PNG writing per frame: ours %.1f ms, ffmpeg %.1f ms\n", 1000.0 * ourWriting / gFrames,
               1000.0 * ffmpegWriting / gFrames);
    PrintRatio("PNG writing vs ffmpeg", ourWriting, ffmpegWriting, 1.5);
    PrintRatio("PNG bytes vs ffmpeg", reporter.Bytes("BM_OurPngWriting/iterations:1/real_time"),
               reporter.Bytes("BM_FfmpegPngEncoder/iterations:1/real_time"), 1.0);
    printf("\nOne frame at 1920 x 1080:\n");
    PrintRatio("frame 500,000 vs frame 1", seconds("BM_OneFrameAt/500000"), seconds("BM_OneFrameAt/1"), 1.5);
    printf("\nThe sample movie:\n");
    auto sample = [&reporter](int threads, SampleOutput output) {
        return reporter.Seconds("BM_SampleMovie/" + std::to_string(threads) + "/" + std::to_string(output) +
                                "/iterations:1/real_time");
    };
    const double sound = reporter.Seconds("BM_SampleSoundAlone/iterations:1/real_time");
    const double silent = sample(8, kSilentMovie);
    PrintRatio("sample movie to MP4 on 8 threads / the longer of its sound alone (ffmpeg) and its frames alone",
               sample(8, kMovieWithSound), sound > 0.0 && silent > 0.0 ? std::max(sound, silent) : -1.0, 1.25);
    PrintRatio("sample movie to MP4, 8 threads / 4 threads", sample(8, kMovieWithSound), sample(4, kMovieWithSound),
               1.0);
    PrintSpeedUp("sample movie to MP4, speed-up on 8 threads", sample(1, kMovieWithSound), sample(8, kMovieWithSound),
                 5.0);
    PrintSpeedUp("sample movie to PNG files, speed-up on 8 threads", sample(1, kPngFiles), sample(8, kPngFiles), 5.0);
    if (!gScratch.empty())
        RunProgram({"rm", "-rf", gScratch});
    return 0;
}
