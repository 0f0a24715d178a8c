// The content view turns layer pixels (a, r, g, b bytes) into the toolkit's
// order, several pixels at a time: every column of a row, the last ones of
// rows whose width is no multiple of the batch included, must read back
// right, both on the screen (the window's backing store) and in a grab.
#include "pf_contentview_qt.h"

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

constexpr int kColumns = 21;  // two batches of eight and five more
constexpr int kWidth = 37;    // four batches and five more

rgb_color ColumnColour(int x)
{
    return rgb_color {static_cast<uint8_t>(10 * x), static_cast<uint8_t>(250 - 10 * x), static_cast<uint8_t>(5 * x + 1),
                      255};
}

// One colour per column.
class StripesView : public PF_View {
public:
    StripesView()
    {
        MoveTo(3, 2);
        SetShape(kColumns, 4);
    }
    void AttachedToWindow() override
    {
        PF_View::AttachedToWindow();
        if (PF_Graphics* g = ViewGraphics()) {
            for (int x = 0; x < kColumns; ++x) {
                g->SetColor(ColumnColour(x));
                g->FillRect(PF_Rect(x, 0, x, 3));
            }
            g->EndDraw();
        }
        RefreshNow();
    }
};

class ContentViewPixelsTest : public PF_QtApplicationTest {};

TEST_F(ContentViewPixelsTest, EveryColumnReadsBackOnTheScreenAndInAGrab)
{
    PF_Wnd window("pixels", PF_Rect(0, 0, kWidth - 1, 19), false, 0, nullptr);
    auto* layer = new PF_Layer;
    layer->SetShape(kWidth, 20);
    layer->AddChild(new StripesView);
    window.AddLayer(layer);
    window.Show();
    ProcessEvents();
    auto* content = static_cast<QWidget*>(window.fSystemWindow);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(content->winId()).toImage();
    const QImage grab = content->grab().toImage();
    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(x);
        const bool stripe = x >= 3 && x < 3 + kColumns;
        const rgb_color c = stripe ? ColumnColour(x - 3) : rgb_color {207, 207, 207, 255};
        const QColor expected(c.r, c.g, c.b);
        EXPECT_EQ(screen.pixelColor(x, 3), expected);
        EXPECT_EQ(grab.pixelColor(x, 3), expected);
    }
}

}  // namespace
