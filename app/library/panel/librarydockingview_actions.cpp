// LibraryDockingView: the commands, what each entry allows, the buttons and
// the Actions menu, and the file operations on entries.
#include "librarydockingview.h"

#include "apptext.h"
#include "librarycontentview.h"
#include "libraryfileactions.h"
#include "librarypreview.h"
#include "librarythumbnailreader.h"
#include "modalprogressrun.h"
#include "pf_app.h"
#include "librarylocations.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_cache.h"
#include "pf_deletionwatch.h"
#include "pf_documentformat.h"
#include "pf_imageio.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_popupmenu.h"
#include "pf_smartalert.h"
#include "pf_table.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavownd.h"
#include "zavosqlitedatabaseagent.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

// Carries out the library panel's commands on the selected entries: adding, opening, renaming,
// duplicating, importing, exporting and trashing. HandleMessage sends a command to its method, and
// the predicates named Can... decide both what the buttons and the Actions menu offer and what a
// command accepts when it runs. Listings can replace LibraryItem objects while a dialog is up, so
// commands that ask or wait hold entries by path and look them up again afterwards. A
// PF_DeletionWatch tells them whether the panel itself outlived the dialog. File changes made here
// are marked with the path notifier around the work, and then the shown folder, the thumbnail
// cache and the thumbnail reader are brought up to date.
std::function<void(PF_Wnd*, ZavoDoc*, const char*, bool)> LibraryDockingView::sExportStyles =
    [](PF_Wnd* owner, ZavoDoc* doc, const char* path, bool all) {
        // An owner that is null or not a ZavoWnd exports nothing. The window takes two opposite
        // flags: all = true is passed on as false, true.
        if (auto* window = dynamic_cast<ZavoWnd*>(owner))
            window->HandleExportStylesToDocument(doc, path, !all, all);
    };

namespace {

// IsDocument asks for this type and CanLaunchDocument for any other, so a file can be offered Open
// Project or Open With Default Application, but not both.
constexpr const char* kDocumentType = "application/x-vnd.pf_zavodoc";

bool ExistsAsFile(const PF_Path& path)
{
    // An empty path is answered here, before the file system is asked.
    return !path.IsEmpty() && path.FileExists();
}

// Kinds that stand for a place holding other entries. An open document counts too, so a caller
// that needs a real directory must also ask LibraryFileActions::IsFolder of the path.
bool IsContainerKind(int kind)
{
    return kind == LibraryItem::LIBITEM_ROOT || kind == LibraryItem::LIBITEM_FOLDER ||
           kind == LibraryItem::LIBITEM_OPEN_DOCUMENT;
}

bool IsDocument(const LibraryItem* item)
{
    return ExistsAsFile(item->fPath) && item->fPath.Type() == PF_String(kDocumentType);
}

// Puts the value in place of the first %s as plain text, not through printf, so a percent sign in
// a file name does no harm and a translation without %s comes back unchanged. "Show in %s" with
// "File Manager" gives "Show in File Manager".
std::string Formatted(const char* format, const std::string& value)
{
    std::string text = format;
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

uint32_t ModTime(const PF_Path& path)
{
    // stat follows symbolic links, so a link reports its target's time. A path that cannot be read
    // gives 0.
    struct stat status;
    return stat(path.Buffer(), &status) == 0 ? LibraryItem::ModTimeOf(status.st_mtime) : 0;
}

// The descendants' paths follow their folder's new path.
void HandleParentNameChange(LibraryItem* folder, PF_Cache& cache)
{
    if (!folder->ChildList())
        return;
    for (const auto& child : *folder->ChildList()) {
        // The cache knows the child by its old path, so it must be told before fPath is
        // overwritten two steps below.
        cache.Refresh(child->fPath.Buffer());
        // Only the last name of the child is kept: with the folder now at /lib/New, a child at
        // /lib/Old/a.png becomes /lib/New/a.png.
        PF_Path moved = folder->fPath;
        moved.Append(child->fPath.Name().Buffer());
        child->fPath = moved;
        // The child's own path is already the new one here, which the next level needs to build
        // on. Going down first would hand the old path to the grandchildren.
        if (IsContainerKind(child->fType))
            HandleParentNameChange(child.get(), cache);
    }
}

// Asked of the selection as it is now, as the export of the selected layers' styles asks it.
bool SelectedLayersUseStyles(ZavoDoc& doc)
{
    const int selected = doc.CountSelectedLayers(nullptr);
    for (int i = 0; i < selected; ++i) {
        // A null layer would ask about the whole document.
        if (ZavoLayer* layer = doc.GetSelectedLayer(i); layer && doc.IsStyleUsed(nullptr, layer))
            return true;
    }
    // An empty selection also ends here, and ImportStyles then proposes exporting all styles.
    return false;
}

}  // namespace

// Every case returns, so only messages not named here reach PF_DockingView. Most commands carry no
// entry with them: the method that runs reads the selection at that moment and checks again what
// it allows.
void LibraryDockingView::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case AppMessage::kRefreshPanels:
        return;  // the panel redraws through its own notices; the window sent this one
    case kAddToDocument:
        AddToCurrentDocument();
        return;
    case kNewFolder:
        NewFolder();
        return;
    case kMoveToTrash:
        MoveToTrash();
        return;
    case kDuplicate:
        Duplicate();
        return;
    case kSetThumbnail:
        // This command comes in twice. From the menu it has no path and opens the file dialog,
        // which is given this panel and the same command for its answer; the second time the path
        // is there and the image is set.
        if (message->HasKey("path")) {
            SetCustomThumbnail(message->GetString("path").Buffer());
        } else if (CanSetThumbnail(SelectedItem())) {
            // Patterns are joined by semicolons: the formats the image reader lists, followed by
            // four more extensions.
            const std::string types = std::string(PF_ImageIo::_ReadFormatList.Buffer()) + ";*.tif;*.tiff;*.exr;*.psd";
            PF_App::OpenFileDialog(AlertWindow(), AppText("/Windows/Library/SelectThumbnailImage=Select Thumbnail Image"),
                                   this, kSetThumbnail, types.c_str(), nullptr, nullptr, false);
        }
        return;
    case kRemoveThumbnail:
        RemoveCustomThumbnail();
        return;
    case kImportStyles:
        ImportStyles();
        return;
    case kImportActions:
        ImportSelectedActions();
        return;
    case kImportLayers:
        (void)ImportCurrentLayer();
        return;
    case kImportDocument:
        (void)ImportCurrentDocument();
        return;
    case kConvertFormat:
        (void)ConvertToCurrentFormat();
        return;
    case kCancelJob:
        CancelJob();
        return;
    case kRenderLayer:
        RenderLayerThumbnail(*message);
        return;
    case kToExporterQueue:
    case kToExporter:
        // Both exporter commands collect the same paths; the number is passed on because it
        // decides which message the main window gets.
        HandToExporter(message->fWhat);
        return;
    case kJobDone:
        FinishJob(*message);
        return;
    case kOpenProject:
    case kOpenAsTemplate:
        OpenSelectedDocuments(message->fWhat == kOpenAsTemplate);
        return;
    case kOpenWithDefaultApp:
        for (LibraryItem* item : SelectedItems()) {
            // Calling an empty std::function throws, so the hook is tested along with the entry.
            if (CanLaunchDocument(item) && sOpenWithDefaultApp)
                (void)sOpenWithDefaultApp(item->fPath.Buffer());  // a failure is not reported
        }
        return;
    case kShowInFileManager:
        for (LibraryItem* item : SelectedItems()) {
            // One beep for each entry that could be shown but was not, whether the hook is unset
            // or reports failure. Entries that do not allow it are passed over silently.
            if (CanShowInFileSystem(item) && !(sRevealInFileManager && sRevealInFileManager(item->fPath.Buffer())))
                PF_Beep();
        }
        return;
    case kPlayAudio:
        if (message->HasKey("path"))
            PlayAudioFile(PF_Path(message->GetString("path").Buffer()));
        return;
    case kSoundDecoded:
        PlayDecodedSound(message->GetInt("request"));
        return;
    case MainCommand::kPlayStop:
        GiveWayToPlayback();  // the timer stops at its next tick
        return;
    case kAudioTick:
        AudioTick();
        return;
    case AppNotice::kDocumentChanged:
        // Under another kind of owner fDoc keeps its earlier value. The controls are updated in
        // either case, since importing and adding both depend on fDoc.
        if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
            fDoc = window->CurrentDocument();
        UpdateControls();
        return;
    default:
        PF_DockingView::HandleMessage(message);
    }
}

// What an entry allows.

bool LibraryDockingView::CanOpenDocument(const LibraryItem* item)
{
    // Read-only entries are refused here but not by CanOpenDocumentAsTemplate, so a read-only
    // document offers Open Project As Template and Add To Exporter without Open Project.
    return item && !item->fReadOnly && item->fType != LibraryItem::LIBITEM_OPEN_DOCUMENT && IsDocument(item);
}

bool LibraryDockingView::CanOpenDocumentAsTemplate(const LibraryItem* item)
{
    return item && IsDocument(item);
}

// The counterpart of CanOpenDocument for files that are not documents of this application. The
// file must exist, since its type is asked of the path.
bool LibraryDockingView::CanLaunchDocument(const LibraryItem* item)
{
    return item && !item->fReadOnly && item->fType != LibraryItem::LIBITEM_OPEN_DOCUMENT &&
           ExistsAsFile(item->fPath) && item->fPath.Type() != PF_String(kDocumentType);
}

bool LibraryDockingView::CanSetThumbnail(const LibraryItem* item) const
{
    // The null test comes first because the callers pass SelectedItem() unchecked. Containers are
    // refused: a custom thumbnail belongs to a single existing file.
    return item && fContentView->IsLibraryPageShowing() && !IsContainerKind(item->fType) && !item->fReadOnly &&
           ExistsAsFile(item->fPath);
}

bool LibraryDockingView::HasCustomThumbnail(const LibraryItem* item) const
{
    // CanSetThumbnail has to be asked first, as it also rules out a null item before its path is
    // read.
    return CanSetThumbnail(item) && ExistsAsFile(LibraryFileActions::CustomThumbnail(item->fPath));
}

bool LibraryDockingView::CanMoveToTrash(const LibraryItem* item) const
{
    // Folders may go to the Trash, so IsContainerKind cannot be used here; roots and open
    // documents are excluded by name. Whether the path still exists is not asked: MoveToTrash
    // finds that out for each entry in turn.
    return item && fContentView->IsLibraryPageShowing() && item->fType != LibraryItem::LIBITEM_OPEN_DOCUMENT &&
           item->fType != LibraryItem::LIBITEM_ROOT && !item->fReadOnly && !item->fPath.IsEmpty();
}

bool LibraryDockingView::CanImportToLibrary(const LibraryItem* item) const
{
    // Search results are refused because they have no parent folder to import into. A document is
    // required for every import, the actions included, and ImportStyles relies on this when it
    // uses fDoc without a test of its own.
    if (!item || fContentView->IsShowingSearchResults() || !fContentView->IsLibraryPageShowing() ||
        item->fReadOnly || item->fPath.IsEmpty() || !fDoc)
        return false;
    // The cast only fits TargetFolder's signature, which gives other callers a folder they may
    // change. Nothing is changed through it here.
    const LibraryItem* folder = TargetFolder(const_cast<LibraryItem*>(item));
    return folder && LibraryFileActions::IsFolder(folder->fPath);
}

bool LibraryDockingView::CanAddToDoc(const LibraryItem* item) const
{
    // Read-only entries are accepted, since adding hands over the path and leaves the library
    // entry as it is.
    return item && item->fType != LibraryItem::LIBITEM_OPEN_DOCUMENT && fDoc && ExistsAsFile(item->fPath);
}

// The folder that new files go into: a container itself, otherwise the entry's parent. With
// /lib/A/clip.mov selected that is /lib/A. The result is null for no selection and for an entry
// without a parent, so callers must test it.
LibraryItem* LibraryDockingView::TargetFolder(LibraryItem* item)
{
    if (!item)
        return nullptr;
    return IsContainerKind(item->fType) ? item : item->fParent;
}

std::vector<LibraryDockingView::OfferedAction> LibraryDockingView::ActionsFor(const LibraryItem* item) const
{
    // The table below keeps a bare pointer into this string, so it has to live until the offered
    // rows have been copied out.
    const std::string showIn =
        Formatted(AppText("/Windows/Library/ShowIn=Show in %s"), AppText("/Strings/Finder=File Manager"));
    // One row for each action, in the order the menu shows them. All the conditions are worked out
    // on each call, and item may be null. In the last row the order of the tests matters:
    // IsOlderFormat is asked only about an entry CanOpenDocument has accepted, hence an existing
    // document.
    const struct {
        const char* text;
        int command;
        bool offered;
    } kItems[] = {
        {AppText("/Windows/Library/OpenProject=Open Project"), kOpenProject, CanOpenDocument(item)},
        {AppText("/Windows/Library/OpenProjectAsTemplate=Open Project As Template"), kOpenAsTemplate,
         CanOpenDocumentAsTemplate(item)},
        {AppText("/Windows/Library/AddToExporter=Add To Exporter"), kToExporter, CanOpenDocumentAsTemplate(item)},
        {showIn.c_str(), kShowInFileManager, CanShowInFileSystem(item)},
        {AppText("/Windows/Library/OpenWithDefaultApplication=Open With Default Application"), kOpenWithDefaultApp,
         CanLaunchDocument(item)},
        {AppText("/Windows/Library/SetThumbnailImage=Set Thumbnail Image..."), kSetThumbnail, CanSetThumbnail(item)},
        {AppText("/Windows/Library/RemoveCustomThumbnailImage=Remove Custom Thumbnail Image"), kRemoveThumbnail,
         HasCustomThumbnail(item)},
        {AppText("/Windows/Library/Duplicate=Duplicate"), kDuplicate, CanDuplicate(item)},
        {AppText("/Windows/Library/ImportSelectedLayers=Import Selected Layers..."), kImportLayers,
         CanImportToLibrary(item) && item && IsContainerKind(item->fType)},
        {AppText("/Windows/Library/ImportCurrentDocument=Import Current Document"), kImportDocument,
         CanImportToLibrary(item)},
        {AppText("/Windows/Library/ImportStyles=Import Styles..."), kImportStyles, CanImportToLibrary(item)},
        {AppText("/Windows/Library/ImportSelectedActions=Import Selected Actions"), kImportActions,
         CanImportToLibrary(item) && HasActionsToExport()},
        {AppText("/Windows/Library/ConvertToCurrentDocumentFormat=Convert To Current Document Format"),
         kConvertFormat, !fContentView->IsShowingSearchResults() && CanOpenDocument(item) && IsOlderFormat(item)},
    };
    std::vector<OfferedAction> offered;
    for (const auto& entry : kItems) {
        if (entry.offered)
            offered.push_back({entry.text, entry.command});
    }
    return offered;
}

// Brings the buttons and the Actions menu in line with the selection, the shown page and fDoc. It
// must be called after a change to any of these or to a custom thumbnail, because the menu is
// built here and not when it opens.
void LibraryDockingView::UpdateControls()
{
    LibraryItem* item = SelectedItem();
    fImportButton->Enable(CanImportToLibrary(item));
    fAddButton->Enable(CanAddToDoc(item));
    fTrashButton->Enable(CanMoveToTrash(item));
    // Asks less than NewFolder does: whether the target is a real directory is left to the
    // command, which returns quietly if it is not.
    fNewFolderButton->Enable(fContentView->IsLibraryPageShowing() && !fContentView->IsShowingSearchResults() &&
                             item && !item->fReadOnly);
    // The menu is filled anew each time; without emptying it first the actions of the earlier
    // selection would stay.
    fActionsMenu->RemoveAllItems();
    for (const OfferedAction& action : ActionsFor(item)) {
        // The layer import is the import button's and the context menu's.
        if (action.command != kImportLayers)
            fActionsMenu->AddItem(action.text.c_str(), 0, action.command, 0, "")->fEnabled = true;
    }
    // With no action on offer the popup is disabled rather than opening an empty menu. An entry
    // that allows only the layer import also ends up here, as that action was left out above.
    fActionsPopup->Enable(fActionsMenu->CountItems() > 0);
    if (PF_Layer* layer = Layer()) {
        layer->InitBackground();
        // The area is given in the layer's own coordinates, so the frame is moved to the origin: a
        // frame from (40, 10) to (240, 60) refreshes (0, 0, 200, 50).
        layer->Refresh(PF_Rect(0, 0, layer->Frame().right - layer->Frame().left, layer->Frame().bottom - layer->Frame().top));
    }
}

// Commands.

void LibraryDockingView::AddToCurrentDocument()
{
    // Adding is passed to the main window as if the files had been dropped on it, so both take the
    // same route from there.
    PF_Message add(MainCommand::kFilesDropped);
    int count = 0;
    for (LibraryItem* item : SelectedItems()) {
        // The count grows only for accepted entries, so the keys have no gaps: with three selected
        // and the second refused, the message holds paths1 and paths2.
        if (CanAddToDoc(item))
            add.Set(("paths" + std::to_string(++count)).c_str(), item->fPath.Buffer());
    }
    if (count > 0 && PF_App::gApp && PF_App::gApp->MainWnd())
        PF_App::gApp->MainWnd()->HandleMessage(&add);
}

void LibraryDockingView::OpenInMainWindow(const char* path, bool asTemplate)
{
    // Without an application, or with a main window of another kind, nothing is opened and nothing
    // is reported.
    if (auto* window = PF_App::gApp ? dynamic_cast<ZavoWnd*>(PF_App::gApp->MainWnd()) : nullptr)
        window->OnFileOpen(path, asTemplate);
}

void LibraryDockingView::OpenSelectedDocuments(bool asTemplate)
{
    // Opening one may ask questions, during which listings merge and the
    // open documents' entries are made anew: the paths are taken first.
    std::vector<std::string> paths;
    for (LibraryItem* item : SelectedItems()) {
        if (asTemplate ? CanOpenDocumentAsTemplate(item) : CanOpenDocument(item))
            paths.emplace_back(item->fPath.Buffer());
    }
    for (const std::string& path : paths) {
        if (sOpenDocument)
            sOpenDocument(path.c_str(), asTemplate);
    }
}

// Renames on disk first and then makes the panel follow. A false result means the panel's records
// were left as they were. On success the old path has to be replaced everywhere it serves as a
// key: cache, reader, history, model and disclosed folders.
bool LibraryDockingView::RenameItem(LibraryItem* item, const char* newName, bool alreadyRenamed)
{
    if (!item || !newName)
        return false;
    // A copy, because item->fPath is overwritten below while the old path is still needed
    // afterwards.
    const PF_Path old = item->fPath;
    // The folder of a document goes along unless it is a root or read-only.
    const bool folderProtected = !item->fParent || item->fParent->fReadOnly ||
                                 item->fParent->fType != LibraryItem::LIBITEM_FOLDER;
    const LibraryFileActions::Renamed renamed = LibraryFileActions::Rename(old, newName, alreadyRenamed,
                                                                           folderProtected);
    if (!renamed.fDone)
        return false;
    fThumbnailCache->Refresh(old.Buffer());
    fThumbnailReader->Forget(old.Buffer());
    // The history holds places by path: those in a renamed folder follow it.
    LibraryContentModel& model = fContentView->Model();
    if (!renamed.fFolder.IsEmpty() && item->fParent) {
        LibraryItem* folder = item->fParent;
        fThumbnailCache->Refresh(folder->fPath.Buffer());
        fThumbnailReader->Forget(folder->fPath.Buffer());
        // The history is moved while folder->fPath still holds the old path, which is the first
        // argument.
        model.MoveLocations(folder->fPath.Buffer(), renamed.fFolder.Buffer());
        // Kept for the two calls that need the old path after folder->fPath has been replaced.
        const PF_Path oldFolder = folder->fPath;
        folder->fPath = renamed.fFolder;
        // ModTime reads the disk, so it can be asked only once fPath names the renamed folder.
        folder->fModTime = ModTime(folder->fPath);
        HandleParentNameChange(folder, *fThumbnailCache);
        model.FolderRenamed(oldFolder.Buffer(), *folder);
        MoveDisclosedPaths(oldFolder.Buffer(), folder->fPath.Buffer());
    }
    // If the folder went along, the walk over its children has already given this entry the new
    // folder with its old name. This sets the final path: with fFolder /lib/New and fPath
    // /lib/New/New.x, an entry at /lib/Old/Old.x passes through /lib/New/Old.x.
    item->fPath = renamed.fPath;
    item->fModTime = ModTime(item->fPath);
    item->fKind = "";  // a new extension may make it another kind
    // A renamed container takes its descendants with it, in the same order as for the parent
    // folder above: history first, then the children's paths, then the model and the disclosed
    // folders.
    if (IsContainerKind(item->fType)) {
        model.MoveLocations(old.Buffer(), item->fPath.Buffer());
        HandleParentNameChange(item, *fThumbnailCache);
        model.FolderRenamed(old.Buffer(), *item);
        MoveDisclosedPaths(old.Buffer(), item->fPath.Buffer());
    }
    return true;
}

void LibraryDockingView::Duplicate()
{
    // By path: a listing merged while a copy runs or a failure is told replaces the entries.
    std::vector<ChosenEntry> chosen;
    for (LibraryItem* item : SelectedItems()) {
        // An entry without a parent, such as a search result, is stored with an empty folder.
        if (CanDuplicate(item))
            chosen.push_back({item->fPath.Buffer(), item->fParent ? item->fParent->fPath.Buffer() : ""});
    }
    std::vector<std::string> folders;
    const std::string copyWord = AppText("/Windows/Library/Copy=Copy");
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    for (const ChosenEntry& entry : chosen) {
        const PF_Path file(entry.fPath.c_str());
        // A film of gigabytes takes long to copy: a worker copies it while the window waits behind a progress dialog.
        PF_Path copy;
        // The dialog shows the path the copy is expected to get, which is worked out before the
        // copying starts.
        ModalProgressRun::RunWriteBehindDialog(AlertWindow(), AppText("/Windows/Library/Duplicating=Duplicating"),
                                               LibraryFileActions::DuplicatePath(file, copyWord.c_str()).Buffer(),
                                               [&] {
                                                   // The worker stores its result through the
                                                   // reference, and copy is read only after the run has
                                                   // returned. An empty path stands for failure; the 0
                                                   // returned here says nothing about it.
                                                   copy = LibraryFileActions::Duplicate(file, copyWord.c_str());
                                                   return 0;
                                               });
        // This has to come before any use of a member: the panel may have been closed while the
        // dialog was up.
        if (self.Gone())
            return;
        if (copy.IsEmpty()) {
            PF_SmartAlert::QuickAlert(
                AlertWindow(),
                Formatted(AppText("/Windows/Library/FailedDuplicatingItem=A system error prevented duplicating the "
                                  "item %s."),
                          file.Name().Buffer())
                    .c_str(),
                PF_ALERT_WARNING, nullptr, nullptr, nullptr);
            if (self.Gone())
                return;
            // The first failure ends the copying, but the folders of copies already made are still
            // refreshed below.
            break;
        }
        // Each folder is noted once, so ten files duplicated in one folder cause one refresh.
        // Search results bring no folder and cause none.
        if (!entry.fFolder.empty() && std::find(folders.begin(), folders.end(), entry.fFolder) == folders.end())
            folders.push_back(entry.fFolder);
    }
    for (const std::string& folder : folders)
        RefreshShownFolder(PF_Path(folder.c_str()));
}

// Looks the folder up by its path in the tree as it is now. A folder that is not in the tree is
// passed over, so callers need not check whether it is still listed.
void LibraryDockingView::RefreshShownFolder(const PF_Path& folder)
{
    if (LibraryItem* shown = LibraryContentModel::LibraryItemWithPath(folder, &fContentView->Model().Roots()))
        fContentView->RefreshDir(shown);
}

void LibraryDockingView::NewFolder()
{
    LibraryItem* item = SelectedItem();
    // The tests of the button are repeated because the selection or the page may be different by
    // the time the command runs.
    if (!item || item->fReadOnly || !fContentView->IsLibraryPageShowing() || fContentView->IsShowingSearchResults())
        return;
    const LibraryItem* folder = TargetFolder(item);
    if (!folder || !LibraryFileActions::IsFolder(folder->fPath))
        return;
    // The questions below let a listing replace the entry: it is held by its path.
    const PF_Path folderPath = folder->fPath;
    // A floating panel stays usable while its questions are up, and may be closed meanwhile.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    // Asks again after an unusable or taken name. It ends when the user cancels, the panel is
    // closed, or mkdir has been tried once, whatever its outcome.
    for (;;) {
        PF_SmartAlert ask;
        ask.fMessageText = AppText("/Windows/Library/NewFolderPrompt=New folder:");
        ask.fButton2 = AppText("/Strings/Cancel=Cancel");
        ask.fHasTextField = true;
        ask.fTextFieldWidth = 256;
        ask.fEnteredText = AppText("/Windows/Library/NewFolder=New Folder");
        ask.fBeep = false;
        // Buttons are numbered from 0, so 0 is the confirming button here. The watch is asked
        // after DoAlert has returned, since the panel can go away only while the alert is up.
        if (ask.DoAlert(AlertWindow()) != 0 || self.Gone())
            return;
        const std::string typed = LibraryLocations::CleanName(ask.fEnteredText.Buffer());
        // Tested after cleaning, which may leave nothing of what was typed. The names "." and ".."
        // would mean the folder itself and its parent.
        if (typed.empty() || typed == "." || typed == "..") {
            PF_Beep();
            continue;
        }
        const std::string name = LibraryFileActions::ShownName(typed);
        // Built anew on each turn: Append changes the path, and a second try on the same object
        // would end up below the first name.
        PF_Path path = folderPath;
        path.Append(name.c_str());
        // Only a folder of that name, or the library's data folder's name, asks
        // for another; a file there makes the folder fail below.
        if (LibraryFileActions::IsFolder(path) || LibraryFileActions::IsDataFolderPath(path)) {
            PF_SmartAlert::QuickAlert(AlertWindow(),
                                      AppText("/Windows/Library/FolderAlreadyExists=A folder already exists with that "
                                              "name."),
                                      0, nullptr, nullptr, nullptr);
            if (self.Gone())
                return;
            continue;
        }
        // Marks the change as the application's own. The mark is taken off right after mkdir,
        // before the result is looked at, so a failure cannot leave it behind.
        PF_PathModifiedNotifier::sharedNotifier()->AddPathAppModified(folderPath.Buffer());
        // Made with the process umask: a new folder is never open to others.
        const bool made = mkdir(path.Buffer(), 0755) == 0;
        PF_PathModifiedNotifier::sharedNotifier()->RemovePathAppModified(folderPath.Buffer());
        if (made)
            RefreshShownFolder(folderPath);
        else
            PF_SmartAlert::QuickAlert(AlertWindow(),
                                      AppText("/Windows/Library/FailedCreatingNewFolder=A system error prevented "
                                              "creating the new folder."),
                                      0, nullptr, nullptr, nullptr);
        return;
    }
}

void LibraryDockingView::SetCustomThumbnail(const char* imagePath)
{
    const LibraryItem* chosen = SelectedItem();
    // Asked again because the file dialog lies between the menu command and this call, and the
    // selection may have changed while it was open.
    if (!CanSetThumbnail(chosen) || !imagePath)
        return;
    // A picture of many megapixels takes seconds to read: a worker reads it
    // while the window waits behind a progress dialog, and a listing may
    // replace the entry meanwhile: it is held by its path.
    const PF_Path itemPath = chosen->fPath;
    // Copied so that the worker and the alert after it do not depend on the caller's buffer.
    const std::string file = imagePath;
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    PF_BaseImage image;
    int read = 0;
    ModalProgressRun::RunBehindDialog(AlertWindow(), AppText("/Windows/Library/ReadingThumbnail=Reading Thumbnail Image"),
                                      file.c_str(), [&] {
                                          // The reader's result comes out through read, where
                                          // anything but 0 is a failure. The function's own return
                                          // value is 0 in both cases.
                                          read = PF_ImageIo::LoadImage(file.c_str(), &image, 128, false);
                                          return 0;
                                      });
    if (self.Gone())
        return;
    if (read != 0) {
        PF_SmartAlert::QuickAlert(
            AlertWindow(),
            Formatted(AppText("/Windows/Library/CouldNotReadThumbnail=The image %s could not be read due to a system "
                              "error."),
                      PF_Path(file.c_str()).DisplayName().Buffer())
                .c_str(),
            0, nullptr, nullptr, nullptr);
        return;
    }
    const PF_Path thumbnail = LibraryFileActions::CustomThumbnail(itemPath);
    // Two folder levels may be absent and mkdir makes one at a time, so the outer one comes first.
    // A level that exists already is accepted by IsFolder, as mkdir would fail on it.
    const PF_Path folder = thumbnail.Parent();
    // Made with the process umask, never open to others.
    const bool madeFolders = (LibraryFileActions::IsFolder(folder.Parent()) || mkdir(folder.Parent().Buffer(), 0755) == 0) &&
                             (LibraryFileActions::IsFolder(folder) || mkdir(folder.Buffer(), 0755) == 0);
    // The image is written whole beside the old thumbnail before it replaces it.
    if (!madeFolders || PF_ImageIo::SaveImage(thumbnail.Buffer(), &image) != 0) {
        PF_SmartAlert::QuickAlert(AlertWindow(),
                                  AppText("/Windows/Library/CouldNotUpdateThumbnail=The thumbnail image could not be "
                                          "updated due to system error."),
                                  0, nullptr, nullptr, nullptr);
        return;
    }
    // Both hold the thumbnail under the entry's path, not under that of the thumbnail file.
    // Without this the picture from before would go on being shown.
    fThumbnailCache->Refresh(itemPath.Buffer());
    fThumbnailReader->Forget(itemPath.Buffer());
    // Another entry may have been selected during the reading. The preview is updated only if it
    // still shows the one whose thumbnail changed.
    if (LibraryItem* item = SelectedItem(); item && item->fPath == itemPath)
        fPreview->UpdateDisplay(item, true);
    UpdateControls();
    fContentView->Table()->Redraw();
}

void LibraryDockingView::RemoveCustomThumbnail()
{
    LibraryItem* item = SelectedItem();
    if (!HasCustomThumbnail(item))
        return;
    // If the file cannot be deleted, the method leaves before the cache and the preview are
    // touched, so they go on showing the thumbnail that is still there.
    if (!LibraryFileActions::CustomThumbnail(item->fPath).DeleteFile()) {
        PF_SmartAlert::QuickAlert(
            AlertWindow(),
            Formatted(AppText("/Windows/Library/CouldNotRemoveThumbnail=The custom thumbnail for %s could not be "
                              "removed due to a system error."),
                      GetDisplayNameForItem(item).Buffer())
                .c_str(),
            0, nullptr, nullptr, nullptr);
        return;
    }
    fThumbnailCache->Remove(item->fPath.Buffer());
    fThumbnailReader->Forget(item->fPath.Buffer());
    fPreview->UpdateDisplay(item, true);
    UpdateControls();
    fContentView->Table()->Redraw();
}

// Exports styles of the current document into a new document in the target folder. It asks for a
// name and whether to take all styles, may ask a second question, then exports, draws a thumbnail
// and refreshes the folder.
void LibraryDockingView::ImportStyles()
{
    LibraryItem* item = SelectedItem();
    const LibraryItem* folder = TargetFolder(item);
    // Also guarantees that fDoc is set, which the use of doc below depends on.
    if (!CanImportToLibrary(item) || !folder)
        return;
    // The questions below let listings merge, which may replace the folder's
    // entry, and documents close: the folder is held by its path.
    const PF_Path folderPath = folder->fPath;
    // Remembered so that it can be compared with fDoc once the questions have been answered.
    ZavoDoc* doc = fDoc;
    if (doc->CountStyles() == 0) {
        PF_SmartAlert::QuickAlert(AlertWindow(),
                                  AppText("/Windows/Library/NoStylesAvailableToSave=There are no styles available to "
                                          "export to the library."),
                                  0, nullptr, nullptr, nullptr);
        return;
    }
    const bool used = SelectedLayersUseStyles(*doc);
    PF_SmartAlert ask;
    ask.fAlertType = 2;
    ask.fMessageText = AppText("/Windows/Library/EnterANameForTheStyleDocument=Enter a name for the styles document "
                               "you want to export to the library:");
    ask.fExplanation = AppText("/Windows/Library/YouMayExportAllOrOnlyStylesUsedBySelected=You may export all styles "
                               "from the current project or only the styles used by the selected layers.");
    ask.fHasTextField = true;
    ask.fButton1 = AppText("/Strings/Save=Save");
    ask.fButton2 = AppText("/Strings/Cancel=Cancel");
    ask.fCheckBoxTitle = AppText("/Windows/Library/ExportAllStylesFromTheProject=Export all styles from the current "
                                 "project");
    // With no style used by the selected layers, exporting all is proposed from the start;
    // otherwise only the used ones are.
    ask.fCheckBoxValue = !used;
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    if (ask.DoAlert(AlertWindow()) != 0 || self.Gone())
        return;
    bool all = ask.fCheckBoxValue;
    // Reached when the user cleared the box although the selection uses no styles. The export
    // would have nothing to take, so all styles are offered instead, and cancelling ends the
    // command.
    if (!all && !used) {
        PF_SmartAlert instead;
        instead.fMessageText = AppText("/Windows/Library/NoStylesAvailableToExportInSelection=There are no styles "
                                       "used in the selected layers.");
        instead.fExplanation = AppText("/Windows/Library/DoYouWantToExportAllStylesFromTheProject=Do you want to "
                                       "export all styles from the current project instead?");
        instead.fButton1 = AppText("/Windows/Library/ExportAll=Export All");
        instead.fButton2 = AppText("/Strings/Cancel=Cancel");
        if (instead.DoAlert(AlertWindow()) != 0 || self.Gone())
            return;
        all = true;
    }
    if (fDoc != doc || !sExportStyles)
        return;  // the document whose styles were asked for has closed
    const PF_Path path = LibraryFileActions::StyleDocumentPath(
        folderPath, ask.fEnteredText.Buffer(), AppText("/Windows/Library/ZavoStyle=Zavo Style"),
        PF_DocumentFormat::FileExtensionForType(4, true).Buffer());
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    // The mark covers both the export and the thumbnail, since both write for the panel's own
    // command. Every way out from here on has to take it off.
    notifier->AddPathAppModified(folderPath.Buffer());
    sExportStyles(OwnerWindow(), doc, path.Buffer(), all);
    if (self.Gone()) {
        // The mark would keep every later change of the folder from being seen.
        notifier->RemovePathAppModified(folderPath.Buffer());
        return;
    }
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    // The export gives no result to test, so the file's existence is what tells whether it was
    // written.
    if (window && ExistsAsFile(path)) {
        (void)WriteStylesThumbnail(path, [window](ZavoDoc& styles) {
            PF_BaseImage* drawn = nullptr;
            window->GenerateThumbnailForStyles(&styles, &drawn);
            // GenerateThumbnailForStyles delivers a bare pointer, and the unique_ptr takes it
            // over. If nothing was drawn the result is an empty pointer.
            return std::unique_ptr<PF_BaseImage>(drawn);
        });
    }
    notifier->RemovePathAppModified(folderPath.Buffer());
    // The export may show an alert too: the folder is found again by its path.
    if (ExistsAsFile(path))
        RefreshShownFolder(folderPath);
}

void LibraryDockingView::ImportSelectedActions()
{
    LibraryItem* item = SelectedItem();
    LibraryItem* folder = TargetFolder(item);
    if (!CanImportToLibrary(item) || !folder)
        return;
    if (!HasActionsToExport() || !sExportActions) {
        PF_SmartAlert::QuickAlert(AlertWindow(),
                                  AppText("/Windows/Library/NoSelectedActionsToImport=There are no Actions selected "
                                          "to import."),
                                  0, nullptr, nullptr, nullptr);
        return;
    }
    // The export may ask questions, while which a listing may replace the entry.
    const PF_Path folderPath = folder->fPath;
    // The export receives its own copy and may change it through the pointer, while folderPath
    // stays as the key for the mark and the refresh.
    PF_Path target = folderPath;
    PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
    notifier->AddPathAppModified(folderPath.Buffer());
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    // The watch is asked after the export has run, because RefreshShownFolder uses the panel.
    // Taking the mark off below needs only the shared notifier and a local path, so it works with
    // the panel gone as well.
    if (sExportActions(OwnerWindow(), &target) && !self.Gone())
        RefreshShownFolder(folderPath);
    notifier->RemovePathAppModified(folderPath.Buffer());
}

bool LibraryDockingView::HasActionsToExport() const
{
    // Without the hook the answer is no, so the action is neither offered nor run.
    return sHasActionsToExport && sHasActionsToExport(OwnerWindow());
}

void LibraryDockingView::HandToExporter(int what)
{
    // The list is a message nested in another, with the keys "1", "2" and so on for accepted
    // entries. Until it is handed over the unique_ptr owns it and frees it on the early return.
    auto paths = std::make_unique<PF_Message>();
    int count = 0;
    for (LibraryItem* item : SelectedItems()) {
        if (CanOpenDocumentAsTemplate(item))
            paths->Set(std::to_string(++count).c_str(), item->fPath.Buffer());
    }
    if (count == 0 || !PF_App::gApp || !PF_App::gApp->MainWnd())
        return;
    PF_Message handOver(what == kToExporterQueue ? MainCommand::kBatchExportPaths : MainCommand::kQueueExportPaths);
    // From here on handOver holds the list, so the unique_ptr must let go of it.
    handOver.Set("path", paths.release());
    PF_App::gApp->MainWnd()->HandleMessage(&handOver);
}

// Takes the entry out of the tree, the tables and the index.
void LibraryDockingView::RemoveEntry(LibraryItem* item)
{
    PF_Table* table = fContentView->Table();
    // A copy, because the entry is destroyed further down and its path is still compared after
    // other calls have been made.
    const std::string path = item->fPath.Buffer();
    const bool container = IsContainerKind(item->fType);
    ZavoSQLiteDatabaseAgent agent = ZavoDatabaseAgent();
    // A container can have disclosed folders, history places and many index rows below it, and all
    // of them go. A file has a single resource in the index.
    if (container) {
        RemoveFromDisclosedPaths(path.c_str());
        fContentView->RemoveItemSubPathsFromUserStack(item, true);
        (void)agent.DeleteDirectoryAtOnce(path.c_str());
    } else {
        (void)agent.DeleteResource(path);
    }
    fThumbnailCache->Refresh(path.c_str());
    fThumbnailReader->Forget(path.c_str());
    // Search results have no parent. The twin in the tree goes too when the
    // entry is a search result, and the search result when the entry is in the tree.
    LibraryItem* inTree =
        item->fParent ? item : LibraryContentModel::LibraryItemWithPath(PF_Path(path.c_str()), &fContentView->Model().Roots());
    LibraryItem::Children& results = fContentView->SearchResults();
    const auto result = std::find_if(results.begin(), results.end(),
                                     [&](const auto& entry) { return path == entry->fPath.Buffer(); });
    // The tables hold pointers to entries, so the rows are taken out before the entries are
    // erased. Nothing may be drawn in between.
    table->SetDrawingSuspended(true);
    // Either of the two may be null: the entry may not be listed in the tree, or no search result
    // may have its path.
    for (LibraryItem* row : {inTree, result != results.end() ? result->get() : nullptr})
        if (row)
            table->RemoveItem(row);
    if (result != results.end())
        results.erase(result);
    // The list of children owns the entry, so erasing it there destroys it. After this method a
    // caller must not use the pointer it passed in.
    if (inTree && inTree->fParent && inTree->fParent->ChildList()) {
        LibraryItem::Children& siblings = *inTree->fParent->ChildList();
        const auto found = std::find_if(siblings.begin(), siblings.end(),
                                        [inTree](const auto& entry) { return entry.get() == inTree; });
        if (found != siblings.end())
            siblings.erase(found);
    }
    table->SetDrawingSuspended(false);
    table->Redraw();
}

// Found by paths, since a listing merged while a question is open makes new
// entries: a tree entry among its folder's children, a search result among
// the results.
LibraryItem* LibraryDockingView::FindChosenAgain(const ChosenEntry& chosen) const
{
    // An empty folder in the chosen entry means it had no parent, so it is looked for among the
    // search results.
    const LibraryItem::Children* list = &fContentView->SearchResults();
    if (!chosen.fFolder.empty()) {
        const LibraryItem* folder =
            LibraryContentModel::LibraryItemWithPath(PF_Path(chosen.fFolder.c_str()), &fContentView->Model().Roots());
        // A folder that has left the tree, or has no list of children, gives null and so the
        // answer that the entry is gone.
        list = folder ? folder->ChildList() : nullptr;
    }
    if (!list)
        return nullptr;
    const auto found = std::find_if(list->begin(), list->end(),
                                    [&](const auto& entry) { return chosen.fPath == entry->fPath.Buffer(); });
    return found != list->end() ? found->get() : nullptr;
}

// Its watches ended before the Trash was tried: a folder that stays where it
// is goes on being watched, with the listed folders inside it. The tree's
// entry is watched, also for a search result.
void LibraryDockingView::WatchAgain(const PF_Path& folder)
{
    LibraryContentModel& model = fContentView->Model();
    // If the folder is no longer in the tree there is nothing to watch, and the call does nothing.
    if (const LibraryItem* listed = LibraryContentModel::LibraryItemWithPath(folder, &model.Roots()))
        model.WatchListedFolders(*listed);
}

// Trashes the selection one entry at a time. If the Trash refuses an entry, the user may skip it,
// delete it for good or end the command. Each turn marks the paths, stops watching a folder, tries
// the move, takes the marks off and then updates the tree or restores the watches.
void LibraryDockingView::MoveToTrash()
{
    const char* trash = AppText("/Strings/Trash=Trash");
    PF_Message* prefs = PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
    // True from the start, so without an application, and thus without preferences, the question
    // is asked.
    bool confirm = true;
    if (prefs)
        (void)prefs->Get("Library_ConfirmMoveToTrash", &confirm);
    // A floating panel stays usable while its questions are up: once it is
    // closed, nothing more is trashed or deleted.
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    if (confirm) {
        PF_SmartAlert alert;
        alert.fMessageText =
            Formatted(AppText("/Windows/Library/ConfirmMoveSelectionToTrash=Confirm: Move the selection to the %s?"),
                      trash)
                .c_str();
        alert.fButton1 = AppText("/Strings/Cancel=Cancel");
        alert.fButton2 = Formatted(AppText("/Windows/Library/MoveToTrash=Move To %s"), trash).c_str();
        alert.fDefaultIndex = -1;
        alert.fCancelIndex = 0;  // Escape, or closing the alert, must never trash the selection
        alert.fCheckBoxTitle = AppText("/Windows/Library/DontAskAgain=Do not ask for confirmation in the future");
        alert.fCheckBoxValue = false;
        // Cancel is the first button here, so the go-ahead is 1, unlike in the other questions,
        // where it is 0.
        if (alert.DoAlert(AlertWindow()) != 1 || self.Gone())
            return;
        // Stored only after the user went ahead; cancelling leaves the preference alone. The box
        // has the opposite sense: ticked stores false.
        if (prefs)
            prefs->Set("Library_ConfirmMoveToTrash", !alert.fCheckBoxValue);
    }
    // Entries inside another entry that goes to the Trash go with it; inside
    // one that stays (a root), they go alone.
    std::vector<LibraryItem*> movable = SelectedItems();
    // This has to come before the search for enclosing entries. A selected root drops out here, so
    // the entries inside it are not taken for part of something that is moved.
    std::erase_if(movable, [this](LibraryItem* item) { return !CanMoveToTrash(item); });
    std::vector<ChosenEntry> chosen;
    for (LibraryItem* item : movable) {
        bool insideMovable = false;
        // All ancestors are looked at, not just the parent: with /lib/a and /lib/a/b/c.png
        // selected, c.png is left out, since it goes along with a.
        for (LibraryItem* parent = item->fParent; parent && !insideMovable; parent = parent->fParent)
            insideMovable = std::find(movable.begin(), movable.end(), parent) != movable.end();
        if (!insideMovable)
            chosen.push_back({item->fPath.Buffer(), item->fParent ? item->fParent->fPath.Buffer() : ""});
    }
    // Once set, it holds for the remaining turns: the Trash is no longer tried and no question is
    // asked.
    bool deleteTheRest = false;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const PF_Path path(chosen[i].fPath.c_str());
        LibraryItem* item = FindChosenAgain(chosen[i]);
        struct stat status;
        // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
        // present and can be removed. An entry that has left the list or the disk is reported, and
        // the next one follows.
        if (!item || lstat(path.Buffer(), &status) != 0) {
            PF_SmartAlert::QuickAlert(
                AlertWindow(),
                Formatted(AppText("/Windows/Library/CouldNotRemoveItem=The item %s could not be removed due to a "
                                  "system error."),
                          path.DisplayName().Buffer())
                    .c_str(),
                PF_ALERT_WARNING, nullptr, nullptr, nullptr);
            if (self.Gone())
                return;
            continue;
        }
        PF_PathModifiedNotifier* notifier = PF_PathModifiedNotifier::sharedNotifier();
        const PF_Path folder = path.Parent();
        // Both are marked because removing an entry changes its folder as well. Each path that
        // leaves this turn from here on takes both marks off.
        notifier->AddPathAppModified(folder.Buffer());
        notifier->AddPathAppModified(path.Buffer());
        // Has to be asked now, as the path no longer tells once the entry has been moved or
        // deleted.
        const bool isFolder = LibraryFileActions::IsFolder(path);
        if (isFolder) {
            // A folder's watches are ended before it is moved. If it then stays where it is,
            // WatchAgain sets them up again.
            notifier->RemoveWatcher(fContentView, LibraryContentView::kPathModified, nullptr, path.Buffer(), true);
            fContentView->Model().RemovePathFromWatchedFolders(path.Buffer());
        }
        const PF_Path sides[] = {LibraryFileActions::GeneratedThumbnail(path),
                                 LibraryFileActions::CustomThumbnail(path),
                                 LibraryFileActions::OwnBesideThumbnail(path)};
        bool removed = false;
        // The order of the tests matters: with deleteTheRest set, MoveToTrash is not called at
        // all.
        if (!deleteTheRest && LibraryFileActions::MoveToTrash(path)) {
            removed = true;
            for (const PF_Path& side : sides)
                if (!isFolder && ExistsAsFile(side))
                    (void)LibraryFileActions::MoveToTrash(side);
        } else {
            // Stands for Delete, so that a turn without a question goes straight to deleting. The
            // answers are 0 to skip, 1 to delete and 2 to cancel.
            int choice = 1;
            if (!deleteTheRest) {
                PF_SmartAlert alert;
                alert.fMessageText =
                    Formatted(AppText("/Windows/Library/CouldNotMoveToTrash=The item %s could not be moved to the "
                                      "trash. Do you want to delete it now?"),
                              path.DisplayName().Buffer())
                        .c_str();
                alert.fButton1 = AppText("/Windows/Library/SkipItem=Skip Item");
                alert.fButton2 = AppText("/Windows/Library/Delete=Delete");
                alert.fButton3 = AppText("/Strings/Cancel=Cancel");
                alert.fDefaultIndex = -1;
                alert.fCancelIndex = 2;  // Escape ends the command, never deletes
                // The box is offered only while entries follow: of three, the first two turns show
                // it and the last does not.
                if (i + 1 < chosen.size())
                    alert.fCheckBoxTitle = AppText("/Windows/Library/DeleteRemainingItems=Delete remaining items");
                alert.fCheckBoxValue = false;
                choice = alert.DoAlert(AlertWindow());
                deleteTheRest = alert.fCheckBoxValue && i + 1 < chosen.size();
            }
            // With the panel gone the answer counts as Cancel, so nothing is deleted, and the
            // branch below still takes the marks off.
            if (self.Gone())
                choice = 2;
            if (choice == 1) {
                removed = LibraryFileActions::Delete(path);
                if (removed && !isFolder) {
                    // A deleted file takes its generated thumbnail and the one beside it along;
                    // the custom one is not among them.
                    for (const PF_Path& side : {sides[0], sides[2]})
                        if (ExistsAsFile(side))
                            (void)side.DeleteFile();
                }
            } else {
                // Done before the watch is asked, because the shared notifier outlives the panel
                // and would otherwise keep the marks.
                notifier->RemovePathAppModified(path.Buffer());
                notifier->RemovePathAppModified(folder.Buffer());
                if (self.Gone())
                    return;
                if (isFolder)
                    WatchAgain(path);
                // Skipping goes on with the next entry; any other answer reaching this point ends
                // the command, with the entries already removed staying removed.
                if (choice == 0)
                    continue;
                return;
            }
        }
        notifier->RemovePathAppModified(path.Buffer());
        notifier->RemovePathAppModified(folder.Buffer());
        if (removed) {
            // The question above may have let a listing replace the entry.
            if (LibraryItem* current = FindChosenAgain(chosen[i]))
                RemoveEntry(current);
        } else {
            // The deletion failed as well, so the folder is still there and its watches are needed
            // again.
            if (isFolder)
                WatchAgain(path);
            PF_SmartAlert::QuickAlert(
                AlertWindow(),
                Formatted(AppText("/Windows/Library/CouldNotRemoveItem=The item %s could not be removed due to a "
                                  "system error."),
                          path.DisplayName().Buffer())
                    .c_str(),
                PF_ALERT_WARNING, nullptr, nullptr, nullptr);
            if (self.Gone())
                return;
        }
    }
    // Done once after the last entry, since the rows that were selected may be gone and the panel
    // has to follow what is selected now.
    SelectionChanged(fContentView->ShownTable(), false);
}
