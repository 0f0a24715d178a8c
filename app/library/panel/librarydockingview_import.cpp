// LibraryDockingView: the jobs that run on a worker while the spinner shows
// (saving the current layer or document into the library, converting
// documents of earlier formats) and the thumbnails that imports write.
//
// A job and its worker share a WorkerJob. The worker reports only through
// messages posted to the panel, tagged with the job's number; the panel drops
// the messages of a job that is no longer its running one. The documents a
// worker writes are copies made here on the main thread, never the live one.
#include "librarydockingview.h"

#include "apptext.h"
#include "commandlinefileformat.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "librarycontentview.h"
#include "libraryfileactions.h"
#include "libraryprogresswnd.h"
#include "librarythumbnailreader.h"
#include "m_style.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_cache.h"
#include "pf_crossthreadmessages.h"
#include "pf_deletionwatch.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_smartalert.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "zavobuild.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodocsavefile.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorendersinglelayer.h"
#include "zavoview.h"
#include "zavownd.h"

#include <QCoreApplication>  // the main loop keeps turning while a worker is joined

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

// The document's save code; a failure's file and system's reason go into the
// job's report for its alert, as a failed save names them.
int SaveForReport(ZavoDoc& doc, const PF_Path& path, PF_DocumentFormatType type, const ZavoDoc::SaveOptions& options,
                  PF_Message& report)
{
    PF_Error* rawError = nullptr;
    const int code = doc.Save(path.Buffer(), type, options, &rawError);
    const std::unique_ptr<PF_Error> error(rawError);
    if (code != 0)
        report.Set("reason", ZavoDocController::FailedSaveDetail(path.Buffer(), error.get()).Buffer());
    return code;
}

constexpr int kLayerThumbnailSize = 512;  // pixels on the longer side
constexpr int kCompressedDocument = 1;
constexpr const char* kMakerNotice = "(c) the Zavo maintainers. All rights reserved.";

std::atomic<int> gLastJobTag {0};

void AddControllerSources(ZavoDoc& doc)
{
    const ZavoDocPathResolver& sources = ZavoDocController::sharedController()->fPathResolver;
    doc.fPathSources.fSources.insert(sources.fSources.begin(), sources.fSources.end());
}

// The main window's lock, taken without waiting: a worker that holds it may be
// waiting for this thread. Without a main window there is nothing to guard.
class MainWindowLock {
public:
    MainWindowLock()
    {
        PF_Wnd* main = PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr;
        fLock = main ? main->fWndLock.get() : nullptr;
        fHeld = !fLock || fLock->try_lock();
    }
    ~MainWindowLock()
    {
        if (fLock && fHeld)
            fLock->unlock();
    }
    MainWindowLock(const MainWindowLock&) = delete;
    MainWindowLock& operator=(const MainWindowLock&) = delete;
    bool Held() const { return fHeld; }

private:
    std::recursive_mutex* fLock;
    bool fHeld;
};

// Copies of documents raise no notifications while they are made.
class QuietCopy {
public:
    QuietCopy() { ++ZavoDoc::suppressNotifications; }
    ~QuietCopy() { --ZavoDoc::suppressNotifications; }
    QuietCopy(const QuietCopy&) = delete;
    QuietCopy& operator=(const QuietCopy&) = delete;
};

// The comment a document written into the library carries.
std::string CreationComment()
{
    return std::string("Created in Zavo version ") + ZavoBuild::VersionText() + ", " + kMakerNotice;
}

bool WantsThumbnail(ZavoLayer& layer)
{
    if (layer.LayerType() == LT_AUDIO)
        return false;
    if (layer.LayerType() == LT_IMAGE) {
        const PF_BaseImage* image = static_cast<ImageLayer&>(layer).Image();
        return !(image && image->HasPixels());
    }
    return true;
}

// The current layer's copy in a document of its own, made on the main thread;
// the worker owns it from then on.
struct LayerCopy {
    std::unique_ptr<ZavoDoc> fDoc;
    ZavoLayer* fLayer = nullptr;  // owned by fDoc
    std::string fName;            // of its folder and document
    bool fWantsThumbnail = false;
    int fFrame = 0;  // the source document's frame, for the thumbnail
};

std::unique_ptr<LayerCopy> CopyCurrentLayer(ZavoDoc& source)
{
    ZavoLayer* original = source.SelLayer();
    if (!original)
        return nullptr;
    auto copy = std::make_unique<LayerCopy>();
    copy->fDoc = std::make_unique<ZavoDoc>();
    ZavoDoc& doc = *copy->fDoc;
    AddControllerSources(doc);
    doc.SetShape(source.Width(), source.Height());
    doc.SetStartFrame(source.StartFrame());
    doc.SetEndFrame(source.EndFrame() < 1 ? source.AnimDuration() : source.EndFrame());
    doc.SetFps(source.Fps());
    doc.SetBackCol(source.BackCol());
    ZavoLayer* layer = original->DuplicateLayer();
    layer->SetDoc(nullptr);
    doc.SetUserTags(layer->UserTags());
    doc.SetUserComments(layer->UserComments());  // trimmed, commas made spaces
    for (int i = 0; i < source.CountStyles(); ++i)
        doc.AddStyle(new M_Style(*source.Style(i)));
    layer->SetDoc(&doc);
    doc.Root()->AddLayer(layer, true);
    doc.FullDepthSort();
    layer->SetCurFrame(doc.CurrentFrame(), false, kMuteHonoured);
    layer->SetDoc(&doc);
    doc.RelinkStyles(nullptr, false, true);
    copy->fLayer = layer;
    copy->fName = LibraryFileActions::LayerFileName(original->Name());
    if (copy->fName.empty())
        copy->fName = "Layer";
    copy->fWantsThumbnail = WantsThumbnail(*original);
    copy->fFrame = source.CurrentFrame();
    return copy;
}

bool WriteLayerThumbnail(ZavoLayer& layer, int frame, const PF_Path& path)
{
    PF_BaseImage image;
    if (RenderSingleLayerToImage(&layer, frame, &image, kLayerThumbnailSize, false, false, 16.0f, false, 0.0f) != 0 ||
        !image.HasPixels())
        return false;
    const PF_Path folder = path.Parent();
    // Made with the process umask, never open to others.
    if (!LibraryFileActions::IsFolder(folder) && mkdir(folder.Buffer(), 0755) != 0)
        return false;
    return PF_ImageIo::SaveImage(path.Buffer(), &image) == 0;
}

void RemoveFolder(const PF_Path& folder)
{
    std::error_code ignored;
    if (!folder.IsEmpty())
        std::filesystem::remove_all(folder.Buffer(), ignored);
}

// Marks a folder as changed by the application for as long as it lives.
class AppModifiedMark {
public:
    explicit AppModifiedMark(const PF_Path& folder) : fFolder(folder)
    {
        PF_PathModifiedNotifier::sharedNotifier()->AddPathAppModified(fFolder.Buffer());
    }
    ~AppModifiedMark() { PF_PathModifiedNotifier::sharedNotifier()->RemovePathAppModified(fFolder.Buffer()); }
    AppModifiedMark(const AppModifiedMark&) = delete;
    AppModifiedMark& operator=(const AppModifiedMark&) = delete;

private:
    PF_Path fFolder;
};

}  // namespace

// What the panel and the worker of one job share. Everything but the tag and
// the addresses is read and written under fLock, except the thumbnail
// request's contents while the main thread draws from them (fRendering).
struct LibraryDockingView::WorkerJob {
    // The thumbnail a layer import's worker asks for: the copy it saved, in
    // its document, handed over until the main thread has answered.
    struct RenderRequest {
        std::unique_ptr<ZavoDoc> fDoc;
        ZavoLayer* fLayer = nullptr;  // owned by fDoc
        int fFrame = 0;
        PF_Path fPath;
        bool fRendering = false;  // the main thread draws from it
        bool fAnswered = false;
        bool fWritten = false;
    };

    WorkerJob(int tag, PF_Wnd* window, PF_Handler* panel) : fTag(tag), fWindow(window), fPanel(panel) {}

    bool Cancelled()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fCancelled;
    }
    void Cancel()
    {
        std::lock_guard<std::mutex> hold(fLock);
        fCancelled = true;
        fChanged.notify_all();
    }
    bool Done()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fDone;
    }

    // Worker: posts `message` to the panel as this job's.
    void Post(std::unique_ptr<PF_Message> message)
    {
        message->SetPtr("handler", fPanel);
        message->Set("job", fTag);
        PF_CrossThreadMessages::Post(fWindow, message.release(), false);
    }
    // Worker: from here on the job waits for nothing on the main thread; the
    // report goes last.
    void Finish(std::unique_ptr<PF_Message> report)
    {
        {
            std::lock_guard<std::mutex> hold(fLock);
            fDone = true;
        }
        Post(std::move(report));
    }

    // Worker: hands the document over for its layer's thumbnail and waits until
    // the main thread has answered or the job is cancelled; takes the document
    // back. True when the thumbnail was written.
    bool AwaitThumbnail(std::unique_ptr<ZavoDoc>& doc, ZavoLayer* layer, int frame, const PF_Path& path)
    {
        {
            std::lock_guard<std::mutex> hold(fLock);
            if (fCancelled)
                return false;
            fRequest = std::make_unique<RenderRequest>();
            fRequest->fDoc = std::move(doc);
            fRequest->fLayer = layer;
            fRequest->fFrame = frame;
            fRequest->fPath = path;
        }
        Post(std::make_unique<PF_Message>(kRenderLayer));
        std::unique_lock<std::mutex> hold(fLock);
        fChanged.wait(hold, [this] { return (fRequest->fAnswered || fCancelled) && !fRequest->fRendering; });
        const bool written = fRequest->fWritten;
        doc = std::move(fRequest->fDoc);
        fRequest.reset();
        return written;
    }
    // Main thread: renders the requested thumbnail, unless the job was
    // cancelled. The lock is not held while drawing, which may reach other
    // handlers; the worker keeps the document until the drawing is over.
    void AnswerThumbnail()
    {
        RenderRequest* request = nullptr;
        {
            std::lock_guard<std::mutex> hold(fLock);
            if (!fRequest || fRequest->fAnswered || fRequest->fRendering || fCancelled)
                return;
            request = fRequest.get();
            request->fRendering = true;
        }
        const bool written = WriteLayerThumbnail(*request->fLayer, request->fFrame, request->fPath);
        std::lock_guard<std::mutex> hold(fLock);
        request->fWritten = written;
        request->fAnswered = true;
        request->fRendering = false;
        fChanged.notify_all();
    }

    const int fTag;
    PF_Wnd* const fWindow;      // the panel's: the panel joins the worker before it leaves its window
    PF_Handler* const fPanel;   // reached only through posted messages
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fCancelled = false;
    bool fDone = false;
    std::unique_ptr<RenderRequest> fRequest;  // while a thumbnail is asked for
};

PF_Wnd* LibraryDockingView::ProgressWindow() const
{
    return fProgressWnd;
}

std::vector<PF_String> LibraryDockingView::ExemptGatherPaths() const
{
    std::vector<PF_String> paths;
    if (PF_App::gApp) {
        const PF_Path shared = PF_App::gApp->UserSupportFilesFolder("Shared Resources");
        if (!shared.IsEmpty() && LibraryFileActions::IsFolder(shared))
            paths.push_back(shared);
    }
    for (const auto& root : fContentView->Model().Roots()) {
        if (!root->fPath.IsEmpty() && LibraryFileActions::IsFolder(root->fPath))
            paths.push_back(root->fPath);
    }
    return paths;
}

bool LibraryDockingView::ImportCurrentLayer()
{
    LibraryItem* item = SelectedItem();
    LibraryItem* folder = TargetFolder(item);
    if (!CanImportToLibrary(item) || !folder || !fDoc || !fDoc->SelLayer() || fImporting || !ViewWindow())
        return false;
    std::unique_ptr<LayerCopy> copy;
    {
        const MainWindowLock lock;
        if (lock.Held())
            copy = CopyCurrentLayer(*fDoc);
    }
    if (!copy) {
        PF_SmartAlert::QuickAlert(AlertWindow(),
                                  AppText("/Windows/Library/FailedSavingLayer=The layer could not be saved into "
                                          "the library."),
                                  0, nullptr, nullptr, nullptr);
        return false;
    }
    const PF_Path target = folder->fPath;
    const std::vector<PF_String> exempt = ExemptGatherPaths();
    const std::string description = CreationComment();
    auto work = [copy = std::shared_ptr<LayerCopy>(std::move(copy)), target, exempt,
                 description](WorkerJob& job) -> std::unique_ptr<PF_Message> {
        auto report = std::make_unique<PF_Message>(kJobDone);
        report->Set("path", target.Buffer());
        report->Set("kind", static_cast<int>(kImportLayers));
        const AppModifiedMark mark(target);
        const PF_Path layerFolder = LibraryFileActions::NewFolder(target, copy->fName.c_str(), 1);
        if (layerFolder.IsEmpty()) {
            report->Set("Error", 1);
            return report;
        }
        if (sBeforeWorkerStep)
            sBeforeWorkerStep(0);
        PF_Path documentPath = layerFolder;
        documentPath.Append(
            (copy->fName + PF_DocumentFormat::FileExtensionForType(kCompressedDocument, true).Buffer()).c_str());
        int error = 0;
        if (!job.Cancelled()) {
            copy->fDoc->SetPath(documentPath.Buffer());
            (void)copy->fDoc->GatherMediaFiles(layerFolder.Buffer(), &exempt, true);
            error = SaveForReport(*copy->fDoc, documentPath, kCompressedDocument,
                                  {description.c_str(), false, nullptr, 0, false}, *report);
        }
        if (error == 0 && copy->fWantsThumbnail && !job.Cancelled()) {
            if (sBeforeWorkerStep)
                sBeforeWorkerStep(1);
            (void)job.AwaitThumbnail(copy->fDoc, copy->fLayer, copy->fFrame,
                                     LibraryFileActions::GeneratedThumbnail(documentPath));
        }
        copy->fDoc.reset();
        // Nothing is left of an import that was cancelled or failed.
        if (error != 0 || job.Cancelled())
            RemoveFolder(layerFolder);
        report->Set("Error", error);
        return report;
    };
    return StartJob(std::move(work), AppText("/Windows/Library/Saving=Saving..."),
                    AppText("/Windows/Library/SavingLayerIntoLibrary=Saving layer into the library..."),
                    AppText("/Windows/Library/FailedSavingLayer=The layer could not be saved into the library."));
}

bool LibraryDockingView::ImportCurrentDocument()
{
    LibraryItem* item = SelectedItem();
    LibraryItem* folder = TargetFolder(item);
    if (!CanImportToLibrary(item) || !folder || !fDoc || fImporting || !ViewWindow())
        return false;
    // Only the last part of the name, so that it cannot lead out of the folder,
    // and one the library shows.
    const std::string fullName = fDoc->Name().Buffer();
    const std::string name = LibraryFileActions::ShownFileName(
        PF_Path(fullName.substr(fullName.find_last_of('/') + 1).c_str()).BaseName().Buffer());
    if (name.empty() || name == "." || name == "..")
        return false;
    std::shared_ptr<ZavoDoc> copy;
    {
        const MainWindowLock lock;
        if (lock.Held()) {
            const QuietCopy quiet;
            copy = std::make_shared<ZavoDoc>(*fDoc, true);
        }
    }
    if (!copy) {
        PF_SmartAlert::QuickAlert(AlertWindow(),
                                  AppText("/Windows/Library/FailedSavingDocument=The document could not be saved "
                                          "into the library."),
                                  0, nullptr, nullptr, nullptr);
        return false;
    }
    AddControllerSources(*copy);
    // The canvas as last drawn is the document's picture.
    std::shared_ptr<PF_BaseImage> thumbnail;
    if (auto* main = dynamic_cast<ZavoWnd*>(PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr);
        main && main->fMainLayer && main->fMainLayer->fCurView) {
        thumbnail = std::make_shared<PF_BaseImage>();
        main->fMainLayer->fCurView->CapturePixels(*thumbnail, false);
        if (!thumbnail->HasPixels())
            thumbnail.reset();
    }
    const int type = ZavoGlobals::ZavoDocumentFileFormat != 0 ? ZavoGlobals::ZavoDocumentFileFormat
                                                               : kCompressedDocument;
    const std::string fileName = name + PF_DocumentFormat::FileExtensionForType(type, true).Buffer();
    const std::string reportName = AppText("/Application/BOM/BOMFileName=Bill of Materials.txt");
    const PF_Path target = folder->fPath;
    const std::vector<PF_String> exempt = ExemptGatherPaths();
    const std::string description = CreationComment();
    auto work = [copy, thumbnail, type, name, fileName, reportName, target, exempt,
                 description](WorkerJob& job) mutable -> std::unique_ptr<PF_Message> {
        auto report = std::make_unique<PF_Message>(kJobDone);
        report->Set("path", target.Buffer());
        report->Set("kind", static_cast<int>(kImportDocument));
        const AppModifiedMark mark(target);
        const PF_Path documentFolder = LibraryFileActions::NewFolder(target, name.c_str(), 1);
        if (documentFolder.IsEmpty()) {
            report->Set("Error", 1);
            return report;
        }
        if (sBeforeWorkerStep)
            sBeforeWorkerStep(0);
        int error = 0;
        if (!job.Cancelled()) {
            PF_Path documentPath = documentFolder;
            documentPath.Append(fileName.c_str());
            // A media file that could not be copied keeps its outside place and is named in the report.
            (void)copy->GatherMediaFiles(documentFolder.Buffer(), &exempt, true);
            copy->SetPath(documentPath.Buffer());
            error = SaveForReport(*copy, documentPath, type,
                                  {description.c_str(), thumbnail != nullptr, thumbnail.get(), 0, false}, *report);
            PF_Path billOfMaterials = documentFolder;
            billOfMaterials.Append(reportName.c_str());
            if (error == 0 && !ZavoDocSaveFile::WriteText(billOfMaterials.Buffer(), copy->GetBillOfMaterialsString()))
                error = 1;
        }
        copy.reset();
        if (error != 0 || job.Cancelled())
            RemoveFolder(documentFolder);
        report->Set("Error", error);
        return report;
    };
    return StartJob(std::move(work), AppText("/Windows/Library/Saving=Saving..."),
                    AppText("/Windows/Library/SavingDocumentIntoLibrary=Saving document into the library..."),
                    AppText("/Windows/Library/FailedSavingDocument=The document could not be saved into the library."));
}

bool LibraryDockingView::IsOlderFormat(const LibraryItem* item)
{
    const PF_String extension = item->fPath.Extension();
    return item->fType == LibraryItem::LIBITEM_LEGACY_DOCUMENT || extension == PF_String("orvia") ||
           extension == PF_String("orviax") || extension == PF_String("orviaproj");
}

bool LibraryDockingView::ConvertToCurrentFormat()
{
    if (!SelectedItem() || fImporting || !ViewWindow())
        return false;
    PF_Message* prefs = PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
    bool confirm = true;
    if (prefs)
        (void)prefs->Get("Library_ConfirmConvertFormat", &confirm);
    if (confirm) {
        PF_SmartAlert alert;
        alert.fMessageText = AppText("/Windows/Library/ConfirmConvertFormat=Confirm: Convert the format of the "
                                     "selected document(s) to the current format?");
        alert.fExplanation = AppText("/Windows/Library/ThisWillReplaceTheExistingDocuments=This will replace the "
                                     "existing document(s).");
        alert.fButton1 = AppText("/Strings/Cancel=Cancel");
        alert.fButton2 = AppText("/Windows/Library/Convert=Convert");
        alert.fDefaultIndex = -1;
        alert.fCancelIndex = 0;  // Escape, or closing the alert, must never replace the documents
        alert.fCheckBoxTitle = AppText("/Windows/Library/DontAskAgain=Do not ask for confirmation in the future");
        alert.fCheckBoxValue = false;
        // A floating panel stays usable while the question is up, and may be closed meanwhile.
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        if (alert.DoAlert(AlertWindow()) != 1 || self.Gone())
            return false;
        if (prefs)
            prefs->Set("Library_ConfirmConvertFormat", !alert.fCheckBoxValue);
        // An import or conversion started from the panel meanwhile runs alone.
        if (fImporting || !ViewWindow())
            return false;
    }
    std::vector<std::string> sources;
    for (LibraryItem* item : SelectedItems()) {
        if (!fContentView->IsShowingSearchResults() && CanOpenDocument(item) && IsOlderFormat(item))
            sources.emplace_back(item->fPath.Buffer());
    }
    if (sources.empty())
        return false;
    const std::string target = PF_DocumentFormat::FileExtensionForType(kCompressedDocument, false).Buffer();
    // Taken here: the worker must not read the controller's folders, which
    // the panel may change while it converts (a location added meanwhile).
    const ZavoDocPathResolver folders = ZavoDocController::sharedController()->fPathResolver;
    auto work = [sources, target, folders](WorkerJob& job) -> std::unique_ptr<PF_Message> {
        // One converter a document, so that every outcome belongs to its own source.
        auto report = std::make_unique<PF_Message>(kJobDone);
        int failed = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            const std::string index = std::to_string(i);
            report->Set(("old" + index).c_str(), sources[i].c_str());
            report->Set(("new" + index).c_str(), "");
            // The documents not reached keep their originals and count as no failure.
            if (job.Cancelled())
                continue;
            if (sBeforeWorkerStep)
                sBeforeWorkerStep(i);
            PF_StringList arguments;
            for (const char* argument :
                 {"-ff-convert", target.c_str(), "-quiet", "-rename-on-conflict", sources[i].c_str()})
                arguments.Add(argument);
            CommandLineFileFormat converter(arguments, folders);
            const int error = converter.Convert();
            const bool written = error == 0 && converter.fConvertedPaths.Count() == 1 &&
                                 PF_Path(converter.fConvertedPaths[0]).FileExists();
            if (written)
                report->Set(("new" + index).c_str(), converter.fConvertedPaths[0]);
            failed += written ? 0 : 1;
        }
        report->Set("converted", static_cast<int>(sources.size()));
        report->Set("Error", failed);
        return report;
    };
    return StartJob(std::move(work), AppText("/Windows/Library/Converting=Converting..."),
                    AppText("/Windows/Library/ConvertingDocuments=Converting documents to current format..."),
                    AppText("/Windows/Library/SomeDocumentsCouldNotBeConverted=Some documents could not "
                            "be converted because an error occurred"));
}

bool LibraryDockingView::StartJob(Work work, const char* title, const char* text, const char* failure)
{
    // The panel knows its job before the worker can report.
    fJob = std::make_shared<WorkerJob>(++gLastJobTag, ViewWindow(), this);
    try {
        fImportThread = sStartWorker([job = fJob, work = std::move(work)]() mutable {
            std::unique_ptr<PF_Message> report = work(*job);
            // What the work holds goes before the panel may stop serving the main thread.
            work = nullptr;
            job->Finish(std::move(report));
        });
    } catch (const std::system_error&) {
        fJob.reset();
        PF_SmartAlert::QuickAlert(AlertWindow(), failure, 0, nullptr, nullptr, nullptr);
        return false;  // no worker: nothing was started
    }
    fImporting = true;
    fProgressWnd = new LibraryProgressWnd(title, text, AlertWindow(), this, kCancelJob);
    fProgressWnd->CenterOnParentScreen(false);
    fProgressWnd->Show();
    return true;
}

void LibraryDockingView::CancelJob()
{
    if (fJob)
        fJob->Cancel();
}

void LibraryDockingView::JoinImport()
{
    if (std::shared_ptr<WorkerJob> job = std::exchange(fJob, nullptr)) {
        job->Cancel();
        // The worker may be waiting for the main thread (a notification it raised).
        while (!job->Done()) {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (fImportThread.joinable())
        fImportThread.join();
    fImporting = false;
    // The window may close after this panel: it tells the panel nothing more.
    if (LibraryProgressWnd* progress = std::exchange(fProgressWnd, nullptr))
        progress->Finish();
}

void LibraryDockingView::RenderLayerThumbnail(const PF_Message& request)
{
    if (fJob && request.GetInt("job") == fJob->fTag)
        fJob->AnswerThumbnail();
}

void LibraryDockingView::FinishJob(const PF_Message& report)
{
    if (!fJob || report.GetInt("job") != fJob->fTag)
        return;
    JoinImport();
    if (report.HasKey("converted")) {
        FinishConversion(report);
        return;
    }
    if (LibraryItem* target = LibraryContentModel::LibraryItemWithPath(PF_Path(report.GetString("path").Buffer()),
                                                                      &fContentView->Model().Roots()))
        fContentView->RefreshDir(target);
    if (report.GetInt("Error") == 0)
        return;
    const PF_String reason = report.GetString("reason");
    PF_SmartAlert::QuickAlert(
        AlertWindow(),
        report.GetInt("kind") == kImportDocument
            ? AppText("/Windows/Library/FailedSavingDocument=The document could not be saved into the library.")
            : AppText("/Windows/Library/FailedSavingLayer=The layer could not be saved into the library."),
        0, reason.IsEmpty() ? nullptr : reason.Buffer(), nullptr, nullptr);
}

void LibraryDockingView::FinishConversion(const PF_Message& report)
{
    const int count = report.GetInt("converted");
    for (int i = 0; i < count; ++i) {
        const PF_Path oldPath(report.GetString(("old" + std::to_string(i)).c_str()).Buffer());
        const PF_Path newPath(report.GetString(("new" + std::to_string(i)).c_str()).Buffer());
        // An original goes only when its own new file is there.
        if (newPath.IsEmpty() || newPath == oldPath || !newPath.FileExists())
            continue;
        // The original goes first: renaming the entry may take its folder along.
        (void)oldPath.DeleteFile();
        LibraryItem* entry = LibraryContentModel::LibraryItemWithPath(oldPath, &fContentView->Model().Roots());
        if (entry && RenameItem(entry, newPath.Name().Buffer(), true)) {
            // Where the file lies now: its folder may have followed its new name.
            entry->fType = LibraryContentModel::LibraryFileTypeForPath(entry->fPath);
            entry->fKind = "";
            entry->fFileSize = 0;
        }
    }
    SelectionChanged(fContentView->ShownTable(), false);
    fContentView->Table()->Sort();
    fContentView->Table()->Redraw();
    if (report.GetInt("Error") != 0)
        PF_SmartAlert::QuickAlert(AlertWindow(),
                                  AppText("/Windows/Library/SomeDocumentsCouldNotBeConverted=Some documents could not "
                                          "be converted because an error occurred"),
                                  0, nullptr, nullptr, nullptr);
}

bool LibraryDockingView::WriteStylesThumbnail(const PF_Path& path, const StylesThumbnailDrawer& draw)
{
    auto styles = std::make_unique<ZavoDoc>();
    AddControllerSources(*styles);
    // The loader reports a document without layers, as a style document is;
    // its styles are what counts.
    (void)styles->Load(path.Buffer(), true, false, nullptr);
    if (styles->CountStyles() == 0)
        return false;
    const std::unique_ptr<PF_BaseImage> image = draw(*styles);
    styles.reset();
    if (!image || !image->HasPixels())
        return false;
    const PF_Path thumbnail = LibraryFileActions::GeneratedThumbnail(path);
    const PF_Path folder = thumbnail.Parent();
    // Made with the process umask, never open to others; the image is written
    // whole beside an old thumbnail before it replaces it.
    if ((!LibraryFileActions::IsFolder(folder) && mkdir(folder.Buffer(), 0755) != 0) ||
        PF_ImageIo::SaveImage(thumbnail.Buffer(), image.get()) != 0)
        return false;
    fThumbnailCache->Refresh(path.Buffer());
    fThumbnailReader->Forget(path.Buffer());
    return true;
}
