// Tablet pens, trackpad gestures and touches of a content view, handed to
// its window as the framework's pointer events, gestures and touch frames.
#include "pf_contentview_qt.h"

#include "pf_keytranslation_qt.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_wnd.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QScreen>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

std::string FingerKey(const char* name, int index)
{
    return std::string(name) + std::to_string(index);
}

int TouchStateOf(QEventPoint::State state)
{
    switch (state) {
    case QEventPoint::State::Pressed:
        return 1;
    case QEventPoint::State::Released:
        return 3;
    default:
        return 2;
    }
}

// A driver may report a pressure out of range, or none (NaN): the views see
// one from 0 to 1.
float PressureOf(const QTabletEvent* event)
{
    const double pressure = event->pressure();
    return pressure > 0 ? static_cast<float>(std::min(pressure, 1.0)) : 0.0f;
}

template <typename Call>
void InWindowEvent(PF_Wnd* window, Call call)
{
    window->BeginEvent();
    call();
    window->EndEvent();  // may close and delete the window
}

}  // namespace

bool PFi_ContentView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        Tablet(static_cast<QTabletEvent*>(event));
        return true;
    case QEvent::NativeGesture:
        Gesture(static_cast<QNativeGestureEvent*>(event));
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        Touch(static_cast<QTouchEvent*>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

// A pen is a mouse with pressure, and its other end the eraser. Accepting
// the event keeps the toolkit from sending the same stroke as mouse events.
void PFi_ContentView::Tablet(QTabletEvent* event)
{
    event->accept();
    if (!fWnd)
        return;
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    const PF_Point where = PFi_WindowPoint(event->position());
    // A pen drag that moves a payload this window prepared (a table row, a
    // colour) runs the toolkit drag, as a mouse drag does.
    if (event->type() == QEvent::TabletMove && StartsFrameworkDrag(fWnd, event->buttons())) {
        RunFrameworkDrag(event->buttons(), event->position().toPoint(), where);
        return;
    }
    PF_Message details;
    details.Set("where", where);
    details.Set("modifiers", static_cast<int>(modifiers));
    details.Set("pressure", PressureOf(event));
    details.Set("eraser", event->pointerType() == QPointingDevice::PointerType::Eraser);
    // A Control-tap (Meta here) is a secondary click up to its release, and
    // the pen's side buttons are the mouse's, as with the mouse.
    const bool primary = event->button() == Qt::LeftButton;
    if (primary && event->type() == QEvent::TabletPress)
        fSecondaryClick = (event->modifiers() & Qt::MetaModifier) != 0;
    const unsigned int button =
        primary ? (fSecondaryClick ? 2 : 1) : PFi_FrameworkButton(event->button(), Qt::NoModifier);
    PF_Wnd* window = fWnd;
    switch (event->type()) {
    case QEvent::TabletPress: {
        QPointer<PFi_ContentView> self(this);
        EndDragMissedByPress(where, event->buttons() & ~event->button());
        if (!self || !fWnd)
            return;
        const bool repeated = CountClick(event->position().toPoint());
        details.Set("doubleclick", repeated && button == 1);
        InWindowEvent(window, [&] { window->OnMouseDown(where, button, modifiers, &details); });
        break;
    }
    case QEvent::TabletRelease: {
        QPointer<PFi_ContentView> self(this);
        EndUnstartedDrag(where);
        if (!self || !fWnd)
            return;
        InWindowEvent(window, [&] { window->OnMouseUp(where, button, modifiers, &details); });
        break;
    }
    default:
        details.Set("button", DraggedButton(event->buttons()));
        InWindowEvent(window, [&] { window->OnMouseMove(where, modifiers, &details); });
    }
}

void PFi_ContentView::Gesture(QNativeGestureEvent* event)
{
    event->accept();
    if (!fWnd)
        return;
    int kind = 0;
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture:
        kind = 1;
        break;
    case Qt::RotateNativeGesture:
        kind = 2;
        break;
    case Qt::SmartZoomNativeGesture:
        kind = 3;
        break;
    default:
        return;
    }
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    const float value = static_cast<float>(event->value());
    const PF_Point where = PFi_WindowPoint(event->position());
    PF_Wnd* window = fWnd;
    InWindowEvent(window, [&] { window->OnGesture(kind, value, where, modifiers); });
    ShowAppliedViewCursor();
}

// One frame of fingers: a touch screen reports screen points (y upwards from
// the screen's foot), a touch pad fractions of its surface.
void PFi_ContentView::Touch(QTouchEvent* event)
{
    event->accept();
    if (fWnd && event->type() == QEvent::TouchCancel) {
        CancelTouches(PFi_ModifiersFromQt(event->modifiers()));
        return;
    }
    if (!fWnd || event->points().isEmpty())
        return;
    const bool screen = event->device() && event->device()->type() == QInputDevice::DeviceType::TouchScreen;
    const QScreen* display = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const float height = display ? static_cast<float>(display->geometry().height()) : 0.0f;
    PF_Message frame(PF_MessageId::kInputDeviceEvent);
    frame.Set("DeviceType", screen ? "Screen Multitouch" : "Wacom Multitouch");
    frame.Set("IntegratedDisplay", screen);
    frame.Set("DeviceHeight", height);
    frame.Set("DoubleTouch", false);
    const QList<QEventPoint>& points = event->points();
    int touching = 0;
    bool change = event->type() != QEvent::TouchUpdate;
    for (int i = 0; i < points.size(); ++i) {
        const QEventPoint& point = points[i];
        const int state = TouchStateOf(point.state());
        change = change || state != 2;
        touching += state != 3 ? 1 : 0;
        const QPointF at = screen ? QPointF(point.globalPosition().x(), height - point.globalPosition().y())
                                  : point.normalizedPosition();
        frame.Set(FingerKey("X_", i).c_str(), static_cast<float>(at.x()));
        frame.Set(FingerKey("Y_", i).c_str(), static_cast<float>(at.y()));
        frame.Set(FingerKey("TouchState_", i).c_str(), state);
        frame.Set(FingerKey("FingerID_", i).c_str(), point.id());
    }
    frame.Set("FingerCount", static_cast<int>(points.size()));
    frame.Set("FingersTouching", touching);
    frame.Set("FingerChange", change);
    // The content view is the whole window: window and view points agree.
    const PF_Point where = PFi_WindowPoint(points.first().scenePosition());
    if (event->type() == QEvent::TouchEnd)
        fTouchWhere.reset();
    else
        fTouchWhere = where;
    fTouchScreen = screen;
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    PF_Wnd* window = fWnd;
    InWindowEvent(window, [&] { window->OnTouches(&frame, where, modifiers); });
}

// The system took the touches under way (for a gesture of its own, say): their
// ends never come, so the view they went to is told that none touch any more.
void PFi_ContentView::CancelTouches(unsigned int modifiers)
{
    if (!fTouchWhere)
        return;
    const PF_Point where = *fTouchWhere;
    fTouchWhere.reset();
    PF_Message frame(PF_MessageId::kInputDeviceEvent);
    frame.Set("DeviceType", fTouchScreen ? "Screen Multitouch" : "Wacom Multitouch");
    frame.Set("IntegratedDisplay", fTouchScreen);
    frame.Set("DoubleTouch", false);
    frame.Set("FingerCount", 0);
    frame.Set("FingersTouching", 0);
    frame.Set("FingerChange", true);
    frame.Set("TouchCancelled", true);
    PF_Wnd* window = fWnd;
    InWindowEvent(window, [&] { window->OnTouches(&frame, where, modifiers); });
}
