#pragma once
#include "pf_wnd.h"

// The About box's window; its layer does the drawing and the closing.
class AboutWnd : public PF_Wnd {
public:
    using PF_Wnd::PF_Wnd;

    // A press on a window under the box, or on a floating panel beside it, is
    // a click outside it.
    void OnPressOnBlockedWindow() override;
    void OnPressOnFloatingPanel() override;

private:
    void PressOutside();
};
