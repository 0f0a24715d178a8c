// MainLayer: the current tool. Activation builds the tool's options bar, the
// relevant tools follow the current layer, and the play and frame-by-frame
// controls follow the document.
#include "mainlayer.h"

#include "apptext.h"
#include "grouplayerselectionwindow.h"
#include "layerdlog.h"
#include "layerwnd.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dockingview.h"
#include "pf_dockingwnd.h"
#include "pf_layoutview.h"
#include "pf_luaconsole.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_simpledialog.h"
#include "pf_staticpicture.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "poseblenddlog.h"
#include "scriptinterface.h"
#include "scriptlock.h"
#include "scriptmanager.h"
#include "scriptwatch.h"
#include "switchlayer.h"
#include "toolscript.h"
#include "toolwnd.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kMinTimelineHeight = 100;

ScriptManager* Scripts()
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    return app ? app->fScriptManager.get() : nullptr;
}

// A method without arguments; the preset stands when it is missing or answers
// no boolean.
bool AskPlain(ScriptManager& scripts, const ToolScript& tool, const char* method, bool preset)
{
    bool answer = preset;
    ScriptLock lock;
    if (scripts.PrepareToCallObject(tool.fTableName.Buffer(), method) == 0) {
        scripts.CompleteWatchedCall(&answer);
        scripts.StepGarbageCollector();
    }
    return answer;
}

bool Ask(ScriptManager& scripts, const ToolScript& tool, const char* method, ScriptInterface& context, bool preset)
{
    bool answer = preset;
    scripts.CallMethod(tool.fTableName.Buffer(), method, context, &answer);
    return answer;
}

PF_String NameOf(const ToolScript* tool)
{
    return tool ? tool->fTableName : PF_String();
}

// The loaded tool of that script name, or none.
ToolScript* ToolNamed(const ScriptManager& scripts, const PF_String& name)
{
    if (name.IsEmpty())
        return nullptr;
    for (const auto& tool : scripts.ToolScripts())
        if (!tool->fSpacer && tool->fTableName == name)
            return tool.get();
    return nullptr;
}

void AskDescription(ScriptManager& scripts, ToolScript& tool)
{
    ScriptLock lock;
    if (scripts.PrepareToCallObject(tool.fTableName.Buffer(), "Description") == 0) {
        scripts.CompleteWatchedCall(&tool.fDescription);
        scripts.StepGarbageCollector();
    }
}

void GiveFocus(ZavoView* view)
{
    if (!view || !view->AcceptsFocus())
        return;
    if (PF_Layer* layer = view->Layer())
        layer->SetFocus(view);
    view->OnFocus(true);
}

PF_String PanelTitle(ZavoPanel* panel)
{
    const auto* view = dynamic_cast<const PF_DockingView*>(panel->View());
    return view ? view->Title() : PF_String();
}

bool IsDocked(ZavoPanel* panel, const PF_Layer* layer)
{
    auto* view = panel ? dynamic_cast<PF_DockingView*>(panel->View()) : nullptr;
    return view && view->DockedLayer() == layer;
}

// Selections the user cannot see are dropped: hidden points and bones.
void DropHiddenSelections(ZavoLayer* layer)
{
    if (layer->LayerType() == LT_VECTOR) {
        M_Mesh* mesh = CommandContext::MeshOf(layer);
        mesh->EvaluateDeadEnds(false);
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            if (M_Point* point = mesh->Point(i); point->fHidden)
                point->fSelected = false;
        }
    } else if (M_Skeleton* skeleton = CommandContext::SkeletonOf(layer)) {
        for (int i = 0; i < skeleton->CountBones(); ++i) {
            M_Bone* bone = skeleton->Bone(i);
            if (bone->fHidden || !bone->IsGroupVisible(false))
                bone->fSelected = false;
        }
    }
}

}  // namespace

const std::vector<ToolScript*>& MainLayer::RelevantTools() const
{
    return fRelevantTools;
}

bool MainLayer::ViewHoldsMouse() const
{
    return fCurView && (fCurView->IsButtonHeld(1) || fCurView->IsButtonHeld(2) || fCurView->IsButtonHeld(4));
}

void MainLayer::ActivateTool(ToolScript* tool)
{
    if (ViewHoldsMouse())
        return;  // never under a drag of the current tool
    ScriptManager* scripts = Scripts();
    ToolScript* const current = fCurTool;
    if (tool && ZavoGlobals::BeginnerMode && (!scripts || !AskPlain(*scripts, *tool, "IsBeginnerScript", false)))
        return;
    if (fCurTool != current)
        return;  // a tool chosen while the answer ran on is the later choice
    if (fCurTool && fCurTool != tool)
        fPreviousToolName = fCurTool->fTableName;
    else if (!fCurTool && !tool)
        fPreviousToolName = "";
    GiveFocus(fCurView);
    fCurTool = tool;
    if (tool) {
        tool->fDrawingStopped = false;
        if (scripts)
            AskDescription(*scripts, *tool);
        // A description that ran on let the palette activate another tool,
        // which the views and the bar now have.
        if (fCurTool != tool)
            return;
        fStatusBar->SetTextLeft(tool->fDescription.Buffer());
        if (fDoc)
            fDoc->fCurrentTool = tool->fTableName;
    } else {
        fStatusBar->SetTextLeft("");
        if (fDoc)
            fDoc->fCurrentTool = "";
    }
    for (ZavoView* view : fViews) {
        if (!view)
            continue;
        if (view->fTool != tool)
            view->ResetParticlePreview();  // the preview belongs to the tool that started it
        view->fTool = tool;
        view->SetCursor(!tool ? nullptr : tool->fCursor ? tool->fCursor.get() : ZavoGlobals::Curs_crosshair);
    }
    ZavoGlobals::CurToolHidesCurves = false;
    GiveFocus(fCurView);
    BuildToolOptions();
    fTopBar->InitBackground();
    fTopBar->Refresh();
    for (ZavoView* view : fViews) {
        if (view)
            view->DrawMe();
    }
}

// Only the Library button survives a tool change.
void MainLayer::BuildToolOptions()
{
    const std::vector<PF_View*> children = fTopBar->Children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (*child == fLibraryButton)
            continue;
        fTopBar->RemoveChild(*child);
        // A tool's table may keep its controls beyond its options' life.
        PF_SimpleDialog::ForgetScriptReferences(*child);
        delete *child;
    }
    const unsigned build = ++fToolOptionsBuilds;
    ScriptManager* scripts = Scripts();
    if (!fCurTool || !scripts)
        return;
    auto options = std::make_unique<PF_LayoutView>(0, 0, PF_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
    ScriptInterface context(fDoc, fCurView);
    int left = 8;
    if (fCurTool->fIcon.HasPixels()) {
        auto* icon = new PF_StaticPicture(&fCurTool->fIcon, fCurTool->fLabel.Buffer(), FOLLOW_LEFT | FOLLOW_TOP, nullptr);
        fTopBar->AddChild(icon);
        const int at = fTopBar->Height() / 2 - icon->Height() / 2;
        icon->MoveTo(at, at);
        left = icon->Frame().right + 8;
    }
    scripts->CallMethod(fCurTool->fTableName.Buffer(), "DoLayout", context, *options, "PF_LayoutView");
    if (build != fToolOptionsBuilds) {  // the activation made meanwhile built the bar
        PF_SimpleDialog::ForgetScriptReferences(options.get());
        return;
    }
    options->DoLayout();
    const PF_Point size = options->PreferredSize();
    options->SetShape(size.x, size.y);
    PF_LayoutView* placed = options.release();
    fTopBar->AddChild(placed);
    placed->MoveTo(left, static_cast<int>(std::lround(fTopBar->Height() * 0.5 - placed->Height() * 0.5 - 1.0)));
    fCurTool->UpdateWidgets(&context);
    if (build == fToolOptionsBuilds)
        AskWhetherCurvesHide(*scripts, context);
}

// The tool activated while the current one answered has set its own answer.
void MainLayer::AskWhetherCurvesHide(ScriptManager& scripts, ScriptInterface& context)
{
    const unsigned build = fToolOptionsBuilds;
    const bool hides = Ask(scripts, *fCurTool, "HideConstructionCurves", context, false);
    if (build == fToolOptionsBuilds)
        ZavoGlobals::CurToolHidesCurves = hides;
}

void MainLayer::ActivateToolByName(const char* name)
{
    ScriptManager* scripts = Scripts();
    if (!fDoc || !scripts || !name)
        return;
    ScriptInterface context(fDoc, fCurView);
    const std::vector<ToolScript*>& tools = RelevantTools();
    const auto found = std::find_if(tools.begin(), tools.end(), [name](const ToolScript* tool) {
        return !tool->fSpacer && tool->fTableName == name;
    });
    if (found == tools.end())
        return;
    ToolScript* tool = *found;
    ToolScript* const current = fCurTool;
    if (!Ask(*scripts, *tool, "IsEnabled", context, true))
        return;
    if (ZavoGlobals::BeginnerMode && !AskPlain(*scripts, *tool, "IsBeginnerScript", false))
        return;
    const int command = ToolCommand(tool);
    if (command < 0 || fCurTool != current)  // a tool chosen meanwhile is the later choice
        return;
    if (tool->fButton) {
        SendMessage(command);
        return;
    }
    SelectPaletteTool(tool, command);
}

// The command of the tool's place in the relevant list, -1 when it has none.
// Looked up after asking the tool: an answer that changed the current layer
// worked the list out anew.
int MainLayer::ToolCommand(const ToolScript* tool) const
{
    const auto at = std::find(fRelevantTools.begin(), fRelevantTools.end(), tool);
    return at == fRelevantTools.end() ? -1 : ToolWnd::kFirstToolCommand + static_cast<int>(at - fRelevantTools.begin());
}

// The palette marks the button and hands the command on to the window, which
// activates the tool; without a palette the tool is activated here.
void MainLayer::SelectPaletteTool(ToolScript* tool, int command)
{
    ZavoWnd* window = DocumentWindow();
    PF_View* palette = window && window->fToolWnd ? window->fToolWnd->View() : nullptr;
    if (palette)
        palette->SendMessage(command);
    else
        ActivateTool(tool);
}

// Without a document the tools are asked about an empty stand-in, so that the
// palette shows what a new document would offer.
void MainLayer::UpdateRelevantTools()
{
    ScriptManager* scripts = Scripts();
    if (!scripts)
        return;
    std::unique_ptr<ZavoDoc> standIn;
    if (!fDoc) {
        standIn = std::make_unique<ZavoDoc>();
        standIn->fPathSources = ZavoDocController::sharedController()->fPathResolver;
        standIn->SetName("-");
        if (ZavoWnd* window = DocumentWindow())
            window->InitializeNewDocument(standIn.get());
    }
    ZavoDoc* doc = fDoc ? fDoc : standIn.get();
    ScriptInterface context(doc, nullptr);
    const unsigned round = ++fRelevantToolRounds;
    std::vector<ToolScript*> relevant;
    for (const auto& tool : scripts->ToolScripts()) {
        if (relevant.size() == ToolWnd::kMostTools)
            break;
        if (ZavoGlobals::BeginnerMode || tool->fSpacer || Ask(*scripts, *tool, "IsRelevant", context, true))
            relevant.push_back(tool.get());
    }
    // A layer chosen while an answer ran on worked the list out for itself.
    if (round != fRelevantToolRounds || (relevant == fRelevantTools && fRelevantToolsKnown))
        return;
    fRelevantTools = std::move(relevant);
    fRelevantToolsKnown = true;
    if (ZavoGlobals::BeginnerMode)
        return;
    RebuildPalette();
    for (PF_TabView* group : {fToolGroupTabs, fStyleGroupTabs, fLayerGroupTabs}) {
        if (group->TabCount() > 0)
            group->UpdateActiveTabPosition();
    }
    ToolScript* current = fCurTool;
    if (!current || current->fButton || ToolCommand(current) < 0 ||
        !Ask(*scripts, *current, "IsEnabled", context, true))
        return;
    if (const int command = ToolCommand(current); command >= 0)
        SelectPaletteTool(current, command);
}

void MainLayer::RebuildPalette()
{
    ZavoWnd* window = DocumentWindow();
    if (!window || !window->fToolWnd)
        return;
    if (window->fTimelineWnd)
        window->fTimelineWnd->Refresh(AppMessage::kRefreshKeys);
    if (auto* palette = dynamic_cast<ToolWnd*>(window->fToolWnd))
        palette->SetupToolbars();
    if (IsDocked(window->fToolWnd, this))
        FitDockedPalette();
    else if (auto* palette = dynamic_cast<PF_DockingView*>(window->fToolWnd->View()); palette && palette->FloatingWindow())
        FitFloatingPalette(*palette);
}

// A floating palette's window takes the palette's new size; its top edge stays.
void MainLayer::FitFloatingPalette(PF_DockingView& palette)
{
    palette.FloatingWindow()->SetContentSize(palette.Width(), palette.Height());
    if (PF_Layer* layer = palette.Layer()) {
        palette.SetShape(layer->Width(), layer->Height());  // what the window could take
        layer->InitBackground();
        layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    }
}

// A docked palette that no longer fits takes height from a docked timeline
// first (down to 100 pixels), then makes the window taller.
void MainLayer::FitDockedPalette()
{
    ZavoWnd* window = DocumentWindow();
    PF_View* palette = window->fToolWnd->View();
    PF_View* timeline = IsDocked(window->fTimelineWnd, this) ? window->fTimelineWnd->View() : nullptr;
    const int statusHeight = ZavoGlobals::TopStatusBar ? 0 : fStatusBar->Height();
    const int barHeight = BottomBarShown() ? fBottomBar->Height() : 0;
    const int needed = palette->LayerFrame().bottom + 5 + (timeline ? timeline->Height() : 0) + barHeight + statusHeight;
    const int excess = needed - Height();
    if (excess <= 0)
        return;
    int timelineHeight = timeline ? timeline->Height() : 0;
    const int given = timeline ? std::min(excess, std::max(0, timelineHeight - kMinTimelineHeight)) : 0;
    timelineHeight -= given;
    const int rest = excess - given;
    if (rest > 0) {
        window->SetContentSize(Width(), Height() + rest);
        fToolGroupTabs->SetShape(fToolGroupTabs->Width(), fToolGroupTabs->Height() + rest);
        fToolGroupTabs->UpdateActiveTabPosition();
    }
    const int paletteBottom = palette->LayerFrame().bottom;
    if (BottomBarShown())
        fBottomBar->MoveTo(0, paletteBottom);
    if (timeline) {
        timeline->MoveTo(0, paletteBottom + barHeight + 5);
        timeline->SetShape(timeline->Width(), timelineHeight);
    }
    if (!ZavoGlobals::TopStatusBar)
        fStatusBar->MoveTo(0, Height() - fStatusBar->Height());
    FitViewportsToBounds();
    InitBackground();
    RefreshWhole();
}

void MainLayer::Disenable()
{
    ZavoWnd* window = DocumentWindow();
    if (auto* palette = window ? dynamic_cast<ToolWnd*>(window->fToolWnd) : nullptr)
        palette->Disenable();
    if (!fDoc) {
        for (PF_Button* button : fPlayButtons)
            button->Enable(false);
        fFrameField->Enable(false);
        fEndFrameField->Enable(false);
        fShowCurvesCheck->Enable(false);
        ShowFBFControls(false);
    } else {
        EnableDocumentControls();
    }
    ZavoGlobals::CurToolHidesCurves = false;
    if (ScriptManager* scripts = Scripts(); scripts && fCurTool) {
        ScriptInterface context(fDoc, fCurView);
        fCurTool->UpdateWidgets(&context);
        // The widgets' script may have changed the layer so far that another
        // tool, or none, is current now.
        if (fCurTool)
            AskWhetherCurvesHide(*scripts, context);
    }
    PF_Message notice(AppNotice::kCommandsRefreshed);
    notice.Set("IsPlaying", fPlaying);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
}

void MainLayer::EnableDocumentControls()
{
    const CommandContext context = CommandContext::FromDocument(fDoc);
    ZavoLayer* layer = context.CurrentLayer();
    ShowFBFControls(layer && layer->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer());
    const int f = fDoc->CurrentFrame();
    fPlayButtons[kPrevKeyButton]->Enable(f >= 1 && !fPlaying);
    fPlayButtons[kStepBackButton]->Enable(f >= 1 && !fPlaying);
    fPlayButtons[kRewindButton]->Enable(f > 0);
    fPlayButtons[kPlayButton]->Enable(true);
    fPlayButtons[kStepForwardButton]->Enable(!fPlaying);
    fPlayButtons[kNextKeyButton]->Enable(!fPlaying);
    fPlayButtons[kJumpToEndButton]->Enable(f < fPlayEndFrame);
    fFrameField->Enable(true);
    fEndFrameField->Enable(true);
    PF_String end;
    if (ZavoGlobals::UseSMPTE)
        fDoc->FrameToSMPTE(DocumentEndFrame(), end);
    else
        end = std::to_string(DocumentEndFrame()).c_str();
    fEndFrameField->SetValue(end.Buffer(), true, false);
    fPlayButtons[kMuteButton]->SetImage(ResourcePicture(ZavoGlobals::MuteSoundtrack ? "mute" : "nomute"), 0, 0, true);
    fPlayButtons[kMuteButton]->Enable(true);
    const unsigned int quality = fCurView ? fCurView->QualityFlags() : static_cast<unsigned int>(ZavoGlobals::QualityFlags);
    fShowCurvesCheck->SetValue((quality & 0x2) != 0, true, false);
    fShowCurvesCheck->Enable(true);
    if (ZavoLayer* drawing = context.DrawingLayer()) {
        DropHiddenSelections(drawing);
        const bool optimized = drawing->OptimizedForSWF();
        if (optimized != fOptimizedForSWFShown) {
            fOptimizedForSWFShown = optimized;
            ZavoWnd* window = DocumentWindow();
            if (window && window->fLayerWnd)
                window->fLayerWnd->Refresh(AppMessage::kRefreshPanels);
        }
    }
}

void MainLayer::ShowFBFControls(bool show)
{
    const bool shown = fFBFControls[0] != nullptr;
    if (show == shown)
        return;
    if (!show) {
        for (PF_View*& control : fFBFControls) {
            fBottomBar->RemoveChild(control);
            delete control;
            control = nullptr;
        }
    } else {
        const struct {
            const char* image;
            const char* tip;
            int command;
        } kButtons[] = {{"frame_new", "/Controls/FBF/NewFrame=New Frame", MainCommand::kNewFrame},
                        {"frame_del", "/Controls/FBF/DeleteFrame=Delete Frame", MainCommand::kDeleteFrame},
                        {"frame_dup", "/Controls/FBF/DuplicateFrame=Duplicate Frame", MainCommand::kDuplicateFrame}};
        int x = 4;
        for (size_t i = 0; i < 3; ++i) {
            fFBFControls[i] = new PF_Button(ResourcePicture(kButtons[i].image), AppText(kButtons[i].tip), false,
                                            kButtons[i].command, false, FOLLOW_LEFT | FOLLOW_TOP);
        }
        auto* interval = new PF_TextControl(0, "", MainCommand::kFrameIntervalField, 3, FOLLOW_LEFT | FOLLOW_TOP);
        interval->SetShape(32, interval->Height());
        interval->SetToolTip(AppText("/Controls/FBF/FrameInterval=Frame Interval"));
        interval->SetWheelInc(1.0f);
        interval->SetWheelInteger(true);
        interval->SetValue(std::to_string(ZavoGlobals::FBFInterval).c_str(), false, false);
        fFBFControls[3] = interval;
        for (PF_View* control : fFBFControls) {
            fBottomBar->AddChild(control);
            control->MoveTo(x, fBottomBar->Height() / 2 - control->Height() / 2 + 1);
            x = control->Frame().right + 3;
        }
    }
    fBottomBar->InitBackground();
    fBottomBar->Refresh();
}

void MainLayer::OnLayerChange()
{
    if (!fDoc)
        return;
    if (LayerWindowShowsAnotherLayer()) {
        PF_Message notice(ZavoMessageId::kLayerChanged);
        notice.SetPtr("ZavoDoc", fDoc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    }
    ZavoWnd* window = DocumentWindow();
    if (window) {
        if (ZavoTimelinePanel* timeline = window->fTimelineWnd) {
            timeline->Refresh(AppMessage::kRefreshKeys);
            const PF_String title = PanelTitle(timeline);
            timeline->Refresh(AppMessage::kRefreshPanels);
            if (timeline->IsDocked() && !(PanelTitle(timeline) == title)) {
                InitBackground();
                RefreshWhole();
            }
        }
        if (window->fActionWnd)
            window->fActionWnd->Refresh(AppMessage::kRefreshPanels);
        if (window->fSwitchWnd)
            window->fSwitchWnd->Refresh(AppMessage::kRefreshPanels);
    }
    UpdateRelevantTools();
    SendMessage(AppMessage::kRefreshMainLayer);
    for (ZavoView* view : fViews) {
        if (view)
            view->DrawMe();
    }
}

// The layer settings dialog, the pose blend panel and the switch selection
// window follow the current layer through the layer-changed notice; it goes
// out only when one of them still shows another layer.
bool MainLayer::LayerWindowShowsAnotherLayer() const
{
    ZavoWnd* window = DocumentWindow();
    if (!window)
        return false;
    const ZavoLayer* current = fDoc->SelLayer();
    auto* panel = dynamic_cast<LayerWnd*>(window->fLayerWnd);
    if (auto* dialog = panel ? dynamic_cast<LayerDlog*>(panel->LayerSettingsDialog()) : nullptr) {
        const bool counts =
            !dialog->SeveralSelected() || (dialog->Doc() && dialog->Doc()->CountSelectedLayers(nullptr) > 1);
        if ((counts ? dialog->ReferenceLayer() : nullptr) != current)
            return true;
    }
    if (auto* blend = dynamic_cast<PoseBlendDlog*>(window->fPoseBlendDlog); blend && blend->ShownLayer() != current)
        return true;
    if (auto* switches = dynamic_cast<GroupLayerSelectionWindow*>(window->fSwitchWnd)) {
        const bool counts = switches->Doc() && switches->Doc()->CountSelectedLayers(nullptr) >= 2;
        if ((counts ? switches->ShownSwitchLayer() : nullptr) != current)
            return true;
    }
    return false;
}

bool MainLayer::LayersPanelHasTextFocus() const
{
    ZavoWnd* window = DocumentWindow();
    PF_View* panel = window && window->fLayerWnd ? window->fLayerWnd->View() : nullptr;
    // A floating panel's field holds the keyboard in the panel's own window,
    // not in this layer.
    for (const PF_View* view = gFocusedTextControl; panel && view; view = view->Parent()) {
        if (view == panel)
            return true;
    }
    return false;
}

void MainLayer::ShowToolDescription()
{
    ScriptManager* scripts = Scripts();
    if (!fCurTool || !scripts)
        return;
    AskDescription(*scripts, *fCurTool);
    fStatusBar->SetTextLeft(fCurTool->fDescription.Buffer());
}

// Tools, menu scripts, brushes and key bindings are read again; the tool in
// use comes back by name. Never under a drag: the reload frees the tool that
// drags, which would then hear the release. Never inside a script's call
// either: its progress, or a dialog it shows, lets the floating panels ask
// for a reload, which would free the script that runs.
void MainLayer::ReloadToolsAndBrushes()
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    ScriptManager* scripts = Scripts();
    if (!app || !scripts)
        return;
    // A drag keeps its tool (see ActivateTool), which a reload would free
    // under the drag: the reload is not made while a button is held.
    if (ViewHoldsMouse() || ScriptWatch::Watching()) {
        PF_Beep();
        return;
    }
    const PF_String toolName = NameOf(fCurTool);
    ZavoWnd* window = DocumentWindow();
    const PF_String lastChosen = NameOf(window ? window->fLastTool : nullptr);
    const PF_String lastUsed = NameOf(ZavoView::sLastUsedTool);
    fPreviousToolName = "";
    const unsigned int globalQuality = static_cast<unsigned int>(ZavoGlobals::QualityFlags);
    ZavoGlobals::QualityFlags = static_cast<int>(globalQuality & ~0x600u);
    // A single viewport hands its own flags to the global ones.
    std::array<unsigned int, kMaxViews> viewQuality{};
    for (size_t i = 0; i < fViews.size(); ++i) {
        if (fViews[i]) {
            viewQuality[i] = fViews[i]->QualityFlags();
            fViews[i]->SetQualityFlags(viewQuality[i] & ~0x200u);
        }
    }
    ActivateTool(nullptr);
    // The console goes with the scripts it showed, keeping its place.
    if (PF_LuaConsole* console = PF_LuaConsole::gConsole.load())
        console->CloseWhenIdle();
    // The reload frees every tool: nothing may keep one by pointer, not even
    // while it runs, when a script that runs on lets the floating palette take
    // presses. A closed palette opens below before the relevant list is worked
    // out again.
    fRelevantTools.clear();
    fRelevantToolsKnown = false;
    if (window)
        window->fLastTool = nullptr;
    ZavoView::sLastUsedTool = nullptr;
    app->SetScriptFolders();
    scripts->ReloadScripts();
    if (window)
        window->fLastTool = ToolNamed(*scripts, lastChosen);
    ZavoView::sLastUsedTool = ToolNamed(*scripts, lastUsed);
    RebuildScriptsMenu();
    // Styles of open documents point into the brush library, so its brushes
    // stay; loading again adds the brushes that are new on disk.
    app->LoadBrushes();
    SendMessage(MainCommand::kWindowTools);
    UpdateRelevantTools();
    SendMessage(MainCommand::kWindowTools);
    Disenable();
    app->LoadCustomKeyBindings();
    ZavoGlobals::QualityFlags = static_cast<int>(globalQuality);
    for (size_t i = 0; i < fViews.size(); ++i) {
        if (fViews[i])
            fViews[i]->SetQualityFlags(viewQuality[i]);
    }
    Disenable();
    if (!toolName.IsEmpty())
        ActivateToolByName(toolName.Buffer());
}
