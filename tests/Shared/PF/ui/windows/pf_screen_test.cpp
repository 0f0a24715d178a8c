// Screens in framework coordinates, on two screens the offscreen platform
// makes from a layout file, and the colour under the pointer.
#include "pf_screen.h"

#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QCursor>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Puts the edges in a vector, in the order left, top, right, bottom, so that one comparison covers
// all four and a failure prints them.
std::vector<int> Sides(const PF_Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// A main screen of 1440 x 900 and a second one of 1280 x 1024 to its right,
// aligned at the top; 96 dots per inch.
class PF_ScreenTest : public PF_QtApplicationTest {
protected:
    // Qt reads QT_QPA_PLATFORM when the application object is made, so the file and the variable
    // must both be in place before the base SetUp runs.
    void SetUp() override
    {
        // The layout must exist before the application, and so before the
        // scratch folder the fixture makes.
        char name[] = "/tmp/pf_screens_XXXXXX";
        // mkstemp creates the file and replaces the X characters in name. The descriptor is closed
        // at once because the layout is written through the path.
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        fLayout = name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Qt opens the file.
        std::ofstream(fLayout) << R"({"screens": [
            {"name": "main", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "side", "x": 1440, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
        ]})";
        // The old value is copied into a string because the pointer from getenv may not stay valid
        // after setenv. An unset variable is remembered as an empty string.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        fPlatform = platform ? platform : "";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + fLayout).c_str(), 1);
        PF_QtApplicationTest::SetUp();
    }
    void TearDown() override
    {
        // The application goes first, while the layout file and the variable it was started with
        // still exist.
        PF_QtApplicationTest::TearDown();
        setenv("QT_QPA_PLATFORM", fPlatform.c_str(), 1);
        unlink(fLayout.c_str());
    }
    std::string fLayout;
    std::string fPlatform;
};

TEST_F(PF_ScreenTest, ScreensAreListedFromTheMainScreensTopLeft)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    PFScreenInfo main;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &main));
    // The right and bottom of a screen frame lie one past the last pixel: 1440 columns give right
    // 1440. The window rectangles below are inclusive instead, with x + 99 for 100 columns.
    EXPECT_EQ(Sides(main.frame), (std::vector<int> {0, 0, 1440, 900}));
    EXPECT_TRUE(main.isMain);
    EXPECT_TRUE(main.valid);
    EXPECT_EQ(main.depth, 32);
    EXPECT_EQ(main.bytesPerPixel, 4);
    const QScreen* qtMain = QGuiApplication::screens().at(0);
    // The resolution comes from the height: pixels divided by millimetres, times 25.4 millimetres
    // per inch, rounded. A height of 254 mm, for instance, would give 900 / 254 * 25.4 = 90.
    EXPECT_EQ(main.dpi, static_cast<int>(std::lround(900 / qtMain->physicalSize().height() * 25.4)));
    PFScreenInfo side;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(1, &side));
    EXPECT_EQ(Sides(side.frame), (std::vector<int> {1440, 0, 2720, 1024}));
    EXPECT_FALSE(side.isMain);

    // The indexes just outside the valid range 0 to 1. A failed call leaves the record with its
    // defaults, not valid and 96 dots per inch.
    for (int index : {-1, 2}) {
        PFScreenInfo untouched;
        EXPECT_FALSE(PF_Screen::ScreenInfoAtIndex(index, &untouched));
        EXPECT_FALSE(untouched.valid);
        EXPECT_EQ(untouched.dpi, 96);
    }
}

TEST_F(PF_ScreenTest, AWindowBelongsToTheScreenUnderItsTopLeft)
{
    struct Case {
        int x, y;
        bool found;
        int left;  // of the screen reported
    };
    // At x = 1440 the main screen is still the one reported, so its right edge counts as inside.
    // The point (100, 950) is below the main screen's 900 rows and left of the side screen: the
    // call returns false, yet the record then holds the side screen's frame, with left 1440.
    const Case cases[] = {{100, 100, true, 0}, {1500, 100, true, 1440}, {1440, 0, true, 0}, {100, 950, false, 1440}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        auto* window = new PF_Wnd("w", PF_Rect(c.x, c.y, c.x + 99, c.y + 49), false, 0, nullptr);
        PFScreenInfo info;
        EXPECT_EQ(PF_Screen::ScreenInfoForWnd(window, &info), c.found);
        EXPECT_EQ(info.frame.left, c.left);
        window->CloseWhenIdle();
    }
    PFScreenInfo none;
    EXPECT_FALSE(PF_Screen::ScreenInfoForWnd(nullptr, &none));
}

// A view painted one colour.
class ColourView : public PF_View {
public:
    explicit ColourView(rgb_color colour) : fColour(colour) { SetShapeEventless(100, 50); }
    // Paints once, when the view joins a window, since there may be no graphics before that; the
    // null check covers a view that still has none. The rectangle is inclusive, so 0 to 99 by 0 to
    // 49 fills the whole 100 x 50 shape.
    void AttachedToWindow() override
    {
        PF_View::AttachedToWindow();
        if (PF_Graphics* g = ViewGraphics()) {
            g->SetColor(fColour);
            g->FillRect(PF_Rect(0, 0, 99, 49));
            g->EndDraw();
        }
    }
    rgb_color fColour;
};

TEST_F(PF_ScreenTest, TheColourUnderThePointerIsReadFromTheScreen)
{
    const rgb_color colours[] = {{255, 255, 255, 255}, {255, 0, 0, 255}, {12, 200, 77, 255}};
    // Each window is 100 pixels wide and the next starts 150 further right, at 200, 350 and 500,
    // so a window that is slow to close never covers the next one.
    int x = 200;
    for (const rgb_color& colour : colours) {
        auto* window = new PF_Wnd("w", PF_Rect(x, 300, x + 99, 349), false, 0, nullptr);
        auto* layer = new PF_Layer(15);
        layer->SetShape(100, 50);
        layer->AddChild(new ColourView(colour));
        window->AddLayer(layer);
        window->Show();
        // The window has to be shown and painted before its pixels can be read.
        ProcessEvents();
        QCursor::setPos(x + 50, 325);
        ProcessEvents();  // the move it makes must not outlive the application
        // This start value equals none of the colours, so a call that succeeds without writing
        // anything fails the comparison.
        rgb_color read {1, 2, 3, 4};
        ASSERT_TRUE(PF_Screen::ColorAtMouseLocation(&read));
        EXPECT_EQ(read, colour) << int(read.r) << " " << int(read.g) << " " << int(read.b) << " " << int(read.a);
        window->CloseWhenIdle();
        x += 150;
    }
    // Lets the closed windows go before the pointer is put where no window may be.
    ProcessEvents();
    // Beside every window the offscreen platform has nothing to read.
    QCursor::setPos(5, 5);
    ProcessEvents();
    // Confirms the condition the next check depends on, that no window lies under the pointer.
    ASSERT_EQ(QGuiApplication::topLevelAt(QCursor::pos()), nullptr);
    // A failed read must leave the caller's colour as it was.
    rgb_color kept {1, 2, 3, 4};
    EXPECT_FALSE(PF_Screen::ColorAtMouseLocation(&kept));
    EXPECT_EQ(kept, (rgb_color {1, 2, 3, 4}));
    QCursor::setPos(5000, 5000);  // on no screen
    ProcessEvents();
    // Checked only when Qt really reports the pointer as off every screen; the two screens
    // together reach no further than 2720 x 1024.
    if (QGuiApplication::screenAt(QCursor::pos()) == nullptr) {
        EXPECT_FALSE(PF_Screen::ColorAtMouseLocation(&kept));
        EXPECT_EQ(kept, (rgb_color {1, 2, 3, 4}));
    }
}

}  // namespace
