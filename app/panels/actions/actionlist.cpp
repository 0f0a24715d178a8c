/*
 * Shows the actions of the document's selected layer as rows under a fixed mainline row, and turns
 * clicks, drags and menu choices into commands or layer changes. UpdateList disposes of all rows
 * and builds new ones, so a row pointer is good only until the next rebuild. The context menu
 * therefore remembers its rows by name together with the rebuild count, and HandleMessage selects
 * them again before a row command goes on to the base class. Painting, sorting and filtering query
 * the current layer afresh through IsMainline and IsActiveItem.
 */
#include "actionlist.h"

#include "actioninfo.h"
#include "actionwnd.h"
#include "apptext.h"
#include "bonelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_sortdescriptor.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPoseKeyColumn = "PoseKey";

// The one selected bone of a bone or switch layer; null unless exactly one is.
M_Bone* OnlySelectedBone(ZavoLayer* layer)
{
    // The type check must precede the cast to BoneLayer below.
    if (!layer || !layer->IsBoneType())
        return nullptr;
    M_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    M_Bone* found = nullptr;
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        M_Bone* bone = skeleton->Bone(i);
        if (!bone || !bone->fSelected)
            continue;
        // A second selected bone makes the answer null, not the first one found.
        if (found)
            return nullptr;
        found = bone;
    }
    return found;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The row menu's commands that work on the selected rows.
bool IsRowMenuCommand(int command)
{
    // Import and Mainline are left out because they need no selected row; they pass even when the
    // remembered rows are gone.
    switch (command) {
    case ActionCommand::kActivate:
    case ActionCommand::kInsertReference:
    case ActionCommand::kInsertCopy:
    case ActionCommand::kRename:
    case ActionCommand::kConvertToRelative:
    case ActionCommand::kExport:
    case ActionCommand::kRemoveExternalConnection:
    case ActionCommand::kDelete:
        return true;
    default:
        return false;
    }
}

// A row's cell in the given font, showing a picture and its label.
PF_BaseWidget* RowTemplate(PF_Font* font)
{
    PF_TextControlConfig config;
    config.fText = "";
    config.fEditable = false;
    config.fTruncation = 2;
    config.fFont = font;
    config.fTextColor = PF_ColorOps::Text;
    return new PF_StaticPicture(nullptr, nullptr, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, &config);
}

// The pose-key cell: the key's one character, whole in the narrow column,
// centred and without the box and margins of an editable field.
PF_BaseWidget* PoseKeyTemplate()
{
    PF_TextControlConfig config;
    config.fText = "";
    config.fEditable = false;
    config.fBordered = false;
    config.fAlignment = 4;  // centred
    config.fTextColor = PF_ColorOps::Text;
    config.fDisabledTextColor = PF_ColorOps::DisabledText;
    return new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
}

}  // namespace

// Row 0 belongs to the mainline, so dragging starts at row 1 and an empty selection is not
// allowed. The bold and italic templates stay owned by the list, which lends them out in
// ViewTemplateForColumnItem.
ActionList::ActionList(ActionWnd* panel, unsigned int followFlags)
    : PF_ImageTextList(PF_Point(16, 16), kListMessage, followFlags),
      fPanel(panel),
      fMainlineLabel(AppText("/Windows/Actions/Mainline=--- Mainline ---")),
      fMenu(std::make_unique<PF_Menu>("Action Options"))
{
    fDragEnabled = true;
    fDropMessage = kReorderMessage;
    fFirstDraggableRow = 1;
    SetAllowsMultipleSelection(true);
    Table()->SetAllowsEmptySelection(false);
    Table()->SetRowHeight(Table()->RowHeight() - 4);
    if (PF_App::gApp)
        PF_App::gApp->LoadResourceImage("active_action", false, &fActiveImage, nullptr);
    auto* keys = new PF_TableColumn;
    keys->fIdentifier = kPoseKeyColumn;
    // Equal minimum and maximum widths fix the column at 20.
    keys->fWidth = keys->fMinWidth = keys->fMaxWidth = 20;
    keys->fItemViewTemplate = PoseKeyTemplate();
    Table()->AddColumn(keys);
    fBoldTemplate.reset(RowTemplate(PF_App::gBoldFont));
    fItalicTemplate.reset(RowTemplate(PF_App::gItalicFont));
}

ActionList::~ActionList() { DisposeImageTextInfos(); }

const char* ActionList::ClassName() const { return "ActionList"; }

bool ActionList::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "ActionList") == 0) || PF_ImageTextList::IsSubClassOf(name);
}

// Its table reloads as it joins a window and selects its first row: the
// panel is made before it is docked or floated, and each docking or floating
// puts it into a window anew, while an action may be edited.
void ActionList::AttachedToWindow()
{
    // The menu's target is set here so that its commands arrive in HandleMessage, where the
    // remembered rows are checked.
    PF_ImageTextList::AttachedToWindow();
    fMenu->SetTarget(this);
    UpdateList();
}

ImageTextInfo* ActionList::NewImageTextInfo() { return new ActionInfo; }

ZavoLayer* ActionList::CurrentLayer() const { return fDoc ? fDoc->SelLayer() : nullptr; }

// Compares the object, not its label, so an action that happens to be called "--- Mainline ---" is
// still treated as an action.
bool ActionList::IsMainline(PF_Object* item) const
{
    return item && !Items().empty() && item == Items().front();
}

bool ActionList::IsActiveItem(PF_Object* item) const
{
    ZavoLayer* layer = CurrentLayer();
    if (!layer || !item)
        return false;
    // A null or empty current action means that the mainline is active.
    const char* current = layer->CurrentAction();
    if (!current || !*current)
        return IsMainline(item);
    return !IsMainline(item) && static_cast<ImageTextInfo*>(item)->fText == current;
}

// Rebuilds every row from the current layer, then restores selection and scroll position. Without
// a layer the list stays empty, with not even a mainline row. Each path out must lift the drawing
// suspension again.
void ActionList::UpdateList()
{
    PF_Table* table = Table();
    // Refilling empties the rows and with them the scroll range: the list
    // stays where the user left it.
    const int scrolled = table->VerticalScrollBar() ? table->VerticalScrollBar()->Value() : 0;
    table->SetDrawingSuspended(true);
    DisposeImageTextInfos();
    // Marks the rows a context menu remembered as outdated; SelectMenuRows compares this count.
    ++fRowsBuilt;
    table->ReloadData();
    ZavoLayer* layer = CurrentLayer();
    if (!layer) {
        table->SetDrawingSuspended(false);
        table->Redraw();
        return;
    }
    HoldRows(true);
    AddItem(fMainlineLabel.Buffer(), false);
    // The durations are measured once for the whole layer before the loop reads them by index.
    layer->MeasurePoseDurations();
    for (int i = 0; i < layer->CountActions(); ++i) {
        const char* name = layer->ActionName(i);
        const bool smartBone = layer->IsSmartBoneActionName(name);
        // The smart bone test comes first, so the three kinds never overlap: a smart bone action
        // with duration 1 is no morph, while any other action with duration 1 is a morph and not
        // regular.
        const bool morph = !smartBone && layer->PoseDurationAt(i) == 1;
        if ((fFilterKind == kRegular && (smartBone || morph)) || (fFilterKind == kMorphs && !morph) ||
            (fFilterKind == kSmartBones && !smartBone))
            continue;
        auto* info = static_cast<ActionInfo*>(AddItem(name, false));
        // The index is the layer's, not the row's, because filtered actions get no row. Actions
        // from kMaxActionPoses on have no pose key slot and show none.
        info->fPoseKey = i < ZavoLayer::kMaxActionPoses ? layer->ActionPose(i) : 0;
    }
    HoldRows(false);
    table->ReloadData();
    const char* current = layer->CurrentAction();
    if (!current || !*current) {
        // Selecting an action fails when the filter has left it out. The mainline row is then
        // selected and the layer follows, so that list and layer agree.
        SetSelItem(0, false, false);
    } else if (!SelectAction(current)) {
        SetSelItem(0, false, false);
        ShowMainline(layer);
    }
    if (PF_ScrollBar* bar = table->VerticalScrollBar())
        bar->SetValue(scrolled, false, true);
    // Runs after the old scroll value is back, so the list moves only as far as the selected
    // action requires.
    if (SelItem() > 0)
        ScrollItemIntoView(SelItem(), false);
    // The rows are painted into the layer while it is drawn: a refresh alone
    // would show the rows of before.
    table->SetDrawingSuspended(false);
    table->Redraw();
}

// The active action left out of the rows: the layer, and with it the
// document, go back to the mainline at the document's frame (a document
// naming another action than its layer shows would hold the layer at frame 0).
void ActionList::ShowMainline(ZavoLayer* layer)
{
    // The document needs no check: the layer passed in comes from CurrentLayer, which gives null
    // without one.
    layer->ActivatePose(nullptr, false);
    fDoc->SetCurrentDocAction("");
    layer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
}

// Searches from row 1, so the mainline row is never matched by its label. The first match wins; a
// null or unknown name returns false and leaves the selection alone.
bool ActionList::SelectAction(const char* name, bool extend)
{
    for (int row = 1; name && row < CountItems(); ++row) {
        if (std::strcmp(GetItem(row), name) == 0) {
            SetSelItem(row, extend, false);
            return true;
        }
    }
    return false;
}

// Notes what the menu was opened on. Names are kept instead of row pointers, since a rebuild while
// the menu is open disposes of the rows.
void ActionList::RememberMenuRows()
{
    ZavoLayer* layer = CurrentLayer();
    fMenuRowsBuilt = fRowsBuilt;
    fMenuDoc = fDoc;
    // The address is only ever compared, never followed, because the layer may be gone by then.
    // The UUID tells it from a different layer that has come to lie at the same address.
    fMenuLayer = layer ? layer->UUID() : "";
    fMenuLayerAddress = layer;
    fMenuNames.clear();
    fMenuMainline = false;
    for (const PF_TableItem* row : Table()->Selection()) {
        if (IsMainline(row->fObject))
            fMenuMainline = true;
        else
            fMenuNames.push_back(static_cast<const ImageTextInfo*>(row->fObject)->fText);
    }
}

// Makes the selection match the remembered rows again after a rebuild. False means that the
// document, the layer or one of the actions no longer matches, and the caller then drops the
// command.
bool ActionList::SelectMenuRows()
{
    // No rebuild since the menu opened, so the selection is left as it stands.
    if (fMenuRowsBuilt == fRowsBuilt)
        return true;
    ZavoLayer* layer = CurrentLayer();
    if (!layer || fDoc != fMenuDoc || layer != fMenuLayerAddress || fMenuLayer != layer->UUID())
        return false;
    // An action deleted, renamed or now of a kind the list leaves out.
    const auto shown = [this](const PF_String& name) {
        for (size_t row = 1; row < Items().size(); ++row) {
            if (Items()[row]->fText == name.Buffer())
                return true;
        }
        return false;
    };
    // All names are checked before anything is selected, so a failure leaves the selection
    // untouched.
    if (!std::all_of(fMenuNames.begin(), fMenuNames.end(), shown))
        return false;
    // The first row selected replaces the old selection and the rest extend it. With the mainline,
    // "Walk" and "Run" remembered, row 0 replaces and both actions are added.
    bool extend = false;
    if (fMenuMainline) {
        SetSelItem(0, false, false);
        extend = true;
    }
    for (const PF_String& name : fMenuNames) {
        SelectAction(name.Buffer(), extend);
        extend = true;
    }
    fMenuRowsBuilt = fRowsBuilt;
    return true;
}

void ActionList::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kReorderMessage:
        Reorder(message);
        return;
    case kListMessage: {
        // Both messages go straight to the base class: a click acts on the present selection, and
        // sending them through this method would apply an earlier menu's remembered rows to a
        // double click.
        PF_Message states(ActionCommand::kUpdateButtons);
        PF_ImageTextList::HandleMessage(&states);
        if (message->HasKey("doubleclick") && message->GetBool("doubleclick")) {
            PF_Message activate(ActionCommand::kActivate);
            PF_ImageTextList::HandleMessage(&activate);
        }
        return;
    }
    default:
        if (IsRowMenuCommand(message->fWhat) && !SelectMenuRows())
            return;
        PF_ImageTextList::HandleMessage(message);
    }
}

// The dragged actions go, in their dragged order, after the action row just
// above where they were dropped, or to the front below the mainline row.
void ActionList::Reorder(PF_Message* message)
{
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer)
        return;
    const int count = message->HasKey("count") ? message->GetInt("count") : 0;
    std::vector<ActionInfo*> dragged;
    for (int k = 0; k < count; ++k) {
        const std::string key = DroppedItemKey(static_cast<size_t>(k));
        if (message->HasKey(key.c_str()))
            dragged.push_back(static_cast<ActionInfo*>(message->GetPtr(key.c_str())));
    }
    // A drop that carries no actions changes nothing, so it leaves no undo step.
    if (dragged.empty())
        return;
    fDoc->SetDirty();
    // The undo step has to be prepared before ReorderPose changes the layer.
    fDoc->PrepUndo(nullptr, layer, false);
    PF_String target;
    const std::vector<ImageTextInfo*>& items = Items();
    // The rows already stand in their new order here, so the row above the first dragged one is
    // the target. With Mainline, Walk, Jump, Run after dropping Jump, it sits at index 2 and the
    // target is Walk. At index 1 only the mainline is above, the target stays empty and the action
    // goes to the front.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] != dragged.front())
            continue;
        if (i >= 2)
            target = items[i - 1]->fText;
        break;
    }
    for (ActionInfo* item : dragged) {
        layer->ReorderPose(item->fText.Buffer(), target.IsEmpty() ? nullptr : target.Buffer());
        // Each moved action becomes the target of the next, which keeps several dragged actions in
        // order.
        target = item->fText;
    }
}

PF_Object* ActionList::ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item)
{
    if (!item)
        return nullptr;
    auto* info = static_cast<ActionInfo*>(item);
    if (column && column->fIdentifier == kPoseKeyColumn) {
        const char text[2] = {static_cast<char>(info->fPoseKey), '\0'};
        // Only codes 1 to 127 give a character: 97 shows "a", while 0 or 200 leaves the cell
        // blank. The text lives in the row because its address is returned.
        info->fPoseKeyText = info->fPoseKey > 0 && info->fPoseKey < 128 ? text : "";
        return &info->fPoseKeyText;
    }
    PF_Object* value = PF_ImageTextList::ObjectValueForColumnItem(table, column, item);
    // The message carries a pointer to the list's own image, and only if that image was loaded.
    if (value && fActiveImage.fPixels && IsActiveItem(item))
        static_cast<PF_Message*>(value)->SetPtr(PF_StaticPicture::ImageKey.Buffer(),
                                                static_cast<PF_image*>(&fActiveImage));
    return value;
}

// Null means no special template, which leaves the pose-key column its own. The active test comes
// first, so an active mainline is bold, not italic.
PF_BaseWidget* ActionList::ViewTemplateForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item)
{
    if (!fDoc || !item || (column && column->fIdentifier == kPoseKeyColumn))
        return nullptr;
    if (IsActiveItem(item))
        return fBoldTemplate.get();
    return IsMainline(item) ? fItalicTemplate.get() : nullptr;
}

int ActionList::CompareItems(PF_Table*, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>& keys)
{
    // The mainline row stays on top in both sort directions, so it is decided before the direction
    // is looked at.
    if (IsMainline(a))
        return -1;
    if (!b) {
        if (keys.empty())
            return 0;
        return keys.front()->fAscending ? (a ? 1 : -1) : (a ? -1 : 1);
    }
    if (IsMainline(b))
        return 1;
    if (keys.empty())
        return 0;
    // The comparison goes by bytes and is case-sensitive: "Zoom" comes before "arm" in ascending
    // order.
    const int order = a ? Sign(std::strcmp(static_cast<ImageTextInfo*>(a)->fText.Buffer(),
                                           static_cast<ImageTextInfo*>(b)->fText.Buffer()))
                        : -1;
    return keys.front()->fAscending ? order : -order;
}

// True hides the row. The mainline and the active action stay visible whatever the filter text is,
// so the layer's current state can always be seen in the list.
bool ActionList::ShouldFilterItem(PF_Table*, PF_Object* item, const PF_String& filter)
{
    if (!item || IsMainline(item) || IsActiveItem(item))
        return false;
    return !static_cast<ImageTextInfo*>(item)->fText.Contains_Unicode(filter.Buffer(), true);
}

// Tints the rows named after the one selected bone. For a bone "Arm" these are "Arm" and "Arm 2",
// but not "Arm 3". Every early return leaves the caller's colour as it was.
void ActionList::RowBackgroundColorForItem(PF_Table*, PF_Object* item, rgb_color& color)
{
    if (!fDoc || NumSelectedItems() > 1 || !item)
        return;
    const M_Bone* bone = OnlySelectedBone(CurrentLayer());
    if (!bone)
        return;
    const PF_String& label = static_cast<ImageTextInfo*>(item)->fText;
    const std::string name = bone->Name().Buffer();
    if (label != name.c_str() && label != (name + " 2").c_str())
        return;
    const rgb_color h = PF_ColorOps::HighlightColor;
    const rgb_color w = PF_ColorOps::WindowBackground;
    // Averages two channels: 200 and 100 give 150.
    auto mix = [](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround((a / 255.0 * 0.5 + b / 255.0 * 0.5) * 255.0));
    };
    color = rgb_color{mix(h.r, w.r), mix(h.g, w.g), mix(h.b, w.b), w.a};
}

bool ActionList::EnableCellForItem(PF_Table* table, PF_TableColumn*, PF_Object* item)
{
    if (!fDoc || !IsEnabled())
        return false;
    ZavoLayer* layer = CurrentLayer();
    if (!layer || IsMainline(item))
        return true;
    PF_TableItem* row = table ? table->ItemForObject(item) : nullptr;
    // A selected row stays enabled even if its action has duration 0 on this layer; unselected
    // ones of that kind are greyed out.
    if (row && table->IsSelected(row))
        return true;
    return item && layer->PoseDuration(static_cast<ImageTextInfo*>(item)->fText.Buffer()) != 0;
}

// The item must be added before its state is set, since SetEnabled finds it by command.
void ActionList::AddMenuItem(const char* text, int command, bool enabled)
{
    fMenu->AddItem(AppText(text), 0, command, 0, nullptr);
    fMenu->SetEnabled(command, enabled);
}

PF_Menu* ActionList::ContextMenuForItem(PF_Table*, PF_Object* item, PF_TableColumn*)
{
    if (!fDoc)
        return nullptr;
    // Must happen as the menu opens, while the selection is still the one the user sees.
    RememberMenuRows();
    fMenu->RemoveAllItems();
    // With several rows selected, only Import and Delete are offered.
    const bool single = NumSelectedItems() <= 1;
    const bool actionRow = item && !IsMainline(item);
    if (single) {
        if (actionRow) {
            AddMenuItem("/Windows/Actions/Mainline=--- Mainline ---", ActionCommand::kMainline, true);
            fMenu->AddItem("", 0, 0, 0, nullptr);  // a separator
        }
        const char* name = item ? static_cast<ImageTextInfo*>(item)->fText.Buffer() : "";
        ZavoLayer* layer = CurrentLayer();
        // Tells whether the action has an external reference path; the two commands that change
        // such a connection are enabled only then.
        const bool connected =
            actionRow && layer && !ActionWnd::ReferencePath(fDoc, name, layer->UUID()).IsEmpty();
        AddMenuItem("/Windows/Actions/MakeActive=Make Active", ActionCommand::kActivate, !IsActiveItem(item));
        // The panel's button states decide here, so menu and buttons agree; without a panel the
        // item is disabled.
        AddMenuItem("/Windows/Actions/InsertReference=Insert Reference", ActionCommand::kInsertReference, fPanel && fPanel->IsButtonEnabled(ActionCommand::kInsertReference));
        AddMenuItem("/Windows/Actions/InsertCopy=Insert Copy", ActionCommand::kInsertCopy, fPanel && fPanel->IsButtonEnabled(ActionCommand::kInsertCopy));
        AddMenuItem("/Windows/Actions/Rename=Rename...", ActionCommand::kRename, actionRow);
        AddMenuItem("/Windows/Actions/ConvertToRelative=Convert to Relative", ActionCommand::kConvertToRelative, connected);
        AddMenuItem("/Windows/Actions/Export=Export...", ActionCommand::kExport, actionRow);
        AddMenuItem("/Windows/Actions/DisconnectExternalRef=Remove External Connection", ActionCommand::kRemoveExternalConnection, connected);
    }
    AddMenuItem("/Windows/Actions/Import=Import...", ActionCommand::kOpenAction, true);
    AddMenuItem("/Windows/Actions/Delete=Delete", ActionCommand::kDelete, fPanel && fPanel->IsButtonEnabled(ActionCommand::kDelete));
    return fMenu.get();
}

PF_Menu* ActionList::ContextMenuForEmptySelection(PF_Table*)
{
    if (!fDoc)
        return nullptr;
    // No rows are remembered here, as Import does not depend on them.
    fMenu->RemoveAllItems();
    AddMenuItem("/Windows/Actions/Import=Import...", ActionCommand::kOpenAction, true);
    return fMenu.get();
}
