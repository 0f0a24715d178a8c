// Windows on the toolkit: layers shown through the content view, pixel scale,
// events from toolkit input, the close protocol, placement and modal runs.
#include "pf_wnd.h"

#include "pf_app.h"
#include "pf_contentview_qt.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_offscreenscreens.h"
#include "pf_qtapplication_fixture.h"
#include "pf_screen.h"
#include "pf_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A view that paints itself one colour when it joins a window.
class ColourView : public PF_View {
public:
    ColourView(PF_Rect frame, rgb_color colour) : fColour(colour)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    void AttachedToWindow() override
    {
        PF_View::AttachedToWindow();
        Paint();
    }
    void Paint()
    {
        if (PF_Graphics* g = ViewGraphics()) {
            g->SetColor(fColour);
            g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
            g->EndDraw();
        }
        RefreshNow();
    }
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override
    {
        fPresses.push_back(where);
        fDoubleClicks.push_back(details->GetBool("doubleclick"));
        if (fOnPress)
            fOnPress();
        (void)button;
        (void)modifiers;
    }
    rgb_color fColour;
    std::vector<PF_Point> fPresses;
    std::vector<bool> fDoubleClicks;
    std::function<void()> fOnPress;
};

// A view that counts the wheels and gestures that reach it.
class WheelView : public PF_View {
public:
    explicit WheelView(PF_Rect frame)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    void OnMouseWheel(float, PF_Point, unsigned int, PF_Message*) override { Heard(); }
    void OnGestureMagnification(float, PF_Point, unsigned int, PF_Message*) override { Heard(); }
    void OnGestureRotation(float, PF_Point, unsigned int, PF_Message*) override { Heard(); }
    void Heard()
    {
        ++fEvents;
        if (fOnEvent) {
            const std::function<void()> run = std::move(fOnEvent);
            fOnEvent = nullptr;
            run();  // may delete this view
        }
    }
    int fEvents = 0;
    std::function<void()> fOnEvent;
};

// A view that counts its drawings; the first may run something.
class DrawView : public PF_View {
public:
    explicit DrawView(PF_Rect frame)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    void OnDraw() override
    {
        ++fDraws;
        if (fOnDraw)
            std::exchange(fOnDraw, nullptr)();
    }
    int fDraws = 0;
    std::function<void()> fOnDraw;
};

// A view whose leaving or last move may run something (a panel that waits for
// its workers serves events as it leaves); it may delete this view.
class LeaveView : public PF_View {
public:
    explicit LeaveView(PF_Rect frame)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    void DetachedFromWindow() override
    {
        const PF_DeletionWatch self(this);
        if (fOnLeave)
            std::exchange(fOnLeave, nullptr)();
        if (!self.Gone())
            PF_View::DetachedFromWindow();
    }
    void OnMouseMove(PF_Point, unsigned int, PF_Message*) override
    {
        if (fOnMove)
            std::exchange(fOnMove, nullptr)();
    }
    std::function<void()> fOnLeave, fOnMove;
};

// A window that reports its close and its end.
class ProbeWnd : public PF_Wnd {
public:
    ProbeWnd(PF_Rect rect, unsigned int kind, bool* gone, bool resizable = false)
        : PF_Wnd("probe", rect, resizable, kind, nullptr), fGone(gone)
    {
    }
    ~ProbeWnd() override { *fGone = true; }
    void OnClose() override { ++fCloses; }
    bool* fGone;
    int fCloses = 0;
};

QWidget* Content(PF_Wnd* window)
{
    return static_cast<QWidget*>(window->fSystemWindow);
}

std::pair<int, int> XY(PF_Point p)
{
    return {p.x, p.y};
}

PF_Layer* LayerOfSize(int width, int height)
{
    auto* layer = new PF_Layer(15);
    layer->SetShape(width, height);
    return layer;
}

class PF_WndTest : public PF_QtApplicationTest {};

TEST_F(PF_WndTest, ATopViewShowsItsPixelsOverTheWindowBackground)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(20, 20, 139, 99), 0, &gone);
    PF_Layer* layer = LayerOfSize(120, 80);
    auto* red = new ColourView(PF_Rect(10, 10, 49, 29), rgb_color {255, 0, 0, 255});
    layer->AddChild(red);
    window->AddLayer(layer);
    window->Show();
    EXPECT_EQ(PixelAt(Content(window), 20, 20), (PF_TestPixel {255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(Content(window), 5, 5), (PF_TestPixel {255, 207, 207, 207}));
    EXPECT_EQ(PixelAt(Content(window), 60, 20), (PF_TestPixel {255, 207, 207, 207}));
    window->CloseWhenIdle();
    EXPECT_TRUE(gone);
}

TEST_F(PF_WndTest, InputReachesTheViewUnderThePointerAndClicksAreCountedOnTheClock)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    PF_Layer* layer = LayerOfSize(100, 60);
    auto* view = new ColourView(PF_Rect(30, 20, 69, 49), rgb_color {0, 0, 255, 255});
    layer->AddChild(view);
    window->AddLayer(layer);
    window->Show();
    Click(Content(window), QPoint(35, 25));
    Click(Content(window), QPoint(36, 25));  // at once, 1 pixel away: a double click
    Advance(5.0);
    Click(Content(window), QPoint(36, 25));  // much later: a single click
    ASSERT_EQ(view->fPresses.size(), 3u);
    EXPECT_EQ(view->fPresses[0].x, 5);
    EXPECT_EQ(view->fPresses[0].y, 5);
    EXPECT_EQ(view->fDoubleClicks, (std::vector<bool> {false, true, false}));
    window->CloseWhenIdle();
}

TEST_F(PF_WndTest, AWindowClosedInItsOwnHandlerClosesAfterTheOutermostEvent)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    PF_Layer* layer = LayerOfSize(100, 60);
    auto* view = new ColourView(PF_Rect(0, 0, 99, 59), rgb_color {0, 0, 0, 255});
    layer->AddChild(view);
    window->AddLayer(layer);
    window->Show();
    bool goneDuringHandler = true;
    int depthDuringHandler = 0;
    view->fOnPress = [&] {
        window->CloseWhenIdle();
        goneDuringHandler = gone;
        depthDuringHandler = window->EventDepth();
    };
    Press(Content(window), QPoint(10, 10));
    EXPECT_FALSE(goneDuringHandler);
    EXPECT_EQ(depthDuringHandler, 1);
    EXPECT_TRUE(gone);
    ProcessEvents();  // the content view goes later, outside its own handler
}

// A layer over another whose view closes it on a wheel or a pinch (as a
// pop-up may): the layer counts as the one that took the event, and the
// window goes on without reaching into it.
TEST_F(PF_WndTest, ALayerClosedByItsOwnWheelOrPinchEndsTheEventThere)
{
    for (const int gesture : {0, PF_Wnd::kMagnifyGesture, PF_Wnd::kRotateGesture}) {
        SCOPED_TRACE(gesture);
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
        PF_Layer* below = LayerOfSize(100, 60);
        auto* under = new WheelView(PF_Rect(0, 0, 99, 59));
        below->AddChild(under);
        window->AddLayer(below);
        PF_Layer* above = LayerOfSize(40, 30);
        auto* closer = new WheelView(PF_Rect(0, 0, 39, 29));
        above->AddChild(closer);
        window->AddLayer(above);
        window->Show();
        closer->fOnEvent = [&] {
            window->RemoveLayer(above);
            delete above;
        };
        PF_Message details;
        if (gesture == 0)
            window->OnMouseWheel(1, PF_Point(10, 10), 0, &details);
        else
            window->OnGesture(gesture, 0.5f, PF_Point(10, 10), 0);
        EXPECT_EQ(window->LayerCount(), 1);
        EXPECT_EQ(under->fEvents, 0);
        window->OnMouseWheel(1, PF_Point(10, 10), 0, &details);  // the layer below is under the pointer now
        EXPECT_EQ(under->fEvents, 1);
        window->CloseWhenIdle();
        EXPECT_TRUE(gone);
    }
}

// A layer's drawing that takes the layer above it out of the window (a
// canvas whose tool closes a panel): that layer is not drawn, the others as
// often as the window draws.
TEST_F(PF_WndTest, ALayerTakenOutByADrawingBelowItIsNotDrawn)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    std::vector<DrawView*> views;
    std::vector<PF_Layer*> layers;
    for (int i = 0; i < 3; ++i) {
        layers.push_back(LayerOfSize(100, 60));
        views.push_back(new DrawView(PF_Rect(0, 0, 99, 59)));
        layers.back()->AddChild(views.back());
        window->AddLayer(layers.back());
    }
    window->Show();
    for (DrawView* view : views)
        view->fDraws = 0;
    views[0]->fOnDraw = [&] { window->RemoveLayer(layers[1]); };
    window->Redraw(PF_Rect(0, 0, 99, 59));
    // Taking a layer out redraws the window at once, inside the drawing.
    EXPECT_EQ(views[1]->fDraws, 0);
    EXPECT_EQ(views[2]->fDraws, views[0]->fDraws);
    delete layers[1];
    window->CloseWhenIdle();
    EXPECT_TRUE(gone);
}

// Taking a view out of a shown layer, from its parent or from the layer, when
// its leaving or the last move it hears closes the layer: the removal goes no
// further into the layer or the views it deleted.
TEST_F(PF_WndTest, AViewWhoseLeavingClosesItsLayerIsTakenOutNoFurther)
{
    enum From { kParent, kLayer };
    const struct {
        const char* name;
        From from;
        bool byMove;  // else by its leaving
    } cases[] = {{"from its parent, leaving", kParent, false},
                 {"from its parent, by the last move", kParent, true},
                 {"from the layer, leaving", kLayer, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
        PF_Layer* layer = LayerOfSize(100, 60);
        auto* top = new LeaveView(PF_Rect(0, 0, 99, 59));
        auto* panel = new LeaveView(PF_Rect(0, 0, 49, 59));
        top->AddChild(panel);
        layer->AddChild(top);
        window->AddLayer(layer);
        window->Show();
        layer->SetMouseMovedView(panel);
        LeaveView* leaving = c.from == kLayer ? top : panel;
        const PF_DeletionWatch layerWatch(layer);
        (c.byMove ? leaving->fOnMove : leaving->fOnLeave) = [&] {
            window->RemoveLayer(layer);
            delete layer;
        };
        if (c.from == kLayer)
            layer->RemoveChild(top);
        else
            top->RemoveChild(panel);
        EXPECT_TRUE(layerWatch.Gone());
        EXPECT_EQ(window->LayerCount(), 0);
        window->CloseWhenIdle();
        EXPECT_TRUE(gone);
    }
}

TEST_F(PF_WndTest, AStoredShapeIsKeptTo64To4096)
{
    PF_App app("Zavo", nullptr, false);
    const struct {
        const char* stored;
        int width, height;
    } cases[] = {{"5000 20", 4096, 64},  {"300 200", 300, 200},     {"garbage", 120, 90},
                 {" +300  200 ", 300, 200}, {"300-200", 300, 64}, {"300", 120, 90},
                 {"300,200", 120, 90},  {"+-300 200", 120, 90},   {"300 nan", 120, 90},
                 {"1e400 200", 120, 90},
                 // beyond an int: the largest or the smallest, not the low 32 bits
                 {"4294967396 -4294967196", 4096, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        app.fPrefs.Set("Probe_shape", c.stored);
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(0, 0, 119, 89), 0, &gone, true);
        window->fShapeKey = "Probe";
        window->Show();
        EXPECT_EQ(Content(window)->width(), c.width);
        EXPECT_EQ(Content(window)->height(), c.height);
        window->fShapeKey = "";
        window->CloseWhenIdle();
        ASSERT_TRUE(gone);
    }
}

// A stored location comes back; a window that no screen shows enough of is
// centred on the first screen when it is shown.
TEST_F(PF_WndTest, AStoredLocationComesBackUnlessItLiesOffEveryScreen)
{
    PF_App app("Zavo", nullptr, false);
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect& a = screen.visibleFrame;
    const PF_Point centred(a.left + (a.right - a.left) / 2 - 60, a.top + (a.bottom - a.top) / 2 - 45);
    // The screen's right edge lies one past its last pixel: a window whose
    // rectangle drawn in by 40 starts beyond it is out of reach.
    const int farRight = screen.frame.right - 39;
    const struct {
        std::string stored;
        PF_Point location;
    } cases[] = {
        {"30 40", PF_Point(30, 40)},
        {"garbage", PF_Point(10, 20)},
        {"-5000 40", centred},
        {std::to_string(farRight) + " 40", centred},
        {std::to_string(farRight - 1) + " 40", PF_Point(farRight - 1, 40)},
        {"2147483647 40", centred},
        {"40 2147483647", centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        app.fPrefs.Set("Probe_location", c.stored.c_str());
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(10, 20, 129, 109), 0, &gone);
        window->fLocationKey = "Probe";
        window->Show();
        EXPECT_EQ(XY(window->GetLocation()), XY(c.location));
        window->fLocationKey = "";
        window->CloseWhenIdle();
        ASSERT_TRUE(gone);
    }
}

// Centred on the parent's screen or over the parent, at the middle or at a
// third of the height.
TEST_F(PF_WndTest, WindowsCentreOnTheirParentsScreenOrOverTheParent)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect& a = screen.visibleFrame;
    bool parentGone = false;
    auto* parent = new ProbeWnd(PF_Rect(100, 50, 499, 349), 0, &parentGone);
    parent->Show();
    auto* child = new PF_Wnd("child", PF_Rect(0, 0, 99, 59), false, 2, parent);
    const struct {
        bool overWindow;
        bool upperThird;
        PF_Point location;
    } cases[] = {
        {false, false, PF_Point(a.left + (a.right - a.left) / 2 - 50, a.top + (a.bottom - a.top) / 2 - 30)},
        {false, true, PF_Point(a.left + (a.right - a.left) / 2 - 50, a.top + (a.bottom - a.top) / 3 - 30)},
        {true, false, PF_Point(100 + 200 - 50, 50 + 150 - 30)},
        {true, true, PF_Point(100 + 200 - 50, 50 + 100 - 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.overWindow) + std::to_string(c.upperThird));
        if (c.overWindow)
            child->CenterOnParentWindow(c.upperThird);
        else
            child->CenterOnParentScreen(c.upperThird);
        EXPECT_EQ(XY(child->GetLocation()), XY(c.location));
    }
    child->CloseWhenIdle();
    parent->CloseWhenIdle();
    EXPECT_TRUE(parentGone);
}

// Centred over a parent smaller than itself at the screen's top left corner,
// a window would reach above and left of the screen, its title bar with it.
TEST_F(PF_WndTest, AWindowLargerThanItsParentKeepsItsTopLeftOnTheScreen)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect& a = screen.visibleFrame;
    bool parentGone = false;
    auto* parent = new ProbeWnd(PF_Rect(a.left, a.top, a.left + 99, a.top + 59), 0, &parentGone);
    parent->Show();
    const PF_Point at = parent->GetLocation();
    ASSERT_LT(at.x + 50 - 150, a.left) << "centred, the window would reach past the screen's left edge";
    ASSERT_LT(at.y + 20 - 100, a.top) << "and past its top";
    auto* child = new PF_Wnd("child", PF_Rect(0, 0, 299, 199), false, 2, parent);
    child->CenterOnParentWindow(true);
    EXPECT_EQ(XY(child->GetLocation()), XY(PF_Point(a.left, a.top)));
    child->CloseWhenIdle();
    parent->CloseWhenIdle();
    EXPECT_TRUE(parentGone);
}

// Ordinary windows announce that they are shown and hidden; every window
// announces a new title and a change of the keyboard.
class WindowNotices : public PF_Handler {
public:
    WindowNotices()
    {
        for (int code : kCodes)
            PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
    }
    ~WindowNotices() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        std::string entry = std::to_string(message->fWhat);
        if (message->HasKey("Activate"))
            entry += message->GetBool("Activate") ? " on" : " off";
        long long window = 0;
        message->Get("Window", &window);
        if (window != fWatched)
            return;
        fLog.push_back(entry);
    }
    static constexpr int kCodes[] = {PF_MessageId::kWindowShown, PF_MessageId::kWindowHidden,
                                     PF_MessageId::kWindowRetitled, PF_MessageId::kWindowActivation};
    long long fWatched = 0;
    std::vector<std::string> fLog;
};

TEST_F(PF_WndTest, WindowsAnnounceShowingHidingTitlesAndTheKeyboard)
{
    const struct {
        unsigned int kind;
        std::vector<std::string> log;
    } kCases[] = {
        {0, {"-100990", "-100988", "-100986 on", "-100986 off", "-100989", "-100989"}},
        {6, {"-100990", "-100988", "-100986 on", "-100986 off", "-100989", "-100989"}},
        {2, {"-100988", "-100986 on", "-100986 off"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        WindowNotices notices;
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), c.kind, &gone);
        notices.fWatched = static_cast<long long>(reinterpret_cast<intptr_t>(window));
        window->Show();
        window->SetTitle("renamed");
        window->OnActivateWindow();
        window->OnDeactivateWindow();
        window->Hide();
        window->CloseWhenIdle();
        ProcessEvents();
        ASSERT_TRUE(gone);
        EXPECT_EQ(notices.fLog, c.log);
    }
}

// Dialogs, alerts and progress windows end through their own buttons: their
// title bar has no close box, as a floating panel of kind 7 has none.
TEST_F(PF_WndTest, OnlyOrdinaryWindowsAndClosablePanelsHaveACloseBox)
{
    const struct {
        unsigned int kind;
        bool closeBox;
    } kCases[] = {{0, true}, {2, false}, {3, false}, {6, true}, {7, false}, {8, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), c.kind, &gone);
        const Qt::WindowFlags flags = Content(window)->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_EQ(static_cast<bool>(flags & Qt::WindowCloseButtonHint), c.closeBox);
        EXPECT_EQ(window->HasCloseBox(), c.closeBox);
        window->CloseWhenIdle();
        ProcessEvents();
        ASSERT_TRUE(gone);
    }
}

// What no window handles reaches the application object, which holds its
// message lock meanwhile (another thread cannot take it).
class LockProbeApp : public PF_App {
public:
    LockProbeApp() : PF_App("Zavo", nullptr, false) {}
    void HandleMessage(PF_Message* message) override
    {
        fCodes.push_back(message->fWhat);
        std::thread other([this] {
            if (fMessageLock->try_lock())
                fMessageLock->unlock();
            else
                ++fHeldElsewhere;
        });
        other.join();
    }
    std::vector<int> fCodes;
    int fHeldElsewhere = 0;
};

TEST_F(PF_WndTest, MessagesClimbToTheApplicationUnderItsMessageLock)
{
    LockProbeApp app;
    bool parentGone = false;
    auto* parent = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &parentGone);
    auto* child = new PF_Wnd("child", PF_Rect(0, 0, 49, 29), false, 2, parent);
    child->SendMessage(4711);
    parent->SendMessage(PF_MessageId::kDroppedMessage);
    EXPECT_EQ(app.fCodes, std::vector<int>{4711});
    EXPECT_EQ(app.fHeldElsewhere, 1);
    child->CloseWhenIdle();
    parent->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(parentGone);
}

TEST_F(PF_WndTest, AppActivationOnShowIsOffUntilAskedForAndTheShownWindowTakesTheKeyboard)
{
    bool firstGone = false, secondGone = false;
    auto* first = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &firstGone);
    EXPECT_FALSE(first->fActivateAppOnShow);
    first->Show();
    ProcessEvents();
    auto* second = new ProbeWnd(PF_Rect(120, 0, 219, 59), 0, &secondGone);
    second->fActivateAppOnShow = true;
    second->Show();
    ProcessEvents();
    EXPECT_TRUE(second->IsKeyWindow());
    EXPECT_FALSE(first->IsKeyWindow());
    second->CloseWhenIdle();
    first->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(firstGone && secondGone);
}

// Steps: 'e' enables full screen, 'd' disables it, 't' toggles.
TEST_F(PF_WndTest, FullScreenIsReachableOnlyWhileEnabled)
{
    const struct {
        const char* steps;
        unsigned int behaviour;
        bool fullScreen;
    } kCases[] = {
        {"", 0, false},     {"t", 0, false},    {"e", 128, false},  {"et", 128, true},
        {"ett", 128, false}, {"etd", 0, false}, {"etdt", 0, false}, {"etde", 128, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.steps);
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone, true);
        window->Show();
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 't')
                window->ToggleFullScreen();
            else
                window->EnableFullScreen(*step == 'e');
        }
        ProcessEvents();
        EXPECT_EQ(window->FullScreenBehaviour(), c.behaviour);
        EXPECT_EQ(window->IsFullScreen(), c.fullScreen);
        EXPECT_EQ(Content(window)->isFullScreen(), c.fullScreen);
        window->CloseWhenIdle();
        ProcessEvents();
        ASSERT_TRUE(gone);
    }
    PF_Wnd stateOnly;
    stateOnly.EnableFullScreen(true);
    stateOnly.ToggleFullScreen();
    EXPECT_EQ(stateOnly.FullScreenBehaviour(), 128u);
    EXPECT_FALSE(stateOnly.IsFullScreen());
}

TEST_F(PF_WndTest, AResizableWindowKeepsItsContentWithinItsLimits)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone, true);
    PF_Point minimum, maximum;
    window->GetMinMaxSize(&minimum, &maximum);
    EXPECT_EQ(XY(minimum), XY(PF_Point(64, 8)));
    EXPECT_EQ(XY(maximum), XY(PF_Point(8192, 8192)));
    window->Show();
    Content(window)->resize(10, 2);
    EXPECT_EQ(Content(window)->size(), QSize(64, 8));
    PF_Point point(5, 7);
    window->WndToScreen(point);
    EXPECT_EQ(XY(point), XY(PF_Point(window->GetLocation().x + 5, window->GetLocation().y + 7)));
    window->ScreenToWnd(point);
    EXPECT_EQ(XY(point), XY(PF_Point(5, 7)));
    window->CloseWhenIdle();
}

// A window laid out for a larger screen than the one it is on.
class RoomyWnd : public ProbeWnd {
public:
    using ProbeWnd::ProbeWnd;
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override
    {
        *minimum = PF_Point(3000, 2000);
        *maximum = PF_Point(8192, 8192);
    }
};

TEST_F(PF_WndTest, AMinimumLargerThanTheScreenIsLoweredToTheScreensRoom)
{
    bool gone = false;
    auto* window = new RoomyWnd(PF_Rect(0, 0, 99, 59), 0, &gone, true);
    window->Show();
    Content(window)->resize(10, 10);
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(Content(window)->width(), room.width());
    EXPECT_LE(Content(window)->height(), room.height());
    window->CloseWhenIdle();
}

// A stored size smaller than such a minimum comes back within the room too,
// not at the minimum, past the screen's edge.
TEST_F(PF_WndTest, AStoredSizeUnderAMinimumLargerThanTheScreenComesBackWithinTheRoom)
{
    PF_App app("Zavo", nullptr, false);
    app.fPrefs.Set("Roomy_shape", "100 100");
    bool gone = false;
    auto* window = new RoomyWnd(PF_Rect(0, 0, 99, 59), 0, &gone, true);
    window->fShapeKey = "Roomy";
    window->Show();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(Content(window)->width(), room.width());
    EXPECT_LE(Content(window)->height(), room.height());
    EXPECT_GE(Content(window)->width(), 100);
    window->fShapeKey = "";
    window->CloseWhenIdle();
    EXPECT_TRUE(gone);
}

// A view that wants a size of its own.
class SizedView : public PF_View {
public:
    PF_Point PreferredSize() override { return PF_Point(150, 70); }
};

TEST_F(PF_WndTest, AWindowOfOneLayerTakesTheSizeTheLayerLaysItselfOutTo)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(40, 30, 139, 89), 0, &gone, true);
    PF_Layer* layer = LayerOfSize(100, 60);
    layer->AddChild(new SizedView);
    window->AddLayer(layer);
    window->Show();
    const PF_Point before = window->GetLocation();
    window->DoLayout();
    EXPECT_EQ(Content(window)->size(), QSize(150, 70));
    EXPECT_EQ(XY(window->GetLocation()), XY(before)) << "the top edge stays";
    window->AddLayer(LayerOfSize(10, 10));
    window->DoLayout();
    EXPECT_EQ(Content(window)->size(), QSize(150, 70)) << "two layers: nothing to fit";
    window->CloseWhenIdle();
}

TEST_F(PF_WndTest, DoModalTakesItsAnswerWhilePanelsStayLive)
{
    bool panelGone = false, dialogGone = false;
    auto* panel = new ProbeWnd(PF_Rect(0, 0, 99, 59), 6, &panelGone);
    PF_Layer* layer = LayerOfSize(100, 60);
    auto* view = new ColourView(PF_Rect(0, 0, 99, 59), rgb_color {0, 255, 0, 255});
    layer->AddChild(view);
    panel->AddLayer(layer);
    panel->Show();
    auto* dialog = new ProbeWnd(PF_Rect(200, 0, 299, 59), 2, &dialogGone);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        Click(Content(panel), QPoint(10, 10));
        run.fEnd(-1007);
    }));
    EXPECT_EQ(dialog->DoModal(), -1007);
    EXPECT_EQ(view->fPresses.size(), 1u);
    EXPECT_TRUE(dialogGone) << "a modal run closes its window afterwards";
    panel->CloseWhenIdle();
}

// The desktop's close of a window under a modal run (its close box, the main
// window's ending the program) waits for the run: the window stays, and it
// closes when asked again afterwards.
TEST_F(PF_WndTest, AWindowUnderAModalRunRefusesTheDesktopsClose)
{
    bool ownerGone = false, dialogGone = false;
    auto* owner = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &ownerGone);
    owner->Show();
    auto* dialog = new ProbeWnd(PF_Rect(200, 0, 299, 59), 2, &dialogGone);
    bool goneDuringTheRun = true;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        QCloseEvent close;
        QApplication::sendEvent(Content(owner), &close);
        goneDuringTheRun = ownerGone;
        run.fEnd(1);
    }));
    EXPECT_EQ(dialog->DoModal(), 1);
    EXPECT_FALSE(goneDuringTheRun);
    EXPECT_TRUE(dialogGone);
    QCloseEvent close;
    QApplication::sendEvent(Content(owner), &close);
    EXPECT_TRUE(ownerGone) << "no run: the close goes through";
    ProcessEvents();
}

// Workers may take the lock of a modal run's owner while the run lasts,
// however deep the owner's events nest; afterwards the lock is as the run
// found it: held by the owner's running events, free when none runs.
TEST_F(PF_WndTest, AModalRunGivesUpItsOwnersLockOnlyWhileItRuns)
{
    auto* owner = new PF_Wnd("owner", PF_Rect(0, 0, 99, 59), false, 1, nullptr);
    owner->Show();
    const auto takenByAWorker = [owner] {
        bool taken = false;
        std::thread([&] {
            taken = owner->fWndLock->try_lock();
            if (taken)
                owner->fWndLock->unlock();
        }).join();
        return taken;
    };
    for (int depth : {0, 1, 2}) {
        SCOPED_TRACE("events running: " + std::to_string(depth));
        for (int level = 0; level < depth; ++level)
            owner->BeginEvent();
        auto* dialog = new PF_Wnd("dialog", PF_Rect(200, 0, 299, 59), false, 2, owner);
        bool takenDuringTheRun = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            takenDuringTheRun = takenByAWorker();
            run.fEnd(1);
        }));
        EXPECT_EQ(dialog->DoModal(), 1);
        EXPECT_TRUE(takenDuringTheRun);
        EXPECT_EQ(takenByAWorker(), depth == 0);
        for (int level = 0; level < depth; ++level)
            owner->EndEvent();
        EXPECT_TRUE(takenByAWorker()) << "free once the owner's events have ended";
    }
    owner->CloseWhenIdle();
}

// A focused view that logs its keys.
class KeyView : public PF_View {
public:
    bool AcceptsFocus() override { return true; }
    void OnKeyDown(int key, unsigned int modifiers, int plain) override
    {
        fLog.push_back("down " + std::to_string(key) + " " + std::to_string(modifiers) + " " + std::to_string(plain));
    }
    void OnKeyUp(int key, unsigned int, int) override { fLog.push_back("up " + std::to_string(key)); }
    std::vector<std::string> fLog;
};

TEST_F(PF_WndTest, KeysFromTheToolkitReachTheFocusedViewWithFrameworkCodes)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    PF_Layer* layer = LayerOfSize(100, 60);
    auto* view = new KeyView;
    layer->AddChild(view);
    window->AddLayer(layer);
    layer->SetFocus(view);
    window->Show();
    QWidget* content = Content(window);
    Key(content, Qt::Key_F1);
    Key(content, Qt::Key_F20);
    Key(content, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    Key(content, Qt::Key_Backtab, Qt::ShiftModifier);
    Key(content, Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("\xc3\xa4"));
    Key(content, 0x306e, Qt::NoModifier, QString::fromUtf8("\xe3\x81\xae"));
    // Held down: repeated presses, the releases between them dropped, one release at the end.
    Key(content, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    KeyUp(content, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    Key(content, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    KeyUp(content, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    Key(content, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    KeyUp(content, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(view->fLog, (std::vector<std::string> {"down -20 0 -20", "down -39 0 -39", "down -1 0 -1",
                                                     "down -3 1 -3", "down 228 0 228", "down 12398 0 12398",
                                                     "down 97 0 97", "down 97 0 97", "down 97 0 97", "up 97"}));
    window->CloseWhenIdle();
}

// A layer someone else owns (as menus are), that reports its detachment.
class OwnedLayer : public PF_Layer {
public:
    bool HasOwner() override { return true; }
    void DetachedFromWindow() override
    {
        PF_Layer::DetachedFromWindow();
        ++fDetaches;
    }
    int fDetaches = 0;
};

int VisibleWindows()
{
    int visible = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        visible += widget->isVisible() ? 1 : 0;
    return visible;
}

TEST_F(PF_WndTest, PopupLayersLiveInWindowsOfTheirOwnThatCloseBeforeTheirOwner)
{
    bool gone = false;
    auto* owner = new ProbeWnd(PF_Rect(100, 100, 299, 199), 0, &gone);
    owner->AddLayer(LayerOfSize(200, 100));
    owner->Show();
    OwnedLayer menu;
    menu.SetShape(60, 40);
    menu.SetLocation(20, 30);
    owner->AddLayer(&menu, true, true, false);
    ASSERT_NE(menu.Window(), nullptr);
    EXPECT_NE(menu.Window(), owner);
    EXPECT_EQ(menu.Window()->Kind(), 5u);
    EXPECT_EQ(menu.Frame().left, 0);
    EXPECT_EQ(menu.OwnerWindow(), owner);
    EXPECT_EQ(menu.HomeLocation().x, 20);
    auto* popupView = static_cast<QWidget*>(menu.Window()->fSystemWindow);
    EXPECT_EQ(popupView->geometry().topLeft(), QPoint(120, 130));
    EXPECT_TRUE(popupView->windowFlags() & Qt::Tool);
    EXPECT_EQ(VisibleWindows(), 2);

    // The pop-up keeps its place over its owner when the owner moves.
    owner->MoveTo(PF_Point(150, 120));
    ProcessEvents();
    EXPECT_EQ(popupView->geometry().topLeft(), QPoint(170, 150));

    // The owner goes while its pop-up is open: the pop-up window closes first
    // and leaves the layer to its owner.
    owner->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
    EXPECT_EQ(menu.Window(), nullptr);
    EXPECT_EQ(menu.OwnerWindow(), nullptr);
    EXPECT_EQ(menu.fDetaches, 1);
    EXPECT_EQ(VisibleWindows(), 0);
}

// A pop-up layer that takes the keys typed into its owner and closes itself
// at the first (as a pop-up dialog does at Return), noting whether its window
// still stood when the close was asked for.
class SelfClosingPopup : public OwnedLayer {
public:
    void OnKeyDown(int, unsigned int, int) override
    {
        PF_Wnd* own = Window();
        auto* view = static_cast<PFi_ContentView*>(own->fSystemWindow);
        OwnerWindow()->RemoveLayer(this);
        fWindowStoodThrough = view->Window() == own;
        fDepthThen = fWindowStoodThrough ? own->EventDepth() : -1;
        fView = view;
    }
    bool fWindowStoodThrough = false;
    int fDepthThen = 0;
    QPointer<PFi_ContentView> fView;
};

TEST_F(PF_WndTest, APopupClosedByAKeyItsOwnerHandsOnClosesWhenThatKeyHasReturned)
{
    bool gone = false;
    auto* owner = new ProbeWnd(PF_Rect(100, 100, 299, 199), 0, &gone);
    owner->AddLayer(LayerOfSize(200, 100));
    owner->Show();
    SelfClosingPopup popup;
    popup.SetShape(60, 40);
    owner->AddLayer(&popup, true, true, false);
    ASSERT_EQ(owner->PopupLayerCount(), 1);
    Key(Content(owner), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(popup.fWindowStoodThrough) << "the pop-up's window was deleted inside the key it was handling";
    EXPECT_EQ(popup.fDepthThen, 1);
    ASSERT_TRUE(popup.fView);
    EXPECT_EQ(popup.fView->Window(), nullptr) << "closed once the key returned";
    EXPECT_EQ(owner->PopupLayerCount(), 0);
    EXPECT_EQ(popup.Window(), nullptr);
    owner->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
}

// A menu that closes itself when Escape is let go, noting as the pop-up above
// does whether its window stood through the close.
class SelfClosingMenu : public SelfClosingPopup {
public:
    bool IsSubClassOf(const char* name) const override
    {
        return std::string(name) == "PF_Menu" || SelfClosingPopup::IsSubClassOf(name);
    }
    void OnKeyUp(int key, unsigned int modifiers, int rawKey) override
    {
        SelfClosingPopup::OnKeyDown(key, modifiers, rawKey);
    }
};

TEST_F(PF_WndTest, AMenuClosedByEscapeClosesWhenThatKeyHasReturned)
{
    bool gone = false;
    auto* owner = new ProbeWnd(PF_Rect(100, 100, 299, 199), 0, &gone);
    owner->AddLayer(LayerOfSize(200, 100));
    owner->Show();
    SelfClosingMenu menu;
    menu.SetShape(60, 40);
    owner->AddLayer(&menu, true, true, false);
    Key(Content(owner), Qt::Key_Escape);
    KeyUp(Content(owner), Qt::Key_Escape);
    EXPECT_TRUE(menu.fWindowStoodThrough) << "the menu's window was deleted inside the key it was handling";
    EXPECT_EQ(menu.fDepthThen, 1);
    ASSERT_TRUE(menu.fView);
    EXPECT_EQ(menu.fView->Window(), nullptr) << "closed once the key returned";
    EXPECT_EQ(owner->PopupLayerCount(), 0);
    owner->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
}

// A layer that counts the presses outside it.
class OutsideCountingLayer : public OwnedLayer {
public:
    void OnMouseDownOutside(PF_Point, int, unsigned int, PF_Message*) override { ++fOutside; }
    int fOutside = 0;
};

TEST_F(PF_WndTest, APressInAChildWindowIsAPressElsewhereForItsParentButNotForItsPopups)
{
    bool gone = false;
    auto* parent = new ProbeWnd(PF_Rect(100, 100, 299, 199), 0, &gone);
    OutsideCountingLayer content;
    content.SetShape(200, 100);
    auto* view = new ColourView(PF_Rect(0, 0, 99, 99), rgb_color {0, 0, 255, 255});
    content.AddChild(view);
    parent->AddLayer(&content);
    parent->Show();
    OutsideCountingLayer menu;
    menu.SetShape(60, 40);
    menu.SetLocation(120, 30);
    parent->AddLayer(&menu, true, true, false);
    auto* child = new PF_Wnd("child", PF_Rect(400, 100, 499, 199), false, 6, parent);
    child->AddLayer(LayerOfSize(100, 100));
    child->Show();

    Click(Content(parent), QPoint(35, 25));
    const int menuOutsideBefore = menu.fOutside;
    Click(Content(child), QPoint(10, 10));
    EXPECT_EQ(content.fOutside, 1);
    EXPECT_EQ(menu.fOutside, menuOutsideBefore);  // the menu stays open
    Click(Content(parent), QPoint(35, 25));  // at once, at the same place: not a double click
    EXPECT_EQ(view->fDoubleClicks, (std::vector<bool> {false, false}));

    // A window over the pop-up's window leaves the pop-up open too.
    const int menuOutsideNow = menu.fOutside;
    auto* overMenu = new PF_Wnd("over the menu", PF_Rect(400, 300, 499, 399), false, 6, menu.Window());
    overMenu->AddLayer(LayerOfSize(100, 100));
    overMenu->Show();
    Click(Content(overMenu), QPoint(10, 10));
    EXPECT_EQ(menu.fOutside, menuOutsideNow);
    parent->RemoveLayer(&menu);
    parent->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
}

// A pop-up that leaves its own window other than through its owner (taken
// out there, or its window closed by the desktop) is no longer the owner's:
// the owner's presses no longer reach it, and its window goes.
TEST_F(PF_WndTest, APopupThatLeavesItsOwnWindowIsNoLongerItsOwners)
{
    const std::vector<std::pair<const char*, std::function<void(PF_Wnd*, PF_Layer*)>>> ways = {
        {"taken out of its window", [](PF_Wnd* own, PF_Layer* popup) { own->RemoveLayer(popup); }},
        {"its window closed by the desktop", [](PF_Wnd* own, PF_Layer*) { Content(own)->close(); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        bool gone = false;
        auto* owner = new ProbeWnd(PF_Rect(100, 100, 299, 199), 0, &gone);
        owner->AddLayer(LayerOfSize(200, 100));
        owner->Show();
        OutsideCountingLayer popup;
        popup.SetShape(60, 40);
        popup.SetLocation(120, 30);
        owner->AddLayer(&popup, true, true, false);
        QPointer<PFi_ContentView> popupView(static_cast<PFi_ContentView*>(popup.Window()->fSystemWindow));
        leave(popup.Window(), &popup);
        ProcessEvents();
        EXPECT_EQ(owner->PopupLayerCount(), 0);
        EXPECT_EQ(popup.OwnerWindow(), nullptr);
        EXPECT_FALSE(popup.HasOwnWindow());
        EXPECT_TRUE(!popupView || !popupView->Window()) << "the emptied pop-up window closes";
        const int outside = popup.fOutside;
        Click(Content(owner), QPoint(10, 10));
        EXPECT_EQ(popup.fOutside, outside);
        owner->CloseWhenIdle();
        ProcessEvents();
        EXPECT_TRUE(gone);
    }
}

// A press that finds its layer under a layer that does not cover it ends
// there, even when the layer's view takes its layer out of the window (a
// panel closed by its own button): the layer below hears nothing.
TEST_F(PF_WndTest, APressEndsAtTheFirstLayerUnderItEvenWhenThatLayerLeaves)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    PF_Layer* bottom = LayerOfSize(100, 60);
    auto* bottomView = new ColourView(PF_Rect(0, 0, 99, 59), rgb_color {0, 0, 0, 255});
    bottom->AddChild(bottomView);
    window->AddLayer(bottom);
    OwnedLayer leaving;
    leaving.SetShape(100, 60);
    auto* leavingView = new ColourView(PF_Rect(0, 0, 99, 59), rgb_color {0, 255, 0, 255});
    leaving.AddChild(leavingView);
    window->AddLayer(&leaving);
    window->AddLayer(LayerOfSize(10, 10));  // on top, away from the press
    window->Show();
    leavingView->fOnPress = [&] { window->RemoveLayer(&leaving); };
    Click(Content(window), QPoint(50, 30));
    EXPECT_EQ(leavingView->fPresses.size(), 1u);
    EXPECT_TRUE(bottomView->fPresses.empty());
    EXPECT_EQ(window->LayerCount(), 2);
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
}

// A layer that counts its resizes, and may run something in one.
class ResizeCountingLayer : public OwnedLayer {
public:
    void OnResize(PF_Point oldSize, PF_Point newSize) override
    {
        ++fResizes;
        PF_Layer::OnResize(oldSize, newSize);
        if (fOnResize)
            fOnResize();
    }
    int fResizes = 0;
    std::function<void()> fOnResize;
};

TEST_F(PF_WndTest, ALayerTakenOutByAnotherLayersResizeHearsNoResize)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    ResizeCountingLayer bottom, top;
    bottom.SetShape(100, 60);
    top.SetShape(20, 20);
    window->AddLayer(&bottom);
    window->AddLayer(&top);
    window->Show();
    bottom.fOnResize = [&] { window->RemoveLayer(&top); };
    window->OnResize(PF_Point(100, 60), PF_Point(120, 80));
    EXPECT_EQ(bottom.fResizes, 1);
    EXPECT_EQ(top.fResizes, 0);
    EXPECT_EQ(window->LayerCount(), 1);
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
}

// Presses at the two ends of the int range lie far apart, not one unit apart.
TEST_F(PF_WndTest, PressesAtTheEndsOfTheIntRangeAreNoDoubleClick)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 99, 59), 0, &gone);
    window->AddLayer(LayerOfSize(100, 60));
    window->Show();
    const PF_Point ends[] = {PF_Point(INT_MAX, INT_MAX), PF_Point(INT_MIN, INT_MIN)};
    std::vector<bool> downs, ups;
    for (int i = 0; i < 2; ++i) {  // each released at the other end
        PF_Message down, up;
        down.Set("doubleclick", true);
        window->OnMouseDown(ends[i], 1, 0, &down);
        downs.push_back(down.GetBool("doubleclick"));
        window->OnMouseUp(ends[1 - i], 1, 0, &up);
        ups.push_back(up.GetBool("doubleclick"));
    }
    EXPECT_EQ(downs, (std::vector<bool> {false, false}));
    EXPECT_EQ(ups, (std::vector<bool> {false, false}));
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(gone);
}

// The pixel scale comes from the toolkit window: at a scale factor of 2 the
// layers' images have twice the pixels each way.
class PF_WndScaledTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        setenv("QT_SCALE_FACTOR", "2", 1);
        PF_QtApplicationTest::SetUp();
    }
    void TearDown() override
    {
        PF_QtApplicationTest::TearDown();
        unsetenv("QT_SCALE_FACTOR");
    }
};

TEST_F(PF_WndScaledTest, ALayerAtScale2HasAnImageOfTwiceItsSize)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(0, 0, 149, 99), 0, &gone);
    PF_Layer* layer = LayerOfSize(100, 50);
    auto* red = new ColourView(PF_Rect(10, 10, 29, 19), rgb_color {255, 0, 0, 255});
    layer->AddChild(red);
    window->AddLayer(layer);
    window->Show();
    ASSERT_EQ(window->PixelScale(), 2);
    EXPECT_EQ(layer->Image().fWidth, 200);
    EXPECT_EQ(layer->Image().fHeight, 100);
    EXPECT_EQ(layer->Width(), 100);
    EXPECT_EQ(PixelAt(Content(window), 12, 12), (PF_TestPixel {255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(Content(window), 31, 12), (PF_TestPixel {255, 207, 207, 207}));
    window->CloseWhenIdle();
}

// Two screens side by side, the right one at twice the pixel density. The
// screen list is read when the application is made, so it is written first.
class PF_WndTwoScreensTest : public PF_QtApplicationTest {
protected:
    virtual const char* ScreenList() const
    {
        return R"({"screens": [
            {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "dpr": 1},
            {"name": "two", "x": 800, "y": 0, "width": 800, "height": 600, "dpr": 2}]})";
    }
    void SetUp() override
    {
        fScreens = std::make_unique<PF_OffscreenScreens>(ScreenList());
        PF_QtApplicationTest::SetUp();
    }
    void TearDown() override
    {
        PF_QtApplicationTest::TearDown();
        fScreens.reset();
    }
    std::unique_ptr<PF_OffscreenScreens> fScreens;
};

// A view that draws itself whenever its layer shows it.
class RedrawnView : public ColourView {
public:
    using ColourView::ColourView;
    void OnDraw() override { Paint(); }
};

TEST_F(PF_WndTwoScreensTest, MovingToAScreenOfAnotherScaleMakesTheLayerImagesAgain)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the offscreen platform took no screen list";
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(100, 100, 249, 199), 0, &gone);
    PF_Layer* layer = LayerOfSize(100, 50);
    layer->AddChild(new RedrawnView(PF_Rect(10, 10, 29, 19), rgb_color {255, 0, 0, 255}));
    window->AddLayer(layer);
    window->Show();
    ProcessEvents();
    ASSERT_EQ(window->PixelScale(), 1);
    EXPECT_EQ(layer->Image().fWidth, 100);

    const struct {
        int x;
        int scale;
    } kMoves[] = {{900, 2}, {920, 2}, {100, 1}};
    for (const auto& move : kMoves) {
        SCOPED_TRACE(move.x);
        Content(window)->move(move.x, 100);
        ProcessEvents();
        Content(window)->repaint();
        ASSERT_EQ(window->PixelScale(), move.scale);
        EXPECT_EQ(layer->Image().fWidth, 100 * move.scale);
        EXPECT_EQ(layer->Image().fHeight, 50 * move.scale);
        EXPECT_EQ(PixelAt(Content(window), 12, 12), (PF_TestPixel {255, 255, 0, 0}));
        EXPECT_EQ(PixelAt(Content(window), 31, 12), (PF_TestPixel {255, 207, 207, 207}));
    }
    window->CloseWhenIdle();
}

TEST_F(PF_WndTwoScreensTest, AWindowCentresOnTheScreenThatShowsItsParent)
{
    bool gone = false;
    auto* parent = new ProbeWnd(PF_Rect(900, 100, 1099, 199), 0, &gone);
    parent->Show();
    auto* child = new PF_Wnd("child", PF_Rect(0, 0, 99, 59), false, 2, parent);
    child->CenterOnParentScreen(false);
    PFScreenInfo second;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(1, &second));
    const PF_Rect& a = second.visibleFrame;
    EXPECT_EQ(XY(child->GetLocation()), XY(PF_Point(a.left + (a.right - a.left) / 2 - 50, a.top + (a.bottom - a.top) / 2 - 30)));
    EXPECT_GE(child->GetLocation().x, 800);
    child->CloseWhenIdle();
    parent->CloseWhenIdle();
}

// The main screen (the platform makes the screen whose name sorts first the
// main one) on the right of a second one: the desktop's origin lies on the
// second screen, ours at the main screen's top left.
class PF_WndMainScreenOnTheRightTest : public PF_WndTwoScreensTest {
protected:
    const char* ScreenList() const override
    {
        return R"({"screens": [
            {"name": "main", "x": 800, "y": 0, "width": 800, "height": 600, "dpr": 1},
            {"name": "side", "x": 0, "y": 0, "width": 800, "height": 600, "dpr": 1}]})";
    }
};

// A stored location is a place on our screens: it comes back on the screen
// that holds it, and one that no screen holds is centred on the main screen.
TEST_F(PF_WndMainScreenOnTheRightTest, AStoredLocationComesBackOnTheScreenThatHoldsIt)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the offscreen platform took no screen list";
    PF_App app("Zavo", nullptr, false);
    PFScreenInfo main;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &main));
    ASSERT_TRUE(main.isMain);
    const PF_Rect& a = main.visibleFrame;
    const PF_Point centred(a.left + (a.right - a.left) / 2 - 60, a.top + (a.bottom - a.top) / 2 - 45);
    const struct {
        const char* stored;
        PF_Point location;
        const char* screen;
    } cases[] = {
        {"30 40", PF_Point(30, 40), "main"},
        {"-500 40", PF_Point(-500, 40), "side"},
        {"1000 40", centred, "main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        app.fPrefs.Set("Probe_location", c.stored);
        bool gone = false;
        auto* window = new ProbeWnd(PF_Rect(10, 20, 129, 109), 0, &gone);
        window->fLocationKey = "Probe";
        window->Show();
        EXPECT_EQ(XY(window->GetLocation()), XY(c.location));
        const QScreen* shown = QGuiApplication::screenAt(Content(window)->geometry().center());
        EXPECT_EQ(shown ? shown->name().toStdString() : "none", c.screen);
        window->fLocationKey = "";
        window->CloseWhenIdle();
        ASSERT_TRUE(gone);
    }
}

// File notices from workers go to the input-device window: one that goes
// is that window no longer, or a notice would be posted to freed memory.
TEST_F(PF_WndTest, AWindowThatGoesIsNoLongerTheInputDeviceWindow)
{
    bool gone = false;
    auto* window = new ProbeWnd(PF_Rect(10, 20, 129, 109), 0, &gone);
    window->Show();
    PF_App::gInputDeviceWnd = window;
    window->CloseWhenIdle();
    ASSERT_TRUE(gone);
    EXPECT_EQ(PF_App::gInputDeviceWnd.load(), nullptr);
    PF_App::gInputDeviceWnd = nullptr;
}

}  // namespace

namespace {

// An owner window whose memory, once it is deleted, is kept and cleared: a
// call that still reaches it shows as a byte written there.
class KeptOwnerWnd : public ProbeWnd {
public:
    using ProbeWnd::ProbeWnd;
    static void* operator new(size_t size)
    {
        sBlock = ::operator new(size);
        sSize = size;
        return sBlock;
    }
    static void operator delete(void* block, size_t size) { std::memset(block, 0, size); }
    static bool UntouchedSinceGone()
    {
        const auto* bytes = static_cast<const unsigned char*>(sBlock);
        return std::all_of(bytes, bytes + sSize, [](unsigned char byte) { return byte == 0; });
    }
    static void Release() { ::operator delete(sBlock); }
    static inline void* sBlock = nullptr;
    static inline size_t sSize = 0;
};

// A panel whose close hook closes the window it stands on.
class ClosesOwnerOnCloseWnd : public PF_Wnd {
public:
    explicit ClosesOwnerOnCloseWnd(PF_Wnd* owner) : PF_Wnd("panel", PF_Rect(10, 10, 109, 69), false, 6, owner) {}
    void OnClose() override { ParentWnd()->CloseWhenIdle(); }
};

}  // namespace

// A press in a panel closes the panel and the window under it, which waits
// for the panel's event; the panel's close hook closes that window again,
// now at once. The waiting close is then not carried out on the window gone.
TEST_F(PF_WndTest, AnOwnerClosedByItsPanelsCloseHookIsNotClosedAgainOnceGone)
{
    bool ownerGone = false;
    auto* owner = new KeptOwnerWnd(PF_Rect(100, 100, 299, 199), 0, &ownerGone);
    owner->AddLayer(LayerOfSize(200, 100));
    owner->Show();
    auto* panel = new ClosesOwnerOnCloseWnd(owner);
    PF_Layer* layer = LayerOfSize(100, 60);
    auto* view = new ColourView(PF_Rect(0, 0, 99, 59), rgb_color {0, 0, 0, 255});
    layer->AddChild(view);
    panel->AddLayer(layer);
    panel->Show();
    QPointer<QWidget> panelContent(Content(panel));
    view->fOnPress = [&] {
        owner->CloseWhenIdle();
        panel->CloseWhenIdle();
    };
    Press(panelContent, QPoint(10, 10));
    ProcessEvents();
    EXPECT_TRUE(ownerGone);
    EXPECT_TRUE(KeptOwnerWnd::UntouchedSinceGone());
    EXPECT_TRUE(!panelContent || !static_cast<PFi_ContentView*>(panelContent.data())->Window());
    KeptOwnerWnd::Release();
}
