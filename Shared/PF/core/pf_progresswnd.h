#pragma once
#include "pf_object.h"
#include "pf_string.h"  // held by value

#include <memory>

class PF_Handler;
class PF_Wnd;  // a window of the application framework
class PF_ProgressWnd;

// The toolkit's side of a progress window. The framework core has no toolkit: the
// application framework installs a maker of these (PF_ProgressWnd::SetPlatformMaker).
class PFi_ProgressWindow {
public:
    virtual ~PFi_ProgressWindow();
    virtual void Show();
    virtual void CenterOnParentScreen(bool);
    virtual void CenterOnParentWindow(bool);
    virtual void SetValue(float value);
    // Draws the whole window before it returns, while the event loop is kept from running.
    virtual void RefreshNow();
    // Record the window's position and shape in the preferences.
    virtual void StoreWindowLocation();
    virtual void StoreWindowShape();
    virtual void Close();  // the toolkit window goes away
};

// A window with a progress bar, an optional line of text (`text`) above it and,
// given a cancel code and a handler, a cancel button that sends `cancelCode` to
// the handler (labelled `cancelButton`, or the application's "Cancel" when that
// is null), closed by the framework's window rules: a window in use does not close
// at once but when its last user releases it, and a closed window deletes itself.
// Without a toolkit the window shows nothing and only keeps its value.
class PF_ProgressWnd : public PF_Object {
public:
    // Makes the toolkit side of a new progress window; null for none.
    using PlatformMaker = PFi_ProgressWindow* (*)(PF_ProgressWnd& window);  // caller owns the result
    // Null removes the maker; returns the one it replaces.
    static PlatformMaker SetPlatformMaker(PlatformMaker maker);

    PF_ProgressWnd(const char* title, PF_Wnd* parent, bool flag, int cancelCode, const char* cancelButton,
                   PF_Handler* handler, const char* text = nullptr);
    ~PF_ProgressWnd() override;
    PF_ProgressWnd(const PF_ProgressWnd&) = delete;
    PF_ProgressWnd& operator=(const PF_ProgressWnd&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void Show();
    // Centres the window on the screen that shows its parent (the main window's without one).
    void CenterOnParentScreen(bool flag);
    // Centres the window over its parent, a third down it when `upperThird`
    // (on the screen without a parent).
    void CenterOnParentWindow(bool upperThird);
    // Sets the bar's value and redraws at once.
    void SetValue(float value);
    float Value() const { return fValue; }
    // Draws the window at once, its bar pulsing on: for callers that keep the event loop from running.
    void RefreshNow();
    // The cancel button was pressed.
    void CancelPressed();
    // The handler's owner is done with the window: Cancel sends nothing from
    // now on, however long a use keeps the window open.
    void ForgetHandler() { fHandler = nullptr; }
    // A Cancel button shows only with a cancel code and a handler to send it to.
    bool HasCancel() const { return fCancelCode != 0 && fHandler; }
    // False when the owner left the label to the application's own word.
    bool HasCancelLabel() const { return fHasCancelLabel; }

    // Stores the location and shape, then closes and deletes the window, or marks
    // the close pending while the window is in use.
    void Close();
    void Use();
    // Ends one use; a pending close happens when the last use ends.
    void Release();

    PF_String fTitle;
    PF_String fText;  // the line above the bar; none when empty
    PF_String fCancelButton;
    PF_Wnd* fParent;  // not owned, may be null
    int fInUseCount;
    bool fClosePending;
    bool fClosed;

private:
    void CloseNow();

    int fCancelCode;
    PF_Handler* fHandler;  // not owned
    float fValue;
    bool fHasCancelLabel;
    std::unique_ptr<PFi_ProgressWindow> fPlatformWindow;  // none without a toolkit
};
