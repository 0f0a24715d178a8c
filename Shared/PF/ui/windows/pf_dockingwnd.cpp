#include "pf_dockingwnd.h"

#include "pf_dockingview.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_textcontrol.h"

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

void PF_DockingWnd::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    if (!fDockingView)
        return;
    PF_Point min = minimum ? *minimum : PF_Point(0, 0);
    PF_Point max = maximum ? *maximum : PF_Point(0, 0);
    fDockingView->GetMinMaxSize(min, max);
    if (minimum)
        *minimum = min;
    if (maximum)
        *maximum = max;
}

namespace {

bool IsDialogKey(int key, unsigned int modifiers)
{
    return key == PF_Key::Return || key == PF_Key::Escape || (key == '.' && modifiers == PF_Modifier::Command);
}

}  // namespace

// Return and Escape in a floating panel end the editing of its focused control
// instead of reaching the window behind it, as they would in a dialog. A panel
// that takes Return itself answers the dialog keys as a dialog does, whichever
// of its controls has the focus.
void PF_DockingWnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    // A menu or pop-up open above the panel takes its keys first.
    const bool panelOnTop = fDockingView && LayerCount() > 0 && LayerAt(LayerCount() - 1) == fDockingView->Layer();
    if (panelOnTop && fDockingView->AcceptsReturnKey() && IsDialogKey(key, modifiers)) {
        fDockingView->OnKeyDown(key, modifiers, rawKey);
        return;
    }
    PF_Layer* layer = fDockingView ? fDockingView->Layer() : nullptr;
    PF_View* focused = layer ? layer->FocusView() : nullptr;
    if (!focused || !ParentWnd()) {
        PF_Wnd::OnKeyDown(key, modifiers, rawKey);
        return;
    }
    const bool fieldTakesReturn = focused == gFocusedTextControl && focused->AcceptsReturnKey();
    if ((key != PF_Key::Return && key != PF_Key::Escape) || (key == PF_Key::Return && fieldTakesReturn)) {
        PF_Wnd::OnKeyDown(key, modifiers, rawKey);
        return;
    }
    PF_View::LoseFocus(focused);
}
