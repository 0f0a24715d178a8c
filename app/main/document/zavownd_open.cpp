// ZavoWnd: the one entry every path to open goes through, and the road of
// document files, which load on a worker while the window stays alive.
#include "zavownd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "mainlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_fileidentity.h"
#include "pf_message.h"
#include "pf_regularfile.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodoccontrollerhost.h"
#include "zavoexportsettingsdatabase.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Counts an open or save in progress for as long as it lives.
class BusyScope {
public:
    explicit BusyScope(int& count) : fCount(count) { ++fCount; }
    ~BusyScope() { --fCount; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& fCount;
};

bool IsReadableFile(const PF_Path& path)
{
    if (path.IsEmpty() || path.Buffer()[0] != '/')
        return false;
    struct stat info;
    if (stat(path.Buffer(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    FILE* file = PF_RegularFile::OpenForReading(path.Buffer());
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

PF_String LowerExtension(const PF_Path& path)
{
    PF_String extension = path.Extension();
    extension.ToLower();
    return extension;
}

// An alert about one file shows its path above the explanation, so that
// several files failing at once tell which is which.
void FileAlert(PF_Wnd* window, const PF_Path& file, const char* message, const char* explanation,
               const char* detail = nullptr)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText(message);
    info.fExplanation = file.Buffer();
    if (explanation)
        info.fExplanation += PF_String("\n\n") + AppText(explanation);
    if (detail)
        info.fDetail = detail;
    info.fButton1 = AppText("/Strings/OK=OK");
    PF_DoAlert(window, info);
}

// The file-format selection mode of the developer's marker file.
bool FileFormatSelectionMode()
{
    return ZavoDocControllerHost::Installed().FileFormatSelectionMode();
}

// Opening a legacy file while the preferred format is a current one converts it.
bool ConvertsOnOpen(const PF_Path& path)
{
    return PF_DocumentFormat::IsLegacyExtension(path.Extension()) &&
           PF_DocumentFormat::IsJSONBasedFormat(ZavoGlobals::ZavoDocumentFileFormat) && !FileFormatSelectionMode();
}

void ShowConversionNotice(PF_Wnd* window, const PF_Path& path)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText("/Windows/Main/ZavoDocumentConversion=Zavo Document Conversion");
    PF_String explanation(AppText(
        "/Windows/Main/OpeningDocumentWillConvertIt=Opening '%s' will convert it to the new document file format. "
        "Conversion will allow the use of new features and reduces the size of documents."));
    explanation.ReplaceString("%s", path.Name().Buffer());
    info.fExplanation = explanation;
    info.fButton1 = AppText("/Strings/OK=OK");
    info.fCheckBoxTitle = AppText("/Windows/Main/DontNotShowThisMessageAgain=Do not show this message again");
    PF_DoAlert(window, info);
    if (info.fCheckBoxValue)
        ZavoGlobals::ShowDocumentConversionAlert = false;
}

// A document exported before takes the settings of its file's last export,
// which Export Animation With Previous Settings repeats.
void RecallExportSettings(ZavoDoc* doc, const PF_Path& path)
{
    if (!PF_App::gApp)
        return;
    ZavoExportSettingsDatabase database(PF_App::gApp->ExporterSettingsPath().Buffer());
    database.Load();
    if (const ZavoExportSettings* settings = database.SettingsFor(path.Buffer()))
        doc->fExportSettings = *settings;
}

}  // namespace

// Untitled documents have no path: an empty one matches none of them. The
// same file under another name (a link, "./", "//") is the same document too,
// or saving either would overwrite the other unawares.
int ZavoWnd::DocumentIsOpen(const char* path) const
{
    if (!path || !*path)
        return -1;
    for (int i = 0; i < DocumentCount(); ++i) {
        if (std::strcmp(DocumentAt(i)->Path().Buffer(), path) == 0)
            return i;
    }
    const PF_FileIdentity file(path);
    for (int i = 0; i < DocumentCount(); ++i) {
        const PF_Path& own = DocumentAt(i)->Path();
        if (!own.IsEmpty() && PF_FileIdentity(own.Buffer()) == file)
            return i;
    }
    return -1;
}

void ZavoWnd::OpenFile(const char* path, bool reopen)
{
    if (path)
        OnFileOpen(path, reopen);
}

void ZavoWnd::OnFileOpen(const char* path, bool asTemplate)
{
    if (!path)
        return;
    // A file handed over while another open waits for its worker opens next.
    if (fBusy > 0 || fOpensHeld > 0) {
        fDeferredOpens.emplace_back(path, asTemplate);
        return;
    }
    if (!asTemplate) {
        if (const int open = DocumentIsOpen(path); open >= 0) {
            OnFileActivate(open, false);
            return;
        }
    }
    const PF_Path file = PF_Path(path).OriginalFile();
    const PF_String extension = LowerExtension(file);
    // An export profile goes to the exporter's queue, in the exporter that runs or a new one.
    if (extension == "zavoexport" || extension == "orviaexport") {
        PF_Message exporter(MainCommand::kQueueExportPaths);
        exporter.Set("path", file.Buffer());
        HandToExporter(&exporter, false);
        return;
    }
    if (extension == "zavostyle" || extension == "orviastyle") {
        HandleImportOrviaStyleDocument(file.Buffer(), true);
        return;
    }
    if (DocumentCount() >= kMaxDocuments) {
        ++fRefusedForLimit;
        PF_String message(AppText("/Windows/Main/CouldNotOpenDocument=The document %s could not be opened"));
        message.ReplaceString("%s", file.Name().Buffer());
        PF_DoAlert(this, 1, message.Buffer(),
                   AppText("/Windows/Main/MaximumDocumentsOpen=The maximum number of supported documents are open."),
                   nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    if (ZavoGlobals::ShowDocumentConversionAlert && !asTemplate && ConvertsOnOpen(PF_Path(path))) {
        // Files handed over while the notice is up open after this one: the
        // document limit was looked at for this one alone.
        const BusyScope busy(fBusy);
        ShowConversionNotice(this, file);
    }
    ZavoDoc* previous = fDoc;
    if (fDoc) {
        StopPlayback();
        SaveDocumentViewState(true);
    }
    // A recent file's access is used for as long as its document is open.
    if (const int recent = fRecentFiles.IndexOf(file.Buffer()); recent >= 0 && fRecentAccess[recent])
        fRecentAccess[recent]->AddUser();
    if (!IsReadableFile(file)) {
        FileAlert(this, file, "/Windows/Main/CantOpenFile1=Could not open file.", nullptr);
        OpenDeferredFiles();
        return;
    }
    const PF_String supertype = file.Supertype();
    if (supertype == "video") {
        OpenMovieFile(file, asTemplate);
    } else if (supertype == "image") {
        OpenImageFile(file, path, asTemplate);
    } else if (extension == "lua") {
        OpenScriptFile(file);
    } else {
        const BusyScope busy(fBusy);
        OpenDocumentFile(file, asTemplate, previous);
    }
    // Files handed over while this one was read, on any road, open after it.
    OpenDeferredFiles();
}

void ZavoWnd::OpenDeferredFiles()
{
    DoDeferredDocumentRequests();
    while (!fDeferredOpens.empty() && fBusy == 0 && fOpensHeld == 0) {
        const auto [path, asTemplate] = fDeferredOpens.front();
        fDeferredOpens.erase(fDeferredOpens.begin());
        OnFileOpen(path.c_str(), asTemplate);
    }
    PostDeferredQuit();
}

void ZavoWnd::PostDeferredQuit()
{
    if (fQuitDeferred && fBusy == 0 && !fFbxProgressWnd) {
        fQuitDeferred = false;
        sPostQuitRequest();
    }
}

// The load runs on the controller's worker under a progress dialog; the
// main thread meanwhile answers only what the worker asks of it.
void ZavoWnd::OpenDocumentFile(const PF_Path& path, bool asTemplate, ZavoDoc* previous)
{
    if (!IsReadableFile(path)) {
        FileAlert(this, path, "/Windows/Main/LockedFile1=Could not open file.",
                  "/Windows/Main/LockedFile2=Does another application have it locked?");
        return;
    }
    std::unique_ptr<ZavoDoc> doc = ReadDocumentFile(path);
    if (!doc) {
        const auto found = std::find_if(fDocs.begin(), fDocs.end(), [previous](const auto& d) { return d.get() == previous; });
        if (found != fDocs.end())
            OnFileActivate(static_cast<int>(found - fDocs.begin()), false);
        return;
    }
    JoinReadDocument(std::move(doc), path, asTemplate);
}

// The loaded document, or null when the load failed, which is reported.
std::unique_ptr<ZavoDoc> ZavoWnd::ReadDocumentFile(const PF_Path& path)
{
    ZavoDocController* controller = ZavoDocController::sharedController();
    bool checkForUpdates = false;
    PF_Error* rawError = nullptr;
    std::unique_ptr<ZavoDoc> doc(controller->openDocumentInternal(path, this, &checkForUpdates, &rawError));
    std::unique_ptr<PF_Error> error(rawError);
    fActivityWatch.Start();
    if (checkForUpdates)
        SendMessage(MainCommand::kHelpCheckForUpdates);
    if (doc && !doc->fLoadError)
        return doc;
    // A load that threw was reported by the controller already.
    const bool reported = !doc;
    if (doc)
        controller->closeDocument(doc.get());
    if (error && !reported)
        FileAlert(this, path, "/Windows/Main/CantOpenFile1=Could not open file.",
                  "/Windows/Main/CantOpenFile2=Error details:", error->Reason().Buffer());
    return nullptr;
}

void ZavoWnd::JoinReadDocument(std::unique_ptr<ZavoDoc> doc, const PF_Path& path, bool asTemplate)
{
    const bool pathsUpdated = doc->fDirty;
    RepairDuplicateLayerIDs(doc.get());
    const bool converted = !asTemplate && ConvertsOnOpen(path);
    if (asTemplate) {
        doc->SetPath("");
        doc->SetName(UntitledDocumentName().Buffer());
    } else if (converted) {
        doc->SetPath("");
        doc->SetName(PF_DocumentFormat::CorrectPathForType(path.Name().Buffer(), ZavoGlobals::ZavoDocumentFileFormat)
                         .Buffer());
        doc->SetDirty();
        doc->fConvertedOnOpen = true;
    } else {
        doc->SetPath(path.Buffer());
        doc->SetName(path.Name().Buffer());
        RecallExportSettings(doc.get(), path);
    }
    ZavoDoc* opened = doc.release();
    AddDocument(opened);
    if (PF_App::gApp && PF_App::gApp->fPrefs.GetBool("SaveViewportState"))
        RestoreDocumentState(fCurDocIndex);
    if (!asTemplate && !converted) {
        // Recovery opens the editor's own copies: the user opened none of them.
        if (!IsAutosaveFile(path))
            AddToRecentFiles(path.Buffer());
        fLastDocPath = path;
    }
    BeginWatchingDocumentPaths(opened);
    ShowOpenAlerts(opened, pathsUpdated && !converted);
    // The document may have been closed while the alert was up.
    if (IsOpenDocument(opened))
        AskToTrustDocumentScripts(opened);
}

// Revert reads the file before the document goes: a file that can no longer
// be read (cut short, damaged, no longer a plain file) keeps the document.
std::unique_ptr<ZavoDoc> ZavoWnd::ReadDocumentAgain(const PF_Path& path)
{
    if (!IsReadableFile(path)) {
        FileAlert(this, path, "/Windows/Main/CantOpenFile1=Could not open file.", nullptr);
        return nullptr;
    }
    const BusyScope busy(fBusy);
    return ReadDocumentFile(path);
}

// The document read again takes the place of the one closed, as an open of its file would.
void ZavoWnd::OpenReadDocument(std::unique_ptr<ZavoDoc> doc, const PF_Path& path)
{
    if (fDoc) {
        StopPlayback();
        SaveDocumentViewState(true);
    }
    if (const int recent = fRecentFiles.IndexOf(path.Buffer()); recent >= 0 && fRecentAccess[recent])
        fRecentAccess[recent]->AddUser();
    JoinReadDocument(std::move(doc), path, false);
    OpenDeferredFiles();
}

// Layers copied between documents by hand may share an identifier; the later
// copies, walking from the last top-level layer, get fresh ones.
void ZavoWnd::RepairDuplicateLayerIDs(ZavoDoc* doc)
{
    std::vector<PF_String> ids;
    for (int i = 0; i < doc->CountLayers(); ++i)
        ZavoDoc::GetLayerIDsLayer(doc->Layer(i), &ids);
    std::sort(ids.begin(), ids.end(),
              [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; });
    const auto duplicate = std::adjacent_find(ids.begin(), ids.end(), [](const PF_String& a, const PF_String& b) {
        return !a.IsEmpty() && a == b;
    });
    if (duplicate == ids.end())
        return;
    if (doc->CountLayerComps() > 0) {
        PF_AlertInfo info;
        info.fKind = 1;
        info.fMessage = AppText(
            "/Windows/Main/DuplicateLayerIDs=This document contains layers with duplicate unique identifiers.");
        info.fExplanation = AppText("/Windows/Main/ShouldCorrect=This problem will be corrected.");
        info.fDetail =
            AppText("/Windows/Main/ExistingLayerCompsBroken=Existing Layer Comps may need to be recreated");
        info.fButton1 = AppText("/Strings/OK=OK");
        PF_DoAlert(this, info);
    }
    std::vector<PF_String> seen;
    doc->Root()->RepairInvalidLayerUUIDs(seen);
    doc->SetDirty();
}

// What the user learns right after an open: file references the loader had
// to look for elsewhere.
void ZavoWnd::ShowOpenAlerts(ZavoDoc*, bool pathsUpdated)
{
    if (!pathsUpdated || !ZavoGlobals::ShowFileReferencesChangeAlert)
        return;
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText("/Windows/MainLayer/FilePathsWereUpdated=File paths used in this project were updated "
                            "because the referenced items were not found in the original location.");
    info.fExplanation = AppText(
        "/Windows/MainLayer/IfItemWithSameNameFoundPathIsUpdated=If an item with same name as a missing item is found "
        "in the project folder, the Shared Resources folder of your custom content folder, or in the same folder as "
        "items you were previously asked to locate, the missing item's path is updated to reference the found item.");
    info.fButton1 = AppText("/Strings/OK=OK");
    info.fCheckBoxTitle = AppText("/Windows/Main/DontNotShowThisMessageAgain=Do not show this message again");
    PF_DoAlert(this, info);
    if (info.fCheckBoxValue)
        ZavoGlobals::ShowFileReferencesChangeAlert = false;
}
