#include "zavolayer.h"

#include "layertestsupport.h"
#include "pf_imageops.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Builds a document of two layers with most effects on and renders three
// frames of it; the pixels of the last frame.
std::vector<uint8_t> RenderOwnDocument()
{
    constexpr int kSize = 120;
    ZavoDoc doc;
    doc.fHeight = kSize;
    XGraphics g;
    PF_BaseImage target, scratch;
    EXPECT_EQ(target.Initialize(kSize, kSize, 32), 0);
    EXPECT_EQ(scratch.Initialize(kSize, kSize, 32), 0);
    for (int i = 0; i < 2; ++i) {
        auto* layer = new TestLayer;
        doc.AddLayer(layer);
        layer->fCameraImmune = true;
        layer->fRandomNum = 7 + i;
        layer->fTranslation.SetValue(6, PF_Vector3(0.3f * (i + 1), 0.0f, 0.0f));
        layer->fLayerShadow.SetValue(0, true);
        layer->fLayerOutline.SetValue(0, true);
        layer->fOutlineWidth.SetValue(0, 0.03f);
        layer->fBlur.SetValue(0, 0.01f);
        layer->fNoise.SetValue(0, 30.0f);
        layer->fAlpha.SetValue(0, 0.7f);
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurFrames.SetValue(0, 3.0f);
        layer->fMotionBlurSubframes.SetValue(0, i == 0);
    }
    ZavoRenderOptions options;
    for (int frame = 4; frame <= 6; ++frame) {
        doc.SetCurFrame(frame, false, kMuteHonoured);
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        for (int i = 0; i < doc.CountLayers(); ++i) {
            ZavoLayer* layer = doc.Layer(i);
            g.SetViewMode(2);
            (void)g.AttachToImage(&target);
            g.ResetTransformMatrix();
            PF_BaseImage offscreen;
            const bool needs = layer->PreRender(&doc, &g, &target, &scratch, &offscreen, &options);
            if (!layer->fMotionBlurSubframes.value)
                for (int pass = 0; pass < layer->CountRenderPasses(); ++pass)
                    layer->RenderMe(&doc, &g, needs ? &offscreen : &target, &scratch, pass, &options);
            (void)g.AttachToImage(&target);
            if (needs)
                layer->PostRender(&doc, &g, &target, &offscreen, &scratch, &options);
            if (needs)
                PF_ImageOps::BlitAlpha(&offscreen, &target, 0, 0, true);
        }
    }
    return std::vector<uint8_t>(target.fPixels, target.fPixels + static_cast<size_t>(target.fRowBytes) * kSize);
}

}  // namespace

// Render threads each work on their own document; nothing they share is
// written without a lock, so both give the picture one thread gives.
TEST(ZavoLayerThreads, TwoRenderThreadsOnTheirOwnDocuments)
{
    XGraphics tablesBuilt;  // the shared imaging tables exist before the threads start
    const std::vector<uint8_t> alone = RenderOwnDocument();
    std::vector<uint8_t> first, second;
    std::thread a([&] { first = RenderOwnDocument(); });
    std::thread b([&] { second = RenderOwnDocument(); });
    a.join();
    b.join();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}
