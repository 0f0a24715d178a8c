#pragma once
#include "pf_spinnerwnd.h"

class PF_Button;
class PF_Handler;

// The spinner a library import or conversion shows while its worker runs: a
// dialog window with a Cancel button. The toolkit gives dialogs a close box;
// it cancels too, and the window stays until the job has ended and its owner
// lets it go, so the owner's pointer never outlives the window.
class LibraryProgressWnd : public PF_SpinnerWnd {
public:
    static constexpr unsigned int kKind = 2;  // a titled dialog window

    // Cancel and the close box send `cancelCode` to `owner` (not owned).
    LibraryProgressWnd(const char* title, const char* text, PF_Wnd* parent, PF_Handler* owner, int cancelCode);

    bool CloseOK() override;
    // The job has ended: the window tells its owner nothing more and closes when idle.
    void Finish();
    PF_Button* CancelButton() const { return fCancel; }

private:
    PF_Handler* fOwner;  // null once finished
    int fCancelCode;
    PF_Button* fCancel;  // owned through the window's views
};
