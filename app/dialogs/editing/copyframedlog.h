#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"
#include "zavolayerchannel.h"

#include <vector>

class AnimChannel;
class PF_CheckBox;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// Copies the values the current layer's channels have at the current frame
// into keys at another frame: the ticked channel rows of the layer, or every
// channel of every layer and the document's own channels.
class CopyFrameDlog : public PF_Dialog {
public:
    static constexpr int kMaxRows = 250;

    // Builds the dialog for the document's current layer and runs it modally.
    static int Run(ZavoDoc* doc, PF_Wnd* owner);

    CopyFrameDlog(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* layer);

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    bool ValidateData() override;

    void CopyLayer(ZavoLayer* layer, int toFrame, bool entireDocument, bool recurse);
    // Whether channel row i is copied: `ticked` and `previousTicked` are the
    // boxes of rows i and i - 1.
    static bool CopiesRow(const ZavoLayerChannel& info, int i, bool entireDocument, bool ticked, bool previousTicked);
    // `offset` shifts both the read and the keyed frame into the channel's time.
    void CopyChannel(AnimChannel* channel, int toFrame, int offset);

    PF_CheckBox* EntireDocumentBox() const { return fEntireDocument; }
    PF_TextControl* TargetField() const { return fTarget; }
    // The box of channel row i; null beyond the layer's rows.
    PF_CheckBox* RowBox(int i) const;

private:
    void BuildControls();
    bool RowTicked(int i) const;
    static bool IsOpenIn(const PF_Wnd* owner, const ZavoDoc* doc);

    ZavoDoc* fDoc;      // not owned
    HeldLayer fLayer;
    PF_TextControl* fTarget = nullptr;           // in the dialog's tree
    PF_CheckBox* fEntireDocument = nullptr;
    std::vector<PF_CheckBox*> fRowBoxes;  // in the dialog's tree
};
