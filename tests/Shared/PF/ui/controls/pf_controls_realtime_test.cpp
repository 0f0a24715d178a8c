// The controls' timing on the real clock and real input, in a real window
// under Xvfb: the button's 0.1 s repeat, the scroll bar's 0.11 s steps, the
// spinner's first step, and Alt held while dragging a slider (xdotool). Only
// lower bounds are checked: a loaded machine may tick late, never early.
#include "pf_button.h"
#include "pf_controls_fixture.h"
#include "pf_scrollbar.h"
#include "pf_slider.h"
#include "pf_spinner.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

// Ticks keep to the schedule from the press; the two clocks read a little apart.
constexpr double kEarly = 0.001;

// Times every message that climbs to it, in seconds since Reset.
class TimedLayer : public PF_Layer {
public:
    // Every message is consumed here: it is timed and goes no further. The times mean something
    // only after Reset has started the clock, so a timing test calls Reset just before the press.
    // The slider test never calls it and uses only the number of entries.
    TimedLayer(int width, int height) { SetShape(width, height); }
    void HandleMessage(PF_Message*) override { fTimes.push_back(fClock.nsecsElapsed() / 1e9); }
    void Reset()
    {
        fTimes.clear();
        fClock.start();
    }
    QElapsedTimer fClock;
    std::vector<double> fTimes;
};

// Remembers when its spokes first moved, in the widget's own seconds.
class TimedSpinner : public PF_Spinner {
public:
    TimedSpinner() : PF_Spinner(1, false) {}
    // The base class does the drawing, and this override only watches whether the intensities
    // change. The first call sets fFirstTick and can never count as a step, even if the
    // intensities change in it. The first later call that changes them sets fFirstStep. Both
    // fields start at -1, meaning "not yet".
    void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate) override
    {
        // This has to be a copy taken before the base call, because that call is what changes the
        // intensities.
        const std::vector<float> before = Intensities();
        PF_Spinner::DrawFrame(graphics, frame, seconds, rate);
        if (fFirstTick < 0)
            fFirstTick = seconds;
        else if (fFirstStep < 0 && before != Intensities())
            fFirstStep = seconds;
    }
    float fFirstTick = -1, fFirstStep = -1;
};

class PF_ControlsRealTimeTest : public PF_UiFolderTest {
protected:
    void SetUp() override
    {
        PF_UiFolderTest::SetUp();
        // The application must exist before any window or widget is made. QApplication keeps
        // references to the argument count and array, so both are members that outlive it.
        fApplication = std::make_unique<QApplication>(fArgc, fArgv);
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        // Edges are inclusive, so 40 to 439 and 40 to 239 make 400 by 200, the size of the layer
        // and the panel.
        fWindow = std::make_unique<PF_Wnd>("controls", PF_Rect(40, 40, 439, 239), false, 0, nullptr);
        fLayer = new TimedLayer(400, 200);
        fPanel = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
        fPanel->SetShape(400, 200);
        fLayer->AddChild(fPanel);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
        fWidget = static_cast<QWidget*>(fWindow->fSystemWindow);
        ASSERT_NE(fWidget, nullptr);
        // The window handle is null until the native window exists, and xdotool can reach only a
        // window that is really on screen. Each test therefore starts after the expose, or fails
        // here after ten seconds.
        ASSERT_TRUE(RunUntil([&] { return fWidget->windowHandle() && fWidget->windowHandle()->isExposed(); }, 10));
    }
    // Teardown runs in the reverse order of SetUp. The deferred deletion is forced while the
    // application still exists, since the widget must not outlive it.
    void TearDown() override
    {
        fWindow.reset();
        // The window's widget goes at the next turn of the event loop: now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fFonts.reset();
        fApplication.reset();
        PF_UiFolderTest::TearDown();
    }

    // Returns the control under its own type, so a test can go on to set it up. It is moved before
    // InitBackground, so that its background belongs to its final place.
    template <typename Control>
    Control* Add(Control* control, int x, int y)
    {
        fPanel->AddChild(control);
        control->MoveTo(x, y);
        control->InitBackground();
        return control;
    }
    // Runs the event loop until `done` or `seconds` pass; whether it was done.
    static bool RunUntil(const std::function<bool()>& done, double seconds)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the time limit, so one that already holds returns without
        // running any event, and one met in the last turn still counts. Each turn handles events
        // for at most about 5 ms.
        while (!done()) {
            if (clock.nsecsElapsed() / 1e9 > seconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // Turns a point inside a view into window coordinates by adding the view's place in the layer.
    // This works because the layer starts at the window's origin.
    static PF_Point InWindow(const PF_View* view, int x, int y)
    {
        const PF_Rect f = view->LayerFrame();
        return PF_Point(f.left + x, f.top + y);
    }

    int fArgc = 1;
    char fName[24] = "pf_controls_xvfb_tests";
    char* fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApplication;
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    TimedLayer* fLayer = nullptr;
    PF_View* fPanel = nullptr;
    QWidget* fWidget = nullptr;
};

}  // namespace

TEST_F(PF_ControlsRealTimeTest, AHeldRepeatingButtonSendsNoSoonerThanEachTenthOfASecond)
{
    auto* button = Add(new PF_Button("Step", 5, 0, false, FOLLOW_LEFT | FOLLOW_TOP), 10, 10);
    button->SetContinuousMessages(0.1f);
    // The clock starts directly before the press, so each recorded time is a delay since the
    // press.
    fLayer->Reset();
    fWindow->OnMouseDown(InWindow(button, 3, 3), 1, 0, nullptr);
    ASSERT_TRUE(RunUntil([&] { return fLayer->fTimes.size() >= 3; }, 10));
    fWindow->OnMouseUp(InWindow(button, 3, 3), 1, 0, nullptr);
    // The press itself sends nothing, so the count is three repeats and one release. No event runs
    // between the end of the wait and the release, so no fourth repeat can come in between.
    ASSERT_EQ(fLayer->fTimes.size(), 4u) << "three repeats and the release";
    // The lower bounds are 0.099, 0.199 and 0.299 s. They count from the press and not from the
    // previous tick, so one late tick does not shift the next bound. The release has no bound.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(fLayer->fTimes[static_cast<size_t>(i)], 0.1 * (i + 1) - kEarly) << i;
}

TEST_F(PF_ControlsRealTimeTest, AHeldScrollArrowStepsAtOnceThenNoSoonerThanEach011Seconds)
{
    auto* bar = Add(new PF_ScrollBar(180, true, 6, FOLLOW_LEFT | FOLLOW_TOP), 200, 10);
    fLayer->Reset();
    fWindow->OnMouseDown(InWindow(bar, 5, 175), 1, 0, nullptr);
    // No event loop has run since the press, so this step must have been sent from within
    // OnMouseDown.
    EXPECT_EQ(fLayer->fTimes.size(), 1u) << "the first step at once";
    ASSERT_TRUE(RunUntil([&] { return fLayer->fTimes.size() >= 3; }, 10));
    fWindow->OnMouseUp(InWindow(bar, 5, 175), 1, 0, nullptr);
    // The step at index 0 came with the press and has no lower bound. The next two must not come
    // before 0.109 and 0.219 s.
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(fLayer->fTimes[static_cast<size_t>(i)], 0.11 * i - kEarly) << i;
    EXPECT_EQ(bar->Value(), 15);
}

TEST_F(PF_ControlsRealTimeTest, ASpinnersFirstStepComesAStepIntervalAfterItsFirstTick)
{
    auto* spinner = Add(new TimedSpinner, 100, 100);
    spinner->Start();
    ASSERT_TRUE(spinner->IsRunning());
    ASSERT_TRUE(RunUntil([&] { return spinner->fFirstStep >= 0; }, 10));
    // Both times are the seconds handed to DrawFrame, so the check does not depend on when the
    // test loop notices the step. The tolerance of half a millisecond puts the bound at 0.04117 s.
    EXPECT_GE(spinner->fFirstStep - spinner->fFirstTick, 0.04167f - 0.0005f);
    spinner->Stop();
}

TEST_F(PF_ControlsRealTimeTest, AltHeldWhileDraggingASliderSnapsItToTheTicks)
{
    auto* slider = Add(new PF_Slider(208, false, true, 7, FOLLOW_LEFT | FOLLOW_TOP), 20, 120);
    slider->SetRange(0, 100);
    slider->SetNumTicks(4);
    const int half = slider->ThumbLength() / 2;
    // The middle of the thumb travels from half to Width - 1 - half, so value v lies at half + v *
    // travel / 100, rounded down. With a width of 208 and a half thumb of 8, the travel is 191,
    // and the values 30 and 37 lie at 65 and 78.
    const PF_Point from = InWindow(slider, half + 30 * (slider->Width() - 1 - 2 * half) / 100, 10);
    const PF_Point to = InWindow(slider, half + 37 * (slider->Width() - 1 - 2 * half) / 100, 10);
    const QString window = QString::number(fWidget->winId());
    auto at = [&](PF_Point p) {
        return QStringList {"mousemove", "--window", window, QString::number(p.x), QString::number(p.y)};
    };
    QStringList script = at(from);
    // One xdotool process runs the whole chain in order. Alt goes down before the button and comes
    // up after it, so it is held during every part of the drag.
    script << "keydown" << "alt" << "mousedown" << "1";
    script << at(to);
    script << "mouseup" << "1" << "keyup" << "alt";
    // This call blocks until xdotool has exited and returns its exit code. The window handles the
    // input only afterwards, when RunUntil runs the event loop.
    ASSERT_EQ(QProcess::execute("xdotool", script), 0);
    // The press and the release have both arrived.
    ASSERT_TRUE(RunUntil([&] { return fLayer->fTimes.size() >= 2 && !slider->IsMouseButtonHeld(); }, 10));
    // The condition never holds, so this simply runs events for 0.2 s and lets late ones arrive
    // before the value is read. The result is ignored on purpose.
    RunUntil([] { return false; }, 0.2);
    EXPECT_EQ(slider->Value(), 25) << "37 snapped to the tick at 25";

    // The same target point, now clicked without Alt, must give the exact value 37. This also
    // shows that the 25 above came from snapping and not from a wrong pixel.
    QStringList plain = at(to);
    plain << "click" << "1";
    ASSERT_EQ(QProcess::execute("xdotool", plain), 0);
    RunUntil([&] { return slider->Value() == 37; }, 5);
    EXPECT_EQ(slider->Value(), 37) << "without Alt nothing snaps";
}
