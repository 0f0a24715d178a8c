#include "pf_alert_qt.h"

#include "pf_alert.h"
#include "pf_beep.h"
#include "pf_modalrun_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <syslog.h>
#include <utility>

namespace {

// Kinds as the alert seam numbers them: 0 note, 1 warning, 2 stop.
QMessageBox::Icon IconForKind(int kind)
{
    switch (kind) {
    case 1:
        return QMessageBox::Warning;
    case 2:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

// Tests answer alerts through the answer queue, on any platform.
bool CanShowWindows()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
           && (QGuiApplication::platformName() != QLatin1String("offscreen") || PF_ModalAnswers::IsActive());
}

// Without a screen (the offscreen platform) the alert goes to the system log and
// the default button answers.
int ShowAlert(const PF_AlertInfo& info)
{
    if (!CanShowWindows()) {
        syslog(info.fKind == 0 ? LOG_NOTICE : LOG_WARNING, "%s %s %s", info.fMessage.Buffer(),
               info.fExplanation.Buffer(), info.fDetail.Buffer());
        return info.fDefaultButton;
    }
    QMessageBox box;
    box.setIcon(IconForKind(info.fKind));
    box.setText(QString::fromUtf8(info.fMessage.Buffer()));
    QString informative = QString::fromUtf8(info.fExplanation.Buffer());
    if (!info.fDetail.IsEmpty())
        informative += QStringLiteral("\n\n") + QString::fromUtf8(info.fDetail.Buffer());
    box.setInformativeText(informative);
    const PF_String* titles[3] = {&info.fButton1, &info.fButton2, &info.fButton3};
    QAbstractButton* buttons[3] = {};
    for (int i = 0; i < info.fButtonCount && i < 3; ++i) {
        const char* title = titles[i]->IsEmpty() && i == 0 ? "OK" : titles[i]->Buffer();
        buttons[i] = box.addButton(QString::fromUtf8(title), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == info.fDefaultButton)
            box.setDefaultButton(static_cast<QPushButton*>(buttons[i]));
    }
    PF_ModalRun run;
    run.fKind = "alert";
    run.fPressButton = [&buttons](int index) {
        if (index >= 0 && index < 3 && buttons[index])
            buttons[index]->click();
    };
    PFi_ExecModal(box, std::move(run));
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] && box.clickedButton() == buttons[i])
            return i;
    }
    return info.fDefaultButton;
}

}  // namespace

void PFi_InstallQtAlerts()
{
    PF_SetAlertHook(ShowAlert);
    PF_SetBeepHook([] { QApplication::beep(); });
}
