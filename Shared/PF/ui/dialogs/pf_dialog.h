#pragma once
#include "pf_layer.h"
#include "pf_string.h"

#include <vector>

class PF_Button;
class PF_LayoutView;
class PF_PopupDialog;
struct PFScreenInfo;

// The base of every dialog: a layer with its own controls, shown modally in a
// window of its own (DoModal returns the end code: -1007 OK, -1008 Cancel, 0
// after DismissDialog), modelessly in a floating panel, or as a pop-up over a
// window. Modal and modeless dialogs are made with new and deleted by their
// host window when it closes; results leave them only through UpdateData(true).
// A pop-up dialog belongs to its creator. Main thread only.
class PF_Dialog : public PF_Layer {
public:
    static constexpr int kOK = -1007;
    static constexpr int kCancel = -1008;

    // The flag word and the flag are accepted and not used.
    PF_Dialog(const char* title, PF_Wnd* owner, unsigned int flags = 0, bool flag = false);
    ~PF_Dialog() override;

    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void OnMouseDownOutside(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;
    void ViewLeaves(PF_View* view) override;
    bool IsModal() override { return fIsModal; }
    bool HasOwner() override { return fIsPopup; }
    bool TabAdvance() override { return true; }
    bool TakesKey(int key, unsigned int modifiers) override;

    virtual void AddStandardOKAndCancelButtons(PF_LayoutView* layout);
    virtual int DoModal();
    virtual int DoModalParentWindowCentric(bool upperThird);
    virtual void DoModeless(bool validateOnClose);
    virtual void DoPopup(PF_Wnd* window, PF_Point where, bool staysOpen);
    // False loads the controls from the data; true stores them into it.
    virtual void UpdateData(bool save);
    virtual bool ValidateData();
    virtual void OnPreModal();
    virtual void OnEndDialog(int endCode);
    virtual void OnActivateWindow();
    virtual void OnDeactivateWindow();
    virtual void SetFocusDlogWin();
    virtual void RelayoutWindow();
    virtual void DismissDialog();
    virtual void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum);
    virtual void SetIgnoreReturnKey(bool ignore) { fIgnoreReturnKey = ignore; }

    // Where a pop-up of w x h (right minus left) at a screen point goes: moved
    // left and up so that it ends inside the visible frame of the first screen
    // whose frame holds the point; unchanged when none does.
    static PF_Point KeepOnScreen(PF_Point screenPoint, int w, int h, const std::vector<PFScreenInfo>& screens);

    bool IsPopup() const { return fIsPopup; }
    // Up, or on its way: a handler its window's making reaches may ask again.
    bool IsShownOrShowing() const { return IsAttached() || fOpening; }
    PF_Wnd* DialogWindow() const { return fDlogWnd; }
    void ClearDialogWindow() { fDlogWnd = nullptr; }  // by the host window as it closes
    const PF_String& Title() const { return fTitle; }
    PF_Wnd* OwnerOfDialog() const { return fOwnerWnd; }

    PF_PopupDialog* fPopupOwner = nullptr;  // not owned
    // In the layer's tree; each is cleared as it leaves the tree.
    PF_Button* fDefaultButton = nullptr;
    PF_Button* fCancelButton = nullptr;
    PF_Button* fApplyButton = nullptr;
    PF_View* fFocusView = nullptr;
    PF_String fWindowName;  // the host window's preference stem; empty: not stored
    bool fResizable = false;

protected:
    void SetDialogWindow(PF_Wnd* window) { fDlogWnd = window; }
    void SetOwnerOfDialog(PF_Wnd* owner) { fOwnerWnd = owner; }
    // Moves the host window of a modal run after it was centred and before it
    // shows (a remembered place still wins); the base leaves it centred.
    virtual void PlaceModalWindow(PF_Wnd* window);
    void ClosePopup();  // takes the pop-up off its window without applying
    // Validates, stores, then closes when asked, as long as the pop-up lives.
    void ApplyAndClosePopup(bool close);

private:
    enum Placement { kCentredOnScreen, kCentredOnOwner };
    int RunModal(Placement placement, bool upperThird);
    void PrepareToRun(bool modal, bool popup);
    PF_Rect ContentRect() const;
    void KeepInWindow(const PF_Rect& bounds);  // the host window's content bounds
    bool FocusedViewTakesReturn();
    void Press(PF_Button* button);
    void HandlePopupKey(int key, unsigned int modifiers);
    void HandleWindowKey(int key, unsigned int modifiers);

    bool fIsPopup = false;
    bool fStaysOpen = false;
    PF_String fTitle;
    PF_Wnd* fOwnerWnd;        // not owned
    PF_Wnd* fDlogWnd = nullptr;  // the host window; not owned
    bool fIsModal = true;
    bool fIgnoreReturnKey = false;
    bool fOpening = false;  // while its window is made and takes it in
};
