#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"

#include <vector>

class PF_PopupMenu;
class ZavoDoc;
class ZavoLayer;

// Asks, right after a new patch layer was made, which sibling vector layer
// the patch draws again. OK stores the choice as the patch's target.
class PatchTarget : public PF_Dialog {
public:
    static constexpr int kFirstItem = 9720;

    // Runs the dialog for a just-made patch layer, owned by `owner`; on
    // Cancel the new layer is deleted again, undoably. The end code.
    static int Run(ZavoDoc* doc, ZavoLayer* patch, PF_Wnd* owner);

    PatchTarget(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* patch);

    void UpdateData(bool save) override;
    // Keeps the choice of a sibling, whatever its number: past the 280th its
    // command would reach the owner window as one of the timeline's.
    void HandleMessage(PF_Message* message) override;

    PF_PopupMenu* TargetPopup() const { return fPopup; }
    // The offered siblings still in the document, in menu order.
    std::vector<ZavoLayer*> Candidates() const;

private:
    ZavoDoc* fDoc;  // not owned
    // Found again at each use: the layers panel may delete them while the dialog runs.
    HeldLayer fPatch;
    PF_PopupMenu* fPopup = nullptr;  // in the dialog's tree
    std::vector<HeldLayer> fCandidates;  // in menu order
};
