#pragma once
#include "pf_dialog.h"

class TextOptionsView;
class ZavoDoc;

// The modal "Insert Text" dialog: the text options with Cancel and OK below
// them. While it is open the text is previewed in the document; once it ends
// with OK, ZavoGlobals::InsertText holds the chosen settings and the caller
// makes the text from them.
class TextDlog : public PF_Dialog {
public:
    // From the layers panel `layerMode` is true (no "Create one shape" /
    // "Create text layer" row); `forceNewLayer` shows both checked and fixed,
    // for a current layer that cannot take the text as shapes.
    TextDlog(ZavoDoc* doc, PF_Wnd* owner, bool layerMode, bool forceNewLayer);
    ~TextDlog() override;

    void UpdateData(bool fromControls) override;
    bool ValidateData() override;

    TextOptionsView* Options() const { return fOptions; }

private:
    ZavoDoc* fDoc;                       // not owned
    TextOptionsView* fOptions = nullptr;  // in the dialog's tree
    bool fFocusDone = false;
};
