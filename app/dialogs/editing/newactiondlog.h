#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"
#include "pf_string.h"

class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// Asks for an action's name and pose key (its shortcut key), for a new
// action and for a rename. Works on the caller's variables: reads them when
// it opens and writes them back only when OK is accepted.
class NewActionDlog : public PF_Dialog {
public:
    // `name` and `poseKey` stay the caller's and must outlive the run;
    // `layer` (not owned) holds the names that must not clash.
    NewActionDlog(PF_String* name, int* poseKey, PF_Wnd* owner, ZavoLayer* layer);
    ~NewActionDlog() override;

    void UpdateData(bool save) override;
    bool ValidateData() override;

    PF_TextControl* NameField() const { return fNameText; }
    PF_TextControl* KeyField() const { return fKeyText; }
    // The dialog open now, if any: what answers its modal run fills it through this.
    static NewActionDlog* Current() { return sCurrent; }

private:
    static NewActionDlog* sCurrent;
    ZavoLayer* fLayer;      // not owned
    ZavoDoc* fDoc;          // the layer's, not owned
    HeldLayer fHeld;        // the layer, found again after changes meanwhile
    PF_String* fName;       // the caller's
    PF_String fProposedName;
    int* fPoseKey;          // the caller's
    PF_TextControl* fNameText = nullptr;  // in the dialog's tree
    PF_TextControl* fKeyText = nullptr;
};
