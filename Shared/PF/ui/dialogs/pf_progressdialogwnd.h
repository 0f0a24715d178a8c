#pragma once
#include "pf_dialogwnd.h"

// The window of a progress dialog. Besides OK and Cancel it takes kFinished,
// which ends the run as OK does and then also reaches the owner window.
class PF_ProgressDialogWnd : public PF_DialogWnd {
public:
    static constexpr int kFinished = -1025;

    PF_ProgressDialogWnd(PF_Dialog* dialog, const char* title, PF_Rect contentRect, PF_Wnd* owner, bool resizable);
    // However the window goes, its dialog no longer names it.
    ~PF_ProgressDialogWnd() override;

    void HandleMessage(PF_Message* message) override;

private:
    PF_Dialog* fProgressDialog;  // one of the window's layers
};
