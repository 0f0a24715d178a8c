// Drawing contexts: the clip leaves out the layers above, and windows show
// stacked layers each where nothing covers it.
#include "pf_dc.h"

#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QWidget>

#include <vector>

namespace {

PF_Layer* LayerAt(PF_Rect frame)
{
    auto* layer = new PF_Layer(0);
    layer->SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    layer->SetLocation(frame.left, frame.top);
    return layer;
}

// The clip as a grid of covered points; every point is covered at most once.
std::vector<std::vector<int>> Coverage(const PF_DC& dc, int width, int height)
{
    std::vector<std::vector<int>> grid(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width), 0));
    for (const PF_Rect& r : dc.ClipArea()) {
        for (int y = r.top; y <= r.bottom; ++y) {
            for (int x = r.left; x <= r.right; ++x)
                ++grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
        }
    }
    return grid;
}

TEST(PF_DC, TheClipLeavesOutEveryLayerAboveItsLayer)
{
    PF_Wnd window;  // no toolkit window: the layer stack alone
    PF_Layer* bottom = LayerAt(PF_Rect(0, 0, 39, 29));
    PF_Layer* middle = LayerAt(PF_Rect(5, 5, 14, 14));
    PF_Layer* top = LayerAt(PF_Rect(10, 10, 24, 19));
    window.AddLayer(bottom);
    window.AddLayer(middle);
    window.AddLayer(top);
    PF_Layer stranger;

    struct Case {
        const char* name;
        PF_Layer* layer;
        PF_Rect clip;
        int covered;  // points
        std::vector<PF_Point> in, out;
    };
    const Case cases[] = {
        {"bottom: both layers above leave", bottom, PF_Rect(0, 0, 39, 29), 40 * 30 - (10 * 10 + 15 * 10 - 5 * 5),
         {PF_Point(0, 0), PF_Point(4, 14), PF_Point(25, 19), PF_Point(39, 29)},
         {PF_Point(5, 5), PF_Point(12, 12), PF_Point(24, 19)}},
        {"middle: only the top one leaves", middle, PF_Rect(5, 5, 14, 14), 10 * 10 - 5 * 5,
         {PF_Point(5, 5), PF_Point(9, 14)}, {PF_Point(10, 10), PF_Point(14, 14)}},
        {"top: nothing leaves", top, PF_Rect(10, 10, 24, 19), 15 * 10, {PF_Point(10, 10), PF_Point(24, 19)}, {}},
        {"a part of the bottom", bottom, PF_Rect(8, 0, 11, 29), 4 * 30 - (4 * 10 + 2 * 10 - 2 * 5),
         {PF_Point(8, 0), PF_Point(11, 29)}, {PF_Point(8, 8), PF_Point(11, 19)}},
        {"a layer of another window: nothing leaves", &stranger, PF_Rect(0, 0, 39, 29), 40 * 30, {PF_Point(12, 12)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_DC dc(&window);
        dc.fLayer = c.layer;
        dc.SetClipRect(c.clip);
        const auto grid = Coverage(dc, 40, 30);
        int covered = 0;
        for (const auto& row : grid) {
            for (int count : row) {
                ASSERT_LE(count, 1) << "clip rectangles overlap";
                covered += count;
            }
        }
        EXPECT_EQ(covered, c.covered);
        for (const PF_Point& p : c.in)
            EXPECT_EQ(grid[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)], 1) << p.x << "," << p.y;
        for (const PF_Point& p : c.out)
            EXPECT_EQ(grid[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)], 0) << p.x << "," << p.y;
    }
    PF_DC unattached(&window);
    unattached.fLayer = bottom;
    unattached.AttachToWindow(nullptr);
    EXPECT_FALSE(unattached.HasContext()) << "no drawing runs: nothing to draw into";
}

// A view painted one colour over its whole layer.
class ColourView : public PF_View {
public:
    ColourView(int width, int height, rgb_color colour) : fColour(colour) { SetShapeEventless(width, height); }
    void AttachedToWindow() override
    {
        PF_View::AttachedToWindow();
        if (PF_Graphics* g = ViewGraphics()) {
            g->SetColor(fColour);
            g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
            g->EndDraw();
        }
    }
    rgb_color fColour;
};

class PF_DCWindowTest : public PF_QtApplicationTest {};

TEST_F(PF_DCWindowTest, StackedLayersShowEachWhereNoneAboveCoversIt)
{
    auto* window = new PF_Wnd("w", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    const struct {
        PF_Rect frame;
        rgb_color colour;
    } layers[] = {{PF_Rect(0, 0, 199, 99), {0, 255, 0, 255}},
                  {PF_Rect(20, 20, 79, 79), {0, 0, 255, 255}},
                  {PF_Rect(60, 60, 119, 89), {255, 0, 0, 255}}};
    for (const auto& l : layers) {
        PF_Layer* layer = LayerAt(l.frame);
        layer->AddChild(new ColourView(layer->Width(), layer->Height(), l.colour));
        window->AddLayer(layer);
    }
    window->Show();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    EXPECT_EQ(PixelAt(content, 10, 10), (PF_TestPixel {255, 0, 255, 0}));
    EXPECT_EQ(PixelAt(content, 30, 30), (PF_TestPixel {255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(content, 70, 70), (PF_TestPixel {255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(content, 100, 80), (PF_TestPixel {255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(content, 150, 50), (PF_TestPixel {255, 0, 255, 0}));
    EXPECT_EQ(PixelAt(content, 70, 95), (PF_TestPixel {255, 0, 255, 0}));
    window->CloseWhenIdle();
}

}  // namespace
