// The soft-edge effect on a 1080p shape at blur radii of 4, 20 and 60 pixels
// beside vips_gaussblur of libvips blurring the same coverage with the same
// standard deviation, both on one thread. Prints the ratios ours / libvips.
#include "benchratio.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "ss_soft.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <vips/vips.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A disc and a bar of coverage over the whole frame: the shape's area.
uint8_t ShapeAlpha(int x, int y)
{
    const int dx = x - 800, dy = y - 540;
    if (dx * dx + dy * dy < 400 * 400)
        return 255;
    return x > 1250 && x < 1800 && y > 200 && y < 880 ? 255 : 0;
}

// The effect as the final render calls it: on the context's target over the area.
void BM_SoftEdge_Zavo(benchmark::State& state)
{
    const float radius = static_cast<float>(state.range(0));
    PF_BaseImage target;
    PF_BaseImage scratch;
    if (target.Initialize(kWidth, kHeight, 32) != 0 || scratch.Initialize(kWidth, kHeight, 32) != 0) {
        state.SkipWithError("no image");
        return;
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = target.PixelAddress(x, y);
            p[0] = ShapeAlpha(x, y);
            p[1] = 200;
            p[2] = 80;
            p[3] = 40;
        }
    XGraphics g;
    g.SetViewMode(2);
    (void)g.AttachToImage(&target);
    ZavoDoc doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    SS_Soft soft;
    soft.fBlurRadius.value = radius / kHeight;
    const PF_Rect area(0, 0, kWidth - 1, kHeight - 1);
    // Blurring the blurred coverage again costs the same: the image is not restored.
    for (auto _ : state)
        soft.Process2(&g, &target, area, PF_BBox(), &scratch, &doc, nullptr, 1.0f, nullptr, true, nullptr);
    benchmark::DoNotOptimize(target.PixelAddress(kWidth / 2, kHeight / 2)[0]);
}

void BM_SoftEdge_Vips(benchmark::State& state)
{
    const double sigma = static_cast<double>(state.range(0));
    std::vector<uint8_t> coverage(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            coverage[static_cast<size_t>(y) * kWidth + x] = ShapeAlpha(x, y);
    VipsImage* in = vips_image_new_from_memory(coverage.data(), coverage.size(), kWidth, kHeight, 1,
                                               VIPS_FORMAT_UCHAR);
    if (!in) {
        state.SkipWithError("libvips refused the image");
        return;
    }
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_gaussblur(in, &out, sigma, nullptr) != 0) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
    }
    g_object_unref(in);
}

// libvips computes on a worker thread of its own: the process's CPU time counts it.
BENCHMARK(BM_SoftEdge_Zavo)->Arg(4)->Arg(20)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftEdge_Vips)->Arg(4)->Arg(20)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "libvips did not start\n");
        return 1;
    }
    vips_concurrency_set(1);  // one thread, as a render thread runs the effects
    vips_cache_set_max(0);    // every run computes afresh
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* radius : {"4", "20", "60"})
        reporter.PrintRatio(std::string("Soft edge, blur radius ") + radius + " px",
                            std::string("BM_SoftEdge_Zavo/") + radius, std::string("BM_SoftEdge_Vips/") + radius, 1.5);
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
