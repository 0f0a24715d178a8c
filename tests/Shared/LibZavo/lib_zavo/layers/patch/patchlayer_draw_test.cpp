// The patch layer on the canvas: its circle masks the target's second
// drawing, the target's outlines take themselves out of the mask, and its
// fills show inside what is left; the state it lends the target comes back.
#include "patchlayer.h"

#include "otherlayerstestsupport.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests count on 30 pixels to one unit: the height of 60 spans y from -1 to 1, and the origin
// lands at pixel (40, 30).
constexpr int kWidth = 80;
constexpr int kHeight = 60;
const rgb_color kWhite{255, 255, 255, 255};
const rgb_color kFill{0, 0, 255, 255};

// A vector layer standing in for the vector layer's canvas drawing: its
// "outline" is a vertical bar through the origin, its "fill" the whole frame,
// each drawn in the context's draw mode for the masking mode it is given.
class RecordingVectorLayer : public MeshLayer {
public:
    struct Call {
        int patchPass, masking, borrowedBone;
    };
    void DrawMe(ZavoDoc*, XGraphics* g, const PF_image*, ZavoLayerDrawMode*, ZavoLayer*, ZavoDrawStatus*,
                ZavoRenderOptions*) override
    {
        // The bone is read off the patch during the call, because the patch has its own value back
        // by the time DrawMe returns to the test.
        fCalls.push_back(Call{fPatchPass, fMasking, fPatch ? fPatch->fParentBone : 0});
        g->SetDrawMode(fMasking == MM_SUB_MASK_INVIS ? 16 : 4);
        g->SetColor(kFill);
        // The bar is 0.05 units, or 1.5 pixels, to each side of x = 40. A pass other than 0 or 1
        // is recorded but paints nothing.
        if (fPatchPass == 1)
            Fill(g, -0.05f, -1.0f, 0.05f, 1.0f);
        else if (fPatchPass == 0)
            Fill(g, -2.0f, -1.0f, 2.0f, 1.0f);
        g->SetDrawMode(1);
    }
    static void Fill(XGraphics* g, float l, float b, float r, float t)
    {
        // The first corner comes again as the fifth, so the line starting at c[3] has an end and
        // the shape closes.
        PF_Vector2 c[5] = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
        g->BeginShape();
        for (int i = 0; i < 4; ++i)
            g->AddLine(&c[i], 0.0f, 1.0f);
        g->EndShape();
    }
    std::vector<Call> fCalls;
    ZavoLayer* fPatch = nullptr;
};

struct PatchCanvas {
    PatchCanvas()
    {
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
        target = new RecordingVectorLayer();
        // Bone 2 differs from the patch's own -1 and from the 0 recorded without a patch, so a
        // recorded 2 can only be borrowed.
        target->fParentBone = 2;
        doc.AddLayer(target);
        patch = static_cast<PatchLayer*>(PatchLayer::newPatchLayer());
        doc.AddLayer(patch);
        patch->SetTargetLayer(target);
        target->fPatch = patch;
        // Radius 0.1 x 5: 15 pixels around the frame's centre.
        patch->fScale.SetValue(0, PF_Vector3(5.0f, 5.0f, 1.0f));
        EXPECT_EQ(image.Initialize(kWidth, kHeight, 32), 0);
        // The flags are global to the process; the destructor puts them back even when a failed
        // ASSERT leaves the test early.
        fQuality = ZavoGlobals::QualityFlags;
        ZavoGlobals::QualityFlags = 0xFFE;
    }
    ~PatchCanvas() { ZavoGlobals::QualityFlags = fQuality; }
    // Each call starts from a white image and an empty call list, so checks see the latest draw
    // only. A failed ASSERT here leaves Draw, not the test that called it.
    void Draw(int mode, ZavoLayer* current = nullptr)
    {
        PF_ImageOps::Clear(&image, kWhite);
        ASSERT_EQ(g.AttachToImage(&image), 0);
        g.SetViewMode(2);
        g.ResetTransformMatrix();
        g.BeginDraw();
        target->fCalls.clear();
        int status = 0;
        patch->DrawMe(&doc, &g, &image, &mode, current, &status, nullptr);
    }
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(image.ReadColor(x, y, &c));
        return c;
    }
    ZavoDoc doc;
    RecordingVectorLayer* target;
    PatchLayer* patch;
    PF_BaseImage image;
    // Declared after the image it attaches to, so it is destroyed before it.
    XGraphics g;
    int fQuality;
};

}  // namespace

TEST(PatchLayerDraw, FillsShowInsideTheCircleLessTheOutlines)
{
    PatchCanvas canvas;
    // This is neither of the modes the patch lends, so finding it again after the draw proves it
    // was restored.
    canvas.target->fMasking = MM_ADD_MASK;
    canvas.Draw(1);
    ASSERT_EQ(canvas.target->fCalls.size(), 2u);
    // The outlines must come first: they cut the mask that the fills are then drawn through.
    EXPECT_EQ(canvas.target->fCalls[0].patchPass, 1);
    EXPECT_EQ(canvas.target->fCalls[0].masking, MM_SUB_MASK_INVIS);
    EXPECT_EQ(canvas.target->fCalls[1].patchPass, 0);
    EXPECT_EQ(canvas.target->fCalls[1].masking, MM_MASKED);
    EXPECT_EQ(canvas.target->fCalls[0].borrowedBone, 2) << "the patch moves with its target's bone";
    EXPECT_EQ(canvas.patch->fParentBone, -1);
    EXPECT_EQ(canvas.target->fPatchPass, 2);
    EXPECT_EQ(canvas.target->fMasking, MM_ADD_MASK);
    EXPECT_EQ(canvas.g.fMaskDepth, 0);
    EXPECT_EQ(canvas.g.fDrawMode, 1u);
    EXPECT_FALSE(canvas.patch->fOffscreen);
    // Centre (40, 30): the fill 8 pixels left of it, the bar's gap at it, and
    // nothing beyond the circle's 15 pixels.
    EXPECT_EQ(canvas.At(32, 30), kFill);
    // 8 across and 6 down is 10 pixels from the centre, inside the 15.
    EXPECT_EQ(canvas.At(48, 36), kFill);
    EXPECT_EQ(canvas.At(40, 30), kWhite) << "the outline took itself out of the mask";
    EXPECT_EQ(canvas.At(40, 10), kWhite);
    EXPECT_EQ(canvas.At(20, 30), kWhite);
    EXPECT_EQ(canvas.At(60, 30), kWhite);
}

TEST(PatchLayerDraw, WhatDrawsNothing)
{
    PatchCanvas canvas;
    // Captures by reference, so each use counts the calls of the latest Draw.
    const auto calls = [&] { return canvas.target->fCalls.size(); };
    for (int mode : {8, 9}) {
        canvas.Draw(mode, canvas.patch);
        EXPECT_EQ(calls(), 0u) << mode;
    }
    ZavoGlobals::QualityFlags &= ~LDQ_MASKING;
    canvas.Draw(1);
    EXPECT_EQ(calls(), 0u) << "the masking quality is off";
    EXPECT_EQ(canvas.At(32, 30), kWhite);
    // Masking goes back on, or the cases below would draw nothing for this reason instead of their
    // own.
    ZavoGlobals::QualityFlags |= LDQ_MASKING;
    // 5 units are 150 pixels, which puts the circle at x 175 to 205 on a canvas 80 wide.
    canvas.patch->fTranslation.SetValue(0, PF_Vector3(5.0f, 0.0f, 0.0f));
    canvas.Draw(1);
    EXPECT_EQ(calls(), 0u) << "the circle lies off the canvas";
    EXPECT_TRUE(canvas.patch->fOffscreen);
    // Back on the canvas, so only the missing target can stop the next draw.
    canvas.patch->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, 0.0f));
    canvas.patch->SetTargetLayer(nullptr);
    canvas.Draw(1);
    EXPECT_EQ(calls(), 0u) << "unlinked";
}

TEST(PatchLayerDraw, OverlayShowsTheCircleOfTheCurrentLayer)
{
    PatchCanvas canvas;
    const rgb_color elem = ZavoGlobals::ElemCol;
    ZavoGlobals::ElemCol = {0, 160, 0, 255};
    canvas.Draw(2, nullptr);
    // (55, 30) lies 15 pixels right of the centre, on the circle's line.
    EXPECT_EQ(canvas.At(55, 30), kWhite) << "only for the current layer";
    canvas.Draw(2, canvas.patch);
    EXPECT_TRUE(canvas.target->fCalls.empty());
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const rgb_color c = canvas.At(x, y);
            // White and the blue fill both fail this test. An edge pixel half covered, about (127,
            // 207, 127), passes with a lead of 80; one a quarter covered leads by 40 and is
            // skipped.
            if (c.g > c.r + 60 && c.g > c.b + 60) {
                ++green;
                // Half a pixel is added to measure from the pixel's middle.
                const float d = std::hypot(x + 0.5f - 40.0f, y + 0.5f - 30.0f);
                EXPECT_NEAR(d, 15.0f, 2.0f) << x << "," << y;
            }
        }
    // Without a minimum the loop would pass on a blank canvas. The circumference is about 94
    // pixels, so 40 leaves room for faint edges.
    EXPECT_GT(green, 40) << "the circle";
    ZavoGlobals::ElemCol = elem;
}
