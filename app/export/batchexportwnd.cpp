// BatchExportWnd: construction, the layout of its controls, the title,
// closing and keys.
#include "batchexportwnd.h"
#include "exportapp.h"

#include "animgifpopup.h"
#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchitemrecord.h"
#include "batchlayer.h"
#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "pf_activity.h"
#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_basewidget.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_crossthreadmessages.h"
#include "pf_divider.h"
#include "pf_dynamictext.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_space.h"
#include "pf_statictext.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"

#include <QCoreApplication>  // keeps the main loop turning while a stopped run winds down

#include <chrono>
#include <filesystem>
#include <cmath>
#include <system_error>
#include <thread>


namespace {

// Passed to the controls built below, it ties them to the left and top edges; their sizes and
// places come from the layout views, not from the window being resized.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
const PF_Point kInset(8, 8);

// The leading 1 stacks the children from top to bottom. Within such a view Push(0, ...) opens a
// row and Push(1, ...) a nested column, and children go into the innermost open group until its
// Pop, so every Push in the builders below needs its own Pop.
PF_LayoutView* NewColumn(int spacing)
{
    return new PF_LayoutView(1, spacing, kInset, kFollow);
}

// A picture button under the list; its text is its tool tip.
PF_Button* ListButton(const char* image, const char* text, const char* toolTip, int message)
{
    return PF_Button::WithShippedImage(image, toolTip, text, message, kFollow);
}

// Both frame fields send kOptionChanged, the message the option check boxes send too, so a typed
// frame number and a ticked box arrive as the same command.
PF_TextControl* FrameField(const char* label)
{
    PF_TextControlConfig config;
    config.fWidth = 44;
    config.fMessage = BatchExportWnd::kOptionChanged;
    config.fFieldType = 3;  // unsigned integers
    config.fLabel = label;
    return new PF_TextControl(config, kFollow);
}

// A box whose content is a column of its own.
PF_LayoutView* AddBox(PF_LayoutView* column, PF_Box*& box, const char* title)
{
    // The box is stored through the reference because OnCreate later measures the frames of the
    // three boxes. The caller gets the inner column back instead, and adds its controls to that.
    box = new PF_Box(title, kFollow);
    PF_LayoutView* content = NewColumn(8);
    box->AddChild(content);
    column->AddChildWithOptions(box, ALIGN_FILL, 0);
    return content;
}

// A chosen or stored folder may have gone, or a file, a pipe or a device may
// have taken its name since: output can only go into a folder that is there.
bool ProbeWritable(const PF_Path& folder)
{
    // The overload with an error code does not throw: a folder that is missing or can't be
    // examined counts as no directory, and the answer is simply false. The tests run from left to
    // right, so the write check is reached only for a directory that exists.
    std::error_code error;
    return !folder.IsEmpty() && std::filesystem::is_directory(folder.Buffer(), error) && folder.IsWritablePath();
}

}  // namespace

std::function<void()> BatchExportWnd::sQuitApplication = [] { PF_PostQuitRequest(); };
std::function<bool(const PF_Path&)> BatchExportWnd::sFolderIsWritable = ProbeWritable;
std::function<void()> BatchExportWnd::sWaitingForTheStop;

BatchExportWnd::BatchExportWnd(PF_Rect contentRect, PF_Handler* owner, bool standalone)
    : PF_Wnd(ExportText("/Windows/BatchExport/Title=Zavo Batch Export"), contentRect, false, 0, nullptr),
      fStandalone(standalone),
      fOwner(owner),
      fEngine(*this)
{
    fLocationKey = "BatchExportWnd";
    fActivateAppOnShow = standalone;
    // Without an application object the folder stays empty, and OnCreate then hands the layer a
    // null pointer instead of a path.
    if (PF_App::gApp)
        fPrefsFolder = PF_String(PF_App::gApp->PrefsDir().Buffer());
    LoadRenderOptionsConfigPrefs();
    fDefaultConfig.InitWithRenderOptions(nullptr, nullptr, nullptr, nullptr);
    fDefaultConfigIndex = -1;
    // The order matters: the general defaults come first, the default configuration is laid over
    // them, and the frame range and format are written last, so that neither earlier step can
    // replace them.
    ZavoRenderMgr::InitRenderOptions(&fRenderOptions);
    fDefaultConfig.ApplyToZavoRenderOptions(&fRenderOptions, false, nullptr, nullptr);
    fRenderOptions.startFrame = 1;
    fRenderOptions.endFrame = 1;
    fRenderOptions.outputFormat = ZavoExportFormat::FromString(ZavoGlobals::PreferredExportFormat.Buffer());
    PF_Path stored;
    // A stored folder that fails the check is dropped without a message. fOutputFolder then stays
    // empty, which BuildDestinationBox reads as "export next to the project".
    if (PF_App::gApp && PF_App::gApp->fAppPrefs.GetSecurePath("BatchExportDir", stored, nullptr, false, nullptr) &&
        sFolderIsWritable(stored))
        fOutputFolder = stored;
    AddSpaceForItemData(8);
}

BatchExportWnd::~BatchExportWnd()
{
    // The run has to end here in the destructor's body, while the members and this class's
    // overrides still exist: the engine was given this object as its policy and calls HeadItem,
    // Progress and the others from its own thread.
    fBuilt = false;
    StopRendering();
}

std::vector<BatchExportWnd::SwitchBox> BatchExportWnd::Switches() const
{
    using O = ZavoRenderOptions;
    // Each plain on/off box is paired with the bool it stands for, so code that copies between
    // controls and options can loop over one table. fEntireAnimationCheck and fLayerCompCheck are
    // left out; they belong with the frame fields and the comp menu. The pointers are read at each
    // call, so before OnCreate they are null. A new plain switch needs a line here as well as its
    // box in BuildRenderOptionsBox.
    return {{fMultithreadCheck, &O::enableMultithreading}, {fHalfSizeCheck, &O::halfSize},
            {fHalfRateCheck, &O::halfFps},                 {fOverwriteCheck, &O::overwriteExistingFiles},
            {fAntialiasCheck, &O::antialiasing},           {fShapeEffectsCheck, &O::shapeEffects},
            {fLayerEffectsCheck, &O::layerEffects},        {fMutedChannelsCheck, &O::renderMutedChannels},
            {fReducedParticlesCheck, &O::reducedParticles}, {fExtraSmoothCheck, &O::extraImageQuality},
            {fNTSCCheck, &O::useNTSCColors},               {fNoPremultiplyCheck, &O::dontPremultiply}};
}

// --- Construction of the controls ---

void BatchExportWnd::OnCreate()
{
    // Showing has placed the window at its stored location when one could be
    // read; a damaged one leaves it where it was made, so it is centred too.
    int x = 0, y = 0;
    // x and y serve only to test whether the stored text parses as a pair of numbers; their values
    // are not used afterwards.
    const bool located =
        PF_App::gApp &&
        PF_NumberText::ReadTypedIntPair(PF_App::gApp->fPrefs.GetString("BatchExportWnd_location").Buffer(), &x, &y);
    fLayer = new BatchLayer(fStandalone, fPrefsFolder.IsEmpty() ? nullptr : fPrefsFolder.Buffer());
    fLayer->AddMenus();
    // Rectangles here include their right and bottom edges, hence the + 1: a left of 0 and a right
    // of 99 make a width of 100.
    const PF_Rect bounds = ContentBounds();
    fLayer->SetLocation(0, 0);
    fLayer->SetShape(bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1);
    // The list is read before the menu is refreshed from it, and both come after AddMenus, which
    // has to have made the menus.
    fLayer->ReadRecentExportProfiles();
    fLayer->UpdateRecentProfilesMenu();
    auto* root = new PF_LayoutView(1, 2, kInset, kFollow);
    BuildControls(root);
    fLayer->AddChild(root);
    // This first layout gives the three boxes their real frames. Measured before it, they would
    // not yet have the heights that the list is sized from.
    RelayoutWindow();
    const auto height = [](PF_Box* box) { return box->Frame().bottom - box->Frame().top + 1; };
    // The list becomes as tall as the three boxes together: boxes of 150, 260 and 110 pixels give
    // 520. The gaps between them and the configuration row are not counted.
    fDocList->SetShape(294, height(fProjectBox) + height(fRenderOptionsBox) + height(fDestinationBox));
    // The list's new height changes its column and so the whole layer, which makes a second pass
    // necessary.
    RelayoutWindow();
    SetSelectedFolderLabel();
    // Added once the window has its laid-out size: added before, the layer
    // would grow again by the window's own growth when the resize arrives.
    AddLayer(fLayer, false, false, false);
    if (!located)
        CenterOnParentScreen(false);
    // Fills the controls from the options, so it has to follow the building of every control.
    // fBuilt is set after it, once the window is complete.
    UpdateRenderOptions(false);
    fBuilt = true;
}

void BatchExportWnd::BuildControls(PF_LayoutView* root)
{
    // One row holds the list column on the left and the column of settings on the right; the Start
    // button gets a right-aligned row of its own below them.
    root->Push(0, ALIGN_LEFT, 8, PF_Point(0, 0));
    root->AddChild(BuildListColumn(root));
    PF_LayoutView* right = NewColumn(8);
    BuildProjectBox(right);
    BuildRenderOptionsBox(right);
    right->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
    right->AddChild(new PF_StaticText(
        ExportText("/Windows/BatchExport/ApplySettingsToSelectedItem=Apply settings to selected item:"), TEXT_LEFT,
        kFollow));
    fConfigPopup = new PF_PopupMenu(230, true, kFollow, nullptr);
    fConfigPopup->SetMenu(new PF_Menu(ExportText("/Windows/BatchExport/RenderOptionsConfig=Render Options Configuration")));
    right->AddChild(fConfigPopup);
    right->Pop();
    // Called once the popup has its menu, since fConfigPopup starts out as a null pointer.
    BuildRenderOptionsConfigsMenus();
    BuildDestinationBox(right);
    root->AddChild(right);
    root->Pop();
    root->Push(0, ALIGN_RIGHT, 8, PF_Point(0, 0));
    fStartButton = new PF_Button(ExportText("/Windows/BatchExport/Start=Start"), kStart, 72, false, kFollow);
    // The list is empty when the window opens, so there is nothing to start yet.
    fStartButton->Enable(false);
    root->AddChild(fStartButton);
    root->Pop();
}

PF_LayoutView* BatchExportWnd::BuildListColumn(PF_LayoutView*)
{
    PF_LayoutView* column = NewColumn(8);
    column->Push(1, ALIGN_LEFT, 8, PF_Point(0, 0));
    // The list reports a changed selection with kSelectionChanged, 5503, the same number as its
    // own kSelectionMessage; the two constants have to stay equal.
    fDocList = new BatchExportTextList(PF_Point(16, 16), kSelectionChanged, kFollow);
    // The list needs this pointer to hand dropped files and frame numbers back to the window; it
    // does not own the window.
    fDocList->fOwner = this;
    fDocList->Table()->SetEmptyMessage(
        ExportText("/Windows/BatchExport/AddOrDragFilesToListForExport=Add or drag files to the list for Export"));
    column->AddChild(fDocList);
    column->Push(0, ALIGN_LEFT, 8, PF_Point(0, 0));
    const char* addFiles = ExportText("/Windows/BatchExport/AddFiles=Add Files...");
    fAddFilesButton = ListButton("add_queue", addFiles, addFiles, kAdd);
    column->AddChild(fAddFilesButton);
    const char* remove = ExportText("/Windows/BatchExport/Remove=Remove");
    fRemoveButton = ListButton("remove_queue", remove, remove, kRemove);
    column->AddChild(fRemoveButton);
    // The gap between the buttons grows with the interface font: 20 pixels at a font height of 11,
    // 40 at 22, and 24 at 13, where 23.6 is rounded.
    const int side = static_cast<int>(std::lround(PF_BaseWidget::RegularFontHeight() * 20.0 / 11.0));
    column->AddChild(new PF_Space(side, side));
    fDuplicateButton =
        ListButton("duplicate_queue", ExportText("/Windows/BatchExport/Duplicate=Duplicate"),
                   ExportText("/Windows/BatchExport/DuplicateSelectedItemInList=Duplicate Selected Item In The List"),
                   kDuplicate);
    column->AddChild(fDuplicateButton);
    fSplitButton =
        ListButton("split_by_layer_comp_queue", ExportText("/Windows/BatchExport/SplitByLayerComp=Split Comps"),
                   ExportText("/Windows/BatchExport/SplitSelectedItemByLayerComp=Split Selected Item By Layer Comp"),
                   kSplitByLayerComp);
    column->AddChild(fSplitButton);
    column->Pop();
    column->Pop();
    return column;
}

void BatchExportWnd::BuildProjectBox(PF_LayoutView* column)
{
    PF_LayoutView* box = AddBox(column, fProjectBox, ExportText("/Windows/BatchExport/ProjectOutput=Project / Output"));
    box->Push(0, ALIGN_LEFT, 8, PF_Point(0, 0));
    box->AddChild(new PF_StaticText(ExportText("/Windows/BatchExport/Path=Path:"), TEXT_LEFT, kFollow));
    fPathLabel = new PF_DynamicText("", 400, TEXT_LEFT, kFollow);
    box->AddChild(fPathLabel);
    box->Pop();
    box->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
    fEntireAnimationCheck = new PF_CheckBox(
        ExportText("/Windows/BatchExport/ExportEntireAnimation=Export Entire Animation"), kOptionChanged, kFollow);
    box->AddChild(fEntireAnimationCheck);
    fStartFrameField = FrameField(ExportText("/Windows/BatchExport/StartFrame=Start frame:"));
    box->AddChildWithOptions(fStartFrameField, ALIGN_CENTER, 0);
    fEndFrameField = FrameField(ExportText("/Windows/BatchExport/EndFrame=End frame:"));
    box->AddChildWithOptions(fEndFrameField, ALIGN_CENTER, 0);
    box->Pop();
    box->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
    box->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
    // Labels and popups stand in two columns side by side, not in two rows. Both columns list
    // Format first and Preset second, and a label lines up with its popup only while that order is
    // the same in both.
    box->Push(1, ALIGN_LEFT, 8, PF_Point(0, 0));
    box->AddChildWithOptions(new PF_StaticText(ExportText("/Windows/BatchExport/Format=Format:"), TEXT_LEFT, kFollow),
                             ALIGN_RIGHT, 0);
    box->AddChildWithOptions(new PF_StaticText(ExportText("/Windows/BatchExport/Preset=Preset:"), TEXT_LEFT, kFollow),
                             ALIGN_RIGHT, 0);
    box->Pop();
    box->Push(1, ALIGN_LEFT, 8, PF_Point(0, 0));
    fFormatPopup = new PF_PopupMenu(250, true, kFollow, nullptr);
    fFormatMenu = new ExportFormatMenu("Format", kFirstFormat);
    fFormatPopup->SetMenu(fFormatMenu);
    box->AddChild(fFormatPopup);
    fPresetPopup = new PF_PopupMenu(250, true, kFollow, nullptr);
    fPresetMenu = new ExportPresetMenu("Preset");
    // The three groups get separate ranges of 50 command numbers: 5800 to 5849, 5850 to 5899 and
    // 5900 to 5949, the last being kLastPreset. They are set before BuildPresets, which makes the
    // items, and may not overlap, or one number would stand for two presets.
    fPresetMenu->fImageSequenceFirstID = kFirstPreset;
    fPresetMenu->fImageSequenceLastID = kFirstPreset + 49;
    fPresetMenu->fMediaFirstID = kFirstPreset + 50;
    fPresetMenu->fMediaLastID = kFirstPreset + 99;
    fPresetMenu->fOtherFirstID = kFirstPreset + 100;
    fPresetMenu->fOtherLastID = kLastPreset;
    fPresetMenu->BuildPresets(kExportPresetsAll);
    fPresetPopup->SetMenu(fPresetMenu);
    box->AddChild(fPresetPopup);
    box->Pop();
    box->Pop();
}

void BatchExportWnd::BuildRenderOptionsBox(PF_LayoutView* column)
{
    PF_LayoutView* box = AddBox(column, fRenderOptionsBox, ExportText("/Windows/BatchExport/RenderOptions=Render Options"));
    // Makes a box, stores it in the member and adds it to the group open at that moment, so the
    // order of the calls below is the order on screen.
    const auto check = [&](PF_CheckBox*& member, const char* text) {
        member = new PF_CheckBox(ExportText(text), kOptionChanged, kFollow);
        box->AddChild(member);
    };
    box->Push(0, ALIGN_LEFT, 8, PF_Point(0, 0));
    box->Push(1, ALIGN_LEFT, 8, PF_Point(0, 0));
    check(fMultithreadCheck, "/Windows/BatchExport/EnableMultithreadedRendering=Enable multi-threaded rendering");
    check(fHalfSizeCheck, "/Windows/BatchExport/RenderHalfSize=Render at half dimensions");
    check(fHalfRateCheck, "/Windows/BatchExport/RenderHalfFrameRate=Render at half frame rate");
    check(fShapeEffectsCheck, "/Windows/BatchExport/ApplyShapeEffects=Apply shape effects");
    check(fLayerEffectsCheck, "/Windows/BatchExport/ApplyLayerEffects=Apply layer effects");
    check(fReducedParticlesCheck, "/Windows/BatchExport/ReducedParticles=Reduced particles");
    // This nested row keeps the layer comp box and its popup side by side inside the column of
    // check boxes.
    box->Push(0, ALIGN_LEFT, 8, PF_Point(0, 0));
    check(fLayerCompCheck, "/Windows/BatchExport/RenderLayerComp=Render layer comp:");
    fLayerCompPopup = new PF_PopupMenu(230, true, kFollow, nullptr);
    fLayerCompPopup->SetMenu(new PF_Menu("Layer Comps"));
    box->AddChild(fLayerCompPopup);
    box->Pop();
    box->Pop();
    box->Push(1, ALIGN_LEFT, 8, PF_Point(0, 0));
    check(fAntialiasCheck, "/Windows/BatchExport/AntialiasedEdges=Antialiased edges");
    check(fExtraSmoothCheck, "/Windows/BatchExport/ExtraSmoothImages=Extra-smooth images");
    check(fNoPremultiplyCheck, "/Windows/BatchExport/NonPremultipliedAlpha=Do not premultiply alpha");
    check(fNTSCCheck, "/Windows/BatchExport/NTSCSafe=Use NTSC-safe colors");
    check(fMutedChannelsCheck, "/Windows/BatchExport/RenderMutedChannels=Render muted channels");
    fGIFOptionsButton = new PF_PopupDialog(ExportText("/Dialogs/Animation/AnimatedGIFOptions=Animated GIF Options"),
                                           false, kOptionChanged, 0, kFollow);
    fGIFPopup = new AnimGIFPopup(nullptr);
    fGIFOptionsButton->SetDialog(fGIFPopup);
    box->AddChild(fGIFOptionsButton);
    check(fOverwriteCheck, "/Windows/BatchExport/OverwriteExistingFiles=Overwrite existing files");
    box->Pop();
    box->Pop();
    // Image sequence is marked first because the preset menu is then brought into line with the
    // format menu. Both menus are made by BuildProjectBox, which therefore has to run before this
    // method.
    fFormatMenu->SetChecked(fFormatMenu->ImageSequenceID(), true);
    fFormatMenu->UpdatePresetMenu(fPresetMenu);
}

void BatchExportWnd::BuildDestinationBox(PF_LayoutView* column)
{
    PF_LayoutView* box = AddBox(column, fDestinationBox, ExportText("/Windows/BatchExport/Destination=Destination"));
    fToProjectFolderRadio = new PF_RadioButton(
        ExportText("/Windows/BatchExport/OutputFilesToProjectFolder=Export files into the same folder as the project "
                   "file"),
        kDestination, kFollow);
    box->AddChildWithOptions(fToProjectFolderRadio, ALIGN_FILL, 0);
    fToFolderRadio = new PF_RadioButton(
        ExportText("/Windows/BatchExport/ExportToSingleFolder=Export all files to a selected folder"), kDestination,
        kFollow);
    box->AddChildWithOptions(fToFolderRadio, ALIGN_FILL, 0);
    // The constructor has already checked the stored folder. With none, the single-folder choice
    // is disabled as well as unselected, because it would have no folder to export to.
    if (!fOutputFolder.IsEmpty()) {
        fToFolderRadio->SetValue(true, false, false);
    } else {
        fToProjectFolderRadio->SetValue(true, false, false);
        fToFolderRadio->Enable(false);
    }
    box->Push(0, ALIGN_LEFT, 8, PF_Point(0, 0));
    // Indents the button and the label, so that they read as belonging to the radio button above.
    box->AddPadding(16);
    fSelectFolderButton =
        new PF_Button(ExportText("/Windows/BatchExport/SelectFolder=Select Folder..."), kSelectFolder, 0, false, kFollow);
    box->AddChild(fSelectFolderButton);
    // Starts empty; OnCreate fills it through SetSelectedFolderLabel after the layout.
    fFolderLabel = new PF_DynamicText("", 392, TEXT_LEFT, kFollow);
    box->AddChild(fFolderLabel);
    box->Pop();
}

// --- Layout, title, closing ---

// The window takes the laid-out layer's size, its top edge kept.
void BatchExportWnd::RelayoutWindow()
{
    // There is no layer to lay out before OnCreate has made it.
    if (!fLayer)
        return;
    fLayer->DoLayout();
    SetContentSize(fLayer->Width(), fLayer->Height());
}

void BatchExportWnd::SetWindowTitle(const char* text)
{
    PF_String title = ExportText("/Windows/BatchExport/Title=Zavo Batch Export");
    // Null and empty text both leave the bare title; "walk 40%" gives "Zavo Batch Export - walk
    // 40%". The text goes in as an argument, never as the format, so a percent sign in it is
    // harmless.
    if (text && *text)
        title = PF_String::StringWithFormat("%s - %s", title.Buffer(), text);
    // The title is not set here but sent to the window as a kTitle message, which is what lets the
    // engine's thread call this method too.
    auto* message = new PF_Message(kTitle);
    message->Set("Title", title.Buffer());
    PF_CrossThreadMessages::Post(this, message, false);
}

// Waits for the engine while the main loop keeps turning: the engine may be
// waiting for the main thread to hand it the head of the queue.
void BatchExportWnd::StopRendering()
{
    // With no run going this returns at once, so CloseOK, OnClose and the destructor can each call
    // it without knowing whether another has done so.
    if (!fEngine.IsRunning())
        return;
    fEngine.RequestStop();
    if (sWaitingForTheStop)
        sWaitingForTheStop();
    while (!fEngine.HasEnded()) {
        // Handling events here means that other messages, even another request to close, can
        // arrive in the middle of this wait; CloseOK guards against that with fStoppingToClose.
        // Without a Qt application object the loop only polls.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // The short sleep keeps the loop from occupying a processor core, at the cost of noticing
        // the end up to about 5 milliseconds late.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joined only after the engine has ended. Joining earlier would block the main thread while
    // the engine might be waiting for it, and neither would go on.
    fEngine.Join();
}

bool BatchExportWnd::CloseOK()
{
    // A close asked for while the question is up (a quit from the desktop),
    // or while the run it stopped winds down, is the first close's to finish:
    // a second question, and a second wait inside the first, would close the
    // window under the first.
    if (!PF_Wnd::CloseOK() || fAskingToClose || fStoppingToClose)
        return false;
    // A paused run counts as well as a rendering one: everything except kIdle brings up the
    // question.
    if (fRenderState != kIdle) {
        // The window lock is not held across the question: the engine's
        // requests reach this thread while it is on screen.
        fAskingToClose = true;
        const int answer = PF_DoAlert(
            this, 1, ExportText("/Windows/BatchExport/RenderingInProgress=Rendering in progress."),
            ExportText("/Windows/BatchExport/AreYouSure=Are you sure you want to quit?"), nullptr,
            ExportText("/Strings/No=No"), ExportText("/Strings/Yes=Yes"), nullptr);
        fAskingToClose = false;
        // Only an answer of 1 goes on with the close; any other result leaves the window open and
        // the run untouched.
        if (answer != 1)
            return false;
    }
    // Hidden before the wait, so the window disappears at once even if the run takes a while to
    // wind down.
    Hide();
    // The run ends with the window: its end, whenever it comes, tells no
    // failures over a window that has gone.
    fEndedRun = fRunNumber;
    // Raised around the wait because StopRendering handles events, and a close arriving among them
    // has to be turned away at the top of this method.
    fStoppingToClose = true;
    StopRendering();
    fStoppingToClose = false;
    // The state is read again because events handled during the wait may already have changed it.
    // If it is not idle yet, the run's end is dealt with here: fEndedRun marks that run as
    // handled, so its own posted end can't be relied on to do it.
    if (fRenderState != kIdle)
        RunHasEnded();
    return true;
}

void BatchExportWnd::OnClose()
{
    // Covers a close that did not pass through CloseOK; after one that did, the run is already
    // over and this returns at once.
    StopRendering();
    // The timer goes before the base class closes the window, and its number is cleared so that it
    // is not killed twice.
    if (fRefreshTimer) {
        KillTimer(fRefreshTimer);
        fRefreshTimer = 0;
    }
    PF_Wnd::OnClose();
    if (fOnClosed)
        fOnClosed(this);
    if (fStandalone)
        QuitApplication();
}

void BatchExportWnd::QuitApplication()
{
    QuitExportApplication(sQuitApplication);
}

void BatchExportWnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    if (key == PF_Key::Delete || key == PF_Key::Backspace) {
        PF_View* focus = fLayer ? fLayer->FocusView() : nullptr;
        // The key removes a document when nothing has the focus, or when the list or the table
        // inside it does. With the focus elsewhere, as in a frame field, it falls through to the
        // base class and can still edit text.
        if (!focus || focus == fDocList || (fDocList && focus == fDocList->Table())) {
            // Sends the Remove button's own message, so key and button take the same path. The
            // return after it keeps the base class from handling the same key press again.
            SendMessage(kRemove);
            return;
        }
    }
    PF_Wnd::OnKeyDown(key, modifiers, rawKey);
}
