// Layer base speed: the layer effects of PostRender at 1920 x 1080 beside
// ImageMagick's Magick++ doing the same operations in the same run (shadow,
// outline of 10 pixels, blur; and the disc filter at radius 30 alone), the
// evaluation of 1,000 layers per frame, and the "All Channels" walk of a layer
// with 2,500 point channels. Prints the ratios ours / Magick++ and the goals:
// the disc filter no slower than Magick++, 1,000 layers evaluated within a
// millisecond, the walk within 50 ms.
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

#include <cmath>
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
    reporter.PrintRatio("shadow, outline 10 and blur beside Magick++", "BM_EffectStack_Zavo", "BM_EffectStack_Magick");
    reporter.PrintSeconds("1,000 layers evaluated at a new frame", "BM_Evaluate1000Layers", 0.001);
    reporter.PrintSeconds("All Channels walk over 2,500 point channels", "BM_AllChannels_Walk", 0.050);
    reporter.PrintRatio("All Channels walk with running totals beside sub by sub", "BM_AllChannels_Walk",
                        "BM_AllChannels_BySub");
    benchmark::Shutdown();
    return 0;
}
