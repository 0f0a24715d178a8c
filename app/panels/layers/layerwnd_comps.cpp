// LayerWnd: the document's layer comps: the "Layer Comps" menu and its
// submenus, and the operations that make, fill, apply and delete comps.
#include "layerwnd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "layercompsview.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_smartalert.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <utility>

void LayerWnd::BuildLayerCompsMenu()
{
    fLayerCompsMenu = new PF_Menu(AppText("/Windows/Layers/LayerComps=Layer Comps"));
    // A submenu is entered under its own title, except Hide, whose entry has
    // a key of its own in the string tables.
    auto submenu = [this](PF_Menu*& member, const char* text, const char* entry = nullptr) {
        member = new PF_Menu(AppText(text));
        member->SetTarget(this);
        fLayerCompsMenu->AddSubMenu(AppText(entry ? entry : text), member);
    };
    fLayerCompsMenu->AddItem(AppText("/Windows/Layers/NewLayerComp=New Layer Comp..."), 0, LayerCommand::kNewComp, 0,
                             nullptr);
    submenu(fUpdateCompMenu, "/Windows/Layers/UpdateLayerComp=Update Layer Comp");
    submenu(fRenameCompMenu, "/Windows/Layers/RenameLayerComp=Rename Layer Comp");
    fLayerCompsMenu->AddItem("", 0, 0, 0, nullptr);
    submenu(fExposeCompMenu, "/Windows/Layers/SelectLayerComp=Expose Layer Comp");
    submenu(fShowCompMenu, "/Windows/Layers/ActivateLayerComp=Show Layer Comp");
    submenu(fHideCompMenu, "/Windows/Layers/DeactivateLayerComp=Hide Layer Comp",
            "/Windows/Layers/DecativateLayerComp=Hide Layer Comp");
    fLayerCompsMenu->AddItem(AppText("/Windows/Layers/ShowAllLayers=Show All Layers"), 0, LayerCommand::kShowAllLayers, 0, nullptr);
    fLayerCompsMenu->AddItem(AppText("/Windows/Layers/HideAllLayers=Hide All Layers"), 0, LayerCommand::kHideAllLayers, 0, nullptr);
    fLayerCompsMenu->AddItem("", 0, 0, 0, nullptr);
    submenu(fExposeCompTimelineMenu, "/Windows/Layers/ExposeLayerCompTimeline=Expose Layer Comp on Timeline");
    submenu(fShowCompTimelineMenu, "/Windows/Layers/ShowLayerCompTimeline=Show Layer Comp on Timeline");
    submenu(fCompTimelineOffMenu, "/Windows/Layers/HideCompTimeline=Set Timeline Visibility Off");
    fLayerCompsMenu->AddItem("", 0, 0, 0, nullptr);
    submenu(fDeleteCompMenu, "/Windows/Layers/DeleteLayerComp=Delete Layer Comp");
    fLayerCompsMenu->SetTarget(this);
    UpdateLayerCompsMenus();
}

void LayerWnd::UpdateLayerCompsMenus()
{
    FillLayerCompsMenus();
    if (fLayerCompsView)
        fLayerCompsView->UpdateDisplay();
}

void LayerWnd::FillLayerCompsMenus()
{
    const std::pair<PF_Menu*, int> submenus[] = {
        {fUpdateCompMenu, LayerCommand::kUpdateComp},
        {fRenameCompMenu, LayerCommand::kRenameComp},
        {fDeleteCompMenu, LayerCommand::kDeleteComp},
        {fExposeCompMenu, LayerCommand::kExposeComp},
        {fShowCompMenu, LayerCommand::kShowComp},
        {fHideCompMenu, LayerCommand::kHideComp},
        {fShowCompTimelineMenu, LayerCommand::kShowCompTimeline},
        {fCompTimelineOffMenu, LayerCommand::kCompTimelineOff},
        {fExposeCompTimelineMenu, LayerCommand::kExposeCompTimeline},
    };
    const int comps = fDoc ? fDoc->CountLayerComps() : 0;
    for (const auto& [menu, command] : submenus) {
        menu->RemoveAllItems();
        for (int i = 0; i < comps && fDoc->Comp(i); ++i)
            menu->AddItem(PF_MenuTextForName(fDoc->Comp(i)->Name().Buffer()).Buffer(), 0, command, 0, nullptr);
    }
    for (int index : {1, 2, 4, 5, 6, 10, 11, 12, 14})
        if (PF_MenuItem* item = fLayerCompsMenu->ItemAt(index))
            item->fEnabled = comps > 0;
    for (int index : {7, 8})
        if (PF_MenuItem* item = fLayerCompsMenu->ItemAt(index))
            item->fEnabled = true;
}

LayerComp* LayerWnd::_AddNewLayerComp(PF_Wnd* window)
{
    if (!fDoc)
        return nullptr;
    PF_String name;
    // A document closed or another brought forward under the question takes
    // no comp, nor does a floating panel closed under it.
    const ZavoDoc* asked = fDoc;
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    for (;;) {
        name = "";
        const bool named = PF_DoTextEntryAlert(
            window, AppText("/Windows/Layers/EnterNameForLayerComp=Enter a name for the new layer comp:"), name,
            false);
        if (!named || panel.Gone() || fDoc != asked)
            return nullptr;
        if (!name.IsEmpty())
            break;
        PF_Beep();
    }
    fDoc->PrepUndo(AppText("/Windows/Layers/AddNewLayerComp=Add New Layer Comp"), fDoc->SelLayer(), false);
    auto comp = std::make_unique<LayerComp>();
    comp->SetName(name.Buffer());
    if (PF_App::gApp && PF_App::gApp->fPrefs.GetBool("NewCompsAutoIncludeSwitchChildren"))
        comp->SetAutoAddsSwitchLayerChildren(true);
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        ApplyLayerComp(comp.get(), fDoc->Layer(i));
    LayerComp* made = comp.get();
    fDoc->AddLayerComp(comp.release());
    fDoc->SortLayerComps();
    fDoc->SetDirty();
    UpdateLayerCompsMenus();
    return made;
}

// Children first; a hidden container adds nothing of its own, but its
// visible children still join.
void LayerWnd::ApplyLayerComp(LayerComp* comp, ZavoLayer* layer)
{
    if (!comp || !layer || !fDoc)
        return;
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            ApplyLayerComp(comp, group->Layer(i));
    }
    if (layer->IsVisible()) {
        comp->AddLayer(*layer);
        fDoc->SetDirty();
    }
}

bool LayerWnd::ConfirmDeleteLayerComp(const LayerComp* comp, PF_Wnd* window)
{
    if (PF_App::gApp && PF_App::gApp->fPrefs.GetBool("AlwaysDeleteLayerComps"))
        return true;
    PF_String message = AppText("/Windows/Layers/ThisLayerCompPermanentlyDeleted=The layer comp %s will be "
                                "permanently deleted.");
    const int at = message.Find("%s");
    if (at >= 0)
        message = message.Left(at) + comp->Name() + PF_String(message.Buffer() + at + 2);
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = message;
    info.fExplanation = AppText("/Windows/Layers/AreYouSureYouWantToDoThis=Are you sure you want to do this?");
    info.fButton1 = AppText("/Strings/No=No");
    info.fButton2 = AppText("/Strings/Yes=Yes");
    info.fButtonCount = 2;
    info.fCancelButton = 0;  // Escape or closing the alert keeps the comp
    info.fCheckBoxTitle = AppText("/Windows/Layers/AlwaysDelete=Always delete");
    if (PF_DoAlert(window, info) != 1)
        return false;
    if (info.fCheckBoxValue && PF_App::gApp)
        PF_App::gApp->fPrefs.Set("AlwaysDeleteLayerComps", true);
    return true;
}

void LayerWnd::_DeleteLayerComp(LayerComp* comp, PF_Wnd* window, bool confirmed)
{
    if (!comp || !fDoc)
        return;
    // The document may have been unbound, or the floating panel closed, while
    // the question was up.
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    if ((!confirmed && !ConfirmDeleteLayerComp(comp, window)) || panel.Gone() || !fDoc)
        return;
    for (int i = 0; i < fDoc->CountLayerComps(); ++i) {
        if (fDoc->Comp(i) != comp)
            continue;
        fDoc->DeleteLayerComp(i);
        fDoc->SetDirty();
        UpdateLayerCompsMenus();
        return;
    }
}

void LayerWnd::_AddRemoveSelectedLayersFromComp(bool add, LayerComp* comp)
{
    if (!comp || !fDoc)
        return;
    for (int i = 0; i < fDoc->CountSelectedLayers(nullptr); ++i) {
        const int count = fDoc->CountSelectedLayers(nullptr);
        ZavoLayer* layer = count > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer();
        if (!layer)
            continue;
        if (add)
            comp->AddLayer(*layer);
        else
            comp->RemoveLayer(*layer);
    }
    fDoc->SetDirty();
}

void LayerWnd::_ExposeLayerComp(LayerComp* comp, bool timeline)
{
    if (!comp || !fDoc)
        return;
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        ZavoDoc::ApplyLayerComp(comp, timeline ? 5 : 2, fDoc->Layer(i));
    SendMessage(AppMessage::kCurrentLayerChanged);
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
}

// The text of a comp's item in the row context menu, for two or more selected
// layers: "+" when every one is in it, "-" when some are; blanks otherwise.
// The selected layers are the current layer alone when fewer than two are
// selected.
PF_String LayerWnd::CompItemText(const LayerComp* comp, bool* holdsAny) const
{
    int inside = 0, total = 0;
    const int count = fDoc ? fDoc->CountSelectedLayers(nullptr) : 0;
    for (int i = 0; i < std::max(count, 1) && fDoc; ++i) {
        ZavoLayer* layer = count > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer();
        if (!layer)
            continue;
        ++total;
        inside += comp->ContainsLayer(*layer) ? 1 : 0;
    }
    if (holdsAny)
        *holdsAny = inside > 0;
    const char* mark = total < 2 || inside == 0 ? "  " : (inside == total ? "+ " : "- ");
    return PF_String(mark) + comp->Name();
}

// The user closed the comps panel's window: the panel is gone for the layers
// panel, and goes for good when the next one opens or the layers panel goes.
void LayerWnd::LayerCompsClosed(LayerCompsView* view)
{
    if (fLayerCompsView != view)
        return;
    fLayerCompsView = nullptr;
    DiscardClosedComps();
    fClosedCompsView = view;
}

void LayerWnd::DiscardClosedComps()
{
    if (LayerCompsView* closed = std::exchange(fClosedCompsView, nullptr))
        closed->Discard();
}
