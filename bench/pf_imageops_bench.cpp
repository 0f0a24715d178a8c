// Speed of the software image operations, in pixels per second.
// Run: build/bench/pf_bench --benchmark_filter=ImageOps
#include "pf_baseimage.h"
#include "pf_imageops.h"

#include <cstdint>
#include <random>

#include <benchmark/benchmark.h>

namespace {

// Random colours with a realistic alpha mix: a third transparent, a third
// opaque, a third in between (anti-aliased edges, soft brushes).
void FillRandom(PF_BaseImage& image, unsigned seed)
{
    // The fixed seed gives the same pixels on every run, so results stay comparable.
    std::mt19937 random(seed);
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.PixelAddress(0, y);
        for (int x = 0; x < image.fWidth; ++x, p += 4) {
            const uint32_t v = random();
            const int kind = static_cast<int>(v % 3);
            // Byte 0 is alpha. The colour bytes below stay random even where alpha is 0, so
            // transparent pixels are not simply black.
            p[0] = kind == 0 ? 0 : (kind == 1 ? 255 : static_cast<uint8_t>(v >> 24));
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = static_cast<uint8_t>(v >> 4);
        }
    }
}

void ReportPixels(benchmark::State& state, int64_t pixelsPerIteration)
{
    // The value is a total that kIsRate divides by the time. Ten 4K passes give 8,294,400 * 10 /
    // 1e6 = 82.9, which reads as 82.9 MPix/s if they take one second.
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(pixelsPerIteration) * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_BlitAlpha4K(benchmark::State& state)
{
    PF_ImageOps::InitAlphaTables();
    PF_BaseImage src, dst;
    if (src.Initialize(3840, 2160, 32) != 0 || dst.Initialize(3840, 2160, 32) != 0) {
        state.SkipWithError("cannot allocate 4K images");
        return;
    }
    FillRandom(src, 1);
    FillRandom(dst, 2);
    // dst is not refilled between iterations; each pass starts from what the last one left there.
    for (auto _ : state) {
        PF_ImageOps::BlitAlpha(&src, &dst, 0, 0, true);
        // Makes the compiler treat the pixel writes as seen, so it cannot drop or postpone them
        // past the iteration.
        benchmark::ClobberMemory();
    }
    ReportPixels(state, int64_t{3840} * 2160);
}
BENCHMARK(BM_BlitAlpha4K)->Unit(benchmark::kMillisecond);

void BM_GaussianBlur1080p(benchmark::State& state)
{
    PF_ImageOps::InitAlphaTables();
    // The sigma comes from the registration below, which runs this once with 2 and once with 8.
    const float sigma = static_cast<float>(state.range(0));
    PF_BaseImage image;
    if (image.Initialize(1920, 1080, 32) != 0) {
        state.SkipWithError("cannot allocate a 1080p image");
        return;
    }
    FillRandom(image, 3);
    // The same image is passed each time, so only the first pass is sure to see the raw random
    // pixels.
    for (auto _ : state) {
        PF_ImageOps::BlurFloat(&image, sigma);
        benchmark::ClobberMemory();
    }
    ReportPixels(state, int64_t{1920} * 1080);
}
BENCHMARK(BM_GaussianBlur1080p)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
