#include "pf_dialog.h"

#include "pf_alert.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_dialogwnd.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_modelessdialogwnd.h"
#include "pf_popupdialog.h"
#include "pf_screen.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <algorithm>

namespace {

constexpr int kWindowOffset = 64;  // where a dialog window is made, before it is placed

bool HoldsLayer(PF_Wnd* window, PF_Layer* layer)
{
    for (int i = 0; i < window->LayerCount(); ++i) {
        if (window->LayerAt(i) == layer)
            return true;
    }
    return false;
}

bool IsDialogWindow(PF_Wnd* window)
{
    return dynamic_cast<PF_DialogWnd*>(window) || dynamic_cast<PF_ModelessDialogWnd*>(window);
}

bool IsWithin(const PF_View* view, const PF_View* tree)
{
    for (; view; view = view->Parent()) {
        if (view == tree)
            return true;
    }
    return false;
}

} // namespace

PF_Dialog::PF_Dialog(const char* title, PF_Wnd* owner, unsigned int, bool)
    : PF_Layer(3), fTitle(title), fOwnerWnd(owner)
{
}

// A dialog deleted while its window is up (a script deleting it from its own
// handler) leaves that window, whose run then ends as cancelled: the window
// would otherwise go on drawing and closing a layer that is gone.
PF_Dialog::~PF_Dialog()
{
    if (PF_Wnd* owner = OwnerWindow())
        owner->RemoveLayer(this);
    else if (IsAttached() && Window() && fIsPopup)
        Window()->RemoveLayer(this);
    else if (auto* modal = dynamic_cast<PF_DialogWnd*>(fDlogWnd))
        modal->DialogGone();
    else if (auto* modeless = dynamic_cast<PF_ModelessDialogWnd*>(fDlogWnd))
        modeless->DialogGone();
}

void PF_Dialog::AddStandardOKAndCancelButtons(PF_LayoutView* layout)
{
    layout->Push(0, ALIGN_RIGHT, 8, PF_Point(0, 0));
    auto* cancel = new PF_Button(PF_AlertString("/Strings/Cancel=Cancel"), kCancel, 64, false, FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChildWithOptions(cancel, ALIGN_RIGHT, 0);
    auto* ok = new PF_Button(PF_AlertString("/Strings/OK=OK"), kOK, 64, true, FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChildWithOptions(ok, ALIGN_RIGHT, 0);
    layout->Pop();
    fDefaultButton = ok;
    fCancelButton = cancel;
}

void PF_Dialog::PrepareToRun(bool modal, bool popup)
{
    fIsModal = modal;
    fIsPopup = popup;
    OnPreModal();
    DoLayout();
}

PF_Rect PF_Dialog::ContentRect() const
{
    return PF_Rect(kWindowOffset, kWindowOffset, kWindowOffset + Frame().right - Frame().left,
                   kWindowOffset + Frame().bottom - Frame().top);
}

int PF_Dialog::DoModal()
{
    return RunModal(kCentredOnScreen, false);
}

int PF_Dialog::DoModalParentWindowCentric(bool upperThird)
{
    return RunModal(kCentredOnOwner, upperThird);
}

// Taken into its window, the dialog attaches its views, whose notices reach
// handlers that may ask for the dialog again: a second window would take it
// from the first, which would keep it after it is gone.
int PF_Dialog::RunModal(Placement placement, bool upperThird)
{
    if (IsShownOrShowing())
        return kCancel;
    PrepareToRun(true, false);
    fOpening = true;
    auto* window = new PF_DialogWnd(this, fTitle.Buffer(), ContentRect(), fOwnerWnd, fResizable);
    fOpening = false;
    fDlogWnd = window;
    if (!fWindowName.IsEmpty())
        window->fLocationKey = fWindowName;
    if (placement == kCentredOnOwner)
        window->CenterOnParentWindow(upperThird);
    else
        window->CenterOnParentScreen(false);
    PlaceModalWindow(window);
    UpdateData(false);
    return window->DoModal();  // the window, and with it this dialog, is gone after
}

void PF_Dialog::DoModeless(bool validateOnClose)
{
    if (IsShownOrShowing())
        return;  // as for a modal run
    PrepareToRun(false, false);
    fOpening = true;
    auto* window =
        new PF_ModelessDialogWnd(this, fTitle.Buffer(), ContentRect(), fOwnerWnd, fResizable, validateOnClose);
    fOpening = false;
    fDlogWnd = window;
    if (!fWindowName.IsEmpty())
        window->fLocationKey = fWindowName;
    window->CenterOnParentScreen(false);
    UpdateData(false);
    window->Show();
}

PF_Point PF_Dialog::KeepOnScreen(PF_Point point, int w, int h, const std::vector<PFScreenInfo>& screens)
{
    for (const PFScreenInfo& screen : screens) {
        if (!screen.frame.Contains(point))
            continue;
        const int right = screen.visibleFrame.right;
        const int bottom = screen.visibleFrame.bottom;
        if (point.x + w + 1 > right)
            point.x -= point.x + w + 1 - right;
        if (point.y + h + 1 > bottom)
            point.y -= point.y + h + 1 - bottom;
        break;
    }
    return point;
}

void PF_Dialog::DoPopup(PF_Wnd* window, PF_Point where, bool staysOpen)
{
    if (!window || IsShownOrShowing())
        return;
    fStaysOpen = staysOpen;
    fDlogWnd = nullptr;
    PrepareToRun(false, true);
    const PF_Point origin = window->GetLocation();
    std::vector<PFScreenInfo> screens;
    PFScreenInfo info;
    for (int i = 0; PF_Screen::ScreenInfoAtIndex(i, &info); ++i)
        screens.push_back(info);
    const PF_Point screenPoint(where.x + origin.x, where.y + origin.y);
    const PF_Point placed =
        KeepOnScreen(screenPoint, Frame().right - Frame().left, Frame().bottom - Frame().top, screens);
    SetLocation(placed.x - origin.x, placed.y - origin.y);
    KeepInWindow(window->ContentBounds());
    fOpening = true;
    window->AddLayer(this, true, false, false);
    fOpening = false;
    UpdateData(false);
}

void PF_Dialog::PlaceModalWindow(PF_Wnd*) {}
void PF_Dialog::UpdateData(bool) {}
bool PF_Dialog::ValidateData() { return true; }
void PF_Dialog::OnPreModal() {}
void PF_Dialog::OnEndDialog(int) {}
void PF_Dialog::OnActivateWindow() {}
void PF_Dialog::OnDeactivateWindow() {}

void PF_Dialog::SetFocusDlogWin()
{
    if (fDlogWnd)
        fDlogWnd->Show();
}

void PF_Dialog::RelayoutWindow()
{
    if (!fDlogWnd)
        return;
    fDlogWnd->DoLayout();  // the window takes the dialog's new size
    InitBackground();
    fDlogWnd->Redraw(fDlogWnd->ContentBounds());
}

void PF_Dialog::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    if (minimum)
        *minimum = PF_Point(10, 10);
    if (maximum)
        *maximum = PF_Point(10000, 10000);
}

// The pop-up's own window is made where the layer stands in its host window,
// so the host's edges are kept before it is made: past them, the pop-up moves
// left and up to end on them (its left and top edges are not kept).
void PF_Dialog::KeepInWindow(const PF_Rect& bounds)
{
    int x = Frame().left, y = Frame().top;
    if (Frame().right > bounds.right)
        x -= Frame().right - bounds.right;
    if (Frame().bottom > bounds.bottom)
        y -= Frame().bottom - bounds.bottom;
    SetLocation(x, y);
}

void PF_Dialog::AttachedToWindow()
{
    PF_Layer::AttachedToWindow();
    if (fFocusView && fFocusView->AcceptsFocus())
        SetFocus(fFocusView);
}

void PF_Dialog::InitBackground()
{
    if (PF_Graphics* graphics = LayerGraphics()) {
        const PF_Rect all(0, 0, Width() - 1, Height() - 1);
        graphics->SetColor(PF_ColorOps::WindowBackground);
        graphics->FillRect(all);
        if (fIsPopup) {
            graphics->SetColor(PF_ColorOps::WidgetOutline);
            graphics->FillRect(PF_Rect(0, 0, all.right, 0));
            graphics->FillRect(PF_Rect(0, all.bottom, all.right, all.bottom));
            graphics->FillRect(PF_Rect(0, 0, 0, all.bottom));
            graphics->FillRect(PF_Rect(all.right, 0, all.right, all.bottom));
        }
    }
    PF_Layer::InitBackground();
}

// A rebuild of the controls takes the old buttons out and deletes them: Return
// and Escape must not press them afterwards.
void PF_Dialog::ViewLeaves(PF_View* view)
{
    for (PF_Button** button : {&fDefaultButton, &fCancelButton, &fApplyButton}) {
        if (IsWithin(*button, view))
            *button = nullptr;
    }
    if (IsWithin(fFocusView, view))
        fFocusView = nullptr;
}

// A floating panel hands the window below the keys its dialog has no use
// for; the dialog's own Option-'a' and Command-'.' press its buttons.
bool PF_Dialog::TakesKey(int key, unsigned int modifiers)
{
    const bool apply = key == 'a' && modifiers == PF_Modifier::Option && fApplyButton;
    const bool cancel = key == '.' && modifiers == PF_Modifier::Command && fCancelButton;
    return apply || cancel || PF_Layer::TakesKey(key, modifiers);
}

bool PF_Dialog::FocusedViewTakesReturn()
{
    PF_View* focus = FocusView();
    return focus && (focus->AcceptsReturnKey() || focus->IgnoreReturnKey());
}

void PF_Dialog::Press(PF_Button* button)
{
    if (button)
        button->SimulateMouseDownInButton(fIsPopup);
}

void PF_Dialog::ClosePopup()
{
    PF_Wnd* window = OwnerWindow() ? OwnerWindow() : Window();
    if (!window || !IsAttached())
        return;
    window->RemoveLayer(this);
    if (fPopupOwner)
        fPopupOwner->DialogDismissed();
}

// The focused view's handler of the key may delete the dialog.
void PF_Dialog::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    const PF_DeletionWatch self(static_cast<PF_Layer*>(this));
    PF_Layer::OnKeyDown(key, modifiers, plainKey);
    if (self.Gone())
        return;
    PF_Wnd* window = Window();
    if (window && !fIsPopup && !HoldsLayer(window, this))
        return;
    if (fIsPopup)
        HandlePopupKey(key, modifiers);
    else
        HandleWindowKey(key, modifiers);
}

// The owner's handler of a button's message may delete the pop-up: nothing
// of it is touched after that.
void PF_Dialog::HandlePopupKey(int key, unsigned int modifiers)
{
    const PF_DeletionWatch self(static_cast<PF_Layer*>(this));
    if (key == PF_Key::Escape) {
        Press(fCancelButton);
        if (!self.Gone())
            ClosePopup();
        return;
    }
    if (key != PF_Key::Return || fIgnoreReturnKey || FocusedViewTakesReturn())
        return;
    if ((modifiers & PF_Modifier::Option) && fApplyButton) {
        Press(fApplyButton);
        return;
    }
    if (fDefaultButton && !fDefaultButton->IsEnabled())
        return;  // as a click on the disabled OK: nothing is applied or closed
    Press(fDefaultButton);
    if (!self.Gone())
        ApplyAndClosePopup(!fStaysOpen);
}

void PF_Dialog::HandleWindowKey(int key, unsigned int modifiers)
{
    const bool apply = modifiers == PF_Modifier::Option && fApplyButton && (key == PF_Key::Return || key == 'a');
    if (apply) {
        if (!FocusedViewTakesReturn())
            Press(fApplyButton);
    } else if (key == PF_Key::Escape) {
        Press(fCancelButton);
    } else if (key == PF_Key::Return && fDefaultButton) {
        if (!FocusedViewTakesReturn())
            Press(fDefaultButton);
    } else if (key == '.' && modifiers == PF_Modifier::Command) {
        Press(fCancelButton);
    }
}

void PF_Dialog::HandleMessage(PF_Message* message)
{
    if (message && message->fWhat == kCancel && fIsPopup && fStaysOpen) {
        ClosePopup();
        return;
    }
    PF_Wnd* window = fIsPopup && OwnerWindow() ? OwnerWindow() : Window();
    if (!window || !IsAttached())
        return;
    // A dialog's own window ends it on OK and Cancel: those of a pop-up that
    // stands over it are not its own.
    const bool ending = message && (message->fWhat == kOK || message->fWhat == kCancel);
    if (fIsPopup && ending && IsDialogWindow(window))
        return;
    window->HandleMessage(message);
}

void PF_Dialog::OnMouseDownOutside(PF_Point, int, unsigned int, PF_Message*)
{
    if (fIsPopup)
        ApplyAndClosePopup(!fStaysOpen);
}

// The validation may ask a question, and the owner may delete the pop-up
// while it is up: nothing of it is touched after that.
void PF_Dialog::ApplyAndClosePopup(bool close)
{
    const PF_DeletionWatch self(static_cast<PF_Layer*>(this));
    const bool valid = ValidateData();
    if (self.Gone() || !valid)
        return;
    UpdateData(true);
    if (!self.Gone() && close)
        ClosePopup();
}

void PF_Dialog::DismissDialog()
{
    SetFocus(nullptr);
    if (fIsPopup) {
        ApplyAndClosePopup(true);
        return;
    }
    if (auto* modal = dynamic_cast<PF_DialogWnd*>(fDlogWnd))
        modal->EndRun(0);
    else if (auto* modeless = dynamic_cast<PF_ModelessDialogWnd*>(fDlogWnd))
        modeless->Dismiss();
}
