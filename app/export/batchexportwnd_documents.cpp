// BatchExportWnd: adding documents and opening export profiles.
#include "batchexportwnd.h"
#include "exportapp.h"

#include "batchexportprofile.h"
#include "batchexporttextlist.h"
#include "batchitemrecord.h"
#include "batchlayer.h"
#include "exportdocumentreader.h"
#include "imagetextinfo.h"
#include "pf_button.h"
#include "pf_documentformat.h"
#include "pf_message.h"
#include "pf_radiobutton.h"
#include "pf_secureaccess.h"
#include "pf_smartalert.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "windoweventheld.h"
#include "zavoexportformat.h"

#include <algorithm>
#include <utility>
#include <sys/stat.h>

namespace {

constexpr PF_DocumentFormatType kProfileType = 5;
constexpr PF_DocumentFormatType kLegacyProfileType = 14;
// The message the locate panels answer with.
constexpr int kLocatedPath = -1000;

bool IsProfileType(const char* path)
{
    const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(path);
    return type == kProfileType || type == kLegacyProfileType;
}

bool IsExistingFile(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsExistingFolder(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps the path a locate panel chose.
class BatchWndOpenFileHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kLocatedPath && message->HasKey("path"))
            fPath = message->GetString("path");
    }
    PF_String fPath;
};

// While many documents are listed, their rows join the list and it is drawn
// once, not once for each row: a profile of thousands of documents would hold
// the window for long. Rows must have joined (Flush) before anything else may
// run, such as a question, since others find the rows through the table.
class ListRowsHeld {
public:
    explicit ListRowsHeld(BatchExportTextList* list)
        : fList(list), fWasSuspended(list && list->Table()->DrawingSuspended())
    {
        if (!fList)
            return;
        fList->Table()->SetDrawingSuspended(true);
        fList->HoldRows(true);
    }
    ~ListRowsHeld()
    {
        if (!fList)
            return;
        Join();
        if (fWasSuspended)
            return;
        fList->Table()->SetDrawingSuspended(false);
        fList->Table()->Redraw();
    }
    void Flush()
    {
        if (!fList)
            return;
        Join();
        fList->HoldRows(true);
    }
    ListRowsHeld(const ListRowsHeld&) = delete;
    ListRowsHeld& operator=(const ListRowsHeld&) = delete;

private:
    void Join()
    {
        fList->HoldRows(false);
        fList->Table()->NoteNumberOfRowsChanged(nullptr, false);
    }

    BatchExportTextList* fList;
    bool fWasSuspended;
};

// The window's switches that a new document takes over: every one its panel
// shows, so that the document renders as the command line would with them.
void TakeSwitches(ZavoRenderOptions& to, const ZavoRenderOptions& from)
{
    using O = ZavoRenderOptions;
    for (bool O::*member : {&O::antialiasing, &O::shapeEffects, &O::layerEffects, &O::variableWidths, &O::halfSize,
                            &O::halfFps, &O::reducedParticles, &O::renderMutedChannels, &O::extraImageQuality,
                            &O::useNTSCColors, &O::dontPremultiply, &O::enableMultithreading,
                            &O::overwriteExistingFiles, &O::animGIF_dithering, &O::animGIF_transparency,
                            &O::animGIF_frameDifferencing})
        to.*member = from.*member;
    to.animGIF_numColors = from.animGIF_numColors;
    to.mediaPluginOptions = from.mediaPluginOptions;
    to.outputFormat = from.outputFormat.fType == EXPORT_FORMAT_NONE ? ZavoExportFormat::FromString("Image|PNG")
                                                                    : from.outputFormat;
}

}  // namespace

BatchItemRecord* BatchExportWnd::ItemAt(int index) const
{
    return index >= 0 && index < fItemCount ? fItemData[static_cast<size_t>(index)].get() : nullptr;
}

const PF_StringList* BatchExportWnd::CompNamesAt(int index) const
{
    return index >= 0 && index < fItemCount ? fItemCompNames[static_cast<size_t>(index)].get() : nullptr;
}

const PF_StringList* BatchExportWnd::CompIDsAt(int index) const
{
    return index >= 0 && index < fItemCount ? fItemCompIDs[static_cast<size_t>(index)].get() : nullptr;
}

int BatchExportWnd::AddSpaceForItemData(int count)
{
    if (fItemCapacity == 0 || fItemCount + count > fItemCapacity) {
        const int room = fItemCapacity > count ? fItemCapacity * 2 : fItemCapacity + count;
        fItemData.resize(static_cast<size_t>(room));
        fItemCompNames.resize(static_cast<size_t>(room));
        fItemCompIDs.resize(static_cast<size_t>(room));
        fItemCapacity = room;
    }
    return fItemCapacity;
}

// The documents are read together, and those that cannot be read are named
// in one alert; profiles open in their place in the list.
void BatchExportWnd::OnFileDrop(PF_StringList& paths, PF_Point, unsigned int)
{
    const WindowEventHeld held(this);
    AddPaths(paths);
    TakeHeldPaths();
}

// Paths dropped while documents were read join once the reading is done.
void BatchExportWnd::TakeHeldPaths()
{
    while (!fReadingDocuments && fHeldPaths.Count() > 0) {
        const PF_StringList held = fHeldPaths;
        fHeldPaths.Clear();
        AddPaths(held);
    }
}

void BatchExportWnd::AddPaths(const PF_StringList& paths)
{
    if (IsClosing())
        return;
    if (fReadingDocuments) {  // arrived while documents are read: held
        for (int i = 0; i < paths.Count(); ++i)
            fHeldPaths.Add(paths[i]);
        return;
    }
    AddSpaceForItemData(paths.Count());
    std::vector<PF_Path> documents;
    for (int i = 0; i < paths.Count(); ++i)
        if (!IsProfileType(paths[i]))
            documents.emplace_back(paths[i]);
    std::vector<ExportDocumentFacts> facts;
    if (!ReadDocuments(documents, &facts))
        return;
    std::vector<PF_Path> unreadable;
    size_t next = 0;
    bool listed = false;  // documents listed since the last row was selected
    {
        ListRowsHeld rows(fDocList);
        for (int i = 0; i < paths.Count(); ++i) {
            if (IsProfileType(paths[i])) {
                rows.Flush();
                if (std::exchange(listed, false))
                    SelectLastDocument();
                AddExportProfile(PF_Path(paths[i]));
                if (IsClosing())  // while the profile asked: nothing more joins
                    return;
                continue;
            }
            const size_t k = next++;
            if (!facts[k].fRead) {
                unreadable.push_back(documents[k]);
                continue;
            }
            ListDocument(documents[k], facts[k]);
            listed = true;
        }
    }
    if (listed)
        SelectLastDocument();
    ShowUnreadableProjects(unreadable);
}

// Selected once for all the documents just listed: selecting each in turn
// would show each one's options, and thousands of them would hold the window.
void BatchExportWnd::SelectLastDocument()
{
    if (fDocList) {
        fDocList->SelectionMayChange();
        fDocList->SetSelItem(fDocList->CountItems() - 1, false, true);
    }
    if (fStartButton)
        fStartButton->Enable(true);
    UpdateLayerCompsMenu();
}

bool BatchExportWnd::ReadDocuments(const std::vector<PF_Path>& paths, std::vector<ExportDocumentFacts>* facts)
{
    fReadingDocuments = true;
    const bool read = ExportDocumentReader::ReadBehindProgress(this, paths, facts);
    fReadingDocuments = false;
    return read;
}

void BatchExportWnd::ShowUnreadableProjects(const std::vector<PF_Path>& paths)
{
    if (IsClosing())
        return;
    ExportDocumentReader::ShowUnreadable(
        this,
        ExportText("/Windows/BatchExport/ProjectFileUnreadable=The project file listed below could not be read. It "
                   "may corrupt or unavailable due to access permissions."),
        ExportText("/Windows/BatchExport/ProjectFilesUnreadable=The project files listed below could not be read. "
                   "They may be corrupt or unavailable due to access permissions."),
        paths);
}

void BatchExportWnd::AddExportProfile(const PF_Path& path)
{
    const WindowEventHeld held(this);
    if (!IsProfileType(path.Buffer()) && !IsExistingFile(path))
        return;
    PF_Message request(kOpenProfile);
    request.Set("path", path.Buffer());
    HandleLoadExportProfile(&request);
}

bool BatchExportWnd::AddDocumentToExportList(const PF_Path& path)
{
    const WindowEventHeld held(this);
    std::vector<ExportDocumentFacts> facts;
    if (!ReadDocuments({path}, &facts) || !facts.front().fRead)
        return false;
    ListDocument(path, facts.front());
    SelectLastDocument();
    return true;
}

ImageTextInfo* BatchExportWnd::ListDocument(const PF_Path& path, const ExportDocumentFacts& facts)
{
    AddSpaceForItemData(1);
    auto record = std::make_unique<BatchItemRecord>();
    // A profile may name a project relative to where the process runs: the
    // item names the file that was read, and its output goes beside it.
    record->fDocPath = path;
    if (!record->fDocPath.IsEmpty())
        record->fDocPath.AbsolutePath();
    record->fDocFirstFrame = facts.fFirstFrame;
    record->fDocLastFrame = facts.fLastFrame;
    TakeSwitches(record->fOptions, fRenderOptions);
    record->fOptions.startFrame = record->fDocFirstFrame;
    record->fOptions.endFrame = record->fDocLastFrame;
    auto names = std::make_unique<PF_StringList>();
    auto ids = std::make_unique<PF_StringList>();
    // The comp number that means all comps cannot name one of them: comps
    // from that number on are rendered only with all the others.
    const size_t single = std::min(facts.fCompNames.size(), static_cast<size_t>(RenderOptionsConfig::kAllLayerComps));
    for (size_t i = 0; i < single; ++i) {
        names->Add(facts.fCompNames[i].Buffer());
        ids->Add(facts.fCompIDs[i].Buffer());
    }
    const auto index = static_cast<size_t>(fItemCount);
    fItemData[index] = std::move(record);
    fItemCompNames[index] = std::move(names);
    fItemCompIDs[index] = std::move(ids);
    ++fItemCount;
    return fDocList ? fDocList->AddItem(DocNameWithLayerComp(path.Name().Buffer(), fItemCount - 1).Buffer(), true)
                    : nullptr;
}

void BatchExportWnd::HandleLoadExportProfile(PF_Message* message)
{
    if (IsClosing())  // a closing window asks and opens nothing
        return;
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(this, ExportText("/Windows/BatchExport/OpenAnExportProfile=Open an export profile"),
                               this, kOpenProfile, "*.zavoexport;*.orviaexport;*.json", nullptr, nullptr, false);
        return;
    }
    // Keeps a sandboxed file readable until the profile has been read.
    std::unique_ptr<PF_SecureAccess> access;
    if (auto* granted = static_cast<PF_SecureAccess*>(message->GetPtr("path_sec"))) {
        access = std::make_unique<PF_SecureAccess>(*granted);
        access->AddUser();
    }
    BatchExportProfile profile;
    profile.fPath = PF_Path(message->GetString("path").Buffer());
    if (!profile.Read()) {
        PF_SmartAlert::QuickAlert(
            this,
            ExportText("/Windows/BatchExport/ExportFileCouldNotBeLoaded=The export profile could not be loaded!"), 1,
            ExportText("/Windows/BatchExport/ErrorReadingExportProfile=An error occurred while reading the file. It "
                       "may be damaged or unavailable due to access permissions"),
            nullptr, nullptr);
        return;
    }
    // A profile whose documents' reading was cancelled is not remembered.
    if ((profile.fItems.empty() || ListProfileItems(profile)) && fLayer) {
        fLayer->AddItemToRecentExportProfiles(profile.fPath);
        fLayer->UpdateRecentProfilesMenu();
    }
    TakeHeldPaths();
}

// Missing projects are located first, then the projects are read together.
// False when the reading was cancelled.
bool BatchExportWnd::ListProfileItems(BatchExportProfile& profile)
{
    AddSpaceForItemData(static_cast<int>(profile.fItems.size()));
    const int remembered = SelectedRow();
    bool asking = true;
    std::vector<const ItemRenderOptions*> entries;
    std::vector<PF_Path> projects;
    for (const auto& item : profile.fItems) {
        PF_Path project = item->fDocPath;
        if (!IsExistingFile(project) && (!asking || !HandleLoadExportProfileError(-6, project, &asking, nullptr)))
            continue;
        entries.push_back(item.get());
        projects.push_back(project);
    }
    if (IsClosing())  // while a project was asked about: nothing joins, as after a Cancel
        return false;
    std::vector<ExportDocumentFacts> facts;
    if (!ReadDocuments(projects, &facts))
        return false;
    std::vector<PF_Path> unreadable;
    std::vector<CompNotFound> compsNotFound;
    {
        ListRowsHeld rows(fDocList);
        for (size_t k = 0; k < projects.size(); ++k) {
            const PF_Path& project = projects[k];
            if (!facts[k].fRead) {
                unreadable.push_back(project);
                continue;
            }
            const RenderOptionsConfig& config = entries[k]->fConfig;
            if (!ListProfileItem(project, facts[k], config))
                compsNotFound.push_back({project, config.exportLayerCompName});
        }
    }
    ShowCompsNotFound(compsNotFound);
    ShowUnreadableProjects(unreadable);
    TakeProfileFolder(profile.fExportDir);
    if (!fDocList)
        return true;
    fDocList->SelectionMayChange();
    const int select = remembered < 0 ? 0 : remembered;
    if (select < fDocList->CountItems())
        fDocList->SetSelItem(select, false, true);
    UpdateRenderOptions(false);
    UpdateLayerCompsMenu();
    if (fStartButton)
        fStartButton->Enable(fItemCount > 0);
    return true;
}

// One alert for every project whose layer comp was not found: a profile
// made for other versions of its projects would otherwise ask for each.
void BatchExportWnd::ShowCompsNotFound(const std::vector<CompNotFound>& missing)
{
    if (missing.size() == 1) {
        PF_Path project = missing.front().fProject;
        (void)HandleLoadExportProfileError(-2, project, nullptr, &missing.front().fComp);
        return;
    }
    if (missing.empty() || IsClosing())
        return;
    std::vector<PF_String> lines;
    lines.reserve(missing.size());
    for (const CompNotFound& entry : missing)
        lines.push_back(PF_String(entry.fProject.Buffer()) + " (" + entry.fComp + ")");
    ExportDocumentReader::ShowListed(
        this,
        ExportText("/Windows/BatchExport/LayerCompsNotFound=The layer comps designated to be exported from the files "
                   "below were not found in the projects."),
        lines);
}

// A profile's item listed with the settings it names, its frames held to the
// range and its layer comp looked up among the document's; false when the
// comp it names is not there.
bool BatchExportWnd::ListProfileItem(const PF_Path& project, const ExportDocumentFacts& facts,
                                     const RenderOptionsConfig& config)
{
    ImageTextInfo* row = ListDocument(project, facts);
    const int last = fItemCount - 1;
    BatchItemRecord& record = *fItemData[static_cast<size_t>(last)];
    config.ApplyToZavoRenderOptions(&record.fOptions, true, fItemCompNames[static_cast<size_t>(last)].get(),
                                    fItemCompIDs[static_cast<size_t>(last)].get());
    record.fOptions.exportEntireAnimation = config.exportEntireAnimation;
    const int start =
        std::clamp(config.exportEntireAnimation ? record.fDocFirstFrame : config.startFrame, 0, kFrameLimit);
    record.fOptions.startFrame = start;
    record.fOptions.endFrame =
        std::clamp(config.exportEntireAnimation ? record.fDocLastFrame : config.endFrame, start, kFrameLimit);
    // Named now: while the caller's question about a missing comp is up, a
    // run may finish the row and remove it.
    if (row)
        row->fText = DocNameWithLayerComp(project.Name().Buffer(), last);
    return config.exportLayerCompIndex == -1 || config.exportLayerCompIndex == RenderOptionsConfig::kAllLayerComps ||
           record.fOptions.exportLayerCompIndex != -1;
}

// The profile's output folder, empty for next to each project; a missing one
// may be located.
void BatchExportWnd::TakeProfileFolder(const PF_Path& folder)
{
    // Resolved as the projects are: output goes to the folder the window shows.
    fOutputFolder = folder;
    if (!fOutputFolder.IsEmpty())
        fOutputFolder.AbsolutePath();
    if (!fOutputFolder.IsEmpty() && !IsExistingFolder(fOutputFolder))
        (void)HandleLoadExportProfileError(-11, fOutputFolder, nullptr, nullptr);
    if (fToFolderRadio && fToProjectFolderRadio) {
        if (fOutputFolder.IsEmpty()) {
            fToProjectFolderRadio->SetValue(true, true, false);
            fToFolderRadio->SetValue(false, true, false);
            fToFolderRadio->Enable(false);
        } else {
            fToFolderRadio->Enable(true);
            fToFolderRadio->SetValue(true, true, false);
            fToProjectFolderRadio->SetValue(false, true, false);
        }
    }
    SetSelectedFolderLabel();
}

bool BatchExportWnd::HandleLoadExportProfileError(int code, PF_Path& path, bool* askFlag, const PF_String* detail)
{
    if (IsClosing())
        return false;
    if (code == -2) {
        const PF_String message = PF_String::StringWithFormat(
            ExportText("/Windows/BatchExport/LayerCompNotFound=The layer comp (%s) designated to be exported from the "
                       "file below was not found in the project."),
            detail ? detail->Buffer() : "");
        PF_SmartAlert::QuickAlert(this, message.Buffer(), 1, path.Buffer(), nullptr, nullptr);
        return false;
    }
    if (code != -6 && code != -11)
        return false;
    const bool folder = code == -11;
    PF_SmartAlert question;
    question.fAlertType = 1;
    question.fMessageText =
        folder ? ExportText("/Windows/BatchExport/TheExportFolderIsMissingLocateIt=The export folder specified in this "
                            "profile is missing! Would you like to locate it?")
               : ExportText("/Windows/BatchExport/TheProjectIsMissingLocateIt=The project file shown below is "
                            "missing! Would you like to locate it?");
    question.fExplanation = path.Buffer();
    question.fButton1 = ExportText("/Windows/BatchExport/Locate=Locate");
    question.fButton2 = ExportText("/Strings/Cancel=Cancel");
    question.fCancelIndex = 1;
    if (askFlag) {
        question.fCheckBoxTitle =
            ExportText("/Windows/BatchExport/SkipAllMissingProjectFiles=Skip all missing project files");
        question.fCheckBoxValue = false;
    }
    const int answer = question.DoAlert(this);
    // A window closed meanwhile asks nothing more.
    if (answer != 0 || IsClosing()) {
        if (askFlag && (question.fCheckBoxValue || IsClosing()))
            *askFlag = false;
        return false;
    }
    BatchWndOpenFileHandler located;
    const PF_String title = PF_String(ExportText("/Windows/BatchExport/Find=Find")) + " " + path.Name();
    if (folder) {
        PF_App::ChooseFolderDialog(this, title.Buffer(), &located, kLocatedPath);
    } else {
        const PF_String filter = LocateFilter(path);
        PF_App::OpenFileDialog(this, title.Buffer(), &located, kLocatedPath, filter.IsEmpty() ? nullptr : filter.Buffer(),
                               nullptr, nullptr, false);
    }
    if (IsClosing())
        return false;
    const PF_Path found(located.fPath.Buffer());
    if (located.fPath.IsEmpty() || !(folder ? IsExistingFolder(found) : IsExistingFile(found)))
        return false;
    path = found;
    return true;
}
