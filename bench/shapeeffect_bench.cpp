// The pixel effects of shapes beside libvips (benchmark only): the shadow and
// the shaded effect at blur radii of 4, 20 and 60 pixels on a 1080p shape beside
// vips_gaussblur, and the halo's minimum filter at r = 30 beside a vips rank
// minimum. Both sides on one thread (vips on its one worker, so process CPU
// time is measured); the ratios print after the runs.
#include "benchratio.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The shape: a 1200 x 800 rounded block in the middle of the frame.
constexpr int kLeft = 360, kTop = 140, kRight = 1559, kBottom = 939;

struct Frame {
    Frame()
    {
        (void)image.Initialize(kWidth, kHeight, 32);
        (void)scratch.Initialize(kWidth, kHeight, 32);
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        g.AttachToImage(&image);
    }
    void Reset()
    {
        PF_ImageOps::Clear(&image, rgb_color{0, 0, 0, 0});
        PF_image shape;
        (void)PF_ImageOps::FillImage(&image, PF_Rect(kLeft, kTop, kRight, kBottom), &shape, true);
        PF_ImageOps::Clear(&shape, rgb_color{200, 120, 40, 255});
    }
    // The render's area: the shape widened by the effect's padding.
    PF_Rect Area(M_ShapeStyle& effect) const
    {
        const int pad = static_cast<int>(effect.Padding() * kHeight) + 4;
        return PF_Rect(std::max(0, kLeft - pad), std::max(0, kTop - pad), std::min(kWidth - 1, kRight + pad),
                       std::min(kHeight - 1, kBottom + pad));
    }
    void Run(M_ShapeStyle& effect)
    {
        const PF_Rect area = Area(effect);
        PF_image region;
        (void)PF_ImageOps::FillImage(&image, area, &region, true);
        effect.Process2(&g, &region, area, PF_BBox(), &scratch, &doc, nullptr, 1.0f, nullptr, true, nullptr);
    }
    PF_BaseImage image, scratch;
    XGraphics g;
    ZavoDoc doc;
};

Frame& SharedFrame()
{
    static Frame frame;
    return frame;
}

void BM_Shadow(benchmark::State& state)
{
    Frame& f = SharedFrame();
    const float blur = static_cast<float>(state.range(0));
    SS_Shadow shadow(2.3561945f, 10.0f / kHeight, blur / kHeight, rgb_color{0, 0, 0, 128});
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        f.Run(shadow);
    }
}

void BM_Shaded(benchmark::State& state)
{
    Frame& f = SharedFrame();
    const float blur = static_cast<float>(state.range(0));
    SS_Shaded shaded(2.3561945f, 10.0f / kHeight, blur / kHeight, rgb_color{0, 0, 0, 128});
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        f.Run(shaded);
    }
}

void BM_Halo30(benchmark::State& state)
{
    Frame& f = SharedFrame();
    SS_Halo halo(30.0f / kHeight, 0.0f, rgb_color{255, 255, 0, 255}, false);
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        f.Run(halo);
    }
}

// One band of bytes the size of the effect's area, as the reference filters see it.
std::vector<unsigned char> AreaAlpha(int pad, int* width, int* height)
{
    *width = kRight - kLeft + 1 + 2 * pad;
    *height = kBottom - kTop + 1 + 2 * pad;
    std::vector<unsigned char> alpha(static_cast<size_t>(*width) * *height, 0);
    for (int y = pad; y < *height - pad; ++y)
        for (int x = pad; x < *width - pad; ++x)
            alpha[static_cast<size_t>(y) * *width + x] = 255;
    return alpha;
}

// Runs a vips operation on the area's alpha and makes it compute every pixel.
template <typename Op>
void TimeVips(benchmark::State& state, int pad, Op op)
{
    int w = 0, h = 0;
    std::vector<unsigned char> alpha = AreaAlpha(pad, &w, &h);
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(alpha.data(), alpha.size(), w, h, 1, VIPS_FORMAT_UCHAR);
        VipsImage* result = nullptr;
        void* pixels = nullptr;
        if (op(in, &result) == 0)
            pixels = vips_image_write_to_memory(result, nullptr);
        if (!pixels) {
            state.SkipWithError(vips_error_buffer());
            vips_error_clear();
        }
        g_free(pixels);
        if (result)
            g_object_unref(result);
        g_object_unref(in);
    }
}

void BM_VipsGaussBlur(benchmark::State& state)
{
    const double sigma = static_cast<double>(state.range(0));
    TimeVips(state, static_cast<int>(2 * sigma) + 14,
             [sigma](VipsImage* in, VipsImage** out) { return vips_gaussblur(in, out, sigma, nullptr); });
}

void BM_VipsRankMin30(benchmark::State& state)
{
    TimeVips(state, 4, [](VipsImage* in, VipsImage** out) { return vips_rank(in, out, 61, 61, 0, nullptr); });
}

BENCHMARK(BM_Shadow)->Arg(4)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Shaded)->Arg(4)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_VipsGaussBlur)->Arg(4)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Halo30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_VipsRankMin30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* r : {"4", "20", "60"}) {
        reporter.PrintRatio(std::string("shadow, blur ") + r, std::string("BM_Shadow/") + r,
                            std::string("BM_VipsGaussBlur/") + r, 1.5);
        reporter.PrintRatio(std::string("shaded, blur ") + r, std::string("BM_Shaded/") + r,
                            std::string("BM_VipsGaussBlur/") + r, 1.5);
    }
    reporter.PrintRatio("halo, r = 30", "BM_Halo30", "BM_VipsRankMin30", 1.0);
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
