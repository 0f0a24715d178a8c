#pragma once
#include "pf_wnd.h"

class PF_Dialog;

// The window of a modal dialog: OK (after validation) and Cancel end its modal
// run with their codes; a refused validation beeps and keeps it open.
class PF_DialogWnd : public PF_Wnd {
public:
    PF_DialogWnd(PF_Dialog* dialog, const char* title, PF_Rect contentRect, PF_Wnd* owner, bool resizable);
    ~PF_DialogWnd() override;

    void HandleMessage(PF_Message* message) override;
    void OnClose() override;
    // The dialog sets the range of the content size and hears the window
    // take and lose the keyboard, after the window's own handling.
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override;
    void OnActivateWindow() override;
    void OnDeactivateWindow() override;
    // Dismissed, the run cancels as the Cancel button does, so that the dialog
    // takes back what it showed.
    void DescribeModalRun(PF_ModalRun& run) override;

    // Ends the run with `code` unless it has ended already.
    void EndRun(int code);
    // The dialog is being deleted: the window lets go of it and its run ends
    // as cancelled.
    void DialogGone();

private:
    void AcceptOK();

    PF_Dialog* fDialog;  // one of the window's layers
    bool fRunEnded = false;
    bool fAccepting = false;  // OK's storing is under way: OK and Cancel are refused
};
