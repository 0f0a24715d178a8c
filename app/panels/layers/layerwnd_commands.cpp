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
#include "particlelayer.h"
#include "pf_alert.h"
#include "pf_audioextractor.h"
#include "layercomp.h"
#include "layercompsview.h"
#include "pf_beep.h"
#include "pf_smartalert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_labellayercolor.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_path.h"
#include "pf_popupmenu.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cmath>
#include <functional>

bool LayerWnd::sHideBoneGroupLayers = false;
void (*LayerWnd::sOpenLayerSettings)(LayerWnd*, ZavoDoc*) = nullptr;

namespace {

// The drawing-layer kinds that the frame-0 rule may refuse.
constexpr int kDrawingLayerCommands[] = {5017, 5019, 5029, 5020, 5021, 5022, 5023, 5024, 5027};

bool IsDrawingLayerCommand(int what)
{
    for (int command : kDrawingLayerCommands)
        if (command == what)
            return true;
    return false;
}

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
    if (what == 5073 || what == 5074) {
        if (fVisibilityDragValue == -1)
            ToggleVisibility(static_cast<ZavoLayer*>(message->GetPtr("layer")), what == 5074);
        SendMessage(1008);
    }
    if (what >= 5144 && what <= 5343) {
        auto* layer = static_cast<ZavoLayer*>(message->GetPtr("SwitchLayer"));
        if (!layer && fDoc && fDoc->SelLayer() && fDoc->SelLayer()->LayerType() == LT_SWITCH)
            layer = fDoc->SelLayer();
        if (layer)
            ChangeSwitchLayerValue(layer, what - 5144);
        return;
    }
    if ((what == 5071 || what == 5072) && fDoc && fDoc->SelLayer() && fDoc->SelLayer()->IsBoneType()) {
        StepActiveBone(what == 5071);
        if (fDoc->SelLayer()->LayerType() == LT_SWITCH)
            StepSwitchChild(what == 5071);
    }
    switch (what) {
    case -100993:
        if (fLayerSettings && message->GetPtr("Dialog") == fLayerSettings)
            fLayerSettings = nullptr;
        return;
    case 5001:
        CloseLayerSettings();
        return;
    case -100958:
        if (message->GetPtr("ZavoDoc") == fDoc && fLayerCompsView)
            fLayerCompsView->Refresh(1006);
        return;
    case -100956:
        RefreshLayersTable();
        return;
    case 1006: {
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
        if (fLayerCompsView)
            fLayerCompsView->Refresh(1006);
        return;
    }
    case 1014:
        if (fRenameTimer == 0)
            if (PF_Wnd* window = Layer() ? Layer()->Window() : nullptr)
                fRenameTimer = window->SetTimer(0.1f, this, 5120, nullptr);
        return;
    case 5120: {
        KillRenameTimer();
        PF_Message refresh(1006);
        if (fDoc)
            refresh.SetPtr("showLayer", fDoc->SelLayer());
        HandleMessage(&refresh);
        return;
    }
    case 5000:
        LayerInfo();
        return;
    case 5003:
    case 5005:
        ShowLayerComps(!fLayerCompsView);
        return;
    case 5004:
        ShowLayerComps(false);
        return;
    case 5006:
        ToggleLayerCompsDocking();
        return;
    case 5010:
        if (!fDoc)
            return;
        for (int command : kDrawingLayerCommands)
            fNewLayerMenu->SetEnabled(command,
                                      fDoc->CurrentFrame() == 0 || !ZavoGlobals::DisableDrawingToolsNonZero);
        PopUpBelow(fNewLayerMenu, fNewButton);
        return;
    case 5011:
    case 5012:
        LayerDuplicate(what == 5012);
        return;
    case 5013:
        DeleteSelectedLayers();
        return;
    case 5016:
        PopUpBelow(fLayerCompsMenu, fLayerCompsButton);
        return;
    case 5041:
    case 5042:
        SetAllLayersVisible(what == 5041);
        return;
    case 5075: {
        auto* layer = static_cast<ZavoLayer*>(message->GetPtr("layer"));
        PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
        if (!layer || !fDoc || !fDoc->IsLayerValid(layer))
            return;
        fContextLayer = layer;
        fContextLayerInSelection = layer->SecondarySelection();
        PF_LabelLayerColor::AddLabelColorsToMenu(fLayerOptionsMenu, 5056);
        if (layer->LabelColor() >= 0 && layer->LabelColor() <= 11)
            fLayerOptionsMenu->SetChecked(5056 + layer->LabelColor(), true);
        if (window)
            fLayerOptionsMenu->Go(window, message->GetPoint("mouse"), 0);
        return;
    }
    case 5087:
        EnableLayerSorting(fSortButton->Value());
        return;
    case 5088:
        sHideBoneGroupLayers = !sHideBoneGroupLayers;
        UpdateFilter(FilterKind());
        return;
    case 5109:
        if (message->HasKey("mouse")) {
            fColumnsMenu->UncheckAll();
            const char* ids[] = {"Name", "Kind", "Visibility", "Label", "QuickSettings", "Tags", "Comments",
                                 "TimelineVisibility"};
            for (int i = 0; i < 8; ++i)
                fColumnsMenu->SetChecked(5110 + i, fTable->ColumnWithID(ids[i]) != nullptr);
            if (PF_Wnd* window = Layer() ? Layer()->Window() : nullptr)
                fColumnsMenu->Go(window, message->GetPoint("mouse"), 0);
        }
        return;
    case 5076: {
        PF_Point where = message->GetPoint("mouse");
        if (message->HasKey("mouse") || CurrentRowCentre(where))
            ShowLayerPopup(where);
        return;
    }
    case 5119:
        ToggleSelectionInComp(fLayerOptionsMenu->ChosenIndex());
        return;
    case 5121:
        RevealInUnfilteredList();
        return;
    case 5122:
    case 5123:
        RevealOrOpenSource(what == 5122);
        return;
    case kTurnParticlesOnOff:
        ToggleParticles();
        return;
    case kRevealLayerScript:
    case kRevealHSVModifierImage:
        RevealLayerFile(what == kRevealLayerScript);
        return;
    case 5044:
        ExportAudio(*message);
        return;
    case 5124:
    case 5125:
        HandleAddRemoveTags(what == 5125);
        return;
    case 5126:
    case 5127:
        EditTags(what == 5127);
        return;
    case 5129:
        if (ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
            current && current->Parent() && current->Parent()->LayerType() == LT_SWITCH)
            ChangeSwitchLayerValue(current->Parent(), IndexInParent(current));
        return;
    default:
        break;
    }
    if (HandleConversionCommand(what))
        return;
    if (what >= 5017 && what <= 5028 && what != 5018 && what != 5026 && what != 5028) {
        if (fDoc && !(fDoc->CurrentFrame() != 0 && ZavoGlobals::DisableDrawingToolsNonZero && IsDrawingLayerCommand(what)))
            LayerNew(what, nullptr);
        return;
    }
    if (what == 5018 || what == 5026 || what == 5028) {
        if (!fDoc)
            return;
        if (what == 5018 && message->HasKey("path") && !message->HasKey("DontAskPSD") &&
            PF_Path(message->GetString("path").Buffer()).Type() == "image/x-photoshop") {
            NewImageLayer(message->GetString("path").Buffer(), nullptr);
            return;
        }
        if (message->HasKey("path") || what == 5028) {
            LayerNew(what, message->HasKey("path") ? message->GetString("path").Buffer() : nullptr);
            return;
        }
        const bool image = what == 5018;
        PF_App::OpenFileDialog(Layer() ? Layer()->Window() : nullptr,
                               AppText(image ? "/Windows/Layers/SelectImage=Select Image"
                                             : "/Windows/Layers/SelectAudioFile=Select Audio File"),
                               this, what,
                               image ? "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.exr;*.psd;*.mov;*.qt;*.avi;*.mp4;"
                                       "*.m4v;*.mpg;*.mpeg;*.wmv;*.asf"
                                     : "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma",
                               nullptr, nullptr, false);
        return;
    }
    if (what == 5128) {
        if (!fDoc)
            return;
        if (!message->HasKey("path")) {
            PF_App::OpenFileDialog(
                Layer() ? Layer()->Window() : nullptr,
                AppText("/Windows/Layers/SelectEitherTheFirstOrAllImagesForSequence=Select either the first or all "
                        "images for sequence"),
                this, 5128, "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.exr;*.psd", nullptr, nullptr, true);
            return;
        }
        NewImageSequence(*message);
        return;
    }
    if (what >= 5031 && what <= 5040) {
        RunCompCommand(what, message->GetInt("index"));
        return;
    }
    if (what >= 5132 && what <= 5143) {
        SelectChildLayersOfType(what);
        return;
    }
    if (what >= 5045 && what <= 5055) {
        SetMasking(what);
        return;
    }
    if (what >= 5056 && what <= 5067) {
        SetLabelColor(what - 5056);
        return;
    }
    if (what >= 5077 && what <= 5086) {
        ChooseFilterKind(what);
        return;
    }
    if (what >= 5089 && what <= 5108) {
        UpdateFilter(FilterKind());
        return;
    }
    if (what >= 5110 && what <= 5117) {
        const char* ids[] = {"Name", "Kind", "Visibility", "Label", "QuickSettings", "Tags", "Comments",
                             "TimelineVisibility"};
        const char* id = ids[what - 5110];
        ShowHideColumnWithID(id, fTable->ColumnWithID(id) == nullptr);
        return;
    }
    PF_DockingView::HandleMessage(message);
}

void LayerWnd::ChooseFilterKind(int kind)
{
    fSearchField->SetValue("", true, true);
    ChooseFilterValue(fLabelFilterPopup, 5108);
    ChooseFilterValue(fVisibilityFilterPopup, 5092);
    ChooseFilterValue(fTimelineVisibilityFilterPopup, 5095);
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
    SendMessage(1008);
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    {
        ScriptInterface script(fDoc, nullptr);
        if (fDoc->CountSelectedLayers(nullptr) >= 2)
            script.DeleteMultipleLayers();
        else
            script.DeleteLayer(fDoc->SelLayer());
    }
    SendMessage(1005);
    SendMessage(1006);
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
    SendMessage(1006);
    SendToWindow(1001);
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
    SendMessage(1006);
}

void LayerWnd::SetMasking(int what)
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current)
        return;
    if (what <= 5047) {
        if (!current->IsGroupType())
            return;
        auto* group = static_cast<GroupLayer*>(current);
        fDoc->SetDirty();
        fDoc->PrepUndo(nullptr, group, false);
        ZavoLayer* bottom = group->CountLayers() >= 2 ? group->Layer(0) : nullptr;
        const int mode = what == 5047 ? MM_ADD_MASK : (what == 5046 ? MM_SUB_MASK_INVIS : MM_MASKED);
        const int mask = what == 5047 ? 2 : (what == 5046 ? 1 : 0);
        group->SetGroupMask(mask);
        if (bottom)
            bottom->SetMaskingMode(mode);
    } else {
        fDoc->SetDirty();
        fDoc->PrepUndo(nullptr, current, true);
        current->SetMaskingMode(what - 5048);
    }
    SendMessage(1006);
    SendMessage(1001);
}

void LayerWnd::SetAllLayersVisible(bool visible)
{
    if (!fDoc)
        return;
    std::function<void(ZavoLayer*)> apply = [&](ZavoLayer* layer) {
        layer->SetVisible(visible);
        if (layer->IsGroupType())
            for (int i = 0; i < static_cast<GroupLayer*>(layer)->CountLayers(); ++i)
                apply(static_cast<GroupLayer*>(layer)->Layer(i));
    };
    for (int i = 0; i < fDoc->CountLayers(); ++i)
        apply(fDoc->Layer(i));
    SendMessage(1006);
    SendMessage(1001);
}

// The children of a switch are listed last child first, so the next child
// is the one above in the panel.
void LayerWnd::StepSwitchChild(bool forward)
{
    auto* layer = static_cast<SwitchLayer*>(fDoc->SelLayer());
    const int count = layer->CountLayers();
    if (count < 2)
        return;
    fDoc->PrepUndo(nullptr, layer, true);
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
    switchLayer->SetValue(switchLayer->CurFrame(), child->Name());
    switchLayer->fActiveChildIndex = -1;
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    fDoc->SetDirty();
    SendMessage(1006);
    SendMessage(1001);
}

// The chosen comp of a submenu is the comp at the chosen item's index; the
// menu tells it, or the message does under "index".
void LayerWnd::RunCompCommand(int what, int index)
{
    if (!fDoc)
        return;
    if (what == 5032) {
        _AddNewLayerComp(Layer() ? Layer()->Window() : nullptr);
        return;
    }
    const std::pair<int, PF_Menu*> menus[] = {
        {5031, fRenameCompMenu}, {5033, fUpdateCompMenu}, {5034, fDeleteCompMenu},
        {5035, fShowCompMenu},   {5036, fHideCompMenu},   {5037, fExposeCompMenu},
        {5038, fShowCompTimelineMenu}, {5039, fCompTimelineOffMenu}, {5040, fExposeCompTimelineMenu},
    };
    for (const auto& [command, menu] : menus)
        if (command == what && menu->ChosenIndex() >= 0)
            index = menu->ChosenIndex();
    LayerComp* comp = fDoc->GetLayerComp(index);
    if (!comp)
        return;
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    switch (what) {
    case 5031: {
        PF_String name;
        for (;;) {
            name = "";
            PF_String prompt = AppText("/Windows/Layers/EnterNewNameForLayerComp=Enter a new name for the layer comp %s:");
            if (const int at = prompt.Find("%s"); at >= 0)
                prompt = prompt.Left(at) + comp->Name() + PF_String(prompt.Buffer() + at + 2);
            if (!PF_DoTextEntryAlert(window, prompt.Buffer(), name, false))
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
    case 5033:
        fDoc->PrepUndo(AppText("/Windows/Layers/UpdateLayerComp=Update Layer Comp"), fDoc->SelLayer(), false);
        comp->RemoveAllLayers();
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            ApplyLayerComp(comp, fDoc->Layer(i));
        fDoc->SetDirty();
        UpdateLayerCompsMenus();
        return;
    case 5034:
        fDoc->PrepUndo(AppText("/Windows/Layers/DeleteLayerComp=Delete Layer Comp"), fDoc->SelLayer(), false);
        _DeleteLayerComp(comp, window);
        return;
    default:
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            ZavoDoc::ApplyLayerComp(comp, what - 5035, fDoc->Layer(i));
        if (what == 5035)
            fShowCompMenu->UncheckAll();
        SendMessage(1005);
        SendMessage(1006);
        SendMessage(1001);
        return;
    }
}

// The comp items are the last items of the context menu, one per comp.
void LayerWnd::ToggleSelectionInComp(int itemIndex)
{
    if (!fDoc)
        return;
    const int comps = fDoc->CountLayerComps();
    const int index = itemIndex - fLayerOptionsMenu->CountItems() + comps;
    LayerComp* comp = fDoc->GetLayerComp(index);
    const PF_MenuItem* item = fLayerOptionsMenu->ItemAt(itemIndex);
    if (!comp || !item)
        return;
    const bool add = !item->fChecked || item->fText.Buffer()[0] == '-';
    _AddRemoveSelectedLayersFromComp(add, comp);
}

// The current layer's sound as a WAV file: with a chosen path, or the save
// panel first. A failed write is reported, never taken for a success.
void LayerWnd::ExportAudio(const PF_Message& message)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer || (layer->LayerType() != LT_AUDIO && layer->LayerType() != LT_IMAGE))
        return;
    const PF_AudioExtractor* extractor = static_cast<AudioLayer*>(layer)->Extractor();
    if (!extractor || !extractor->fSamples || extractor->fSampleCount == 0)
        return;
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    if (!message.HasKey("path")) {
        PF_String name(layer->Name());
        name += ".wav";
        PF_App::SaveFileDialog(window, AppText("/Windows/MainLayer/ExportWAV=Export WAV"), this, 5044, name.Buffer(),
                               nullptr);
        return;
    }
    if (!extractor->ExportWAVFile(message.GetString("path").Buffer(), true))
        PF_DoAlert(window, 1, AppText("/Windows/Layers/ExportAudioFailed=The sound could not be written."),
                   message.GetString("path").Buffer(), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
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
    const int frame = layer->CurFrame();
    AnimBool* running = particles->RunningTrack();
    running->SetValue(frame, !running->GetValue(frame));
    layer->SetCurFrame(0, false, kMuteHonoured);
    if (frame != 0)
        layer->SetCurFrame(frame, false, kMuteHonoured);
    SendMessage(1001);
    SendMessage(10116);
    SendMessage(1000);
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
    const int index = static_cast<int>(std::lround(group->fActiveBone.value));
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
    SendMessage(1001);
    SendMessage(1006);
    SendMessage(1000);
}
