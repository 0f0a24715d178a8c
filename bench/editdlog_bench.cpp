// The editing dialogs: each trace preview mode on a 400 x 400 picture beside
// ImageMagick (Magick++) doing the same filters; a three-colour trace into a
// new layer beside three bare potrace runs on the same masks; a +12-semitone pitch shift of
// 300 seconds at 48 kHz beside "soundstretch -pitch=12 -speech" (the same
// sequence, seek and overlap); and rescaling the keys of 2,000 channels that
// reach frame 100,000; and the slowest call of the recorder's callback while
// a 320-second take fills.
#include "benchprocess.h"
#include "benchratio.h"

#include "animval.h"
#include "audiorecordingwnd.h"
#include "pf_audiorecorder.h"
#include "imagelayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_radiobutton.h"
#include "pf_slider.h"
#include "scalekeysdlog.h"
#include "tracedlog.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <Magick++.h>
#include <QApplication>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The shape centres below, at 120, 200 and 280, are written for this side, so another value would
// move the discs off centre or cut them.
constexpr int kSide = 400;
constexpr int kRate = 48000;
constexpr int kSeconds = 300;

// main creates the one instance after QApplication and the fresh global values, and resets it
// while QApplication still exists.
class BenchApp : public PF_App {
public:
    BenchApp() : PF_App("Zavo", nullptr, false) {}
};

// Soft shapes on white with a transparent corner, written once.
std::string PicturePath()
{
    // Each call draws and saves the same pixels, so the dialog and ImageMagick filter equal
    // pictures. Both benchmarks call this before their timed loops.
    const std::string path = BenchScratchFile("editdlog_bench", "picture.png");
    PF_BaseImage picture;
    if (picture.Initialize(kSide, kSide, 32) != PF_BaseImage::kOK)
        return path;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Rows are fRowBytes apart, and a pixel takes four bytes: alpha first, then red, green
            // and blue.
            uint8_t* p = picture.fPixels + static_cast<ptrdiff_t>(y) * picture.fRowBytes + x * 4;
            const double d = std::hypot(x - 200.0, y - 200.0);
            p[0] = x < 40 && y < 40 ? 0 : 255;
            // Red is dark inside a disc of radius 120 and light outside it, while green and blue
            // rise across and down. At x = 200 green is 200 * 255 / 400 = 127, and at x = 399 it
            // is 254, so the ramps never overflow a byte.
            p[1] = static_cast<uint8_t>(d < 120 ? 30 : 240);
            p[2] = static_cast<uint8_t>((x * 255) / kSide);
            p[3] = static_cast<uint8_t>((y * 255) / kSide);
        }
    }
    (void)PF_ImageIo::SaveImage(path.c_str(), &picture);
    return path;
}

void BM_TracePreview(benchmark::State& state)
{
    // The dialog is declared after the document it points to, so it is destroyed first.
    ZavoDoc doc;
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    layer->SetSourceImage(PicturePath().c_str());
    TraceDlog dialog(&doc, layer, nullptr);
    dialog.UpdateData(false);
    // The range runs from 0 to 3 and serves as the index of the mode button to switch on.
    const int mode = static_cast<int>(state.range(0));
    for (int i = 0; i < 4; ++i)
        dialog.ModeButton(i)->SetValue(i == mode, false, false);
    // The message is delivered by hand after all four buttons have their values, so the choice is
    // handled before the timed redraws start.
    PF_Message chosen(TraceDlog::kModeChosen);
    dialog.HandleMessage(&chosen);
    for (auto _ : state)
        dialog.UpdateTracingImage();
}
BENCHMARK(BM_TracePreview)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same work through ImageMagick: the filters each mode runs.
void BM_MagickPreview(benchmark::State& state)
{
    // The file is read and decoded once, outside the timing, so that the loop measures the
    // filters.
    Magick::Image source(PicturePath());
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Magick++ images share their pixels until one is changed, so the first filter works on
        // its own copy and the source stays unfiltered for the next iteration.
        Magick::Image image(source);
        switch (mode) {
        case TraceDlog::kBlackAndWhite:
            image.threshold(128);
            break;
        case TraceDlog::kColor:
            image.medianFilter(2);
            // The colour count and the dither switch only set options. quantize() does the
            // reduction with them, so it has to come last.
            image.quantizeColors(5);
            image.quantizeDither(false);
            image.quantize();
            break;
        case TraceDlog::kPhotoEdges:
            image.medianFilter(5);
            image.edge(1);
            image.threshold(216);
            break;
        default:
            // At threshold 128 the silhouette grows by 20 pixels and is blurred by 10.
            image.morphology(Magick::DilateMorphology, "Disk:20");
            image.blur(0, 10);
            image.threshold(128);
            break;
        }
        benchmark::DoNotOptimize(image.columns());
    }
}
BENCHMARK(BM_MagickPreview)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Three colour areas on white, traced into a new layer: three tracer runs.
std::string ThreeColourPicture()
{
    const std::string path = BenchScratchFile("editdlog_bench", "three.png");
    PF_BaseImage picture;
    if (picture.Initialize(kSide, kSide, 32) != PF_BaseImage::kOK)
        return path;
    PF_ImageOps::Clear(&picture, rgb_color{255, 255, 255, 255});
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = picture.fPixels + static_cast<ptrdiff_t>(y) * picture.fRowBytes + x * 4;
            // The discs overlap between x = 190 and x = 210, and the red test comes first: the
            // pixel at (200, 200) is 80 from both centres and turns red. The alpha byte keeps the
            // value from Clear.
            if (std::hypot(x - 120.0, y - 200.0) < 90)
                p[1] = 220, p[2] = 30, p[3] = 30;
            else if (std::hypot(x - 280.0, y - 200.0) < 90)
                p[1] = 30, p[2] = 30, p[3] = 220;
        }
    }
    (void)PF_ImageIo::SaveImage(path.c_str(), &picture);
    return path;
}

void BM_TraceThreeColours(benchmark::State& state)
{
    const std::string picture = ThreeColourPicture();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a new document, because the trace adds a layer to it.
        // Building the document and the dialog stays outside the timing.
        ZavoDoc doc;
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->SetSourceImage(picture.c_str());
        doc.SetSelLayer(layer, false, false);
        // These settings are static members of TraceDlog, so they are assigned before the dialog
        // is constructed and outlive it.
        TraceDlog::gTraceMode = TraceDlog::kColor;
        TraceDlog::gThreshold = 40;  // three colours
        TraceDlog::gNoiseReduction = 0;
        TraceDlog dialog(&doc, layer, nullptr);
        dialog.UpdateData(false);
        dialog.DetailSlider()->SetValue(0, false, false);
        dialog.UpdateData(true);
        // Everything from here to the end of the iteration is timed, which takes in the
        // destruction of the dialog and the document as well as the trace.
        state.ResumeTiming();
        dialog.OnEndDialog(PF_Dialog::kOK);
        // Any other count means that the picture and the threshold no longer give three traces,
        // and the comparison with three potrace runs would not hold. SkipWithError then marks the
        // result as failed and ends the loop.
        if (dialog.ProgressCaptions().size() != 3)
            state.SkipWithError("not three colours traced");
    }
}
BENCHMARK(BM_TraceThreeColours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same three masks through potrace alone.
void BM_PotraceThreeMasks(benchmark::State& state)
{
    std::vector<std::string> masks;
    for (int i = 0; i < 3; ++i) {
        // The path joins the list before the picture is made, so a mask that cannot be initialized
        // still gets its potrace run.
        masks.push_back(BenchScratchFile("editdlog_bench", "mask" + std::to_string(i) + ".bmp"));
        PF_BaseImage mask;
        if (mask.Initialize(kSide, kSide, 32) != PF_BaseImage::kOK)
            continue;
        PF_ImageOps::Clear(&mask, rgb_color{255, 255, 255, 255});
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const bool red = std::hypot(x - 120.0, y - 200.0) < 90, blue = std::hypot(x - 280.0, y - 200.0) < 90;
                // Mask 0 is black all over, mask 1 holds both discs and mask 2 the blue one. The
                // pixel at (120, 200) is black in masks 0 and 1, the one at (280, 200) in all
                // three, and the one at (10, 10) in mask 0 alone.
                const bool black = i == 0 || (i == 1 && (red || blue)) || (i == 2 && blue);
                uint8_t* p = mask.fPixels + static_cast<ptrdiff_t>(y) * mask.fRowBytes + x * 4;
                if (black)
                    p[1] = p[2] = p[3] = 0;
            }
        (void)PF_ImageIo::SaveImage(masks.back().c_str(), &mask);
    }
    // All the runs write to this one file, each over the output of the run before, since only
    // their time matters.
    const std::string eps = BenchScratchFile("editdlog_bench", "mask.eps");
    for (auto _ : state)
        for (const std::string& mask : masks)
            if (!RunProgram({"potrace", "-e", "-c", "-q", "-k", "0.5", "-o", eps, mask}))
                state.SkipWithError("potrace failed");
}
// potrace works in a process of its own, whose processor time is not counted in this one's. Wall
// time therefore controls the run, and main compares the real clocks.
BENCHMARK(BM_PotraceThreeMasks)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<float> Take()
{
    // 48,000 * 300 gives 14,400,000 mono samples, or 57.6 MB of floats. A float still holds each
    // sample index exactly, as the count is below 2^24.
    std::vector<float> take(static_cast<size_t>(kRate) * kSeconds);
    for (size_t i = 0; i < take.size(); ++i)
        take[i] = 0.4f * std::sin(2 * 3.14159265f * 220 * static_cast<float>(i) / kRate) +
                  0.2f * std::sin(2 * 3.14159265f * 331 * static_cast<float>(i) / kRate);
    // The two sines add up to at most 0.4 + 0.2 = 0.6, so nothing clips when BM_SoundStretch
    // stores the take as 16-bit samples.
    return take;
}

void BM_PitchShift(benchmark::State& state)
{
    // The take is made before the loop, so only the shift is timed, from memory to memory.
    const std::vector<float> take = Take();
    std::vector<float> shifted;
    for (auto _ : state)
        AudioRecordingWnd::ShiftPitch(take.data(), static_cast<uint32_t>(take.size()), 1,
                                      AudioRecordingWnd::PitchFactor(8), shifted);
}
BENCHMARK(BM_PitchShift)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoundStretch(benchmark::State& state)
{
    const std::string input = BenchScratchFile("editdlog_bench", "take.wav");
    const std::string output = BenchScratchFile("editdlog_bench", "shifted.wav");
    // libsndfile reads the format from this structure when it opens a file for writing, so the
    // fields are filled in before sf_open and the rest start at zero.
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info)) {
        const std::vector<float> take = Take();
        sf_write_float(file, take.data(), static_cast<sf_count_t>(take.size()));
        // Closing completes the WAV file, which must happen before soundstretch reads it.
        sf_close(file);
    }
    // The measured time includes starting the program, reading the input and writing the output,
    // as well as the shift itself.
    for (auto _ : state) {
        if (!RunProgram({"soundstretch", input, output, "-pitch=12", "-speech"}))
            state.SkipWithError("soundstretch failed");
    }
}
BENCHMARK(BM_SoundStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 320-second take fed in blocks of 512 frames, as the sound card calls the
// recorder: the slowest call is reported (goal: never over 2 ms), as the
// thread's own CPU time (the callback's work and its page faults) and as wall
// time, which on a loaded machine also holds whatever preempted the thread
// (a real audio thread runs at real-time priority).
double gSlowestCallback = 0;
double gSlowestCallbackWall = 0;

// Only the difference of two readings has a meaning, and both must be taken on the thread that
// does the work. A reading of 1 s and 500,000,000 ns gives 1.5.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_RecorderCallback(benchmark::State& state)
{
    const std::vector<float> block(512, 0.25f);
    for (auto _ : state) {
        PF_AudioRecorder recorder(-1);
        recorder.BeginCapture();
        // The division drops a remainder, and the extra block makes up for it, so the last block
        // always reaches past kMaxSeconds. A limit of 1,000 frames would give 1000 / 512 + 1 = 2
        // blocks, or 1,024 frames.
        const int blocks = PF_AudioRecorder::kMaxSeconds * PF_AudioRecorder::kDefaultSampleRate / 512 + 1;
        for (int i = 0; i < blocks; ++i) {
            // The wall clock is read first here and last after the call, so its span also holds
            // the two readings of the thread clock.
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadSeconds();
            // The callback is called directly on this thread, which is what lets ThreadSeconds
            // measure it. The recorder goes in as the last argument.
            PF_AudioRecorder::AudioCallback(block.data(), nullptr, block.size(), nullptr, 0, &recorder);
            gSlowestCallback = std::max(gSlowestCallback, ThreadSeconds() - cpuStart);
            gSlowestCallbackWall = std::max(
                gSlowestCallbackWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
}
// One iteration is one whole take. The maxima are never reset, so more iterations would report the
// slowest call over several takes.
BENCHMARK(BM_RecorderCallback)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2,000 channels of 50 keys each, spread to frame 100,000, halved in time.
void BM_ScaleKeys(benchmark::State& state)
{
    std::vector<AnimVal> channels(2000);
    // Index 0 holds the old range and index 1 the new one: frame 1 stays where it is and frame
    // 100,000 goes to 50,000.
    const int start[2] = {1, 1}, end[2] = {100000, 50000};
    for (auto _ : state) {
        state.PauseTiming();
        for (AnimVal& channel : channels)
            for (int k = 1; k <= 50; ++k)
                channel.SetValue(k * 2000, static_cast<float>(k));
        // Setting the keys is left out of the timing, and only the rescaling of the 2,000 channels
        // counts.
        state.ResumeTiming();
        for (AnimVal& channel : channels)
            ScaleKeysDlog::RescaleChannel(&channel, start, end, 0);
    }
}
BENCHMARK(BM_ScaleKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is constructed, so this must be set before that. The
    // offscreen platform needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    Magick::InitializeMagick(*argv);
    ZavoGlobals::AssignFreshValues();
    auto app = std::make_unique<BenchApp>();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The order must follow the mode numbers, because the index also forms the name to look up,
    // such as "BM_TracePreview/2".
    const char* modes[] = {"black and white", "colour", "photo edges", "alpha"};
    for (int mode = 0; mode < 4; ++mode) {
        const std::string suffix = "/" + std::to_string(mode);
        reporter.PrintRatio(std::string("trace preview, ") + modes[mode] + " / ImageMagick", "BM_TracePreview" + suffix,
                            "BM_MagickPreview" + suffix, 1.5);
    }
    reporter.PrintRatio("three-colour trace into a layer / three potrace runs", "BM_TraceThreeColours",
                        "BM_PotraceThreeMasks", 1.5, RatioReporter::Clock::Real);
    reporter.PrintRatio("+12 semitones over 300 s / soundstretch", "BM_PitchShift", "BM_SoundStretch", 1.2,
                        RatioReporter::Clock::Real);
    constexpr const char* kCallback = "slowest recorder callback over a 320 s take, processor time";
    // A benchmark left out by a command-line filter has no time, and the goal is then reported as
    // not measured instead of as a slowest call of 0 ms.
    if (reporter.Seconds("BM_RecorderCallback") > 0) {
        std::printf("slowest recorder callback over a 320 s take: %.3f ms wall\n", gSlowestCallbackWall * 1000.0);
        ReportGoal(kCallback, gSlowestCallback * 1000.0, GoalSense::AtMost, 2.0, " ms");
    } else {
        ReportGoalNotMeasured(kCallback, "BM_RecorderCallback did not run");
    }
    const double keys = reporter.Seconds("BM_ScaleKeys");
    if (keys > 0)
        std::printf("keys of 2,000 channels up to frame 100,000 rescaled: %.1f ms\n", keys * 1000.0);
    std::fflush(stdout);
    benchmark::Shutdown();
    app.reset();
    return 0;
}
