#pragma once
#include "zavopanel.h"

class AnimWnd;
class ZavoWnd;

// An export progress window of this process as the document window lists it:
// asked before the program quits, closed with the document window, and taken
// off the list when it closes by itself. Main thread.
class InProcessAnimation : public ZavoPanel {
public:
    // Takes the window; `owner` forgets this record when the window closes.
    InProcessAnimation(AnimWnd* window, ZavoWnd* owner);

    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    bool CloseOK() override;
    void Close() override;

    AnimWnd* Window() const { return fWindow; }

private:
    AnimWnd* fWindow;  // deletes itself when it closes
    ZavoWnd* fOwner;   // not owned; null once it let go of this record
};
