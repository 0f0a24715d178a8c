// ExporterWnd: construction, the queue's documents and the window's commands.
#include "exporterwnd.h"
#include "exportapp.h"

#include "animwnd.h"
#include "exporterlayer.h"
#include "exportdocumentreader.h"
#include "exportqueueitem.h"
#include "exportqueueprofile.h"
#include "exportqueuetable.h"
#include "exportsettingsdlog.h"
#include "pf_activity.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_button.h"
#include "pf_columnheaderbar.h"
#include "pf_crossthreadmessages.h"
#include "pf_dockprogress.h"
#include "pf_documentformat.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_secureaccess.h"
#include "pf_smartalert.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "windoweventheld.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavoexportsettingsdatabase.h"
#include "zavorendermgr.h"

#include <QCoreApplication>  // keeps the main loop turning while a stopped run winds down

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <syslog.h>
#include <thread>
#include <utility>

namespace {

// Export profiles in the document-type table.
constexpr PF_DocumentFormatType kProfileType = 5;
constexpr PF_DocumentFormatType kLegacyProfileType = 14;

// Export profiles by their document type; ".json" files count as projects.
bool IsProfileType(const char* path)
{
    const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(path);
    return type == kProfileType || type == kLegacyProfileType;
}

std::vector<PF_String> Lines(const PF_String& text)
{
    std::vector<PF_String> lines;
    for (const char* start = text.Buffer(); *start;) {
        const char* end = strchr(start, '\n');
        lines.emplace_back(std::string(start, end ? static_cast<size_t>(end - start) : strlen(start)).c_str());
        start = end ? end + 1 : start + strlen(start);
    }
    return lines;
}

PF_String JoinedLines(const PF_String& first, const PF_String& then)
{
    return first.IsEmpty() ? then : then.IsEmpty() ? first : first + "\n" + then;
}

// A profile's range, hand-edited or damaged, could ask for millions of frames
// of a short project: it keeps to the project's frames, a start of 0 standing
// where the project starts at 1.
void KeepFramesInProject(ZavoRenderOptions& options, const ExportDocumentFacts& facts)
{
    const int first = facts.fFirstFrame == 1 ? 0 : facts.fFirstFrame;
    options.startFrame = std::clamp(options.startFrame, first, facts.fLastFrame);
    options.endFrame = std::clamp(options.endFrame, options.startFrame, facts.fLastFrame);
}

// The block of ids of the exporter's commands, named or not.
constexpr int kFirstOwnCommand = 5501;
constexpr int kOwnCommandCount = 100;

bool IsOwnCommand(int what)
{
    return what >= kFirstOwnCommand && what < kFirstOwnCommand + kOwnCommandCount;
}

// A pipe or a device is there, only not readable as a project: it is named
// with the unreadable ones rather than asked after as missing.
bool IsExistingFile(const PF_Path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path.Buffer(), error);
    return !path.IsEmpty() && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

std::function<void()> ExporterWnd::sQuitApplication = [] { PF_PostQuitRequest(); };
std::function<void()> ExporterWnd::sWaitingForTheStop;

ExporterWnd::ExporterWnd(PF_Rect contentRect, PF_Handler* owner, bool standalone)
    : PF_Wnd(ExportText("/Windows/Exporter/Title=Zavo Exporter"), contentRect, true, 0, nullptr),
      fStandalone(standalone),
      fOwner(owner),
      fEngine(*this)
{
    fLocationKey = "ZavoExporterWnd";
    fShapeKey = "ZavoExporterWnd";
    fSettingsDatabase = std::make_unique<ZavoExportSettingsDatabase>(
        PF_App::gApp ? PF_App::gApp->ExporterSettingsPath().Buffer() : nullptr);
    fSettingsDatabase->Load();
    ZavoRenderMgr::InitRenderOptions(&fRenderOptions);
    fRenderOptions = fSettingsDatabase->fDefaultOptions;
    if (fRenderOptions.outputFormat.fType == EXPORT_FORMAT_NONE)
        fRenderOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
    fRenderOptions.startFrame = 1;
    fRenderOptions.endFrame = 1;
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kExportDefaultsChanged);
}

ExporterWnd::~ExporterWnd()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    StopRendering();
    (void)fSettingsDatabase->Save();
}

void ExporterWnd::OnCreate()
{
    PF_App* app = PF_App::gApp;
    const bool located = app && app->fPrefs.HasKey((fLocationKey + "_location").Buffer());
    const PF_Rect bounds = ContentBounds();
    const PF_String order = app ? app->fPrefs.GetString("ExportQueue_ColumnOrder") : PF_String();
    fLayer = new ExporterLayer(PF_Point(bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1), fStandalone,
                               order.Buffer());
    fLayer->Table()->fDatabase = fSettingsDatabase.get();
    fLayer->fDatabase = fSettingsDatabase.get();
    fLayer->UpdateRecentProfilesMenu();
    fLayer->Table()->fRenderState = &fLayer->fState;
    AddLayer(fLayer, false, false, false);
    // The limits were set before the tool bar existed; now it decides them.
    ApplySizeLimits();
    if (!located)
        CenterOnParentScreen(false);
    ListenForHandOver();
}

int ExporterWnd::QueueState() const
{
    return fLayer ? fLayer->fState.load() : ExporterLayer::kIdle;
}

void ExporterWnd::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    PF_Wnd::GetMinMaxSize(minimum, maximum);
    if (minimum)
        *minimum = PF_Point(fLayer ? fLayer->MinimumWindowWidth() : 300, 200);
}

void ExporterWnd::SetWindowTitle(const char* text)
{
    PF_String title = ExportText("/Windows/Exporter/Title=Zavo Exporter");
    if (text && *text)
        title = title + " - " + text;
    auto* message = new PF_Message(kTitle);
    message->Set("Title", title.Buffer());
    PF_CrossThreadMessages::Post(this, message, false);
}

// --- Adding documents and profiles ---

void ExporterWnd::OnFileDrop(PF_StringList& paths, PF_Point, unsigned int)
{
    const WindowEventHeld held(this);
    (void)AddPaths(paths);
    TakeHeldPaths();
}

bool ExporterWnd::AddPath(const char* path)
{
    const WindowEventHeld held(this);
    PF_StringList paths;
    if (path && *path)
        paths.Add(path);
    const bool added = paths.Count() > 0 && AddPaths(paths);
    TakeHeldPaths();
    return added;
}

// Paths handed over while documents were read join once the reading is done.
void ExporterWnd::TakeHeldPaths()
{
    while (!fReadingDocuments && fHeldPaths.Count() > 0) {
        const PF_StringList held = fHeldPaths;
        fHeldPaths.Clear();
        (void)AddPaths(held);
    }
}

// The documents are read together, and those that cannot be read are named
// in one alert; profiles open in their place in the list.
bool ExporterWnd::AddPaths(const PF_StringList& paths)
{
    if (!fLayer)
        return false;
    if (fReadingDocuments) {  // a hand-off while documents are read: held
        for (int i = 0; i < paths.Count(); ++i)
            fHeldPaths.Add(paths[i]);
        return true;
    }
    std::vector<PF_Path> documents;
    for (int i = 0; i < paths.Count(); ++i)
        if (*paths[i] && !IsProfileType(paths[i]))
            documents.emplace_back(paths[i]);
    std::vector<ExportDocumentFacts> facts;
    if (!ReadDocuments(documents, &facts))
        return false;
    std::vector<PF_Path> unreadable;
    size_t next = 0;
    for (int i = 0; i < paths.Count(); ++i) {
        if (!*paths[i])
            continue;
        if (IsProfileType(paths[i])) {
            AddExportProfile(PF_Path(paths[i]));
            continue;
        }
        const size_t k = next++;
        if (facts[k].fRead)
            QueueDocument(documents[k], facts[k]);
        else
            unreadable.push_back(documents[k]);
    }
    if (!IsClosing())
        ShowUnreadableProjects(unreadable);
    fLayer->UpdateActionButtonState();
    return unreadable.empty();
}

bool ExporterWnd::ReadDocuments(const std::vector<PF_Path>& paths, std::vector<ExportDocumentFacts>* facts)
{
    fReadingDocuments = true;
    const bool read = ExportDocumentReader::ReadBehindProgress(this, paths, facts);
    fReadingDocuments = false;
    // A window closed meanwhile takes nothing of what was read, nor names it.
    return read && !IsClosing();
}

void ExporterWnd::ShowUnreadableProjects(const std::vector<PF_Path>& paths)
{
    ExportDocumentReader::ShowUnreadable(
        this,
        ExportText("/Windows/Exporter/ProjectFileUnreadable=The project file listed below could not be read. It may "
                   "corrupt or unavailable due to access permissions."),
        ExportText("/Windows/Exporter/ProjectFilesUnreadable=The project files listed below could not be read. They "
                   "may be corrupt or unavailable due to access permissions."),
        paths);
}

bool ExporterWnd::AddDocumentToExportList(const PF_Path& path)
{
    const WindowEventHeld held(this);
    std::vector<ExportDocumentFacts> facts;
    if (!fLayer || !ReadDocuments({path}, &facts) || !facts.front().fRead)
        return false;
    QueueDocument(path, facts.front());
    return true;
}

void ExporterWnd::QueueDocument(const PF_Path& path, const ExportDocumentFacts& facts)
{
    ExportQueueItem item;
    item.fDocPath = path;
    item.fDocPath.AbsolutePath();
    item.fOptions = fRenderOptions;
    if (item.fOptions.outputFormat.fType == EXPORT_FORMAT_NONE)
        item.fOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    item.fOptions.startFrame = facts.fFirstFrame;
    item.fOptions.endFrame = facts.fLastFrame;
    item.fOptions.savePath = ZavoExportFormat::CorrectPathForFormat(item.fDocPath, item.fOptions.outputFormat);
    for (size_t i = 0; i < facts.fCompNames.size(); ++i) {
        item.fLayerCompNames.Add(facts.fCompNames[i].Buffer());
        item.fLayerCompIDs.Add(facts.fCompIDs[i].Buffer());
        if (static_cast<int>(i) == item.fOptions.exportLayerCompIndex)
            item.fLayerCompLabel = facts.fCompNames[i];
    }
    ExportQueueTable* table = fLayer->Table();
    table->AddItem(item);
    table->InnerTable()->SelectItem(table->ItemAt(table->CountItems() - 1), false, true);
}

void ExporterWnd::AddExportProfile(const PF_Path& path)
{
    const WindowEventHeld held(this);
    if (!IsProfileType(path.Buffer()) && !IsExistingFile(path))
        return;
    PF_Message request(kOpenProfile);
    request.Set("path", path.Buffer());
    HandleLoadExportProfile(&request);
}

void ExporterWnd::HandleLoadExportProfile(PF_Message* message)
{
    if (IsClosing())  // a closing window asks and opens nothing
        return;
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(this, ExportText("/Windows/Exporter/OpenAnExportProfile=Open an export profile"), this,
                               kOpenProfile, "*.zavoexport;*.orviaexport;*.json", nullptr, nullptr, false);
        return;
    }
    // Keeps a sandboxed file readable until the profile has been read.
    std::unique_ptr<PF_SecureAccess> access;
    if (auto* granted = static_cast<PF_SecureAccess*>(message->GetPtr("path_sec"))) {
        access = std::make_unique<PF_SecureAccess>(*granted);
        access->AddUser();
    }
    ExportQueueProfile profile;
    profile.fPath = PF_Path(message->GetString("path").Buffer());
    if (!profile.Load()) {
        PF_SmartAlert::QuickAlert(
            this, ExportText("/Windows/Exporter/ExportFileCouldNotBeLoaded=The export profile could not be loaded!"), 1,
            ExportText("/Windows/Exporter/ErrorReadingExportProfile=An error occurred while reading the file. It may be "
                       "damaged or unavailable due to access permissions"),
            nullptr, nullptr);
        return;
    }
    // A profile whose documents' reading was cancelled is not remembered.
    if (profile.fItems.empty() || QueueProfileItems(profile))
        RememberProfile(profile.fPath.Buffer());
    TakeHeldPaths();
}

// Each item of the profile whose project is there, or can be located, joins
// the queue with the profile's options. False when the reading was cancelled.
bool ExporterWnd::QueueProfileItems(const ExportQueueProfile& profile)
{
    ExportQueueTable* table = fLayer->Table();
    PF_Table* rows = table->InnerTable();
    const PF_TableItem* anchor = rows->AnchorItem();
    const int current = anchor ? table->IndexOf(dynamic_cast<const ExportQueueItem*>(anchor->fObject)) : -1;
    bool askAboutMissing = true;
    std::vector<const ExportQueueProfileItem*> entries;
    std::vector<PF_Path> projects;
    for (const auto& entry : profile.fItems) {
        PF_Path project = entry->fDocPath;
        if (!IsExistingFile(project) && (!askAboutMissing || !LocateMissingProject(project, askAboutMissing)))
            continue;
        entries.push_back(entry.get());
        projects.push_back(project);
    }
    if (IsClosing())  // while a project was asked about: nothing joins, as after a Cancel
        return false;
    std::vector<ExportDocumentFacts> facts;
    if (!ReadDocuments(projects, &facts))
        return false;
    std::vector<PF_Path> unreadable;
    for (size_t k = 0; k < projects.size(); ++k) {
        if (!facts[k].fRead) {
            unreadable.push_back(projects[k]);
            continue;
        }
        QueueDocument(projects[k], facts[k]);
        ExportQueueItem* item = table->ItemAt(table->CountItems() - 1);
        item->fOptions = entries[k]->fOptions;
        KeepFramesInProject(item->fOptions, facts[k]);
        // An output that names no file of its own, or one relative to
        // wherever the exporter was started, goes next to the project instead.
        const PF_Path& output = item->fOptions.savePath;
        if (!output.BeginsWith("/") || output.Name().IsEmpty())
            item->fOptions.savePath = ZavoExportFormat::CorrectPathForFormat(item->fDocPath, item->fOptions.outputFormat);
        LabelLayerComp(item);
        table->ReloadItem(item);
    }
    const int select = current < 0 ? 0 : current;
    rows->SelectItem(select < table->CountItems() ? table->ItemAt(select) : nullptr, false, true);
    ShowUnreadableProjects(unreadable);
    fLayer->UpdateActionButtonState();
    return true;
}

namespace {

// The message the locate panel answers with.
constexpr int kLocatedPath = -1000;

// Keeps the path an open panel chose.
class ExporterWndOpenFileHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kLocatedPath && message->HasKey("path"))
            fPath = message->GetString("path");
    }
    PF_String fPath;
};

}  // namespace

// Asks where a missing project went. True, with `project` changed, when the
// user found a file; a cancel with "skip all" ticked clears `askAgain`.
bool ExporterWnd::LocateMissingProject(PF_Path& project, bool& askAgain)
{
    PF_SmartAlert question;
    question.fAlertType = 1;
    question.fMessageText =
        ExportText("/Windows/Exporter/TheProjectIsMissingLocateIt=The project file shown below is missing! Would you like "
                   "to locate it?");
    question.fExplanation = project.Buffer();
    question.fButton1 = ExportText("/Windows/Exporter/Locate=Locate");
    question.fButton2 = ExportText("/Strings/Cancel=Cancel");
    question.fCancelIndex = 1;
    question.fCheckBoxTitle = ExportText("/Windows/Exporter/SkipAllMissingProjectFiles=Skip all missing project files");
    question.fCheckBoxValue = false;
    const int answer = question.DoAlert(this);
    // A window closed meanwhile asks nothing more.
    if (IsClosing()) {
        askAgain = false;
        return false;
    }
    if (answer != 0) {
        if (question.fCheckBoxValue)
            askAgain = false;
        return false;
    }
    ExporterWndOpenFileHandler located;
    const PF_String title = PF_String(ExportText("/Windows/Exporter/Find=Find")) + " " + project.Name();
    const PF_String filter = LocateFilter(project);
    PF_App::OpenFileDialog(this, title.Buffer(), &located, kLocatedPath, filter.IsEmpty() ? nullptr : filter.Buffer(),
                           nullptr, nullptr, false);
    if (IsClosing()) {
        askAgain = false;
        return false;
    }
    const PF_Path found(located.fPath.Buffer());
    if (located.fPath.IsEmpty() || !IsExistingFile(found))
        return false;
    project = found;
    return true;
}

void ExporterWnd::ReceiveHandOver(const PF_StringList& paths)
{
    auto* add = new PF_Message(kAdd);
    if (paths.Count() == 1) {
        add->Set("path", paths[0]);
    } else {
        auto* list = new PF_Message();
        for (int i = 0; i < paths.Count(); ++i)
            list->Set(paths[i], "");
        add->Set("path", list);
    }
    PF_CrossThreadMessages::Post(this, add, false);
    PF_CrossThreadMessages::Post(this, new PF_Message(kShow), false);
}

void ExporterWnd::ChooseFilesToAdd()
{
    PF_App::OpenFileDialog(this, ExportText("/Windows/Exporter/Add Files=Add Files"), this, kAdd,
                           "*.zavo;*.zavoproj;*.orvia;*.orviaproj;*.orva;*.dorv;*.glintreel;*.orviaexport;*.zavoexport",
                           nullptr, nullptr, true);
}

// The most recent first, ten at most.
void ExporterWnd::RememberProfile(const char* path)
{
    PF_PathList& recent = fSettingsDatabase->fExportProfiles;
    const int index = recent.IndexOf(path);
    if (index >= 0)
        recent.RemoveAt(index);
    recent.Add(path, 0);
    while (recent.Count() > 10)
        recent.RemoveAt(recent.Count() - 1);
    SaveSettings();
}

void ExporterWnd::SaveSettings()
{
    fSettingsDatabase->fDirty = true;
    StoreSettings();
}

// Saving takes up what other windows stored in the file meanwhile, the
// recent profiles among them: the slots show what they open.
void ExporterWnd::StoreSettings()
{
    (void)fSettingsDatabase->Save();
    fLayer->UpdateRecentProfilesMenu();
}

// --- Saving ---

void ExporterWnd::ChooseProfileFile()
{
    PF_String name = fProfilePath.IsEmpty() ? PF_String() : PF_String(fProfilePath.Name());
    const PF_Path folder = name.IsEmpty() ? PF_Path() : fProfilePath.Parent();
    if (name.IsEmpty())
        name = PF_String(ExportText("/Windows/Exporter/ExportProfileBaseName=Export Profile")) +
               PF_DocumentFormat::FileExtensionForType(kProfileType, true);
    PF_App::SaveFileDialog(this, ExportText("/Windows/Exporter/SaveAs=Save As"), this, kSaveProfile, name.Buffer(),
                           folder.IsEmpty() ? nullptr : folder.Buffer());
}

void ExporterWnd::SaveProfile(const char* path)
{
    ExportQueueProfile profile;
    profile.fPath = PF_Path(path);
    ExportQueueTable* table = fLayer->Table();
    for (int i = 0; i < table->CountItems(); ++i) {
        const ExportQueueItem* item = table->ItemAt(i);
        auto entry = std::make_unique<ExportQueueProfileItem>();
        entry->fDocPath = item->fDocPath;
        entry->fOptions = item->fOptions;
        entry->fLayerCompNames = item->fLayerCompNames;
        entry->fLayerCompIDs = item->fLayerCompIDs;
        profile.fItems.push_back(std::move(entry));
    }
    if (profile.fPath.IsEmpty() || !profile.Save()) {
        PF_SmartAlert::QuickAlert(
            this, ExportText("/Windows/Exporter/CantSaveExportProfile=A disk error prevented saving the export profile!"), 1,
            nullptr, nullptr, nullptr);
        return;
    }
    fProfilePath = profile.fPath;
    RememberProfile(path);
}

// --- Editing the queue ---

// The item being rendered goes only when the user says so, which stops the
// run; a run that was rendering goes on with the new head of the queue.
void ExporterWnd::RemoveSelected()
{
    // Another Remove waits for the run that its removal of the head stops:
    // taken now, it would ask again and take the end of the run meant for it.
    if (fRemovingHead)
        return;
    ExportQueueTable* table = fLayer->Table();
    const int state = QueueState();
    std::vector<ExportQueueItem*> items = table->SelectedItems();
    std::sort(items.begin(), items.end(),
              [&](ExportQueueItem* a, ExportQueueItem* b) { return table->IndexOf(a) > table->IndexOf(b); });
    bool stopped = false;
    for (ExportQueueItem* item : items) {
        const int row = table->IndexOf(item);
        if (row == 0 && state != ExporterLayer::kIdle) {
            const unsigned int asked = table->HeadsRemoved();
            const int answer = PF_DoAlert(this, 1, ExportText("/Windows/Exporter/RenderingInProgress=Rendering in progress."),
                                          ExportText("/Windows/Exporter/Delete=Are you sure you want to delete?"), nullptr,
                                          ExportText("/Strings/No=No"), ExportText("/Strings/Yes=Yes"), nullptr);
            // The head may have ended and gone while the question was up: the
            // run then renders the next item, which nobody asked to stop, or
            // one added since, which may have the gone item's address.
            if (answer != 1 || table->HeadsRemoved() != asked || table->IndexOf(item) != 0)
                continue;
            if (QueueState() != ExporterLayer::kIdle) {
                StopRemovedHead();
                stopped = true;
            }
        }
        if (row >= 0)
            table->RemoveItem(item);
        fLayer->UpdateActionButtonState();
    }
    // The run starts again once its end message has been taken.
    fRestartWhenRunEnds = state == ExporterLayer::kRendering && stopped && table->CountItems() > 0;
    if (std::unique_ptr<PF_Message> ended = std::move(fRunEndDuringRemoval))
        RunHasEnded(*ended);
}

// The end of the run may arrive while the stop is awaited; it is taken only
// once the head is gone, so that the run goes on with the new head.
void ExporterWnd::StopRemovedHead()
{
    fRemovingHead = true;
    StopRendering();
    fRemovingHead = false;
}

void ExporterWnd::DuplicateSelected()
{
    ExportQueueTable* table = fLayer->Table();
    for (ExportQueueItem* item : table->SelectedItems())
        table->AddItem(*item);
    fLayer->UpdateActionButtonState();
}

// Each selected item with layer comps becomes one row per comp, in place.
void ExporterWnd::SplitSelectedByLayerComp()
{
    ExportQueueTable* table = fLayer->Table();
    std::vector<ExportQueueItem*> items = EditableSelection();
    std::sort(items.begin(), items.end(),
              [&](ExportQueueItem* a, ExportQueueItem* b) { return table->IndexOf(a) > table->IndexOf(b); });
    for (ExportQueueItem* item : items) {
        const int comps = item->fLayerCompNames.Count();
        if (comps == 0)
            continue;
        const int row = table->IndexOf(item);
        item->fOptions.exportLayerCompIndex = 0;
        item->fLayerCompLabel = item->fLayerCompNames[0];
        for (int k = 1; k < comps; ++k) {
            ExportQueueItem copy;
            copy.fDocPath = item->fDocPath;
            copy.fOptions = item->fOptions;
            copy.fOptions.exportLayerCompIndex = k;
            copy.fLayerCompLabel = item->fLayerCompNames[k];
            copy.fLayerCompNames = item->fLayerCompNames;
            copy.fLayerCompIDs = item->fLayerCompIDs;
            table->InsertItem(row + k, copy);
            ExportQueueItem* inserted = table->ItemAt(row + k);
            inserted->fStatus = item->fStatus;  // the table starts a new row's status empty
            table->ReloadItem(inserted);
        }
    }
    if (!items.empty())
        table->InnerTable()->SelectItem(items.back(), false, true);
    fLayer->UpdateActionButtonState();
}

// The settings dialog for the selected items; on OK they take its options,
// each keeping its own file name. While the item being rendered is among
// them the dialog only shows its options.
void ExporterWnd::OpenSettings()
{
    ExportQueueTable* table = fLayer->Table();
    std::vector<ExportQueueItem*> items = table->SelectedItems();
    if (fSettingsOpen || items.empty())
        return;
    std::vector<PF_Path> paths;
    for (const ExportQueueItem* item : items)
        paths.push_back(item->fDocPath);
    std::vector<std::unique_ptr<ZavoDoc>> docs;
    fSettingsOpen = true;
    fReadingDocuments = true;
    const bool loaded = ExportDocumentReader::LoadBehindProgress(this, paths, &docs);
    fReadingDocuments = false;
    // Only the items whose projects could be read are set up: the dialog
    // shows those, and one project alone gets a whole file name, no folder.
    std::vector<ZavoDoc*> pointers;
    std::vector<ExportQueueItem*> readable;
    for (size_t i = 0; i < docs.size() && i < items.size(); ++i) {
        if (docs[i]) {
            pointers.push_back(docs[i].get());
            readable.push_back(items[i]);
        }
    }
    items = readable;
    // The item that was being rendered may have ended and gone meanwhile.
    const std::vector<ExportQueueItem*> still = table->SelectedItems();
    std::erase_if(items, [&still](ExportQueueItem* item) { return std::find(still.begin(), still.end(), item) == still.end(); });
    if (!loaded || IsClosing() || pointers.empty() || items.empty()) {
        fSettingsOpen = false;
        TakeHeldPaths();
        return;
    }
    // The dialog starts from the current item, the one selected last.
    const PF_TableItem* anchor = table->InnerTable()->AnchorItem();
    const auto* current = anchor ? dynamic_cast<const ExportQueueItem*>(anchor->fObject) : nullptr;
    const bool currentShown = std::find(items.begin(), items.end(), current) != items.end();
    ZavoRenderOptions options = (currentShown ? current : items.front())->fOptions;
    auto* dialog = new ExportSettingsDlog(this, pointers, &options, fSettingsDatabase.get(), false);
    const bool renderingOneOfThem = QueueState() != ExporterLayer::kIdle &&
                                    std::find(items.begin(), items.end(), HeadQueueItem()) != items.end();
    if (renderingOneOfThem)
        dialog->DisableOK(ExportText("/Dialogs/ExportSettings/ButtonDisabledBecauseOfRendering=This button is disabled "
                                     "because the item is currently being rendered."));
    const bool several = pointers.size() > 1;  // the dialog then names a folder
    bool eachProjectsFolder = false;
    dialog->TellProjectsFolderChosen(&eachProjectsFolder);
    const int answer = dialog->DoModal();
    fSettingsOpen = false;
    StoreSettings();  // the folders chosen in the dialog, whatever the answer
    // The queue renders on under the dialog: an item may have started, or
    // ended and gone, meanwhile. Those keep what they have.
    std::erase_if(items, [this, table](ExportQueueItem* item) {
        return table->IndexOf(item) < 0 || (QueueState() != ExporterLayer::kIdle && item == HeadQueueItem());
    });
    TakeHeldPaths();
    if (answer != PF_Dialog::kOK || renderingOneOfThem)
        return;
    for (ExportQueueItem* item : items) {
        PF_Path output = options.savePath;
        if (several) {
            // Several items share the dialog's folder, or go each next to its
            // own project, each keeping its own file name.
            if (eachProjectsFolder)
                output = item->fDocPath.Parent();
            output.Append(item->fOptions.savePath.IsEmpty() ? item->fDocPath.Name().Buffer()
                                                            : item->fOptions.savePath.Name().Buffer());
            output = ZavoExportFormat::CorrectPathForFormat(output, options.outputFormat);
        }
        item->fOptions = options;
        item->fOptions.savePath = output;
        const auto loaded = std::find_if(pointers.begin(), pointers.end(), [item](ZavoDoc* doc) {
            return strcmp(doc->Path().Buffer(), item->fDocPath.Buffer()) == 0;
        });
        if (loaded != pointers.end())
            ClampFramesToDocument(item->fOptions, **loaded);
        LabelLayerComp(item);
        table->ReloadItem(item);
    }
}

// The label of the item's layer comp index: "All", its name, or nothing for an
// index outside its comps.
void ExporterWnd::LabelLayerComp(ExportQueueItem* item)
{
    const int comp = item->fOptions.exportLayerCompIndex;
    if (comp == ExportQueueProfile::kAllLayerComps)
        item->fLayerCompLabel = ExportText("/Windows/Exporter/AllLayerComps=All");
    else if (comp >= 0 && comp < item->fLayerCompNames.Count())
        item->fLayerCompLabel = item->fLayerCompNames[comp];
    else
        item->fLayerCompLabel = PF_String();
}

// Keeps an item's frames inside its document's range; a start of 0 stands
// where the document starts at 1.
void ExporterWnd::ClampFramesToDocument(ZavoRenderOptions& options, ZavoDoc& doc)
{
    const int first = doc.StartFrame();
    const int last = doc.EndFrame() < 1 ? doc.AnimDuration() : doc.EndFrame();
    if (options.exportEntireAnimation) {
        options.startFrame = first;
        options.endFrame = last;
        return;
    }
    if (options.startFrame < first && !(first == 1 && options.startFrame == 0))
        options.startFrame = first;
    if (options.startFrame > last)
        options.startFrame = last;
    const int atLeastFirst = std::max(options.endFrame, first);
    const int end = std::min(atLeastFirst, last);
    if (options.endFrame < first || atLeastFirst > last)
        options.endFrame = end;
    if (options.startFrame > end)
        options.startFrame = end;
}

std::vector<ExportQueueItem*> ExporterWnd::EditableSelection() const
{
    ExportQueueTable* table = fLayer->Table();
    std::vector<ExportQueueItem*> items;
    for (ExportQueueItem* item : table->SelectedItems())
        if (table->IndexOf(item) >= table->fLockedRows)
            items.push_back(item);
    return items;
}

void ExporterWnd::SetDestination(const PF_Path& folder)
{
    for (ExportQueueItem* item : EditableSelection()) {
        PF_Path output = folder.IsEmpty() ? item->fDocPath.Parent() : folder;
        output.Append(item->fOptions.savePath.IsEmpty() ? item->fDocPath.Name().Buffer()
                                                        : item->fOptions.savePath.Name().Buffer());
        item->fOptions.savePath = ZavoExportFormat::CorrectPathForFormat(output, item->fOptions.outputFormat);
        fLayer->Table()->ReloadItem(item);
    }
}

void ExporterWnd::ChooseDestinationFolder()
{
    PF_App::ChooseFolderDialog(this, ExportText("/Windows/Exporter/ChooseExportFolder=Choose Export Folder"), this,
                               ExportQueueTable::kChooseFolder);
}

void ExporterWnd::HandleChooseDestination(const PF_Path& folder)
{
    ExportQueueTable* table = fLayer->Table();
    if (folder.IsEmpty() || table->CountItems() == 0 || table->SelectedItems().empty())
        return;
    // A recent folder may since have gone or become a file.
    std::error_code error;
    if (!std::filesystem::is_directory(folder.Buffer(), error) || !folder.IsWritablePath()) {
        const int answer = PF_DoAlert(
            this, 1,
            ExportText("/Windows/Exporter/TheFolderSelectedCannotBeUsed=The folder you selected cannot be used."),
            (PF_String(ExportText("/Windows/Exporter/YouDoNotHavePermissionToWriteToThatFolder=You do not have the "
                                  "required permission to write to that folder.")) +
             " " +
             ExportText("/Windows/Exporter/PleaseChooseAFolderYouCanAccess=Please choose a folder you have permission "
                        "to access."))
                .Buffer(),
            nullptr, ExportText("/Strings/OK=OK"), ExportText("/Strings/Cancel=Cancel"), nullptr);
        if (answer == 0)
            ChooseDestinationFolder();
        return;
    }
    RememberExportFolder(folder);
    SetDestination(folder);
}

// The most recent first, twenty at most.
void ExporterWnd::RememberExportFolder(const PF_Path& folder)
{
    PF_PathList& recent = fSettingsDatabase->fExportFolders;
    const int index = recent.IndexOf(folder.Buffer());
    if (index >= 0)
        recent.RemoveAt(index);
    recent.Add(folder.Buffer(), 0);
    while (recent.Count() > 20)
        recent.RemoveAt(recent.Count() - 1);
    SaveSettings();
}

void ExporterWnd::SetFormat(const ZavoExportFormat& format)
{
    for (ExportQueueItem* item : EditableSelection()) {
        item->fOptions.outputFormat = format;
        item->fOptions.savePath = ZavoExportFormat::CorrectPathForFormat(item->fOptions.savePath, format);
        fLayer->Table()->ReloadItem(item);
    }
}

// Each project once; one that is gone is named instead of shown.
void ExporterWnd::ShowSelectedDocuments()
{
    PF_StringList projects;
    for (ExportQueueItem* item : fLayer->Table()->SelectedItems())
        if (!item->fDocPath.IsEmpty())
            projects.AddIfUnique(item->fDocPath.Buffer());
    for (int i = 0; i < projects.Count(); ++i) {
        if (!IsExistingFile(PF_Path(projects[i]))) {
            PF_SmartAlert::QuickAlert(nullptr,
                                      ExportText("/Windows/DocumentTab/DocumentNotRevealedBecauseFileNotFound=The document "
                                                 "could not be revealed because the file was not found."),
                                      1, nullptr, nullptr, nullptr);
            continue;
        }
        if (AnimWnd::sRevealResult)
            AnimWnd::sRevealResult(projects[i]);
    }
}

// --- Running the queue ---

void ExporterWnd::StartPauseContinue()
{
    ExportQueueTable* table = fLayer->Table();
    const int state = fLayer->fState.load();
    switch (state) {
    case ExporterLayer::kPaused:
        fLayer->fState = ExporterLayer::kRendering;
        fEngine.SetPaused(false);
        break;
    case ExporterLayer::kRendering:
        fLayer->fState = ExporterLayer::kPaused;
        fEngine.SetPaused(true);
        break;
    default:
        if (fEngine.IsRunning() || table->CountItems() == 0)
            return;
        table->fLockedRows = 1;
        fLayer->fState = ExporterLayer::kRendering;
        fStopAsked = false;
        fStoppedByClose = false;
        fExportFileName = PF_String();
        fPercentDone = 0;
        fElapsedSeconds = 0;
        fLastFailures.clear();
        if (PF_App::gApp)
            PF_App::gApp->ShowDockProgressBar(this);
        fActivity = std::make_unique<PF::PF_Activity>();
        fActivity->Begin(ExportText("/Windows/Exporter/ExporterQueue=Exporter Queue"));
        if (!fEngine.Start()) {
            ReleaseRun();
            return;
        }
        break;
    }
    fLayer->UpdatePlayPauseButton();
    // A new run shows progress once the engine names the file it writes.
    if (state != ExporterLayer::kIdle)
        ShowKeptProgress();
    fLayer->UpdateActionButtonState();
}

// Pausing and continuing mark or unmark the progress last reported.
void ExporterWnd::ShowKeptProgress()
{
    PF_Message progress(kProgress);
    progress.Set("exportFileName", fExportFileName.Buffer());
    progress.Set("percent", fPercentDone);
    progress.Set("elapsedSeconds", fElapsedSeconds);
    ShowProgress(progress);
}

// Waits for the engine while the main loop keeps turning: the engine may be
// waiting for the main thread to hand it the head of the queue.
void ExporterWnd::StopRendering()
{
    if (!fEngine.IsRunning())
        return;
    fEngine.RequestStop();
    if (sWaitingForTheStop)
        sWaitingForTheStop();
    while (!fEngine.HasEnded()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fEngine.Join();
}

ExportQueueItem* ExporterWnd::HeadQueueItem() const
{
    return fLayer ? fLayer->Table()->ItemAt(0) : nullptr;
}

void ExporterWnd::ShowProgress(const PF_Message& message)
{
    ExportQueueItem* head = HeadQueueItem();
    if (!head)
        return;
    fExportFileName = message.GetString("exportFileName");
    fPercentDone = message.GetInt("percent");
    fElapsedSeconds = message.GetFloat("elapsedSeconds");
    const int state = fLayer->fState.load();
    const PF_String pausedMark = ExportText("/Windows/Exporter/Paused=(Paused)");
    PF_String title;
    if (fExportFileName.IsEmpty()) {
        // No file is being written yet: no progress to show, only a pause.
        title = state == ExporterLayer::kPaused ? pausedMark : PF_String();
        head->fStatus = title;
    } else {
        head->fStatus = ExportQueueEngine::StatusText(state, fPercentDone, fElapsedSeconds);
        if (state == ExporterLayer::kRendering)
            title = fExportFileName + PF_String::StringWithFormat(" - %d%%", fPercentDone);
        else if (state == ExporterLayer::kPaused)
            title = fExportFileName + PF_String::StringWithFormat(" - %d%% - ", fPercentDone) + pausedMark;
    }
    SetWindowTitle(title.Buffer());
    fLayer->Table()->ReloadItem(head);
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress && state == ExporterLayer::kRendering) {
        app->fDockProgress->SetValue(fPercentDone);
        app->fDockProgress->Redraw();
    }
}

void ExporterWnd::RunHasEnded(const PF_Message& message)
{
    if (fRemovingHead) {
        fRunEndDuringRemoval = std::make_unique<PF_Message>(message);
        return;
    }
    const bool pausedMeanwhile = QueueState() == ExporterLayer::kPaused;
    // The user agreed to close the window over the run: nothing starts again
    // in it, nor tells of the run once it has gone from view.
    const bool closedOver = std::exchange(fStoppedByClose, false);
    fEngine.Join();
    ReleaseRun();
    const PF_String failures = JoinedLines(std::exchange(fEarlierFailures, PF_String()), message.GetString("failures"));
    const PF_String outputs = JoinedLines(std::exchange(fEarlierOutputs, PF_String()), message.GetString("outputs"));
    // The item being rendered was removed: the queue goes on with the next,
    // unless the user stopped or paused it before, during or after the removal.
    // What the run did so far waits for the notice at the end of the one that goes on.
    if (std::exchange(fRestartWhenRunEnds, false) && !fStopAsked && !pausedMeanwhile && !closedOver) {
        if (fLayer->Table()->CountItems() > 0)
            StartPauseContinue();
        if (fEngine.IsRunning()) {
            fEarlierFailures = failures;
            fEarlierOutputs = outputs;
            return;
        }
    }
    // One summary of the run: what could not be exported, else what was.
    fLastFailures = Lines(failures);
    fLastOutputs = Lines(outputs);
    if (closedOver)
        return;
    if (!failures.IsEmpty())
        PF_DoAlert(this, 1, ExportText("/Windows/Exporter/SomeExportsFailed=Some items could not be exported."),
                   failures.Buffer(), nullptr, ExportText("/Strings/OK=OK"), nullptr, nullptr);
    else if (!outputs.IsEmpty())
        PF_DoAlert(this, 0,
                   message.GetBool("stopped")
                       ? ExportText("/Windows/Exporter/QueueStopped=The export queue was stopped after writing:")
                       : ExportText("/Windows/Exporter/QueueFinished=The export queue has finished:"),
                   outputs.Buffer(), nullptr, ExportText("/Strings/OK=OK"), nullptr, nullptr);
}

// What a run holds goes back: the head row, the progress, the activity.
void ExporterWnd::ReleaseRun()
{
    fLayer->fState = ExporterLayer::kIdle;
    fLayer->UpdatePlayPauseButton();
    fLayer->Table()->fLockedRows = 0;
    fActivity.reset();
    PF_App* app = PF_App::gApp;
    if (app && app->fDockProgress) {
        app->fDockProgress->Hide();
        app->fDockProgress->Redraw();
    }
    if (ExportQueueItem* head = HeadQueueItem()) {
        head->fStatus = PF_String();
        fLayer->Table()->ReloadItem(head);
    }
    SetWindowTitle("");
    fLayer->UpdateActionButtonState();
}

// --- The engine's side ---

bool ExporterWnd::HeadItem(ExportQueueJob& job)
{
    bool found = false;
    auto* request = new PF_Message(kHeadRequest);
    request->SetPtr("job", &job);
    request->SetPtr("found", &found);
    PF_CrossThreadMessages::Post(this, request, true);
    return found;
}

void ExporterWnd::HeadItemEnded(bool failed)
{
    auto* ended = new PF_Message(kHeadEnded);
    ended->Set("failed", failed);
    PF_CrossThreadMessages::Post(this, ended, true);
}

void ExporterWnd::Progress(const PF_String& fileName, int percent, float seconds, int)
{
    auto* progress = new PF_Message(kProgress);
    progress->Set("exportFileName", fileName.Buffer());
    progress->Set("percent", percent);
    progress->Set("elapsedSeconds", seconds);
    PF_CrossThreadMessages::Post(this, progress, false);
}

// Worker thread: the list belongs to the run, read again only in RunEnded.
void ExporterWnd::OutputWritten(const PF_Path& docPath, const PF_Path& first, const PF_Path& last)
{
    PF_String written = PF_String(docPath.Name()) + ": " + first;
    if (!(last == first))
        written += PF_String(" ... ") + last.Name();
    fRunOutputs.push_back(written);
}

void ExporterWnd::RunEnded(const std::vector<PF_String>& failures, bool stopped)
{
    PF_String text;
    for (const PF_String& failure : failures)
        text += (text.IsEmpty() ? "" : "\n") + failure;
    for (const PF_String& failure : failures)
        fprintf(stderr, "Export failed: %s\n", failure.Buffer());
    PF_String written;
    for (const PF_String& output : fRunOutputs) {
        written += (written.IsEmpty() ? "" : "\n") + output;
        fprintf(stderr, "Exported: %s\n", output.Buffer());
    }
    fRunOutputs.clear();
    auto* ended = new PF_Message(kRenderEnded);
    ended->Set("failures", text.Buffer());
    ended->Set("outputs", written.Buffer());
    ended->Set("stopped", stopped);
    PF_CrossThreadMessages::Post(this, ended, false);
}

// --- Messages ---

void ExporterWnd::HandleMessage(PF_Message* message)
{
    if (message->fWhat == AppNotice::kExportDefaultsChanged) {
        // New items take the defaults saved from a settings dialog, which may
        // be Export Animation's with a database of its own.
        fSettingsDatabase->Refresh();
        fRenderOptions = fSettingsDatabase->fDefaultOptions;
        if (fLayer)
            fLayer->UpdateRecentProfilesMenu();
        return;
    }
    if (!fLayer) {
        PF_Wnd::HandleMessage(message);
        return;
    }
    ExportQueueTable* table = fLayer->Table();
    switch (message->fWhat) {
    case kAdd:
        if (!message->HasKey("path")) {
            ChooseFilesToAdd();
        } else if (PF_Message* several = message->GetMessage("path")) {
            PF_StringList paths;
            for (int i = 0; i < several->CountKeys(); ++i)
                paths.Add(several->GetKeyName(i));
            OnFileDrop(paths, PF_Point(0, 0), 0);
        } else {
            (void)AddPath(message->GetString("path").Buffer());
        }
        return;
    case kOpenProfile:
        HandleLoadExportProfile(message);
        return;
    case kSaveProfile:
        // The save panel answers with the same command and the chosen "path".
        if (message->HasKey("path")) {
            PF_Path path = PF_DocumentFormat::CorrectPathForType(message->GetString("path").Buffer(), kProfileType);
            // An empty answer stays empty, and so is refused rather than saved as a bare extension.
            if (!path.IsEmpty() && path.Extension().IsEmpty())
                path.AddExtension(PF_DocumentFormat::FileExtensionForType(kProfileType, false).Buffer());
            SaveProfile(path.Buffer());
        } else {
            ChooseProfileFile();
        }
        return;
    case kRemove:
        RemoveSelected();
        return;
    case kDuplicate:
        DuplicateSelected();
        return;
    case kSplitByLayerComp:
        SplitSelectedByLayerComp();
        return;
    case kSettings:
    case kOpenSettings:
        OpenSettings();
        return;
    case ExportQueueTable::kSameFolderAsProject:
        SetDestination(PF_Path());
        return;
    case ExportQueueTable::kChooseFolder:
        if (message->HasKey("path"))
            HandleChooseDestination(PF_Path(message->GetString("path").Buffer()));
        else
            ChooseDestinationFolder();
        return;
    case MainCommand::kKarvexImportFailed:
        PF_DoAlert(nullptr, 1, ExportText("/Windows/Exporter/KarvexNotFound1=Unable to import Karvex object."),
                   ExportText("/Windows/Exporter/KarvexNotFound2=Karvex application either not found or serialized."),
                   ExportText("/Windows/Exporter/KarvexNotFound3=Please use application preferences to locate the Karvex "
                              "application folder."),
                   ExportText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    case ExportQueueTable::kShowInFolder:
        ShowSelectedDocuments();
        return;
    case kClearRecentProfiles:
        fSettingsDatabase->fExportProfiles.Clear();
        SaveSettings();
        return;
    case kSelectionChanged:
        fLayer->UpdateActionButtonState();
        return;
    case 5575:
    case kQueueTableChanged:
    case 5600:
    case PF_MessageId::kRadioSiblingOff:
        return;  // notes of the window's own controls, nobody else's business
    case ExportQueueTable::kColumnMenu:
        OpenColumnMenu(*message);
        return;
    case kStartPause:
        StartPauseContinue();
        return;
    case kStop:
        if (QueueState() != ExporterLayer::kIdle)
            fStopAsked = true;
        StopRendering();
        return;
    case kRenderEnded:
        RunHasEnded(*message);
        return;
    case kTitle:
        SetTitle(message->GetString("Title").Buffer());
        return;
    case kProgress:
        ShowProgress(*message);
        return;
    case kShow:
        ComeForward();
        return;
    case kHeadRequest:
        if (ExportQueueItem* head = HeadQueueItem()) {
            auto* job = static_cast<ExportQueueJob*>(message->GetPtr("job"));
            job->fDocPath = head->fDocPath;
            job->fOptions = head->fOptions;
            *static_cast<bool*>(message->GetPtr("found")) = true;
        }
        return;
    case kHeadEnded:
        if (ExportQueueItem* head = HeadQueueItem()) {
            fExportFileName = PF_String();
            fPercentDone = 0;
            fElapsedSeconds = 0;
            table->RemoveItem(head);
        }
        // The file it named is done with: the next item names its own.
        SetWindowTitle("");
        return;
    case PF_MessageId::kQuit:
        if (fStandalone && CloseOK()) {
            // The exporter opens again where it was left, however the process ends.
            StoreWindowLocation();
            StoreWindowShape();
            QuitApplication();
            return;
        }
        if (fOwner)
            fOwner->HandleMessage(message);
        else
            syslog(LOG_USER | LOG_NOTICE, "Unhandled exporter queue MSG_QUIT message");
        return;
    default:
        break;
    }
    const int what = message->fWhat;
    if (what >= kFirstRecentProfile && what < kFirstRecentProfile + 10) {
        const int index = what - kFirstRecentProfile;
        if (index < fSettingsDatabase->fExportProfiles.Count()) {
            PF_Message open(kOpenProfile);
            open.Set("path", PF_String(fSettingsDatabase->fExportProfiles[index]).Buffer());
            HandleLoadExportProfile(&open);
        }
        return;
    }
    if (what >= ExportQueueTable::kFirstRecentFolder && what < ExportQueueTable::kFirstRecentFolder + 20) {
        // The folder the entry shows: the recent folders may have been taken
        // up from the settings file while the menu was open.
        HandleChooseDestination(PF_Path(table->RecentFolderForCommand(what).Buffer()));
        return;
    }
    if (const char* column = ExportQueueTable::ColumnForCommand(what)) {
        table->ToggleColumn(column);
        return;
    }
    if (what >= ExportQueueTable::kFirstFormat && what < ExportQueueTable::kFirstFormat + 150) {
        // An id of the format menu that names no format is nobody else's.
        if (const ZavoExportFormat* format = ExportQueueTable::FormatForCommand(what))
            SetFormat(*format);
        return;
    }
    if (!fStandalone && fOwner)
        fOwner->HandleMessage(message);
    else if (IsOwnCommand(what))  // the exporter's own block: nobody else knows these ids
        syslog(LOG_USER | LOG_NOTICE, "Unhandled exporter queue message: %d", what);
    else
        PF_Wnd::HandleMessage(message);
}

// At the point of a right click on the column headers ("mouse", in the
// header bar's coordinates).
void ExporterWnd::OpenColumnMenu(const PF_Message& message)
{
    PF_View* headers = fLayer->Table()->InnerTable()->HeaderBar();
    if (!message.HasKey("mouse") || !headers)
        return;
    ExportQueueTable* table = fLayer->Table();
    table->CheckShownColumns();
    const PF_Point where = message.GetPoint("mouse");
    PF_Rect point(where.x, where.y, where.x, where.y);
    headers->ViewToWnd(point);
    table->ColumnMenu()->Go(this, PF_Point(point.left, point.top), 0);
}

void ExporterWnd::OnKeyDown(int key, unsigned int modifiers, int rawKey)
{
    if (key == PF_Key::Delete || key == PF_Key::Backspace) {
        if (fLayer && !fLayer->Table()->SelectedItems().empty())
            RemoveSelected();
        return;
    }
    PF_Wnd::OnKeyDown(key, modifiers, rawKey);
}

// --- Closing ---

bool ExporterWnd::CloseOK()
{
    // A close asked for while the question is up (a quit from elsewhere), or
    // while the run it stopped winds down, is the first close's to finish:
    // a second question, and a second wait inside the first, would close the
    // window under the first.
    if (!PF_Wnd::CloseOK() || fAskingToClose || fStoppingToClose)
        return false;
    if (fEngine.IsRunning()) {
        fAskingToClose = true;
        const int answer =
            PF_DoAlert(this, 1, ExportText("/Windows/Exporter/RenderingInProgress=Rendering in progress."),
                       ExportText("/Windows/Exporter/AreYouSure=Are you sure you want to quit?"), nullptr,
                       ExportText("/Strings/No=No"), ExportText("/Strings/Yes=Yes"), nullptr);
        fAskingToClose = false;
        if (answer != 1)
            return false;
    }
    // The wait for the run serves events: documents handed over meanwhile
    // would join a window about to go, and show it again.
    StopListeningForHandOver();
    Hide();
    fStoppingToClose = true;
    fStoppedByClose = QueueState() != ExporterLayer::kIdle;
    StopRendering();
    fStoppingToClose = false;
    return true;
}

void ExporterWnd::OnClose()
{
    StopListeningForHandOver();
    StopRendering();
    // The run's end, posted, would find the window gone: what the run holds
    // beyond it, the launcher's progress bar among them, goes back now.
    if (QueueState() != ExporterLayer::kIdle)
        ReleaseRun();
    PF_Wnd::OnClose();
    if (fOnClosed)
        fOnClosed(this);
    if (fStandalone)
        QuitApplication();
}

void ExporterWnd::QuitApplication()
{
    QuitExportApplication(sQuitApplication);
}
