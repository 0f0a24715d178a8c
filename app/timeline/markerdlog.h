#pragma once
#include "pf_dialog.h"

class PF_CheckBox;
class PF_String;
class PF_TextControl;

// The modal dialog in which a marker's text is typed and, when the caller
// offers the choice, whether the marker belongs to the whole document.
class MarkerDlog : public PF_Dialog {
public:
    // `text` stays the caller's and must outlive the run; `documentWide`
    // (the caller's, may be null) adds the check box.
    MarkerDlog(PF_Wnd* owner, PF_String* text, bool* documentWide);
    ~MarkerDlog() override;

    void UpdateData(bool toData) override;

    // The marker dialog that is open now, if any: what answers to its modal
    // run (a test's answer queue) fill it through this.
    static MarkerDlog* Current() { return sCurrent; }
    PF_TextControl* TextField() const { return fTextField; }
    PF_CheckBox* DocumentWideBox() const { return fDocumentWideBox; }

private:
    static MarkerDlog* sCurrent;
    PF_String* fText;      // not owned
    bool* fDocumentWide;   // not owned; may be null
    PF_TextControl* fTextField = nullptr;    // in the view tree
    PF_CheckBox* fDocumentWideBox = nullptr; // in the view tree; null without fDocumentWide
};
