#pragma once
#include "pf_basewidget.h"
#include "pf_stopwatch.h"
#include "pf_string.h"

class PF_Dialog;

// A button that opens its dialog as a pop-up under itself; a click outside,
// Return or Escape closes it. It sends its message when the pop-up opens and
// when it is dismissed. It owns its dialog.
class PF_PopupDialog : public PF_BaseWidget {
public:
    static constexpr float kReopenGuard = 0.25f;  // seconds after a dismissal that presses are ignored

    PF_PopupDialog(const char* title, bool staysOpen, int messageId, int unused, unsigned int followFlags);
    ~PF_PopupDialog() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void DetachedFromWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Takes ownership; a dialog set before stays its caller's, taken off its window.
    void SetDialog(PF_Dialog* dialog);
    PF_Dialog* Dialog() const { return fDialog; }
    void DialogDismissed();
    bool IsOpen() const { return fOpen; }

private:
    PF_String fTitle;
    bool fStaysOpen;
    int fMessageID;
    bool fOpen = false;
    PF_Stopwatch fDismissTimer;
    PF_Dialog* fDialog = nullptr;  // owned
};
