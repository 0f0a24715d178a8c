// The content view turns layer pixels (a, r, g, b bytes) into the toolkit's
// order, several pixels at a time: every column of a row, the last ones of
// rows whose width is no multiple of the batch included, must read back
// right, both on the screen (the window's backing store) and in a grab. A
// paint writes only the area it repaints: a toolkit child view elsewhere (an
// OpenGL view, a native field) keeps what it shows.
#include "pf_contentview_qt.h"

#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

// A few pixels of one colour, drawn again in another on request.
class SwatchView : public PF_View {
public:
    SwatchView(int x, int y)
    {
        MoveTo(x, y);
        SetShape(4, 4);
    }
    void Paint(rgb_color colour)
    {
        if (PF_Graphics* g = ViewGraphics()) {
            g->SetColor(colour);
            g->FillRect(PF_Rect(0, 0, 3, 3));
            g->EndDraw();
        }
        Refresh();
    }
};

constexpr rgb_color kFirstCorner {200, 0, 0, 255};
constexpr rgb_color kSecondCorner {0, 180, 0, 255};

// A key that redraws two views at opposite corners of the window, as a tool's
// key redraws the panels around the canvas.
class CornersKeyView : public PF_View {
public:
    CornersKeyView(SwatchView* first, SwatchView* second) : fFirst(first), fSecond(second) { SetShape(1, 1); }
    bool AcceptsFocus() override { return true; }
    void OnKeyDown(int, unsigned int, int) override
    {
        fFirst->Paint(kFirstCorner);
        fSecond->Paint(kSecondCorner);
    }

private:
    SwatchView* fFirst;
    SwatchView* fSecond;
};

// A toolkit child of the content view that paints itself.
class BlueChild : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 255)); }
};

TEST_F(ContentViewPixelsTest, AKeyThatRedrawsTwoCornersLeavesAChildViewBetweenThemOnTheScreen)
{
    PF_Wnd window("corners", PF_Rect(0, 0, 59, 39), false, 0, nullptr);
    auto* layer = new PF_Layer;
    layer->SetShape(60, 40);
    auto* topLeft = new SwatchView(0, 0);
    auto* bottomRight = new SwatchView(56, 36);
    auto* keys = new CornersKeyView(topLeft, bottomRight);
    layer->AddChild(topLeft);
    layer->AddChild(bottomRight);
    layer->AddChild(keys);
    window.AddLayer(layer);
    layer->SetFocus(keys);
    auto* content = static_cast<QWidget*>(window.fSystemWindow);
    auto* child = new BlueChild(content);
    child->setGeometry(20, 15, 20, 10);
    window.Show();
    ProcessEvents();
    Key(content, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    ProcessEvents();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(content->winId()).toImage();
    const struct {
        QPoint where;
        rgb_color shown;
    } kCases[] = {
        {{1, 1}, kFirstCorner},  // the corners redrawn
        {{58, 38}, kSecondCorner},
        {{30, 20}, {0, 0, 255, 255}},  // the child between them, as it was
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.where.x());
        EXPECT_EQ(screen.pixelColor(c.where), QColor(c.shown.r, c.shown.g, c.shown.b));
    }
}

}  // namespace
