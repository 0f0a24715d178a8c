#include "pf_contentview_qt.h"

#include "pf_app.h"
#include "pf_clock.h"
#include "pf_cursor.h"
#include "pf_dc_qt.h"
#include "pf_keydispatch.h"
#include "pf_keytranslation_qt.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_modalfilter_qt.h"
#include "pf_nativemenu_qt.h"
#include "pf_nativetextfield_qt.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

// The printable character that the key of a Shift press gives without Shift,
// read from the X server's keyboard map (first group, first level). Only an
// X display tells it; elsewhere the answer is 0.
int UnshiftedCharacterOfKey(const QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ShiftModifier) || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const quint32 code = event->nativeScanCode();
    if (!connection || code < 8 || code > 255)
        return 0;
    const auto keycode = static_cast<xcb_keycode_t>(code);
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr);
    if (!map)
        return 0;
    int character = 0;
    if (map->keysyms_per_keycode > 0 && xcb_get_keyboard_mapping_keysyms_length(map) > 0) {
        const xcb_keysym_t symbol = xcb_get_keyboard_mapping_keysyms(map)[0];
        if (symbol > 0x20 && symbol < 0x7f)  // Latin keysyms are their characters
            character = static_cast<int>(symbol);
    }
    std::free(map);
    return character;
}

Qt::WindowFlags FrameForKind(unsigned int kind)
{
    switch (kind) {
    case 2:  // dialogs, alerts and progress windows
    case 3:
        return Qt::Dialog;
    case 4:  // a dialog type: the window manager keeps it above the window it stands on
        return Qt::Dialog | Qt::FramelessWindowHint;
    case 5:  // above its parent, taking no grab: pop-ups never block input elsewhere
        return Qt::Tool | Qt::FramelessWindowHint;
    case 6:
    case 7:
    case 8:
        return Qt::Tool;
    case 11:  // a tip: never focused
        return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    default:
        return Qt::Window;
    }
}

// A framed window of a kind without a close box gets a title bar that has none.
Qt::WindowFlags FlagsForKind(unsigned int kind)
{
    Qt::WindowFlags flags = FrameForKind(kind);
    if (!PF_Wnd::KindHasCloseBox(kind) && !flags.testFlag(Qt::FramelessWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    return flags;
}

// Building a details message costs more than delivering the event, so the
// message of pointer events is kept and emptied for the next one, which then
// grows no entries. An event inside another (from a modal run in a handler)
// gets a message of its own. Main thread.
class PointerDetails {
public:
    PointerDetails() : fMessage(sKept ? std::move(sKept) : std::make_unique<PF_Message>())
    {
        fMessage->ClearKeys();
        fMessage->fWhat = 0;
    }
    ~PointerDetails()
    {
        if (!sKept)
            sKept = std::move(fMessage);
    }
    PointerDetails(const PointerDetails&) = delete;
    PointerDetails& operator=(const PointerDetails&) = delete;
    PF_Message& operator*() { return *fMessage; }
    PF_Message* Get() { return fMessage.get(); }

private:
    static inline std::unique_ptr<PF_Message> sKept;
    std::unique_ptr<PF_Message> fMessage;
};

void FillDetails(PF_Message& details, PF_Point where, unsigned int modifiers)
{
    details.Set("where", where);
    details.Set("modifiers", static_cast<int>(modifiers));
    details.Set("eraser", false);
}

// The window's event bracket around one call.
template <typename Call>
void InEvent(PF_Wnd* window, Call call)
{
    window->BeginEvent();
    call();
    window->EndEvent();  // may close and delete the window
}

}  // namespace

unsigned int PFi_FrameworkButton(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    switch (button) {
    case Qt::LeftButton:
        return (modifiers & Qt::MetaModifier) ? 2 : 1;  // a Control-click (Meta here) is a secondary click
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

PF_Point PFi_WindowPoint(const QPointF& position)
{
    // A driver or a far drag may report any place; a cast past the int range
    // would turn a point far to the right into one far to the left.
    static constexpr double kFar = 1 << 20;
    const auto whole = [](double v) { return std::isnan(v) ? -kFar : std::clamp(std::floor(v), -kFar, kFar); };
    return PF_Point(static_cast<int>(whole(position.x())), static_cast<int>(whole(position.y())));
}

// A move with a button held while a drag this window began waits for its
// toolkit drag.
bool PFi_ContentView::StartsFrameworkDrag(const PF_Wnd* window, Qt::MouseButtons held)
{
    return (held & (Qt::LeftButton | Qt::RightButton)) && PF_Wnd::fCurDragData &&
           PF_Wnd::fCurDragSourceWin == window && !FrameworkDragRunning();
}

// A drag this window prepared whose pointer went up before it moved on never
// became a toolkit drag: left current, its old payload would be dragged by the
// next press and move anywhere in the window, and no other drag could begin.
void PFi_ContentView::EndUnstartedDrag(PF_Point where)
{
    if (PF_Wnd::fCurDragData && PF_Wnd::fCurDragSourceWin == fWnd && !FrameworkDragRunning())
        PF_Wnd::HandleEndDrag(where, 0);
}

// A press with no other button held: the button of a drag prepared but never
// run went up unseen (a menu or question that opened meanwhile took it). Left
// current, that drag would refuse every other drag in any window, and the next
// move with a button held in its own window would drag its old payload.
void PFi_ContentView::EndDragMissedByPress(PF_Point where, Qt::MouseButtons otherButtons)
{
    if (!otherButtons && PF_Wnd::fCurDragData && !FrameworkDragRunning())
        PF_Wnd::HandleEndDrag(where, 0);
}

// The "button" of a move: 1 the primary button held, 2 the secondary, else 0.
int PFi_ContentView::DraggedButton(Qt::MouseButtons held)
{
    return held & Qt::LeftButton ? 1 : held & Qt::RightButton ? 2 : 0;
}

namespace {

PF_KeyDispatch::Key DispatchKey(const PFi_KeyCodes& codes)
{
    return {codes.fCode, codes.fModifiers, codes.fBaseCharacter};
}

}  // namespace

PFi_ContentView::PFi_ContentView(PF_Wnd* window, unsigned int kind, bool resizable, QWidget* parent)
    : QWidget(parent, FlagsForKind(kind)), fWnd(window)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_KeyCompression, false);
    setAcceptDrops(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    if (kind == 5 || kind == 11)
        setAttribute(Qt::WA_ShowWithoutActivating);
    if (kind == 11)
        setFocusPolicy(Qt::NoFocus);
    // Closing a dialog or alert never ends the program, also when it is the only
    // window: the start-up questions come before the main window.
    if (kind == 2)
        setAttribute(Qt::WA_QuitOnClose, false);
    if (!resizable)
        setProperty("pfFixedSize", true);
}

PFi_ContentView::~PFi_ContentView() = default;

// The window's layers, bottom to top, each copying its part of the dirty
// area through a device context that leaves out the layers above it: each
// pixel is converted once, from the layer that shows there.
void PFi_ContentView::paintEvent(QPaintEvent* event)
{
    if (!fWnd)
        return;
    QPainter painter(this);
    const PFi_DrawingScope drawing(fWnd, this, &painter, &fScratch, event->region());
    const QRect dirty = event->rect();
    fWnd->Redraw(PF_Rect(dirty.left(), dirty.top(), dirty.right(), dirty.bottom()));
}

void PFi_ContentView::Press(QMouseEvent* event)
{
    if (!fWnd)
        return;
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    const unsigned int button = PFi_FrameworkButton(event->button(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        fSecondaryClick = button == 2;
    const PF_Point where = PFi_WindowPoint(event->position());
    QPointer<PFi_ContentView> self(this);
    EndDragMissedByPress(where, event->buttons() & ~event->button());
    if (!self || !fWnd)
        return;
    const bool repeated = CountClick(event->position().toPoint());
    PointerDetails details;
    FillDetails(*details, where, modifiers);
    (*details).Set("pressure", 1.0f);
    (*details).Set("doubleclick", repeated && button == 1);
    // A view that gives Meta another meaning can take the press back as the
    // first button's.
    (*details).Set("metaclick", event->button() == Qt::LeftButton && button == 2);
    PF_Wnd* window = fWnd;
    InEvent(window, [&] { window->OnMouseDown(where, button, modifiers, details.Get()); });
}

// Clicks are counted here, on the framework clock.
bool PFi_ContentView::CountClick(QPoint point)
{
    const double now = PF_ClockNow();
    const bool repeated = fLastPressTime >= 0 && now - fLastPressTime <= QApplication::doubleClickInterval() / 1000.0 &&
                          (point - fLastPressPoint).manhattanLength() <= 4;
    fLastPressTime = repeated ? -1.0 : now;
    fLastPressPoint = point;
    return repeated;
}

void PFi_ContentView::mousePressEvent(QMouseEvent* event)
{
    Press(event);
}

void PFi_ContentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    Press(event);
}

void PFi_ContentView::mouseMoveEvent(QMouseEvent* event)
{
    if (!fWnd)
        return;
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    const PF_Point where = PFi_WindowPoint(event->position());
    if (StartsFrameworkDrag(fWnd, event->buttons())) {
        RunFrameworkDrag(event->buttons(), event->position().toPoint(), where);
        return;
    }
    PointerDetails details;
    FillDetails(*details, where, modifiers);
    const Qt::MouseButtons held = event->buttons();
    (*details).Set("button", DraggedButton(held));
    (*details).Set("pressure", held ? 1.0f : 0.0f);
    PF_Wnd* window = fWnd;
    InEvent(window, [&] { window->OnMouseMove(where, modifiers, details.Get()); });
    ShowViewCursor();
}

// The cursor of the view under the pointer, or the arrow. With views' own
// cursors off the arrow stays, also where one showed as they were turned off.
void PFi_ContentView::ShowViewCursor()
{
    if (!fWnd)
        return;
    const PF_Cursor* cursor = PF_App::gDisableCursors ? nullptr : fWnd->ViewCursor();
    if (cursor && cursor->SystemCursor())
        setCursor(*cursor->SystemCursor());
    else
        setCursor(Qt::ArrowCursor);
}

void PFi_ContentView::ShowAppliedViewCursor()
{
    if (fWnd && fWnd->ViewCursor())
        ShowViewCursor();
}

void PFi_ContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!fWnd)
        return;
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    // The release of a Control-click is a secondary release whatever is held
    // now, so that the view that took the press sees its button go up.
    unsigned int button = PFi_FrameworkButton(event->button(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        button = fSecondaryClick ? 2 : 1;
    const PF_Point where = PFi_WindowPoint(event->position());
    QPointer<PFi_ContentView> self(this);
    EndUnstartedDrag(where);
    if (!self || !fWnd)
        return;
    PointerDetails details;
    FillDetails(*details, where, modifiers);
    (*details).Set("pressure", 0.0f);
    PF_Wnd* window = fWnd;
    InEvent(window, [&] { window->OnMouseUp(where, button, modifiers, details.Get()); });
    GiveKeyboardToFocusedEditor();
}

// The press took the keyboard to this view, also when it left the focus with
// a field being edited (a click where a layer has no view, or in another
// layer): the field's editor gets it back.
void PFi_ContentView::GiveKeyboardToFocusedEditor()
{
    PF_TextControl* field = gFocusedTextControl;
    PFi_NativeTextField* native = field ? field->NativeField() : nullptr;
    const PF_Layer* layer = native ? field->Layer() : nullptr;
    const PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window || !window->fSystemWindow)
        return;
    auto* editor = static_cast<QWidget*>(native->Widget());
    if (editor && !editor->hasFocus())
        editor->setFocus(Qt::MouseFocusReason);
}

void PFi_ContentView::wheelEvent(QWheelEvent* event)
{
    if (!fWnd)
        return;
    const unsigned int modifiers = PFi_ModifiersFromQt(event->modifiers());
    const PF_Point where = PFi_WindowPoint(event->position());
    // With Alt held the toolkit moves a wheel's step from y to x.
    QPoint steps = event->angleDelta();
    if ((event->modifiers() & Qt::AltModifier) && steps.y() == 0 && steps.x() != 0 && event->pixelDelta().isNull())
        steps = QPoint(0, steps.x());
    const float distance = static_cast<float>(steps.y()) / 120.0f;
    const float across = static_cast<float>(steps.x()) / 120.0f;
    // A trackpad's start or end of a scroll moves nothing: the views never hear it.
    if (std::abs(distance) <= 1e-6f && std::abs(across) <= 1e-6f)
        return;
    PF_Message details;
    FillDetails(details, where, modifiers);
    details.Set("wheelDistance", distance);
    details.Set("wheelHorizontalDistance", across);
    details.Set("trackpadEvent", !event->pixelDelta().isNull());
    PF_Wnd* window = fWnd;
    InEvent(window, [&] { window->OnMouseWheel(distance, where, modifiers, &details); });
    ShowAppliedViewCursor();
}

void PFi_ContentView::leaveEvent(QEvent*)
{
    if (!fWnd)
        return;
    PF_Wnd* window = fWnd;
    InEvent(window, [&] { window->OnMouseExited(); });
}

void PFi_ContentView::Key(QKeyEvent* event, bool release)
{
    PFi_KeyCodes codes;
    const QByteArray text = event->text().toUtf8();
    if (!fWnd || !PFi_TranslateKeyEvent(event->key(), event->modifiers(), text.constData(), event->isAutoRepeat(),
                                        release, &codes))
        return;
    if (!release)
        codes.fUnshiftedCharacter = UnshiftedCharacterOfKey(event);
    PF_Wnd* window = fWnd;
    InEvent(window, [&] {
        if (release)
            KeyUp(window, codes);
        else
            KeyDown(window, codes);
    });
}

void PFi_ContentView::KeyDown(PF_Wnd* window, const PFi_KeyCodes& codes)
{
    PF_KeyDispatch::Press(window, DispatchKey(codes), [&] { return PFi_PerformKeyEquivalent(codes); });
}

void PFi_ContentView::KeyUp(PF_Wnd* window, const PFi_KeyCodes& codes)
{
    PF_KeyDispatch::Release(window, DispatchKey(codes));
}

// The bar replaced may be running one of its own actions: it goes once the
// event loop has returned from that action.
void PFi_ContentView::InstallMenuBar(QMenuBar* bar, QRect area)
{
    if (fMenuBar) {
        fMenuBar->hide();
        fMenuBar->deleteLater();
    }
    fMenuBar = bar;
    bar->setGeometry(area);
    bar->show();
}

void PFi_ContentView::keyPressEvent(QKeyEvent* event)
{
    Key(event, false);
}

void PFi_ContentView::keyReleaseEvent(QKeyEvent* event)
{
    Key(event, true);
}

void PFi_ContentView::resizeEvent(QResizeEvent* event)
{
    if (fMenuBar)  // the menu-bar view spans the window
        fMenuBar->resize(std::max(1, width() - fMenuBar->x()), fMenuBar->height());
    if (!fWnd)
        return;
    // A resize by the user (or the desktop) keeps to the window's limits of
    // the moment; the toolkit resizes the window again when it leaves them.
    if (event->spontaneous())
        fWnd->ApplySizeLimits();
    // From the size the layers have, not the toolkit's: a resize made while
    // the window was hidden arrives at its showing without an old size.
    PF_Point before = fWnd->LaidOutSize();
    if (before.x <= 0 || before.y <= 0) {
        if (event->oldSize().isEmpty())
            return;
        before = PF_Point(event->oldSize().width(), event->oldSize().height());
    }
    // To the size the window has now, not the event's: the resize held back
    // while the window was hidden still names its size then when it arrives
    // at the showing, after the desktop has already maximised the window to
    // another size, of which no event of its own follows.
    const PF_Point after(width(), height());
    if (before.x == after.x && before.y == after.y)
        return;
    PF_Wnd* window = fWnd;
    InEvent(window, [&] { window->OnResize(before, after); });
}

void PFi_ContentView::moveEvent(QMoveEvent*)
{
    if (!fWnd || !isWindow())
        return;
    PF_Wnd* window = fWnd;
    InEvent(window, [&] {
        window->OnMove();
        window->UpdateTouchHitRects(false);
    });
}

void PFi_ContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Pop-up windows and tips never take the keyboard in the framework's
    // sense, whatever the toolkit makes of showing them.
    if (!fWnd || event->type() != QEvent::ActivationChange || !isWindow() || fWnd->Kind() == 5 ||
        fWnd->Kind() == 11)
        return;
    // One of this window's pop-up windows taking the keyboard (a menu, a
    // pop-up dialog) leaves this one the key window, as the pop-up belongs to it.
    const auto* popup = dynamic_cast<const PFi_ContentView*>(QApplication::activeWindow());
    const bool ownPopup = popup && popup->fWnd && popup->fWnd->ParentWnd() == fWnd &&
                          (popup->fWnd->Kind() == 5 || popup->fWnd->Kind() == 10 || popup->fWnd->Kind() == 11);
    const bool active = isActiveWindow() || ownPopup;
    if (active == fActive)
        return;
    fActive = active;
    PF_Wnd* window = fWnd;
    InEvent(window, [&] {
        if (active)
            window->OnActivateWindow();
        else
            window->OnDeactivateWindow();
    });
}

void PFi_ContentView::CloseFromFramework()
{
    fClosingFromFramework = true;
    close();
}

// The closing toolkit window ends the framework window: it hears OnClose,
// stores its placement and is deleted. A close the user asks for is first
// put to the window.
void PFi_ContentView::closeEvent(QCloseEvent* event)
{
    if (!fWnd) {
        event->accept();
        return;
    }
    // The desktop's close of a window that a modal run holds off (the main
    // window, whose close ends the program) waits for the run, as presses do.
    if (!fClosingFromFramework && !PFi_ModalFilter::Allows(this)) {
        event->ignore();
        PFi_ModalFilter::RaiseTop();
        return;
    }
    if (!fClosingFromFramework && !fWnd->CloseOK()) {
        event->ignore();
        return;
    }
    PF_Wnd* window = fWnd;
    // A window whose event, or whose dialog's, still runs (waiting on an alert)
    // closes once that event has ended, so that it does not go on in a deleted window.
    if (!fClosingFromFramework && window->EventRunning()) {
        event->ignore();
        window->CloseWhenIdle();
        return;
    }
    event->accept();
    window->EndModalRunOnClose();
    window->OnClose();
    window->StoreWindowLocation();
    window->StoreWindowShape();
    delete window;  // forgets this view and schedules its deletion
}

void PFi_ContentView::RunModal()
{
    QEventLoop loop;
    fModalLoop = &loop;
    loop.exec();
}

void PFi_ContentView::StopModal()
{
    if (fModalLoop)
        fModalLoop->quit();
}
