#pragma once
#include "pf_wnd.h"

// A window with a progress bar and a cancel button that sends `cancelCode` to the
// handler. How it looks is the toolkit's: the application framework installs a
// maker of its platform windows; without one the window shows nothing and only
// keeps its value.
class PF_ProgressWnd : public PF_Wnd {
public:
    // Makes the toolkit side of a new progress window; null for none.
    using PlatformMaker = PFi_PlatformWindow* (*)(PF_ProgressWnd& window);  // caller owns the result
    // Null removes the maker; returns the one it replaces.
    static PlatformMaker SetPlatformMaker(PlatformMaker maker);

    PF_ProgressWnd(const char* title, PF_Wnd* parent, bool flag, int cancelCode, const char* cancelButton,
                   PF_Handler* handler);
    ~PF_ProgressWnd() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Sets the bar's value and redraws at once.
    void SetValue(float value);
    float Value() const { return fValue; }
    // The cancel button was pressed.
    void CancelPressed();

    PF_String fTitle;
    PF_String fCancelButton;

private:
    PF_Wnd* fParent;  // not owned, may be null
    int fCancelCode;
    PF_Handler* fHandler;  // not owned
    float fValue;
};
