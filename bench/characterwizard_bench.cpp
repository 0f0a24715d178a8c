// The character wizard's preview: one slider step (one view rebuilt and drawn
// at 300 x 500) beside the software render of the same document frame, the
// five-view rebuild when a slider is let go, and one tick of the walking
// preview. Ratio goal: a slider step within three software renders; the
// rebuild under 150 ms and a tick under 15 ms.
#include "benchratio.h"

#include "characterwizard.h"
#include "grouplayer.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 300, kHeight = 500;

// A preview document holding a fresh character, as the dialog keeps it.
struct Preview {
    Preview(CharacterDirection direction)
    {
        doc.SetShape(kWidth, kHeight);
        Rebuild(direction);
        (void)image.Initialize(kWidth, kHeight, 32);
        (void)layerImage.Initialize(kWidth, kHeight, 32);
        graphics.SetViewMode(2);
        (void)graphics.AttachToImage(&image);
    }
    void Rebuild(CharacterDirection direction)
    {
        if (doc.CountLayers() > 0) {
            std::unique_ptr<ZavoLayer> previous(doc.Root()->RemoveLayer(0));
            doc.FullDepthSort();
        }
        character = wizard.InsertCharacter(&doc, false, direction, true, true, true, nullptr);
    }
    // What the layer preview does for one draw.
    void Draw()
    {
        PF_ImageOps::Clear(&image, doc.BackCol());
        const int savedMode = ZavoGlobals::DorvViewMode, savedQuality = ZavoGlobals::QualityFlags;
        ZavoGlobals::DorvViewMode = 2;
        ZavoGlobals::QualityFlags = 0x7EC;
        graphics.ResetTransformMatrix();
        graphics.BeginDraw();
        graphics.SetBezierTolerance(5.0f);
        ZavoLayerDrawMode mode = 4;
        ZavoDrawStatus status = 0;
        character->DrawMe(&doc, &graphics, &layerImage, &mode, nullptr, &status, nullptr);
        graphics.EndDraw();
        ZavoGlobals::QualityFlags = savedQuality;
        ZavoGlobals::DorvViewMode = savedMode;
    }

    ZavoDoc doc;
    CharacterWizard wizard;
    ZavoLayer* character = nullptr;
    PF_BaseImage image, layerImage;
    XGraphics graphics;
};

void BM_SliderStep(benchmark::State& state)
{
    Preview preview(DIRECTION_FRONT_34);
    for (auto _ : state) {
        preview.Rebuild(DIRECTION_FRONT_34);
        preview.Draw();
    }
}
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMillisecond);

void BM_SoftwareRenderOfTheFrame(benchmark::State& state)
{
    Preview preview(DIRECTION_FRONT_34);
    PF_BaseImage image;
    (void)image.Initialize(kWidth, kHeight, 32);
    for (auto _ : state) {
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = &preview.doc;
        options.targetImage = &image;
        options.startFrame = options.endFrame = 0;
        ZavoRenderMgr manager;
        manager.SetFrameHandOver([](int, const PF_image&) { return true; });
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
    }
}
BENCHMARK(BM_SoftwareRenderOfTheFrame)->Unit(benchmark::kMillisecond);

void BM_FiveViewRebuild(benchmark::State& state)
{
    Preview preview(DIRECTION_ALL);
    for (auto _ : state)
        preview.Rebuild(DIRECTION_ALL);
}
BENCHMARK(BM_FiveViewRebuild)->Unit(benchmark::kMillisecond);

void BM_WalkingTick(benchmark::State& state)
{
    Preview preview(DIRECTION_ALL);
    int frame = 1;
    for (auto _ : state) {
        preview.doc.SetCurFrame(frame, true, kMuteHonoured);
        preview.Draw();
        frame = frame % 60 + 1;
    }
}
BENCHMARK(BM_WalkingTick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("slider step (one view rebuilt and drawn) / software render of the frame", "BM_SliderStep",
                        "BM_SoftwareRenderOfTheFrame", 3.0);
    reporter.PrintSeconds("five-view rebuild", "BM_FiveViewRebuild", 0.150);
    reporter.PrintSeconds("walking preview tick", "BM_WalkingTick", 0.015);
    return 0;
}
