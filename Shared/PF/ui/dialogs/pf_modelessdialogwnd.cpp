/*
 * Runs a modeless dialog's panel from the moment it takes the dialog in as a layer until it
 * closes. OK and Cancel arrive as messages, record their code in fEnding and then ask for a close
 * when idle; Dismiss asks for the same close but leaves fEnding at 0. OnClose reads fEnding to
 * tell whether the dialog must still hear of its end. DialogGone clears fDialog, so code that has
 * called into the dialog tests the pointer again.
 */
#include "pf_modelessdialogwnd.h"

#include "pf_beep.h"
#include "pf_dialog.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"

PF_ModelessDialogWnd::PF_ModelessDialogWnd(PF_Dialog* dialog, const char* title, PF_Rect contentRect,
                                           PF_Wnd* owner, bool resizable, bool validateOnClose)
    : PF_Wnd(title, contentRect, resizable, 6, owner), fDialog(dialog), fValidateOnClose(validateOnClose)
{
    SetHandsReturnAndEscapeOn(false);  // they press the dialog's own buttons
    AddLayer(dialog);
}

PF_ModelessDialogWnd::~PF_ModelessDialogWnd()
{
    fDialog = nullptr;
}

void PF_ModelessDialogWnd::DialogGone()
{
    // The field is cleared before the layer is removed, so anything the removal or the later close
    // calls back finds no dialog.
    PF_Dialog* dialog = fDialog;
    fDialog = nullptr;
    RemoveLayer(dialog);
    CloseWhenIdle();
}

void PF_ModelessDialogWnd::HandleMessage(PF_Message* message)
{
    // Once an end is recorded, a second OK or Cancel is dropped here, while other messages still
    // reach the base window.
    if (!message || !fDialog || fEnding != 0) {
        if (message && message->fWhat != PF_Dialog::kOK && message->fWhat != PF_Dialog::kCancel)
            PF_Wnd::HandleMessage(message);
        return;
    }
    if (message->fWhat == PF_Dialog::kCancel) {
        fEnding = PF_Dialog::kCancel;
        fDialog->OnEndDialog(PF_Dialog::kCancel);
        CloseWhenIdle();
    } else if (message->fWhat == PF_Dialog::kOK) {
        AcceptOK();
    } else {
        PF_Wnd::HandleMessage(message);
    }
}

// The validation may ask a question, and the dialog may be deleted while it is
// up (the panel then closes): nothing of it is reached after that.
void PF_ModelessDialogWnd::AcceptOK()
{
    const bool valid = fDialog->ValidateData();
    // A Cancel handled while the validation was asking has set fEnding to -1008; going on would
    // store what was cancelled.
    if (!fDialog || fEnding != 0)
        return;
    if (!valid) {
        PF_Beep();
        return;
    }
    // Set before storing, so that an OK or Cancel arriving during UpdateData is ignored.
    fEnding = PF_Dialog::kOK;
    fDialog->UpdateData(true);
    if (fDialog)
        fDialog->OnEndDialog(PF_Dialog::kOK);
    CloseWhenIdle();
}

bool PF_ModelessDialogWnd::CloseOK()
{
    // After OK or Cancel the close is granted without validating again.
    return !fDialog || !fValidateOnClose || fEnding != 0 || fDialog->ValidateData();
}

void PF_ModelessDialogWnd::Dismiss()
{
    if (fEnding != 0 || IsClosing())
        return;
    if (!CloseOK()) {
        PF_Beep();
        return;
    }
    CloseWhenIdle();
}

void PF_ModelessDialogWnd::OnClose()
{
    if (!fDialog)
        return;
    // OK and Cancel have already stored (or not) and told the dialog; only the
    // close box and a dismissal end the panel here.
    if (fEnding == 0) {
        if (fValidateOnClose)
            fDialog->UpdateData(true);
        fDialog->OnEndDialog(PF_Dialog::kOK);
    }
    // Cleared before the notice goes out, so observers already get null from DialogWindow().
    fDialog->ClearDialogWindow();
    PF_Message closed(PF_MessageId::kDialogClosed);
    closed.SetPtr("Dialog", fDialog);
    PF_NotificationCenter::DefaultCenter()->PostNotification(closed);
}

void PF_ModelessDialogWnd::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    if (fDialog)
        fDialog->GetMinMaxSize(minimum, maximum);
    else
        PF_Wnd::GetMinMaxSize(minimum, maximum);
}

void PF_ModelessDialogWnd::OnActivateWindow()
{
    PF_Wnd::OnActivateWindow();
    if (fDialog)
        fDialog->OnActivateWindow();
}

void PF_ModelessDialogWnd::OnDeactivateWindow()
{
    PF_Wnd::OnDeactivateWindow();
    if (fDialog)
        fDialog->OnDeactivateWindow();
}
