#pragma once
#include "pf_dialog.h"
#include "pf_string.h"

#include <array>
#include <vector>

class LayerComp;
class PF_PopupMenu;
class PF_TextControl;
class PF_TriStateCheckbox;
class ZavoDoc;
class ZavoLayer;

// The quick settings of every layer of one layer comp: three-state boxes
// show whether all, some or none of the comp's layers have a setting; a box
// left mixed leaves each layer's own value. Done applies in one undo step.
class LayerPopupComps : public PF_Dialog {
public:
    static constexpr int kDetailCount = 11;
    static constexpr int kMixedLabel = 4700;

    LayerPopupComps();

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;

    // Not owned; set before each showing. The comp is found again by its
    // UUID whenever the pop-up reads or writes it: an undo or a script may
    // have replaced or deleted it while the pop-up was open.
    void SetComp(ZavoDoc* doc, LayerComp* comp);
    // The comp being edited, or none when the document no longer has it.
    LayerComp* Comp() const;
    PF_TextControl* NameField() const { return fNameField; }
    PF_TriStateCheckbox* VisibleBox() const { return fVisibleBox; }
    PF_TriStateCheckbox* DetailBox(int i) const { return fDetailBoxes[static_cast<size_t>(i)]; }
    PF_PopupMenu* LabelPopup() const { return fLabelPopup; }
    // The quality bits the boxes give one layer: mixed boxes keep its own.
    int QualityFlagsFor(const ZavoLayer& layer) const;

private:
    std::vector<ZavoLayer*> CompLayers(const LayerComp* comp) const;

    ZavoDoc* fDoc = nullptr;
    PF_String fCompUUID;
    PF_TextControl* fNameField = nullptr;  // in the dialog's tree
    PF_TriStateCheckbox* fVisibleBox = nullptr;
    PF_TriStateCheckbox* fHiddenInEditingBox = nullptr;
    PF_TriStateCheckbox* fDontRenderBox = nullptr;
    PF_PopupMenu* fLabelPopup = nullptr;
    std::array<PF_TriStateCheckbox*, kDetailCount> fDetailBoxes {};
};
