// ActionWnd: construction, the enabled states and the commands on actions.
#include "actionwnd.h"

#include "actionlist.h"
#include "apptext.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "heldlayer.h"
#include "imagetextinfo.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "newactiondlog.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_scrollbar.h"
#include "pf_tabbar.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavolayerref.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Pins a control to the panel's top left corner, so it keeps its place and size when the panel is
// resized. The list takes all four edges instead and gets the spare room.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// What one button needs: an image with a tip, or the fallback text where the image does not load,
// and the message it sends.
struct ButtonSpec {
    const char* image;
    const char* tip;
    const char* fallback;
    int message;
};
// The order matters: a button's place here is its index in fButtons, and UpdateButtons addresses
// the buttons by number (0 new, 1 reference, 2 copy, 3 delete, 4 import, 5 export). Moving an
// entry means changing the numbers there too.
constexpr ButtonSpec kButtons[6] = {
    {"action_new", "/Windows/Actions/NewAction=New Action", "+", ActionCommand::kNewAction},
    {"action_insert_ref", "/Windows/Actions/InsertReference=Insert Reference", "Ref", ActionCommand::kInsertReference},
    {"action_insert_copy", "/Windows/Actions/InsertCopy=Insert Copy", "Copy", ActionCommand::kInsertCopy},
    {"action_del", "/Windows/Actions/DeleteAction=Delete Action", "-", ActionCommand::kDelete},
    {"action_import", "/Windows/Actions/ImportAction=Import Action", "Imp", ActionCommand::kOpenAction},
    {"action_export", "/Windows/Actions/ExportAction=Export Action", "Exp", ActionCommand::kExport},
};

PF_Button* ImageButton(const ButtonSpec& spec)
{
    // Static because the buttons are given a pointer to their image. The images outlast any one
    // panel and are shared by panels made later.
    static PF_BaseImage images[6];
    static bool loaded[6] = {};
    // The slot comes from the address, so `spec` must be an element of kButtons itself. A copy
    // would give a meaningless index.
    const size_t slot = static_cast<size_t>(&spec - kButtons);
    // A failed load, or one skipped because there is no application object yet, leaves the flag
    // false and is tried again when the next panel is built.
    if (!loaded[slot] && PF_App::gApp)
        loaded[slot] = PF_App::gApp->LoadResourceImage(spec.image, false, &images[slot], nullptr);
    if (loaded[slot])
        return new PF_Button(&images[slot], AppText(spec.tip), false, spec.message, false, kFollow);
    auto* button = new PF_Button(spec.fallback, spec.message, 0, false, kFollow);
    button->SetToolTip(AppText(spec.tip));
    return button;
}

bool HasText(const char* text) { return text && *text; }

// A renamed action keeps following its action file under its new name.
void RenameLayersReference(ZavoDoc& doc, const PF_String& old, const PF_String& name, const ZavoLayer& layer)
{
    // Other layers may have an action of the same name, so the layer's UUID must match as well.
    // There is no early exit: several references to the same action are all renamed.
    for (ActionExternalRef& reference : doc.fActionRefs) {
        if (reference.fActionName == old && reference.fLayerUUID == layer.UUID())
            reference.fActionName = name;
    }
}

}  // namespace

ActionWnd::ActionWnd(PF_Wnd* owner, ZavoDoc* doc)
    : PF_DockingView(AppText("/Windows/Actions/Title=Actions"), PF_Rect(32, 32, 288, 288), true, 6, owner, "ActionWnd"),
      fDoc(doc),
      fOwner(owner)
{
    SetTabGroupName("kDockingTabGroupName_StyleWnd");
    // Build comes first: SetDoc works on the list, the buttons and the Sort box that it creates.
    Build();
    SetDoc(doc, true);
}

ActionWnd::~ActionWnd() = default;

bool ActionWnd::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "ActionWnd") == 0) || PF_DockingView::IsSubClassOf(name);
}

void ActionWnd::Build()
{
    // Rows 9 apart, but the list right below the tabs.
    auto* column = new PF_LayoutView(1, 1, PF_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    column->PushH(ALIGN_TOP, 2);
    for (int i = 0; i < 6; ++i) {
        fButtons[i] = ImageButton(kButtons[i]);
        column->AddChild(fButtons[i]);
    }
    // The padding is an item of its own in the row, with the row's spacing of 2 on either side: 2
    // + 4 + 2 makes the 8.
    column->AddPadding(8 - 2 * 2);  // Sort stands 8 after the last button
    fSort = new PF_CheckBox(AppText("/Windows/Actions/Sort=Sort"), ActionCommand::kSort, kFollow);
    column->AddChild(fSort);
    column->Pop();
    column->AddPadding(9 - 2);
    PF_TextControlConfig filter;
    filter.fWidth = 150;
    filter.fMessage = ActionCommand::kFilter;
    filter.fFieldType = PF_TextControl::FIELD_TEXT;
    // Kept in a named variable because the configuration holds just a pointer to the text. A
    // temporary would be gone before the control is constructed.
    const PF_String filterLabel = AppText("/Windows/Actions/Filter=Filter:");
    filter.fLabel = filterLabel.Buffer();
    fFilter = new PF_TextControl(filter, kFollow);
    fFilter->SetConstantMessages(true);
    column->Indent(8);
    column->AddChild(fFilter);
    column->Unindent(8);
    column->AddPadding(9 - 2);
    fTabs = new PF_TabBar(ActionCommand::kFilterTabs, kFollow, 0, 0, false);
    const char* tabs[] = {"/Windows/Actions/All=All", "/Windows/Actions/Regular=Regular", "/Windows/Actions/Morphs=Morphs",
                          "/Windows/Actions/SmartBones=Smart Bones"};
    // The tab numbers 0 to 3 are the values of ActionList::FilterKind, and HandleMessage copies
    // the active tab straight into fFilterKind. A new or moved tab needs the same change in that
    // enum.
    for (int i = 0; i < 4; ++i)
        fTabs->AddTab(AppText(tabs[i]), i);
    column->AddChild(fTabs);
    fList = new ActionList(this, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    column->AddChildWithOptions(fList, ALIGN_FILL, 0);
    column->DoLayout();
    AddChild(column);
    column->SetShape(Width(), Height());
    // The list gets what is left below its top edge, but at least 40. With a height of 288 and the
    // list starting at 90 that is 198; starting at 260 it would be 40 rather than 28.
    fList->SetShape(Width(), std::max(40, Height() - fList->Frame().top));
    // The list's table was made at the list's first, preferred size: it takes
    // the list's whole size now, and follows it from there.
    fList->DoLayout();
}

void ActionWnd::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    // The wider of the Sort box and the tabs sets the narrowest width, plus a margin of 8: right
    // edges of 210 and 230 give 238. While either control does not exist, 128 is used in their
    // place.
    const int right = fSort && fTabs ? std::max(fSort->Frame().right, fTabs->Frame().right) : 128;
    min = PF_Point(8 + right, 200);
    max = PF_Point(8192, 8192);
}

// The user closed the floating window: the document window forgets the
// panel, which goes.
void ActionWnd::OnClose()
{
    // The owner may be null or some other kind of window. The cast then gives null and there is
    // nobody to tell.
    if (auto* window = dynamic_cast<ZavoWnd*>(fOwner))
        window->FloaterClosed(this);
    Discard();
}

// Unlike OnClose, this does not tell the document window, so a caller that holds the panel has to
// drop its own pointer.
void ActionWnd::Close() { Discard(); }

// The gaps between the controls are the panel's own: whatever the holding
// layer drew there before goes.
void ActionWnd::InitBackground()
{
    // There may be nothing to draw on, in which case just the base class runs. The rectangle's
    // right and bottom edges are inclusive, hence the - 1.
    if (PF_Graphics* g = ViewGraphics()) {
        g->SetColor(PF_ColorOps::WindowBackground);
        g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    PF_DockingView::InitBackground();
}

// The list must have the new document before UpdateList reads its current layer, and the buttons
// come last because their states depend on the selected row. The second parameter is ignored.
void ActionWnd::SetDoc(ZavoDoc* doc, bool)
{
    fDoc = doc;
    fList->SetDoc(doc);
    fList->UpdateList();
    if (doc) {
        UpdateButtons();
        return;
    }
    // UpdateButtons returns early without a document and would leave the old states standing, so
    // everything is switched off here.
    for (PF_Button* button : fButtons)
        button->Enable(false);
    fSort->Enable(false);
}

// Runs the command at once through HandleMessage, so callers get the same handling as a message
// from a control.
void ActionWnd::Refresh(int command)
{
    PF_Message message(command);
    HandleMessage(&message);
}

// Null without a document as well as without a selected layer, so callers test the result before
// using it.
ZavoLayer* ActionWnd::CurrentLayer() const { return fDoc ? fDoc->SelLayer() : nullptr; }

ZavoLayer* ActionWnd::LayerAfterModal(ZavoDoc* doc, const PF_String& uuid) const
{
    // The document may have been switched or closed while a dialog ran. Its old pointer is
    // compared with the panel's present one first and followed only when they agree. Null tells
    // the caller to give up.
    return doc && doc == fDoc ? doc->LayerByUUID(uuid.Buffer()) : nullptr;
}

ZavoLayer* ActionWnd::LayerAfterModal(ZavoDoc* doc, const HeldLayer& layer) const
{
    return doc && doc == fDoc ? layer.Get() : nullptr;
}

PF_String ActionWnd::SelectedName() const
{
    // The first selected row's label, or an empty string with no selection. For the mainline row
    // this is its label and not an action's name, so callers ask MainlineSelected first.
    return fList->NumSelectedItems() > 0 ? PF_String(fList->GetSelItem(0)) : PF_String("");
}

// The mainline row is told by its item: an action may carry its label.
std::vector<PF_String> ActionWnd::SelectedActionNames() const
{
    const PF_Object* mainline = fList->Items().empty() ? nullptr : fList->Items().front();
    // The names are handed out as a list of their own, in selection order, so a caller can go on
    // using them while it deletes actions and the rows change.
    std::vector<PF_String> names;
    for (const auto* row : fList->Table()->Selection()) {
        if (row->fObject != mainline)
            names.push_back(static_cast<const ImageTextInfo*>(row->fObject)->fText);
    }
    return names;
}

bool ActionWnd::MainlineSelected() const
{
    // Looks at the first selected row alone. When the mainline row is selected later in a multiple
    // selection this is false, and SelectedActionNames leaves that row out.
    PF_Table* table = fList->Table();
    return !table->Selection().empty() && !fList->Items().empty() &&
           table->Selection().front()->fObject == static_cast<PF_Object*>(fList->Items().front());
}

bool ActionWnd::IsButtonEnabled(int message) const
{
    for (int i = 0; i < 6; ++i) {
        if (kButtons[i].message == message)
            return fButtons[i]->IsEnabled();
    }
    // A message that belongs to none of the six buttons counts as disabled.
    return false;
}

namespace {

// Layers share action names: a reference answers for its own layer's action
// only; one naming no layer answers for every layer's.
std::vector<ActionExternalRef>::iterator FindReference(ZavoDoc* doc, const char* name, const char* layerUUID)
{
    // The first match in the document's order wins. With a null `layerUUID` the name alone
    // decides.
    return std::find_if(doc->fActionRefs.begin(), doc->fActionRefs.end(), [&](const ActionExternalRef& reference) {
        return reference.fActionName == name &&
               (!layerUUID || reference.fLayerUUID.IsEmpty() || reference.fLayerUUID == layerUUID);
    });
}

}  // namespace

PF_String ActionWnd::ReferencePath(ZavoDoc* doc, const char* name, const char* layerUUID)
{
    if (!doc || !name)
        return PF_String("");
    const auto found = FindReference(doc, name, layerUUID);
    return found == doc->fActionRefs.end() ? PF_String("") : PF_String(found->fActionFile.Buffer());
}

PF_Path ActionWnd::DeleteReference(ZavoDoc* doc, const char* name, const char* layerUUID)
{
    if (!doc || !name)
        return PF_Path();
    const auto found = FindReference(doc, name, layerUUID);
    if (found == doc->fActionRefs.end())
        return PF_Path();
    // Copied before the erase, which destroys the element. The caller needs the path afterwards to
    // end the tracking of that file.
    PF_Path path = found->fActionFile;
    doc->fActionRefs.erase(found);
    return path;
}

void ActionWnd::UpdateButtons()
{
    ZavoLayer* layer = CurrentLayer();
    // Without a layer the states stay as they were; SetDoc is what disables the buttons when the
    // document goes.
    if (!fDoc || !layer)
        return;
    // The same limit that NewAction checks, before its dialog and again after it.
    fButtons[0]->Enable(layer->CountActions() < fMaxActions);
    fSort->Enable(true);
    fButtons[4]->Enable(true);
    const int frame = fDoc->CurrentFrame();
    const PF_String name = SelectedName();
    const char* current = layer->CurrentAction();
    if (!MainlineSelected() && fList->NumSelectedItems() > 0) {
        // An action cannot be inserted into itself. A reference also needs the mainline to be the
        // one edited, while a copy may go into another action. With "Wave" being edited and "Nod"
        // selected at frame 5, Insert Copy is on and Insert Reference off.
        const bool editingThis = name == current;
        fButtons[1]->Enable(!editingThis && frame >= 1 && !HasText(current));
        fButtons[2]->Enable(!editingThis && frame >= 1);
        fButtons[3]->Enable(true);
        fButtons[5]->Enable(true);
    } else {
        fButtons[5]->Enable(false);
        fButtons[1]->Enable(false);
        fButtons[3]->Enable(false);
        // Here a copy means the mainline put into the action being edited, so one must be active.
        // With no row selected the button can be on too: InsertAction then passes an empty name,
        // the same as for the mainline row.
        fButtons[2]->Enable(HasText(current) && name != current && frame >= 1);
    }
}

void ActionWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case AppMessage::kRefreshPanels:
        // The rows come first: rebuilding them sets the selection from which the button states are
        // worked out.
        fList->UpdateList();
        UpdateButtons();
        return;
    case MainCommand::kImportActions:
    case ActionCommand::kImportPaths:
        ImportPaths(message);
        return;
    case ActionCommand::kNewAction:
        NewAction();
        return;
    case ActionCommand::kInsertReference:
    case ActionCommand::kInsertCopy:
        InsertAction(what == ActionCommand::kInsertReference);
        return;
    case ActionCommand::kDelete:
        DeleteSelected();
        return;
    case ActionCommand::kActivate:
        Activate();
        return;
    case ActionCommand::kFilterTabs:
        fList->fFilterKind = fTabs->ActiveTab();
        fList->UpdateList();
        UpdateButtons();
        return;
    case ActionCommand::kUpdateButtons:
        UpdateButtons();
        return;
    case ActionCommand::kRename:
        RenameSelected();
        return;
    case ActionCommand::kSort:
        SetSort();
        return;
    case ActionCommand::kFilter:
        fList->Table()->SetFilterString(fFilter->Value());
        return;
    case ActionCommand::kExport:
        HandleExport(nullptr);
        return;
    case ActionCommand::kOpenAction:
        // The chosen files come back to this panel as a kImportPaths message, which is handled
        // above.
        PF_App::OpenFileDialog(nullptr, AppText("/Windows/Actions/OpenAction=Open Action"), this,
                               ActionCommand::kImportPaths, "*.zavoaction", nullptr, nullptr, true);
        return;
    case ActionCommand::kConvertToRelative:
        ConvertToRelative();
        return;
    case ActionCommand::kRemoveExternalConnection:
        RemoveExternalConnection();
        return;
    case ActionCommand::kMainline:
        if (fDoc) {
            // Activate works from the selection, so the mainline row, which stays at index 0 even
            // when sorted, is selected first.
            fList->SetSelItem(0, false, true);
            Activate();
        }
        return;
    default:
        PF_DockingView::HandleMessage(message);
    }
}

void ActionWnd::SendSelf(int what)
{
    PF_Message message(what);
    // These two are handled by this class. Anything else goes directly to the base class and skips
    // the switch in HandleMessage, so a new command handled there must be added to this test
    // before SendSelf can reach it.
    if (what == AppMessage::kRefreshPanels || what == ActionCommand::kUpdateButtons) {
        HandleMessage(&message);
        return;
    }
    PF_DockingView::HandleMessage(&message);
}

void ActionWnd::SendOwner(int what)
{
    if (!fOwner)
        return;
    // The owner handles the message before this returns, so whatever it is to see must be in place
    // before the call.
    PF_Message message(what);
    fOwner->HandleMessage(&message);
}

void ActionWnd::PostLayerChanged()
{
    PF_Message notice(ZavoMessageId::kLayerChanged);
    notice.SetPtr("ZavoDoc", fDoc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

void ActionWnd::StorePoseKey(ZavoLayer* layer, const char* name, int key)
{
    // The key is found through the action's name, so the action must already be on the layer under
    // that name. An unknown name or an index past the pose table stores nothing.
    const int index = layer->ActionID(name);
    if (index >= 0 && index < ZavoLayer::kMaxActionPoses)
        layer->fActionPoses[static_cast<size_t>(index)] = key;
}

// "Action n", n counting up from the number of actions plus one past names
// already taken (a proposal of a taken name would make nothing on OK); on a
// bone layer with one selected bone, the bone's name (or the name with " 2")
// while that is free.
PF_String ActionWnd::ProposedName(ZavoLayer* layer) const
{
    const std::string word(AppText("/Windows/Actions/Action=Action"));
    // Of the count plus one numbers from count + 1, one is free.
    std::string numbered;
    // The empty string forces the first pass. With two actions, "Walk" and "Action 3", the count
    // starts at 3, finds that taken and ends with "Action 4".
    for (long long n = layer->CountActions() + 1LL; numbered.empty() || layer->HasAction(numbered.c_str()); ++n)
        numbered = word + " " + std::to_string(n);
    if (!layer->IsBoneType())
        return PF_String(numbered.c_str());
    // The cast holds because layers that are not of bone type have returned above.
    M_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    const M_Bone* selected = nullptr;
    int count = 0;
    for (int i = 0; i < skeleton->CountBones(); ++i) {
        if (skeleton->Bone(i) && skeleton->Bone(i)->fSelected) {
            selected = skeleton->Bone(i);
            ++count;
        }
    }
    // None or several selected bones give no clear name. With just "Arm" selected the proposal is
    // "Arm", then "Arm 2" if that is taken, and the numbered name if both are.
    if (count != 1)
        return PF_String(numbered.c_str());
    const std::string bone = selected->Name().Buffer();
    if (!layer->HasAction(bone.c_str()))
        return PF_String(bone.c_str());
    if (!layer->HasAction((bone + " 2").c_str()))
        return PF_String((bone + " 2").c_str());
    return PF_String(numbered.c_str());
}

void ActionWnd::NewAction()
{
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer || layer->CountActions() >= fMaxActions)
        return;
    PF_String name = ProposedName(layer);
    int poseKey = 0;
    // The document, the layer and the panel's own survival are noted before the dialog, because
    // each may change while it runs. Afterwards self.Gone() is tested before any member is
    // touched.
    ZavoDoc* doc = fDoc;
    const HeldLayer held(doc, layer);
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    auto* dialog = new NewActionDlog(&name, &poseKey, Layer() ? Layer()->Window() : nullptr, layer);
    // The panel may be closed while the dialog runs.
    if (dialog->DoModal() != PF_Dialog::kOK || self.Gone())
        return;
    // A name taken or the limit reached meanwhile leaves the actions as they
    // are. So does another layer made current, which ended the editing of
    // actions: the document editing an action of a layer it no longer shows
    // would hold its current layer at frame 0.
    layer = LayerAfterModal(doc, held);
    if (!layer || layer != CurrentLayer() || layer->CountActions() >= fMaxActions || layer->HasAction(name.Buffer()))
        return;
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    fDoc->SetDirty();
    // The undo state is prepared before the layer is changed, here and in the other commands.
    fDoc->PrepUndo(nullptr, layer, false);
    fDoc->SetCurrentDocAction(name.Buffer());
    // Must come before StorePoseKey, which looks the new name up on the layer and would otherwise
    // store nothing.
    layer->ActivatePose(name.Buffer(), true);
    StorePoseKey(layer, name.Buffer(), poseKey);
    fDoc->SetCurFrame(1, true, kMuteHonoured);
    SendSelf(AppMessage::kRefreshPanels);
    SendSelf(AppMessage::kRedrawViews);
    SendSelf(AppMessage::kRefreshMainLayer);
    SendOwner(AppMessage::kRefreshPanels);
    SendOwner(AppMessage::kCurrentFrameChanged);
    if (auto* window = dynamic_cast<ZavoWnd*>(fOwner); window && window->fTimelineWnd)
        window->fTimelineWnd->DeselectAllKeys();
    if (PF_Layer* layerOfView = Layer())
        layerOfView->SetFocus(fList);
}

void ActionWnd::InsertAction(bool byReference)
{
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer)
        return;
    // The name is kept as a string of its own, since inserting may change which action is current.
    // It is put back below: inserting "Nod" while "Walk" is edited leaves "Walk" active.
    const PF_String kept(layer->CurrentAction());
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, layer, false);
    const int frame = fDoc->CurrentFrame();
    // The mainline is passed as an empty name and as a copy, whatever `byReference` says.
    if (MainlineSelected())
        layer->InsertPose("", frame, false);
    else
        layer->InsertPose(SelectedName().Buffer(), frame, byReference);
    fDoc->SetCurFrame(frame, false, kMuteHonoured);
    if (!kept.IsEmpty()) {
        layer->ActivatePose(kept.Buffer(), true);
        fDoc->SetCurrentDocAction(kept.Buffer());
    }
    SendSelf(AppMessage::kRedrawViews);
    SendOwner(AppMessage::kRefreshPanels);
}

// Prepares no undo, so that the caller can cover several deletions with one. Without a document
// the action still goes, but no reference is looked for.
void ActionWnd::DeleteAction(const char* name, ZavoLayer* layer)
{
    if (!layer)
        return;
    layer->DeletePose(name);
    if (!fDoc)
        return;
    const PF_Path path = DeleteReference(fDoc, name, layer->UUID());
    // The path is empty when the action had no reference; otherwise the notifier is told to drop
    // the file.
    if (!path.IsEmpty())
        PF_PathModifiedNotifier::sharedNotifier()->RemovePathAppModified(path.Buffer());
}

void ActionWnd::DeleteSelected()
{
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer || MainlineSelected() || fList->NumSelectedItems() == 0)
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, layer, false);
    // The names are collected once, before the first deletion, and the single undo step above
    // covers them all.
    for (const PF_String& name : SelectedActionNames())
        DeleteAction(name.Buffer(), layer);
    // The active action may be among those deleted, so the document takes over whatever the layer
    // now reports as current.
    fDoc->SetCurrentDocAction(layer->CurrentAction());
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    SendSelf(AppMessage::kRefreshPanels);
    SendSelf(AppMessage::kRefreshMainLayer);
    SendOwner(AppMessage::kRefreshPanels);
    SendOwner(AppMessage::kCurrentFrameChanged);
    PostLayerChanged();
}

void ActionWnd::Activate()
{
    ZavoLayer* current = CurrentLayer();
    if (!fDoc || !current)
        return;
    // The selection is read before anything changes, since the refreshes further down may rebuild
    // the rows.
    const bool mainline = MainlineSelected();
    const PF_String name = SelectedName();
    ZavoLayerRef reference;
    if (ZavoLayer* referenced = current->GetLayerRefInfo(reference);
        referenced && !mainline && fDoc->IsLayerValid(referenced) && referenced->HasAction(name.Buffer())) {
        PF_DoAlert(Layer() ? Layer()->Window() : nullptr, 1,
                   AppText("/Windows/Actions/YouCannotEditTheOriginalLayersActionInsideAReferenceLayer=You cannot "
                           "edit the original layer's action inside a reference layer."),
                   nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    ZavoLayer* owner = current;
    // The mainline belongs to the topmost layer, so the climb goes all the way up. An action
    // climbs as long as the parent has it too: with "Wave" on a hand and its arm but not on the
    // body above, the arm is the owner.
    while (owner->Parent() && (mainline || owner->Parent()->HasAction(name.Buffer())))
        owner = owner->Parent();
    // The owner is below the top, so the topmost layer is first put back to its mainline. Choosing
    // the mainline row does not come here, as its owner is already the top.
    if (owner->Parent()) {
        ZavoLayer* top = owner;
        while (top->Parent())
            top = top->Parent();
        top->ActivatePose(nullptr, false);
    }
    // Noted only when leaving the mainline, not when going from one action to another. From
    // mainline frame 40 to "Wave" and on to "Nod", the mainline row still returns to 40.
    if (!mainline && !HasText(owner->CurrentAction()))
        fMainlineFrame = fDoc->CurrentFrame();
    fDoc->SetCurFrame(0, true, kMuteHonoured);
    if (mainline) {
        owner->ActivatePose(nullptr, false);
        fDoc->SetCurrentDocAction("");
    } else {
        owner->ActivatePose(name.Buffer(), false);
        fDoc->SetCurrentDocAction(name.Buffer());
    }
    fDoc->SetCurFrame(mainline ? fMainlineFrame : 1, true, kMuteHonoured);
    SendSelf(AppMessage::kRedrawViews);
    SendSelf(ActionCommand::kUpdateButtons);
    if (auto* window = dynamic_cast<ZavoWnd*>(fOwner)) {
        if (auto* timeline = dynamic_cast<TimelineWnd*>(window->fTimelineWnd)) {
            int first = 0, last = 0;
            timeline->VisibleFrameRange(&first, &last);
            // Frames reach the ends of the int range: the step is taken in 64 bits.
            const int64_t frame = fDoc->CurrentFrame();
            const auto scrollBy = [bar = timeline->fHScroll](int64_t step) {
                const int64_t to = std::clamp<int64_t>(bar->Value() + step, INT_MIN, INT_MAX);
                bar->SetValue(static_cast<int>(to), true, true);
            };
            // The step brings the frame back into view. With 10 to 50 visible, frame 1 scrolls by
            // -9; frame 49 is within two of the end and scrolls by 1, so that it stands two frames
            // before it.
            if (timeline->fHScroll && frame < first)
                scrollBy(frame - first);
            else if (timeline->fHScroll && frame >= int64_t{last} - 2)
                scrollBy(frame - last + 2);
            timeline->DeselectAllKeys();
        }
    }
    SendOwner(AppMessage::kRefreshPanels);
    SendOwner(AppMessage::kCurrentFrameChanged);
    PostLayerChanged();
    if (PF_Layer* layerOfView = Layer())
        layerOfView->SetFocus(fList);
}

void ActionWnd::RenameSelected()
{
    ZavoLayer* layer = CurrentLayer();
    if (!fDoc || !layer || MainlineSelected() || fList->NumSelectedItems() == 0)
        return;
    const PF_String old = SelectedName();
    // The dialog starts from the old name and the stored pose key and writes its results into
    // these two variables.
    PF_String name = old;
    const int index = layer->ActionID(old.Buffer());
    if (index < 0)
        return;  // the rows are of a layer that is no longer current
    int poseKey = layer->ActionPose(index);
    ZavoDoc* doc = fDoc;
    const HeldLayer held(doc, layer);
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    auto* dialog = new NewActionDlog(&name, &poseKey, Layer() ? Layer()->Window() : nullptr, layer);
    if (dialog->DoModal() != PF_Dialog::kOK || self.Gone())
        return;
    // The action deleted, or the new name taken, meanwhile: nothing is renamed.
    layer = LayerAfterModal(doc, held);
    // The unchanged name is let through, since the action itself holds it. That way the dialog can
    // change the pose key alone.
    if (!layer || !layer->HasAction(old.Buffer()) || (name != old && layer->HasAction(name.Buffer())))
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, layer, false);
    // The rename comes first: the document then picks up the new name if this action is the active
    // one, and StorePoseKey can find it.
    layer->RenamePose(old.Buffer(), name.Buffer());
    RenameLayersReference(*fDoc, old, name, *layer);
    fDoc->SetCurrentDocAction(layer->CurrentAction());
    StorePoseKey(layer, name.Buffer(), poseKey);
    SendOwner(AppMessage::kRefreshPanels);
    PostLayerChanged();
    SendOwner(AppMessage::kRedrawViews);
    fList->UpdateList();
    // UpdateList selects the active row, so the renamed action has to be selected again after it.
    fList->SelectAction(name.Buffer());
}

void ActionWnd::SetSort()
{
    PF_Table* table = fList->Table();
    const bool on = fSort->Value();
    // Nothing to do when the table already agrees with the box, which avoids a needless redraw and
    // scroll.
    if (on == table->SortEnabled())
        return;
    // The sort key is set before sorting is switched on. Switching it off leaves the key in place.
    if (on)
        table->ReplaceSortDescriptors("Text", true);
    table->SetSortEnabled(on);
    table->Redraw();  // the rows are painted in their new order
    // Row 0 is the mainline row, which sorting does not move, so just a selected action row is
    // scrolled into view.
    if (fList->SelItem() > 0)
        fList->ScrollItemIntoView(fList->SelItem(), false);
}
