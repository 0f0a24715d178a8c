#pragma once
#include "pf_point.h"
#include "pf_wnd.h"

class PF_DockingView;

// The window of a floating panel.
class PF_DockingWnd : public PF_Wnd {
public:
    PF_DockingWnd(const char* title, PF_Rect contentRect, bool resizable, unsigned int kind, PF_Wnd* parent);
    ~PF_DockingWnd() override;  // a panel still shown leaves the window first

    void OnClose() override;
    void OnKeyDown(int key, unsigned int modifiers, int rawKey) override;
    // The range of the content size: the panel's; unchanged without one.
    void GetMinMaxSize(PF_Point& min, PF_Point& max);

    PF_DockingView* DockingView() const { return fDockingView; }
    void SetDockingView(PF_DockingView* view) { fDockingView = view; }  // not owned

private:
    PF_DockingView* fDockingView = nullptr;
};
