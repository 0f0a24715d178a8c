#include "pf_dialogwnd.h"

#include "pf_beep.h"
#include "pf_dialog.h"
#include "pf_message.h"
#include "pf_modalanswers.h"

PF_DialogWnd::PF_DialogWnd(PF_Dialog* dialog, const char* title, PF_Rect contentRect, PF_Wnd* owner, bool resizable)
    : PF_Wnd(title, contentRect, resizable, 2, owner), fDialog(dialog)
{
    AddLayer(dialog);
}

PF_DialogWnd::~PF_DialogWnd() = default;

void PF_DialogWnd::EndRun(int code)
{
    if (fRunEnded)
        return;
    fRunEnded = true;
    EndModal(code);
}

void PF_DialogWnd::DialogGone()
{
    PF_Dialog* dialog = fDialog;
    fDialog = nullptr;
    RemoveLayer(dialog);
    EndRun(PF_Dialog::kCancel);
}

void PF_DialogWnd::HandleMessage(PF_Message* message)
{
    if (!message || !fDialog) {
        PF_Wnd::HandleMessage(message);
        return;
    }
    const bool ends = message->fWhat == PF_Dialog::kCancel || message->fWhat == PF_Dialog::kOK;
    if (ends && fAccepting) {
        PF_Beep();
        return;
    }
    if (message->fWhat == PF_Dialog::kCancel) {
        fDialog->OnEndDialog(PF_Dialog::kCancel);
        EndRun(PF_Dialog::kCancel);
    } else if (message->fWhat == PF_Dialog::kOK) {
        AcceptOK();
    } else {
        PF_Wnd::HandleMessage(message);
    }
}

// The validation may ask a question, and the dialog may be deleted while it is
// up (its run then ends as cancelled): nothing of it is reached after that.
// Storing may serve the event loop (a content folder copied behind a progress
// bar): meanwhile a second OK or a Cancel would take back half of what OK stored.
void PF_DialogWnd::AcceptOK()
{
    const bool valid = fDialog->ValidateData();
    if (!fDialog)
        return;
    if (!valid) {
        PF_Beep();
        return;
    }
    fAccepting = true;
    fDialog->UpdateData(true);
    if (fDialog)
        fDialog->OnEndDialog(PF_Dialog::kOK);
    fAccepting = false;
    EndRun(PF_Dialog::kOK);
}

void PF_DialogWnd::DescribeModalRun(PF_ModalRun& run)
{
    run.fDismiss = [this] {
        if (!fDialog) {  // gone: nobody is left to hear the Cancel
            EndRun(PF_Dialog::kCancel);
            return;
        }
        PF_Message cancel(PF_Dialog::kCancel);
        HandleMessage(&cancel);
    };
}

void PF_DialogWnd::OnClose()
{
    if (fDialog)
        fDialog->ClearDialogWindow();
}

void PF_DialogWnd::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    if (fDialog)
        fDialog->GetMinMaxSize(minimum, maximum);
    else
        PF_Wnd::GetMinMaxSize(minimum, maximum);
}

void PF_DialogWnd::OnActivateWindow()
{
    PF_Wnd::OnActivateWindow();
    if (fDialog)
        fDialog->OnActivateWindow();
}

void PF_DialogWnd::OnDeactivateWindow()
{
    PF_Wnd::OnDeactivateWindow();
    if (fDialog)
        fDialog->OnDeactivateWindow();
}
