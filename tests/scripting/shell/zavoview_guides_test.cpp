// Guides and overlays in software pixels: the grid (and the spacings that must
// not draw one), the frame-zero mark, the mask outside the frame, touch points
// and the developer frame-rate readout.
#include "zavoviewtest.h"

#include "pf_colorops.h"
#include "pf_message.h"

#include <gtest/gtest.h>

namespace {

constexpr rgb_color kGridColor{216, 217, 205, 255};  // the canvas colour at 0.9

class ZavoViewGuidesTest : public ZavoViewTest {
protected:
    void SetUp() override
    {
        ZavoViewTest::SetUp();
        fDoc->SetShape(1280, 720);
        ZavoGlobals::MarkZero = false;
    }
    bool GridAt(int x, int y) const
    {
        for (int dx = -1; dx <= 1; ++dx)
            if (Pixel(x + dx, y) == kGridColor)
                return true;
        return false;
    }
};

}  // namespace

// g = GridSize / (height / 2) document units; lines run from the multiple of
// g below -25 to the one above 25, so one passes through the origin.
TEST_F(ZavoViewGuidesTest, TheGridLiesInTheCurrentLayersPlaneEveryGridSizePixels)
{
    MakeView(1280, 720);
    fDoc->SetSelLayer(Add("a"), false, false);
    fView->ResetView(2);
    fView->SetViewTransform(1.0f, PF_Vector2(0.0f, 0.0f), 0.0f);  // 360 pixels a unit
    ZavoGlobals::GridOn = true;
    ZavoGlobals::GridSize = 20;
    ZavoGlobals::GridStyle = 0;
    Pass();
    EXPECT_NEAR(fView->fGridLinesDrawn, 2 * 902, 2);  // steps of g added up in single precision
    for (const int x : {600, 620, 640, 660, 680})
        EXPECT_TRUE(GridAt(x, 350)) << x;
    for (const int x : {630, 650})
        EXPECT_EQ(Pixel(x, 350), fDoc->BackCol()) << x;
    EXPECT_TRUE(GridAt(650, 360));  // a row line through the origin
}

// A spacing of nothing, or one so fine that the lines would never end, must
// not reach the loops: no grid, and the pass returns.
TEST_F(ZavoViewGuidesTest, SpacingsTooSmallToDrawGiveNoGrid)
{
    fDoc->SetSelLayer(Add("a"), false, false);
    ZavoGlobals::GridOn = true;
    const struct {
        int gridSize, docHeight, style, lines;
    } cases[] = {
        {20, 720, 0, 2 * 902},
        {20, 720, 2, 3 * 902},
        {0, 720, 0, 0},
        {-20, 720, 0, 0},
        {1, 720, 0, 0},       // 18002 lines each way
        {20, 1, 0, 0},        // half the height is 0 pixels
        {10000, 720, 1, 24},  // no circle inside the reach, the 24 spokes all the same
    };
    for (const auto& c : cases) {
        ZavoGlobals::GridSize = c.gridSize;
        ZavoGlobals::GridStyle = c.style;
        fDoc->SetShape(1280, c.docHeight);
        Pass();
        EXPECT_NEAR(fView->fGridLinesDrawn, c.lines, 3) << c.gridSize << " " << c.docHeight << " " << c.style;
    }
}

TEST_F(ZavoViewGuidesTest, NoGridWithoutACurrentLayerOrWhilePlaying)
{
    static bool playing = false;
    ZavoView::sPlaying = [](const ZavoView&) { return playing; };
    ZavoGlobals::GridOn = true;
    ZavoGlobals::GridSize = 20;
    Add("a");
    Pass();
    EXPECT_EQ(fView->fGridLinesDrawn, 0);
    fDoc->SetSelLayer(fDoc->Layer(0), false, false);
    playing = true;
    Pass();
    EXPECT_EQ(fView->fGridLinesDrawn, 0);
}

TEST_F(ZavoViewGuidesTest, FrameZeroIsMarkedAroundTheView)
{
    constexpr rgb_color mark{220, 64, 64, 255};
    const struct {
        bool markZero;
        int frame;
        bool marked;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    for (const auto& c : cases) {
        ZavoGlobals::MarkZero = c.markZero;
        fDoc->SetCurFrame(c.frame, false, kMuteHonoured);
        Pass();
        for (const PF_Point& p : {PF_Point(0, 0), PF_Point(1, 90), PF_Point(kViewWidth - 2, kViewHeight - 2)})
            EXPECT_EQ(Pixel(p.x, p.y) == mark, c.marked) << c.markZero << " " << c.frame << " " << p.x;
    }
}

TEST_F(ZavoViewGuidesTest, OutsideTheFrameIsMaskedUnlessTheViewIsRotated)
{
    ZavoGlobals::HideOffscreen = true;
    ZavoGlobals::OutputMaskCol = rgb_color{0, 0, 90, 255};
    const struct {
        float rotation;
        bool masked;
    } cases[] = {{0.0f, true}, {1e-7f, true}, {0.1f, false}};
    for (const auto& c : cases) {
        fView->SetViewTransform(0.5f, PF_Vector2(0.0f, 0.0f), c.rotation);
        Pass();
        EXPECT_EQ(Pixel(5, kViewHeight / 2) == ZavoGlobals::OutputMaskCol, c.masked) << c.rotation;
        EXPECT_EQ(Pixel(kViewWidth / 2, 5) == ZavoGlobals::OutputMaskCol, c.masked) << c.rotation;
        EXPECT_EQ(Pixel(kViewWidth / 2 + 20, kViewHeight / 2 + 20), fDoc->BackCol()) << c.rotation;
    }
}

// Frame edges far outside the view (a huge pan or zoom) keep to their side of
// it: a frame panned away leaves the whole view masked, one zoomed past the
// view's edges leaves nothing masked.
TEST_F(ZavoViewGuidesTest, AFrameFarOutsideTheViewIsMaskedOnItsSide)
{
    ZavoGlobals::HideOffscreen = true;
    ZavoGlobals::OutputMaskCol = rgb_color{0, 0, 90, 255};
    const struct {
        float zoom;
        PF_Vector2 pan;
        bool masked;
    } cases[] = {
        {0.5f, PF_Vector2(1e9f, 0.0f), true},  {0.5f, PF_Vector2(-1e9f, 0.0f), true},
        {0.5f, PF_Vector2(0.0f, 3e9f), true},  {1e9f, PF_Vector2(0.0f, 0.0f), false},
        {3e7f, PF_Vector2(0.0f, 0.0f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.pan.x) + " " + std::to_string(c.pan.y));
        fView->SetViewTransform(c.zoom, c.pan, 0.0f);
        Pass();
        for (const PF_Point& p : {PF_Point(5, 5), PF_Point(kViewWidth / 2, kViewHeight / 2),
                                 PF_Point(kViewWidth - 6, kViewHeight - 6)})
            EXPECT_EQ(Pixel(p.x, p.y) == ZavoGlobals::OutputMaskCol, c.masked) << p.x << " " << p.y;
    }
}

// Four fingers down, the third lifted: three dots.
TEST_F(ZavoViewGuidesTest, TouchPointsShowTheFingersStillDown)
{
    PF_Message touch;
    touch.Set("FingersTouching", 4);
    touch.Set("FingerCount", 4);
    const int xs[] = {40, 100, 160, 220};
    for (int i = 0; i < 4; ++i) {
        touch.Set(("Mouse_" + std::to_string(i)).c_str(), PF_Point(xs[i], 60));
        touch.Set(("TouchState_" + std::to_string(i)).c_str(), i == 2 ? 3 : 1);
    }
    fView->fOverlayTouchState = &touch;
    Pass();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(xs[i], 60) != fDoc->BackCol(), i != 2) << i;
    touch.Set("FingersTouching", 0);
    Pass();
    EXPECT_EQ(Pixel(xs[0], 60), fDoc->BackCol());
    fView->fOverlayTouchState = nullptr;
}

// While a button is held in developer mode, passes are timed: after a restart
// eleven are averaged; a rate above 60 reads ">60 FPS".
TEST_F(ZavoViewGuidesTest, TheFrameRateReadoutAveragesElevenPasses)
{
    PF_ManualClock clock;
    PF_ClockSource* previous = PF_SetClockSource(&clock);
    ZavoView::sDebugMode = [] { return true; };
    const struct {
        double seconds;  // per pass
        const char* text;
        int maximum;
    } cases[] = {
        {0.01, ">60 FPS", 60},
        {0.025, "40 FPS (40-40)", 40},
    };
    RecordingLayer* a = Add("a");
    for (const auto& c : cases) {
        a->fOnDraw = [&](XGraphics*) { clock.Advance(c.seconds); };
        fView->SetButtonHeld(1, true);
        fView->RestartFrameRate();
        for (int i = 0; i < 10; ++i)
            Pass();
        EXPECT_STREQ(fView->fFrameRateText.Buffer(), "Computing FPS...");
        Pass();
        EXPECT_STREQ(fView->fFrameRateText.Buffer(), c.text);
        EXPECT_EQ(fView->fFrameRate.maximum, c.maximum);
    }
    fView->SetButtonHeld(1, false);
    const PF_String before = fView->fFrameRateText;
    Pass();  // no button held: not timed
    EXPECT_EQ(fView->fFrameRateText, before);
    PF_SetClockSource(previous);
}

// Before any restart the statistics run over one-second windows.
TEST_F(ZavoViewGuidesTest, TheFirstReadoutCountsPassesPerSecond)
{
    PF_ManualClock clock;
    PF_ClockSource* previous = PF_SetClockSource(&clock);
    MakeView(kViewWidth, kViewHeight);  // its stopwatch on this clock
    ZavoView::sDebugMode = [] { return true; };
    RecordingLayer* a = Add("a");
    a->fOnDraw = [&](XGraphics*) { clock.Advance(0.3); };
    fView->SetButtonHeld(1, true);
    for (int i = 0; i < 3; ++i)
        Pass();
    EXPECT_STREQ(fView->fFrameRateText.Buffer(), "Computing FPS...");
    Pass();  // 1.2 seconds, four passes
    EXPECT_STREQ(fView->fFrameRateText.Buffer(), "3 FPS (3-3)");
    PF_SetClockSource(previous);
}

// The red axis runs right from the camera's origin, the green one up.
TEST_F(ZavoViewGuidesTest, The3DAxesStartAtTheOrigin)
{
    MakeView(kViewWidth, kViewHeight);
    fView->ResetView(2);
    const PF_Point centre(kViewWidth / 2, kViewHeight / 2);
    for (const bool shown : {false, true}) {
        ZavoGlobals::Show3DAxes = shown;
        Pass();
        EXPECT_EQ(Pixel(centre.x + 10, centre.y) == (rgb_color{255, 0, 0, 255}) ||
                      Pixel(centre.x + 10, centre.y - 1) == (rgb_color{255, 0, 0, 255}),
                  shown);
        EXPECT_EQ(Pixel(centre.x, centre.y - 10) == (rgb_color{0, 255, 0, 255}) ||
                      Pixel(centre.x - 1, centre.y - 10) == (rgb_color{0, 255, 0, 255}),
                  shown);
    }
}

// The outside view shows the camera instead of the frame.
TEST_F(ZavoViewGuidesTest, TheOutsideViewDrawsTheCameraNotTheFrame)
{
    fView->ResetView(2);
    Pass();
    auto framed = [&] {
        for (int y = 0; y < kViewHeight; ++y)
            if (Pixel(kViewWidth / 2, y) == (rgb_color{152, 152, 203, 255}))
                return true;
        return false;
    };
    EXPECT_TRUE(framed());
    fDoc->fDepthOfField = true;
    fView->SetOutsideView(0.3f, 0.4f, nullptr, nullptr);
    Pass();
    EXPECT_FALSE(framed());
}

TEST_F(ZavoViewGuidesTest, TheEdgesTouchingOtherViewportsAreHighlighted)
{
    const rgb_color saved = PF_ColorOps::HighlightColor;
    PF_ColorOps::HighlightColor = rgb_color{0, 120, 240, 255};
    const struct {
        unsigned int bits;
        PF_Point at;
    } cases[] = {
        {1, PF_Point(kViewWidth / 2, 1)},
        {2, PF_Point(kViewWidth / 2, kViewHeight - 1)},
        {4, PF_Point(1, kViewHeight / 2)},
        {8, PF_Point(kViewWidth - 1, kViewHeight / 2)},
    };
    for (const auto& c : cases) {
        fView->fHighlightEdges = c.bits;
        Pass();
        for (const auto& other : cases)
            EXPECT_EQ(Pixel(other.at.x, other.at.y) == PF_ColorOps::HighlightColor, other.bits == c.bits)
                << c.bits << " at " << other.bits;
    }
    PF_ColorOps::HighlightColor = saved;
}
