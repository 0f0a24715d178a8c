#pragma once
#include "pf_wnd.h"

class PF_Spinner;

// A small window with a large spinner and an optional line of text, shown
// while the application works in the background.
class PF_SpinnerWnd : public PF_Wnd {
public:
    // The message that has the window show itself, as a worker may post it.
    static constexpr int kShowMessage = -1009;

    // Kinds 2 (a dialog) or 7 (a panel without a close box).
    PF_SpinnerWnd(const char* title, const char* text, PF_Wnd* parent, unsigned int kind);
    ~PF_SpinnerWnd() override;

    void HandleMessage(PF_Message* message) override;

    PF_Spinner* Spinner() const { return fSpinner; }

private:
    PF_Spinner* fSpinner;  // owned through the window's views
};
