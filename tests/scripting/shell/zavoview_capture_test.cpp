// Reading back what the view drew, in software: cropped to the camera frame
// when the whole frame is in view, opaque, and black before any drawing.
#include "zavoviewtest.h"

#include "canvasshapes.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphicsbands.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class ZavoViewCaptureTest : public ZavoViewTest {
protected:
    static bool AllOpaque(const PF_BaseImage& image)
    {
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                if (image.fPixels[y * image.fRowBytes + 4 * x] != 255)
                    return false;
        return true;
    }
    static rgb_color At(const PF_BaseImage& image, int x, int y)
    {
        const uint8_t* p = image.fPixels + y * image.fRowBytes + 4 * x;
        return rgb_color{p[1], p[2], p[3], p[0]};
    }
};

}  // namespace

// Also into an image that held a picture of that size before.
TEST_F(ZavoViewCaptureTest, BeforeAnyDrawingTheImageIsSmallAndBlack)
{
    for (const bool heldAPicture : {false, true}) {
        SCOPED_TRACE(heldAPicture);
        PF_BaseImage image;
        if (heldAPicture) {
            ASSERT_EQ(image.Initialize(32, 32, 32), PF_BaseImage::kOK);
            PF_ImageOps::Clear(&image, rgb_color{255, 255, 255, 255});
        }
        fView->CapturePixels(image, false);
        ASSERT_EQ(image.fWidth, 32);
        ASSERT_EQ(image.fHeight, 32);
        for (const PF_Point& p : {PF_Point(0, 0), PF_Point(31, 31), PF_Point(15, 7)})
            EXPECT_EQ(At(image, p.x, p.y), (rgb_color{0, 0, 0, 255}));
    }
}

// The frame outline lies on the crop's edges; its pen of 3 pixels reaches
// one pixel inside.
TEST_F(ZavoViewCaptureTest, AFittedFrameGivesExactlyItsPixels)
{
    fDoc->SetShape(1280, 720);
    fDoc->SetBackCol(rgb_color{30, 140, 220, 255});
    fView->ResetView(2);  // zoom 0.9: the frame is 0.9 of the view's height
    PF_BaseImage image;
    fView->CapturePixels(image, false);
    EXPECT_NEAR(image.fHeight, std::lround(0.9 * kViewHeight) + 1, 1);
    EXPECT_NEAR(image.fWidth, std::lround(0.9 * kViewHeight * 1280.0 / 720.0) + 1, 1);
    EXPECT_TRUE(AllOpaque(image));
    constexpr rgb_color frame{152, 152, 203, 255};
    EXPECT_EQ(At(image, image.fWidth / 2, 0), frame);
    EXPECT_EQ(At(image, image.fWidth / 2, image.fHeight - 1), frame);
    EXPECT_EQ(At(image, 0, image.fHeight / 2), frame);
    EXPECT_EQ(At(image, image.fWidth - 1, image.fHeight / 2), frame);
    EXPECT_EQ(At(image, image.fWidth / 4, image.fHeight / 4), fDoc->BackCol());  // as the render has it
}

TEST_F(ZavoViewCaptureTest, AFrameNotWhollyInViewGivesTheWholeView)
{
    fDoc->SetShape(1280, 720);
    const struct {
        const char* what;
        float zoom;
        PF_Vector2 pan;
        bool outside;
    } cases[] = {
        {"zoomed in", 3.0f, PF_Vector2(0.0f, 0.0f), false},
        {"panned half out", 0.5f, PF_Vector2(2.0f, 0.0f), false},
        {"outside view", 0.5f, PF_Vector2(0.0f, 0.0f), true},
        // The frame's pixels lie past the range of int: no crop to what they wrap to.
        {"panned past int pixels", 0.5f, PF_Vector2(1e20f, 0.0f), false},
    };
    for (const auto& c : cases) {
        fView->ResetView(2);
        if (c.outside)
            fView->SetOutsideView(0.1f, 0.2f, nullptr, nullptr);
        fView->SetViewTransform(c.zoom, c.pan, 0.0f);
        fView->DrawMe();
        PF_BaseImage image;
        fView->CapturePixels(image, false);
        EXPECT_EQ(image.fWidth, kViewWidth) << c.what;
        EXPECT_EQ(image.fHeight, kViewHeight) << c.what;
        EXPECT_TRUE(AllOpaque(image)) << c.what;
    }
}

// Each view of a split layout is in the outside view or not by its own slot,
// whichever view took input last: a view of the frame beside an orbiting one
// still shows the frame on the document's colour and reads back cropped.
TEST_F(ZavoViewCaptureTest, AViewOfTheFrameBesideAnOutsideViewKeepsItsFrame)
{
    fDoc->SetShape(1280, 720);
    fDoc->SetBackCol(rgb_color{30, 140, 220, 255});
    fView->ResetView(2);
    fView->DrawPendingPass();
    ZavoView orbiting(PF_Rect(0, 0, kViewWidth - 1, kViewHeight - 1), fDoc.get(), 0, true);
    orbiting.SetOutsideView(0.1f, 0.2f, nullptr, nullptr);
    orbiting.DrawPendingPass();
    for (const bool redrawn : {false, true}) {
        if (redrawn)
            fView->DrawMe();
        PF_BaseImage image;
        fView->CapturePixels(image, false);
        EXPECT_NEAR(image.fHeight, std::lround(0.9 * kViewHeight) + 1, 1) << redrawn;
        EXPECT_EQ(At(image, image.fWidth / 4, image.fHeight / 4), fDoc->BackCol()) << redrawn;
    }
}

// A transparent canvas and document colour still read back opaque.
TEST_F(ZavoViewCaptureTest, EveryPixelComesBackOpaque)
{
    ZavoGlobals::BackCol = rgb_color{90, 80, 70, 0};
    fDoc->SetBackCol(rgb_color{200, 10, 10, 0});
    fView->ResetView(2);
    PF_BaseImage image;
    fView->CapturePixels(image, false);
    EXPECT_TRUE(AllOpaque(image));
    EXPECT_EQ(At(image, image.fWidth / 4, image.fHeight / 4), (rgb_color{90, 80, 70, 255}));
}

namespace {

// The renderer's frame of the document at its own size.
bool RenderFrame(ZavoDoc& doc, PF_BaseImage& image)
{
    if (image.Initialize(doc.Width(), doc.Height(), 32) != PF_BaseImage::kOK)
        return false;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &doc;
    options.targetImage = &image;
    options.startFrame = options.endFrame = options.masterStartFrame = 0;
    ZavoRenderMgr manager;
    manager.SetFrameHandOver([](int, const PF_image&) { return true; });  // the frame stays in the image
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    return !manager.Failed();
}

int Difference(rgb_color a, rgb_color b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A canvas pixel counts as alike when a render pixel at most one pixel away
// is within 2 % of it (the two place the frame half a pixel apart). The
// pixels of the frame compared, and those that differ.
struct Likeness {
    int compared = 0;
    int differing = 0;
};

Likeness CompareWithRender(const PF_BaseImage& canvas, const PF_BaseImage& render)
{
    constexpr int kFrameEdge = 3;  // the frame's outline
    auto at = [](const PF_BaseImage& image, int x, int y) {
        const uint8_t* p = image.fPixels + y * image.fRowBytes + 4 * x;
        return rgb_color{p[1], p[2], p[3], p[0]};
    };
    Likeness result;
    for (int y = kFrameEdge; y < render.fHeight - kFrameEdge; ++y) {
        for (int x = kFrameEdge; x < render.fWidth - kFrameEdge; ++x) {
            const rgb_color shown = at(canvas, x, y);
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    best = std::min(best, Difference(shown, at(render, x + dx, y + dy)));
            ++result.compared;
            result.differing += best > 5;
        }
    }
    return result;
}

}  // namespace

// With the frame at one view pixel per frame pixel, the canvas shows what the
// renderer draws: the document's background and the shapes with outlines as
// thick.
TEST_F(ZavoViewCaptureTest, TheCanvasShowsWhatTheRendererDraws)
{
    MakeView(640, 360);
    fDoc->SetShape(320, 180);
    fDoc->SetBackCol(rgb_color{170, 205, 240, 255});
    auto* layer = new MeshLayer();
    fDoc->AddLayer(layer);
    AddCanvasShapes(*fDoc, *layer, 8, 7, 0.02f);
    fDoc->DepthSort();
    fDoc->SetCurFrame(0, true, kMuteHonoured);
    fView->SetViewTransform(0.5f, PF_Vector2(0.0f, 0.0f), 0.0f);
    fView->DrawMe();
    PF_BaseImage canvas, render;
    fView->CapturePixels(canvas, false);
    ASSERT_TRUE(RenderFrame(*fDoc, render));
    ASSERT_NEAR(canvas.fWidth, render.fWidth, 1);
    ASSERT_NEAR(canvas.fHeight, render.fHeight, 1);
    const Likeness alike = CompareWithRender(canvas, render);
    EXPECT_LE(alike.differing, alike.compared / 200) << alike.differing << " of " << alike.compared;
}

// Layer effects show on the canvas as the renderer draws them, at the
// display quality "Preview" as at the default one, for a top-level layer and
// for one inside a group.
TEST_F(ZavoViewCaptureTest, TheCanvasShowsTheLayerEffectsTheRendererDraws)
{
    constexpr unsigned kHigh = 1774, kPreview = 1772;
    const struct {
        const char* what;
        void (*set)(ZavoLayer&);
    } kEffects[] = {
        {"blur", [](ZavoLayer& l) { l.fBlur.SetValue(0, 0.02f); }},
        {"shadow",
         [](ZavoLayer& l) {
             l.fLayerShadow.SetValue(0, true);
             l.fShadowOffset.SetValue(0, 0.04f);
             l.fShadowBlur.SetValue(0, 0.01f);
             l.fShadowColor.SetValue(0, PF_ColorVector{0.1f, 0.0f, 0.3f, 0.8f});
         }},
        {"shading",
         [](ZavoLayer& l) {
             l.fLayerShading.SetValue(0, true);
             l.fShadingOffset.SetValue(0, 0.03f);
             l.fShadingBlur.SetValue(0, 0.01f);
             l.fShadingColor.SetValue(0, PF_ColorVector{0.0f, 0.0f, 0.0f, 0.7f});
         }},
    };
    for (const auto& effect : kEffects) {
        for (const bool grouped : {false, true}) {
            for (const unsigned flags : {kHigh, kPreview}) {
                SCOPED_TRACE(std::string(effect.what) + (grouped ? " in a group" : "") + " at quality " + std::to_string(flags));
                fView.reset();
                NewDocumentAndView(640, 360);
                fView->SetQualityFlags(flags);
                fDoc->SetShape(320, 180);
                fDoc->SetBackCol(rgb_color{170, 205, 240, 255});
                auto* layer = new MeshLayer();
                AddCanvasShapes(*fDoc, *layer, 8, 7, 0.02f);
                // Fills alone: the canvas strokes outlines as the display
                // quality asks, a little apart from the render.
                for (int i = 0; i < layer->fMesh.CountShapes(); ++i)
                    layer->fMesh.Shape(i)->fHasOutline = false;
                effect.set(*layer);
                if (grouped) {
                    auto* group = new GroupLayer();
                    group->AddLayer(layer);
                    fDoc->AddLayer(group);
                } else {
                    fDoc->AddLayer(layer);
                }
                fDoc->DepthSort();
                fDoc->SetCurFrame(0, true, kMuteHonoured);
                fView->SetViewTransform(0.5f, PF_Vector2(0.0f, 0.0f), 0.0f);
                fView->DrawMe();
                PF_BaseImage canvas, render;
                fView->CapturePixels(canvas, false);
                ASSERT_TRUE(RenderFrame(*fDoc, render));
                ASSERT_NEAR(canvas.fWidth, render.fWidth, 1);
                ASSERT_NEAR(canvas.fHeight, render.fHeight, 1);
                const Likeness alike = CompareWithRender(canvas, render);
                EXPECT_LE(alike.differing, alike.compared / 100) << alike.differing << " of " << alike.compared;
            }
        }
    }
}

namespace {

// A black five-pointed star outline with straight edges and no fill, centred
// on the frame, `lineWidth` frame heights thick.
void AddStarOutline(MeshLayer& layer, float lineWidth)
{
    constexpr int kCorners = 10;
    M_Mesh& mesh = layer.fMesh;
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (int k = 0; k < kCorners; ++k) {
        const float angle = 1.5707963f + static_cast<float>(k) * 6.2831853f / kCorners;
        const float radius = k % 2 == 0 ? 0.8f : 0.35f;
        auto* point = new M_Point(0);
        const PF_Vector2 at(radius * std::cos(angle), radius * std::sin(angle));
        point->SetPos(at, 0);
        point->fPos = at;
        point->fWidth.value = 1.0f;
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int k = 0; k < kCorners; ++k)
        curve->SetCurvature(k, 0.0f, 0);
    curve->SetCurFrame(0, false, kMuteHonoured);
    auto* shape = new M_Shape(0);
    shape->fMesh = &mesh;
    for (int s = 0; s < kCorners; ++s)
        shape->AddEdge(mesh.CountCurves() - 1, s);
    shape->fHasFill = false;
    shape->fHasOutline = true;
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
    shape->fMyStyle.fLineCol.value = rgb_color{0, 0, 0, 255};
    shape->fMyStyle.fLineWidth = lineWidth;
    mesh.TakeShape(shape);
    mesh.RelinkCurvesAndPoints();
}

// The ink between the frame edges, in pixels: each pixel's darkening of the
// background, black counting one.
float Ink(const PF_BaseImage& image, int background)
{
    constexpr int kFrameEdge = 3;
    float ink = 0.0f;
    for (int y = kFrameEdge; y < image.fHeight - kFrameEdge; ++y)
        for (int x = kFrameEdge; x < image.fWidth - kFrameEdge; ++x)
            ink += static_cast<float>(background - image.fPixels[y * image.fRowBytes + 4 * x + 2]) /
                   static_cast<float>(background);
    return ink;
}

// The star's outline length in frame heights.
float StarLength()
{
    const float outer = 0.8f, inner = 0.35f, step = 6.2831853f / 10.0f;
    return 10.0f * std::sqrt(outer * outer + inner * inner - 2.0f * outer * inner * std::cos(step)) / 2.0f;
}

}  // namespace

// A thick outline shows on the canvas as wide as the renderer draws it, with
// the frame at one view pixel per frame pixel and at the view's full height:
// the ink over the star's length, its mean width, agrees within half a pixel
// on the default canvas, which fills whole pixels, and within a pixel where
// anti-aliased edges add their fringe.
TEST_F(ZavoViewCaptureTest, AThickOutlineIsAsWideOnTheCanvasAsInTheRender)
{
    constexpr int kBackground = 240;
    const struct {
        float lineWidth;
        float zoom;
        bool antialiased;
        float tolerance;
    } cases[] = {{0.05f, 0.5f, false, 0.5f}, {0.05f, 1.0f, false, 0.5f}, {0.1f, 0.5f, false, 0.5f},
                 {0.02f, 1.0f, false, 0.5f}, {0.05f, 0.5f, true, 1.0f},  {0.05f, 1.0f, true, 1.0f},
                 {0.02f, 1.0f, true, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("line width " + std::to_string(c.lineWidth) + " at zoom " + std::to_string(c.zoom) +
                     (c.antialiased ? " anti-aliased" : ""));
        fView.reset();
        NewDocumentAndView(640, 360);
        if (c.antialiased)
            fView->SetQualityFlags(static_cast<unsigned>(ZavoGlobals::QualityFlags | LDQ_ANTIALIASING));
        const int height = static_cast<int>(std::lround(360.0f * c.zoom));
        fDoc->SetShape(height * 16 / 9, height);
        fDoc->SetBackCol(rgb_color{kBackground, kBackground, kBackground, 255});
        auto* layer = new MeshLayer();
        fDoc->AddLayer(layer);
        AddStarOutline(*layer, c.lineWidth);
        fDoc->DepthSort();
        fDoc->SetCurFrame(0, true, kMuteHonoured);
        fView->SetViewTransform(c.zoom, PF_Vector2(0.0f, 0.0f), 0.0f);
        fView->DrawMe();
        PF_BaseImage canvas, render;
        fView->CapturePixels(canvas, false);
        ASSERT_TRUE(RenderFrame(*fDoc, render));
        ASSERT_NEAR(canvas.fHeight, render.fHeight, 1);
        const float length = StarLength() * static_cast<float>(render.fHeight);
        const float shown = Ink(canvas, kBackground) / length, drawn = Ink(render, kBackground) / length;
        EXPECT_NEAR(shown, drawn, c.tolerance);
    }
}

namespace {

// What the view drew, every byte of its target.
std::vector<uint8_t> TargetBytes(const ZavoView& view)
{
    const PF_image& image = view.Graphics()->fImage;
    const size_t bytes = static_cast<size_t>(image.fRowBytes) * static_cast<size_t>(image.fHeight);
    return std::vector<uint8_t>(image.fPixels, image.fPixels + bytes);
}

std::atomic<int> gBandThreadsLeft {0};

std::thread StartWhileBandThreadsLeft(std::function<void()> body)
{
    if (gBandThreadsLeft.fetch_sub(1) <= 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
}

}  // namespace

// The canvas draws its shapes in bands on several threads; the bands meet
// inside shapes and outlines, and together they give the picture of one
// thread drawing the whole frame, byte for byte: thin and thick outlines,
// sharp corners with round caps, with and without smoothing, translucent
// fills, a turned and zoomed view, and a layer whose effects and blend mode
// work on the banded picture.
TEST_F(ZavoViewCaptureTest, ShapesDrawnInBandsGiveThePictureOfOneThread)
{
    const struct {
        const char* what;
        float lineWidth;
        bool smoothing, sharpRoundCaps;
        float pointWidth;  // of every other point
        float zoom, rotation;
        void (*effects)(ZavoLayer&);
    } cases[] = {
        {"thin outlines", 0.004f, true, false, 1.0f, 1.0f, 0.0f, nullptr},
        {"thick outlines", 0.04f, true, false, 1.0f, 1.0f, 0.0f, nullptr},
        {"sharp corners and round caps", 0.06f, true, true, 1.0f, 1.0f, 0.0f, nullptr},
        {"widened points", 0.02f, true, false, 4.0f, 1.0f, 0.0f, nullptr},
        {"without smoothing", 0.02f, false, false, 1.0f, 1.0f, 0.0f, nullptr},
        {"turned and zoomed view", 0.02f, true, false, 1.0f, 2.3f, 0.4f, nullptr},
        {"no scale compensation in a zoomed view", 0.02f, true, false, 1.0f, 2.3f, 0.0f,
         [](ZavoLayer& l) { l.SetScaleCompensation(false); }},
        {"shadow and multiply", 0.02f, true, false, 1.0f, 1.0f, 0.0f,
         [](ZavoLayer& l) {
             l.fLayerShadow.SetValue(0, true);
             l.fShadowOffset.SetValue(0, 0.04f);
             l.fShadowBlur.SetValue(0, 0.01f);
             l.SetBlendingMode(BM_MULTIPLY);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fView.reset();
        NewDocumentAndView(400, 300);
        fDoc->SetShape(400, 300);
        fDoc->SetBackCol(rgb_color{170, 205, 240, 255});
        auto* layer = new MeshLayer();
        AddCanvasShapes(*fDoc, *layer, 60, 11, c.lineWidth);
        for (int i = 0; i < layer->fMesh.CountShapes(); i += 3) {
            M_Shape* shape = layer->fMesh.Shape(i);
            rgb_color fill = shape->fMyStyle.fFillCol.value;
            fill.a = 120;
            shape->fMyStyle.fFillCol.SetValue(0, fill);
            shape->fMyStyle.fFillCol.value = fill;
        }
        layer->fAntialiasing = c.smoothing;
        for (int i = 0; i < layer->fMesh.CountPoints(); i += 2) {
            layer->fMesh.Point(i)->fWidth.SetValue(0, c.pointWidth);
            layer->fMesh.Point(i)->fWidth.value = c.pointWidth;
        }
        if (c.sharpRoundCaps) {
            for (int i = 0; i < layer->fMesh.CountCurves(); ++i) {
                M_Curve* curve = layer->fMesh.Curve(i);
                for (int k = 0; k < curve->CountPoints(); ++k)
                    curve->SetCurvature(k, 0.0f, 0);
                curve->SetCurFrame(0, false, kMuteHonoured);
            }
            for (int i = 0; i < layer->fMesh.CountShapes(); ++i)
                layer->fMesh.Shape(i)->fMyStyle.fLineCaps = 1;
        }
        if (c.effects)
            c.effects(*layer);
        fDoc->AddLayer(layer);
        fDoc->DepthSort();
        fDoc->SetCurFrame(0, true, kMuteHonoured);
        fView->SetViewTransform(c.zoom, PF_Vector2(0.05f, -0.1f), c.rotation);
        ZavoGlobals::MaxRenderThreads = 1;
        fView->DrawViewContents();
        const std::vector<uint8_t> oneThread = TargetBytes(*fView);
        for (const int threads : {2, 3, 4}) {
            ZavoGlobals::MaxRenderThreads = threads;
            fView->DrawViewContents();
            EXPECT_TRUE(TargetBytes(*fView) == oneThread) << threads << " bands";
        }
    }
}

// Given fewer threads than bands, or none, the canvas draws in the bands it got
// the picture of one thread.
TEST_F(ZavoViewCaptureTest, ACanvasGivenFewerBandThreadsDrawsThePictureOfOneThread)
{
    MakeView(400, 300);
    fDoc->SetShape(400, 300);
    auto* layer = new MeshLayer();
    AddCanvasShapes(*fDoc, *layer, 60, 11, 0.02f);
    fDoc->AddLayer(layer);
    fDoc->DepthSort();
    fDoc->SetCurFrame(0, true, kMuteHonoured);
    ZavoGlobals::MaxRenderThreads = 1;
    fView->DrawViewContents();
    const std::vector<uint8_t> oneThread = TargetBytes(*fView);
    XGraphicsBands::SetThreadStarter(StartWhileBandThreadsLeft);
    for (const int given : {1, 0}) {
        gBandThreadsLeft = given;
        ZavoGlobals::MaxRenderThreads = 3;
        fView->DrawViewContents();
        EXPECT_TRUE(TargetBytes(*fView) == oneThread) << given << " threads given";
        ZavoGlobals::MaxRenderThreads = 1;
        fView->DrawViewContents();  // drops the bands before the next are made
    }
    XGraphicsBands::SetThreadStarter(nullptr);
}
