#pragma once
#include "pf_layer.h"
#include "pf_string.h"
#include "pf_view.h"
#include "pf_wnd.h"

class PF_DockingWnd;

// A panel that is either docked in a layer of another window or floats in a
// small window of its own (Float, Dock); which, and where, the owner window
// decides. The panel keeps its docked size and its floating window's place
// and size in the user preferences under keys made from its preferences name
// ("<name>_docked_shape", "<name>_location", "<name>_shape"). Its messages go
// to the owner window. Main thread only.
class PF_DockingView : public PF_View {
public:
    // `rect`: the first size, and where the floating window goes. `ownerWindow`
    // gets the panel's messages and parents its floating window; not owned.
    PF_DockingView(const char* title, PF_Rect rect, bool resizable, unsigned int windowKind, PF_Wnd* ownerWindow,
                   const char* prefsName);
    // Closes no floating window; a floating panel leaves its window's layer, so
    // that the window goes later without it.
    ~PF_DockingView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;

    // The user closed the floating window; the base does nothing.
    virtual void OnClose();
    virtual void GetMinMaxSize(PF_Point& min, PF_Point& max);
    // On a panel that floats already, only brings its window forward.
    virtual void Float();
    // Where the floating window goes when no stored place says otherwise
    // (framework screen coordinates of its content's top left).
    void SetFloatingOrigin(PF_Point origin);
    // `layer` is not owned. A panel docked in another layer leaves it first;
    // one docked in `layer` already is laid out there again.
    virtual void Dock(PF_Layer* layer, unsigned int followFlags);
    // Called first by Float and Dock; the base does nothing.
    virtual void ViewDockStateWillChange();

    void StoreWindowShape();
    void RestoreSavedShape(PF_Rect rect);
    // Stores the panel's shape, takes it out of the layer it is docked in and
    // deletes it; a floating panel's window closes once idle.
    void Discard();

    const PF_String& Title() const { return fTitle; }
    // A floating window shows the new title at once.
    void SetTitle(const char* title);
    const PF_String& PrefsName() const { return fPrefsName; }
    const PF_String& TabGroupName() const { return fTabGroupName; }
    void SetTabGroupName(const char* name) { fTabGroupName = name ? name : ""; }
    bool IsResizable() const { return fResizable; }
    PF_Wnd* OwnerWindow() const { return fOwnerWindow; }
    PF_DockingWnd* FloatingWindow() const { return fFloatingWindow; }
    PF_Layer* DockedLayer() const { return fDockedLayer; }
    // By the floating window as it goes: the panel leaves it and is unplaced.
    void FloatingWindowGone();

    static constexpr int kMinSavedSize = 64;
    static constexpr int kMaxSavedSize = 4096;

private:
    PF_Layer* HoldingLayer() const;
    void LeaveHolder();
    void LeaveDockedLayer();

    PF_String fTitle;
    PF_Rect fFloatingRect;
    bool fResizable;
    unsigned int fWindowKind;
    PF_Wnd* fOwnerWindow;  // not owned
    PF_String fPrefsName;
    PF_String fTabGroupName;
    PF_DockingWnd* fFloatingWindow = nullptr;  // not owned: it goes when its system window closes
    PF_Layer* fDockedLayer = nullptr;          // not owned
};
