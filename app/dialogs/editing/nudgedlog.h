#pragma once
#include "pf_dialog.h"

class PF_AngleKnob;
class PF_TextControl;
class ZavoDoc;

// The physics nudge dialog: keys a push, a direction and an amount as one 2D
// vector, into the physics nudge channel of each selected layer at the
// current frame. The last direction and amount are offered again until the
// application quits.
class NudgeDlog : public PF_Dialog {
public:
    static float fSavedDirection;  // radians, 0 at start-up
    static float fSavedMagnitude;  // 2 at start-up

    // Builds the dialog for the document and runs it modally; the end code.
    static int Run(ZavoDoc* doc, PF_Wnd* owner);

    NudgeDlog(PF_Wnd* owner, ZavoDoc* doc);

    void UpdateData(bool save) override;
    bool ValidateData() override;

    PF_AngleKnob* Direction() const { return fDirection; }
    PF_TextControl* Amount() const { return fAmount; }

private:
    void Apply();

    ZavoDoc* fDoc;  // not owned
    PF_AngleKnob* fDirection = nullptr;  // in the dialog's tree
    PF_TextControl* fAmount = nullptr;
};
