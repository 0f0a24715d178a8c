// MainLayer: the viewport layouts, the frame-by-frame buttons and interval,
// Show Curves, and the tool and view actions of the keyboard.
#include "mainlayer.h"

#include "animstring.h"
#include "commandcontext.h"
#include "meshlayer.h"
#include "patchlayer.h"
#include "pf_audiomixer.h"
#include "pf_beep.h"
#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_textcontrol.h"
#include "saturatedframe.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "switchlayer.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr float kRotationStep = 0.08726647f;  // 5 degrees
constexpr int kLargestInterval = 1000000;
constexpr int kShowCurvesBit = 2;
constexpr size_t kIntervalField = 3;  // of the frame-by-frame controls

// The frame-by-frame layer the command works on, or null.
SwitchLayer* FrameByFrameLayer(ZavoLayer* layer)
{
    if (!layer || layer->LayerType() != LT_SWITCH)
        return nullptr;
    auto* switchLayer = static_cast<SwitchLayer*>(layer);
    return switchLayer->IsFBFLayer() ? switchLayer : nullptr;
}

// The document frame as the layer sees it.
int LayerFrame(ZavoDoc* doc, ZavoLayer* layer)
{
    const int frame = doc->CurrentFrame();
    if (frame == 0 || PF_String(layer->CurrentAction()) != doc->CurrentDocAction())
        return 0;
    return Saturated(static_cast<long long>(frame) + layer->TotalTimingOffset());
}

AnimChannel* SwitchChannel(SwitchLayer* layer)
{
    return layer->SwitchValues()->EditedChannel();
}

// The document takes the new drawing (a copy of `copied`, or a new one) only
// while it may hold its layers: past that the document would no longer open.
// A key at the layer's frame moves the keys from there on one interval later,
// and the document one interval on; past the last int frame there is no room
// for either, and a new drawing would take the place of the one keyed there.
bool HasRoomForAnotherFrame(ZavoDoc* doc, SwitchLayer* layer, const ZavoLayer* copied)
{
    const ZavoDoc::LayerTreeShape drawing = copied ? ZavoDoc::MeasureLayerTree(*copied) : ZavoDoc::LayerTreeShape{1, 1};
    if (!doc->HasRoomForLayers(drawing.count, drawing.height, ZavoDoc::LevelOf(*layer) + 1))
        return false;
    AnimChannel* keys = SwitchChannel(layer);
    const int frame = LayerFrame(doc, layer);
    if (!keys->HasKey(frame))
        return true;
    const long long interval = ZavoGlobals::FBFInterval;
    const long long last = std::max(keys->GetKeyWhen(keys->CountKeys() - 1), frame);
    return doc->CurrentFrame() + interval <= INT_MAX && last + interval <= INT_MAX;
}

// The current tool's widgets hear of every step the command moves on by, and
// their script may delete the flip book or put another document in front.
bool StillTheFlipBook(ZavoDoc* current, ZavoDoc* doc, SwitchLayer* layer)
{
    return current == doc && doc->IsLayerValid(layer) && FrameByFrameLayer(layer) == layer;
}

// Whether one of the mixer's tracks plays the sound of `layer` or of a layer inside it.
bool PlaysSoundOf(PF_AudioMixer* mixer, const ZavoLayer* layer)
{
    const auto* group = layer->IsGroupType() ? static_cast<const GroupLayer*>(layer) : nullptr;
    for (int i = 0; mixer && i < mixer->TrackCount(); ++i) {
        const auto* owner = static_cast<const ZavoLayer*>(mixer->StagedTrack(i).owner);
        if (owner == layer || (group && group->IsLayerValid(owner)))
            return true;
    }
    return false;
}

// Patches let go of a drawing while it still exists: once it is deleted, a
// new layer may take its address and pass for the target.
void UnlinkPatchesFrom(GroupLayer* group)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if (layer->LayerType() == LT_PATCH)
            static_cast<PatchLayer*>(layer)->UpdateTargetLayer();
        else if (layer->IsGroupType())
            UnlinkPatchesFrom(static_cast<GroupLayer*>(layer));
    }
}

// The interval field's text as a frame count: 1 for anything not positive.
int ReadInterval(const char* text)
{
    const int value = std::clamp(PF_NumberText::ReadTypedInt(text).value_or(1), -kLargestInterval, kLargestInterval);
    return value > 0 ? value : 1;
}

// The keys after the first that show the drawing `name`, in one timeline.
void DeleteKeysNaming(AnimString& keys, const PF_String& name)
{
    for (int id = keys.CountKeys() - 1; id >= 1; --id) {
        const char* value = keys.GetValueByID(id);
        if (value && name == value)
            keys.DeleteKeyByID(id);
    }
}

}  // namespace

bool MainLayer::RunControlBarCommand(int32_t what, PF_Message* message, const CommandContext& context)
{
    switch (what) {
    case MainCommand::kSingleView:
    case MainCommand::kSideBySideView:
    case MainCommand::kOverUnderView:
    case MainCommand::kFourWayView:
        // The viewports are made anew: one under a drag would go with it.
        if (ViewHoldsMouse()) {
            PF_Beep();
            return true;
        }
        if (fDoc) {
            CreateViewports(what - MainCommand::kSingleView + 1, false, true);
            SelectLayoutButton(fLayout);
        }
        InitBackground();
        RefreshWhole();
        return true;
    case MainCommand::kNewFrame:
        NewFrame(context);
        return true;
    case MainCommand::kDeleteFrame:
        DeleteFrame(context);
        return true;
    case MainCommand::kDuplicateFrame:
        DuplicateFrame(context);
        return true;
    case MainCommand::kFrameIntervalField:
        SetIntervalFromField(message);
        return true;
    case MainCommand::kShowCurvesCheck:
        ShowCurvesFromCheckBox();
        return true;
    case MainCommand::kResetTool:
    case MainCommand::kResetAllTools:
        ResetTools(what == MainCommand::kResetAllTools);
        return true;
    case MainCommand::kSwitchBeginnerMode:
        SwitchBeginnerMode();
        return true;
    case MainCommand::kReloadToolsAndBrushes:
        ReloadToolsAndBrushes();
        return true;
    case MainCommand::kRotateViewLeft:
    case MainCommand::kRotateViewRight:
        if (fCurView) {
            fCurView->SetViewTransform(fCurView->Zoom(), fCurView->Pan(),
                                       fCurView->Rotation() +
                                           (what == MainCommand::kRotateViewLeft ? kRotationStep : -kRotationStep));
            fCurView->DrawMe();
        }
        return true;
    case MainCommand::kActivatePreviousTool:
        if (!fPreviousToolName.IsEmpty())
            ActivateToolByName(fPreviousToolName.Buffer());
        return true;
    case MainCommand::kPasteImage:
        _OnMessagePasteImage(message);
        return true;
    default:
        return false;
    }
}

// Moves on by the interval: one jump when it is long, else frame steps.
void MainLayer::AdvanceByInterval()
{
    const int interval = ZavoGlobals::FBFInterval;
    if (interval <= 10) {
        for (int i = 0; i < interval; ++i)
            SendMessage(MainCommand::kPlayStepForward);
        return;
    }
    if (fPlaying)
        SendMessage(MainCommand::kPlayStop);
    fDoc->SetCurFrame(Saturated(static_cast<long long>(fDoc->CurrentFrame()) + interval), true, kMuteHonoured);
    SendMessage(AppMessage::kCurrentFrameChanged);
    if (fDoc->CurrentFrame() == 1) {
        if (ZavoWnd* window = DocumentWindow())
            window->PaletteRedraw(true);
    }
}

// The keys from the new frame on move one interval later; the new frame
// then shows the drawing `name`.
void MainLayer::MakeRoomAndSelect(SwitchLayer* layer, const char* name)
{
    const int frame = LayerFrame(fDoc, layer);
    AnimChannel* keys = SwitchChannel(layer);
    if (keys->HasKey(frame)) {
        for (int id = keys->CountKeys() - 1; id >= 0; --id) {
            const int when = keys->GetKeyWhen(id);
            if (when < frame)
                break;
            keys->SetKeyWhen(id, Saturated(static_cast<long long>(when) + ZavoGlobals::FBFInterval));
        }
    }
    layer->SwitchValues()->SetValue(frame, name);
}

void MainLayer::AnnounceNewFrame()
{
    RedrawViewports();
    if (PF_Wnd* main = PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr) {
        PF_Message changed(AppMessage::kCurrentLayerChanged);
        main->HandleMessage(&changed);
    }
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kRefreshMainLayer);
}

void MainLayer::NewFrame(const CommandContext& context)
{
    SwitchLayer* layer = FrameByFrameLayer(context.CurrentLayer());
    if (!layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    if (!HasRoomForAnotherFrame(fDoc, layer, nullptr)) {
        PF_Beep();
        return;
    }
    ZavoDoc* doc = fDoc;
    const int children = layer->CountLayers();
    fDoc->PrepUndo(nullptr, layer, false);
    MarkDocumentChanged();
    if (SwitchChannel(layer)->HasKey(LayerFrame(fDoc, layer)))
        AdvanceByInterval();
    if (!StillTheFlipBook(fDoc, doc, layer))
        return;
    auto* drawing = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
    drawing->SetDoc(fDoc);
    const float height = static_cast<float>(fDoc->Height());
    drawing->fNoiseAmp = 6.0f / height;
    drawing->fNoiseScale = 48.0f / height;
    drawing->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    if (ZavoGlobals::AutoCenterNewLayers)
        drawing->AlignWithCamera(fDoc->CurrentFrame(), fDoc, true);
    drawing->SetName(("Layer " + std::to_string(children + 1)).c_str());
    ZavoLayer* reference = layer->ActiveChild(fDoc->CurrentFrame());
    layer->InsertLayer(drawing, reference ? reference : layer, true, true);
    drawing->MakeNameUniqueInGroup();
    MakeRoomAndSelect(layer, drawing->Name());
    AnnounceNewFrame();
}

void MainLayer::DuplicateFrame(const CommandContext& context)
{
    SwitchLayer* layer = FrameByFrameLayer(context.CurrentLayer());
    if (!layer || ScriptInterface::CheckIfLocked(layer, true))
        return;
    ZavoLayer* shown = layer->ActiveChild(fDoc->CurrentFrame());
    if (!shown) {
        SendMessage(MainCommand::kNewFrame);
        return;
    }
    if (!HasRoomForAnotherFrame(fDoc, layer, shown)) {
        PF_Beep();
        return;
    }
    ZavoDoc* doc = fDoc;
    const int children = layer->CountLayers();
    fDoc->PrepUndo(nullptr, layer, false);
    MarkDocumentChanged();
    if (SwitchChannel(layer)->HasKey(LayerFrame(fDoc, layer)))
        AdvanceByInterval();
    if (!StillTheFlipBook(fDoc, doc, layer) || !layer->IsLayerValid(shown))
        return;
    ZavoLayer* copy = shown->DuplicateLayer();
    copy->SetDoc(fDoc);
    copy->SetName(("Layer " + std::to_string(children + 1)).c_str());
    layer->InsertLayer(copy, shown, true, true);
    copy->MakeNameUniqueInGroup();
    MakeRoomAndSelect(layer, copy->Name());
    fDoc->RelinkStyles(copy, false, true);
    AnnounceNewFrame();
}

// The first key never goes: the layer always shows a drawing from its start.
// A locked flip-book keeps its drawings, as a locked drawing keeps its points.
// A drag keeps the drawing it works on, which its tool's script may hold on
// to: no drawing goes while a button is held in the current view.
void MainLayer::DeleteFrame(const CommandContext& context)
{
    SwitchLayer* layer = FrameByFrameLayer(context.CurrentLayer());
    ZavoLayer* shown = layer ? layer->ActiveChild(fDoc->CurrentFrame()) : nullptr;
    if (!shown || ScriptInterface::CheckIfLocked(layer, true))
        return;
    if (ViewHoldsMouse()) {
        PF_Beep();
        return;
    }
    const PF_String name = shown->Name();
    // The output reads a track's sound until it stops, and the tracks are
    // read again on the next frame: neither may outlive the drawing. The
    // tool hears of the frame the stop shows, and its script may take the
    // flip book away or put another document in front.
    if (PlaysSoundOf(fAudioMixer.get(), shown)) {
        ZavoDoc* doc = fDoc;
        SendMessage(MainCommand::kPlayStop);
        SilenceSoundtrackTracks();
        if (!StillTheFlipBook(fDoc, doc, layer) || !layer->IsLayerValid(shown) || shown->Parent() != layer)
            return;
    }
    fDoc->PrepUndo(nullptr, layer, false);
    MarkDocumentChanged();
    layer->RemoveLayer(shown, true);
    UnlinkPatchesFrom(fDoc->Root());
    delete shown;
    // The drawing is gone for good: neither the main timeline nor any action may name it.
    AnimString* values = layer->SwitchValues();
    const PF_String edited(values->CurrentAction() ? values->CurrentAction() : "");
    values->SetActivePose(nullptr);
    DeleteKeysNaming(*values, name);
    for (int a = 0; a < values->CountActions(); ++a)
        DeleteKeysNaming(*static_cast<AnimString*>(values->ActionAt(a)), name);
    values->SetActivePose(edited.Buffer());
    layer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    AnnounceNewFrame();
}

// The field's text, or the message's "text" when it comes from elsewhere.
// The field then shows the interval taken, also when a count too large was
// held to the largest one.
void MainLayer::SetIntervalFromField(PF_Message* message)
{
    auto* field = dynamic_cast<PF_TextControl*>(fFBFControls[kIntervalField]);
    PF_String text;
    if (message && message->HasKey("text"))
        text = message->GetString("text");
    else if (field && field->Value())
        text = field->Value();
    ZavoGlobals::FBFInterval = ReadInterval(text.Buffer());
    const std::string shown = std::to_string(ZavoGlobals::FBFInterval);
    if (field && (!field->Value() || shown != field->Value()))
        field->SetValue(shown.c_str(), false, false);
}

void MainLayer::ShowCurvesFromCheckBox()
{
    const bool on = fShowCurvesCheck && fShowCurvesCheck->Value();
    int flags = fCurView ? static_cast<int>(fCurView->QualityFlags()) : ZavoGlobals::QualityFlags;
    flags = on ? (flags | kShowCurvesBit) : (flags & ~kShowCurvesBit);
    if (fCurView)
        fCurView->SetQualityFlags(static_cast<unsigned>(flags));
    if (!fViews[1] || !fCurView)
        ZavoGlobals::QualityFlags = flags;
    SendMessage(AppMessage::kRedrawViews);
}

void MainLayer::ResetTools(bool all)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    ScriptManager* scripts = app ? app->fScriptManager.get() : nullptr;
    if (!scripts)
        return;
    ScriptInterface context(fDoc, fCurView);
    if (all) {
        for (const auto& tool : scripts->ToolScripts()) {
            if (!tool->fSpacer)
                scripts->CallMethod(tool->fTableName.Buffer(), "ResetPrefs", context);
        }
    } else if (fCurTool) {
        scripts->CallMethod(fCurTool->fTableName.Buffer(), "ResetPrefs", context);
    }
    if (fCurTool)
        fCurTool->UpdateWidgets(&context);
}

// The palette shows the beginner tools or the relevant ones, and the window
// resolves its buttons in the list that goes with the mode. The update
// rebuilds the palette itself only outside beginner mode and only when the
// list changed.
void MainLayer::SwitchBeginnerMode()
{
    ZavoGlobals::BeginnerMode = !ZavoGlobals::BeginnerMode;
    const std::vector<ToolScript*> before = fRelevantTools;
    UpdateRelevantTools();
    if (ZavoGlobals::BeginnerMode || fRelevantTools == before)
        RebuildPalette();
}
