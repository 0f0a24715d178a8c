#pragma once
#include "pf_handler.h"
#include "pf_string.h"  // held by value

#include <memory>

// The toolkit's side of a framework window. The framework core has no toolkit: a
// window without one shows nothing, and the application framework supplies one.
class PFi_PlatformWindow {
public:
    virtual ~PFi_PlatformWindow();
    virtual void Show();
    virtual void Close();  // the toolkit window goes away
    virtual void CenterOnParentScreen(bool);
    virtual void SetProgress(float value);  // progress windows only
};

// The part of a framework window that the framework core uses: its closing rules.
// A window in use (fInUseCount at least 1) does not close at once; it closes when
// its last user releases it. A closed window deletes itself.
class PF_Wnd : public PF_Handler {
public:
    PF_Wnd();
    ~PF_Wnd() override;
    PF_Wnd(const PF_Wnd&) = delete;
    PF_Wnd& operator=(const PF_Wnd&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void Show();
    // Centres the window on the screen that shows its parent (the main window's without one).
    void CenterOnParentScreen(bool);
    // Record the window's position and shape in the preferences under its name;
    // the framework core keeps no preferences, so here they record nothing.
    virtual void StoreWindowLocation();
    virtual void StoreWindowShape();

    // Stores the location and shape, then closes and deletes the window, or marks
    // the close pending while the window is in use.
    void Close();
    void Use();
    // Ends one use; a pending close happens when the last use ends.
    void Release();

    int fInUseCount;
    bool fClosePending;
    bool fClosed;
    PF_String fName;  // preference key prefix; empty: nothing is stored

protected:
    std::unique_ptr<PFi_PlatformWindow> fPlatformWindow;  // none without a toolkit
};
