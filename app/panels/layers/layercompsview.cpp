/*
 * Shows a document's layer comps as table rows and runs the commands that change them.
 * UpdateDisplay copies the comps' UUIDs into fRows, the table reads those rows through the data
 * source methods, and a row is turned back into its comp by UUID when one is needed. Buttons,
 * menus and cells report to HandleMessage, which edits the document and then rebuilds the rows or
 * redraws the cells. While a cell or a batch of edits is still at work, fUpdating holds
 * UpdateDisplay off, and the refresh timer does any rebuild that has to follow.
 */
#include "layercompsview.h"

#include "apptext.h"
#include "grouplayer.h"
#include "includechildlayerscontrol.h"
#include "layercomp.h"
#include "layercompvisibilitycontrol.h"
#include "layerpopupcomps.h"
#include "layerwnd.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_tristatecheckbox.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

PF_image* Resource(const char* name, bool recolor)
{
    // The result is null without an application object, so code that reads an image's width has to
    // test the pointer first.
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

PF_View* PictureHeader(const char* image, bool recolor)
{
    return new PF_StaticPicture(Resource(image, recolor), nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
}

// 0 none, 1 the children of its switch layers, 2 those of its group layers.
int IncludeChildrenRule(const LayerComp& comp)
{
    // The group rule is tested first and wins if both flags are set, the same precedence
    // OpenChildrenMenu uses for its check mark.
    return comp.AutoAddsGroupLayerChildren() ? 2 : (comp.AutoAddsSwitchLayerChildren() ? 1 : 0);
}

std::string_view ViewOf(const PF_String& text)
{
    // The view borrows the string's buffer, so it holds only while that PF_String lives unchanged.
    return std::string_view(text.Buffer(), static_cast<size_t>(text.Length()));
}

// Walks depth first and enters a group before its children. The first layer found for a UUID keeps
// the entry, because emplace does not replace one; a later duplicate is still counted in
// `visited`.
void CollectLayers(ZavoLayer* layer, std::unordered_map<std::string_view, ZavoLayer*>& byUUID, long& visited)
{
    ++visited;
    byUUID.emplace(layer->UUID(), layer);
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        CollectLayers(group->Layer(i), byUUID, visited);
}

// 0 none of the comp's layers shown, 1 some, 2 all.
int StateAmong(const LayerComp& comp, bool timeline, const std::unordered_map<std::string_view, ZavoLayer*>& layers)
{
    bool shown = false, hidden = false;
    for (const PF_String& uuid : comp.fLayerUUIDs) {
        const auto found = layers.find(ViewOf(uuid));
        // A UUID that no layer of the document has counts as hidden. Two visible layers and one
        // missing give 1, and a comp without any UUIDs gives 0.
        const bool on = found != layers.end() &&
                        (timeline ? found->second->IsShownOnTimeline() : found->second->IsVisible());
        (on ? shown : hidden) = true;
        if (shown && hidden)
            return 1;
    }
    return shown ? 2 : 0;
}

}  // namespace

// The steps depend on each other. The icons are loaded first because MakeColumn hands them to the
// cell templates, the buttons are made before the table because its height is worked out from
// theirs, and SetDoc comes last because it fills the table and enables controls that must all
// exist by then.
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
    fSwitchTypeIcon = Resource("switch_type", true);
    fGroupTypeIcon = Resource("group_type", true);
    fAutoIncludeNoneIcon = Resource("layer_comp_autoincludenone", true);
    struct ButtonEntry {
        PF_Button** member;
        const char* image;
        const char* tip;
        int command;
        int gapAfter;
    };
    // One table drives both passes over the buttons: the first creates them and stores them in
    // their members, the second places them. The last number is the gap to the next control, 3
    // within a group and 9 between groups.
    const ButtonEntry buttons[] = {
        {&fAddButton, "layer_comp_add", "/Windows/LayerComps/AddNewLayerComp=Add a new layer comp", kAddComp, 3},
        {&fUpdateButton, "layer_comp_update", "/Windows/LayerComps/UpdateSelectedComps=Update the selected comp(s)",
         kUpdateComps, 3},
        {&fDeleteButton, "layer_comp_del", "/Windows/LayerComps/RemoveLayerComps=Delete the selected comp(s)",
         kDeleteComps, 9},
        {&fExposeButton, "layer_comp_expose_visible", "/Windows/LayerComps/ExposeVisibility=Expose Visibility",
         kExposeCurrentComp, 3},
        {&fExposeTimelineButton, "layer_comp_expose_timelinevis",
         "/Windows/LayerComps/ExposeTimelineVisibility=Expose Timeline Visibility", kExposeCurrentCompTimeline, 3},
        {&fShowAllButton, "layer_comps_show_all_layers", "/Windows/LayerComps/ShowAllLayers=Show All Layers",
         kShowAllLayers, 3},
        {&fHideAllButton, "layer_comps_hide_all_layers", "/Windows/LayerComps/HideAllLayers=Hide All Layers",
         kHideAllLayers, 9},
    };
    for (const ButtonEntry& entry : buttons) {
        auto* button = new PF_Button(Resource(entry.image, true), AppText(entry.tip), false, entry.command, false,
                                     FOLLOW_LEFT | FOLLOW_BOTTOM);
        // The buttons report to this panel, so their commands arrive in HandleMessage.
        button->fMessageTarget = this;
        *entry.member = button;
    }
    // The table leaves room below it for the row of buttons.
    fTable = new PF_Table(PF_Point(std::max(1, Width() - 15), std::max(1, Height() - 8 - 15 - fAddButton->Height())),
                          false, false, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    // The order here is the order in which the columns are added; the ids are the ones MakeColumn,
    // SortOrderOf and the cell value methods compare against.
    for (const char* id : {"Visibility", "TimelineVisibility", "IncludeChildLayers", "Name"})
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
    // With a panel height of 120 and a button height of 16 the table asks for 120 - 8 - 15 - 16 =
    // 81. If it keeps that height, the buttons start at 8 + 81 + 9 = 98 and end at 114, which
    // leaves 6 below them.
    const int top = 8 + fTable->Height() + 9;
    for (const ButtonEntry& entry : buttons) {
        PF_Button* button = *entry.member;
        AddChild(button);
        button->MoveTo(left, top);
        // Positions are chained from the real right edge, so images of different widths keep their
        // gaps. The last pass leaves `left` where the gear pop-up goes.
        left = button->Frame().right + entry.gapAfter;
    }
    fGearPopup = new PF_PopupMenu(Resource("Gear", true), false, FOLLOW_LEFT | FOLLOW_BOTTOM, nullptr);
    auto* gear = new PF_Menu("Gear");
    gear->AddItem(AppText("/Windows/LayerComps/AddSelectedLayers=Add Selected Layers To Comp(s)"), 0,
                  kAddSelectedLayers, 0, nullptr);
    gear->AddItem(AppText("/Windows/LayerComps/RemoveSelectedLayers=Remove Selected Layers From Comp(s)"), 0,
                  kRemoveSelectedLayers, 0, nullptr);
    fGearPopup->SetMenu(gear);
    AddChild(fGearPopup);
    fGearPopup->MoveTo(left, top);
    MakeCompsMenu();
    fTable->SizeToFit();
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kCommandsRefreshed);
    SetDoc(doc);
}

// The window's timer and the notification centre were both given this panel as their receiver, so
// both are told to drop it before it is gone.
LayerCompsView::~LayerCompsView()
{
    KillRefreshTimer();
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
}

// One menu serves all the rows. It carries no comp of its own: its commands come back to this
// panel, where ClickedComp finds the row that was pressed.
void LayerCompsView::MakeCompsMenu()
{
    fCompsMenu = std::make_unique<PF_Menu>("Comps");
    fCompsMenu->SetTarget(this);
    const struct {
        const char* text;
        int command;
    } items[] = {
        {"/Windows/LayerComps/QuickSettings=Quick Settings...", kQuickSettings},
        {"", 0},
        {"/Windows/LayerComps/ShowComp=Show", kShowComp},
        {"/Windows/LayerComps/HideComp=Hide", kHideComp},
        {"/Windows/LayerComps/ExposeVisibility=Expose Visibility", kExposeComp},
        {"", 0},
        {"/Windows/LayerComps/ShowCompTimeline=Show on Timeline", kShowCompTimeline},
        {"/Windows/LayerComps/HideCompTimeline=Set Timeline Visibility Off", kHideCompTimeline},
        {"/Windows/LayerComps/ExposeTimelineVisibility=Expose Timeline Visibility", kExposeCompTimeline},
        {"", 0},
        {"/Windows/LayerComps/AddSelectedLayers=Add Selected Layers To Comp(s)", kAddSelectedLayers},
        {"/Windows/LayerComps/RemoveSelectedLayers=Remove Selected Layers From Comp(s)", kRemoveSelectedLayers},
        {"", 0},
        {"/Windows/LayerComps/UpdateComp=Update", kUpdateComps},
    };
    // Entries with command 0 divide the groups and get an empty text without a lookup through
    // AppText.
    for (const auto& item : items)
        fCompsMenu->AddItem(item.command ? AppText(item.text) : "", 0, item.command, 0, nullptr);
}

// Null while the panel is in no layer or its layer has no window. Timers, menus and pop-ups need a
// window, so their callers test the result.
PF_Wnd* LayerCompsView::PanelWindow() const
{
    return Layer() ? Layer()->Window() : nullptr;
}

void LayerCompsView::DetachedFromWindow()
{
    // The timer id belongs to the window being left, so it is killed before the base class takes
    // its turn, while PanelWindow can still find that window.
    KillRefreshTimer();
    PF_DockingView::DetachedFromWindow();
}

void LayerCompsView::KillRefreshTimer()
{
    // An id of 0 means no timer is running. Without a window there is nothing to kill it in, and
    // the id is just forgotten.
    if (fRefreshTimer != 0)
        if (PF_Wnd* window = PanelWindow())
            window->KillTimer(fRefreshTimer);
    fRefreshTimer = 0;
}

// A burst of edits ends in one refresh, a tenth of a second after the last.
void LayerCompsView::RestartRefreshTimer()
{
    // Killing the pending timer first is what joins a burst: edits at 0, 0.05 and 0.09 seconds
    // lead to one refresh at about 0.19. Without a window no timer starts, and the request is
    // dropped.
    KillRefreshTimer();
    if (PF_Wnd* window = PanelWindow())
        fRefreshTimer = window->SetTimer(0.1f, this, kRefreshTimer, nullptr);
}

const char* LayerCompsView::ClassName() const
{
    return "LayerCompsView";
}

bool LayerCompsView::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "LayerCompsView") == 0) || PF_DockingView::IsSubClassOf(name);
}

// Builds the header, the cell template and the width for one column id. An id that matches none of
// the three tests gets the visibility column, so a new column needs its own branch before the end.
PF_TableColumn* LayerCompsView::MakeColumn(const char* id)
{
    auto* column = new PF_TableColumn;
    column->fIdentifier = id;
    // The descriptor carries the column's id, which SortOrderOf later matches to decide what to
    // compare.
    column->fSortDescriptor = PFSortDescriptor(id, true);
    column->fCellAlignment = 15;
    if (std::strcmp(id, "Name") == 0) {
        PF_TextControlConfig header;
        header.fText = AppText("/Windows/LayerComps/CompName=Name");
        header.fFont = PF_App::gRegularSmallFont;
        header.fEditable = false;
        header.fBordered = false;
        // Both follow every edge: the name takes the whole width the column gets.
        constexpr unsigned int kFillCell = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
        column->fHeaderView = new PF_TextControl(header, kFillCell);
        PF_TextControlConfig config;
        config.fFont = PF_App::gRegularFont;
        column->fItemViewTemplate = new PF_TextControl(config, kFillCell);
        column->fWidth = 100;
        return column;
    }
    // From here on come the icon columns, which keep a fixed width while the name column takes up
    // the change.
    column->fResizeFlags = 0;
    if (std::strcmp(id, "TimelineVisibility") == 0) {
        column->fHeaderView = PictureHeader("timeline_icon_small", true);
        auto* box = new PF_TriStateCheckbox(nullptr, 0, FOLLOW_LEFT | FOLLOW_TOP, "");
        column->fItemViewTemplate = box;
        column->fWidth = box->Width() + 13;
        return column;
    }
    if (std::strcmp(id, "IncludeChildLayers") == 0) {
        column->fHeaderView = PictureHeader("layer_comp_includechildlayers", false);
        column->fItemViewTemplate =
            new _IncludeChildLayersControl(fAutoIncludeNoneIcon, fSwitchTypeIcon, fGroupTypeIcon, fTable);
        // An icon 16 wide gives a column of 30. The same 16 stands in when the image could not be
        // loaded.
        column->fWidth = (fSwitchTypeIcon ? fSwitchTypeIcon->fWidth : 16) + 14;
        return column;
    }
    column->fHeaderView = PictureHeader("visible_icon_small", false);
    column->fItemViewTemplate = new _LayerCompVisibilityControl(&fBlankIcon, fSemiVisibleIcon, fVisibleIcon, fTable);
    column->fWidth = (fVisibleIcon ? fVisibleIcon->fWidth : 16) + 14;
    return column;
}

void LayerCompsView::SetDoc(ZavoDoc* doc)
{
    // The pop-up is closed while fDoc is still the document it was opened for. Binding the same
    // document again skips the block below but still rebuilds the rows.
    ClosePopups();
    if (doc != fDoc) {
        CloseCompMenus();
        // This has to come before fDoc changes: the rename is looked up and recorded through fDoc,
        // and the EndNameEdit inside UpdateDisplay would run against the new document.
        EndNameEdit();  // the name goes to the comp it was typed for
    }
    fDoc = doc;
    UpdateDisplay();
}

// The row menu and the children menu were opened for a comp of the document
// bound then; another document may hold a comp of the same UUID (a copy of
// the file), so their choices go with them.
void LayerCompsView::CloseCompMenus()
{
    // With the UUID emptied, a choice from the children menu that still arrives is ignored by
    // HandleMessage.
    fChildrenMenuUUID = PF_String();
    for (PF_Menu* menu : {fCompsMenu.get(), fChildrenMenu.get()})
        if (menu && menu->IsShown())
            menu->Stop();
}

void LayerCompsView::Refresh(int)
{
    UpdateDisplay();
}

// The layers panel forgets the panel as it goes.
void LayerCompsView::Close()
{
    // While the layers panel still holds this panel, closing goes through it so that it can drop
    // its pointer. Otherwise the panel discards itself.
    if (fLayerWnd && fLayerWnd->LayerComps() == this)
        fLayerWnd->ShowLayerComps(false);
    else
        Discard();
}

void LayerCompsView::OnClose()
{
    ClosePopups();
    if (fLayerWnd)
        fLayerWnd->LayerCompsClosed(this);
}

// The comp pop-up belongs to the window the panel leaves.
void LayerCompsView::Float()
{
    ClosePopups();
    PF_DockingView::Float();
}

void LayerCompsView::Dock(PF_Layer* layer, unsigned int followFlags)
{
    ClosePopups();
    PF_DockingView::Dock(layer, followFlags);
}

// An open comp pop-up goes without applying what was not applied yet.
void LayerCompsView::ClosePopups()
{
    if (!fCompPopup || !fCompPopup->Window())  // a pop-up is a layer of the window it shows in
        return;
    if (fDoc)
        fCompPopup->UpdateData(false);
    // The pop-up is dismissed through its own handling of a press outside it, so no separate
    // closing path is needed here.
    fCompPopup->OnMouseDownOutside(PF_Point(0, 0), 1, 0, nullptr);
}

void LayerCompsView::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    // The minimum is the size of the starting frame: 264 - 32 = 232 wide and 152 - 32 = 120 high.
    min = PF_Point(232, 120);
    max = PF_Point(8192, 8192);
}

void LayerCompsView::InitBackground()
{
    // The panel's own fill comes before the children paint theirs, since it covers the area they
    // lie in.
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
    // Callers that set fUpdating must redraw or start the refresh timer themselves, because a
    // request refused here is not remembered.
    if (fUpdating)
        return;
    EndNameEdit();
    // A refresh keeps the current row's comp selected, alone.
    std::vector<std::string> selected;
    // The selection is read before fRows is cleared, since the table's items point at those rows.
    // The UUID is kept as a copy for the same reason.
    if (const PF_TableItem* current = fTable->AnchorItem())
        if (const LayerComp* comp = LookUpComp(current->fObject))
            selected.emplace_back(comp->fUUID.Buffer());
    fRows.clear();
    fRowNames.clear();
    fFirstCompOfUUID.clear();
    for (int i = 0; fDoc && i < fDoc->CountLayerComps(); ++i)
        if (LayerComp* comp = fDoc->Comp(i)) {
            fRows.push_back(std::make_unique<CompRow>(comp->fUUID));
            fRowNames.push_back(comp->Name());
            // The index is the comp's place in the document, which runs ahead of the row index if
            // a null comp was skipped. emplace keeps the first index for a UUID shared by several
            // comps. The key is a view into the row's own buffer, so this map has to be rebuilt
            // together with fRows.
            fFirstCompOfUUID.emplace(fRows.back()->Buffer(), i);
        }
    // The earlier state is put back afterwards, and a caller that had already suspended drawing is
    // left to redraw when it is ready.
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    fTable->ReloadData();
    // The first row found replaces the table's forced choice of its first row.
    bool first = true;
    for (const auto& row : fRows)
        if (std::find(selected.begin(), selected.end(), std::string(row->Buffer())) != selected.end()) {
            fTable->SelectItem(row.get(), !first, false);
            first = false;
        }
    fTable->SetDrawingSuspended(suspended);
    EnableControls();
    if (!suspended)
        fTable->Redraw();
}

// A change inside the comps, such as their layers or their states, needs only a redraw, which
// leaves the selection and the row objects alone. An added, removed, reordered or renamed comp
// forces a rebuild.
void LayerCompsView::FollowComps()
{
    if (RowsShowComps())
        RedrawCells();
    else
        UpdateDisplay();
}

// The table sorts by name, so a renamed comp needs its rows again too.
bool LayerCompsView::RowsShowComps() const
{
    std::vector<const LayerComp*> comps;
    for (int i = 0; fDoc && i < fDoc->CountLayerComps(); ++i)
        if (const LayerComp* comp = fDoc->Comp(i))
            comps.push_back(comp);
    if (comps.size() != fRows.size())
        return false;
    // The comparison goes by position, so the same comps in another order also count as a
    // difference. The sizes were found equal above, which keeps the index within both row lists.
    for (size_t i = 0; i < comps.size(); ++i)
        if (!(*fRows[i] == comps[i]->fUUID) || !(fRowNames[i] == comps[i]->Name()))
            return false;
    return true;
}

// A name being typed in the table is taken as it stands before its row goes:
// the field gives up the focus and reports its text.
void LayerCompsView::EndNameEdit()
{
    PF_Layer* layer = Layer();
    PF_View* focus = layer ? layer->FocusView() : nullptr;
    if (!focus || !focus->IsSubClassOf("PF_TextControl"))
        return;
    // Climbing the parents tells a field inside this table from a text field elsewhere in the same
    // window, whose focus must not be taken away.
    for (PF_View* view = focus->Parent(); view; view = view->Parent())
        if (view == fTable) {
            layer->SetFocus(nullptr);
            return;
        }
}

// Sets the controls from the document alone: without one they are all off, and with an empty one
// those that need a comp are off. SelectionChanged later narrows some of them by the selection.
void LayerCompsView::EnableControls()
{
    const bool any = fDoc && fDoc->CountLayerComps() > 0;
    for (PF_BaseWidget* control : {static_cast<PF_BaseWidget*>(fAddButton), static_cast<PF_BaseWidget*>(fGearPopup),
                                   static_cast<PF_BaseWidget*>(fShowAllButton),
                                   static_cast<PF_BaseWidget*>(fHideAllButton)})
        control->Enable(fDoc != nullptr);
    for (PF_Button* button : {fDeleteButton, fUpdateButton, fExposeButton, fExposeTimelineButton})
        button->Enable(any);
    fGearPopup->Menu()->SetEnabled(kAddSelectedLayers, any);
    fGearPopup->Menu()->SetEnabled(kRemoveSelectedLayers, any);
}

// Builds a fresh map on each call, so the result reflects the tree as it is now. `visited` is
// added to, not overwritten, which lets a caller total several walks.
LayerCompsView::LayersByUUID LayerCompsView::DocumentLayers(long* visited) const
{
    LayersByUUID byUUID;
    long count = 0;
    for (int i = 0; fDoc && i < fDoc->CountLayers(); ++i)
        CollectLayers(fDoc->Layer(i), byUUID, count);
    if (visited)
        *visited += count;
    return byUUID;
}

// Walks the whole document for one answer, which suits a single command. Cells go through
// LookUpState, which shares one map between them.
int LayerCompsView::VisibilityState(const LayerComp* comp, bool timeline) const
{
    if (!comp || !fDoc)
        return 0;
    return StateAmong(*comp, timeline, DocumentLayers());
}

int LayerCompsView::LookUpState(const LayerComp* comp, bool timeline)
{
    if (!comp || !fDoc)
        return 0;
    return StateAmong(*comp, timeline, CellLayers());
}

// A tree's generation is renewed whenever a layer joins or leaves it, and is
// never that of another tree, so the layers taken at one are all still there.
const LayerCompsView::LayersByUUID& LayerCompsView::CellLayers()
{
    // Generation 0 stands for no document or no root. It never matches the cache, so the map is
    // emptied and stays empty until a tree is there.
    const uint64_t generation = fDoc && fDoc->Root() ? fDoc->Root()->TreeGeneration() : 0;
    if (generation != 0 && generation == fCellLayersGeneration)
        return fCellLayers;
    std::vector<ZavoLayer*> layers;
    if (generation != 0)
        fDoc->Root()->GetAllLayers(layers);
    fItemsVisited += static_cast<long>(layers.size());
    fCellLayers.clear();
    fCellUUIDs.clear();
    fCellUUIDs.reserve(layers.size());
    for (const ZavoLayer* layer : layers)
        fCellUUIDs.emplace_back(layer->UUID());
    // The keys are views into fCellUUIDs, so they are taken after that list is complete; growing
    // it later could move the text they point to. Visibility is not cached here: StateAmong asks
    // the layers themselves, so showing or hiding one needs no new map.
    for (size_t i = 0; i < layers.size(); ++i)
        fCellLayers.emplace(fCellUUIDs[i], layers[i]);
    fCellLayersGeneration = generation;
    return fCellLayers;
}

LayerComp* LayerCompsView::CompOfRow(const PF_Object* row) const
{
    return FindCompOfRow(row);
}

// The first comp with the row's UUID: where the rows found it while that
// still holds, else by a search of the comps.
LayerComp* LayerCompsView::FindCompOfRow(const PF_Object* row, long* visited) const
{
    // The cast is unchecked: a row must be a PF_String holding a UUID. Callers may also pass the
    // address of a plain UUID copy, as DeleteSelectedComps does.
    const auto* uuid = static_cast<const PF_String*>(row);
    if (!uuid || !fDoc)
        return nullptr;
    long count = 0;
    LayerComp* comp = nullptr;
    const auto found = fFirstCompOfUUID.find(ViewOf(*uuid));
    // The remembered index is tried only while the document has as many comps as there are rows.
    // Renaming can reorder the comps before the rows are rebuilt, so the UUID found there is
    // compared as well, and a mismatch falls through to the search.
    if (found != fFirstCompOfUUID.end() && fDoc->CountLayerComps() == static_cast<int>(fRows.size())) {
        ++count;
        comp = fDoc->GetLayerComp(found->second);
        if (comp && !(comp->fUUID == *uuid))
            comp = nullptr;
    }
    for (int i = 0; !comp && i < fDoc->CountLayerComps(); ++i) {
        ++count;
        if (fDoc->Comp(i) && fDoc->Comp(i)->fUUID == *uuid)
            comp = fDoc->Comp(i);
    }
    if (visited)
        *visited += count;
    return comp;
}

// Rows whose comp has gone are left out, so the result can be shorter than the selection or empty.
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
    // The list is flat: the null item is the root and owns all the rows, and a row has no
    // children.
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
    // One message object serves all the cells, so a returned value holds until the next call.
    // Clearing it first keeps keys of the previous cell out of this one, and a row without a comp
    // yields a message with no keys.
    fCellValue.ClearKeys();
    LayerComp* comp = LookUpComp(item);
    if (!comp || !column)
        return &fCellValue;
    if (column->fIdentifier == "Name") {
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), comp->Name().Buffer());
        return &fCellValue;
    }
    if (column->fIdentifier == "TimelineVisibility") {
        fCellValue.Set(PF_BaseWidget::WidgetValueKey.Buffer(), LookUpState(comp, true));
        return &fCellValue;
    }
    // The cell receives the row's address, which it can send back with a press; OpenChildrenMenu
    // checks that address against fRows before using it.
    fCellValue.SetPtr("CompUUID", item);
    if (column->fIdentifier == "IncludeChildLayers") {
        fCellValue.Set("IncludeChildrenVal", IncludeChildrenRule(*comp));
        return &fCellValue;
    }
    // An unrecognised column id ends up here too and is answered like the visibility column.
    fCellValue.Set("VisibilityState", LookUpState(comp, false));
    return &fCellValue;
}

void LayerCompsView::SetObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item,
                                                 PF_Object* value)
{
    LayerComp* comp = LookUpComp(item);
    if (!comp || !column || !value || !value->IsSubClassOf("PF_Message"))
        return;
    auto* message = static_cast<PF_Message*>(value);
    if (column->fIdentifier == "TimelineVisibility") {
        PF_Wnd* window = PanelWindow();
        // The commands sent below end in UpdateDisplay. Holding that off keeps the row alive while
        // its checkbox is still reporting, and the timer rebuilds the rows afterwards.
        fUpdating = true;
        // Modifiers of exactly 4 expose the comp and ignore the checkbox's new value. Otherwise a
        // value of 2 shows the comp's layers on the timeline, and other values hide them.
        if (window && window->LastModifiers() == 4)
            SendMessage(kExposeCompTimeline);
        else if (message->HasKey(PF_BaseWidget::WidgetValueKey.Buffer()))
            SendMessage(message->GetInt(PF_BaseWidget::WidgetValueKey.Buffer()) == 2 ? kShowCompTimeline
                                                                                      : kHideCompTimeline);
        fUpdating = false;
        RestartRefreshTimer();
        return;
    }
    if (column->fIdentifier != "Name")
        return;
    const PF_String name = static_cast<PF_Message*>(value)->GetString(PF_BaseWidget::WidgetValueKey.Buffer());
    if (name.IsEmpty()) {
        RestartRefreshTimer();  // the cell shows the name it keeps again
        return;
    }
    // An unchanged name leaves no undo step and does not mark the document as changed.
    if (name == comp->Name())
        return;
    // The rows are rebuilt by the refresh timer, not now: the cell being
    // edited is still delivering its text.
    fUpdating = true;
    fDoc->PrepUndo(AppText("/Windows/Layers/RenameLayerComp=Rename Layer Comp"), fDoc->SelLayer(), false);
    comp->SetName(name.Buffer());
    fDoc->SetDirty();
    // Sorting can move comps to other indices while the rows still have the old order;
    // FindCompOfRow copes with that until the timer fires.
    fDoc->SortLayerComps();
    if (fLayerWnd)
        fLayerWnd->UpdateLayerCompsMenus();
    fDoc->SetDirty();
    fUpdating = false;
    RestartRefreshTimer();
}

LayerCompsView::SortOrder LayerCompsView::SortOrderOf(const std::vector<PFSortDescriptor*>& descriptors)
{
    static const struct {
        const char* id;
        SortColumn column;
    } columns[] = {
        {"Name", SortColumn::kName},
        {"IncludeChildLayers", SortColumn::kIncludeChildLayers},
        {"Visibility", SortColumn::kVisibility},
        {"TimelineVisibility", SortColumn::kTimelineVisibility},
    };
    SortOrder order;
    // The order of the descriptors is the order of priority in the comparison. Descriptors that
    // are null or name no known column are skipped.
    for (const PFSortDescriptor* descriptor : descriptors)
        for (const auto& entry : columns)
            if (descriptor && *descriptor == entry.id)
                order.push_back({entry.column, descriptor->fAscending});
    return order;
}

bool LayerCompsView::SortsByState(const SortOrder& order)
{
    return std::any_of(order.begin(), order.end(), [](const SortStep& step) {
        return step.column == SortColumn::kVisibility || step.column == SortColumn::kTimelineVisibility;
    });
}

// Rows of one comp are equal; rows without a comp come first.
int LayerCompsView::CompareKeys(const SortKey& x, const SortKey& y, const SortOrder& order)
{
    // These first answers come before any direction is applied, so rows without a comp stay in
    // front in a descending sort as well.
    if (x.comp == y.comp)
        return 0;
    if (!x.comp || !y.comp)
        return x.comp ? 1 : -1;
    for (const SortStep& step : order) {
        int t = 0;
        switch (step.column) {
        case SortColumn::kName: {
            // The names were lowered in KeyOf, so the comparison ignores case as far as Lowered
            // does. The result is brought down to -1, 0 or 1 before its sign may be turned.
            const int c = std::strcmp(x.name.Buffer(), y.name.Buffer());
            t = c < 0 ? -1 : (c > 0 ? 1 : 0);
            break;
        }
        case SortColumn::kIncludeChildLayers: {
            const bool a = x.comp->AutoAddsGroupLayerChildren(), b = y.comp->AutoAddsGroupLayerChildren();
            t = a == b ? 0 : (a ? 1 : -1);  // comps without the group rule first
            break;
        }
        case SortColumn::kVisibility:
        case SortColumn::kTimelineVisibility: {
            const int i = step.column == SortColumn::kTimelineVisibility ? 1 : 0;
            // The higher state sorts first: 2 against 0 gives -1, so fully shown comps lead in an
            // ascending sort and come last in a descending one.
            t = x.states[i] == y.states[i] ? 0 : (x.states[i] > y.states[i] ? -1 : 1);
            break;
        }
        }
        // The first column that tells the rows apart decides, and later columns only break ties.
        if (t != 0)
            return step.ascending ? t : -t;
    }
    return 0;
}

LayerCompsView::SortKey LayerCompsView::KeyOf(const PF_Object* row, const SortOrder& order,
                                               const LayersByUUID& layers)
{
    SortKey key;
    key.comp = LookUpComp(row);
    if (!key.comp)
        return key;
    // Only what the order asks for is computed. The children rule needs no entry because
    // CompareKeys reads it from the comp itself.
    for (const SortStep& step : order) {
        if (step.column == SortColumn::kName)
            key.name = LayerFilterTerms::Lowered(key.comp->Name().Buffer());
        else if (const bool timeline = step.column == SortColumn::kTimelineVisibility;
                 timeline || step.column == SortColumn::kVisibility)
            key.states[timeline ? 1 : 0] = StateAmong(*key.comp, timeline, layers);
    }
    return key;
}

// Within a sort the rows' keys answer, made by WillSortItems.
int LayerCompsView::CompareItems(PF_Table*, PF_Object* a, PF_Object* b,
                                 const std::vector<PFSortDescriptor*>& descriptors)
{
    if (fSorting)
        return CompareKeys(static_cast<const CompRow*>(a)->key, static_cast<const CompRow*>(b)->key, fSortOrder);
    const SortOrder order = SortOrderOf(descriptors);
    // The walk over the layers is spared when no visibility column takes part, since an empty map
    // is then enough. A comparison outside a sort pays for its keys here on each call.
    const LayersByUUID layers = SortsByState(order) ? DocumentLayers(&fItemsVisited) : LayersByUUID();
    return CompareKeys(KeyOf(a, order, layers), KeyOf(b, order, layers), order);
}

// A sort compares the same rows again and again: each row's key is found
// once before it, so the comparisons look nothing up.
void LayerCompsView::WillSortItems(PF_Table* table)
{
    fSortOrder = SortOrderOf(table->SortDescriptors());
    const LayersByUUID layers = SortsByState(fSortOrder) ? DocumentLayers(&fItemsVisited) : LayersByUUID();
    for (const auto& row : fRows)
        row->key = KeyOf(row.get(), fSortOrder, layers);
    // The flag is raised once all the keys are in place, because CompareItems trusts them from
    // then on. It also requires that the objects it is handed are rows of fRows.
    fSorting = true;
}

void LayerCompsView::DidSortItems(PF_Table*)
{
    fSorting = false;
    fSortOrder.clear();
    // The keys hold pointers to comps, so they are dropped as soon as the sort ends and cannot
    // outlast a comp deleted later.
    for (const auto& row : fRows)
        row->key = SortKey();
}

void LayerCompsView::SelectionChanged(PF_Table*, bool)
{
    // A selection counts when there is a current row with an object behind it. The update, delete
    // and gear controls follow it, while the expose buttons keep the state EnableControls gave
    // them.
    const bool any = fTable->AnchorItem() && fTable->AnchorItem()->fObject && !fTable->Selection().empty();
    fUpdateButton->Enable(any);
    fGearPopup->Enable(any);
    fDeleteButton->Enable(any);
}

const char* LayerCompsView::TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    const LayerComp* comp = fLayerWnd ? LookUpComp(item) : nullptr;
    return comp ? comp->Name().Buffer() : "";
}

PF_Menu* LayerCompsView::ContextMenuForItem(PF_Table*, PF_Object*, PF_TableColumn*)
{
    // The menu does not depend on the row passed in. Without a document there is nothing its
    // commands could act on, so none is offered.
    return fDoc ? fCompsMenu.get() : nullptr;
}

// Each deletion rebuilds the rows and frees its comp, so the comps are found
// again by their UUIDs: two rows naming one UUID then delete two comps, never
// one comp twice. A question may see its document closed, its comp deleted
// (by a script, an undo) or the panel itself closed before it is answered:
// the answer then deletes nothing.
void LayerCompsView::DeleteSelectedComps()
{
    // The UUIDs are copied out first, as the rows they come from are freed when a deletion
    // rebuilds the table.
    std::vector<PF_String> uuids;
    for (PF_TableItem* item : fTable->Selection())
        if (item->fObject)
            uuids.push_back(*static_cast<const PF_String*>(item->fObject));
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    const ZavoDoc* asked = fDoc;
    bool prepared = false;
    for (const PF_String& uuid : uuids) {
        LayerComp* comp = CompOfRow(&uuid);
        if (!comp)
            continue;
        const PF_DeletionWatch panel(static_cast<PF_View*>(this));
        const bool confirmed = fLayerWnd->ConfirmDeleteLayerComp(comp, window);
        // The watch is asked first, because reading fDoc or fLayerWnd would touch freed memory
        // once the panel is gone.
        if (panel.Gone() || fDoc != asked || !fLayerWnd)
            return;
        if (confirmed && CompOfRow(&uuid) == comp) {
            // The undo state is taken before the first confirmed deletion and not again, so
            // refusing all the questions leaves no undo step.
            if (!prepared)
                fDoc->PrepUndo(AppText("/Windows/LayerComps/DeleteLayerComp=Delete Layer Comp"), fDoc->SelLayer(),
                               false);
            prepared = true;
            fLayerWnd->_DeleteLayerComp(comp, window, true);
        }
        if (prepared)
            fDoc->SetDirty();
    }
}

// The rows stay as they are: the cells show the comps' new states when the
// panel is next drawn.
void LayerCompsView::UpdateSelectedComps()
{
    const std::vector<LayerComp*> comps = SelectedComps();
    if (comps.empty())
        return;
    fDoc->PrepUndo(AppText("/Windows/LayerComps/UpdateLayerComps=Update Layer Comp"), fDoc->SelLayer(), false);
    for (LayerComp* comp : comps) {
        // The comp is emptied before it is filled from the document's top layers, so that layers
        // which no longer qualify drop out. The call below is LayerWnd's ApplyLayerComp, not the
        // ZavoDoc function of the same name that ApplyMode uses.
        comp->RemoveAllLayers();
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            fLayerWnd->ApplyLayerComp(comp, fDoc->Layer(i));
        fDoc->SetDirty();
    }
    fDoc->SetDirty();
}

// The cells ask for the comps' states again as they are drawn.
void LayerCompsView::RedrawCells()
{
    if (!Layer() || !Layer()->Window())
        return;
    InitBackground();
    // The base version is named on purpose: this class's own Refresh rebuilds the rows, while here
    // they have to stay.
    PF_View::Refresh();
}

void LayerCompsView::NotifyLayersChanged()
{
    if (fLayerWnd) {
        fLayerWnd->SendMessage(AppMessage::kCurrentLayerChanged);
        fLayerWnd->SendMessage(AppMessage::kRefreshPanels);
        fLayerWnd->SendMessage(AppMessage::kRedrawViews);
    }
    // This does nothing while fUpdating is set, so such callers arrange their own refresh.
    UpdateDisplay();
}

// The comp the expose buttons act on: the table's current row.
LayerComp* LayerCompsView::CurrentComp() const
{
    PF_TableItem* anchor = fTable->AnchorItem();
    return anchor ? CompOfRow(anchor->fObject) : nullptr;
}

// The mode is the action's index in the order listed in layercommands.h: 0 shows, 1 hides, 3 shows
// on the timeline and 4 turns the timeline off. It is applied to the document's top layers one by
// one. The panel's rows are rebuilt at the end unless fUpdating is set.
void LayerCompsView::ApplyMode(LayerComp* comp, int mode)
{
    if (!comp)
        return;
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        ZavoDoc::ApplyLayerComp(comp, mode, fDoc->Layer(i));
    NotifyLayersChanged();
}

// The comps keep their rows and their selection: only the cells change.
void LayerCompsView::AddRemoveSelectedLayers(bool add)
{
    // Rebuilding is held off during the loop so that a refresh caused by one comp does not disturb
    // the rows and the selection before the rest are done.
    fUpdating = true;
    bool prepared = false;
    for (LayerComp* comp : SelectedComps()) {
        // The undo state is taken once for the whole batch, and not at all if no comp is selected.
        if (!prepared)
            fDoc->PrepUndo(AppText(add ? "/Windows/LayerComps/AddLayersToComp=Add Layers To Comp"
                                       : "/Windows/LayerComps/RemoveLayersFromComp=Remove Layers From Comp"),
                           fDoc->SelLayer(), false);
        prepared = true;
        fLayerWnd->_AddRemoveSelectedLayersFromComp(add, comp);
    }
    fUpdating = false;
    RedrawCells();
}

// At most one of the two flags is set; the children join at once.
void LayerCompsView::SetChildrenRule(LayerComp* comp, int what)
{
    if (!comp)
        return;  // the comp went while its menu was open
    fDoc->PrepUndo(nullptr, fDoc->SelLayer(), false);
    // The command itself is compared, so choosing not to include children makes both tests false
    // and clears both flags.
    comp->SetAutoAddsSwitchLayerChildren(what == kAutoIncludeSwitchLayerChildren);
    comp->SetAutoAddsGroupLayerChildren(what == kAutoIncludeGroupLayerChildren);
    comp->AutoAddChildLayers(fDoc, nullptr);
    fDoc->SetDirty();
    UpdateDisplay();
}

// The comp of the row under the last press in the table: the row menu, the
// cells and their edits act on it.
LayerComp* LayerCompsView::ClickedComp() const
{
    const int row = fTable->PressedRow();
    // The pressed row is remembered as a position, and the table may have fewer rows by now, so
    // the upper limit is tested as well as the negative value.
    if (row < 0 || row >= fTable->CountVisibleRows())
        return nullptr;
    PF_TableItem* item = fTable->VisibleRowAt(row);
    return item ? CompOfRow(item->fObject) : nullptr;
}

// The pop-up opens at the centre of the clicked row's visible part.
void LayerCompsView::ShowCompPopup(LayerComp* comp)
{
    PF_Wnd* window = PanelWindow();
    if (!comp || !window)
        return;
    PF_Rect row = fTable->RectForRow(fTable->PressedRow());
    // A rectangle with no extent in either direction is used as it is; it has no visible part to
    // look for.
    if (row.left != row.right || row.top != row.bottom) {
        if (row.left > row.right)
            std::swap(row.left, row.right);
        if (row.top > row.bottom)
            std::swap(row.top, row.bottom);
        const PF_Rect& visible = fTable->RowsArea();
        // Clips the row to the area that shows rows. A row from 90 to 110 in an area ending at 100
        // is cut to 90 to 100, so the pop-up opens at y = 95 and not at the hidden middle.
        row = PF_Rect(std::max(row.left, visible.left), std::max(row.top, visible.top),
                      std::min(row.right, visible.right), std::min(row.bottom, visible.bottom));
        // Crossed edges mean that the row lies wholly outside the area; the point then falls back
        // to the table's origin.
        if (row.left > row.right || row.top > row.bottom)
            row = PF_Rect(0, 0, 0, 0);
    }
    const int x = row.left + (row.right - row.left) / 2, y = row.top + (row.bottom - row.top) / 2;
    // The conversion works on rectangles, so the centre is passed as one of zero size.
    PF_Rect centre(x, y, x, y);
    fTable->ViewToWnd(centre);
    if (!fCompPopup)
        fCompPopup = std::make_unique<LayerPopupComps>();
    fCompPopup->SetComp(fDoc, comp);
    fCompPopup->DoPopup(window, PF_Point(centre.left, centre.top), false);
}

void LayerCompsView::ApplyModeToClicked(int mode)
{
    ApplyMode(ClickedComp(), mode);
}

// The menu of the include-children cell, checked as the comp's rule stands.
void LayerCompsView::OpenChildrenMenu(PF_Message* message)
{
    if (!message->HasKey("mouse") || !message->HasKey("CompUUID"))
        return;
    if (!fChildrenMenu) {
        fChildrenMenu = std::make_unique<PF_Menu>("Children");
        fChildrenMenu->SetTarget(this);
        fChildrenMenu->AddItem(
            AppText("/Windows/LayerComps/DoNotAutoIncludeLayers=Do not automatically include child layers"), 0,
            kDoNotAutoIncludeLayers, 0, nullptr);
        fChildrenMenu->AddItem(AppText("/Windows/LayerComps/AutoIncludeSwitchLayerChildren=Automatically include "
                                       "children of comp Switch layers"),
                               0, kAutoIncludeSwitchLayerChildren, 0, nullptr);
        fChildrenMenu->AddItem(AppText("/Windows/LayerComps/AutoIncludeGroupLayerChildren=Automatically include "
                                       "children of comp Group layers"),
                               0, kAutoIncludeGroupLayerChildren, 0, nullptr);
    }
    // The cell names its row by address; a refresh between the press and the
    // release may have made the rows again, so only a row held now is read.
    const auto* row = static_cast<const PF_Object*>(message->GetPtr("CompUUID"));
    const bool held = std::any_of(fRows.begin(), fRows.end(), [row](const auto& own) { return own.get() == row; });
    const LayerComp* comp = held ? CompOfRow(row) : nullptr;
    // The choice comes later, so the comp is kept by UUID and looked up again then. An empty UUID
    // means that no choice is expected.
    fChildrenMenuUUID = comp ? comp->fUUID : PF_String();
    if (!comp)
        return;
    // The menu is reused between openings, so the check mark of the previous comp has to go first.
    fChildrenMenu->UncheckAll();
    fChildrenMenu->SetChecked(comp->AutoAddsGroupLayerChildren()    ? kAutoIncludeGroupLayerChildren
                              : comp->AutoAddsSwitchLayerChildren() ? kAutoIncludeSwitchLayerChildren
                                                                    : kDoNotAutoIncludeLayers,
                              true);
    if (PF_Wnd* window = PanelWindow())
        fChildrenMenu->Go(window, message->GetPoint("mouse"), 0);
}

void LayerCompsView::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // These first three messages are handled before the test for a document, since a panel without
    // one must still be able to receive a new document and redraw itself.
    if (what == AppNotice::kDocumentChanged) {
        SetDoc(static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc")));
        return;
    }
    if (what == AppNotice::kCommandsRefreshed) {
        RedrawCells();
        return;
    }
    if (what == kRefreshTimer) {
        // Killing the timer as it fires also resets the id, so it does not run again until the
        // next edit starts it.
        KillRefreshTimer();
        UpdateDisplay();
        return;
    }
    // Past this test the handlers may use fDoc and fLayerWnd without asking again. A new command
    // that needs either belongs below it.
    if (!fDoc || !fLayerWnd) {
        PF_DockingView::HandleMessage(message);
        return;
    }
    switch (what) {
    case kAddComp: {
        // The panel may be closed while the name is asked for.
        const PF_DeletionWatch panel(static_cast<PF_View*>(this));
        LayerComp* made = fLayerWnd->_AddNewLayerComp(PanelWindow());
        if (made && !panel.Gone()) {
            UpdateDisplay();
            // The new comp's row exists only after UpdateDisplay has run. It is found by UUID
            // because sorting may have put it anywhere.
            for (const auto& row : fRows)
                if (*row == made->fUUID)
                    fTable->SelectItem(row.get(), false, true);
        }
        return;
    }
    case kDeleteComps:
        DeleteSelectedComps();
        return;
    case kUpdateComps:
        UpdateSelectedComps();
        return;
    case kShowComp:
    case kShowClickedComp:
        ApplyModeToClicked(0);
        return;
    case kHideComp:
    case kHideClickedComp:
        ApplyModeToClicked(1);
        return;
    // The eye is pressed in the middle of the table's mouse handling: the rows
    // are rebuilt by the refresh timer, not under the press.
    case kToggleComp:
    case kExposeComp:
        // Exactly 2 hides the comp, while 0 and 1 show it, so a partly shown comp first becomes
        // fully shown. The nested UpdateDisplay is refused while fUpdating is set.
        if (LayerComp* clicked = ClickedComp()) {
            fUpdating = true;
            if (what == kExposeComp)
                fLayerWnd->_ExposeLayerComp(clicked, false);
            else
                ApplyMode(clicked, VisibilityState(clicked, false) == 2 ? 1 : 0);
            fUpdating = false;
            RestartRefreshTimer();
        }
        return;
    case kShowCompTimeline:
        ApplyModeToClicked(3);
        return;
    case kHideCompTimeline:
        ApplyModeToClicked(4);
        return;
    case kExposeCompTimeline:
        if (LayerComp* clicked = ClickedComp())
            fLayerWnd->_ExposeLayerComp(clicked, true);
        return;
    case kToggleCompTimeline:
        // Follows the same rule for the timeline: 2 turns it off with mode 4, anything else turns
        // it on with mode 3. A null comp reads as 0 and is then ignored by ApplyMode.
        ApplyModeToClicked(VisibilityState(ClickedComp(), true) == 2 ? 4 : 3);
        return;
    case kExposeCurrentComp:
    case kExposeCurrentCompTimeline:
        // The buttons act on the table's current row, unlike the menu commands above, which act on
        // the row that was pressed.
        if (LayerComp* current = CurrentComp())
            fLayerWnd->_ExposeLayerComp(current, what == kExposeCurrentCompTimeline);
        return;
    case kShowSelectedCompsTimeline:
    case kHideSelectedCompsTimeline:
        // The selected comps are gathered once before the loop. That matters because each
        // ApplyMode rebuilds the rows and reduces the selection to the current row's comp.
        for (LayerComp* comp : SelectedComps())
            ApplyMode(comp, what == kShowSelectedCompsTimeline ? 3 : 4);
        return;
    case kShowAllLayers:
    case kHideAllLayers:
        fLayerWnd->SetAllLayersVisible(what == kShowAllLayers);
        return;
    case kAddSelectedLayers:
    case kRemoveSelectedLayers:
        AddRemoveSelectedLayers(what == kAddSelectedLayers);
        return;
    case kChildrenMenu:
        OpenChildrenMenu(message);
        return;
    case kDoNotAutoIncludeLayers:
    case kAutoIncludeSwitchLayerChildren:
    case kAutoIncludeGroupLayerChildren:
        if (!fChildrenMenuUUID.IsEmpty())  // sent bare, the message chooses no comp
            SetChildrenRule(CompOfRow(&fChildrenMenuUUID), what);
        return;
    case kQuickSettings:
        ShowCompPopup(ClickedComp());
        return;
    default:
        PF_DockingView::HandleMessage(message);
    }
}
