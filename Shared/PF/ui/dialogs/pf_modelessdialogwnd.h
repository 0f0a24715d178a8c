#pragma once
#include "pf_wnd.h"

class PF_Dialog;

// The floating panel of a modeless dialog. It records how it ends, so that the
// dialog stores its data and hears of its end once: OK validates, stores and
// reports -1007; Cancel reports -1008 and stores nothing; the close box and
// DismissDialog validate (when asked to) and store once.
class PF_ModelessDialogWnd : public PF_Wnd {
public:
    PF_ModelessDialogWnd(PF_Dialog* dialog, const char* title, PF_Rect contentRect, PF_Wnd* owner, bool resizable,
                         bool validateOnClose);
    ~PF_ModelessDialogWnd() override;

    void HandleMessage(PF_Message* message) override;
    bool CloseOK() override;
    void OnClose() override;
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override;  // the dialog's range
    void OnActivateWindow() override;    // then the dialog's hook
    void OnDeactivateWindow() override;

    // Closes the panel as the close box does, after validation when asked for.
    void Dismiss();
    // The dialog is being deleted while the panel shows it: the panel forgets
    // it and closes without telling it anything.
    void DialogGone();

private:
    void AcceptOK();

    PF_Dialog* fDialog;  // one of the window's layers
    bool fValidateOnClose;
    int fEnding = 0;     // -1007 or -1008 once OK or Cancel has ended the panel
};
