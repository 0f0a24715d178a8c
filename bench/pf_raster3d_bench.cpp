// Draws 100,000 perspective-textured, depth-tested triangles scattered over a
// 1920 x 1080 target through the 3D rasteriser and reports triangles per second;
// then wide lines across the target, as a 3D layer's thick edges, in lines per
// second. Goal: a line wider than the whole target costs at most 40 times the
// target's clearing, the least any drawing over every pixel does.
#include "benchratio.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_raster3d.h"

#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTriangles = 100000;

std::vector<PF_poly> Triangles()
{
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<PF_poly> out(kTriangles);
    for (PF_poly& t : out) {
        t.type = 16;
        t.count = 3;
        const float cx = unit(random) * 3.2f - 1.6f, cy = unit(random) * 1.8f - 0.9f;
        for (int i = 0; i < 3; ++i) {
            PF_vertex& v = t.pts[i];
            v.w = 1.0f + unit(random) * 2.0f;
            v.x = (cx + unit(random) * 0.06f) * v.w;
            v.y = (cy + unit(random) * 0.06f) * v.w;
            v.z = (unit(random) * 1.8f - 0.9f) * v.w;
            v.u = unit(random);
            v.v = unit(random);
            v.shade = 1.0f;
        }
    }
    return out;
}

void BM_TexturedTriangles(benchmark::State& state)
{
    PF_ImageOps::InitAlphaTables();
    PF_BaseImage target, texture;
    if (target.Initialize(1920, 1080, 32) != 0 || texture.Initialize(64, 64, 32) != 0) {
        state.SkipWithError("no images");
        return;
    }
    for (int y = 0; y < 64; ++y)
        std::memset(texture.PixelAddress(0, y), (y * 4) & 0xFF, 64 * 4);
    PF_Raster3D raster;
    raster.SetDest(&target, nullptr);
    raster.SetTexture(&texture);
    const std::vector<PF_poly> triangles = Triangles();
    for (auto _ : state) {
        raster.ClearDepth();
        for (const PF_poly& t : triangles) {
            PF_poly copy = t;
            benchmark::DoNotOptimize(raster.DrawPoly(&copy));
        }
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(kTriangles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TexturedTriangles)->Unit(benchmark::kMillisecond);

// Lines from corner to corner of the target, as wide as the argument in pixels:
// from a thick edge to one wider than the whole frame.
void BM_WideLines(benchmark::State& state)
{
    PF_BaseImage target;
    if (target.Initialize(1920, 1080, 32) != 0) {
        state.SkipWithError("no image");
        return;
    }
    PF_Raster3D raster;
    raster.SetDest(&target, nullptr);
    raster.SetColor(0, 0, 0);
    raster.fLineWidth = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        raster.ClearDepth();
        PF_poly line{};
        line.count = 2;
        line.pts[0] = PF_vertex{};
        line.pts[0].x = -1.7f, line.pts[0].y = -0.9f, line.pts[0].w = 1.0f;
        line.pts[1] = line.pts[0];
        line.pts[1].x = 1.7f, line.pts[1].y = 0.9f;
        benchmark::DoNotOptimize(raster.DrawPoly(&line));
    }
    state.counters["lines/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WideLines)->Arg(16)->Arg(4096)->Unit(benchmark::kMillisecond);

// The reference: every pixel of the target written once.
void BM_ClearTarget(benchmark::State& state)
{
    PF_BaseImage target;
    if (target.Initialize(1920, 1080, 32) != 0) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) {
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 255});
        benchmark::DoNotOptimize(target.PixelAddress(0, 0));
    }
}
BENCHMARK(BM_ClearTarget)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("a line wider than the target / the target cleared", "BM_WideLines/4096", "BM_ClearTarget",
                        40.0);
    benchmark::Shutdown();
    return 0;
}
