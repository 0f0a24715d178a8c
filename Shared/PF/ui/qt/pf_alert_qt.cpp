#include "pf_alert_qt.h"

#include "pf_alert.h"
#include "pf_beep.h"
#include "pf_modalanswers.h"
#include "pf_modalrun_qt.h"
#include "pf_smartalert.h"

#include <QApplication>
#include <QGuiApplication>

#include <string>
#include <syslog.h>

namespace {

// Tests answer alerts through the answer queue, on any platform.
bool CanShowWindows()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !PFi_NobodyToAsk();
}

// Without a screen (the offscreen platform) the alert goes to the system log and
// the default button answers; otherwise the framework's own alert window runs.
int ShowAlert(PF_AlertInfo& info)
{
    if (!CanShowWindows()) {
        syslog(info.fKind == 0 ? LOG_NOTICE : LOG_WARNING, "%s %s %s", info.fMessage.Buffer(),
               info.fExplanation.Buffer(), info.fDetail.Buffer());
        return info.fDefaultButton;
    }
    PF_SmartAlert alert;
    alert.fAlertType = info.fKind;
    alert.fMessageText = info.fMessage;
    alert.fExplanation = info.fExplanation;
    if (!info.fDetail.IsEmpty())
        alert.fExplanation = (std::string(info.fExplanation.Buffer()) + " " + info.fDetail.Buffer()).c_str();
    if (!info.fButton1.IsEmpty())
        alert.fButton1 = info.fButton1;
    if (info.fButtonCount >= 2)
        alert.fButton2 = info.fButton2;
    if (info.fButtonCount >= 3)
        alert.fButton3 = info.fButton3;
    alert.fDefaultIndex = info.fDefaultButton;
    alert.fCancelIndex = info.fCancelButton;
    alert.fCheckBoxTitle = info.fCheckBoxTitle;
    alert.fCheckBoxValue = info.fCheckBoxValue;
    const int chosen = alert.DoAlert(nullptr);
    if (!info.fCheckBoxTitle.IsEmpty())
        info.fCheckBoxValue = alert.fCheckBoxValue;
    return chosen;
}

}  // namespace

void PFi_InstallQtAlerts()
{
    PF_SetAlertHook(ShowAlert);
    PF_SetBeepHook([] { QApplication::beep(); });
}
