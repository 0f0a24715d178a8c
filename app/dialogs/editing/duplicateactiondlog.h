#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"
#include "pf_string.h"

class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// Asks for another name when an imported action's name is already used on
// the target layer. The proposed name itself is always refused.
class DuplicateActionDlog : public PF_Dialog {
public:
    // `name` stays the caller's and must outlive the run.
    DuplicateActionDlog(PF_String* name, PF_Wnd* owner, ZavoLayer* layer);
    ~DuplicateActionDlog() override;

    void UpdateData(bool save) override;
    bool ValidateData() override;

    PF_TextControl* NameField() const { return fNameText; }
    // The dialog open now, if any: what answers its modal run fills it through this.
    static DuplicateActionDlog* Current() { return sCurrent; }

private:
    static DuplicateActionDlog* sCurrent;
    ZavoLayer* fLayer;  // not owned
    ZavoDoc* fDoc;      // the layer's, not owned
    HeldLayer fHeld;    // the layer, found again after changes meanwhile
    PF_String* fName;   // the caller's
    PF_String fProposedName;
    PF_TextControl* fNameText = nullptr;  // in the dialog's tree
};
