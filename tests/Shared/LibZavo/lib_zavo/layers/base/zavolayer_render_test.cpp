#include "zavolayer.h"

#include "layertestsupport.h"
#include "pf_imageops.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSize = 200;

// One 200 x 200 frame of a document 200 pixels high: the test layer draws a
// red 40 x 40 square at the centre (pixels 80 to 119).
struct RenderRig {
    RenderRig()
    {
        doc.fHeight = kSize;
        doc.AddLayer(layer);
        // Without the camera a layer unit is half the image height.
        layer->fCameraImmune = true;
        EXPECT_EQ(target.Initialize(kSize, kSize, 32), 0);
        EXPECT_EQ(scratch.Initialize(kSize, kSize, 32), 0);
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        g.SetViewMode(2);
        (void)g.AttachToImage(&target);
        g.ResetTransformMatrix();
    }

    // The renderer's protocol for one layer; true when it used the offscreen.
    bool Render()
    {
        offscreen.Free();
        const bool needs = layer->PreRender(&doc, &g, &target, &scratch, &offscreen, &options);
        const bool subFrames = options.layerEffects && layer->fMotionBlur.value && layer->fMotionBlurSubframes.value;
        if (!subFrames)
            for (int pass = 0; pass < layer->CountRenderPasses(); ++pass)
                layer->RenderMe(&doc, &g, needs && offscreen.fPixels ? &offscreen : &target, &scratch, pass,
                                &options);
        (void)g.AttachToImage(&target);
        if (needs)
            layer->PostRender(&doc, &g, &target, &offscreen, &scratch, &options);
        return needs;
    }

    const uint8_t* Result(int x, int y) const
    {
        return offscreen.fPixels + static_cast<size_t>(y) * offscreen.fRowBytes + 4 * x;
    }
    const uint8_t* Target(int x, int y) const
    {
        return target.fPixels + static_cast<size_t>(y) * target.fRowBytes + 4 * x;
    }

    ZavoDoc doc;
    TestLayer* layer = new TestLayer;  // owned by the document
    PF_BaseImage target, scratch, offscreen;
    XGraphics g;
    ZavoRenderOptions options;
};

}  // namespace

TEST(ZavoLayerRender, OffscreenOnlyWhenAnEffectAsks)
{
    const struct {
        const char* what;
        void (*set)(TestLayer&);
        bool needs;
    } kCases[] = {
        {"nothing", [](TestLayer&) {}, false},
        {"opacity 0.998", [](TestLayer& l) { l.fAlpha.SetValue(0, 0.998f); }, true},
        {"opacity 0.999", [](TestLayer& l) { l.fAlpha.SetValue(0, 0.999f); }, false},
        {"pixelation 1.4", [](TestLayer& l) { l.fPixelation.SetValue(0, 1.4f); }, false},
        {"pixelation 1.5", [](TestLayer& l) { l.fPixelation.SetValue(0, 1.5f); }, true},
        {"noise 0.5", [](TestLayer& l) { l.fNoise.SetValue(0, 0.5f); }, false},
        {"noise 0.51", [](TestLayer& l) { l.fNoise.SetValue(0, 0.51f); }, true},
        {"blend mode", [](TestLayer& l) { l.fBlendMode = BM_SCREEN; }, true},
        {"layer colour", [](TestLayer& l) { l.fLayerColorOn.SetValue(0, true); }, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        RenderRig rig;
        c.set(*rig.layer);
        rig.layer->SetCurFrame(1, false, kMuteHonoured);
        rig.doc.SetCurFrame(1, false, kMuteHonoured);
        EXPECT_EQ(rig.layer->PreRender(&rig.doc, &rig.g, &rig.target, &rig.scratch, &rig.offscreen, &rig.options),
                  c.needs);
        if (c.needs) {
            ASSERT_NE(rig.offscreen.fPixels, nullptr);
            EXPECT_EQ(rig.offscreen.fDepth, 32);
        }
    }
    RenderRig off;
    off.options.layerEffects = false;
    off.layer->fAlpha.SetValue(0, 0.2f);
    off.doc.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_FALSE(off.Render());
}

// With a threshold of 0.5 the cut lies at 128, ramping over 120 to 136.
TEST(ZavoLayerRender, ThresholdMapsEachChannelThroughItsRamp)
{
    RenderRig rig;
    rig.layer->fThreshold.SetValue(0, 0.5f);
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    ASSERT_TRUE(rig.layer->PreRender(&rig.doc, &rig.g, &rig.target, &rig.scratch, &rig.offscreen, &rig.options));
    const uint8_t values[] = {119, 120, 127, 128, 136, 137};
    const uint8_t expected[] = {0, 0, 112, 128, 255, 255};
    for (int i = 0; i < 6; ++i) {
        uint8_t* p = rig.offscreen.fPixels + 4 * (50 + i) + 50 * rig.offscreen.fRowBytes;
        p[0] = 255;
        p[1] = values[i];
        p[2] = values[i];
        p[3] = 255;
    }
    rig.layer->PostRender(&rig.doc, &rig.g, &rig.target, &rig.offscreen, &rig.scratch, &rig.options);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(static_cast<int>(values[i]));
        EXPECT_EQ(rig.Result(50 + i, 50)[1], expected[i]);
        EXPECT_EQ(rig.Result(50 + i, 50)[3], 255);
    }
}

TEST(ZavoLayerRender, OpacityScalesAlphaExceptForLayeredPhotoshopFiles)
{
    RenderRig rig;
    rig.layer->fAlpha.SetValue(0, 0.5f);
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    ASSERT_TRUE(rig.Render());
    EXPECT_EQ(rig.Result(100, 100)[0], 128);
    EXPECT_EQ(rig.Result(100, 100)[1], 255);  // straight colour
    EXPECT_EQ(rig.Result(10, 10)[0], 0);
    int psdWriter = 0;
    rig.options.psdWriter = &psdWriter;
    ASSERT_TRUE(rig.Render());
    EXPECT_EQ(rig.Result(100, 100)[0], 255);
}

TEST(ZavoLayerRender, ShadowsFallTowardsTheirAngle)
{
    const struct {
        float angle;
        int x, y;       // a pixel the shadow covers
        int ox, oy;     // the pixel on the other side, which it does not
    } kCases[] = {
        {0.0f, 125, 100, 75, 100},
        {1.5707964f, 100, 75, 100, 125},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.angle);
        RenderRig rig;
        rig.layer->fLayerShadow.SetValue(0, true);
        rig.layer->fShadowAngle.SetValue(0, c.angle);
        rig.layer->fShadowOffset.SetValue(0, 0.05f);  // 10 pixels
        rig.layer->fShadowBlur.SetValue(0, 0.0f);
        rig.layer->fShadowColor.SetValue(0, PF_ColorVector{0.0f, 0.0f, 1.0f, 1.0f});
        rig.doc.SetCurFrame(0, false, kMuteHonoured);
        ASSERT_TRUE(rig.Render());
        EXPECT_EQ(rig.Result(c.x, c.y)[0], 255);
        EXPECT_EQ(rig.Result(c.x, c.y)[3], 255);  // blue shadow
        EXPECT_EQ(rig.Result(c.ox, c.oy)[0], 0);
        EXPECT_EQ(rig.Result(100, 100)[1], 255);  // the layer stays on top
    }
}

TEST(ZavoLayerRender, OutlinesGrowByTheirWidthUpToThirtyPixels)
{
    const struct {
        float width;  // document heights
        int covered;  // pixels beyond the square's edge that the outline covers
    } kCases[] = {{0.025f, 5}, {0.5f, 30}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        RenderRig rig;
        rig.layer->fLayerOutline.SetValue(0, true);
        rig.layer->fOutlineWidth.SetValue(0, c.width);
        rig.layer->fOutlineColor.SetValue(0, PF_ColorVector{0.0f, 1.0f, 0.0f, 1.0f});
        rig.doc.SetCurFrame(0, false, kMuteHonoured);
        ASSERT_TRUE(rig.Render());
        const int edge = 119;
        EXPECT_EQ(rig.Result(edge + c.covered, 100)[0], 255);
        EXPECT_EQ(rig.Result(edge + c.covered, 100)[2], 255);  // green
        EXPECT_EQ(rig.Result(edge + c.covered + 2, 100)[0], 0);
        EXPECT_EQ(rig.Result(100, 100)[1], 255);
    }
}

TEST(ZavoLayerRender, NoiseRepeatsInEveryFrame)
{
    auto noisy = [](int frame, int32_t seed) {
        RenderRig rig;
        rig.layer->fNoise.SetValue(0, 60.0f);
        rig.layer->fRandomNum = seed;
        rig.doc.SetCurFrame(frame, false, kMuteHonoured);
        EXPECT_TRUE(rig.Render());
        return std::vector<uint8_t>(rig.offscreen.fPixels,
                                    rig.offscreen.fPixels + static_cast<size_t>(kSize) * rig.offscreen.fRowBytes);
    };
    const std::vector<uint8_t> first = noisy(3, 11);
    EXPECT_EQ(noisy(9, 11), first);
    EXPECT_NE(noisy(3, 12), first);
}

// Frame copies: N 5 and K 2 at frame 10 draw frames 2, 4, 6 and 8 (frame 0 is
// skipped but keeps its index), the newest with the start opacity.
TEST(ZavoLayerRender, MotionBlurFrameCopiesFadeFromOldToNew)
{
    RenderRig rig;
    TestLayer& layer = *rig.layer;
    layer.fLeft = -0.02f;
    layer.fRight = 0.02f;
    layer.fTranslation.SetValue(0, PF_Vector3(-0.5f, 0.0f, 0.0f));
    layer.fTranslation.SetValue(10, PF_Vector3(0.5f, 0.0f, 0.0f));
    layer.fTranslation.SetKeyInterp(0, 0, 0.0f, 0.0f);  // linear
    layer.fMotionBlur.SetValue(0, true);
    layer.fMotionBlurSubframes.SetValue(0, false);
    layer.fMotionBlurFrames.SetValue(0, 5.0f);
    layer.fMotionBlurSkip.SetValue(0, 2.0f);
    layer.fMotionBlurRadius.SetValue(0, 0.0f);
    rig.doc.SetCurFrame(10, false, kMuteHonoured);
    layer.fPassesDrawn = 0;
    rig.Render();
    EXPECT_EQ(layer.fPassesDrawn, 4 + 1);  // four copies, then the frame itself
    EXPECT_EQ(rig.doc.CurrentFrame(), 10);
    // A layer unit is 100 pixels: the square's centre moves 10 pixels a frame from x = 50.
    auto alphaAtFrame = [&](int frame) { return rig.Target(50 + 10 * frame, 100)[0]; };
    EXPECT_EQ(alphaAtFrame(8), 77);   // 0.3 of 255
    EXPECT_EQ(alphaAtFrame(2), 38);   // 0.1 + 0.2 x 1 / 4
    EXPECT_EQ(alphaAtFrame(6), 64);   // 0.1 + 0.2 x 3 / 4
    EXPECT_EQ(alphaAtFrame(4), 51);
    EXPECT_EQ(alphaAtFrame(0), 0);
    EXPECT_EQ(alphaAtFrame(10), 255);
}

TEST(ZavoLayerRender, SubFrameSamplesAreCappedAtTwoHundredFiftySix)
{
    EXPECT_EQ(ZavoLayer::SubFrameSamplesPerFrame(100, 4), 51);
    EXPECT_EQ(ZavoLayer::SubFrameSamplesPerFrame(100, 0), 100);
    EXPECT_EQ(ZavoLayer::SubFrameSamplesPerFrame(300, -2), 256);
    RenderRig rig;
    TestLayer& layer = *rig.layer;
    layer.fMotionBlur.SetValue(0, true);
    layer.fMotionBlurFrames.SetValue(0, 100.0f);
    layer.fMotionBlurExtendedFrames.SetValue(0, 4.0f);
    rig.doc.SetCurFrame(20, false, kMuteHonoured);
    layer.fPassesDrawn = 0;
    rig.Render();
    EXPECT_EQ(layer.fPassesDrawn, 255);
    // A still layer averages to itself.
    EXPECT_EQ(rig.Target(100, 100)[0], 255);
    EXPECT_EQ(rig.Target(100, 100)[1], 255);
    EXPECT_EQ(rig.doc.CurrentFrame(), 20);
}

// Moments drawn through the layer's effects come out in straight colour: their
// average, laid on the frame, is the colour of the layer drawn still.
TEST(ZavoLayerRender, SubFrameMotionBlurOfAStillTranslucentLayerKeepsItsColour)
{
    auto render = [](RenderRig& rig, bool blurred) {
        rig.layer->fColour = rgb_color{200, 30, 60, 255};
        rig.layer->fAlpha.SetValue(0, 0.5f);
        rig.layer->fMotionBlur.SetValue(0, blurred);
        rig.layer->fMotionBlurFrames.SetValue(0, 4.0f);
        rig.doc.SetCurFrame(20, false, kMuteHonoured);
        EXPECT_TRUE(rig.Render());
    };
    RenderRig still;
    render(still, false);
    const uint8_t* straight = still.Result(100, 100);
    const int alpha = straight[0];
    ASSERT_GT(alpha, 100);
    ASSERT_LT(alpha, 155);
    RenderRig blurred;
    render(blurred, true);
    const uint8_t* laid = blurred.Target(100, 100);
    EXPECT_EQ(laid[0], alpha);
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR(laid[c], straight[c] * alpha / 255.0, 1.0) << "channel " << c;
}

// Extended sub-frame motion blur in a document that depends on its earlier
// frames (bone dynamics, physics, a depth sort) goes through every frame once,
// from the start up to the last one it draws.
TEST(ZavoLayerRender, ExtendedMotionBlurStepsADocumentThatDependsOnEarlierFramesOnce)
{
    struct SteppedLayer : TestLayer {
        bool DependsOnEarlierFrames() const override { return true; }
        void SetCurFrame(int frame, bool keepValues, handleMuted muted) override
        {
            fFrames.push_back(frame);
            TestLayer::SetCurFrame(frame, keepValues, muted);
        }
        std::vector<int> fFrames;
    };
    RenderRig rig;
    auto* stepped = new SteppedLayer;
    rig.doc.AddLayer(stepped);
    ASSERT_TRUE(rig.doc.DependsOnEarlierFrames());
    TestLayer& layer = *rig.layer;
    layer.fMotionBlur.SetValue(0, true);
    layer.fMotionBlurFrames.SetValue(0, 2.0f);
    layer.fMotionBlurExtendedFrames.SetValue(0, 4.0f);
    rig.doc.SetCurFrame(20, false, kMuteHonoured);
    stepped->fFrames.clear();
    rig.Render();
    std::vector<int> everyFrame(21);
    for (int frame = 0; frame <= 20; ++frame)
        everyFrame[static_cast<size_t>(frame)] = frame;
    EXPECT_EQ(stepped->fFrames, everyFrame);
    EXPECT_EQ(rig.doc.CurrentFrame(), 20);
}

// The reduced copy of a padded offscreen larger than the scratch image stays
// inside its own memory, and each block takes one colour.
TEST(ZavoLayerRender, PixelationOfAPaddedOffscreen)
{
    RenderRig rig;
    rig.layer->fPixelation.SetValue(0, 4.0f);
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    ASSERT_EQ(rig.offscreen.Initialize(kSize + 80, kSize + 80, 32), 0);
    PF_ImageOps::Clear(&rig.offscreen, rgb_color{0, 0, 0, 0});
    for (int y = 0; y < kSize + 80; ++y)
        for (int x = 0; x < kSize + 80; ++x) {
            uint8_t* p = rig.offscreen.fPixels + static_cast<size_t>(y) * rig.offscreen.fRowBytes + 4 * x;
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x);
            p[2] = static_cast<uint8_t>(y);
        }
    rig.layer->PostRender(&rig.doc, &rig.g, &rig.target, &rig.offscreen, &rig.scratch, &rig.options);
    for (int y = 0; y < kSize + 80; y += 4)
        for (int x = 0; x < kSize + 80; x += 4) {
            const uint8_t* block = rig.Result(x, y);
            ASSERT_EQ(rig.Result(x + 3, y + 3)[1], block[1]) << x << "," << y;
            ASSERT_EQ(rig.Result(x + 3, y)[2], block[2]) << x << "," << y;
        }
}

TEST(ZavoLayerRender, DepthOfFieldBlursByDistanceFromTheFocus)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    doc.fDepthOfField = true;
    doc.fFocusBlur = 0.1f;
    // The camera is 3.7320509 from the layer.
    const struct {
        float distance, range;
        float blur;
    } kCases[] = {
        {3.7320509f, 1.0f, 0.0f},          // in focus
        {0.5f, 0.2f, 0.1f},                // far behind: at least 5 far edges away
        {0.0f, 0.0f, 0.1f},                // no focus range at all: the full blur
        {8.0f, 2.0f, 0.1f * (1.0f - 3.7320509f / 7.0f)},  // in front of the near edge
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.distance);
        doc.fFocusDistance = c.distance;
        doc.fFocusRange = c.range;
        EXPECT_NEAR(layer->DepthOfFieldBlur(&doc), c.blur, 1e-6);
    }
    layer->fDofImmune = true;
    EXPECT_EQ(layer->DepthOfFieldBlur(&doc), 0.0f);
}
