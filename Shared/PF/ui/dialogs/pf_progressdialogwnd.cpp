/*
 * A dialog window that turns a finish message into an OK and, when destroyed, clears its dialog's
 * link to it.
 */
#include "pf_progressdialogwnd.h"

#include "pf_dialog.h"
#include "pf_message.h"

PF_ProgressDialogWnd::PF_ProgressDialogWnd(PF_Dialog* dialog, const char* title, PF_Rect contentRect, PF_Wnd* owner,
                                           bool resizable)
    : PF_DialogWnd(dialog, title, contentRect, owner, resizable), fProgressDialog(dialog)
{
}

PF_ProgressDialogWnd::~PF_ProgressDialogWnd()
{
    // A dialog that already names another window keeps that link.
    if (fProgressDialog && fProgressDialog->DialogWindow() == this)
        fProgressDialog->ClearDialogWindow();
}

void PF_ProgressDialogWnd::HandleMessage(PF_Message* message)
{
    if (!message || message->fWhat != kFinished) {
        PF_DialogWnd::HandleMessage(message);
        return;
    }
    PF_Message ok(PF_Dialog::kOK);
    PF_DialogWnd::HandleMessage(&ok);
    // This skips PF_DialogWnd, which has just handled the OK.
    PF_Wnd::HandleMessage(message);
}
