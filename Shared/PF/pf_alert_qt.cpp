/*
 * Shows an alert as a modal message box and returns the index of the chosen button. PF_DoAlert
 * tries three routes in order: an installed hook, the system log when no window can be shown, then
 * the box itself. The parent window is not used.
 */
#include "pf_alert.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <syslog.h>

namespace {

PF_AlertHook gAlertHook = nullptr;

QMessageBox::Icon IconForKind(int kind)
{
    switch (kind) {
    case PF_ALERT_WARNING:
        return QMessageBox::Warning;
    case PF_ALERT_STOP:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

bool CanShowWindows()
{
    // The cast also yields null when there is no application object or only a non-GUI one, so
    // those cases go to the log.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
           && QGuiApplication::platformName() != QLatin1String("offscreen");
}

}  // namespace

void PF_SetAlertHook(PF_AlertHook hook)
{
    gAlertHook = hook;
}

int PF_DoAlert(PF_Wnd*, int kind, const char* message, const char* explanation, const char* extra,
               const char* button1, const char* button2, const char* button3)
{
    if (gAlertHook)
        return gAlertHook(kind, message, explanation, extra);
    if (!CanShowWindows()) {
        syslog(kind == PF_ALERT_NOTE ? LOG_NOTICE : LOG_WARNING, "%s %s %s", message ? message : "",
               explanation ? explanation : "", extra ? extra : "");
        return 0;
    }
    QMessageBox box;
    box.setIcon(IconForKind(kind));
    box.setText(QString::fromUtf8(message ? message : ""));
    QString informative = QString::fromUtf8(explanation ? explanation : "");
    if (extra && *extra)
        informative += QStringLiteral("\n\n") + QString::fromUtf8(extra);
    box.setInformativeText(informative);
    QAbstractButton* buttons[3] = {};
    // Only the first title has a fallback, so the box has at least one button. Positions are kept:
    // with button2 null, choosing button3 still returns 2.
    const char* titles[3] = {button1 ? button1 : "OK", button2, button3};
    for (int i = 0; i < 3; ++i) {
        if (titles[i])
            buttons[i] = box.addButton(QString::fromUtf8(titles[i]), i == 0 ? QMessageBox::AcceptRole
                                                                           : QMessageBox::RejectRole);
    }
    box.exec();
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] && box.clickedButton() == buttons[i])
            return i;
    }
    // Reached when the clicked button is none of ours; it counts as the first.
    return 0;
}
