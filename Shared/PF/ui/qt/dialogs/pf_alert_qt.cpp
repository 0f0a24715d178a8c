#include "pf_alert_qt.h"

#include "pf_alert.h"
#include "pf_beep.h"
#include "pf_modalanswers.h"
#include "pf_modalrun_qt.h"
#include "pf_smartalert.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// Tests answer alerts through the answer queue, on any platform.
bool CanShowWindows()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !PFi_NobodyToAsk();
}

// Without a screen (the offscreen platform) the alert goes to the system log;
// otherwise the framework's own alert window runs.
int ShowAlert(PF_AlertInfo& info)
{
    if (!CanShowWindows())
        return PF_LogAlert(info);
    PF_SmartAlert alert;
    alert.SetFrom(info);
    const int chosen = alert.DoAlert(PF_AlertParent());
    alert.WriteBack(info);
    return chosen;
}

}  // namespace

void PFi_InstallQtAlerts()
{
    PF_SetAlertHook(ShowAlert);
    PF_SetBeepHook([] { QApplication::beep(); });
}
