#pragma once
#include "pf_dialog.h"
#include "pf_string.h"

#include <array>

class PF_Button;
class PF_CheckBox;
class PF_PopupMenu;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// The quick settings of the current layer in a small pop-up: name,
// visibility, editing and rendering flags, label colour and the drawing
// quality bits. Dismissing it applies the edits to the current layer; Apply
// copies what changed to every selected layer. One undo step either way.
class LayerPopup : public PF_Dialog {
public:
    static constexpr int kApplyMessage = 4120;
    static constexpr int kDetailCount = 11;
    // The quality bits of the detail boxes, in layout order.
    static const std::array<int, kDetailCount> kDetailFlags;
    // Those bits together: the only ones the pop-ups write. A bit without a
    // box (one a file set) is no change the user made.
    static const int kDetailMask;

    LayerPopup();
    ~LayerPopup() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;

    void SetDoc(ZavoDoc* doc) { fDoc = doc; }  // not owned; set before each showing
    PF_TextControl* NameField() const { return fNameField; }
    PF_CheckBox* VisibleBox() const { return fVisibleBox; }
    PF_CheckBox* DetailBox(int i) const { return fDetailBoxes[static_cast<size_t>(i)]; }
    PF_PopupMenu* LabelPopup() const { return fLabelPopup; }

private:
    int QualityFromBoxes() const;
    int ChosenLabel(const ZavoLayer& layer) const;
    void FocusNameUnlessNamedByOthers(const ZavoLayer* layer);
    void CopyChanges(ZavoLayer* target, const ZavoLayer& before, const char* name, bool visible, int quality,
                     int label);

    ZavoDoc* fDoc = nullptr;
    PF_TextControl* fNameField = nullptr;  // in the dialog's tree
    PF_CheckBox* fVisibleBox = nullptr;
    PF_CheckBox* fHiddenInEditingBox = nullptr;
    PF_CheckBox* fDontRenderBox = nullptr;
    PF_CheckBox* fIgnoredBox = nullptr;
    PF_PopupMenu* fLabelPopup = nullptr;
    std::array<PF_CheckBox*, kDetailCount> fDetailBoxes {};
    PF_Button* fApplyButton = nullptr;
    bool fApplyToSelection = false;
    // The UUID of the layer the controls were filled from: edits reach no
    // other layer that became current meanwhile (a shortcut, a script).
    PF_String fShownUUID;
};
