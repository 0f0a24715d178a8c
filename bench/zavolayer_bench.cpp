// Layer base speed: the layer effects of PostRender at 1920 x 1080 beside
// ImageMagick's Magick++ doing the same operations in the same run (shadow,
// outline of 10 pixels, blur; and the disc filter at radius 30 alone), the
// disc filter at radius 200 beside the level ring it replaced, the
// evaluation of 1,000 layers per frame, and the "All Channels" walk of a layer
// with 2,500 point channels. Prints the ratios ours / Magick++ and the goals:
// the disc filter no slower than Magick++ and, at radius 200, within half the
// level ring's time, 1,000 layers evaluated within a millisecond, the walk
// within 50 ms.
#include "benchratio.h"
#include "grouplayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodiscfilter.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavorenderoptions.h"

// Before Magick++, whose headers wrap the C library's assertion in a namespace.
#include <benchmark/benchmark.h>
#include <cassert>

#include <Magick++.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Alpha of a disc of radius 300 and a bar, the rest transparent: a layer.
uint8_t ShapeAlpha(int x, int y)
{
    const int dx = x - 800, dy = y - 540;
    if (dx * dx + dy * dy < 300 * 300)
        return 255;
    if (x > 1200 && x < 1700 && y > 300 && y < 420)
        return 200;
    return 0;
}

void FillLayer(PF_BaseImage& image)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = image.fPixels + static_cast<size_t>(y) * image.fRowBytes + 4 * x;
            const uint8_t a = ShapeAlpha(x, y);
            p[0] = a;
            p[1] = static_cast<uint8_t>(a * 200 / 255);
            p[2] = static_cast<uint8_t>(a * 80 / 255);
            p[3] = static_cast<uint8_t>(a * 40 / 255);
        }
}

Magick::Image MagickLayer()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
            p[0] = 200;
            p[1] = 80;
            p[2] = 40;
            p[3] = ShapeAlpha(x, y);
        }
    return Magick::Image(kWidth, kHeight, "RGBA", Magick::CharPixel, rgba.data());
}

Magick::Image MagickGrey()
{
    std::vector<uint8_t> grey(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            grey[static_cast<size_t>(y) * kWidth + x] = ShapeAlpha(x, y);
    return Magick::Image(kWidth, kHeight, "I", Magick::CharPixel, grey.data());
}

// The reference for a wide disc: the filter as it was, which kept the levels
// of every half width for all the 2r + 1 source rows the disc covers, scratch
// growing with the cube of the radius.
namespace levelring {

constexpr int kAlpha = 0;

struct Max {
    static constexpr uint8_t kIdentity = 0;
    static uint8_t Pick(uint8_t a, uint8_t b) { return std::max(a, b); }
};

// Runs of bytes go in blocks of a fixed length, which the compiler turns into
// whole-vector operations; the rest goes one by one.
constexpr int kBlock = 32;

// out[i] = Pick(a[i], b[i]); out shares no bytes with a or b.
template <class Rank>
void PickPairs(uint8_t* __restrict out, const uint8_t* __restrict a, const uint8_t* __restrict b, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int k = 0; k < kBlock; ++k)
            out[i + k] = Rank::Pick(a[i + k], b[i + k]);
    for (; i < n; ++i)
        out[i] = Rank::Pick(a[i], b[i]);
}

// out[i] = Pick(out[i], b[i]); b shares no bytes with out.
template <class Rank>
void PickInto(uint8_t* __restrict out, const uint8_t* __restrict b, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int k = 0; k < kBlock; ++k)
            out[i + k] = Rank::Pick(out[i + k], b[i + k]);
    for (; i < n; ++i)
        out[i] = Rank::Pick(out[i], b[i]);
}

// The rank values of one source row over windows of every half width 0..r,
// level w at levels[w * stride + r + x]; the margins hold the identity so that
// pixels outside the image take no part.
template <class Rank>
void BuildLevels(const PF_image* src, int y, int r, int stride, uint8_t* levels)
{
    const int width = src->fWidth;
    uint8_t* level0 = levels;
    std::fill(level0, level0 + stride, Rank::kIdentity);
    const uint8_t* row = src->fPixels + static_cast<size_t>(y) * src->fRowBytes;
    for (int x = 0; x < width; ++x)
        level0[r + x] = row[4 * x + kAlpha];
    for (int w = 1; w <= r; ++w) {
        const uint8_t* below = levels + static_cast<size_t>(w - 1) * stride;
        uint8_t* level = levels + static_cast<size_t>(w) * stride;
        level[0] = level[stride - 1] = Rank::kIdentity;
        PickPairs<Rank>(level + 1, below, below + 2, stride - 2);
        if (w == 1)
            PickInto<Rank>(level + 1, below + 1, stride - 2);
    }
}

template <class Rank>
void LevelRingFilter(const PF_image* src, const PF_image* dst, int radius)
{
    if (!src || !dst || src->fDepth != 32 || dst->fDepth != 32 || src->fWidth != dst->fWidth ||
        src->fHeight != dst->fHeight || src->fPixels == dst->fPixels || src->fWidth <= 0 || src->fHeight <= 0)
        return;
    const int r = std::max(radius, 0);
    const int width = src->fWidth;
    const int height = src->fHeight;
    const int stride = width + 2 * r;
    // Half width of the disc's span at each row offset.
    std::vector<int> span(2 * r + 1);
    for (int dy = -r; dy <= r; ++dy)
        span[dy + r] = static_cast<int>(std::floor(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy)));
    // A ring of the levels of the 2r + 1 source rows around the output row.
    const int ring = 2 * r + 1;
    const size_t rowLevels = static_cast<size_t>(r + 1) * stride;
    std::vector<uint8_t> levels(rowLevels * ring);
    std::vector<int> built(ring, -1);
    std::vector<uint8_t> out(width);
    for (int y = 0; y < height; ++y) {
        std::fill(out.begin(), out.end(), Rank::kIdentity);
        for (int dy = -r; dy <= r; ++dy) {
            const int sy = y + dy;
            if (sy < 0 || sy >= height)
                continue;
            const int slot = sy % ring;
            uint8_t* rowBase = levels.data() + static_cast<size_t>(slot) * rowLevels;
            if (built[slot] != sy) {
                BuildLevels<Rank>(src, sy, r, stride, rowBase);
                built[slot] = sy;
            }
            PickInto<Rank>(out.data(), rowBase + static_cast<size_t>(span[dy + r]) * stride + r, width);
        }
        uint8_t* row = dst->fPixels + static_cast<size_t>(y) * dst->fRowBytes;
        for (int x = 0; x < width; ++x)
            row[4 * x + kAlpha] = out[x];
    }
}

}  // namespace levelring

void BM_DiscFilter30_Zavo(benchmark::State& state)
{
    PF_BaseImage src, dst;
    (void)src.Initialize(kWidth, kHeight, 32);
    (void)dst.Initialize(kWidth, kHeight, 32);
    FillLayer(src);
    for (auto _ : state) {
        ZavoDiscFilter::AlphaMax(&src, &dst, 30);
        benchmark::DoNotOptimize(dst.fPixels[0]);
    }
}

void BM_DiscFilter30_Magick(benchmark::State& state)
{
    const Magick::Image source = MagickGrey();
    for (auto _ : state) {
        Magick::Image image = source;
        image.morphologyChannel(Magick::RedChannel, Magick::DilateMorphology, "Disk:30");
        benchmark::DoNotOptimize(image.columns());
    }
}

// A dilation by a disc of 200 pixels, as a wide layer outline or grow asks for.
constexpr int kWideRadius = 200;

void BM_DiscFilter200_Zavo(benchmark::State& state)
{
    PF_BaseImage src, dst;
    (void)src.Initialize(kWidth, kHeight, 32);
    (void)dst.Initialize(kWidth, kHeight, 32);
    FillLayer(src);
    for (auto _ : state) {
        ZavoDiscFilter::AlphaMax(&src, &dst, kWideRadius);
        benchmark::DoNotOptimize(dst.fPixels[0]);
    }
}

void BM_DiscFilter200_LevelRing(benchmark::State& state)
{
    PF_BaseImage src, dst;
    (void)src.Initialize(kWidth, kHeight, 32);
    (void)dst.Initialize(kWidth, kHeight, 32);
    FillLayer(src);
    for (auto _ : state) {
        levelring::LevelRingFilter<levelring::Max>(&src, &dst, kWideRadius);
        benchmark::DoNotOptimize(dst.fPixels[0]);
    }
}

// One layer with a shadow, an outline of 10 pixels and a blur, through
// PostRender on one thread.
void BM_EffectStack_Zavo(benchmark::State& state)
{
    ZavoDoc doc;
    doc.fHeight = kHeight;
    auto* layer = new ZavoLayer;
    doc.AddLayer(layer);
    layer->fCameraImmune = true;
    layer->fLayerShadow.SetValue(0, true);
    layer->fShadowOffset.SetValue(0, 20.0f / kHeight);
    layer->fShadowBlur.SetValue(0, 8.0f / kHeight);
    layer->fLayerOutline.SetValue(0, true);
    layer->fOutlineWidth.SetValue(0, 10.0f / kHeight);
    layer->fBlur.SetValue(0, 3.0f / kHeight);
    doc.SetCurFrame(0, false, kMuteHonoured);
    PF_BaseImage target, scratch, offscreen, original;
    (void)target.Initialize(kWidth, kHeight, 32);
    (void)scratch.Initialize(kWidth, kHeight, 32);
    (void)offscreen.Initialize(kWidth, kHeight, 32);
    (void)original.Initialize(kWidth, kHeight, 32);
    FillLayer(original);
    XGraphics g;
    g.SetViewMode(2);
    (void)g.AttachToImage(&target);
    g.ResetTransformMatrix();
    ZavoRenderOptions options;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(offscreen.fPixels, original.fPixels, static_cast<size_t>(original.fRowBytes) * kHeight);
        state.ResumeTiming();
        layer->PostRender(&doc, &g, &target, &offscreen, &scratch, &options);
        benchmark::DoNotOptimize(offscreen.fPixels[0]);
    }
}

// The same steps with Magick++: the shadow is the layer's alpha shifted and
// blurred, the outline its alpha dilated by a disc of 10, both composited under
// the layer, then the whole blurred.
void BM_EffectStack_Magick(benchmark::State& state)
{
    const Magick::Image source = MagickLayer();
    for (auto _ : state) {
        Magick::Image layer = source;
        Magick::Image outline = source;
        // Opacity runs the other way in this version: eroding it grows the layer.
        outline.morphologyChannel(Magick::OpacityChannel, Magick::ErodeMorphology, "Disk:10");
        Magick::Image shadow = source;
        shadow.gaussianBlurChannel(Magick::OpacityChannel, 0.0, 8.0);
        Magick::Image canvas(Magick::Geometry(kWidth, kHeight), Magick::Color("none"));
        canvas.composite(shadow, 20, 20, Magick::OverCompositeOp);
        canvas.composite(outline, 0, 0, Magick::OverCompositeOp);
        canvas.composite(layer, 0, 0, Magick::OverCompositeOp);
        canvas.gaussianBlur(0.0, 3.0);
        benchmark::DoNotOptimize(canvas.columns());
    }
}

void BM_Evaluate1000Layers(benchmark::State& state)
{
    ZavoDoc doc;
    for (int i = 0; i < 1000; ++i) {
        auto* layer = new ZavoLayer;
        doc.AddLayer(layer);
        layer->fTranslation.SetValue(24 + i % 7, PF_Vector3(1.0f, 2.0f, 0.0f));
        layer->fRotationZ.SetValue(12 + i % 5, 1.0f);
        layer->fAlpha.SetValue(48, 0.5f);
    }
    int frame = 1;
    for (auto _ : state) {
        doc.SetCurFrame(frame, false, kMuteHonoured);
        frame = frame % 96 + 1;
    }
}

// A layer with 2,500 point channels behind the base entries, as a vector
// layer of 2,500 points lists them.
class PointLayer : public ZavoLayer {
public:
    static constexpr int kPoints = 2500;
    PointLayer() : fPoints(kPoints) {}
    int NumChannels() override { return kNumBaseChannels + kPoints; }
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool detail) override
    {
        if (index < kNumBaseChannels) {
            ZavoLayer::GetChannelInfo(index, info, detail);
            return;
        }
        info->ResetOutputs();
        if (index < NumChannels())
            info->channelID = 20000;
    }
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool detail) override
    {
        if (index < kNumBaseChannels)
            return ZavoLayer::Channel(index, sub, doc, detail);
        return index < NumChannels() ? &fPoints[index - kNumBaseChannels] : nullptr;
    }
    std::vector<AnimVal> fPoints;
};

// Sub by sub through entry 27, as the table's own lookup goes: quadratic.
void BM_AllChannels_BySub(benchmark::State& state)
{
    PointLayer layer;
    for (auto _ : state) {
        ZavoLayerChannel all;
        all.infoOnly = true;
        layer.GetChannelInfo(27, &all, true);
        int keys = 0;
        for (int sub = 0; sub < all.subChannelCount; ++sub)
            keys += layer.Channel(27, sub, nullptr, true)->CountKeys();
        benchmark::DoNotOptimize(keys);
    }
}

// The same channels with running totals: one pass over the entries.
void BM_AllChannels_Walk(benchmark::State& state)
{
    PointLayer layer;
    for (auto _ : state) {
        int keys = 0;
        layer.ForEachChannel(nullptr, false, [&](AnimChannel* c, const ZavoLayerChannel&, int) { keys += c->CountKeys(); });
        benchmark::DoNotOptimize(keys);
    }
}

BENCHMARK(BM_DiscFilter30_Zavo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscFilter30_Magick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscFilter200_Zavo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscFilter200_LevelRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectStack_Zavo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectStack_Magick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluate1000Layers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllChannels_BySub)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllChannels_Walk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Magick::InitializeMagick(*argv);
    Magick::ResourceLimits::thread(1);  // one thread, as a render thread runs the effects
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("disc filter radius 30 beside Magick++ Dilate Disk:30", "BM_DiscFilter30_Zavo",
                        "BM_DiscFilter30_Magick", 1.0);
    reporter.PrintRatio("disc filter radius 200 beside the per-row level ring it replaced", "BM_DiscFilter200_Zavo",
                        "BM_DiscFilter200_LevelRing", 0.5);
    reporter.PrintRatio("shadow, outline 10 and blur beside Magick++", "BM_EffectStack_Zavo", "BM_EffectStack_Magick");
    reporter.PrintSeconds("1,000 layers evaluated at a new frame", "BM_Evaluate1000Layers", 0.001);
    reporter.PrintSeconds("All Channels walk over 2,500 point channels", "BM_AllChannels_Walk", 0.050);
    reporter.PrintRatio("All Channels walk with running totals beside sub by sub", "BM_AllChannels_Walk",
                        "BM_AllChannels_BySub");
    benchmark::Shutdown();
    return 0;
}
