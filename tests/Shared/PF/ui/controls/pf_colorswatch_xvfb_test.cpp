// The swatch's eyedropper on a real X server (Xvfb): the colour under the
// real pointer, here the root window's colour set by xsetroot, becomes the
// swatch's colour with the swatch's own alpha; a swatch disabled during the
// drag takes nothing.
#include "pf_colorswatch.h"

#include "pf_controls_fixture.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

// Sends mouse events straight to the window's handlers while QCursor moves the X pointer on its
// own, so the point in an event and the point being sampled can differ. SetUp starts the
// application, colours the root window and shows a window whose layer holds the swatch; TearDown
// takes these down from the window outwards. What the swatch previews is read from Value(), and
// what it sends is read from the layer's log, so a test can tell the two apart.
constexpr int kColour = 310;

// Keeps the colours of the messages that climb out of the swatch.
class ColourLog : public PF_Layer {
public:
    ColourLog(int width, int height) { SetShape(width, height); }
    void HandleMessage(PF_Message* message) override
    {
        // Other codes are dropped, so the size of fColours counts only the swatch's own messages.
        if (message->fWhat == kColour)
            fColours.push_back(message->GetColor("color"));
    }
    std::vector<rgb_color> fColours;
};

// Tests the condition before the clock, so one that already holds succeeds at once; a timeout
// returns false for the caller's ASSERT_TRUE to report.
bool RunUntil(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.nsecsElapsed() / 1e9 > seconds)
            return false;
        // The awaited state arrives through Qt's events, so the loop has to turn here; the limit
        // of 5 milliseconds brings the clock check round again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

class PF_ColorSwatchXvfbTest : public PF_UiFolderTest {
protected:
    void SetUp() override
    {
        PF_UiFolderTest::SetUp();
        fApplication = std::make_unique<QApplication>(fArgc, fArgv);
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        // execute() waits for xsetroot to exit, so the root is already coloured when a drag
        // samples it. #336699 is the 0x33, 0x66, 0x99 the tests expect.
        ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", "#336699"}), 0);
        fWindow = std::make_unique<PF_Wnd>("swatch", PF_Rect(40, 40, 239, 139), false, 0, nullptr);
        fLayer = new ColourLog(200, 100);
        fWindow->AddLayer(fLayer);
        // The alpha of 90 is neither 0 nor 255, so a result that kept it cannot be mistaken for an
        // opaque screen pixel.
        fSwatch = new PF_ColorSwatch(rgb_color {200, 10, 10, 90}, kColour, true);
        fLayer->AddChild(fSwatch);
        fSwatch->MoveTo(10, 10);
        fWindow->Show();
        auto* widget = static_cast<QWidget*>(fWindow->fSystemWindow);
        // Showing a window on X11 is asynchronous, and windowHandle() is null until the native
        // window exists, hence the test before isExposed().
        ASSERT_TRUE(RunUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }, 10));
        fSwatch->InitBackground();
    }
    void TearDown() override
    {
        // Widgets must be gone before the QApplication, so the window goes first.
        fWindow.reset();
        // The window's widget goes at the next turn of the event loop: now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fFonts.reset();
        fApplication.reset();
        PF_UiFolderTest::TearDown();
    }
    PF_Point Dropper() const
    {
        // The 10, 10 is the swatch's place from MoveTo in SetUp; the two must change together.
        const PF_Rect r = fSwatch->EyedropperRect();
        return PF_Point(10 + r.left, 10 + r.top);
    }

    // QApplication keeps references to argc and argv, so they are members declared before it and
    // outlive it.
    int fArgc = 1;
    char fName[24] = "pf_docking_xvfb_tests";
    char* fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApplication;
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    ColourLog* fLayer = nullptr;  // owned by the window
    PF_ColorSwatch* fSwatch = nullptr;
};

TEST_F(PF_ColorSwatchXvfbTest, TheEyedropperTakesTheScreenColourAndKeepsTheSwatchAlpha)
{
    const PF_Point outside(180, 90);  // in the window, outside the swatch; the pointer is over the root
    fWindow->OnMouseDown(Dropper(), 1, 0, nullptr);
    ASSERT_TRUE(fSwatch->IsTracking());
    // Well outside the window, which ends at 239, 139, so the pixel under the pointer is the
    // root's.
    QCursor::setPos(700, 600);
    // The move goes through the X server, so the test waits until the new position reads back.
    ASSERT_TRUE(RunUntil([] { return QCursor::pos() == QPoint(700, 600); }, 5));
    fWindow->OnMouseMove(outside, 0, nullptr);
    EXPECT_EQ(fSwatch->Value(), (rgb_color {0x33, 0x66, 0x99, 90})) << "previewed";
    EXPECT_TRUE(fLayer->fColours.empty()) << "a preview sends nothing";
    fWindow->OnMouseUp(outside, 1, 0, nullptr);
    EXPECT_FALSE(fSwatch->IsTracking());
    EXPECT_EQ(fSwatch->Value(), (rgb_color {0x33, 0x66, 0x99, 90}));
    ASSERT_EQ(fLayer->fColours.size(), 1u);
    EXPECT_EQ(fLayer->fColours[0], (rgb_color {0x33, 0x66, 0x99, 90}));
}

TEST_F(PF_ColorSwatchXvfbTest, AnEyedropperDisabledDuringItsDragSendsNothingAndKeepsItsColour)
{
    const PF_Point outside(180, 90);
    fWindow->OnMouseDown(Dropper(), 1, 0, nullptr);
    ASSERT_TRUE(fSwatch->IsTracking());
    QCursor::setPos(700, 600);
    ASSERT_TRUE(RunUntil([] { return QCursor::pos() == QPoint(700, 600); }, 5));
    // Disabled before the first move of the drag, so no preview has yet changed the value.
    fSwatch->Enable(false);
    fWindow->OnMouseMove(outside, 0, nullptr);
    fWindow->OnMouseUp(outside, 1, 0, nullptr);
    EXPECT_FALSE(fSwatch->IsTracking());
    EXPECT_EQ(fSwatch->Value(), (rgb_color {200, 10, 10, 90}));
    EXPECT_TRUE(fLayer->fColours.empty());
    fSwatch->Enable(true);
    // The pointer still stands at 700, 600, so this drag samples the root without another setPos.
    fWindow->OnMouseDown(Dropper(), 1, 0, nullptr);
    fWindow->OnMouseMove(outside, 0, nullptr);
    fWindow->OnMouseUp(outside, 1, 0, nullptr);
    // The log was never cleared, so a size of one also shows that the disabled drag added nothing.
    ASSERT_EQ(fLayer->fColours.size(), 1u) << "a later drag";
    EXPECT_EQ(fLayer->fColours[0], (rgb_color {0x33, 0x66, 0x99, 90}));
}
