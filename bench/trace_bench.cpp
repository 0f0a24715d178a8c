// Tracing the white areas of a 1920 x 1080 view image with 200 discs into
// shapes (mask, tracer, EPS file, import and keying), beside the potrace
// program tracing the same bitmap into an EPS file.
#include "benchprocess.h"
#include "benchratio.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_point.h"
#include "scriptinterface.h"
#include "zavodoc.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDiscs = 200;

// The white discs, the same on every run: radius 12 to 40, anywhere.
std::vector<bool> WhitePixels()
{
    // Row-major, one flag per pixel: pixel (x, y) is at y * kWidth + x, which Paint and the PBM
    // writer below also rely on.
    std::vector<bool> white(static_cast<size_t>(kWidth * kHeight), false);
    // The fixed seed makes both benchmarks, and repeated runs with the same standard library, work
    // on the same discs.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), r(12, 40);
    for (int d = 0; d < kDiscs; ++d) {
        // The draws happen in this order, so swapping them changes the picture.
        const double cx = x(random), cy = y(random), radius = r(random);
        // A centre may lie near a border, so the box around a disc can reach outside the image;
        // the bounds test has to come before the index is formed. A pixel counts as inside when
        // its middle, at +0.5, is within the radius.
        for (int py = static_cast<int>(cy - radius); py <= cy + radius; ++py)
            for (int px = static_cast<int>(cx - radius); px <= cx + radius; ++px)
                if (px >= 0 && py >= 0 && px < kWidth && py < kHeight &&
                    (px + 0.5 - cx) * (px + 0.5 - cx) + (py + 0.5 - cy) * (py + 0.5 - cy) <= radius * radius)
                    white[static_cast<size_t>(py * kWidth + px)] = true;
    }
    return white;
}

const std::vector<bool>& Discs()
{
    // Built on the first call, which both benchmarks make outside their timed part.
    static const std::vector<bool> white = WhitePixels();
    return white;
}

void Paint(PF_BaseImage& image)
{
    for (int y = 0; y < kHeight; ++y) {
        // Rows are stepped by fRowBytes, which need not equal 4 * kWidth. On a little-endian
        // machine 0x000000FF is stored as FF 00 00 00, opaque black in a, r, g, b byte order.
        auto* row = reinterpret_cast<uint32_t*>(image.fPixels + y * image.fRowBytes);
        for (int x = 0; x < kWidth; ++x)
            row[x] = Discs()[static_cast<size_t>(y * kWidth + x)] ? 0xFFFFFFFFu : 0x000000FFu;
    }
}

void BM_TraceWhitePixels(benchmark::State& state)
{
    PF_BaseImage image;
    if (image.Initialize(kWidth, kHeight, 32) != PF_BaseImage::kOK) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Repainted with the clock stopped, so each trace starts from the same pixels and an empty
        // document.
        Paint(image);
        ZavoDoc doc;
        doc.SetShape(kWidth, kHeight);
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer, false, true);
        ScriptInterface context(&doc, nullptr);
        state.ResumeTiming();
        // The mapping returns pixel coordinates unchanged and ignores the matrix.
        const int first = context.TraceImage(&image, 1, 0, 0, [](PF_Point at, const PF_Matrix*) {
            return PF_Vector2(static_cast<float>(at.x), static_cast<float>(at.y));
        });
        benchmark::DoNotOptimize(first);
    }
}
BENCHMARK(BM_TraceWhitePixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PotraceProgram(benchmark::State& state)
{
    const std::string pbm = BenchScratchFile("trace_bench", "discs.pbm");
    const std::string eps = BenchScratchFile("trace_bench", "discs.eps");
    {
        // The inner block closes the stream, so the whole bitmap is on disk before potrace reads
        // it.
        std::ofstream out(pbm, std::ios::binary);
        out << "P4\n" << kWidth << " " << kHeight << "\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; x += 8) {
                // PBM packs eight pixels to a byte, leftmost in the high bit: b = 3 sets 0x10. A
                // set bit means black, which is what potrace traces, so the white discs are
                // written as ones. A row takes 1920 / 8 = 240 bytes.
                unsigned char byte = 0;
                for (int b = 0; b < 8 && x + b < kWidth; ++b)
                    if (Discs()[static_cast<size_t>(y * kWidth + x + b)])
                        byte |= static_cast<unsigned char>(0x80 >> b);
                out.put(static_cast<char>(byte));
            }
    }
    for (auto _ : state)
        if (!RunProgram({"potrace", "-b", "eps", "-o", eps, pbm}))
            state.SkipWithError("potrace failed");
}
// Real time is needed because potrace's work runs in a child process; BM_TraceWhitePixels uses it
// too, to match Clock::Real in main.
BENCHMARK(BM_PotraceProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("TraceWhitePixels of 200 discs / the potrace program", "BM_TraceWhitePixels",
                        "BM_PotraceProgram", 3.0, RatioReporter::Clock::Real);
    benchmark::Shutdown();
    return 0;
}
