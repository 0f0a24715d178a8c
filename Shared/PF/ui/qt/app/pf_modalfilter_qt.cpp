#include "pf_modalfilter_qt.h"

#include "pf_contentview_qt.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QDragLeaveEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QTouchEvent>

#include <algorithm>

namespace {

QPointer<PFi_ModalFilter> sFilter;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NativeGesture:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

// Floating panels (kinds 6 to 8) and pop-up windows (5 and 10).
bool WorksWhenModal(const PF_Wnd* window)
{
    const unsigned kind = window->Kind();
    return kind == 5 || kind == 10 || (kind >= 6 && kind <= 8);
}

// Whether `target` is in `modal` or in a window that stands on it.
bool StandsOn(const QWidget* target, const QWidget* modal)
{
    for (const QWidget* window = target->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == modal)
            return true;
    }
    return false;
}

bool IsFloatingPanel(const QWidget* target)
{
    const auto* view = dynamic_cast<const PFi_ContentView*>(target->window());
    const unsigned kind = view && view->Window() ? view->Window()->Kind() : 0;
    return kind >= 6 && kind <= 8;
}

bool IsPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::TouchBegin;
}

// A release refused to a window whose press began before the run.
struct KeptRelease {
    QPointer<QWidget> target;
    QPointF local, global;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
};

std::vector<KeptRelease>& KeptReleases()
{
    static std::vector<KeptRelease> kept;
    return kept;
}

// Code that runs a modal window from a press leaves the press held: without
// its release the window would take the button for down until its next click,
// and the control it holds would go on acting (a scroll bar stepping). The
// release is kept, one a window, for the end of the run.
void KeepRelease(QWidget* target, const QMouseEvent& release)
{
    const auto* view = dynamic_cast<const PFi_ContentView*>(target->window());
    if (!view || !view->Window() || !view->Window()->InPress())
        return;
    auto& kept = KeptReleases();
    std::erase_if(kept, [&](const KeptRelease& k) { return k.target == target || !k.target; });
    kept.push_back({target, release.position(), release.globalPosition(), release.button(), release.modifiers()});
}

// A drag that came over a window before a modal run began is refused its
// drop there: the window is told the drag left, so that what it showed for
// the drag (a highlighted drop area) goes with it.
void EndRefusedDrag(QWidget* target)
{
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
}

// Fingers that touched a window before a modal run began and leave it under
// the run: the window hears the touches cancelled, so that a gesture it took
// them for ends without acting (one begun under the run never reached it).
void CancelRefusedTouches(QWidget* target, const QTouchEvent& end)
{
    QTouchEvent cancel(QEvent::TouchCancel, end.pointingDevice(), end.modifiers(), QList<QEventPoint>());
    QCoreApplication::sendEvent(target, &cancel);
}

}  // namespace

std::vector<QPointer<QWidget>>& PFi_ModalFilter::Stack()
{
    static std::vector<QPointer<QWidget>> stack;
    return stack;
}

void PFi_ModalFilter::Push(QWidget* window)
{
    Stack().emplace_back(window);
    if (!sFilter && QCoreApplication::instance()) {
        sFilter = new PFi_ModalFilter;
        sFilter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(sFilter);
    }
}

void PFi_ModalFilter::Pop(QWidget* window)
{
    auto& stack = Stack();
    const auto found = std::find(stack.rbegin(), stack.rend(), window);
    if (found != stack.rend())
        stack.erase(std::next(found).base());
    stack.erase(std::remove(stack.begin(), stack.end(), nullptr), stack.end());
    DeliverKeptReleases();
}

// Posted, so that a window gets its release after the press that ran the
// modal window has returned, not inside it.
void PFi_ModalFilter::DeliverKeptReleases()
{
    auto& kept = KeptReleases();
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->target && !Allows(it->target)) {
            ++it;  // an outer run still blocks it
            continue;
        }
        if (it->target)
            QCoreApplication::postEvent(it->target, new QMouseEvent(QEvent::MouseButtonRelease, it->local, it->global,
                                                                     it->button, Qt::NoButton, it->modifiers));
        it = kept.erase(it);
    }
}

bool PFi_ModalFilter::Allows(const QWidget* target)
{
    const auto& stack = Stack();
    const auto top = std::find_if(stack.rbegin(), stack.rend(), [](const QPointer<QWidget>& w) { return !w.isNull(); });
    if (top == stack.rend() || !target)
        return true;
    if (StandsOn(target, *top))
        return true;
    const auto* view = dynamic_cast<const PFi_ContentView*>(target->window());
    if (!view)
        return true;
    return !view->Window() || WorksWhenModal(view->Window());
}

// A press refused to a window under the run brings the modal window back
// over it: a window manager raises what is clicked, and a modal window left
// behind its owner would leave every window dead with nothing to dismiss.
bool PFi_ModalFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (Allows(target)) {
        if (IsPress(event->type()))
            TellTopOfPressOnFloatingPanel(target);
        return false;
    }
    if (IsPress(event->type())) {
        RaiseTop();
        TellTopOfBlockedPress();
    }
    else if (event->type() == QEvent::MouseButtonRelease)
        KeepRelease(static_cast<QWidget*>(watched), *static_cast<QMouseEvent*>(event));
    else if (event->type() == QEvent::TouchEnd)
        CancelRefusedTouches(static_cast<QWidget*>(watched), *static_cast<QTouchEvent*>(event));
    else if (event->type() == QEvent::Drop)
        EndRefusedDrag(static_cast<QWidget*>(watched));
    return true;
}

QWidget* PFi_ModalFilter::Top()
{
    const auto& stack = Stack();
    const auto top = std::find_if(stack.rbegin(), stack.rend(), [](const QPointer<QWidget>& w) { return !w.isNull(); });
    return top == stack.rend() ? nullptr : top->data();
}

void PFi_ModalFilter::RaiseTop()
{
    if (QWidget* modal = Top()) {
        modal->raise();
        modal->activateWindow();
    }
}

void PFi_ModalFilter::TellTopOfPressOnFloatingPanel(const QWidget* target)
{
    QWidget* modal = Top();
    const auto* view = dynamic_cast<const PFi_ContentView*>(modal);
    if (view && view->Window() && IsFloatingPanel(target) && !StandsOn(target, modal))
        view->Window()->OnPressOnFloatingPanel();
}

void PFi_ModalFilter::TellTopOfBlockedPress()
{
    const auto* view = dynamic_cast<const PFi_ContentView*>(Top());
    if (PF_Wnd* window = view ? view->Window() : nullptr)
        window->OnPressOnBlockedWindow();
}
