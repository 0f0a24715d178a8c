// BatchExportWnd: the message handler and the window's commands.
#include "batchexportwnd.h"
#include "exportapp.h"

#include "animwnd.h"
#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchitemrecord.h"
#include "batchlayer.h"
#include "exportformatmenu.h"
#include "exportpresetmenu.h"
#include "pf_alert.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_documentformat.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_smartalert.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "renderoptionsconfigsdlog.h"
#include "zavocommands.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"

#include <QCoreApplication>  // keeps the main loop turning while a stopped run winds down

#include <cstring>
#include <string>
#include <syslog.h>

namespace {

// Turns the window's incoming messages into edits of the export list, its render options and its
// output folder. HandleMessage sorts out the number ranges used by menus, Dispatch takes the
// single commands, and what neither knows goes to the owner or the system log. Adding, saving and
// choosing a folder run in two passes: a message without "path" opens a panel, whose answer
// returns under a command number with "path" set. Documents live in the parallel arrays fItemData,
// fItemCompNames and fItemCompIDs, filled up to fItemCount, and index i there is row i of
// fDocList. Row 0 is the document being rendered, so removing it during a run means stopping that
// run first.
constexpr PF_DocumentFormatType kProfileType = 5;

// Both ends count: a range from first to first + 9 holds ten numbers.
bool Within(int what, int first, int last)
{
    return what >= first && what <= last;
}

}  // namespace

// The order of the tests matters: range checks come before Dispatch, so a command number that
// falls inside a menu's range never reaches the switch.
void BatchExportWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // Tested before the layer check below, so a drop that arrives while the window is still being
    // built ends here and is not handed to the owner.
    if (what == PF_MessageId::kDroppedMessage && !fBuilt)
        return;
    // Without a layer the controls and lists used below are not touched; the title is the one
    // command that goes through.
    if (!fLayer && what != kTitle) {
        PassOn(message);
        return;
    }
    // A new format changes which presets are offered, so the preset menu is refilled before
    // SetExportFormat runs. A preset choice skips this and leaves the menu alone.
    if (Within(what, kFirstFormat, kLastFormat)) {
        fFormatMenu->UpdatePresetMenu(fPresetMenu);
        fPresetPopup->RedrawWidget();
    }
    if (Within(what, kFirstFormat, kLastFormat) || Within(what, kFirstPreset, kLastPreset)) {
        SetExportFormat();
        UpdateRenderOptions(false);
        return;
    }
    // This range has no upper end: each number from kFirstLayerComp up stops here, so a command
    // meant for the code below needs a smaller one.
    if (what == kAllLayerCompsItem || what >= kFirstLayerComp) {
        // With 4 items in the popup, kFirstLayerComp + 0 to + 3 are accepted and + 4 is passed on.
        // With an empty popup, kFirstLayerComp itself is dropped silently.
        if (what == kAllLayerCompsItem || what < kFirstLayerComp + fLayerCompPopup->Menu()->CountItems())
            UpdateRenderOptions(true);
        else if (what != kFirstLayerComp)
            PassOn(message);
        return;
    }
    // Ten slots: kFirstRecentProfile + 3 opens slot 3.
    if (Within(what, kFirstRecentProfile, kFirstRecentProfile + 9)) {
        OpenRecentProfile(what - kFirstRecentProfile);
        return;
    }
    Dispatch(message);
}

void BatchExportWnd::Dispatch(PF_Message* message)
{
    switch (message->fWhat) {
    case PF_MessageId::kRadioSiblingOff:
        return;
    case PF_MessageId::kQuit:
        // CloseOK is asked only for a standalone window. If it refuses, the message still goes to
        // an owner when there is one, which PassOn would not do for a standalone window.
        if (fStandalone && CloseOK()) {
            QuitApplication();
            return;
        }
        if (fOwner)
            fOwner->HandleMessage(message);
        else
            syslog(LOG_USER | LOG_NOTICE, "Unhandled batch renderer MSG_QUIT message");
        return;
    case kRefreshTimer:
        RefreshFromRender();
        return;
    case kAdd:
        AddFiles(message);
        return;
    case kOpenProfile:
        // Text still being typed in the frame fields is sent first, because loading a profile
        // lists new rows and refreshes the options panel.
        CommitFrameFields();
        HandleLoadExportProfile(message);
        return;
    case kClearRecentProfiles:
        fLayer->ClearRecentExportProfiles();
        return;
    case kSaveProfile:
        SaveProfile(message);
        return;
    case kOptionChanged:
        // True is passed where a control for an option or layer comp was changed, false where the
        // selection, the format or the list changed.
        UpdateRenderOptions(true);
        return;
    case kStart:
        StartPauseContinue();
        return;
    case kSelectionChanged:
        UpdateRenderOptions(false);
        UpdateLayerCompsMenu();
        return;
    case kRenderEnded:
        // With fRunNumber at 4, a message for run 3 is dropped, the first for run 4 is handled and
        // a second for run 4 is dropped. A message without "run" is handled whatever the numbers
        // are.
        if (message->HasKey("run")) {
            const int run = message->GetInt("run");
            if (run != fRunNumber || run == fEndedRun)
                return;  // an earlier run, or one whose end was told already
            // Noted before the alert in ReportFailures: messages still arrive while an alert is
            // up, and a repeated end for this run must find it marked.
            fEndedRun = run;
        }
        RunHasEnded();
        ReportFailures(message->GetString("failures"));
        return;
    case kDestination:
    case kSelectFolder:
        ChooseOutputFolder(message);
        return;
    case kDuplicate:
        Duplicate();
        return;
    case kEditConfigurations:
        EditConfigurations();
        return;
    case kApplyConfiguration:
        ApplyConfiguration(message);
        return;
    case kRemove:
        Remove();
        return;
    case kRemoveWithoutAsking:
        RemoveWithoutAsking();
        return;
    case kSplitByLayerComp:
        SplitByLayerComp();
        return;
    case kTitle:
        SetTitle(message->GetString("Title").Buffer());
        return;
    case kShowInFinder:
        ShowInFinder();
        return;
    case kContextRemove:
        // Sent on as the button's own command, so the context menu gets the same question during a
        // run.
        SendMessage(kRemove);
        return;
    case kContextDuplicate:
        SendMessage(kDuplicate);
        return;
    case kFirstRowLabel:
        // The text is kept even when the list is empty; only the row's label needs a row to exist.
        fTopRowText = message->GetString("Label");
        if (fDocList->CountItems() > 0) {
            fDocList->SetItemLabel(0, fTopRowText.Buffer());
            fDocList->RedrawWidget();
        }
        return;
    case kHeadRequest:
        HandHeadToEngine(message);
        return;
    case kHeadEnded:
        HeadHasEnded(message);
        return;
    case kProgress:
        ShowProgress(message);
        return;
    case MainCommand::kKarvexImportFailed:
        PF_DoAlert(nullptr, 1, ExportText("/Windows/BatchExport/KarvexNotFound1=Unable to import Karvex object."),
                   ExportText("/Windows/BatchExport/KarvexNotFound2=Karvex application either not found or serialized."),
                   ExportText("/Windows/BatchExport/KarvexNotFound3=Please use application preferences to locate the "
                              "Karvex application folder."),
                   ExportText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    default:
        PassOn(message);
        return;
    }
}

// One alert names every document that could not be exported.
void BatchExportWnd::ReportFailures(const PF_String& failures)
{
    // Cleared before the empty check, so a run without failures does not leave the names of the
    // run before it.
    fLastFailures.clear();
    if (failures.IsEmpty())
        return;
    // Splits at line feeds: "a\nb" gives "a" and "b". A line feed at the very end adds no empty
    // name, since the loop stops at the terminator, but two in a row give an empty one between
    // them.
    for (const char* start = failures.Buffer(); *start;) {
        const char* end = strchr(start, '\n');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        fLastFailures.emplace_back(std::string(start, length).c_str());
        start += end ? length + 1 : length;
    }
    PF_DoAlert(this, 1, ExportText("/Windows/BatchExport/SomeExportsFailed=Some documents could not be exported."),
               failures.Buffer(), nullptr, ExportText("/Strings/OK=OK"), nullptr, nullptr);
}

void BatchExportWnd::PassOn(PF_Message* message)
{
    // A standalone window logs the number even if it has an owner.
    if (!fStandalone && fOwner) {
        fOwner->HandleMessage(message);
        return;
    }
    syslog(LOG_USER | LOG_NOTICE, "Unhandled batch renderer message: %d", message->fWhat);
}

void BatchExportWnd::CommitFrameFields()
{
    // The fields may not exist yet; either both are sent or neither.
    if (!fStartFrameField || !fEndFrameField)
        return;
    fStartFrameField->SendMessageIfTextChanged();
    fEndFrameField->SendMessageIfTextChanged();
}

void BatchExportWnd::AddFiles(PF_Message* message)
{
    // First pass: the panel answers with kAdd again, this time with "path" set, and the work
    // continues below.
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(this, ExportText("/Windows/BatchExport/Add Files=Add Files"), this, kAdd,
                               "*.zavo;*.zavoproj;*.orvia;*.orviaproj;*.orva;*.zavobrush;*.dorv;*.glintreel;"
                               "*.orviaexport;*.zavoexport",
                               nullptr, nullptr, true);
        return;
    }
    PF_StringList paths;
    // Several files come as a nested message whose key names are the paths themselves; a single
    // file comes as a plain string.
    if (const PF_Message* several = message->GetMessage("path")) {
        for (int i = 0; i < several->CountKeys(); ++i)
            paths.Add(several->GetKeyName(i));
    } else {
        paths.Add(message->GetString("path").Buffer());
    }
    // Takes the same route as files dropped on the window, so profiles among them are opened and
    // unreadable documents reported. The point and flags are ignored there.
    OnFileDrop(paths, PF_Point(0, 0), 0);
}

void BatchExportWnd::Duplicate()
{
    const int row = SelectedRow();
    if (fItemCount < 1 || row < 0 || row >= fItemCount)
        return;
    PF_StringList paths;
    // Only the path is handed on. The document is read again and joins the end of the list with
    // its full frame range and the window's switches, not with the options set on the selected
    // row.
    paths.Add(fItemData[static_cast<size_t>(row)]->fDocPath.Buffer());
    OnFileDrop(paths, PF_Point(0, 0), 0);
}

// Only the head of a list whose run is not idle needs the question and the stop; any other row can
// go at once. The state is read before the alert, because the restart further down depends on what
// the run was doing when the command came.
void BatchExportWnd::Remove()
{
    const int state = fRenderState;
    if (SelectedRow() != 0 || state == kIdle) {
        SendMessage(kRemoveWithoutAsking);
        return;
    }
    // Its removal is under way already, a second press waiting for the same stop.
    if (fRemovingHead)
        return;
    const unsigned int asked = fHeadsRemoved;
    const int answer = PF_DoAlert(this, 1, ExportText("/Windows/BatchExport/RenderingInProgress=Rendering in progress."),
                                  ExportText("/Windows/BatchExport/Delete=Are you sure you want to delete?"), nullptr,
                                  ExportText("/Strings/No=No"), ExportText("/Strings/Yes=Yes"), nullptr);
    // The run goes on while the question is up, and until it has stopped: a
    // document finished meanwhile has left the list, and the answer about it
    // must not take the next one, which now heads the list, nor one listed
    // since: counted, not compared by address, which a new entry may reuse.
    const auto askedIsHead = [&] { return fItemCount > 0 && fHeadsRemoved == asked; };
    // Answer 1 is the second button, Yes. If fHeadsRemoved was 7 when asked and is 8 now, the
    // document in question has already left and the answer is dropped.
    if (answer != 1 || !askedIsHead())
        return;
    // Set around the stop because messages are still handled while the run winds down, and a
    // second Remove must find it.
    fRemovingHead = true;
    StopRendering();
    fRemovingHead = false;
    // A pause pressed while the run stopped is kept: nothing starts again.
    const bool restart = state == kRendering && fRenderState != kPaused;
    SetWindowTitle("");
    // Both texts belong to the old head; kept, they could label the document that moves up to row
    // 0.
    fTopRowPendingText = PF_String();
    fTopRowText = PF_String();
    EndStoppedRun();
    // Checked again: the head may have finished and left during the stop.
    if (askedIsHead()) {
        fDocList->SetSelItem(0, false, true);  // a click while the run stopped may have moved it
        // Sent ahead of kStart, so that the new run begins with the document after the removed
        // one.
        SendMessage(kRemoveWithoutAsking);
    }
    // A window closed while it asked starts no run that its closing would cut short.
    if (restart && fItemCount > 0 && !IsClosing())
        SendMessage(kStart);
}

void BatchExportWnd::RemoveWithoutAsking()
{
    // The row is looked up when the command is handled, not when it was sent, which is why Remove
    // selects row 0 first.
    const int row = SelectedRow();
    if (!fDocList || row < 0 || row >= fItemCount)
        return;
    // The data and the list row go together under one index; taking out just one would shift the
    // later rows against their records. The panel and comp menu are refreshed after both.
    DeleteItem(row);
    fDocList->RemoveRow(row);
    if (fItemCount == 0)
        fStartButton->Enable(false);
    UpdateRenderOptions(false);
    UpdateLayerCompsMenu();
}

// Turns one row into one row per layer comp. With row 2 and three comps, row 2 keeps comp 0, rows
// 3 and 4 get comps 1 and 2, and the former row 3 becomes row 5.
void BatchExportWnd::SplitByLayerComp()
{
    const int row = SelectedRow();
    if (row < 0 || row >= fItemCount || !fItemCompNames[static_cast<size_t>(row)])
        return;
    // Shared, not copied: all the rows made here point to the same name and ID lists.
    const std::shared_ptr<const PF_StringList> names = fItemCompNames[static_cast<size_t>(row)];
    const std::shared_ptr<const PF_StringList> ids = fItemCompIDs[static_cast<size_t>(row)];
    const int n = names->Count();
    if (n == 0)
        return;
    // This reference stays good through the inserts below, since the arrays hold pointers and
    // growing them moves the pointers, not the record.
    BatchItemRecord& first = *fItemData[static_cast<size_t>(row)];
    first.fOptions.exportLayerCompIndex = 0;
    fDocList->SetItemLabel(row, DocNameWithLayerComp(first.fDocPath.Name().Buffer(), row).Buffer());
    if (n >= 2) {
        // Makes the spare slots that the loop uses up. With 5 documents, room for 8 and n = 4, 9
        // slots are needed and the room doubles to 16.
        AddSpaceForItemData(n);
        // The new rows join the list together: reloaded for each one, a
        // document of thousands of comps would hold the window for long.
        fDocList->HoldRows(true);
        for (int k = 1; k < n; ++k) {
            const auto at = static_cast<long>(row + k);
            auto copy = std::make_unique<BatchItemRecord>();
            copy->fDocPath = first.fDocPath;
            copy->fOptions = first.fOptions;
            copy->fOptions.exportLayerCompIndex = k;
            copy->fDocFirstFrame = first.fDocFirstFrame;
            copy->fDocLastFrame = first.fDocLastFrame;
            fItemData.insert(fItemData.begin() + at, std::move(copy));
            fItemCompNames.insert(fItemCompNames.begin() + at, names);
            fItemCompIDs.insert(fItemCompIDs.begin() + at, ids);
            // Each insert is paired with dropping the last slot, so the arrays keep the size
            // fItemCapacity states. That slot must be a spare one, which the space reserved above
            // ensures.
            fItemData.pop_back();
            fItemCompNames.pop_back();
            fItemCompIDs.pop_back();
            // Raised before the label is made: ItemAt and CompNamesAt answer null for an index at
            // or past fItemCount.
            ++fItemCount;
            fDocList->InsertItem(DocNameWithLayerComp(first.fDocPath.BaseName().Buffer(), row + k).Buffer(), row + k,
                                 true);
        }
        fDocList->HoldRows(false);
        fDocList->Table()->NoteNumberOfRowsChanged(nullptr, false);
    }
    fDocList->SelectionMayChange();
    fDocList->SetSelItem(row, false, true);
    UpdateRenderOptions(false);
}

void BatchExportWnd::ShowInFinder()
{
    // Uses the context menu's row, which need not be the selected one, and checks it because it
    // may no longer be in the list.
    const int row = fDocList ? fDocList->fContextRow : -1;
    if (row < 0 || row >= fItemCount)
        return;
    const PF_Path& path = fItemData[static_cast<size_t>(row)]->fDocPath;
    if (path.IsEmpty())
        return;
    if (path.FileExists() && AnimWnd::sRevealResult) {
        AnimWnd::sRevealResult(path.Buffer());
        return;
    }
    PF_SmartAlert::QuickAlert(nullptr,
                              ExportText("/Windows/DocumentTab/DocumentNotRevealedBecauseFileNotFound=The document "
                                         "could not be revealed because the file was not found."),
                              1, nullptr, nullptr, nullptr);
}

// Handles three cases: a folder returned by the panel, a request to open the panel, and a switch
// back to exporting next to each project. The first and last reach the saving code at the end.
void BatchExportWnd::ChooseOutputFolder(PF_Message* message)
{
    if (message->HasKey("path")) {
        const PF_Path folder(message->GetString("path").Buffer());
        // A folder that cannot be written to changes nothing in the window. OK opens the panel
        // again, Cancel keeps the former choice.
        if (!sFolderIsWritable(folder)) {
            const int answer = PF_DoAlert(
                this, 1,
                ExportText("/Windows/BatchExport/TheFolderSelectedCannotBeUsed=The folder you selected cannot be used."),
                ExportText("/Windows/BatchExport/YouDoNotHavePermissionToWriteToThatFolder=You do not have the "
                           "required permission to write to that folder."),
                ExportText("/Windows/BatchExport/PleaseChooseAFolderYouCanAccess=Please choose a folder you have "
                           "permission to access."),
                ExportText("/Strings/OK=OK"), ExportText("/Strings/Cancel=Cancel"), nullptr);
            if (answer == 0)
                PF_App::ChooseFolderDialog(this, ExportText("/Windows/BatchExport/SelectExportFolder=Select Export Folder"),
                                           this, kDestination);
            return;
        }
        fToFolderRadio->Enable(true);
        fToFolderRadio->SetValue(true, true, false);
        fToProjectFolderRadio->SetValue(false, true, false);
        fOutputFolder = folder;
    } else if (fToFolderRadio->Value() || message->fWhat == kSelectFolder) {
        // With no folder chosen yet, the radio buttons go back to the project folder before the
        // panel opens, so cancelling it leaves them in step with the empty fOutputFolder.
        if (fOutputFolder.IsEmpty()) {
            fToProjectFolderRadio->SetValue(true, true, false);
            fToFolderRadio->SetValue(false, true, false);
        }
        PF_App::ChooseFolderDialog(this, ExportText("/Windows/BatchExport/SelectExportFolder=Select Export Folder"), this,
                                   kDestination);
        return;
    } else {
        // An empty path stands for the folder of each project, and is saved as the preference like
        // any other choice.
        fOutputFolder = PF_Path();
    }
    if (PF_App::gApp) {
        PF_App::gApp->fAppPrefs.SetSecurePath("BatchExportDir", fOutputFolder.Buffer(), nullptr, false, nullptr);
        (void)PF_App::gApp->SaveAppPrefs();
    }
    SetSelectedFolderLabel();
}

// The configuration chosen here is the default for new exporter items.
void BatchExportWnd::EditConfigurations()
{
    auto* dialog = new RenderOptionsConfigsDlog(this, true);
    (void)dialog->DoModal();
    // Reloaded whatever the dialog returned, and before the menus are built from the list. The
    // default index is checked afterwards, as the list may have become shorter.
    LoadRenderOptionsConfigPrefs();
    BuildRenderOptionsConfigsMenus();
    if (fDefaultConfigIndex < 0 || fDefaultConfigIndex >= static_cast<int>(fConfigs.size())) {
        fDefaultConfig.InitWithRenderOptions(nullptr, nullptr, nullptr, nullptr);
        fDefaultConfigIndex = -1;
    } else {
        // A copy, so later reloads of fConfigs do not change the default until this runs again.
        fDefaultConfig = *fConfigs[static_cast<size_t>(fDefaultConfigIndex)];
    }
    fConfigPopup->RedrawWidget();
    fRenderOptionsBox->RedrawWidget();
}

// The configuration chosen by its place in the menu: 1 the factory
// defaults, 3 and on the stored configurations in name order.
void BatchExportWnd::ApplyConfiguration(PF_Message* message)
{
    const int row = SelectedRow();
    const bool item = fItemCount > 0 && row >= 0 && row < fItemCount;
    // Without a valid selection the choice goes to the window's own options, whose switches
    // documents listed later take over.
    ZavoRenderOptions& target = item ? fItemData[static_cast<size_t>(row)]->fOptions : fRenderOptions;
    PF_Menu* menu = fConfigPopup->Menu();
    const int index = message->HasKey("index") ? message->GetInt("index") : menu->ChosenIndex();
    // Menu places below 3 all give the defaults; place 5 gives fConfigs[2]. A place past the
    // stored configurations changes no options, but the menu is still reset below.
    if (index < 3) {
        const RenderOptionsConfig defaults;
        defaults.ApplyToZavoRenderOptions(&target, false, nullptr, nullptr);
        target.exportLayerCompIndex = -1;
        target.outputFormat = ZavoExportFormat::FromString(ZavoGlobals::PreferredExportFormat.Buffer());
        // A preferred format that cannot be recognised falls back to PNG, so the target is not
        // left without a format.
        if (target.outputFormat.fType == EXPORT_FORMAT_NONE)
            target.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        fLayerCompCheck->SetValue(false, true, false);
    } else if (index - 3 < static_cast<int>(fConfigs.size())) {
        fConfigs[static_cast<size_t>(index - 3)]->ApplyToZavoRenderOptions(&target, false, nullptr, nullptr);
        // The window's own options belong to no document, so they cannot keep a layer comp number.
        if (!item)
            target.exportLayerCompIndex = -1;
    }
    // The check mark returns to the first entry: the menu applies a configuration but does not
    // show which was used last.
    for (int i = 0; i < menu->CountItems(); ++i)
        menu->ItemAt(i)->fChecked = i == 0;
    fConfigPopup->RedrawWidget();
    fRenderOptionsBox->RedrawWidget();
    UpdateRenderOptions(false);
}

void BatchExportWnd::SaveProfile(PF_Message* message)
{
    // Runs on both passes, so an edit in the frame fields reaches the options before they are
    // written.
    CommitFrameFields();
    if (!message->HasKey("path")) {
        PF_String name;
        PF_Path folder;
        // Suggests the name and folder of the last profile saved here, or a default name and no
        // folder.
        if (fProfile && !fProfile->fPath.IsEmpty()) {
            name = fProfile->fPath.Name();
            folder = fProfile->fPath.Parent();
        }
        if (name.IsEmpty())
            name = PF_String(ExportText("/Windows/BatchExport/ExportProfileBaseName=Export Profile")) +
                   PF_DocumentFormat::FileExtensionForType(kProfileType, true);
        PF_App::SaveFileDialog(this, ExportText("/Windows/BatchExport/SaveAs=Save As"), this, kSaveProfile, name.Buffer(),
                               folder.IsEmpty() ? nullptr : folder.Buffer());
        return;
    }
    // Built apart from fProfile, which is replaced only after the file has been written; a failed
    // save keeps the former profile.
    auto profile = std::make_unique<BatchExportProfile>();
    profile->fPath = PF_DocumentFormat::CorrectPathForType(message->GetString("path").Buffer(), kProfileType);
    if (!profile->fPath.IsEmpty() && profile->fPath.Extension().IsEmpty())
        profile->fPath.AddExtension(PF_DocumentFormat::FileExtensionForType(kProfileType, false).Buffer());
    profile->fExportDir = fOutputFolder;
    // Counts to fItemCount, not to the array size: the slots beyond are spare and hold no record.
    for (int i = 0; i < fItemCount; ++i) {
        const BatchItemRecord& record = *fItemData[static_cast<size_t>(i)];
        auto item = std::make_unique<ItemRenderOptions>();
        item->fDocPath = record.fDocPath;
        // The comp names and IDs go along so that the comp can be looked up among the document's
        // comps when the profile is opened.
        item->fConfig.InitWithRenderOptions(&record.fOptions, &record.fDocPath, fItemCompNames[static_cast<size_t>(i)].get(),
                                            fItemCompIDs[static_cast<size_t>(i)].get());
        profile->fItems.push_back(std::move(item));
    }
    // An empty path is not written at all and ends in the same alert as a failed write.
    if (profile->fPath.IsEmpty() || !profile->Write()) {
        PF_SmartAlert::QuickAlert(
            this, ExportText("/Windows/BatchExport/CantSaveExportProfile=A disk error prevented saving the export profile!"),
            1, nullptr, nullptr, nullptr);
        return;
    }
    fProfile = std::move(profile);
    fLayer->AddItemToRecentExportProfiles(fProfile->fPath);
    fLayer->UpdateRecentProfilesMenu();
}

void BatchExportWnd::OpenRecentProfile(int slot)
{
    CommitFrameFields();
    const PF_Path& path = fLayer->fRecentProfiles[static_cast<size_t>(slot)];
    // A slot that holds no profile is ignored.
    if (path.IsEmpty())
        return;
    // Built like the open panel's answer, so a recent profile loads by the same code. The call is
    // direct because the message lives on the stack and must outlast its handling.
    PF_Message open(kOpenProfile);
    open.Set("path", path.Buffer());
    HandleLoadExportProfile(&open);
}
