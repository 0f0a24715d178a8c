#include "pf_dockingwnd.h"

#include "pf_dockingview.h"
#include "pf_layer.h"
#include "pf_textcontrol.h"

namespace {

constexpr int kKeyReturn = -1;
constexpr int kKeyEscape = -2;

}  // namespace

PF_DockingWnd::PF_DockingWnd(const char* title, PF_Rect contentRect, bool resizable, unsigned int kind, PF_Wnd* parent)
    : PF_Wnd(title, contentRect, resizable, kind, parent)
{
}

PF_DockingWnd::~PF_DockingWnd()
{
    if (fDockingView)
        fDockingView->FloatingWindowGone();
}

void PF_DockingWnd::OnClose()
{
    Hide();
    if (fDockingView)
        fDockingView->OnClose();
}

void PF_DockingWnd::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    if (fDockingView)
        fDockingView->GetMinMaxSize(min, max);
}

// Return and Escape in a floating panel end the editing of its focused control
// instead of reaching the window behind it, as they would in a dialog.
void PF_DockingWnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    PF_Layer* layer = fDockingView ? fDockingView->Layer() : nullptr;
    PF_View* focused = layer ? layer->FocusView() : nullptr;
    if (!focused || !ParentWnd()) {
        PF_Wnd::OnKeyDown(key, modifiers, rawKey);
        return;
    }
    const bool fieldTakesReturn = focused == gFocusedTextControl && focused->AcceptsReturnKey();
    if ((key != kKeyReturn && key != kKeyEscape) || (key == kKeyReturn && fieldTakesReturn)) {
        PF_Wnd::OnKeyDown(key, modifiers, rawKey);
        return;
    }
    PF_View::LoseFocus(focused);
}
