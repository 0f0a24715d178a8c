// The dialog previews: a layer fitted into the view, the whole document
// rendered, an image on the window background, and what they leave alone.
#include "imagepreview.h"
#include "layerpreview.h"

#include "pf_controls_fixture.h"

#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_imageops.h"
#include "pf_platformimage.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBackground{0, 0, 255, 255};
constexpr int kSize = 100;

// A closed, filled square of the given half size around `centre`.
void AddSquare(MeshLayer* layer, PF_Vector2 centre, float half, rgb_color fill)
{
    M_Mesh* mesh = layer->Mesh();
    const std::vector<PF_Vector2> corners{{centre.x - half, centre.y - half},
                                          {centre.x + half, centre.y - half},
                                          {centre.x + half, centre.y + half},
                                          {centre.x - half, centre.y + half}};
    PF_Vector2 first = corners[0];
    mesh->AddLonePoint(first, 0);
    for (size_t i = 1; i < corners.size(); ++i) {
        PF_Vector2 p = corners[i];
        mesh->AppendPoint(p, 0);
    }
    PF_Vector2 closing = corners[0];
    mesh->AppendPoint(closing, 0);
    ASSERT_TRUE(mesh->WeldPoints(mesh->CountPoints() - 1, 0, 0));
    for (int i = 0; i < mesh->CountPoints(); ++i)
        mesh->Point(i)->SetCurvature(0, 0);  // sharp corners
    auto* shape = new M_Shape(0);
    for (int s = 0; s < mesh->Curve(0)->CountSegments(); ++s)
        shape->AddEdge(0, s);
    shape->fHasFill = true;
    shape->fHasOutline = false;
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    shape->fMyStyle.fFillCol.value = fill;
    mesh->AddShape(shape);
}

class LayerPreviewTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(400, 400);
        fDoc->SetBackCol(kBackground);
        fVector = new MeshLayer;
        fVector->SetDoc(fDoc.get());
        fVector->SetName("Square");
        fDoc->AddLayer(fVector);
        fPreview = new LayerPreview;
        fPreview->SetShape(kSize, kSize);
    }
    void TearDown() override
    {
        if (!fPreview->Parent())  // never placed: the window does not free it
            delete fPreview;
        fWindow.reset();
        fDoc.reset();
        PF_ControlsTest::TearDown();
    }
    // Paints the layer image grey, then lets the preview take its place.
    void Place()
    {
        PF_ImageOps::Clear(const_cast<PF_image*>(&fLayer->Image()), rgb_color{128, 128, 128, 255});
        Add(fPreview, 0, 0);
    }
    // The colour of a preview pixel without its alpha byte, which the preview clears.
    rgb_color ColourAt(int x, int y) const
    {
        const PF_TestPixel p = PixelOf(fPreview, x, y);
        return rgb_color{p.r, p.g, p.b, 255};
    }
    static bool Same(rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // Ticks the window's timers, as its main loop would, until the preview's
    // render is done.
    void FinishRender()
    {
        while (fPreview->Rendering()) {
            const std::vector<PF_WndTimer> timers = fWindow->Timers();
            for (const PF_WndTimer& timer : timers)
                fWindow->TimerTick(timer.fID);
            std::this_thread::yield();
        }
    }

    // The preview's pixels, row by row.
    std::vector<PF_TestPixel> Picture() const
    {
        std::vector<PF_TestPixel> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                pixels.push_back(PixelOf(fPreview, x, y));
        return pixels;
    }

    std::unique_ptr<ZavoDoc> fDoc;
    MeshLayer* fVector = nullptr;      // the document's
    LayerPreview* fPreview = nullptr;  // the panel's once placed
};

// A layer drawn on the worker, from a copy of its document: a square in an
// animated group, so that the frame and the parent's transform count.
class LayerPreviewWorkerTest : public LayerPreviewTest {
protected:
    void SetUp() override
    {
        LayerPreviewTest::SetUp();
        fGroup = new GroupLayer;
        fGroup->SetDoc(fDoc.get());
        fGroup->fTranslation.SetValue(0, PF_Vector3(0, 0, 0));
        fGroup->fTranslation.SetValue(10, PF_Vector3(0.4f, -0.2f, 0));
        fGroup->fScale.SetValue(0, PF_Vector3(0.5f, 0.5f, 1));
        fSquare = new MeshLayer;
        fSquare->SetDoc(fDoc.get());
        AddSquare(fSquare, PF_Vector2(0.2f, 0.1f), 0.3f, kRed);
        fGroup->AddLayer(fSquare);
        fDoc->AddLayer(fGroup);
        fDoc->SetCurFrame(5, false, kMuteHonoured);
        fPreview->fDoc = fDoc.get();
        fPreview->fLayer = fSquare;
    }
    void TearDown() override
    {
        LayerPreview::sBetweenRenderSteps = nullptr;
        ZavoGlobals::QualityFlags = fQualityBefore;
        LayerPreviewTest::TearDown();
    }
    // Holds each drawing from the next one on before it begins until it is
    // allowed, or until cancelled when `stops` (a drawing under way may not
    // stop at all).
    void HoldDrawings(bool stops)
    {
        fAllowed = fStarted.load();
        LayerPreview::sBetweenRenderSteps = [this, stops](const std::atomic<bool>& cancelled) {
            const int drawing = ++fStarted;
            while (drawing > fAllowed && !(stops && cancelled))
                std::this_thread::yield();
        };
    }
    // Ticks the window's timers, as its main loop would, until the worker has
    // begun `drawings` in all.
    void TickUntilStarted(int drawings)
    {
        while (fStarted < drawings) {
            const std::vector<PF_WndTimer> timers = fWindow->Timers();
            for (const PF_WndTimer& timer : timers)
                fWindow->TimerTick(timer.fID);
            std::this_thread::yield();
        }
    }
    void Fill(rgb_color colour)
    {
        M_Shape* shape = fSquare->Mesh()->Shape(0);
        shape->fMyStyle.fFillCol.SetValue(0, colour);
        shape->fMyStyle.fFillCol.value = colour;
    }

    GroupLayer* fGroup = nullptr;
    MeshLayer* fSquare = nullptr;
    const int fQualityBefore = ZavoGlobals::QualityFlags;
    std::atomic<int> fStarted{0};  // drawings begun
    std::atomic<int> fAllowed{0};  // drawings let go on
};

}  // namespace

TEST_F(LayerPreviewTest, WithoutADocumentNothingIsDrawnNotEvenTheOutline)
{
    fPreview->fLayer = fVector;
    Place();
    for (int i = 0; i < kSize; ++i) {
        EXPECT_TRUE(Same(ColourAt(i, 0), rgb_color{128, 128, 128, 255})) << i;
        EXPECT_TRUE(Same(ColourAt(kSize / 2, i), rgb_color{128, 128, 128, 255})) << i;
    }
}

TEST_F(LayerPreviewTest, AFittedSquareFillsNineTenthsOfTheViewOnTheDocumentBackground)
{
    AddSquare(fVector, PF_Vector2(3, 2), 0.25f, kRed);
    fPreview->fDoc = fDoc.get();
    fPreview->fLayer = fVector;
    fPreview->fFitMode = LayerPreview::kFitLayer;
    Place();
    EXPECT_NEAR(fPreview->fGraphics.ViewZoom(), 0.9f / 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().x, -3.0f);
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().y, -2.0f);
    // The square spans 0.9 of the height: pixels 5 to 94.
    EXPECT_TRUE(Same(ColourAt(50, 50), kRed));
    EXPECT_TRUE(Same(ColourAt(8, 8), kRed));
    EXPECT_TRUE(Same(ColourAt(91, 91), kRed));
    EXPECT_TRUE(Same(ColourAt(2, 50), kBackground));
    EXPECT_TRUE(Same(ColourAt(50, 97), kBackground));
    // The frame in the outline colour; the cleared background has no alpha.
    EXPECT_TRUE(Same(ColourAt(0, 50), PF_ColorOps::WidgetOutline));
    EXPECT_TRUE(Same(ColourAt(kSize - 1, 50), PF_ColorOps::WidgetOutline));
    EXPECT_EQ(PixelOf(fPreview, 2, 50).a, 0);
}

TEST_F(LayerPreviewTest, EmptyAndPointSizedLayersAreShownAtZoomNineTenths)
{
    fPreview->fDoc = fDoc.get();
    fPreview->fLayer = fVector;
    fPreview->fFitMode = LayerPreview::kFitLayer;
    Place();
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewZoom(), 0.9f);
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().x, 0.0f);

    AddSquare(fVector, PF_Vector2(0.5f, -0.25f), 0.0f, kRed);
    fPreview->Refresh();
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewZoom(), 0.9f);
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().x, -0.5f);
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().y, 0.25f);
}

TEST(LayerPreviewFit, TheZoomFitsTheLongerSideAndNeverFallsBelowOneHundredth)
{
    struct Case {
        float aspect, hx, hy, zoom;
    } const cases[] = {
        {1.0f, 0.5f, 0.25f, 1.8f},   // the width decides
        {2.0f, 0.5f, 0.5f, 1.8f},    // a wide view: the height decides
        {1.0f, 0.0f, 3.0f, 0.9f},    // flat
        {1.0f, 2.0f, 0.0f, 0.9f},
        {1.0f, 1e6f, 1e6f, 0.01f},   // huge
        {0.6f, 1e9f, 1.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << " " << c.hx << " " << c.hy);
        EXPECT_FLOAT_EQ(LayerPreview::FitZoom(c.aspect, c.hx, c.hy), c.zoom);
    }
}

TEST_F(LayerPreviewTest, DrawingLeavesTheDisplaySettingsAsTheyWere)
{
    AddSquare(fVector, PF_Vector2(0, 0), 0.5f, kRed);
    ZavoGlobals::DorvViewMode = 1;
    ZavoGlobals::QualityFlags = 0x12;
    fPreview->fDoc = fDoc.get();
    fPreview->fLayer = fVector;
    Place();
    EXPECT_EQ(ZavoGlobals::DorvViewMode, 1);
    EXPECT_EQ(ZavoGlobals::QualityFlags, 0x12);
}

TEST_F(LayerPreviewTest, AKeptViewDrawsTheLayerAtTheContextsOwnZoom)
{
    AddSquare(fVector, PF_Vector2(0, 0), 0.5f, kRed);
    fPreview->fDoc = fDoc.get();
    fPreview->fLayer = fVector;
    fPreview->fGraphics.SetViewZoom(0.5f);
    Place();
    // Half the view's half height: a square of 25 pixels around the centre.
    EXPECT_TRUE(Same(ColourAt(50, 50), kRed));
    EXPECT_TRUE(Same(ColourAt(40, 40), kRed));
    EXPECT_TRUE(Same(ColourAt(30, 30), kBackground));
    EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewZoom(), 0.5f);
}

TEST_F(LayerPreviewTest, ABackgroundRedoneAfterADrawStillCoversTheWholeView)
{
    AddSquare(fVector, PF_Vector2(0, 0), 0.5f, kRed);
    fPreview->fDoc = fDoc.get();
    fPreview->fLayer = fVector;
    fPreview->fGraphics.SetViewZoom(4);  // the square covers the view
    Place();
    fPreview->InitBackground();  // as a window does when it shows the dialog again
    for (const auto& [x, y] : {std::pair{10, 10}, {90, 10}, {10, 90}, {90, 90}})
        EXPECT_TRUE(Same(ColourAt(x, y), kRed)) << x << "," << y;
}

TEST_F(LayerPreviewTest, TheWholeDocumentIsRenderedAtTheViewsSize)
{
    AddSquare(fVector, PF_Vector2(0, 0), 0.5f, kRed);
    fPreview->fDoc = fDoc.get();
    fPreview->fRenderWholeDoc = true;
    fPreview->fDrawOutline = false;
    Place();
    FinishRender();
    EXPECT_EQ(fDoc->Width(), kSize);
    EXPECT_EQ(fDoc->Height(), kSize);
    EXPECT_TRUE(Same(ColourAt(50, 50), kRed));
    EXPECT_TRUE(Same(ColourAt(5, 5), kBackground));
    EXPECT_TRUE(Same(ColourAt(0, 50), kBackground));
}

TEST_F(LayerPreviewTest, OutsideALayerRefreshDoesNothing)
{
    LayerPreview loose;
    loose.SetShape(kSize, kSize);
    loose.fDoc = fDoc.get();
    loose.fLayer = fVector;
    loose.Refresh();
    loose.InitBackground();
    EXPECT_EQ(loose.fGraphics.fImage.fPixels, nullptr);
}

TEST_F(LayerPreviewTest, AnImageIsShownOnTheWindowBackgroundInsideTheOutline)
{
    PF_PlatformImage picture;
    ASSERT_EQ(picture.Initialize(10, 10, 32), 0);
    PF_ImageOps::Clear(&picture, kRed);
    auto* preview = new ImagePreview;
    preview->SetShape(40, 40);
    preview->fImage = &picture;
    Add(preview, 0, 0);
    EXPECT_EQ(PixelOf(preview, 5, 5), Opaque(kRed));
    EXPECT_EQ(PixelOf(preview, 20, 20), Opaque(PF_ColorOps::WindowBackground));
    EXPECT_EQ(PixelOf(preview, 39, 20), Opaque(PF_ColorOps::WidgetOutline));
    EXPECT_EQ(PixelOf(preview, 20, 0), Opaque(PF_ColorOps::WidgetOutline));
    preview->fImage = nullptr;
    preview->Refresh();
    EXPECT_EQ(PixelOf(preview, 5, 5), Opaque(PF_ColorOps::WindowBackground));
}

// Layers whose extent overflows or is no number (from a damaged file or a
// script) are still fitted with a finite zoom and offset.
TEST_F(LayerPreviewTest, FittingAnExtentThatOverflowsOrIsNoNumberGivesAFiniteView)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        bool inGroup;  // the group's bounds are fitted, not the points
        PF_Vector2 corner;
        float scale;
    } cases[] = {
        {"points not numbers", false, PF_Vector2(nan, nan), 1},
        {"points at infinity", false, PF_Vector2(inf, -inf), 1},
        {"points near the largest float", false, PF_Vector2(3e38f, -3e38f), 1},
        {"scale near the largest float", false, PF_Vector2(1, 1), 3e38f},
        {"scale not a number", false, PF_Vector2(1, 1), nan},
        {"group of points at infinity", true, PF_Vector2(inf, -inf), 1},
        {"group scaled near the largest float", true, PF_Vector2(1, 1), 3e38f},
        {"group scaled by no number", true, PF_Vector2(1, 1), nan},
    };
    fPreview->fDoc = fDoc.get();
    fPreview->fFitMode = LayerPreview::kFitLayer;
    Place();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* layer = new MeshLayer;
        layer->SetDoc(fDoc.get());
        AddSquare(layer, PF_Vector2(0, 0), 0.25f, kRed);
        M_Mesh* mesh = layer->Mesh();
        mesh->Point(0)->fPos = c.corner;
        mesh->Point(1)->fPos = PF_Vector2(-c.corner.x, -c.corner.y);
        ZavoLayer* fitted = layer;
        if (c.inGroup) {
            auto* group = new GroupLayer;
            group->SetDoc(fDoc.get());
            group->AddLayer(layer);
            fitted = group;
        }
        fitted->fScale.SetValue(0, PF_Vector3(c.scale, c.scale, 1));
        fDoc->AddLayer(fitted);
        fPreview->fLayer = fitted;
        fPreview->Refresh();
        const float zoom = fPreview->fGraphics.ViewZoom();
        EXPECT_TRUE(std::isfinite(zoom) && zoom >= 0.01f) << zoom;
        EXPECT_TRUE(std::isfinite(fPreview->fGraphics.ViewOffset().x)) << fPreview->fGraphics.ViewOffset().x;
        EXPECT_TRUE(std::isfinite(fPreview->fGraphics.ViewOffset().y)) << fPreview->fGraphics.ViewOffset().y;
        fPreview->fLayer = nullptr;
    }
}

TEST_F(LayerPreviewWorkerTest, TheWorkersPictureIsTheOneTheMainThreadDraws)
{
    const struct {
        const char* name;
        int fitMode;
        bool quality;
    } cases[] = {
        {"kept view", LayerPreview::kKeepView, true},
        {"fitted", LayerPreview::kFitLayer, true},
        {"actual size", LayerPreview::kActualSize, true},
        {"fitted without the quality bit", LayerPreview::kFitLayer, false},
    };
    Place();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fPreview->fFitMode = c.fitMode;
        fPreview->fQuality = c.quality;
        fPreview->fGraphics.SetViewZoom(0.8f);
        fPreview->fGraphics.SetViewOffset(0.1f, 0);
        fPreview->fLayerOnWorker = false;
        fPreview->Refresh();
        const std::vector<PF_TestPixel> drawnHere = Picture();
        const float zoom = fPreview->fGraphics.ViewZoom();
        const PF_Vector2 offset = fPreview->fGraphics.ViewOffset();
        ASSERT_NE(std::count(drawnHere.begin(), drawnHere.end(), PixelOf(fPreview, 50, 50)), kSize * kSize)
            << "the square shows";

        fPreview->fGraphics.SetViewZoom(0.8f);
        fPreview->fGraphics.SetViewOffset(0.1f, 0);
        fPreview->fLayerOnWorker = true;
        // The worker reads the look it was handed, never the window's settings.
        ZavoGlobals::QualityFlags = 0;
        fPreview->Refresh();
        EXPECT_TRUE(fPreview->Rendering());
        FinishRender();
        EXPECT_EQ(ZavoGlobals::QualityFlags, 0);
        EXPECT_TRUE(Picture() == drawnHere);
        EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewZoom(), zoom);
        EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().x, offset.x);
        EXPECT_FLOAT_EQ(fPreview->fGraphics.ViewOffset().y, offset.y);
    }
}

TEST_F(LayerPreviewWorkerTest, TheWindowAnswersWhileTheWorkerDrawsAndAChangeOrACloseMeanwhileIsSafe)
{
    constexpr rgb_color kGreen{0, 255, 0, 255};
    fPreview->fLayerOnWorker = true;
    fPreview->fFitMode = LayerPreview::kFitLayer;
    fPreview->fDrawOutline = false;
    HoldDrawings(false);
    Place();
    ASSERT_TRUE(fPreview->Rendering());
    EXPECT_TRUE(Same(ColourAt(50, 50), kBackground)) << "nothing is shown before the first picture";

    // A change while a drawing that cannot stop runs: the window does not
    // wait for it, shows it when it ends (a window changing faster than the
    // layer draws would show nothing else), and the next drawing shows the
    // document as it is now.
    Fill(kGreen);
    fPreview->Refresh();
    EXPECT_TRUE(fPreview->Rendering());
    fAllowed = 1;
    TickUntilStarted(2);
    EXPECT_TRUE(Same(ColourAt(50, 50), kRed)) << "the drawing begun before the change";
    fAllowed = std::numeric_limits<int>::max();
    FinishRender();
    EXPECT_TRUE(Same(ColourAt(50, 50), kGreen));

    // The layer goes from the live document, then the view from the window,
    // while the next drawing is held: the worker is stopped and joined.
    HoldDrawings(true);
    Fill(kRed);
    fPreview->Refresh();
    ASSERT_TRUE(fPreview->Rendering());
    EXPECT_TRUE(Same(ColourAt(50, 50), kGreen)) << "the last picture shows meanwhile";
    ASSERT_TRUE(fGroup->RemoveLayer(fSquare, false));
    delete fSquare;
    fPreview->fLayer = nullptr;
    fPanel->RemoveChild(fPreview);
    EXPECT_FALSE(fPreview->Rendering());
    EXPECT_TRUE(fWindow->Timers().empty()) << "no timer is left for the view";
}
