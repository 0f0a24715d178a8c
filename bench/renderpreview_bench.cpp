// The render preview and the File menu's imports beside outside references:
// the animated GIF palette of a 1920 x 1080 frame (quantised and mapped to it,
// with dithering) beside "convert -colors 256" of the same frame (goal: time at
// most 1x, mean colour error at most 1.1x); the preview's render of a 1080p
// frame beside "zavo -r" writing that frame (goal at most 1.1x); trimming a
// render cache of 5,000 files beside "find | sort" listing them by time (goal
// at most 2x); importing a 5 MB SVG beside "rsvg-convert" drawing it (goal at
// most 2x). Real time where the reference is a program.
#include "benchprocess.h"
#include "benchratio.h"
#include "grouplayer.h"
#include "m_mesh.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_filestream.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_palette.h"
#include "rendercache.h"
#include "renderview.h"
#include "renderwnd.h"
#include "textobj.h"
#include "zavodoc.h"
#include "zavownd.h"
#include "zavorenderdocument.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both sides of the image benchmarks share this size. MapToPalette and MeanError loop over these
// constants and not over an image's own dimensions, so the images they read must be at least this
// large.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// BM_CacheClean passes one less than this as its limit, so each pass starts with one file too
// many.
constexpr int kCacheFiles = 5000;

// Writer and reader meet through the file name alone: frame.png and frame.zavoproj are saved under
// names that the child programs' command lines repeat, so both places must change together.
std::string Scratch(const std::string& file)
{
    return BenchScratchFile("renderpreview_bench", file);
}

// A frame with smooth gradients and hard-edged discs, as a render looks.
const PF_BaseImage& Frame()
{
    static PF_BaseImage frame;
    // The pixel pointer doubles as the "already built" flag. The first call also saves frame.png,
    // the input of the convert run, so a benchmark calls this before its timed loop.
    if (!frame.fPixels) {
        (void)frame.Initialize(kWidth, kHeight, 32);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = frame.PixelAddress(x, y);
                // The frame is a grid of 160 x 120 cells, each numbered 0 to 2. At x = 240, y = 60
                // the sum is 1 + 0, so disc is 1; dx and dy are both 0, so the pixel is inside and
                // gets the colour 140, 140, 40.
                const int disc = ((x / 160) + (y / 120)) % 3;
                const float dx = static_cast<float>(x % 160 - 80), dy = static_cast<float>(y % 120 - 60);
                // 2500 is 50 squared: a disc of radius 50 fits in its cell, whose half sizes are
                // 80 and 60, so discs of neighbouring cells do not touch.
                const bool inside = dx * dx + dy * dy < 2500.0f;
                // Byte 0 is not a colour channel; red, green and blue follow in bytes 1 to 3.
                // MapToPalette writes the same order and MeanError relies on it.
                p[0] = 255;
                // The results fit a byte without wrapping: the disc colours here reach at most 60
                // + 160 = 220, and the ramp reaches 1919 * 255 / 1920 = 254 in integer division.
                p[1] = static_cast<uint8_t>(inside ? 60 + 80 * disc : x * 255 / kWidth);
                p[2] = static_cast<uint8_t>(inside ? 200 - 60 * disc : y * 255 / kHeight);
                p[3] = static_cast<uint8_t>(inside ? 40 * disc : 128 + (x + y) % 64);
            }
        }
        (void)PF_ImageIo::SaveImage(Scratch("frame.png").c_str(), &frame);
    }
    return frame;
}

// The palette text back as colours.
std::vector<rgb_color> PaletteColours(const PF_String& text)
{
    std::vector<rgb_color> colours;
    std::vector<int> values;
    int value = 0;
    bool any = false;
    // A number counts once its closing '|' is read, so digits after the last bar are dropped.
    // Every other character is taken as a digit, so the text must hold nothing but digits and
    // bars.
    for (const char* c = text.Buffer(); *c; ++c) {
        if (*c == '|') {
            values.push_back(value);
            value = 0;
            any = false;
        } else {
            value = value * 10 + (*c - '0');
            any = true;
        }
    }
    (void)any;
    // The first number is skipped, then each group of four gives a colour from its first three.
    // "2|10|20|30|255|40|50|60|255|" has nine values and gives (10, 20, 30) at i = 1 and (40, 50,
    // 60) at i = 5. The bound i + 3 leaves out a group whose third colour value is missing.
    for (size_t i = 1; i + 3 < values.size(); i += 4)
        colours.push_back(rgb_color{static_cast<uint8_t>(values[i]), static_cast<uint8_t>(values[i + 1]),
                                    static_cast<uint8_t>(values[i + 2]), 255});
    return colours;
}

// The frame reduced to the palette with dithering, back in 32 bits.
void MapToPalette(const PF_String& text, PF_BaseImage* out)
{
    std::vector<rgb_color> colours = PaletteColours(text);
    // Padding to exactly 256 entries makes every 8-bit index valid in the lookup below, even for
    // an empty palette text. The conditional yields a copy of the first colour and not a reference
    // into the vector, so resize may reallocate while it fills.
    colours.resize(256, colours.empty() ? rgb_color{0, 0, 0, 255} : colours.front());
    PF_Palette palette;
    palette.InitializeFromColors(256, colours.data());
    PF_BaseImage indexed;
    (void)indexed.Initialize(kWidth, kHeight, 8);
    // The dithered image holds palette indices. The palette was made from the same array in the
    // same order, so the loop below can turn an index back into its colour through `colours`.
    PF_ImageOps::Dither32To8(&Frame(), &indexed, true, &palette, -1);
    (void)out->Initialize(kWidth, kHeight, 32);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* in = indexed.PixelAddress(0, y);
        for (int x = 0; x < kWidth; ++x) {
            const rgb_color c = colours[in[x]];
            uint8_t* p = out->PixelAddress(x, y);
            p[0] = 255, p[1] = c.r, p[2] = c.g, p[3] = c.b;
        }
    }
}

// Mean absolute difference per colour channel, on the 0 to 255 scale, with byte 0 left out. If
// every pixel differs by 3 in red alone, the result is 3 / 3 = 1. Both images must have 32 bits
// per pixel.
double MeanError(const PF_image& a, const PF_image& b)
{
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* p = a.PixelAddress(0, y);
        const uint8_t* q = b.PixelAddress(0, y);
        for (int x = 0; x < kWidth * 4; x += 4)
            sum += std::abs(p[x + 1] - q[x + 1]) + std::abs(p[x + 2] - q[x + 2]) + std::abs(p[x + 3] - q[x + 3]);
    }
    return sum / (3.0 * kWidth * kHeight);
}

// The benchmarks leave their errors here for main to compare after the run. Negative means not
// measured, for instance when a filter left that benchmark out.
double gOurError = -1.0, gConvertError = -1.0;

void BM_GifPalette(benchmark::State& state)
{
    // Builds the frame and writes its PNG before the clock starts; the calls inside the loop then
    // just return the finished frame.
    Frame();
    PF_String text;
    PF_BaseImage mapped;
    for (auto _ : state) {
        (void)RenderWnd::SampleGifPalette(Frame(), &text);
        MapToPalette(text, &mapped);
    }
    // Taken after the loop, so the comparison costs no measured time. It judges the mapping of the
    // last iteration.
    gOurError = MeanError(Frame(), mapped);
    state.counters["mean_error"] = gOurError;
}

void BM_ConvertColors(benchmark::State& state)
{
    Frame();
    const std::string out = Scratch("convert.png");
    for (auto _ : state) {
        // The time covers starting the program, decoding the PNG, reducing the colours and
        // encoding the result.
        if (!RunProgram({"convert", Scratch("frame.png"), "-colors", "256", out}))
            state.SkipWithError("convert failed");
    }
    PF_BaseImage reduced;
    // If the result does not load or has another width, gConvertError stays at -1 and main reports
    // the error goal as not measured.
    if (PF_ImageIo::LoadImage(out.c_str(), &reduced, 0, false) == PF_ImageIo::kOK && reduced.fWidth == kWidth)
        gConvertError = MeanError(Frame(), reduced);
    state.counters["mean_error"] = gConvertError;
}

// A filled square, a little smaller and of another colour for each `i`.
MeshLayer* BenchSquareLayer(int i)
{
    // The layer is returned as a plain pointer that nothing here frees; Document hands it to
    // AddLayer.
    auto* layer = new MeshLayer();
    layer->SetName(("Square " + std::to_string(i)).c_str());
    M_Mesh& mesh = layer->fMesh;
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    // The formulas bound `i`. Document uses 0 to 39, which gives half sizes from 0.9 down to 0.12
    // and a red value up to 234. From 43 on, i * 6 passes 255 and the colour byte wraps; at 45 the
    // square has shrunk to nothing.
    const float half = 0.9f - 0.02f * static_cast<float>(i);
    for (const PF_Vector2 p : {PF_Vector2(-half, -half), PF_Vector2(half, -half), PF_Vector2(half, half),
                               PF_Vector2(-half, half)}) {
        auto* point = new M_Point(0);
        point->SetPos(p, 0);
        // The current value is written directly as well, so it holds whatever SetPos itself
        // refreshes. The fill colour below is set in the same two ways.
        point->fPos = p;
        point->fWidth.value = 1.0f;
        mesh.TakePoint(point);
        // The current point count as the position appends each corner, which keeps the order
        // around the square.
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int k = 0; k < curve->CountPoints(); ++k)
        curve->SetCurvature(k, 0.3f, 0);
    mesh.RelinkCurvesAndPoints();
    curve->SetCurFrame(0, false, kMuteHonoured);
    auto* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    // Index 0 is the mesh's one curve. Taking each of its segments as an edge makes the shape
    // follow the whole outline.
    for (int s = 0; s < curve->CountSegments(); ++s)
        shape->AddEdge(0, s);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    const rgb_color colour{static_cast<uint8_t>(i * 6), static_cast<uint8_t>(255 - i * 6), 120, 255};
    shape->fMyStyle.fFillCol.SetValue(0, colour);
    shape->fMyStyle.fFillCol.value = colour;
    mesh.TakeShape(shape);
    return layer;
}

// A 1080p document of overlapping filled squares, saved for "zavo -r".
ZavoDoc& Document()
{
    static ZavoDoc doc;
    static bool made = false;
    // Built and saved once for both render benchmarks, so the preview and the program draw the
    // same content. The flag is set first, so a failed save is reported once and not tried again.
    if (!made) {
        made = true;
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        // A range of one frame, matching the "-start 1 -end 1" given to the program.
        doc.SetStartFrame(1);
        doc.SetEndFrame(1);
        for (int i = 0; i < 40; ++i)
            doc.AddLayer(BenchSquareLayer(i));
        doc.SetCurFrame(1, false, kMuteHonoured);
        PF_String error;
        if (!ZavoRenderDocument::Get().Save(&doc, Scratch("frame.zavoproj").c_str(), 3, ZavoDoc::kJSONVersion, false,
                                            &error))
            fprintf(stderr, "could not save the document: %s\n", error.Buffer());
    }
    return doc;
}

void BM_PreviewRender(benchmark::State& state)
{
    ZavoDoc& doc = Document();
    for (auto _ : state) {
        RenderView view(PF_Rect(0, 0, 799, 499), &doc, true, nullptr);
        if (!view.StartRender())
            state.SkipWithError("no render thread");
        // The render runs on its own thread. Yielding instead of sleeping keeps a sleep interval
        // out of the measured time, and the join comes before the view goes out of scope at the
        // end of the iteration.
        while (!view.Done())
            std::this_thread::yield();
        view.JoinRender();
    }
}

void BM_ProgramRender(benchmark::State& state)
{
    // Makes sure frame.zavoproj has been saved, even when BM_PreviewRender did not run.
    Document();
    const std::string out = Scratch("program.png");
    for (auto _ : state) {
        // Removing the two display variables keeps the program from finding a display to connect
        // to, so the render does not depend on the desktop session.
        if (!RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", ZAVO_PROGRAM, "-r", Scratch("frame.zavoproj"),
                         "-f", "png", "-start", "1", "-end", "1", "-o", out}))
            state.SkipWithError("the program failed");
    }
}

void MakeCacheFile(const std::string& path, long seconds)
{
    // The unnamed stream is closed at the end of this statement. The times must be set after that,
    // as a later write would replace the modification time.
    std::ofstream(path) << "x";
    struct utimbuf times{seconds, seconds};
    utime(path.c_str(), &times);
}

std::string CacheFolder()
{
    static const std::string folder = [] {
        const std::string path = Scratch("cache");
        mkdir(path.c_str(), 0700);
        // 7919 shares no factor with 5000, so the files get 5000 different times in an order
        // unlike that of their names: file 0 gets 100000, file 1 gets 102919, file 2 gets 100838.
        // File 0 is therefore the oldest.
        for (int i = 0; i < kCacheFiles; ++i)
            MakeCacheFile(path + "/render " + std::to_string(i) + ".png", 100000 + (i * 7919) % kCacheFiles);
        return path;
    }();
    return folder;
}

// Every file is listed, timed and sorted; the oldest one goes and is made again.
void BM_CacheClean(benchmark::State& state)
{
    const std::string folder = CacheFolder();
    const int oldest = 0;  // time 100000
    for (auto _ : state) {
        // The limit is one below the file count, so one file has to go. Making it again with its
        // old time, off the clock, gives the next iteration the same folder.
        RenderCache::CleanFolder(PF_Path(folder.c_str()), kCacheFiles - 1);
        state.PauseTiming();
        MakeCacheFile(folder + "/render " + std::to_string(oldest) + ".png", 100000);
        state.ResumeTiming();
    }
}

void BM_FindSort(benchmark::State& state)
{
    const std::string folder = CacheFolder();
    for (auto _ : state) {
        if (!RunProgram({"sh", "-c", "find '" + folder + "' -maxdepth 1 -type f -printf '%T@ %p\\n' | sort -rn >/dev/null"}))
            state.SkipWithError("find failed");
    }
}

// About 5 MB of paths with curves, in one SVG document.
const std::string& LargeSvg()
{
    static const std::string path = [] {
        const std::string file = Scratch("large.svg");
        std::ofstream out(file);
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">\n";
        long written = 0;
        // Counts the bytes of the path elements and stops at the first one that reaches 5,000,000,
        // so the file ends slightly above that. Everything derives from `i`, so each run writes
        // the same document.
        for (int i = 0; written < 5'000'000; ++i) {
            // The number stays between 100000 and 899999, so it always has the six digits of a hex
            // colour.
            std::string d = "<path fill=\"#" + std::to_string(100000 + i % 800000) + "\" stroke=\"black\" d=\"M";
            d += std::to_string(i * 37 % 1000) + "," + std::to_string(i * 91 % 1000);
            // Four cubic curves per path, with coordinates kept within 0 to 999 by the remainders.
            // Path 1 starts at "M37,91" and its first curve is " C1,7 3,401 11,5".
            for (int c = 0; c < 4; ++c)
                d += " C" + std::to_string((i + c * 13) % 1000) + "," + std::to_string((i * 7 + c) % 1000) + " " +
                     std::to_string((i * 3 + c * 29) % 1000) + "," + std::to_string((i + 400) % 1000) + " " +
                     std::to_string((i * 11 + c) % 1000) + "," + std::to_string((i * 5 + c * 17) % 1000);
            d += " Z\"/>\n";
            out << d;
            written += static_cast<long>(d.size());
        }
        out << "</svg>\n";
        return file;
    }();
    return path;
}

// What the SVG import does with the file: read its outlines into a new layer's
// mesh and centre them at two units.
void BM_ImportSvg(benchmark::State& state)
{
    const std::string& file = LargeSvg();
    for (auto _ : state) {
        // A fresh mesh and stream each time, so opening and parsing are measured and no outlines
        // pile up. The mesh is declared before the builder that points to it, so it is destroyed
        // after it.
        M_Mesh mesh;
        PF_FileStream stream;
        if (stream.Open(file.c_str(), "rb") != 0)
            state.SkipWithError("cannot open");
        TextObj builder(&mesh, 0, 1.0f);
        benchmark::DoNotOptimize(builder.ImportSVG(stream, kHeight, {}));
        ZavoWnd::NormaliseVectorImport(mesh, static_cast<float>(kHeight));
    }
}

void BM_RsvgConvert(benchmark::State& state)
{
    const std::string& file = LargeSvg();
    for (auto _ : state) {
        if (!RunProgram({"rsvg-convert", file, "-o", Scratch("large.png")}))
            state.SkipWithError("rsvg-convert failed");
    }
}

}  // namespace

// The iteration counts are fixed, so these slow runs are not repeated until a time target is met.
// Wall time is needed because a child program's work does not show in this process's own CPU time.
BENCHMARK(BM_GifPalette)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConvertColors)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewRender)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProgramRender)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CacheClean)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FindSort)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ImportSvg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RsvgConvert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto real = RatioReporter::Clock::Real;
    // The names must match the registered functions exactly, as they are how the reporter is asked
    // for each pair of results.
    reporter.PrintRatio("GIF palette / convert -colors 256", "BM_GifPalette", "BM_ConvertColors", 1.0, real);
    // The convert error is the divisor, so it must be above zero, while ours may be zero. Errors
    // of 4.2 and 4.0 would give 1.05, within the 1.1 limit.
    if (gOurError >= 0 && gConvertError > 0)
        ReportGoal("GIF palette mean error / convert mean error", gOurError / gConvertError, GoalSense::AtMost, 1.1,
                   "x");
    else
        ReportGoalNotMeasured("GIF palette mean error / convert mean error",
                              "BM_GifPalette or BM_ConvertColors did not run");
    reporter.PrintRatio("preview render / zavo -r", "BM_PreviewRender", "BM_ProgramRender", 1.1, real);
    reporter.PrintRatio("render cache clean / find | sort", "BM_CacheClean", "BM_FindSort", 2.0, real);
    reporter.PrintRatio("SVG import / rsvg-convert", "BM_ImportSvg", "BM_RsvgConvert", 2.0, real);
    benchmark::Shutdown();
    return 0;
}
