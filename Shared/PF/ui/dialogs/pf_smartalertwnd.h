#pragma once
#include "pf_wnd.h"

class PF_SmartAlert;
class SmartAlertLayer;

// The window of one alert: a button's message ends its modal run with the
// button's index; the text field's text is kept unless the cancel button ended it.
class SmartAlertWnd : public PF_Wnd {
public:
    SmartAlertWnd(PF_SmartAlert& alert, PF_Wnd* parent);
    ~SmartAlertWnd() override;

    void HandleMessage(PF_Message* message) override;
    void DescribeModalRun(PF_ModalRun& run) override;
    // Closed under its question (its owner went), the alert answers with its
    // cancel button, or -1 without one: never as agreed.
    void EndModalRunOnClose() override;
    void SetLayer(SmartAlertLayer* layer) { fLayer = layer; }
    // A key that presses one of the buttons by its letter (Command not held):
    // the alert's own, before any application shortcut.
    bool PressesButton(int key, unsigned int modifiers) const;

private:
    PF_SmartAlert& fAlert;
    SmartAlertLayer* fLayer = nullptr;  // one of the window's layers
    bool fEnded = false;
};
