/*
 * Builds the fixed parts of the main window, answers the canvas views' questions about their
 * window, and finds and switches docking tabs. The constructor's build steps run in a set order,
 * because a later bar takes its place from the frame of an earlier one. The controls report
 * through command numbers given to them here, which reach the layer as messages. Canvas views find
 * their layer through gCanvasHosts, which the constructor and destructor keep up to date and which
 * the static hooks of ZavoView read. The destructor first stops whatever could still call into the
 * layer, then frees the two bars it owns.
 */
#include "mainlayer.h"
#include "mainlayerscriptshell.h"
#include "contentlistingworker.h"

#include "apptext.h"
#include "audiolayer.h"
#include "m_bonegroup.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "mainlayerqualityviews.h"
#include "pf_app.h"
#include "pf_audiomixer.h"
#include "pf_baseimage.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_dockingview.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_keybinding.h"
#include "pf_keyactions.h"
#include "pf_keybindingmanager.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_padview.h"
#include "pf_popupdialog.h"
#include "pf_simpledialog.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "pf_toolbar.h"
#include "pf_wnd.h"
#include "previewrecorder.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// DockingGroup compares a panel's group name with these three texts as a whole, so a panel docks
// only where the spelling agrees exactly.
constexpr const char* kToolGroup = "kDockingTabGroupName_ToolWnd";
constexpr const char* kStyleGroup = "kDockingTabGroupName_StyleWnd";
constexpr const char* kLayerGroup = "kDockingTabGroupName_LayerWnd";
constexpr int kTimeCodeField = 8;

int Round(float x)
{
    // lround takes halves away from zero, so 24.5 becomes 25, where a plain cast would cut it to
    // 24.
    return static_cast<int>(std::lround(x));
}

// The ascent and line spacing of the regular interface font.
int FontHeight()
{
    // Before the interface font is loaded the fallbacks stand in: 11 here, which makes the control
    // unit exactly 20, and 14 for the line spacing.
    return PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
}

int LineHeight()
{
    return PF_App::gRegularFont ? PF_App::gRegularFont->LineToLineHeight() : 14;
}

// The control unit: 20 pixels at an 11-pixel font.
int ControlUnit()
{
    // The division is done in floats so that sizes between multiples of 11 scale too: a font
    // height of 14 gives 25.45, rounded to 25.
    return Round(static_cast<float>(FontHeight()) / 11.0f * 20.0f);
}

// The layer's actions that only a shortcut reaches, with the shortcut
// editor's name for each.
constexpr PF_KeyAction kShortcutActions[] = {
    {"/Windows/MainLayer/ReloadToolsAndBrushes=Reload Tools And Brushes", MainCommand::kReloadToolsAndBrushes},
    {"/Windows/MainLayer/ActivatePreviousTool=Activate Previous Tool", MainCommand::kActivatePreviousTool},
    {"/Windows/MainLayer/CurrentEditView/RotateViewLeft=Rotate View Left", MainCommand::kRotateViewLeft},
    {"/Windows/MainLayer/CurrentEditView/RotateViewRight=Rotate View Right", MainCommand::kRotateViewRight},
    {"/Windows/MainLayer/StepBackInterval=Step Back By Interval", MainCommand::kStepBackInterval},
    {"/Windows/MainLayer/StepForwardInterval=Step Forward By Interval", MainCommand::kStepForwardInterval},
    {"/Windows/MainLayer/NewFrame=New Frame", MainCommand::kNewFrame},
    {"/Windows/MainLayer/DuplicateFrame=Duplicate Frame", MainCommand::kDuplicateFrame},
    {"/Windows/MainLayer/DeleteFrame=Delete Frame", MainCommand::kDeleteFrame},
};

constexpr PF_KeyGroup kShortcutGroups[] = {
    {"/Windows/MainLayer", "/Windows/MainLayer/Title=Main"},
    {"/Windows/MainLayer/CurrentEditView", "/Windows/MainLayer/Current_Edit_View=Current Edit View"},
};

// The canvas views ask the main layer of their own window about the layout,
// the playback, the space bar and the timeline while they draw and take
// input. A view no main layer holds asks the one opened last.
std::vector<MainLayer*> gCanvasHosts;

MainLayer* HostOf(const ZavoView& view)
{
    for (MainLayer* host : gCanvasHosts) {
        // Views are matched by address, so one that its layer has already dropped from fViews
        // falls through to the layer opened last.
        if (std::find(host->fViews.begin(), host->fViews.end(), &view) != host->fViews.end())
            return host;
    }
    return gCanvasHosts.empty() ? nullptr : gCanvasHosts.back();
}

bool CanvasHasSingleViewport(const ZavoView& view)
{
    const MainLayer* host = HostOf(view);
    // With no main layer open the view counts as the single one, while the playing, space bar and
    // timeline questions are answered with false.
    return !host || MainLayer::ViewportCount(host->Layout()) == 1;
}

bool CanvasPlaying(const ZavoView& view)
{
    const MainLayer* host = HostOf(view);
    return host && host->fPlaying;
}

bool CanvasSpaceBarHeld(const ZavoView& view)
{
    const MainLayer* host = HostOf(view);
    return host && host->fSpaceDown;
}

// Keys dragged or the frame scrubbed in the timeline: the canvas draws as
// while the user works in it.
bool CanvasTimelineHeld(const ZavoView& view)
{
    MainLayer* host = HostOf(view);
    // The window is null when the layer is detached or sits in a window of another kind, and the
    // timeline panel may be missing, so each pointer is tested before the next is used.
    ZavoWnd* window = host ? host->DocumentWindow() : nullptr;
    return window && window->fTimelineWnd && window->fTimelineWnd->IsPressed();
}

bool CanvasDebugMode()
{
    return MainLayer::IsDebugMode();
}

}  // namespace

// The layer's pictures, loaded once for the program's life (controls keep
// pointers to them). A picture that is missing is drawn as a plain square,
// without the missing-image alert: the main window must come up whatever
// the resources hold.
const PF_image* MainLayer::ResourcePicture(const char* name)
{
    // The map holds pointers to the pictures, so a picture's address stays the same however many
    // names are added later.
    static std::map<std::string, std::unique_ptr<PF_BaseImage>> images;
    // The first request for a name creates an empty slot. It is filled below whether or not the
    // loading works, so a missing picture is looked for once and its placeholder is returned from
    // then on.
    std::unique_ptr<PF_BaseImage>& image = images[name];
    if (image)
        return image.get();
    image = std::make_unique<PF_BaseImage>();
    if (PF_App::gApp && PF_App::gApp->LoadResourceImage(name, false, image.get(), nullptr))
        return image.get();
    constexpr int kPlaceholderSize = 16;
    if (image->Initialize(kPlaceholderSize, kPlaceholderSize, 32) == PF_BaseImage::kOK)
        PF_ImageOps::Clear(image.get(), PF_ColorOps::WidgetShadow);
    // Callers get a non-null pointer even when the placeholder could not be initialized.
    return image.get();
}

MainLayer::MainLayer(PF_Rect rect) : PF_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    SetLocation(rect.left, rect.top);
    // The rectangle's edges are inclusive, hence the added 1: left 0 and right 799 make a width of
    // 800.
    SetShape(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    // The menu bar comes first because the top bar starts below its height. The status bar may be
    // placed under the top bar, and the bottom bar may be placed above the status bar, so these
    // three keep this order.
    SetupMenubar();
    BuildDockingGroups();
    BuildTopBar();
    BuildStatusBar();
    BuildBottomBar();
    OnFileClose();
    BindShortcutActions();
    ObserveNotifications();
    gCanvasHosts.push_back(this);
    // The hooks are static and shared by the views of every window. Each new layer stores the same
    // functions again, which changes nothing, as HostOf picks the layer from the view at each
    // call.
    ZavoView::sSingleViewport = CanvasHasSingleViewport;
    ZavoView::sPlaying = CanvasPlaying;
    ZavoView::sTimelineHeld = CanvasTimelineHeld;
    ZavoView::sDebugMode = CanvasDebugMode;
    ZavoView::sSpaceBarHeld = CanvasSpaceBarHeld;
    fScriptShell = std::make_unique<MainLayerScriptShell>(*this);
}

MainLayer::~MainLayer()
{
    // The lister posts through fPostWindow and fPostLock. Both are declared after it and would be
    // destroyed before it, so it is ended here while they still exist.
    fLibraryLister.reset();
    fScriptShell.reset();
    // The hooks stay set after this layer has gone. Once it is off the list, they ask the
    // remaining layers or give their answers for no layer.
    std::erase(gCanvasHosts, this);
    ForgetScriptHandlers();
    // The tool scripts outlive the window: a table keeping the controls of its
    // options would otherwise reach them once the bar has deleted them.
    if (fTopBar)
        PF_SimpleDialog::ForgetScriptReferences(fTopBar);
    if (fPlayTimerID != 0 && Window())
        Window()->KillTimer(fPlayTimerID);
    // The key binding manager and the notification center were given this layer's address by
    // BindShortcutActions and ObserveNotifications, and must drop it before the object goes.
    PF_KeyBindingManager::ForgetHandler(this);
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    // The bottom bar is a child only while it is shown. Taking it out first leaves a single owner,
    // so the delete below does not leave a dangling child for the base class.
    ShowBottomBar(false);
    delete fBottomBar;
    // The menu bar may or may not be a child at this moment. It is removed if it is, so that
    // PF_Layer's destructor does not meet a deleted view.
    if (fMenuBar && std::find(Views().begin(), Views().end(), fMenuBar) != Views().end())
        RemoveChild(fMenuBar);
    delete fMenuBar;
}

const char* MainLayer::ClassName() const { return "MainLayer"; }

bool MainLayer::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "MainLayer") == 0) || PF_Layer::IsSubClassOf(name);
}

ZavoWnd* MainLayer::DocumentWindow() const
{
    // Null without a window or when the window is not a ZavoWnd, so callers test the answer.
    return dynamic_cast<ZavoWnd*>(Window());
}

int MainLayer::RunHoldingDocuments(const std::function<int()>& run)
{
    ZavoWnd* window = DocumentWindow();
    // Without a document window there are no documents to hold, and `run` is called directly so
    // that the caller still gets its end code.
    return window ? window->RunHoldingDocuments(run) : run();
}

// --- Construction ---

// The first rows hold the menu bar: the content starts below it.
// The groups wait outside the layer until panels dock into them. Inactive
// pages stay children, a lone tab shows as a title bar, pages fill the group.
void MainLayer::BuildDockingGroups()
{
    constexpr int kParked = 10000;
    // The loop walks the addresses of the members, so it can both store the new group and tell
    // which one it is making. The tool group keeps to the top left, the style group to the top
    // right, and the layer group also follows the bottom edge.
    for (PF_TabView** group : {&fToolGroupTabs, &fStyleGroupTabs, &fLayerGroupTabs}) {
        const unsigned follow = group == &fToolGroupTabs   ? FOLLOW_LEFT | FOLLOW_TOP
                                : group == &fStyleGroupTabs ? FOLLOW_TOP | FOLLOW_RIGHT
                                                            : FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
        *group = new PF_TabView(follow, 2, 0);
        (*group)->fKeepViews = true;
        (*group)->fTitleBarMode = true;
        (*group)->fFrameless = true;
        AddChild(*group);
        (*group)->MoveTo(kParked, kParked);
        (*group)->OnFrameChange();
    }
}

void MainLayer::BuildTopBar()
{
    // Without a menu bar the top bar starts at row 0.
    const int top = fMenuBar ? fMenuBar->Height() : 0;
    fTopBar = new CtrlView(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, true, true);
    AddChild(fTopBar);
    fTopBar->MoveTo(0, top);
    fTopBar->OnFrameChange();
    // At a control unit of 20 this is 24.44, rounded to 24, plus 8: a bar 32 pixels high.
    fTopBar->SetShape(Width(), Round(static_cast<float>(ControlUnit()) * 1.222f) + 8);
    fLibraryButton = new PF_Button(ResourcePicture("library"), AppText("/Windows/MainLayer/Library=Library"), false,
                                   MainCommand::kLibraryButton, false, FOLLOW_TOP | FOLLOW_RIGHT);
    fTopBar->AddChild(fLibraryButton);
    // The button is placed from the bar's width and height, so the bar must have its shape by now.
    // Nine columns stay free at the right edge.
    fLibraryButton->MoveTo(fTopBar->Width() - fLibraryButton->Width() - 9,
                           fTopBar->Height() / 2 - fLibraryButton->Height() / 2);
    fLibraryButton->OnFrameChange();
}

void MainLayer::BuildStatusBar()
{
    const int lh = LineHeight();
    // A quarter of a line is added as room around the text: a line of 14 gives 14 + 3 = 17.
    const int height = lh + lh / 4;
    const bool atTop = ZavoGlobals::TopStatusBar;
    fStatusBar = new StatusBar(FOLLOW_LEFT | FOLLOW_RIGHT | (atTop ? FOLLOW_TOP : FOLLOW_BOTTOM));
    AddChild(fStatusBar);
    // Frames have inclusive edges, so the first free row under the top bar is its bottom plus 1.
    // Otherwise the bar takes the last `height` rows of the layer.
    fStatusBar->MoveTo(0, atTop ? fTopBar->Frame().bottom + 1 : Height() - height);
    fStatusBar->OnFrameChange();
    fStatusBar->SetShape(Width(), height);
}

void MainLayer::BuildBottomBar()
{
    const int u = ControlUnit();
    fBottomBar = new CtrlView(FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM, false, false);
    // The setting decides whether the bar is a child now. It is built and placed in either case,
    // so it can be shown later without being made again.
    ShowBottomBar(ZavoGlobals::ShowPlayContolsAndViewSettings);
    const int height = u + 4;
    // Above a status bar whose first row is 583, a bar of height 24 starts at 559 and ends at 582,
    // directly over it.
    const int top = ZavoGlobals::TopStatusBar ? Height() - height - 1 : fStatusBar->Frame().top - height;
    fBottomBar->MoveTo(0, top);
    fBottomBar->OnFrameChange();
    fBottomBar->SetShape(Width(), height);

    fQualityButton = new PF_PopupDialog(AppText("/Windows/MainLayer/DisplayQuality=Display Quality"), false, 0, 0,
                                        FOLLOW_TOP | FOLLOW_RIGHT);
    fQualityButton->SetDialog(new DisplayPopup(MakeMainLayerQualityViews(this)));
    fBottomBar->AddChild(fQualityButton);
    // The view settings are placed from right to left: the quality button at the edge, then the
    // curves check box with its picture, then the viewport buttons, each measured from the one
    // before.
    fQualityButton->MoveTo(fBottomBar->Width() - fQualityButton->Width() - 1, 3);
    fQualityButton->OnFrameChange();

    fShowCurvesCheck = new PF_CheckBox("", MainCommand::kShowCurvesCheck, FOLLOW_TOP | FOLLOW_RIGHT,
                                       AppText("/Windows/MainLayer/ShowCurves=Show Curves"));
    fCurvesPicture = new PF_StaticPicture(ResourcePicture("paths"), nullptr, FOLLOW_TOP | FOLLOW_RIGHT, nullptr);
    fBottomBar->AddChild(fShowCurvesCheck);
    fBottomBar->AddChild(fCurvesPicture);
    // Widths count pixels, while the last column is the left one plus the width minus 1. With the
    // quality button at 700, a picture 17 wide and a check box 20 wide, this gives 700 - 16 - 19 -
    // 6 = 659. The picture then starts at 678, the check box's last column, and ends at 694, 6
    // before the button.
    const int checkLeft = fQualityButton->Frame().left - (fCurvesPicture->Width() - 1) -
                          (fShowCurvesCheck->Width() - 1) - 6;
    fShowCurvesCheck->MoveTo(checkLeft, 3);
    fShowCurvesCheck->OnFrameChange();
    fCurvesPicture->MoveTo(fShowCurvesCheck->Frame().right,
                           fBottomBar->Height() / 2 - fCurvesPicture->Height() / 2 + 1);
    fCurvesPicture->OnFrameChange();
    // The bit of value 2 in the quality flags stands for the curves: flags of 6 tick the box,
    // flags of 5 leave it clear.
    fShowCurvesCheck->SetValue((ZavoGlobals::QualityFlags & 2) != 0, false, false);

    const PF_image* normal = ResourcePicture("tools_viewports");
    fViewportBar = new PF_ToolBar(normal, ResourcePicture("tools_viewports_down"), ResourcePicture("tools_viewports_disabled"),
                                  ResourcePicture("tools_viewports_over"), FOLLOW_TOP | FOLLOW_RIGHT);
    fViewportBar->SetGrid(4, 1);
    const char* tips[] = {"/Windows/MainLayer/SingleView=Single view",
                          "/Windows/MainLayer/SideBySideView=Side-by-side",
                          "/Windows/MainLayer/OverUnderView=Over-under", "/Windows/MainLayer/FourWayView=Four-way"};
    // The button's index is added to kSingleView, so the four view commands must be consecutive
    // and in the order of the tips. SelectLayoutButton and EnableViewControls count on the same
    // numbering.
    for (int i = 0; i < 4; ++i)
        fViewportBar->SetButton(i, 0, MainCommand::kSingleView + i, AppText(tips[i]), PF_ToolBar::kRadio);
    // Matches fLayout, which starts at 1, the single view.
    fViewportBar->SetButtonOn(MainCommand::kSingleView, true);
    fBottomBar->AddChild(fViewportBar);
    // The preferred size is asked for once the buttons are set, and it gives both the bar's shape
    // and its place.
    const PF_Point barSize = fViewportBar->PreferredSize();
    fViewportBar->SetShape(barSize.x, barSize.y);
    fViewportBar->MoveTo(checkLeft - (barSize.x - 1) - 9, fBottomBar->Height() / 2 - barSize.y / 2);
    fViewportBar->OnFrameChange();
    BuildPlaybackRow();
}

void MainLayer::BuildPlaybackRow()
{
    fPlaybackBar = new PF_LayoutView(0, 1, PF_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
    // The rows must follow the order of the PlayButton enum, because the loop stores the buttons
    // by position: the first becomes kPrevKeyButton, the seventh kNextKeyButton. The mute button
    // comes after the frame fields and is stored by name.
    const struct {
        const char* image;
        const char* tip;
        int command;
        int alternate;
    } kButtons[] = {
        {"prev_key", "/Controls/Playback/PreviousKeyframe=Previous Keyframe", AppMessage::kPreviousKeyframe,
         AppMessage::kPreviousMarker},
        {"rewind", "/Controls/Playback/Rewind=Rewind", MainCommand::kPlayRewind, 0},
        {"step_back", "/Controls/Playback/StepBack=Step Back", MainCommand::kPlayStepBack, 0},
        {"play", "/Controls/Playback/PlayStop=Play/Stop", MainCommand::kPlayOrStop, MainCommand::kFilePreviewAnimation},
        {"step_forward", "/Controls/Playback/StepForward=Step Forward", MainCommand::kPlayStepForward, 0},
        {"forward", "/Controls/Playback/JumpToEnd=Jump To End", MainCommand::kPlayJumpToEnd, 0},
        {"next_key", "/Controls/Playback/NextKeyframe=Next Keyframe", AppMessage::kNextKeyframe,
         AppMessage::kNextMarker},
    };
    int index = 0;
    for (const auto& entry : kButtons) {
        auto* button = new PF_Button(ResourcePicture(entry.image), AppText(entry.tip), false, entry.command, false,
                                     FOLLOW_LEFT | FOLLOW_TOP);
        // An alternate of 0 means that the button has no second command.
        if (entry.alternate)
            button->SetAlternateMessage(entry.alternate);
        fPlayButtons[static_cast<size_t>(index++)] = button;
        fPlaybackBar->AddChildWithOptions(button, ALIGN_CENTER, 0);
    }
    fPlaybackBar->AddChild(new PF_PadView(PF_Point(8, 1)));
    fPlaybackBar->AddChildWithOptions(
        new PF_StaticText(AppText("/Controls/Playback/Frame=Frame"), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP), ALIGN_CENTER, 0);
    fFrameField =
        new PF_TextControl(0, "00:00:00:00", MainCommand::kGoToFrameField, kTimeCodeField, FOLLOW_LEFT | FOLLOW_TOP);
    fFrameField->SetValue("", false, false);
    fPlaybackBar->AddChildWithOptions(fFrameField, ALIGN_CENTER, 0);
    fPlaybackBar->AddChild(new PF_PadView(PF_Point(2, 1)));
    fPlaybackBar->AddChildWithOptions(
        new PF_StaticText(AppText("/Controls/Playback/Of=of"), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP), ALIGN_CENTER, 0);
    fEndFrameField =
        new PF_TextControl(0, "00:00:00:00", MainCommand::kEndFrameField, kTimeCodeField, FOLLOW_LEFT | FOLLOW_TOP);
    fEndFrameField->SetValue("", false, false);
    fPlaybackBar->AddChildWithOptions(fEndFrameField, ALIGN_CENTER, 0);
    fPlaybackBar->AddChild(new PF_PadView(PF_Point(8, 1)));
    fPlayButtons[kMuteButton] = new PF_Button(ResourcePicture("nomute"), AppText("/Controls/Playback/Mute=Mute"), false,
                                              MainCommand::kAnimationMuteAudio, false, FOLLOW_LEFT | FOLLOW_TOP);
    fPlaybackBar->AddChildWithOptions(fPlayButtons[kMuteButton], ALIGN_CENTER, 0);
    // The layout runs after the last child is added and before the size is read, since that size
    // becomes the row's shape and centres it in the bottom bar.
    fPlaybackBar->DoLayout();
    const PF_Point size = fPlaybackBar->PreferredSize();
    fPlaybackBar->SetShape(size.x, size.y);
    fBottomBar->AddChild(fPlaybackBar);
    // In a bar 24 high, a row of 22 starts at 12 - 11 + 1 = 2.
    fPlaybackBar->MoveTo(1, fBottomBar->Height() / 2 - size.y / 2 + 1);
    fPlaybackBar->OnFrameChange();
}

// The shortcut-only actions send this layer their commands.
void MainLayer::BindShortcutActions()
{
    PF_RegisterKeyActions(this, kShortcutActions);
    NameShortcutActions();
}

void MainLayer::NameShortcutActions()
{
    // Naming is kept apart from registering, so the names can be set again through AppText without
    // registering the actions twice.
    PF_NameKeyActions(kShortcutActions, kShortcutGroups, AppText);
}

void MainLayer::ObserveNotifications()
{
    // The codes the layer observes, in the order it registers them.
    static constexpr int kObservedCodes[] = {PF_MessageId::kWindowShown,
                                             PF_MessageId::kWindowHidden,
                                             PF_MessageId::kWindowRetitled,
                                             AppNotice::kLayerSettingsChanged,
                                             ZavoMessageId::kAudioFileSet,
                                             AppNotice::kKeyBindingsChanged,
                                             AppNotice::kTitleChanged,
                                             ZavoMessageId::kUndoAboutToApply,
                                             ZavoMessageId::kActiveBoneChanged};
    // The destructor withdraws the layer from the center, so a code added to the table needs no
    // matching line there.
    for (int code : kObservedCodes)
        PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
}

// --- Viewport controls ---

void MainLayer::SelectLayoutButton(int layout)
{
    // Layouts count from 1 and buttons from 0: layout 3 turns on the button at index 2 and turns
    // the others off. A value outside 1 to 4 leaves all four off.
    for (int i = 0; i < 4; ++i)
        fViewportBar->SetButtonOn(MainCommand::kSingleView + i, i + 1 == layout);
}

void MainLayer::EnableViewControls(bool enable)
{
    fQualityButton->Enable(enable);
    for (int i = 0; i < 4; ++i)
        fViewportBar->SetButtonEnabled(MainCommand::kSingleView + i, enable);
}

// --- Docking groups ---

PF_TabView* MainLayer::DockingGroup(const char* groupName) const
{
    // strcmp must not be given null, so a missing name is answered here, like an unknown one, with
    // no group.
    if (!groupName)
        return nullptr;
    if (strcmp(groupName, kToolGroup) == 0)
        return fToolGroupTabs;
    if (strcmp(groupName, kStyleGroup) == 0)
        return fStyleGroupTabs;
    if (strcmp(groupName, kLayerGroup) == 0)
        return fLayerGroupTabs;
    return nullptr;
}

void MainLayer::ActivateDockingGroupTab(PF_DockingView* panel)
{
    // DockingGroup uses the name only during the call, so the buffer is good even if the name is a
    // temporary string.
    PF_TabView* group = panel ? DockingGroup(panel->TabGroupName().Buffer()) : nullptr;
    if (!group)
        return;
    for (int i = 0; i < group->TabCount(); ++i) {
        // The panel is matched by address, not by class. If it is not in its group, for instance
        // while it floats, the front tab stays as it is.
        if (group->ContentView(i) == panel) {
            group->ActivateTab(i);
            return;
        }
    }
}

// Only a group showing two tabs or more is switched.
void MainLayer::ActivateDockingGroupTab(const char* groupName, const PF_String& className)
{
    PF_TabView* group = DockingGroup(groupName);
    if (!group)
        return;
    // The loop below indexes the children, whose number can differ from the number of tabs, so the
    // smaller count sets the limit.
    const int n = std::min(static_cast<int>(group->Children().size()), group->TabCount());
    if (n < 2)
        return;
    for (int i = 0; i < n; ++i) {
        PF_View* child = group->Children()[static_cast<size_t>(i)];
        // The first child of the class decides: the search ends with it, and later children of the
        // same class are not looked at.
        if (className != child->ClassName())
            continue;
        // The tab view keeps its pages as children in its own order: the tab
        // is the one that shows the child.
        for (int tab = 0; tab < group->TabCount(); ++tab) {
            if (group->ContentView(tab) == child)
                group->ActivateTab(tab);
        }
        return;
    }
}

PF_View* MainLayer::ActiveViewForDockingGroup(const char* groupName) const
{
    const PF_TabView* group = DockingGroup(groupName);
    // The active tab's index is checked at both ends, so a group with no tabs or no active one
    // answers null instead of asking for a page that does not exist.
    if (!group || group->ActiveTab() < 0 || group->ActiveTab() >= group->TabCount())
        return nullptr;
    return group->ContentView(group->ActiveTab());
}
