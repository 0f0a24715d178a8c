#include "layercompsview.h"

#include "apptext.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "layerpopupcomps.h"
#include "layerwnd.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

PF_image* Resource(const char* name, bool recolor)
{
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

void CollectLayers(ZavoLayer* layer, std::unordered_map<std::string, ZavoLayer*>& byUUID)
{
    byUUID.emplace(layer->UUID(), layer);
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        CollectLayers(group->Layer(i), byUUID);
}

}  // namespace

LayerCompsView::LayerCompsView(PF_Wnd* owner, ZavoDoc* doc, LayerWnd* layerWnd)
    : PF_DockingView(AppText("/Windows/LayerComps/Title=Layer Comps"), PF_Rect(32, 32, 264, 152), true,
                     FOLLOW_TOP | FOLLOW_RIGHT, owner, "LayerCompsWindow"),
      fLayerWnd(layerWnd)
{
    SetTabGroupName("kDockingTabGroupName_StyleWnd");
    (void)fBlankIcon.Initialize(16, 16, 32);
    PF_ImageOps::Clear(&fBlankIcon, PF_ColorOps::Clear);
    fVisibleIcon = Resource("visible_icon", false);
    fSemiVisibleIcon = Resource("semivisible_icon", false);
    struct ButtonEntry {
        PF_Button** member;
        const char* image;
        const char* tip;
        int command;
    };
    const ButtonEntry buttons[] = {
        {&fAddButton, "layer_comp_add", "/Windows/LayerComps/AddNewLayerComp=Add a new layer comp", 8000},
        {&fUpdateButton, "layer_comp_update", "/Windows/LayerComps/UpdateSelectedComps=Update the selected comp(s)",
         8002},
        {&fDeleteButton, "layer_comp_del", "/Windows/LayerComps/RemoveLayerComps=Delete the selected comp(s)", 8001},
    };
    const int buttonHeight = 18;
    fTable = new PF_Table(PF_Point(std::max(1, Width() - 15), std::max(1, Height() - 8 - 15 - buttonHeight)), false,
                          false, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    for (const char* id : {"Visibility", "TimelineVisibility", "Name"})
        fTable->AddColumn(MakeColumn(id));
    fTable->SetDisplaysColumnHeaders(true);
    fTable->SetWantsScrollBars(true, true);
    fTable->SetAutoSizeBehavior(5, nullptr);
    fTable->SetAllowsMultipleSelection(true);
    fTable->SetAllowsEmptySelection(false);
    fTable->SetDataSource(this);
    fTable->SetDelegate(this);
    fTable->SetActiveColumn(fTable->ColumnWithID("Name"));
    AddChild(fTable);
    fTable->MoveTo(8, 8);
    int left = 8;
    const int top = 8 + fTable->Height() + 9;
    for (const ButtonEntry& entry : buttons) {
        auto* button = new PF_Button(Resource(entry.image, true), AppText(entry.tip), false, entry.command, false,
                                     FOLLOW_LEFT | FOLLOW_BOTTOM);
        button->fMessageTarget = this;
        AddChild(button);
        button->MoveTo(left, top);
        left = button->Frame().right + 3;
        *entry.member = button;
    }
    SetDoc(doc);
}

LayerCompsView::~LayerCompsView() = default;

const char* LayerCompsView::ClassName() const
{
    return "LayerCompsView";
}

bool LayerCompsView::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "LayerCompsView") == 0) || PF_DockingView::IsSubClassOf(name);
}

PF_TableColumn* LayerCompsView::MakeColumn(const char* id)
{
    auto* column = new PF_TableColumn;
    column->fIdentifier = id;
    column->fSortDescriptor = PFSortDescriptor(id, true);
    column->fCellAlignment = 15;
    if (std::strcmp(id, "Name") == 0) {
        PF_TextControlConfig config;
        config.fFont = PF_App::gRegularFont;
        column->fItemViewTemplate = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
        column->fWidth = 100;
        return column;
    }
    column->fItemViewTemplate = new PF_StaticPicture(&fBlankIcon, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    column->fWidth = (fVisibleIcon ? fVisibleIcon->fWidth : 16) + 14;
    column->fResizeFlags = 0;
    return column;
}

void LayerCompsView::SetDoc(ZavoDoc* doc)
{
    fDoc = doc;
    UpdateDisplay();
}

void LayerCompsView::Refresh(int)
{
    UpdateDisplay();
}

// The layers panel forgets the panel as it goes.
void LayerCompsView::Close()
{
    if (fLayerWnd && fLayerWnd->LayerComps() == this)
        fLayerWnd->ShowLayerComps(false);
    else
        Discard();
}

void LayerCompsView::OnClose()
{
    if (fLayerWnd)
        fLayerWnd->LayerCompsClosed(this);
}

void LayerCompsView::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    min = PF_Point(232, 120);
    max = PF_Point(8192, 8192);
}

void LayerCompsView::InitBackground()
{
    if (PF_Graphics* graphics = ViewGraphics()) {
        graphics->SetColor(PF_ColorOps::WindowBackground);
        graphics->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    for (PF_View* child : Children())
        child->InitBackground();
}

// The rows are made again, so the states of every row are computed afresh.
void LayerCompsView::UpdateDisplay()
{
    std::vector<std::string> selected;
    for (LayerComp* comp : SelectedComps())
        selected.emplace_back(comp->fUUID.Buffer());
    fRows.clear();
    for (int i = 0; fDoc && i < fDoc->CountLayerComps(); ++i)
        if (LayerComp* comp = fDoc->Comp(i))
            fRows.push_back(std::make_unique<PF_String>(comp->fUUID));
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    fTable->ReloadData();
    for (const auto& row : fRows)
        if (std::find(selected.begin(), selected.end(), std::string(row->Buffer())) != selected.end())
            fTable->SelectItem(row.get(), true, false);
    fTable->SetDrawingSuspended(suspended);
    EnableControls();
    if (!suspended)
        fTable->Redraw();
}

void LayerCompsView::EnableControls()
{
    const bool any = fDoc && fDoc->CountLayerComps() > 0;
    fAddButton->Enable(fDoc != nullptr);
    fUpdateButton->Enable(any);
    fDeleteButton->Enable(any);
}

int LayerCompsView::VisibilityState(const LayerComp* comp, bool timeline) const
{
    if (!comp || !fDoc)
        return 0;
    std::unordered_map<std::string, ZavoLayer*> byUUID;
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        CollectLayers(fDoc->Layer(i), byUUID);
    bool shown = false, hidden = false;
    for (const PF_String& uuid : comp->fLayerUUIDs) {
        const auto found = byUUID.find(uuid.Buffer());
        const bool on = found != byUUID.end() &&
                        (timeline ? found->second->IsShownOnTimeline() : found->second->IsVisible());
        (on ? shown : hidden) = true;
        if (shown && hidden)
            return 1;
    }
    return shown ? 2 : 0;
}

LayerComp* LayerCompsView::CompOfRow(const PF_Object* row) const
{
    const auto* uuid = static_cast<const PF_String*>(row);
    for (int i = 0; uuid && fDoc && i < fDoc->CountLayerComps(); ++i)
        if (fDoc->Comp(i) && fDoc->Comp(i)->fUUID == *uuid)
            return fDoc->Comp(i);
    return nullptr;
}

std::vector<LayerComp*> LayerCompsView::SelectedComps() const
{
    std::vector<LayerComp*> comps;
    for (PF_TableItem* item : fTable->Selection())
        if (LayerComp* comp = CompOfRow(item->fObject))
            comps.push_back(comp);
    return comps;
}

int LayerCompsView::NumChildrenOfItem(PF_Table*, PF_Object* item)
{
    return item ? 0 : static_cast<int>(fRows.size());
}

PF_Object* LayerCompsView::ChildOfItem(PF_Table*, int index, PF_Object* item)
{
    if (item || index < 0 || index >= static_cast<int>(fRows.size()))
        return nullptr;
    return fRows[static_cast<size_t>(index)].get();
}

PF_Object* LayerCompsView::ObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item)
{
    fCellValue.ClearKeys();
    LayerComp* comp = CompOfRow(item);
    if (!comp || !column)
        return &fCellValue;
    if (column->fIdentifier == "Name") {
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), comp->Name().Buffer());
        return &fCellValue;
    }
    const int state = VisibilityState(comp, column->fIdentifier == "TimelineVisibility");
    const PF_image* image = state == 2 ? fVisibleIcon : (state == 1 ? fSemiVisibleIcon : &fBlankIcon);
    fCellValue.SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(image));
    fCellValue.Set("VisibilityState", state);
    return &fCellValue;
}

void LayerCompsView::SetObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item,
                                                 PF_Object* value)
{
    LayerComp* comp = CompOfRow(item);
    if (!comp || !column || column->fIdentifier != "Name" || !value || !value->IsSubClassOf("PF_Message"))
        return;
    const PF_String name = static_cast<PF_Message*>(value)->GetString(PF_BaseWidget::WidgetValueKey.Buffer());
    if (name.IsEmpty() || name == comp->Name())
        return;
    comp->SetName(name.Buffer());
    fDoc->SortLayerComps();
    fDoc->SetDirty();
    if (fLayerWnd)
        fLayerWnd->UpdateLayerCompsMenus();
}

int LayerCompsView::CompareItems(PF_Table*, PF_Object* a, PF_Object* b,
                                 const std::vector<PFSortDescriptor*>& descriptors)
{
    LayerComp* first = CompOfRow(a);
    LayerComp* second = CompOfRow(b);
    if (first == second)
        return 0;
    if (!first || !second)
        return first ? 1 : -1;
    for (const PFSortDescriptor* descriptor : descriptors) {
        if (!descriptor || descriptor->IsEmpty())
            continue;
        int t = 0;
        if (*descriptor == "Name") {
            const PF_String x = LayerFilterTerms::Lowered(first->Name().Buffer());
            const PF_String y = LayerFilterTerms::Lowered(second->Name().Buffer());
            const int c = std::strcmp(x.Buffer(), y.Buffer());
            t = c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            const bool timeline = *descriptor == "TimelineVisibility";
            const int x = VisibilityState(first, timeline), y = VisibilityState(second, timeline);
            t = x == y ? 0 : (x > y ? -1 : 1);
        }
        if (t != 0)
            return descriptor->fAscending ? t : -t;
    }
    return 0;
}

void LayerCompsView::SelectionChanged(PF_Table*, bool)
{
    const bool any = !SelectedComps().empty();
    fUpdateButton->Enable(any);
    fDeleteButton->Enable(any);
}

void LayerCompsView::DeleteSelectedComps()
{
    const std::vector<LayerComp*> comps = SelectedComps();
    if (comps.empty() || !fLayerWnd)
        return;
    fDoc->PrepUndo(AppText("/Windows/LayerComps/DeleteLayerComp=Delete Layer Comp"), fDoc->SelLayer(), false);
    for (LayerComp* comp : comps) {
        fLayerWnd->_DeleteLayerComp(comp, Layer() ? Layer()->Window() : nullptr);
        fDoc->SetDirty();
    }
}

void LayerCompsView::UpdateSelectedComps()
{
    const std::vector<LayerComp*> comps = SelectedComps();
    if (comps.empty() || !fLayerWnd)
        return;
    fDoc->PrepUndo(AppText("/Windows/LayerComps/UpdateLayerComps=Update Layer Comps"), fDoc->SelLayer(), false);
    for (LayerComp* comp : comps) {
        comp->RemoveAllLayers();
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            fLayerWnd->ApplyLayerComp(comp, fDoc->Layer(i));
    }
    fDoc->SetDirty();
    UpdateDisplay();
}

void LayerCompsView::ApplyToSelected(int mode)
{
    for (LayerComp* comp : SelectedComps())
        fDoc->ApplyLayerComp(comp, mode);
    NotifyLayersChanged();
}

void LayerCompsView::NotifyLayersChanged()
{
    if (fLayerWnd) {
        fLayerWnd->SendMessage(1005);
        fLayerWnd->SendMessage(1006);
        fLayerWnd->SendMessage(1001);
    }
    UpdateDisplay();
}

// The comp a row command acts on: the table's current row.
LayerComp* LayerCompsView::CurrentComp() const
{
    PF_TableItem* anchor = fTable->AnchorItem();
    return anchor ? CompOfRow(anchor->fObject) : nullptr;
}

void LayerCompsView::ApplyMode(LayerComp* comp, int mode)
{
    if (!comp)
        return;
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        ZavoDoc::ApplyLayerComp(comp, mode, fDoc->Layer(i));
    NotifyLayersChanged();
}

void LayerCompsView::AddRemoveSelectedLayers(bool add)
{
    bool prepared = false;
    for (LayerComp* comp : SelectedComps()) {
        if (!prepared)
            fDoc->PrepUndo(AppText(add ? "/Windows/LayerComps/AddLayersToComp=Add Layers To Comp"
                                       : "/Windows/LayerComps/RemoveLayersFromComp=Remove Layers From Comp"),
                           fDoc->SelLayer(), false);
        prepared = true;
        fLayerWnd->_AddRemoveSelectedLayersFromComp(add, comp);
    }
    UpdateDisplay();
}

// At most one of the two flags is set; the children join at once.
void LayerCompsView::SetChildrenRule(LayerComp* comp, int what)
{
    if (!comp)
        return;
    fDoc->PrepUndo(nullptr, fDoc->SelLayer(), false);
    comp->SetAutoAddsSwitchLayerChildren(what == 8024);
    comp->SetAutoAddsGroupLayerChildren(what == 8025);
    comp->AutoAddChildLayers(fDoc, nullptr);
    fDoc->SetDirty();
    UpdateDisplay();
}

// The pop-up opens at the centre of the comp's row.
void LayerCompsView::ShowCompPopup(LayerComp* comp)
{
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    if (!comp || !window)
        return;
    PF_Rect row = fTable->RectForRow(fTable->RowForItem(fTable->AnchorItem()->fObject));
    PF_Rect centre((row.left + row.right) / 2, (row.top + row.bottom) / 2, 0, 0);
    centre.right = centre.left;
    centre.bottom = centre.top;
    fTable->ViewToWnd(centre);
    if (!fCompPopup)
        fCompPopup = std::make_unique<LayerPopupComps>();
    fCompPopup->SetComp(fDoc, comp);
    fCompPopup->DoPopup(window, PF_Point(centre.left, centre.top), false);
}

void LayerCompsView::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == -100999) {
        SetDoc(static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc")));
        return;
    }
    if (!fDoc || !fLayerWnd) {
        PF_DockingView::HandleMessage(message);
        return;
    }
    LayerComp* current = CurrentComp();
    switch (what) {
    case 8000:
        if (LayerComp* made = fLayerWnd->_AddNewLayerComp(Layer() ? Layer()->Window() : nullptr)) {
            UpdateDisplay();
            for (const auto& row : fRows)
                if (*row == made->fUUID)
                    fTable->SelectItem(row.get(), false, true);
        }
        return;
    case 8001:
        DeleteSelectedComps();
        return;
    case 8002:
        UpdateSelectedComps();
        return;
    case 8003:
    case 8011:
        ApplyMode(current, 0);
        return;
    case 8004:
    case 8012:
        ApplyMode(current, 1);
        return;
    case 8005:
        ApplyMode(current, VisibilityState(current, false) == 2 ? 1 : 0);
        return;
    case 8006:
    case 8013:
        if (current)
            fLayerWnd->_ExposeLayerComp(current, false);
        return;
    case 8007:
        ApplyMode(current, 3);
        return;
    case 8008:
        ApplyMode(current, 4);
        return;
    case 8009:
    case 8016:
        if (current)
            fLayerWnd->_ExposeLayerComp(current, true);
        return;
    case 8010:
        ApplyMode(current, VisibilityState(current, true) == 2 ? 4 : 3);
        return;
    case 8014:
    case 8015:
        for (LayerComp* comp : SelectedComps())
            ApplyMode(comp, what == 8014 ? 3 : 4);
        return;
    case 8018:
    case 8019:
        fLayerWnd->SetAllLayersVisible(what == 8018);
        return;
    case 8020:
    case 8021:
        AddRemoveSelectedLayers(what == 8020);
        return;
    case 8026:
        ShowCompPopup(current);
        return;
    case 8023:
    case 8024:
    case 8025:
        SetChildrenRule(current, what);
        return;
    default:
        PF_DockingView::HandleMessage(message);
    }
}
