#pragma once
#include "layerdlog.h"

class TextOptionsView;
class ZavoDoc;
class ZavoLayer;

// The layer settings dialog's Text tab: the text options of an existing text
// layer, previewed on that layer while the dialog is the key window.
class TextOptionsPage : public LayerDlogTextPage {
public:
    // `layer` is the edited text layer (not owned).
    TextOptionsPage(ZavoDoc* doc, ZavoLayer* layer);

    PF_View* View() override;
    bool IsPreviewShown() const override;
    void UndoPreview() override;
    void UpdatePreview() override;
    void ValidateData() override;
    void Update(bool save) override;
    PF_TextControl* FocusField() override;

private:
    TextOptionsView* fView;  // owned by the tab view once View() handed it on
};
