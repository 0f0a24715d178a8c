/*
 * Turns a single press outside an open completion list into a whole click on what lies beneath.
 * PassThrough puts a filter on the list of the panel's name field; the filter hides the list,
 * finds the control at the same screen point and sends it a press and a release built from the
 * original event.
 */
#include "pf_completionclicks_qt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

void PFi_CompletionClicks::PassThrough(QFileDialog& panel)
{
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QCompleter* completer = field ? field->completer() : nullptr;
    if (QAbstractItemView* list = completer ? completer->popup() : nullptr)
        list->installEventFilter(new PFi_CompletionClicks(list, panel));
}

PFi_CompletionClicks::PFi_CompletionClicks(QAbstractItemView* list, QFileDialog& panel)
    : QObject(&panel), fList(list)
{
}

// Runs before the completer's own filter, which takes the press for itself.
// The toolkit drops the release of a press that closed a pop-up, so the
// control gets the whole click at once.
bool PFi_CompletionClicks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != fList || event->type() != QEvent::MouseButtonPress)
        return false;
    auto* press = static_cast<QMouseEvent*>(event);
    const QPoint global = press->globalPosition().toPoint();
    // A press on the list itself is left to the completer, which picks the entry.
    if (fList->rect().contains(fList->mapFromGlobal(global)))
        return false;
    fList->hide();
    // Looked up after the hide, since the list could still cover the point before. The guarded
    // pointer turns null if handling the press deletes the control.
    QPointer<QWidget> target = QApplication::widgetAt(global);
    auto* panel = static_cast<QWidget*>(parent());
    // Outside the panel the press only closes the list and goes no further.
    if (!target || target->window() != panel->window())
        return true;
    const QPointF local = target->mapFromGlobal(press->globalPosition());
    QMouseEvent down(QEvent::MouseButtonPress, local, local, press->globalPosition(), press->button(),
                     press->buttons(), press->modifiers());
    QCoreApplication::sendEvent(target, &down);
    if (!target)
        return true;
    QMouseEvent up(QEvent::MouseButtonRelease, local, local, press->globalPosition(), press->button(),
                   press->buttons() & ~press->button(), press->modifiers());
    QCoreApplication::sendEvent(target, &up);
    return true;
}
