// LayerWnd::HandleMessage: every command, click, pop-up choice, file-panel
// answer, timer tick and broadcast that reaches the panel.
#include "layerwnd.h"

#include "apptext.h"
#include "audiolayer.h"
#include "bonelayer.h"
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_skeleton.h"
#include "grouplayer.h"
#include "heldlayer.h"
#include "interpsetting.h"
#include "particlelayer.h"
#include "pf_alert.h"
#include "pf_audioextractor.h"
#include "layercomp.h"
#include "layercompsview.h"
#include "pf_beep.h"
#include "pf_messageids.h"
#include "pf_smartalert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_columnheaderbar.h"
#include "pf_deletionwatch.h"
#include "pf_imageio.h"
#include "pf_labellayercolor.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "textdlog.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <functional>

bool LayerWnd::sHideBoneGroupLayers = false;
void (*LayerWnd::sOpenLayerSettings)(LayerWnd*, ZavoDoc*) = nullptr;

namespace {

// The drawing-layer kinds that the frame-0 rule may refuse.
constexpr int kDrawingLayerCommands[] = {
    LayerCommand::kNewVectorLayer,   LayerCommand::kNewGroupLayer,  LayerCommand::kGroupWithSelection,
    LayerCommand::kNewBoneLayer,     LayerCommand::kNewSwitchLayer, LayerCommand::kNewFrameByFrameLayer,
    LayerCommand::kNewParticleLayer, LayerCommand::kNew3DLayer,     LayerCommand::kNewPatchLayer};

bool IsDrawingLayerCommand(int what)
{
    for (int command : kDrawingLayerCommands)
        if (command == what)
            return true;
    return false;
}

constexpr const char* kMoviePatterns = ";*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";

// Every picture the image reader takes, and the kinds it reads on its own paths.
PF_String ImagePatterns()
{
    return PF_ImageIo::_ReadFormatList + ";*.tif;*.tiff;*.exr;*.psd";
}

// The comp asked about, when it is still the document's after the question:
// the comps panel and scripts go on working under it. Its id tells it from a
// new comp made at the same address; a damaged file may give two comps one id.
LayerComp* StillThere(const ZavoDoc& doc, const LayerComp* comp, const PF_String& uuid)
{
    for (int i = 0; i < doc.CountLayerComps(); ++i)
        if (doc.Comp(i) == comp)
            return comp->fUUID == uuid ? doc.Comp(i) : nullptr;
    return nullptr;
}

// Keeps the file a save panel reports for one command.
class ChosenPath : public PF_Handler {
public:
    explicit ChosenPath(int what) : fWhat(what) {}
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == fWhat && message->HasKey("path"))
            fPath = message->GetString("path");
    }
    const int fWhat;
    PF_String fPath;
};

int IndexInParent(const ZavoLayer* layer)
{
    const GroupLayer* parent = layer->Parent();
    for (int i = 0; parent && i < parent->CountLayers(); ++i)
        if (parent->Layer(i) == layer)
            return i;
    return -1;
}

}  // namespace

void LayerWnd::SendToWindow(int what)
{
    PF_Message message(what);
    PF_DockingView::HandleMessage(&message);
}

// The timeline shows visibility and keys too; the window refreshes it with
// the other panels.
void LayerWnd::RefreshTimeline()
{
    SendToWindow(AppMessage::kRefreshPanels);
}

void LayerWnd::PopUpBelow(PF_Menu* menu, PF_Button* button)
{
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    if (!window || !menu || !button)
        return;
    PF_Rect corner(0, button->Height() + 1, 0, button->Height() + 1);
    button->ViewToWnd(corner);
    menu->Go(window, PF_Point(corner.left, corner.top), 0);
}

void LayerWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == LayerCommand::kVisibilityClick || what == LayerCommand::kVisibilitySoloClick) {
        if (fVisibilityDragValue == -1)
            ToggleVisibility(static_cast<ZavoLayer*>(message->GetPtr("layer")),
                             what == LayerCommand::kVisibilitySoloClick);
        SendMessage(AppMessage::kFocusViewport);
    }
    if (what >= LayerCommand::kFirstSwitchValue && what < LayerCommand::kFirstSwitchValue + LayerCommand::kSwitchValueCount) {
        auto* layer = static_cast<ZavoLayer*>(message->GetPtr("SwitchLayer"));
        if (!layer)
            layer = MenuSwitch();
        if (!layer && fDoc && fDoc->SelLayer() && fDoc->SelLayer()->LayerType() == LT_SWITCH)
            layer = fDoc->SelLayer();
        if (layer)
            ChangeSwitchLayerValue(layer, what - LayerCommand::kFirstSwitchValue);
        return;
    }
    if ((what == LayerCommand::kActivatePreviousSwitchChild || what == LayerCommand::kActivateNextSwitchChild) &&
        fDoc && fDoc->SelLayer() && fDoc->SelLayer()->IsBoneType()) {
        StepActiveBone(what == LayerCommand::kActivatePreviousSwitchChild);
        if (fDoc->SelLayer()->LayerType() == LT_SWITCH)
            StepSwitchChild(what == LayerCommand::kActivatePreviousSwitchChild);
    }
    switch (what) {
    case kMediaFactsChanged:
        fTable->Redraw();
        return;
    case PF_MessageId::kDialogClosed:
        if (fLayerSettings && message->GetPtr("Dialog") == fLayerSettings)
            fLayerSettings = nullptr;
        return;
    case LayerCommand::kCloseLayerSettings:
        CloseLayerSettings();
        return;
    case ZavoMessageId::kLayerCompsChanged:
        if (message->GetPtr("ZavoDoc") == fDoc)
            UpdateLayerCompsMenus();
        return;
    case ZavoMessageId::kPreviewCancelled:
        RefreshLayersTable();
        return;
    case AppNotice::kKeyBindingsChanged:
        NameKeyBindings();
        return;
    case AppMessage::kRefreshPanels: {
        if (fDoc) {
            ZavoLayer* current = fDoc->SelLayer();
            fDeleteButton->Enable(!(fDoc->CountLayers() == 1 && current && !current->Parent()));
        } else {
            fDeleteButton->Enable(false);
        }
        RefreshLayersTable();
        auto* shown = static_cast<ZavoLayer*>(message->GetPtr("showLayer"));
        if (const int row = shown ? fTable->RowForItem(shown) : -1; row > 0)
            fTable->_ScrollRowIntoView(row, false);
        // The comps may have changed under the menus (an undo, a script); the
        // comps panel's rows are made again only then.
        FillLayerCompsMenus();
        if (fLayerCompsView)
            fLayerCompsView->FollowComps();
        return;
    }
    case AppMessage::kRefreshLayersPanel:
        if (fRenameTimer == 0)
            if (PF_Wnd* window = Layer() ? Layer()->Window() : nullptr)
                fRenameTimer = window->SetTimer(0.1f, this, LayerCommand::kRenameTimer, nullptr);
        return;
    case LayerCommand::kRenameTimer: {
        KillRenameTimer();
        PF_Message refresh(AppMessage::kRefreshPanels);
        if (fDoc)
            refresh.SetPtr("showLayer", fDoc->SelLayer());
        HandleMessage(&refresh);
        return;
    }
    case LayerCommand::kLayerSettings:
        LayerInfo();
        return;
    case LayerCommand::kToggleLayerComps:
    case LayerCommand::kToggleLayerCompsFromWindowMenu:
        ShowLayerComps(!fLayerCompsView);
        return;
    case LayerCommand::kHideLayerComps:
        CloseLayerComps();
        return;
    case LayerCommand::kToggleLayerCompsDocking:
        ToggleLayerCompsDocking();
        return;
    case LayerCommand::kNewLayerButton:
        if (!fDoc)
            return;
        for (int command : kDrawingLayerCommands)
            fNewLayerMenu->SetEnabled(command,
                                      fDoc->CurrentFrame() == 0 || !ZavoGlobals::DisableDrawingToolsNonZero);
        PopUpBelow(fNewLayerMenu, fNewButton);
        return;
    case LayerCommand::kDuplicateLayer:
    case LayerCommand::kReferenceLayer:
        LayerDuplicate(what == LayerCommand::kReferenceLayer);
        return;
    case LayerCommand::kDeleteLayer:
        DeleteSelectedLayers();
        return;
    case LayerCommand::kLayerCompsMenu:
        PopUpBelow(fLayerCompsMenu, fLayerCompsButton);
        return;
    case LayerCommand::kShowAllLayers:
    case LayerCommand::kHideAllLayers:
        SetAllLayersVisible(what == LayerCommand::kShowAllLayers);
        return;
    case LayerCommand::kLabelClicked: {
        auto* layer = static_cast<ZavoLayer*>(message->GetPtr("layer"));
        PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
        if (!layer || !fDoc || !fDoc->IsLayerValid(layer))
            return;
        fContextLayer = layer;
        fContextLayerInSelection = layer->SecondarySelection();
        PF_LabelLayerColor::AddLabelColorsToMenu(fLayerOptionsMenu, LayerCommand::kFirstLabelColor);
        if (layer->LabelColor() >= 0 && layer->LabelColor() <= 11)
            fLayerOptionsMenu->SetChecked(LayerCommand::kFirstLabelColor + layer->LabelColor(), true);
        if (window)
            fLayerOptionsMenu->Go(window, message->GetPoint("mouse"), 0);
        return;
    }
    case LayerCommand::kSortToggle:
        EnableLayerSorting(fSortButton->Value());
        return;
    case LayerCommand::kHideBoneGroupLayers:
        sHideBoneGroupLayers = !sHideBoneGroupLayers;
        UpdateFilter(FilterKind());
        return;
    case LayerCommand::kColumnMenu:
        if (message->HasKey("mouse")) {
            fColumnsMenu->UncheckAll();
            const char* ids[] = {"Name", "Kind", "Visibility", "Label", "QuickSettings", "Tags", "Comments",
                                 "TimelineVisibility"};
            for (int i = 0; i < 8; ++i)
                fColumnsMenu->SetChecked(LayerCommand::kFirstColumnItem + i, fTable->ColumnWithID(ids[i]) != nullptr);
            // The point comes in the header bar's coordinates.
            const PF_Point where = message->GetPoint("mouse");
            PF_Rect point(where.x, where.y, where.x, where.y);
            if (PF_View* headers = fTable->HeaderBar())
                headers->ViewToWnd(point);
            if (PF_Wnd* window = Layer() ? Layer()->Window() : nullptr)
                fColumnsMenu->Go(window, PF_Point(point.left, point.top), 0);
        }
        return;
    case LayerCommand::kQuickSettingsForLayer: {
        PF_Point where = message->GetPoint("mouse");
        if (message->HasKey("mouse") || CurrentRowCentre(where))
            ShowLayerPopup(where);
        return;
    }
    case LayerCommand::kToggleSelectionInComp:
        ToggleSelectionInComp(fLayerOptionsMenu->ChosenIndex());
        return;
    case LayerCommand::kRevealLayerInUnfilteredList:
        RevealInUnfilteredList();
        return;
    case LayerCommand::kRevealSourceMedia:
    case LayerCommand::kOpenSourceMedia:
        RevealOrOpenSource(what == LayerCommand::kRevealSourceMedia);
        return;
    case kTurnParticlesOnOff:
        ToggleParticles();
        return;
    case kRevealLayerScript:
    case kRevealHSVModifierImage:
        RevealLayerFile(what == kRevealLayerScript);
        return;
    case LayerCommand::kExportWAV:
        ExportAudio(*message);
        return;
    case LayerCommand::kAddTags:
    case LayerCommand::kRemoveTags:
        HandleAddRemoveTags(what == LayerCommand::kRemoveTags);
        return;
    case LayerCommand::kEditTags:
    case LayerCommand::kEditComments:
        EditTags(what == LayerCommand::kEditComments);
        return;
    case LayerCommand::kMakeActiveChild:
        if (ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
            current && current->Parent() && current->Parent()->LayerType() == LT_SWITCH)
            ChangeSwitchLayerValue(current->Parent(), IndexInParent(current));
        return;
    default:
        break;
    }
    if (HandleConversionCommand(what))
        return;
    if (what >= LayerCommand::kNewVectorLayer && what <= LayerCommand::kNewTextLayer && what != LayerCommand::kNewImageLayer && what != LayerCommand::kNewAudioLayer && what != LayerCommand::kNewTextLayer) {
        if (fDoc && !(fDoc->CurrentFrame() != 0 && ZavoGlobals::DisableDrawingToolsNonZero && IsDrawingLayerCommand(what)))
            LayerNew(what, nullptr);
        return;
    }
    if (what == LayerCommand::kNewImageLayer || what == LayerCommand::kNewAudioLayer || what == LayerCommand::kNewTextLayer) {
        if (!fDoc)
            return;
        // A chosen picture goes in as an imported one does: a PSD file may ask
        // how, and a file that is no picture says so instead of leaving an
        // empty layer.
        if (what == LayerCommand::kNewImageLayer && message->HasKey("path") && !message->HasKey("DontAskPSD")) {
            const PF_String path = message->GetString("path");
            DecodingCommand([&] { NewImageLayer(path.Buffer(), nullptr); });
            return;
        }
        if (what == LayerCommand::kNewTextLayer) {
            NewTextLayer();
            return;
        }
        if (message->HasKey("path")) {
            const PF_String path = message->GetString("path");
            DecodingCommand([&] { LayerNew(what, path.Buffer()); });
            return;
        }
        const bool image = what == LayerCommand::kNewImageLayer;
        const PF_String patterns =
            image ? ImagePatterns() + kMoviePatterns
                  : PF_String("*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma");
        PF_App::OpenFileDialog(Layer() ? Layer()->Window() : nullptr,
                               AppText(image ? "/Windows/Layers/SelectImage=Select Image"
                                             : "/Windows/Layers/SelectAudioFile=Select Audio File"),
                               this, what, patterns.Buffer(), nullptr, nullptr, false);
        return;
    }
    if (what == LayerCommand::kNewImageSequence) {
        if (!fDoc)
            return;
        if (!message->HasKey("path")) {
            PF_App::OpenFileDialog(
                Layer() ? Layer()->Window() : nullptr,
                AppText("/Windows/Layers/SelectEitherTheFirstOrAllImagesForSequence=Select either the first or all "
                        "images for sequence"),
                this, LayerCommand::kNewImageSequence, ImagePatterns().Buffer(), nullptr, nullptr, true);
            return;
        }
        DecodingCommand([&] { NewImageSequence(*message); });
        return;
    }
    if (what >= LayerCommand::kFirstCompCommand && what < LayerCommand::kFirstCompCommand + LayerCommand::kCompCommandCount) {
        RunCompCommand(what, message->HasKey("index") ? message->GetInt("index") : -1);
        return;
    }
    if (what >= LayerCommand::kFirstSelectChildrenOfType && what < LayerCommand::kFirstSelectChildrenOfType + LayerCommand::kSelectChildrenOfTypeCount) {
        SelectChildLayersOfType(what);
        return;
    }
    if (what >= LayerCommand::kFirstMaskingItem && what < LayerCommand::kFirstMaskingItem + LayerCommand::kMaskingItemCount) {
        SetMasking(what);
        return;
    }
    if (what >= LayerCommand::kFirstLabelColor && what < LayerCommand::kFirstLabelColor + LayerCommand::kLabelColorCount) {
        SetLabelColor(what - LayerCommand::kFirstLabelColor);
        return;
    }
    if (what >= LayerCommand::kFirstFilterKind && what < LayerCommand::kFirstFilterKind + LayerCommand::kFilterKindCount) {
        ChooseFilterKind(what);
        return;
    }
    if (what >= LayerCommand::kFirstFilterValue && what < LayerCommand::kFirstFilterValue + LayerCommand::kFilterValueCount) {
        UpdateFilter(FilterKind());
        return;
    }
    if (what >= LayerCommand::kFirstColumnItem && what < LayerCommand::kFirstColumnItem + LayerCommand::kColumnItemCount) {
        const char* ids[] = {"Name", "Kind", "Visibility", "Label", "QuickSettings", "Tags", "Comments",
                             "TimelineVisibility"};
        const char* id = ids[what - LayerCommand::kFirstColumnItem];
        ShowHideColumnWithID(id, fTable->ColumnWithID(id) == nullptr);
        return;
    }
    PF_DockingView::HandleMessage(message);
}

void LayerWnd::ChooseFilterKind(int kind)
{
    fSearchField->SetValue("", true, true);
    ChooseFilterValue(fLabelFilterPopup, LayerCommand::kAnyLabelColor);
    ChooseFilterValue(fVisibilityFilterPopup, LayerCommand::kIsOrIsNotVisible);
    ChooseFilterValue(fTimelineVisibilityFilterPopup, LayerCommand::kTimelineIsOrIsNotVisible);
    if (fFilterPopup->Menu()->FirstCheckedMsg() != kind) {
        fFilterPopup->Menu()->UncheckAll();
        fFilterPopup->Menu()->SetChecked(kind, true);
    }
    ArrangeFilterControls(false);
    UpdateFilter(kind);
    if (!fTable->DrawingSuspended()) {
        fTable->InitBackground();
        fTable->Refresh();
    }
    if (fDoc)
        fDoc->Metadata().Set("layerwnd_searchcontext", FilterKind());
}

void LayerWnd::DeleteSelectedLayers()
{
    if (!fDoc || !fDoc->SelLayer())
        return;
    SendMessage(AppMessage::kFocusViewport);
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    {
        ScriptInterface script(fDoc, nullptr);
        if (fDoc->CountSelectedLayers(nullptr) >= 2)
            script.DeleteMultipleLayers();
        else
            script.DeleteLayer(fDoc->SelLayer());
    }
    SendMessage(AppMessage::kCurrentLayerChanged);
    SendMessage(AppMessage::kRefreshPanels);
    fTable->SetDrawingSuspended(suspended);
    fTable->InitBackground();
    fTable->Refresh();
}

// A plain click flips the row's layer; an Option-click solos it among its
// siblings, or shows them all again when it was the only one shown.
void LayerWnd::ToggleVisibility(ZavoLayer* layer, bool solo)
{
    if (!fDoc || !layer || fTable->RowForItem(layer) < 0)
        return;
    fVisibilityDragAnchor = fTable->RowForItem(layer);
    if (!solo) {
        fVisibilityDragValue = layer->IsVisible() ? 1 : 0;
        layer->SetVisible(!layer->IsVisible());
    } else {
        std::vector<ZavoLayer*> siblings;
        if (GroupLayer* parent = layer->Parent()) {
            for (int i = 0; i < parent->CountLayers(); ++i)
                siblings.push_back(parent->Layer(i));
        } else {
            for (int i = 0; i < fDoc->CountLayers(); ++i)
                if (fDoc->Layer(i) != layer)
                    siblings.push_back(fDoc->Layer(i));
        }
        int visible = 0;
        for (ZavoLayer* sibling : siblings)
            visible += sibling->IsVisible() ? 1 : 0;
        for (ZavoLayer* sibling : siblings)
            sibling->SetVisible(visible < 2);
        layer->SetVisible(true);
    }
    fDoc->SetDirty();  // the visible flag is saved with the layer
    SendMessage(AppMessage::kRefreshPanels);
    RefreshTimeline();
    SendToWindow(AppMessage::kRedrawViews);
}

void LayerWnd::SetLabelColor(int label)
{
    // The layer the menu was opened for may have gone meanwhile.
    if (!fDoc || !fContextLayer || !fDoc->IsLayerValid(fContextLayer)) {
        fContextLayer = nullptr;
        return;
    }
    fDoc->SetDirty();
    if (fContextLayerInSelection && fDoc->CountSelectedLayers(nullptr) > 0) {
        fDoc->PrepMultiUndo(false);
        const int count = fDoc->CountSelectedLayers(nullptr);
        for (int i = 0; i < count; ++i)
            if (ZavoLayer* layer = count == 1 ? fDoc->SelLayer() : fDoc->GetSelectedLayer(i))
                layer->SetLabelColor(label);
    } else {
        fDoc->PrepUndo(nullptr, fContextLayer, true);
        fContextLayer->SetLabelColor(label);
    }
    fContextLayer = nullptr;
    SendMessage(AppMessage::kRefreshPanels);
}

void LayerWnd::SetMasking(int what)
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current)
        return;
    if (what <= LayerCommand::kGroupMaskHideAll) {
        if (!current->IsGroupType())
            return;
        auto* group = static_cast<GroupLayer*>(current);
        fDoc->SetDirty();
        fDoc->PrepUndo(nullptr, group, false);
        ZavoLayer* bottom = group->CountLayers() >= 2 ? group->Layer(0) : nullptr;
        const int mode = what == LayerCommand::kGroupMaskHideAll
            ? MM_ADD_MASK
            : (what == LayerCommand::kGroupMaskRevealAll ? MM_SUB_MASK_INVIS : MM_MASKED);
        const int mask =
            what == LayerCommand::kGroupMaskHideAll ? 2 : (what == LayerCommand::kGroupMaskRevealAll ? 1 : 0);
        // The layer drawn first starts the mask: with depth sorting it need
        // not be the bottom of the list, and a lone child is one too.
        if (ZavoLayer* first = group->CountDepthLayers() > 0 ? group->LayerByDepth(0) : nullptr)
            first->SetMaskingMode(mode);
        group->SetGroupMask(mask);
        if (bottom)
            bottom->SetMaskingMode(mode);
    } else {
        fDoc->SetDirty();
        fDoc->PrepUndo(nullptr, current, true);
        current->SetMaskingMode(what - LayerCommand::kFirstLayerMaskingMode);
    }
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
}

void LayerWnd::SetAllLayersVisible(bool visible)
{
    if (!fDoc)
        return;
    bool changed = false;
    std::function<void(ZavoLayer*)> apply = [&](ZavoLayer* layer) {
        changed |= layer->IsVisible() != visible;
        layer->SetVisible(visible);
        if (layer->IsGroupType())
            for (int i = 0; i < static_cast<GroupLayer*>(layer)->CountLayers(); ++i)
                apply(static_cast<GroupLayer*>(layer)->Layer(i));
    };
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        apply(fDoc->Layer(i));
    if (changed)
        fDoc->SetDirty();
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
}

// The children of a switch are listed last child first, so the next child
// is the one above in the panel. Choosing the child makes the undo step.
void LayerWnd::StepSwitchChild(bool forward)
{
    auto* layer = static_cast<SwitchLayer*>(fDoc->SelLayer());
    const int count = layer->CountLayers();
    if (count < 2)
        return;
    ZavoLayer* active = layer->ActiveChild(fDoc->CurrentFrame());
    int found = -1;
    for (int i = count - 1; i >= 0; --i)
        if (layer->Layer(i) == active) {
            found = i;
            break;
        }
    int index = count - 1;
    if (found >= 0)
        index = forward ? (found + 1) % count : (found - 1 + count) % count;
    ChangeSwitchLayerValue(layer, index);
}

// The menu's items are numbered by the children of the switch it was built
// for, which a right click on a selected row leaves other than the current
// layer. Its answer is taken once; a later bare command goes to the current layer.
ZavoLayer* LayerWnd::MenuSwitch()
{
    ZavoLayer* layer = fMenuSwitchDoc == fDoc ? fMenuSwitch.Get() : nullptr;
    fMenuSwitch = HeldLayer();
    fMenuSwitchDoc = nullptr;
    return layer;
}

void LayerWnd::ChangeSwitchLayerValue(ZavoLayer* layer, int childIndex)
{
    if (!fDoc || !layer || layer->LayerType() != LT_SWITCH)
        return;
    auto* switchLayer = static_cast<SwitchLayer*>(layer);
    ZavoLayer* child = childIndex >= 0 && childIndex < switchLayer->CountLayers() ? switchLayer->Layer(childIndex)
                                                                                 : nullptr;
    if (!child)
        return;
    fDoc->PrepUndo(nullptr, switchLayer, true);
    // The key goes at the frame the user stands on; the switch turns it into
    // its own time.
    switchLayer->SetValue(fDoc->CurrentFrame(), child->Name());
    switchLayer->fActiveChildIndex = -1;
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    fDoc->SetDirty();
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRedrawViews);
    // The timeline shows the new key and the switch selection window the new
    // child; the window refreshes them and the main layer.
    SendToWindow(AppMessage::kRefreshPanels);
}

// The chosen comp of a submenu is the comp at the chosen item's index; the
// menu tells it, or the message does under "index". With neither (a script
// or a binding sending the bare command) no comp is chosen.
void LayerWnd::RunCompCommand(int what, int index)
{
    if (!fDoc)
        return;
    if (what == LayerCommand::kNewComp) {
        _AddNewLayerComp(Layer() ? Layer()->Window() : nullptr);
        return;
    }
    const std::pair<int, PF_Menu*> menus[] = {
        {LayerCommand::kRenameComp, fRenameCompMenu},
        {LayerCommand::kUpdateComp, fUpdateCompMenu},
        {LayerCommand::kDeleteComp, fDeleteCompMenu},
        {LayerCommand::kShowComp, fShowCompMenu},
        {LayerCommand::kHideComp, fHideCompMenu},
        {LayerCommand::kExposeComp, fExposeCompMenu},
        {LayerCommand::kShowCompTimeline, fShowCompTimelineMenu},
        {LayerCommand::kCompTimelineOff, fCompTimelineOffMenu},
        {LayerCommand::kExposeCompTimeline, fExposeCompTimelineMenu},
    };
    for (const auto& [command, menu] : menus)
        if (command == what && menu->ChosenIndex() >= 0)
            index = menu->ChosenIndex();
    LayerComp* comp = fDoc->GetLayerComp(index);
    if (!comp)
        return;
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    const PF_String uuid = comp->fUUID;
    // A floating panel may be closed under the name or the Delete question.
    const PF_DeletionWatch panel(static_cast<PF_View*>(this));
    switch (what) {
    case LayerCommand::kRenameComp: {
        PF_String name;
        for (;;) {
            name = "";
            PF_String prompt = AppText("/Windows/Layers/EnterNewNameForLayerComp=Enter a new name for the layer comp %s:");
            if (const int at = prompt.Find("%s"); at >= 0)
                prompt = prompt.Left(at) + comp->Name() + PF_String(prompt.Buffer() + at + 2);
            const bool entered = PF_DoTextEntryAlert(window, prompt.Buffer(), name, false);
            if (panel.Gone() || !fDoc || !(comp = StillThere(*fDoc, comp, uuid)) || !entered)
                return;
            if (!name.IsEmpty())
                break;
            PF_Beep();
        }
        fDoc->PrepUndo(AppText("/Windows/Layers/RenameLayerComp=Rename Layer Comp"), fDoc->SelLayer(), false);
        comp->SetName(name.Buffer());
        fDoc->SetDirty();
        fDoc->SortLayerComps();
        UpdateLayerCompsMenus();
        return;
    }
    case LayerCommand::kUpdateComp:
        fDoc->PrepUndo(AppText("/Windows/Layers/UpdateLayerComp=Update Layer Comp"), fDoc->SelLayer(), false);
        comp->RemoveAllLayers();
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            ApplyLayerComp(comp, fDoc->Layer(i));
        fDoc->SetDirty();
        UpdateLayerCompsMenus();
        return;
    case LayerCommand::kDeleteComp:
        if (!ConfirmDeleteLayerComp(comp, window) || panel.Gone() || !fDoc ||
            !(comp = StillThere(*fDoc, comp, uuid)))
            return;
        fDoc->PrepUndo(AppText("/Windows/Layers/DeleteLayerComp=Delete Layer Comp"), fDoc->SelLayer(), false);
        _DeleteLayerComp(comp, window, true);
        return;
    default:
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            ZavoDoc::ApplyLayerComp(comp, what - LayerCommand::kShowComp, fDoc->Layer(i));
        if (what == LayerCommand::kShowComp)
            fShowCompMenu->UncheckAll();
        SendMessage(AppMessage::kCurrentLayerChanged);
        SendMessage(AppMessage::kRefreshPanels);
        SendMessage(AppMessage::kRedrawViews);
        return;
    }
}

// The comp listed, or the comp an undo put in its place under its id; a
// damaged file may give two comps one id.
LayerComp* LayerWnd::ListedComp(const std::pair<const LayerComp*, PF_String>& listed) const
{
    LayerComp* sameId = nullptr;
    for (int i = 0; i < fDoc->CountLayerComps(); ++i) {
        LayerComp* comp = fDoc->Comp(i);
        if (comp->fUUID != listed.second)
            continue;
        if (comp == listed.first)
            return comp;
        if (!sameId)
            sameId = comp;
    }
    return sameId;
}

// The comp items are the last items of the context menu, one per comp it
// listed; the chosen one is found again by its id, and one gone meanwhile
// changes nothing.
void LayerWnd::ToggleSelectionInComp(int itemIndex)
{
    if (!fDoc || fMenuCompsDoc != fDoc)
        return;
    const int listed = static_cast<int>(fMenuComps.size());
    const int index = itemIndex - fLayerOptionsMenu->CountItems() + listed;
    const PF_MenuItem* item = fLayerOptionsMenu->ItemAt(itemIndex);
    if (index < 0 || index >= listed || !item || item->fCommand != LayerCommand::kToggleSelectionInComp)
        return;
    LayerComp* comp = ListedComp(fMenuComps[static_cast<size_t>(index)]);
    if (!comp)
        return;
    const bool add = !item->fChecked || item->fText.Buffer()[0] == '-';
    _AddRemoveSelectedLayersFromComp(add, comp);
}

bool LayerWnd::HoldsSound(const ZavoLayer* layer)
{
    if (!layer || (layer->LayerType() != LT_AUDIO && layer->LayerType() != LT_IMAGE))
        return false;
    const PF_AudioExtractor* extractor = static_cast<const AudioLayer*>(layer)->Extractor();
    return extractor && extractor->fSamples && extractor->fSampleCount > 0;
}

// The current layer's sound as a WAV file: with a chosen path, or the save
// panel first. The panel's answer writes the sound of the layer it was asked
// for, which floating panels may have made no longer current, or deleted.
void LayerWnd::ExportAudio(const PF_Message& message)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!HoldsSound(layer))
        return;
    if (message.HasKey("path")) {
        WriteSound(layer, message.GetString("path"));
        return;
    }
    // The proposal names one file in the panel's folder: a "/" in the
    // layer's name would lead the panel elsewhere ("../").
    PF_String name(layer->Name());
    name.ReplaceChar('/', '_');
    name += ".wav";
    const HeldLayer asked(fDoc, layer);
    // The panel may close under the save panel too; its window shows the progress.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    ChosenPath chosen(LayerCommand::kExportWAV);
    PF_App::SaveFileDialog(Layer() ? Layer()->Window() : nullptr, AppText("/Windows/MainLayer/ExportWAV=Export WAV"),
                           &chosen, LayerCommand::kExportWAV, name.Buffer(), nullptr);
    if (self.Gone())
        return;
    if (!chosen.fPath.IsEmpty() && (layer = asked.Get()) && HoldsSound(layer))
        WriteSound(layer, chosen.fPath);
}

// A failed write is reported, never taken for a success.
void LayerWnd::WriteSound(ZavoLayer* layer, const PF_String& path)
{
    const PF_AudioExtractor* extractor = static_cast<AudioLayer*>(layer)->Extractor();
    const auto write = [&] { return extractor->ExportWAVFile(path.Buffer(), true); };
    // A long sound takes seconds to write: the window goes on meanwhile.
    auto* owner = dynamic_cast<ZavoWnd*>(OwnerWindow());
    // The panel may close while the window writes; the window then tells the failure.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    const bool written =
        owner ? owner->WriteFileBehindProgress(AppText("/Windows/Layers/ExportingAudio=Exporting audio"),
                                               path.Buffer(), write)
              : write();
    if (!written)
        PF_DoAlert(self.Gone() ? owner : (Layer() ? Layer()->Window() : nullptr), 1,
                   AppText("/Windows/Layers/ExportAudioFailed=The sound could not be written."), path.Buffer(),
                   nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

// The simulation restarts from the beginning with particles on or off.
void LayerWnd::ToggleParticles()
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || layer->LayerType() != LT_PARTICLE)
        return;
    auto* particles = static_cast<ParticleLayer*>(layer);
    fDoc->PrepUndo(nullptr, layer, true);
    fDoc->SetDirty();
    const int layerFrame = layer->CurFrame();
    AnimBool* running = particles->RunningTrack();
    running->SetValue(layerFrame, !running->GetValue(layerFrame));
    const int frame = fDoc->CurrentFrame();
    layer->SetCurFrame(0, false, kMuteHonoured);
    if (frame != 0)
        layer->SetCurFrame(frame, false, kMuteHonoured);
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(ParticleLayer::kRunningTrackID);
    SendMessage(AppMessage::kRefreshMainLayer);
}

// The next or previous bone of the first selected bone group becomes its
// active bone at the layer's current frame, wrapping at the ends.
void LayerWnd::StepActiveBone(bool forward)
{
    auto* layer = static_cast<BoneLayer*>(fDoc->SelLayer());
    M_Skeleton* skeleton = layer->Skeleton();
    M_BoneGroup* group = skeleton->FirstSelectedGroup();
    if (!group)
        return;
    const int count = group->CountBones();
    // Saturating, as the skeleton rounds it: a value past the int range read
    // from a file must not wrap round into a bone's index.
    const int index = InterpSetting::Nearest(group->fActiveBone.value);
    if (index < 0 || index >= count)
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    fDoc->SetDirty();
    const int next = forward ? (index + 1) % count : (index - 1 + count) % count;
    group->fActiveBone.SetValue(layer->CurFrame(), static_cast<float>(next));
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    skeleton->SelectNone();
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
    if (M_Bone* bone = group->GetActiveBone(false))
        bone->fSelected = true;
    skeleton->MarkGroupVisibilityUnknown();
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
    RefreshTimeline();
    SendMessage(AppMessage::kRefreshMainLayer);
}

// The text is set in the Insert Text dialog first; the layer is made from the
// settings it leaves in ZavoGlobals::InsertText, and a cancel makes none.
void LayerWnd::NewTextLayer()
{
    CloseLayerSettings();
    // The text was asked for this document: another brought forward meanwhile
    // takes nothing, nor does a panel closed under the dialog.
    const ZavoDoc* asked = fDoc;
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    auto* dialog = new TextDlog(fDoc, Layer() ? Layer()->Window() : nullptr, true, false);
    if (dialog->DoModal() == PF_Dialog::kOK && !self.Gone() && fDoc == asked)
        LayerNew(LayerCommand::kNewTextLayer, nullptr);
}
