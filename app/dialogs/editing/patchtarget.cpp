/*
 * Lets the user pick the vector layer that a new patch layer points to, and removes the patch
 * again on Cancel. UpdateData(false) builds the popup and fCandidates side by side, so a menu
 * item's message number minus kFirstItem is its index in fCandidates. UpdateData(true) turns the
 * checked item back into a layer through that index. Layers are looked up again through HeldLayer
 * at each use, because they can disappear while the dialog runs.
 */
#include "patchtarget.h"

#include "apptext.h"
#include "grouplayer.h"
#include "patchlayer.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

}  // namespace

int PatchTarget::Run(ZavoDoc* doc, ZavoLayer* patch, PF_Wnd* owner)
{
    const HeldLayer held(doc, patch);
    auto* dialog = new PatchTarget(owner, doc, patch);
    const int result = dialog->DoModal();
    // A patch the user deleted meanwhile is not deleted again.
    if (ZavoLayer* still = held.Get(); result == kCancel && still) {
        ScriptInterface script(doc, nullptr);
        script.DeleteLayer(still);
    }
    return result;
}

// The menu set here is only an empty placeholder; UpdateData(false) replaces it with the real
// list.
PatchTarget::PatchTarget(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* patch)
    : PF_Dialog(AppText("/Dialogs/PatchTarget/Title=Patch Target"), owner), fDoc(doc), fPatch(doc, patch)
{
    fWindowName = "PatchTargetDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_CENTER, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/PatchTarget/Target=Target:"), TEXT_LEFT, kFollow));
    fPopup = new PF_PopupMenu(256, true, kFollow, nullptr);
    fPopup->SetMenu(new PF_Menu(AppText("/Dialogs/PatchTarget/Siblings=Siblings")));
    column->AddChild(fPopup);
    column->Pop();
    column->AddPadding(256);
    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
}

void PatchTarget::HandleMessage(PF_Message* message)
{
    // With three candidates, messages 9720 to 9722 stop here and 9723 goes on to the base class.
    // Nothing is stored, since UpdateData(true) reads the popup itself.
    const int sibling = message->fWhat - kFirstItem;
    if (sibling >= 0 && sibling < static_cast<int>(fCandidates.size()))
        return;
    PF_Dialog::HandleMessage(message);
}

// Leaves out deleted siblings, so positions here can differ from the menu's. Code that starts from
// a menu index must use fCandidates instead.
std::vector<ZavoLayer*> PatchTarget::Candidates() const
{
    std::vector<ZavoLayer*> layers;
    for (const HeldLayer& candidate : fCandidates)
        if (ZavoLayer* layer = candidate.Get())
            layers.push_back(layer);
    return layers;
}

void PatchTarget::UpdateData(bool save)
{
    ZavoLayer* held = fPatch.Get();
    if (!held || held->LayerType() != LT_PATCH)
        return;
    auto* patch = static_cast<PatchLayer*>(held);
    if (!save) {
        auto* menu = new PF_Menu(AppText("/Dialogs/PatchTarget/Siblings=Siblings"));
        fCandidates.clear();
        GroupLayer* parent = patch->Parent();
        // A patch outside any group has the document's top-level layers as its siblings.
        const int count = parent ? parent->CountLayers() : (fDoc ? fDoc->CountLayers() : 0);
        for (int i = 0; i < count; ++i) {
            ZavoLayer* layer = parent ? parent->Layer(i) : fDoc->Layer(i);
            if (!layer || layer->LayerType() != LT_VECTOR)
                continue;
            // The number is taken before the candidate is appended, so it equals the index the
            // layer is about to get. Skipped layers use up no number: the second vector layer gets
            // 9721 wherever it stands among its siblings.
            menu->AddItem(PF_MenuTextForName(layer->Name()).Buffer(), 0, kFirstItem + static_cast<int>(fCandidates.size()),
                          0, nullptr);
            fCandidates.emplace_back(fDoc, layer);
        }
        menu->SetChecked(kFirstItem, true);
        fPopup->SetMenu(menu);
        fPopup->RedrawWidget();
        return;
    }
    if (!fCandidates.empty() && fDoc) {
        const int index = fPopup->Menu()->FirstCheckedMsg() - kFirstItem;
        ZavoLayer* chosen = index >= 0 && index < static_cast<int>(fCandidates.size())
                                ? fCandidates[static_cast<size_t>(index)].Get()
                                : nullptr;
        // A choice deleted while the dialog was open leaves the patch as it was.
        if (chosen && chosen != patch && chosen->LayerType() == LT_VECTOR) {
            // The undo step is prepared before the patch changes, so that it holds the old target.
            // The pointer, ID and UUID are then all replaced before UpdateTargetLayer runs, which
            // therefore meets no leftover of the previous target.
            fDoc->PrepUndo(nullptr, patch, true);
            fDoc->SetDirty();
            patch->fTarget = chosen;
            patch->fTargetID = -1;
            patch->fTargetUUID = "";
            patch->UpdateTargetLayer();
        }
    }
    if (PF_Wnd* owner = OwnerOfDialog()) {
        PF_Message redraw(AppMessage::kRedrawViews);
        owner->HandleMessage(&redraw);
    }
}
