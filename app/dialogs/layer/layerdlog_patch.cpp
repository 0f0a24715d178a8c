// LayerDlog: the Patch tab, the sibling vector layer a patch layer redraws over.
#include "layerdlog.h"

#include "apptext.h"
#include "grouplayer.h"
#include "patchlayer.h"
#include "pf_box.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "zavodoc.h"

namespace {

// Offers the vector layers next to a patch layer in a popup and writes the chosen one back as its
// target. Update_PatchTab handles both directions: filling rebuilds the menu through
// FillPatchTargets, saving turns the checked id back into a layer. The two share fPatchTargets,
// indexed by menu id minus kFirstPatchTarget, and fPatchShownChoice, so a fill has to come before
// a save.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

PatchLayer* AsPatch(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_PATCH ? static_cast<PatchLayer*>(layer) : nullptr;
}

}  // namespace

void LayerDlog::BuildPatchTab()
{
    PF_LayoutView* page = NewPage(kPatchTab);
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    fPatchTarget = AddPopup(column, "/Dialogs/LayerSettings/PatchTab/Target=Target:", 256,
                            new PF_Menu(AppText("/Dialogs/LayerSettings/PatchTab/Siblings=Siblings")));
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/PatchTab/PatchSettings=Patch Settings"), kFollow);
    box->AddChild(column);
    page->AddChild(box);
    AddCopyAllBox(page);
}

// The vector layers beside the patch layer, in list order.
void LayerDlog::FillPatchTargets(PatchLayer* patch)
{
    fPatchTargets.clear();
    auto* menu = new PF_Menu(AppText("/Dialogs/LayerSettings/PatchTab/Siblings=Siblings"));
    GroupLayer* parent = patch->Parent();
    const int count = parent ? parent->CountLayers() : fDoc->CountLayers();
    // Called before the loop, which compares each sibling with TargetLayer() to find the item to
    // check.
    patch->UpdateTargetLayer();
    int checked = -1;
    for (int i = 0; i < count; ++i) {
        ZavoLayer* sibling = parent ? parent->Layer(i) : fDoc->Layer(i);
        if (!sibling || sibling->LayerType() != LT_VECTOR)
            continue;
        // Ids count vector layers, not list positions: for vector, bone, vector the second vector
        // layer gets kFirstPatchTarget + 1 and entry 1.
        const int id = kFirstPatchTarget + static_cast<int>(fPatchTargets.size());
        menu->AddItem(PF_MenuTextForName(sibling->Name()).Buffer(), 0, id, 0, nullptr);
        if (sibling == patch->TargetLayer())
            checked = id;
        fPatchTargets.push_back({sibling, sibling->UUID()});
    }
    // Without a matching target the first sibling shows as checked; saving the reference layer
    // then sets it, as it differs from the layer's target.
    fPatchShownChoice = fPatchTargets.empty() ? -1 : checked >= 0 ? checked : kFirstPatchTarget;
    if (!fPatchTargets.empty())
        menu->SetChecked(fPatchShownChoice, true);
    fPatchTarget->SetMenu(menu);
    fPatchTarget->Refresh();
}

void LayerDlog::Update_PatchTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    PatchLayer* patch = AsPatch(layer);
    if (!fPatchTarget || !patch)
        return;
    if (!save) {
        FillPatchTargets(patch);
        return;
    }
    const int checked = fPatchTarget->Menu()->FirstCheckedMsg();
    const int index = checked - kFirstPatchTarget;
    if (!AsPatch(other) || index < 0 || index >= static_cast<int>(fPatchTargets.size()))
        return;
    const bool copyAll = CopyAll(fCopyAll[kPatchTab]);
    // Another selected patch keeps its own target unless the user chose one
    // (or copies all): the dialog's siblings may lie in another group.
    if (!copyAll && layer != other && checked == fPatchShownChoice)
        return;
    // The entry holds a pointer and a UUID; a null result from Resolve leaves the target alone.
    ZavoLayer* target = Resolve(fPatchTargets[static_cast<size_t>(index)]);
    patch->UpdateTargetLayer();
    if (!target || (!copyAll && patch->TargetLayer() == target))
        return;
    patch->SetTargetLayer(target);  // refuses itself and layers other than vector layers
}
