#include "pf_progressdialogwnd.h"

#include "pf_dialog.h"
#include "pf_message.h"

void PF_ProgressDialogWnd::HandleMessage(PF_Message* message)
{
    if (!message || message->fWhat != kFinished) {
        PF_DialogWnd::HandleMessage(message);
        return;
    }
    PF_Message ok(PF_Dialog::kOK);
    PF_DialogWnd::HandleMessage(&ok);
    PF_Wnd::HandleMessage(message);
}
