// PF_Wnd's toolkit side: its window and content view, its modal runs, and
// its timers on the toolkit's main loop. Every timer of every window is a
// record in one list; one toolkit timer wakes the loop when the earliest is
// due. Due times are read on the framework clock, so a test that moves its
// clock makes the due ticks run on the next turn of whatever loop runs then
// (a modal run, a drag). Main thread only.
#include "pf_wnd.h"

#include "pf_clock.h"
#include "pf_contentview_qt.h"
#include "pf_modalanswers.h"
#include "pf_modalfilter_qt.h"
#include "pf_modalrun_qt.h"
#include "pf_modalruns_qt.h"
#include "pf_screenorigin_qt.h"
#include "pf_mainthreadhandoff.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QOpenGLWidget>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace {

constexpr double kShortestInterval = 0.001;  // seconds

struct RunLoopTimer {
    unsigned int fID;
    PF_Wnd* fWindow;  // the owning window; null once stopped
    double fInterval;
    double fDue;
    unsigned long fSerial;  // tells records apart across removals during a tick
    bool fFiring = false;   // its tick runs (and may wait on a dialog)
};

std::vector<std::unique_ptr<RunLoopTimer>> gTimerList;
unsigned long sNextSerial = 1;
QPointer<QTimer> sWake;

void FireDue();

QTimer* Wake()
{
    if (!sWake && QCoreApplication::instance()) {
        sWake = new QTimer(QCoreApplication::instance());
        sWake->setSingleShot(true);
        QObject::connect(sWake, &QTimer::timeout, FireDue);
    }
    return sWake;
}

// Sets the wake-up for the earliest due record, or none. A record whose tick
// is running is left out: it is due already and would wake the loop at once,
// over and over.
void Arm()
{
    QTimer* wake = Wake();
    if (!wake)
        return;
    double due = HUGE_VAL;
    for (const auto& record : gTimerList) {
        if (!record->fFiring)
            due = std::min(due, record->fDue);
    }
    if (due == HUGE_VAL) {
        wake->stop();
        return;
    }
    const double wait = std::max(0.0, due - PF_ClockNow());
    wake->start(static_cast<int>(std::min(std::ceil(wait * 1000.0), 1e9)));
}

// A posted call, not a zero timer: whatever loop runs next (a modal run, a
// drag) serves posted events first.
void ClockMoved()
{
    if (QTimer* wake = Wake())
        QMetaObject::invokeMethod(wake, FireDue, Qt::QueuedConnection);
}

RunLoopTimer* Find(unsigned long serial)
{
    for (const auto& record : gTimerList) {
        if (record->fSerial == serial)
            return record.get();
    }
    return nullptr;
}

// The next due time after now on the record's own beat: ticks missed while
// the loop or the tick itself was busy are skipped, as a repeating system
// timer does.
void MoveToNextDue(RunLoopTimer& record)
{
    const double missed = std::floor((PF_ClockNow() - record.fDue) / record.fInterval);
    record.fDue += (std::max(missed, 0.0) + 1) * record.fInterval;
}

// Each due timer ticks once. A tick may run a loop of its own (a dialog):
// the wake-up stays set meanwhile, so the other timers tick in it, while a
// timer whose tick runs does not tick again inside itself.
void FireDue()
{
    const double now = PF_ClockNow();
    std::vector<unsigned long> due;
    for (const auto& record : gTimerList) {
        if (record->fWindow && !record->fFiring && record->fDue <= now)
            due.push_back(record->fSerial);
    }
    for (unsigned long serial : due) {
        RunLoopTimer* record = Find(serial);
        if (!record || !record->fWindow || record->fFiring || record->fDue > PF_ClockNow())
            continue;  // stopped, or ticked already, inside an earlier tick
        record->fFiring = true;
        Arm();
        record->fWindow->TimerTick(record->fID);
        if ((record = Find(serial))) {
            record->fFiring = false;
            MoveToNextDue(*record);
        }
    }
    Arm();
}

void Remove(const std::function<bool(const RunLoopTimer&)>& matches, bool firstOnly)
{
    for (auto it = gTimerList.begin(); it != gTimerList.end();) {
        if (matches(**it)) {
            (*it)->fWindow = nullptr;
            it = gTimerList.erase(it);
            if (firstOnly)
                break;
        } else {
            ++it;
        }
    }
    Arm();
}

// The list belongs to the main thread; other threads hand their change over.
void OnMainThread(const std::function<void()>& change)
{
    if (PF_MainThreadHandoff::IsMainThread()) {
        change();
        return;
    }
    struct Task final : PF_MainThreadTask {
        explicit Task(const std::function<void()>& work) : fWork(work) {}
        void Run() override { fWork(); }
        const std::function<void()>& fWork;
    } task(change);
    if (PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed())
        (void)handoff->RunAndWait(task);
}

}  // namespace

void PF_Wnd::PlatformSetTimer(unsigned int id, float seconds)
{
    OnMainThread([this, id, seconds] {
        PF_SetClockMovedHook(ClockMoved);
        // A NaN interval would never fall due while the wake-up came back at once.
        const double interval = seconds > kShortestInterval ? static_cast<double>(seconds) : kShortestInterval;
        gTimerList.push_back(std::make_unique<RunLoopTimer>(
            RunLoopTimer {id, this, interval, PF_ClockNow() + interval, sNextSerial++}));
        Arm();
    });
}

void PF_Wnd::PlatformKillTimer(unsigned int id)
{
    OnMainThread([this, id] {
        Remove([this, id](const RunLoopTimer& record) { return record.fWindow == this && record.fID == id; }, true);
    });
}

void PF_Wnd::PlatformKillAllTimers()
{
    OnMainThread([this] { Remove([this](const RunLoopTimer& record) { return record.fWindow == this; }, false); });
}

// --- The toolkit window ---

namespace {

// The toolkit takes "[*]" in a window title for its mark of unsaved changes
// and drops it; doubled, it shows as written. A title is the window's own text.
constexpr const char kChangesMark[] = "[*]";
constexpr const char kWrittenMark[] = "[*][*]";

QString ShownTitle(const char* title)
{
    return QString::fromUtf8(title ? title : "").replace(QLatin1String(kChangesMark), QLatin1String(kWrittenMark));
}

QString WrittenTitle(QString shown)
{
    return shown.replace(QLatin1String(kWrittenMark), QLatin1String(kChangesMark));
}

// Asks the window manager, as a pager would, to give the window the keyboard:
// a request it grants whichever application the user works in. Elsewhere than
// on X11 the toolkit's own activation is all there is.
void ActivateOverOtherApplications(QWidget* view)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!connection) {
        view->activateWindow();
        return;
    }
    static constexpr char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = static_cast<xcb_window_t>(view->winId());
    request.type = atom->atom;
    request.data.data32[0] = 2;  // the source: a pager, not an application
    request.data.data32[1] = XCB_CURRENT_TIME;
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

PFi_ContentView* View(void* systemWindow)
{
    return static_cast<PFi_ContentView*>(systemWindow);
}

// The toolkit makes only dialogs, tools and pop-ups transient for their
// parent on X11; a plain window that belongs to another (a panel of the main
// window) is made transient here, so that the desktop keeps it above its
// parent instead of dropping it behind at the parent's first click. After the
// window is shown, since showing it clears the property for a plain window;
// the window manager follows the change.
void KeepAboveParent(QWidget* view)
{
    QWidget* parent = view->parentWidget();
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!connection || !parent || view->windowType() != Qt::Window)
        return;
    const auto owner = static_cast<xcb_window_t>(parent->window()->winId());
    const auto own = static_cast<xcb_window_t>(view->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &owner);
    xcb_flush(connection);
}

}  // namespace

void PF_Wnd::PlatformCreate(const char* title, PF_Rect contentRect)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* parent = fParent ? View(fParent->fSystemWindow) : nullptr;
    auto* view = new PFi_ContentView(this, fKind, fResizable, parent);
    view->setWindowTitle(ShownTitle(title));
    const int width = std::max(1, contentRect.right - contentRect.left + 1);
    const int height = std::max(1, contentRect.bottom - contentRect.top + 1);
    const QPoint origin = PFi_MainScreenOrigin();
    view->setGeometry(contentRect.left + origin.x(), contentRect.top + origin.y(), width, height);
    if (!fResizable)
        view->setFixedSize(width, height);
    fSystemWindow = view;
}

// Windows made with this one as parent (dialogs, panels) close before it:
// the toolkit would otherwise take their windows away under them.
void PF_Wnd::PlatformCloseChildWindows()
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    // The content view has no meta-object of its own, so findChildren would
    // also answer its other child widgets (OpenGL views): test each one.
    for (QObject* child : view->children()) {
        if (auto* popup = dynamic_cast<PFi_ContentView*>(child))
            popup->CloseFromFramework();
    }
}

// The runs of windows that stand on this one end, the innermost first, so
// that the loops they nest in can return.
void PF_Wnd::PlatformEndChildModalRuns()
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    for (QObject* child : view->children()) {
        auto* standing = dynamic_cast<PFi_ContentView*>(child);
        if (standing && standing->Window()) {
            standing->Window()->PlatformEndChildModalRuns();
            standing->Window()->EndModalRunOnClose();
        }
    }
}

bool PF_Wnd::PlatformChildInEvent() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return false;
    for (const QObject* child : view->children()) {
        const auto* standing = dynamic_cast<const PFi_ContentView*>(child);
        if (standing && standing->Window() && standing->Window()->EventRunning())
            return true;
    }
    return false;
}

void PF_Wnd::PlatformDestroy()
{
    if (PFi_ContentView* view = View(fSystemWindow)) {
        view->Forget();
        view->hide();
        view->deleteLater();  // it may be inside one of its own handlers
    }
    fSystemWindow = nullptr;
}

int PF_Wnd::PlatformPixelScale() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    return view ? static_cast<int>(std::lround(view->devicePixelRatioF())) : 1;
}

PF_Point PF_Wnd::PlatformContentSize() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    return view ? PF_Point(view->width(), view->height()) : PF_Point(0, 0);
}

void PF_Wnd::PlatformSetContentSize(int width, int height)
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    if (!fResizable) {
        view->setFixedSize(width, height);
        return;
    }
    // The program may size the window beyond the limits a user's resize keeps
    // to; the next resize the window system makes asks them again.
    view->setMinimumSize(std::min(view->minimumWidth(), width), std::min(view->minimumHeight(), height));
    view->setMaximumSize(std::max(view->maximumWidth(), width), std::max(view->maximumHeight(), height));
    view->resize(width, height);
}

bool PF_Wnd::IsKeyWindow() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    return view && view->isActiveWindow();
}

PF_Wnd* PF_Wnd::KeyWindow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    const auto* view = dynamic_cast<const PFi_ContentView*>(QApplication::activeWindow());
    return view ? view->Window() : nullptr;
}

PF_Point PF_Wnd::PlatformLocation() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return PF_Point(0, 0);
    const QPoint at = view->geometry().topLeft() - PFi_MainScreenOrigin();
    return PF_Point(at.x(), at.y());
}

// A hidden OpenGL child makes the toolkit create the window with a surface
// that OpenGL views can share.
void PF_Wnd::PrepareForOpenGLViews()
{
    auto* content = static_cast<QWidget*>(fSystemWindow);
    if (!content || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    auto* placeholder = new QOpenGLWidget(content);
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder->setFocusPolicy(Qt::NoFocus);
    placeholder->setGeometry(0, 0, 1, 1);
    placeholder->hide();
}

// A window's geometry is that of its content, whatever frame the desktop adds.
// A stored place can lie at the int range's edge: the window stops where its
// far corner plus one still fits in an int.
void PF_Wnd::PlatformMoveTo(PF_Point topLeft)
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    const QPoint origin = PFi_MainScreenOrigin();
    const QSize size = view->size();
    const auto fit = [](int64_t at, int extent) {
        return static_cast<int>(std::clamp<int64_t>(at, INT_MIN, int64_t{INT_MAX} - std::max(extent, 0)));
    };
    const QPoint at(fit(int64_t{topLeft.x} + origin.x(), size.width()),
                    fit(int64_t{topLeft.y} + origin.y(), size.height()));
    view->setGeometry(QRect(at, size));
}

namespace {

// The most content a window can show on its screen: the free area less the
// frame the desktop has put round the window (none before it is framed).
QSize RoomOnScreen(const QWidget* view)
{
    const QScreen* screen = view->screen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize frame = view->frameGeometry().size() - view->size();
    return screen->availableGeometry().size() - frame;
}

}  // namespace

// A minimum laid out for a larger screen (a 1280 x 800 one, or a laptop's
// at twice the scale) is lowered to the room there is: the window's bottom
// would lie past the screen's edge.
void PF_Wnd::PlatformSetSizeLimits(PF_Point minimum, PF_Point maximum)
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    const QSize room = RoomOnScreen(view);
    view->setMinimumSize(std::clamp(minimum.x, 0, std::max(0, room.width())),
                         std::clamp(minimum.y, 0, std::max(0, room.height())));
    view->setMaximumSize(maximum.x > 0 ? maximum.x : QWIDGETSIZE_MAX, maximum.y > 0 ? maximum.y : QWIDGETSIZE_MAX);
}

PF_Point PF_Wnd::PlatformRoomOnScreen() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return PF_Point(INT_MAX, INT_MAX);
    const QSize room = RoomOnScreen(view);
    return PF_Point(std::max(0, room.width()), std::max(0, room.height()));
}

void PF_Wnd::PlatformShow(bool show)
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    if (!show) {
        view->hide();
        return;
    }
    view->show();
    KeepAboveParent(view);
    if (fKind != 5 && fKind != 11) {  // pop-ups and tips never take the focus
        PlatformBringToFront();
        if (fActivateAppOnShow)
            ActivateOverOtherApplications(view);
    }
}

void PF_Wnd::PlatformBringToFront()
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view || !view->isVisible())
        return;
    view->raise();
    view->activateWindow();
}

bool PF_Wnd::IsFullScreen() const
{
    const PFi_ContentView* view = View(fSystemWindow);
    return view && view->isFullScreen();
}

void PF_Wnd::PlatformSetFullScreen(bool fullScreen)
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    view->setWindowState(fullScreen ? view->windowState() | Qt::WindowFullScreen
                                    : view->windowState() & ~Qt::WindowFullScreen);
}

void PF_Wnd::PlatformSetTitle(const char* title)
{
    if (PFi_ContentView* view = View(fSystemWindow))
        view->setWindowTitle(ShownTitle(title));
}

PF_String PF_Wnd::Title() const
{
    PFi_ContentView* view = View(fSystemWindow);
    return view ? PF_String(WrittenTitle(view->windowTitle()).toUtf8().constData()) : PF_String();
}

void PF_Wnd::PlatformClose()
{
    if (PFi_ContentView* view = View(fSystemWindow))
        view->CloseFromFramework();
}

void PF_Wnd::PlatformShowViewCursor()
{
    if (PFi_ContentView* view = View(fSystemWindow))
        view->ShowViewCursor();
}

void PF_Wnd::PlatformUpdate(PF_Rect r, bool now)
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    const QRect area(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    if (now)
        view->repaint(area);
    else
        view->update(area);
}

void PF_Wnd::PlatformRunModal()
{
    PFi_ContentView* view = View(fSystemWindow);
    if (!view)
        return;
    PF_ModalRun run;
    run.fKind = "dialog";
    run.fPanel = view;
    run.fEnd = [this](int code) { EndModal(code); };
    run.fCancel = [this] { EndModal(-1008); };
    DescribeModalRun(run);
    // With nobody to ask, an alert takes its default button, as an unattended
    // one does, and a dialog is cancelled through its own Cancel.
    if (PFi_NobodyToAsk()) {
        (run.fKind == "alert" || !run.fDismiss ? run.fCancel : run.fDismiss)();
        return;
    }
    if (PF_ModalAnswers::IsActive())
        QTimer::singleShot(0, view, [run]() mutable { PF_ModalAnswers::Answer(run); });
    if (fModalEnded)
        return;
    fModalDismiss = run.fDismiss ? run.fDismiss : run.fCancel;
    const PFi_ModalRuns::Scope running(fModalDismiss);
    PFi_ModalFilter::Push(view);
    view->RunModal();  // this window may be gone when it returns
    PFi_ModalFilter::Pop(view);
}

void PF_Wnd::PlatformBeginModalSession()
{
    if (PFi_ContentView* view = View(fSystemWindow))
        PFi_ModalFilter::Push(view);
}

void PF_Wnd::PlatformEndModalSession()
{
    if (PFi_ContentView* view = View(fSystemWindow))
        PFi_ModalFilter::Pop(view);
}

void PF_Wnd::PlatformStopModal()
{
    if (PFi_ContentView* view = View(fSystemWindow))
        view->StopModal();
}
