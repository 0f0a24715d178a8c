#include "pf_smartalertwnd.h"

#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_modifierkeys.h"
#include "pf_smartalert.h"
#include "pf_smartalertlayer.h"
#include "pf_textcontrol.h"

SmartAlertWnd::SmartAlertWnd(PF_SmartAlert& alert, PF_Wnd* parent)
    : PF_Wnd(alert.fTitle.Buffer(), PF_Rect(64, 64, 128, 128), false, 2, parent), fAlert(alert)
{
}

SmartAlertWnd::~SmartAlertWnd() = default;

void SmartAlertWnd::HandleMessage(PF_Message* message)
{
    if (!message || !fLayer) {
        PF_Wnd::HandleMessage(message);
        return;
    }
    const int index = message->fWhat - SmartAlertLayer::kFirstButtonMessage;
    if (index >= 0 && index < 4) {
        if ((fAlert.fCancelIndex < 0 || fAlert.fCancelIndex != index) && fLayer->TextField())
            fAlert.fEnteredText = fLayer->TextField()->Value();
        if (!fEnded) {
            fEnded = true;
            EndModal(index);
        }
    } else if (message->fWhat == SmartAlertLayer::kCheckBoxMessage) {
        if (fLayer->CheckBox())
            fAlert.fCheckBoxValue = fLayer->CheckBox()->Value();
    } else {
        PF_Wnd::HandleMessage(message);
    }
}

void SmartAlertWnd::EndModalRunOnClose()
{
    if (fEnded || !fLayer)
        return;
    if (fLayer->Button(fAlert.fCancelIndex)) {
        PF_Message cancel(SmartAlertLayer::kFirstButtonMessage + fAlert.fCancelIndex);
        HandleMessage(&cancel);
    } else {
        fEnded = true;
        EndModal(-1);
    }
}

bool SmartAlertWnd::PressesButton(int key, unsigned int modifiers) const
{
    return fLayer && !(modifiers & PF_ModifierKeys::kCommand) && fLayer->ButtonForLetter(key) >= 0;
}

void SmartAlertWnd::DescribeModalRun(PF_ModalRun& run)
{
    run.fKind = "alert";
    run.fPressButton = [this](int index) {
        if (fLayer && fLayer->Button(index)) {
            PF_Message pressed(SmartAlertLayer::kFirstButtonMessage + index);
            HandleMessage(&pressed);
        }
    };
    // A run the answer queue cancels answers the default button, as an unattended
    // alert would.
    run.fCancel = [this] {
        if (fLayer && fLayer->Button(fAlert.fDefaultIndex)) {
            PF_Message chosen(SmartAlertLayer::kFirstButtonMessage + fAlert.fDefaultIndex);
            HandleMessage(&chosen);
        } else if (!fEnded) {
            fEnded = true;
            EndModal(-1);
        }
    };
    // Dismissed, an alert takes its cancel button, so that what it asks about
    // does not happen; one without answers as above.
    run.fDismiss = [this, press = run.fPressButton, unattended = run.fCancel] {
        if (fLayer && fLayer->Button(fAlert.fCancelIndex))
            press(fAlert.fCancelIndex);
        else
            unattended();
    };
}
