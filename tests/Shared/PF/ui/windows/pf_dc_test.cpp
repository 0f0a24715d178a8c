// The device context that copies layer images to the window: while the
// window draws, a layer's copy leaves out the layers above it and the views
// that draw themselves; outside the drawing it only asks for a redisplay,
// which comes at once while PF_ForceImmediateRedraw is 1. Pixels are read from
// the screen (the window's backing store), where an area no copy touched keeps
// what it showed before.
#include "pf_dc.h"

#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr rgb_color kRed {255, 0, 0, 255};
constexpr rgb_color kGreen {0, 255, 0, 255};
constexpr rgb_color kBlue {0, 0, 255, 255};

// A layer whose drawing can be switched off, so that what it showed stays
// on the screen only where no other layer's copy reaches.
class SwitchLayer : public PF_Layer {
public:
    SwitchLayer(PF_Rect frame, rgb_color colour)
    {
        SetLocation(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
        fColour = colour;
    }
    void InitBackground() override
    {
        PF_Layer::InitBackground();
        Fill(fColour);
    }
    void OnDraw(PF_Rect r) override
    {
        if (fDraws)
            PF_Layer::OnDraw(r);
    }
    // New pixels in the image only; the window shows them when asked.
    void Fill(rgb_color colour)
    {
        fColour = colour;
        if (PF_Graphics* g = LayerGraphics()) {
            g->SetColor(colour);
            g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
            g->EndDraw();
        }
    }
    rgb_color fColour;
    bool fDraws = true;
};

// A view that may say it draws itself, so layer copies leave it out.
class SelfDrawnView : public PF_View {
public:
    explicit SelfDrawnView(PF_Rect frame)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    bool BlitMyself() override { return fDrawsItself; }
    bool fDrawsItself = false;
};

class DCTest : public PF_QtApplicationTest {
protected:
    static QColor ScreenPixel(PF_Wnd& window, int x, int y)
    {
        auto* content = static_cast<QWidget*>(window.fSystemWindow);
        return QGuiApplication::primaryScreen()->grabWindow(content->winId(), x, y, 1, 1).toImage().pixelColor(0, 0);
    }
    static QColor Colour(rgb_color c) { return QColor(c.r, c.g, c.b); }
};

TEST_F(DCTest, WhileTheWindowDrawsACopyLeavesOutWhatCoversItsLayer)
{
    enum class Cover { kLayerAbove, kSelfDrawnView };
    for (const Cover cover : {Cover::kLayerAbove, Cover::kSelfDrawnView}) {
        SCOPED_TRACE(static_cast<int>(cover));
        PF_Wnd window("dc", PF_Rect(0, 0, 59, 39), false, 0, nullptr);
        auto* bottom = new SwitchLayer(PF_Rect(0, 0, 59, 39), kRed);
        auto* view = new SelfDrawnView(PF_Rect(10, 10, 29, 19));
        bottom->AddChild(view);
        window.AddLayer(bottom);
        SwitchLayer* top = nullptr;
        if (cover == Cover::kLayerAbove) {
            top = new SwitchLayer(PF_Rect(10, 10, 29, 19), kBlue);
            window.AddLayer(top);
        }
        window.Show();
        ProcessEvents();
        const QColor covered = Colour(top ? kBlue : kRed);
        ASSERT_EQ(ScreenPixel(window, 15, 15), covered);

        // The cover stops drawing; the bottom layer's new pixels must not reach under it.
        if (top)
            top->fDraws = false;
        else
            view->fDrawsItself = true;
        bottom->Fill(kGreen);
        window.Redraw(window.ContentBounds());
        ProcessEvents();
        EXPECT_EQ(ScreenPixel(window, 15, 15), covered);
        EXPECT_EQ(ScreenPixel(window, 29, 19), covered);
        EXPECT_EQ(ScreenPixel(window, 9, 15), Colour(kGreen));
        EXPECT_EQ(ScreenPixel(window, 30, 20), Colour(kGreen));
    }
}

TEST_F(DCTest, OutsideTheDrawingACopyShowsLaterUnlessForcedToShowAtOnce)
{
    for (const int force : {0, 1}) {
        SCOPED_TRACE(force);
        PF_Wnd window("dc", PF_Rect(0, 0, 39, 29), false, 0, nullptr);
        auto* layer = new SwitchLayer(PF_Rect(0, 0, 39, 29), kRed);
        window.AddLayer(layer);
        window.Show();
        ProcessEvents();
        ASSERT_EQ(ScreenPixel(window, 5, 5), Colour(kRed));

        PF_DC dc(&window);
        dc.AttachToWindow(window.fSystemWindow);
        EXPECT_FALSE(dc.HasContext());  // no drawing runs: nothing to draw into

        layer->Fill(kGreen);
        PF_ForceImmediateRedraw = force;
        layer->Refresh(PF_Rect(0, 0, 9, 9));
        PF_ForceImmediateRedraw = 0;
        EXPECT_EQ(ScreenPixel(window, 5, 5), Colour(force ? kGreen : kRed));
        EXPECT_EQ(ScreenPixel(window, 20, 20), Colour(kRed));  // outside the copied area
        ProcessEvents();
        EXPECT_EQ(ScreenPixel(window, 5, 5), Colour(kGreen));
    }
}

}  // namespace
