// Pen, wheel, gesture and touch input of the toolkit reach the framework view
// under the point. The X server gives no gestures and no touches, so the
// test sends the toolkit's events itself.
#include "pf_wnd.h"

#include "pf_app.h"
#include "pf_colorswatch.h"
#include "pf_cursor.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_tooltip.h"
#include "pf_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes what reaches it as one line each.
class InputView : public PF_View {
public:
    InputView()
    {
        MoveTo(10, 10);
        SetShape(80, 40);
    }
    void OnMouseDown(PF_Point where, int button, unsigned int, PF_Message* details) override
    {
        Note("down", where, details, button);
        fDoubleClicks.push_back(details->GetBool("doubleclick"));
    }
    void OnMouseMove(PF_Point where, unsigned int, PF_Message* details) override
    {
        int button = 0;
        details->Get("button", &button);
        Note("move", where, details, button);
    }
    void OnMouseUp(PF_Point where, int button, unsigned int, PF_Message* details) override
    {
        Note("up", where, details, button);
    }
    void OnMouseWheel(float distance, PF_Point where, unsigned int, PF_Message* details) override
    {
        bool trackpad = false;
        details->Get("trackpadEvent", &trackpad);
        fLines.push_back("wheel " + std::to_string(static_cast<int>(distance * 10)) + " " +
                         std::to_string(where.x) + " " + (trackpad ? "trackpad" : "wheel"));
    }
    void OnGestureMagnification(float m, PF_Point where, unsigned int, PF_Message*) override
    {
        fLines.push_back("pinch " + std::to_string(static_cast<int>(m * 100)) + " " + std::to_string(where.x));
    }
    void OnGestureRotation(float degrees, PF_Point, unsigned int, PF_Message*) override
    {
        fLines.push_back("turn " + std::to_string(static_cast<int>(degrees)));
    }
    void OnGestureSmartMagnify(PF_Point, unsigned int, PF_Message*) override { fLines.push_back("double tap"); }
    void OnMouseExitedWnd() override { fLines.push_back("exited"); }
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat != -1016)
            return;
        int count = 0, touching = 0, state = 0, id = -1;
        message->Get("FingerCount", &count);
        message->Get("FingersTouching", &touching);
        message->Get("TouchState_1", &state);
        message->Get("FingerID_1", &id);
        fLines.push_back(std::string("touch ") + message->GetString("DeviceType").Buffer() + " " + std::to_string(count) + " " +
                         std::to_string(touching) + " " + std::to_string(state) + " " + std::to_string(id) +
                         (message->GetBool("TouchCancelled") ? " cancelled" : ""));
    }
    void Note(const char* name, PF_Point where, PF_Message* details, int button)
    {
        float pressure = 0;
        bool eraser = false;
        details->Get("pressure", &pressure);
        details->Get("eraser", &eraser);
        fLines.push_back(std::string(name) + " " + std::to_string(where.x) + " " + std::to_string(where.y) + " " +
                         std::to_string(static_cast<int>(pressure * 100)) + (eraser ? " eraser" : "") +
                         (button ? " button " + std::to_string(button) : ""));
    }
    std::vector<std::string> fLines;
    std::vector<bool> fDoubleClicks;  // of each press
};

class PF_ContentViewInputTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fWindow = new PF_Wnd("input", PF_Rect(0, 0, 99, 59), false, 0, nullptr);
        auto* layer = new PF_Layer(15);
        layer->SetShape(100, 60);
        fView = new InputView;
        layer->AddChild(fView);
        fWindow->AddLayer(layer);
        fWindow->Show();
    }
    void TearDown() override
    {
        fWindow->CloseWhenIdle();
        ProcessEvents();
        PF_QtApplicationTest::TearDown();
    }
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }
    // The path of a 16 by 16 black picture, for a cursor of its own.
    std::string CursorPicture(const char* name)
    {
        const std::string path = At(name);
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }
    void Deliver(QEvent* event) { QCoreApplication::sendEvent(Content(), event); }

    PF_Wnd* fWindow = nullptr;
    InputView* fView = nullptr;
};

}  // namespace

// A pen's pressure and its eraser end arrive with the press, moves and
// release; a pen drag names its button as a mouse drag does, and a
// Control-tap (Meta here) is a secondary click up to its release.
TEST_F(PF_ContentViewInputTest, APenBringsPressureAndItsEraser)
{
    const QPointingDevice pen("pen", 11, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    const QPointingDevice eraser("eraser", 12, QInputDevice::DeviceType::Stylus,
                                 QPointingDevice::PointerType::Eraser,
                                 QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    const struct {
        QEvent::Type type;
        const QPointingDevice* device;
        QPointF at;
        qreal pressure;
        Qt::KeyboardModifiers modifiers;
        const char* line;
    } cases[] = {
        {QEvent::TabletPress, &pen, {20, 15}, 0.2, Qt::NoModifier, "down 10 5 20 button 1"},
        {QEvent::TabletMove, &pen, {25, 15}, 0.9, Qt::NoModifier, "move 15 5 90 button 1"},
        {QEvent::TabletRelease, &pen, {25, 15}, 0.0, Qt::NoModifier, "up 15 5 0 button 1"},
        {QEvent::TabletPress, &eraser, {30, 20}, 0.5, Qt::NoModifier, "down 20 10 50 eraser button 1"},
        {QEvent::TabletRelease, &eraser, {30, 20}, 0.0, Qt::NoModifier, "up 20 10 0 eraser button 1"},
        {QEvent::TabletPress, &pen, {20, 15}, 0.4, Qt::MetaModifier, "down 10 5 40 button 2"},
        {QEvent::TabletMove, &pen, {22, 15}, 0.4, Qt::MetaModifier, "move 12 5 40 button 1"},
        {QEvent::TabletRelease, &pen, {22, 15}, 0.0, Qt::NoModifier, "up 12 5 0 button 2"},
        // A driver's pressure out of range, or none at all, stays within 0 to 1.
        {QEvent::TabletPress, &pen, {20, 15}, 1.7, Qt::NoModifier, "down 10 5 100 button 1"},
        {QEvent::TabletMove, &pen, {21, 15}, -0.3, Qt::NoModifier, "move 11 5 0 button 1"},
        {QEvent::TabletMove, &pen, {22, 15}, std::nan(""), Qt::NoModifier, "move 12 5 0 button 1"},
        {QEvent::TabletRelease, &pen, {22, 15}, 0.0, Qt::NoModifier, "up 12 5 0 button 1"},
    };
    for (const auto& c : cases) {
        QTabletEvent event(c.type, c.device, c.at, c.at, c.pressure, 0, 0, 0, 0, 0, c.modifiers, Qt::LeftButton,
                           c.type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        Deliver(&event);
        ASSERT_FALSE(fView->fLines.empty());
        EXPECT_EQ(fView->fLines.back(), c.line);
    }
}

// A pen's side buttons press the mouse's buttons, and only the tip's second
// tap in a row makes a double click, as only the mouse's primary button does.
TEST_F(PF_ContentViewInputTest, APensSideButtonsAreTheMousesButtons)
{
    const QPointingDevice pen("pen", 11, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const struct {
        Qt::MouseButton button;
        const char* down;
        const char* up;
        bool secondTapIsDouble;
    } cases[] = {
        {Qt::LeftButton, "down 10 5 50 button 1", "up 10 5 0 button 1", true},
        {Qt::RightButton, "down 10 5 50 button 2", "up 10 5 0 button 2", false},
        {Qt::MiddleButton, "down 10 5 50 button 4", "up 10 5 0 button 4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.down);
        fView->fDoubleClicks.clear();
        for (int tap = 0; tap < 2; ++tap) {
            const QPointF at(20, 15);
            QTabletEvent press(QEvent::TabletPress, &pen, at, at, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, c.button, c.button);
            Deliver(&press);
            ASSERT_FALSE(fView->fLines.empty());
            EXPECT_EQ(fView->fLines.back(), c.down);
            QTabletEvent release(QEvent::TabletRelease, &pen, at, at, 0.0, 0, 0, 0, 0, 0, Qt::NoModifier, c.button,
                                 Qt::NoButton);
            Deliver(&release);
            EXPECT_EQ(fView->fLines.back(), c.up);
        }
        EXPECT_EQ(fView->fDoubleClicks, (std::vector<bool> {false, c.secondTapIsDouble}));
    }
}

// A Control-click (Meta here) is a secondary click from its press to its
// release, whichever key is let go first; a plain click stays primary when
// the key is pressed before the release.
TEST_F(PF_ContentViewInputTest, AClickReleasesTheButtonItPressed)
{
    const struct {
        Qt::KeyboardModifiers atPress, atRelease;
        const char* up;
    } cases[] = {
        {Qt::MetaModifier, Qt::NoModifier, "up 10 5 0 button 2"},
        {Qt::NoModifier, Qt::MetaModifier, "up 10 5 0 button 1"},
        {Qt::MetaModifier, Qt::MetaModifier, "up 10 5 0 button 2"},
    };
    for (const auto& c : cases) {
        const QPointF at(20, 15);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, c.atPress);
        Deliver(&press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton, c.atRelease);
        Deliver(&release);
        ASSERT_FALSE(fView->fLines.empty());
        EXPECT_EQ(fView->fLines.back(), c.up) << int(c.atPress) << " " << int(c.atRelease);
    }
}

// A drag the toolkit reports far past the window's edge, or at no place at
// all (NaN), reaches the pressed view on the side it left by (NaN: outside,
// to the left), not wrapped round to the other end of the int range.
TEST_F(PF_ContentViewInputTest, ADragFarPastTheWindowsEdgeStaysOnItsSide)
{
    const struct {
        double x;
        const char* move;
    } cases[] = {
        {1e12, "move 1"}, {3e9, "move 1"}, {-1e12, "move -"}, {-3e9, "move -"}, {std::nan(""), "move -"},
    };
    const QPointF at(20, 15);
    for (const auto& c : cases) {
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        Deliver(&press);
        const QPointF far(c.x, 15);
        QMouseEvent drag(QEvent::MouseMove, far, far, far, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        Deliver(&drag);
        ASSERT_FALSE(fView->fLines.empty());
        EXPECT_EQ(fView->fLines.back().rfind(c.move, 0), 0u) << c.x << ": " << fView->fLines.back();
        QMouseEvent release(QEvent::MouseButtonRelease, far, far, far, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        Deliver(&release);
    }
}

// The pointer leaving the window reaches the views of its layers, as the
// tab bar's and the timeline's hover marks need to let go.
TEST_F(PF_ContentViewInputTest, LeavingTheWindowReachesItsViews)
{
    QEvent leave(QEvent::Leave);
    Deliver(&leave);
    ASSERT_FALSE(fView->fLines.empty());
    EXPECT_EQ(fView->fLines.back(), "exited");
}

// Wheel steps are 120ths; the trackpad says so with pixel deltas; with Alt
// held the toolkit's step on x is the wheel's step; a scroll's end with no
// step is heard by no view.
TEST_F(PF_ContentViewInputTest, WheelStepsAndTrackpads)
{
    const struct {
        QPoint pixels, angle;
        Qt::KeyboardModifiers modifiers;
        const char* line;
    } cases[] = {
        {{}, {0, 360}, Qt::NoModifier, "wheel 30 10 wheel"},
        {{}, {0, -120}, Qt::NoModifier, "wheel -10 10 wheel"},
        {{0, 6}, {0, 12}, Qt::NoModifier, "wheel 1 10 trackpad"},
        {{}, {240, 0}, Qt::AltModifier, "wheel 20 10 wheel"},
    };
    for (const auto& c : cases) {
        QWheelEvent event(QPointF(20, 15), QPointF(20, 15), c.pixels, c.angle, Qt::NoButton, c.modifiers,
                          Qt::NoScrollPhase, false);
        Deliver(&event);
        ASSERT_FALSE(fView->fLines.empty());
        EXPECT_EQ(fView->fLines.back(), c.line);
    }
    const size_t heard = fView->fLines.size();
    QWheelEvent still(QPointF(20, 15), QPointF(20, 15), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollEnd, false);
    Deliver(&still);
    EXPECT_EQ(fView->fLines.size(), heard) << "the end of a trackpad scroll moves nothing";
}

TEST_F(PF_ContentViewInputTest, GesturesReachTheViewUnderThem)
{
    const struct {
        Qt::NativeGestureType type;
        qreal value;
        const char* line;
    } cases[] = {
        {Qt::ZoomNativeGesture, 0.25, "pinch 25 15"},
        {Qt::ZoomNativeGesture, -2.0, "pinch -200 15"},
        {Qt::RotateNativeGesture, 35.0, "turn 35"},
        {Qt::SmartZoomNativeGesture, 1.0, "double tap"},
    };
    for (const auto& c : cases) {
        QNativeGestureEvent event(c.type, QPointingDevice::primaryPointingDevice(), 2, QPointF(25, 15),
                                  QPointF(25, 15), QPointF(25, 15), c.value, QPointF());
        Deliver(&event);
        ASSERT_FALSE(fView->fLines.empty());
        EXPECT_EQ(fView->fLines.back(), c.line);
    }
    const size_t before = fView->fLines.size();
    QNativeGestureEvent outside(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(95, 55),
                                QPointF(95, 55), QPointF(95, 55), 0.5, QPointF());
    Deliver(&outside);
    EXPECT_EQ(fView->fLines.size(), before);
}

// A pinch or turn that moves by nothing, or by no number at all (a driver's
// NaN or infinity), never reaches the views: a zoom of NaN would stick.
TEST_F(PF_ContentViewInputTest, AGestureWithoutAFiniteAmountReachesNoView)
{
    const struct {
        Qt::NativeGestureType type;
        qreal value;
    } cases[] = {
        {Qt::ZoomNativeGesture, std::nan("")},
        {Qt::ZoomNativeGesture, INFINITY},
        {Qt::RotateNativeGesture, -INFINITY},
        {Qt::RotateNativeGesture, std::nan("")},
        {Qt::ZoomNativeGesture, 1e-9},
    };
    for (const auto& c : cases) {
        const size_t before = fView->fLines.size();
        QNativeGestureEvent event(c.type, QPointingDevice::primaryPointingDevice(), 2, QPointF(25, 15),
                                  QPointF(25, 15), QPointF(25, 15), c.value, QPointF());
        Deliver(&event);
        EXPECT_EQ(fView->fLines.size(), before) << c.value;
    }
}

// Touch frames become the framework's touch notices, finger by finger.
TEST_F(PF_ContentViewInputTest, TouchesBecomeTouchFrames)
{
    const QPointingDevice pad("pad", 21, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                              QInputDevice::Capability::Position | QInputDevice::Capability::NormalizedPosition, 5,
                              0);
    const QPointingDevice screen("screen", 22, QInputDevice::DeviceType::TouchScreen,
                                 QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    const struct {
        QEvent::Type type;
        const QPointingDevice* device;
        QEventPoint::State second;
        const char* line;
    } cases[] = {
        {QEvent::TouchBegin, &pad, QEventPoint::State::Pressed, "touch Wacom Multitouch 2 2 1 8"},
        {QEvent::TouchUpdate, &pad, QEventPoint::State::Updated, "touch Wacom Multitouch 2 2 2 8"},
        {QEvent::TouchEnd, &pad, QEventPoint::State::Released, "touch Wacom Multitouch 2 1 3 8"},
        {QEvent::TouchBegin, &screen, QEventPoint::State::Pressed, "touch Screen Multitouch 2 2 1 8"},
    };
    for (const auto& c : cases) {
        const QList<QEventPoint> points = {
            QEventPoint(7, QEventPoint::State::Stationary, QPointF(20, 15), QPointF(20, 15)),
            QEventPoint(8, c.second, QPointF(40, 15), QPointF(40, 15)),
        };
        QTouchEvent event(c.type, c.device, Qt::NoModifier, points);
        Deliver(&event);
        ASSERT_FALSE(fView->fLines.empty());
        EXPECT_EQ(fView->fLines.back(), c.line);
    }
}

// A sequence the system cancels names no fingers: the view its touches went
// to hears that none touch any more, once; with none under way nothing is sent.
TEST_F(PF_ContentViewInputTest, ACancelledTouchTellsItsViewThatNoFingerTouches)
{
    const QPointingDevice pad("pad", 24, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                              QInputDevice::Capability::Position | QInputDevice::Capability::NormalizedPosition, 5,
                              0);
    const QList<QEventPoint> points = {QEventPoint(1, QEventPoint::State::Pressed, QPointF(20, 15), QPointF(20, 15))};
    QTouchEvent touch(QEvent::TouchBegin, &pad, Qt::NoModifier, points);
    Deliver(&touch);
    for (int i = 0; i < 2; ++i) {
        QTouchEvent cancel(QEvent::TouchCancel, &pad, Qt::NoModifier, QList<QEventPoint>());
        Deliver(&cancel);
    }
    ASSERT_GE(fView->fLines.size(), 2u);
    EXPECT_EQ(fView->fLines[fView->fLines.size() - 2], "touch Wacom Multitouch 1 1 0 -1");
    EXPECT_EQ(fView->fLines.back(), "touch Wacom Multitouch 0 0 0 -1 cancelled");
}

// The keys held during a touch become the window's latest modifiers, as a
// pointer's do: a tool asked about the touch reads them there, and a modifier
// pressed alone since the last move reaches the window no other way.
TEST_F(PF_ContentViewInputTest, ATouchTellsTheWindowWhichKeysAreHeld)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 15), QPointF(20, 15), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    Deliver(&move);
    ASSERT_EQ(fWindow->LastModifiers(), 0u);
    const QPointingDevice pad("pad", 23, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                              QInputDevice::Capability::Position | QInputDevice::Capability::NormalizedPosition, 5,
                              0);
    const QList<QEventPoint> points = {QEventPoint(1, QEventPoint::State::Pressed, QPointF(20, 15), QPointF(20, 15))};
    QTouchEvent touch(QEvent::TouchBegin, &pad, Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier, points);
    Deliver(&touch);
    EXPECT_EQ(fWindow->LastModifiers(), PF_Modifier::Shift | PF_Modifier::Option | PF_Modifier::Meta);
}

namespace {

// A view that logs the gestures reaching it under its name.
class GestureLog : public PF_View {
public:
    GestureLog(const char* name, std::vector<std::string>& log, PF_Rect frame) : fName(name), fLog(log)
    {
        MoveTo(frame.left, frame.top);
        SetShape(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    void OnGestureMagnification(float, PF_Point where, unsigned int, PF_Message*) override
    {
        fLog.push_back(fName + " pinch " + std::to_string(where.x));
    }
    void OnGestureRotation(float, PF_Point, unsigned int, PF_Message*) override { fLog.push_back(fName + " turn"); }
    void OnGestureSmartMagnify(PF_Point, unsigned int, PF_Message*) override { fLog.push_back(fName + " tap"); }

private:
    std::string fName;
    std::vector<std::string>& fLog;
};

}  // namespace

// Two overlapping children of a panel: a gesture over both reaches each (the
// first added first) and then the panel; one over the panel alone, the panel.
TEST_F(PF_ContentViewInputTest, GesturesReachEveryViewUnderThePointerAndThenItsAncestors)
{
    std::vector<std::string> log;
    auto* panel = new GestureLog("panel", log, PF_Rect(0, 0, 79, 39));
    panel->AddChild(new GestureLog("a", log, PF_Rect(0, 0, 29, 29)));
    panel->AddChild(new GestureLog("b", log, PF_Rect(10, 0, 39, 29)));
    fView->AddChild(panel);
    const struct {
        Qt::NativeGestureType type;
        QPointF at;
        std::vector<std::string> lines;
    } cases[] = {
        {Qt::ZoomNativeGesture, QPointF(35, 15), {"a pinch 25", "b pinch 15", "panel pinch 25"}},
        {Qt::RotateNativeGesture, QPointF(35, 15), {"a turn", "b turn", "panel turn"}},
        {Qt::SmartZoomNativeGesture, QPointF(80, 45), {"panel tap"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        log.clear();
        QNativeGestureEvent event(c.type, QPointingDevice::primaryPointingDevice(), 2, c.at, c.at, c.at, 0.5,
                                  QPointF());
        Deliver(&event);
        EXPECT_EQ(log, c.lines);
    }
    log.clear();
    QNativeGestureEvent still(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(35, 15),
                              QPointF(35, 15), QPointF(35, 15), 0.0, QPointF());
    Deliver(&still);
    EXPECT_TRUE(log.empty()) << "a pinch that changes nothing is not delivered";
}

// A view's tip shows while the pointer moves over its children too.
TEST_F(PF_ContentViewInputTest, AParentsToolTipShowsOverItsChildren)
{
    auto* parent = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    parent->SetShape(60, 30);
    auto* child = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    child->SetShape(20, 20);
    parent->AddChild(child);
    fView->AddChild(parent);
    parent->SetToolTip("Onion skins");
    QMouseEvent move(QEvent::MouseMove, QPointF(15, 15), QPointF(15, 15), QPointF(15, 15), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    Deliver(&move);
    ASSERT_NE(parent->ToolTipLayer(), nullptr);
    EXPECT_STREQ(parent->ToolTipLayer()->Text().Buffer(), "Onion skins");
}

// A cursor set on the view under the pointer shows at once, without waiting
// for the next move; one set on a view elsewhere waits for the pointer.
TEST_F(PF_ContentViewInputTest, ACursorSetUnderThePointerShowsAtOnce)
{
    PF_Cursor cursor(CursorPicture("hand.png").c_str(), 1, 1);
    ASSERT_NE(cursor.SystemCursor(), nullptr);
    auto* elsewhere = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    elsewhere->SetShape(10, 10);
    elsewhere->MoveTo(60, 20);
    fView->AddChild(elsewhere);
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), QPointF(25, 15), QPointF(25, 15), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    Deliver(&move);
    ASSERT_EQ(Content()->cursor().shape(), Qt::ArrowCursor);
    elsewhere->SetCursor(&cursor);
    EXPECT_EQ(fWindow->ViewCursor(), nullptr);
    EXPECT_EQ(Content()->cursor().shape(), Qt::ArrowCursor);
    fView->SetCursor(&cursor);
    EXPECT_EQ(fWindow->ViewCursor(), &cursor);
    EXPECT_EQ(Content()->cursor().shape(), Qt::BitmapCursor);
    fView->SetCursor(nullptr);
    EXPECT_EQ(Content()->cursor().shape(), Qt::ArrowCursor);
    elsewhere->SetCursor(nullptr);
    fWindow->SetViewCursor(nullptr);
}

// A wheel or a gesture over a view shows that view's cursor, as a move does,
// without waiting for the pointer to move.
TEST_F(PF_ContentViewInputTest, AWheelOrAGestureShowsTheCursorOfTheViewUnderIt)
{
    PF_Cursor cursor(CursorPicture("hand.png").c_str(), 1, 1);
    ASSERT_NE(cursor.SystemCursor(), nullptr);
    QWheelEvent wheel(QPointF(20, 15), QPointF(20, 15), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(25, 15),
                              QPointF(25, 15), QPointF(25, 15), 0.25, QPointF());
    for (QEvent* event : {static_cast<QEvent*>(&wheel), static_cast<QEvent*>(&pinch)}) {
        SCOPED_TRACE(event->type());
        QMouseEvent away(QEvent::MouseMove, QPointF(95, 55), QPointF(95, 55), QPointF(95, 55), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        Deliver(&away);
        fView->SetCursor(&cursor);  // the pointer is elsewhere: nothing shows yet
        ASSERT_EQ(Content()->cursor().shape(), Qt::ArrowCursor);
        Deliver(event);
        EXPECT_EQ(Content()->cursor().shape(), Qt::BitmapCursor);
        fView->SetCursor(nullptr);
        fWindow->SetViewCursor(nullptr);
        Content()->setCursor(Qt::ArrowCursor);
    }
}

// Turning views' own cursors off while one shows gives the standard arrow back
// at the next move, rather than leaving that cursor up.
TEST_F(PF_ContentViewInputTest, TurningViewCursorsOffShowsTheArrow)
{
    PF_Cursor cursor(CursorPicture("hand.png").c_str(), 1, 1);
    ASSERT_NE(cursor.SystemCursor(), nullptr);
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), QPointF(25, 15), QPointF(25, 15), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    Deliver(&move);
    fView->SetCursor(&cursor);
    ASSERT_EQ(Content()->cursor().shape(), Qt::BitmapCursor);
    PF_App::gDisableCursors = true;
    Deliver(&move);
    EXPECT_EQ(Content()->cursor().shape(), Qt::ArrowCursor);
    PF_App::gDisableCursors = false;
    Deliver(&move);
    EXPECT_EQ(Content()->cursor().shape(), Qt::BitmapCursor) << "the view's own cursor comes back";
    fView->SetCursor(nullptr);
    fWindow->SetViewCursor(nullptr);
}

// The swatch's eyedropper shows its cursor as the press lands on it and gives
// the arrow back as the drag ends, neither waiting for a move.
TEST_F(PF_ContentViewInputTest, TheEyedropperCursorComesWithThePressAndGoesWithTheRelease)
{
    PF_Cursor eyedropper(CursorPicture("eyedropper.png").c_str(), 0, 15);
    ASSERT_NE(eyedropper.SystemCursor(), nullptr);
    PF_Cursor* saved = PF_Cursor::eyedropperCursor;
    PF_Cursor::eyedropperCursor = &eyedropper;
    auto* swatch = new PF_ColorSwatch(rgb_color {1, 2, 3, 255}, 300, false);
    fView->AddChild(swatch);
    const PF_Rect dropper = swatch->EyedropperRect();
    ASSERT_LE(dropper.left, dropper.right);
    const PF_Rect at = swatch->LayerFrame();
    const QPointF onDropper(at.left + dropper.left, at.top + (dropper.top + dropper.bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, onDropper, onDropper, onDropper, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    Deliver(&press);
    ASSERT_TRUE(swatch->IsTracking());
    EXPECT_EQ(Content()->cursor().shape(), Qt::BitmapCursor);
    const QPointF onColour(at.left + 3, at.top + 3);
    QMouseEvent release(QEvent::MouseButtonRelease, onColour, onColour, onColour, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    Deliver(&release);
    EXPECT_FALSE(swatch->IsTracking());
    EXPECT_EQ(Content()->cursor().shape(), Qt::ArrowCursor);
    PF_Cursor::eyedropperCursor = saved;
}

// A wheel step or a pinch goes down the layers until one has the pointer over
// it, so a layer above it that holds a press hears it too, and over no layer
// every layer does: the view that took the press keeps scrolling while the
// pointer has wandered off its layer.
TEST_F(PF_ContentViewInputTest, AWheelAlsoReachesTheLayersAboveTheOneUnderThePointer)
{
    fWindow->LayerAt(0)->SetShape(100, 40);  // rows 40 to 59 lie under no layer
    auto* top = new PF_Layer(15);
    top->SetShape(50, 30);
    auto* held = new InputView;
    top->AddChild(held);
    fWindow->AddLayer(top);
    top->SetLocation(50, 0);
    const QPointF onHeld(65, 15);
    QMouseEvent press(QEvent::MouseButtonPress, onHeld, onHeld, onHeld, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    Deliver(&press);
    const struct {
        QPointF at;
        bool pinch;
        const char* heldLine;
        std::vector<std::string> belowLines;
    } cases[] = {
        {{20, 15}, false, "wheel 10 -40 wheel", {"wheel 10 10 wheel"}},
        {{20, 15}, true, "pinch 50 -40", {"pinch 50 10"}},
        {{20, 50}, false, "wheel 10 -40 wheel", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heldLine);
        held->fLines.clear();
        fView->fLines.clear();
        if (c.pinch) {
            QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, c.at, c.at,
                                      c.at, 0.5, QPointF());
            Deliver(&event);
        } else {
            QWheelEvent event(c.at, c.at, QPoint(), QPoint(0, 120), Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            Deliver(&event);
        }
        EXPECT_EQ(held->fLines, std::vector<std::string>({c.heldLine}));
        EXPECT_EQ(fView->fLines, c.belowLines);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, onHeld, onHeld, onHeld, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    Deliver(&release);
}
