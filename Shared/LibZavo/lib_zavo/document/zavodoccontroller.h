#pragma once
#include "pf_documentformat.h"
#include "pf_error.h"  // OpenResult owns one
#include "pf_handler.h"
#include "pf_path.h"
#include "pf_string.h"
#include "zavodocpathresolver.h"  // held by value

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class PF_BaseImage;
class PF_Message;
class PF_Wnd;  // a framework window, only pointed to
class ZavoDoc;
class ZavoDocControllerHost;

// The process-wide owner of what belongs to no single document: the documents
// the application has open, the document types its save panel offers, the path
// sources file references are made relative to, and the document operations
// that run on worker threads (open, save, autosave, gather) while the main
// thread keeps the interface alive. Dialogs, alerts and timers go through the
// installed ZavoDocControllerHost. Every operation runs on the main thread.
class ZavoDocController : public PF_Handler {
public:
    static constexpr const char* kErrorDomain = "ZavoDocControllerErrorDomain";
    static constexpr int kPollMessage = 2000;
    static constexpr int kSaveAsMessage = 1000;
    static constexpr int kErrCancelled = -17;
    static constexpr int kErrSaveFailed = 1;
    static constexpr int kErrMediaNotGathered = 2;
    static constexpr int kErrTooLargeToSave = 3;
    static constexpr int kErrNameTooLong = 4;
    static constexpr int kErrWouldNotReopen = 5;

    using Idle = std::function<void()>;
    using SaveAsCompletion = std::function<void(const PF_Path& path, PF_DocumentFormatType type)>;

    struct DocumentType {
        PF_String fDescription;
        std::vector<PF_String> fExtensions;  // without the dot; the first is offered
        PF_DocumentFormatType fType = 0;
    };
    // A worker operation whose end the poll timer collects.
    struct PendingOperation {
        std::future<bool> fResult;
        uint32_t fTimerID = 0;      // 0: no timer
        PF_Wnd* fWindow = nullptr;  // owns the timer; not owned
    };
    // The result of an open: always a document (owned by the caller; a failed one
    // carries its load-failure mark) and the error record of a failure.
    struct OpenResult {
        std::unique_ptr<ZavoDoc> fDoc;
        std::unique_ptr<PF_Error> fError;
    };

    // The controller, made on the first call with the built-in and the user's path sources.
    static ZavoDocController* sharedController();

    ZavoDocController();
    ~ZavoDocController() override;  // waits for operations that still run
    ZavoDocController(const ZavoDocController&) = delete;
    ZavoDocController& operator=(const ZavoDocController&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // 2000 collects finished worker operations; 1000 carries the save panel's choice.
    void HandleMessage(PF_Message* message) override;

    // Adds the built-in path sources from the host's folders, then the user's own
    // from the settings file; a missing or damaged file adds nothing.
    void loadPathSources();
    // "SourceRoots.json" in the preferences folder.
    static PF_Path pathResolverPersistentStore();
    // Replaces that file with the user's own path sources; a failure keeps the old
    // file and gives false.
    bool saveSourceRoots();
    // A second registration of a type adds its extension to the first.
    void registerDocumentType(const char* description, const char* extension, PF_DocumentFormatType type,
                              bool isDefault);
    void closeDocument(ZavoDoc* doc);  // the document is not deleted

    // Opening (see the .cpp of each operation for the steps).
    OpenResult openDocumentAsync(const PF_Path& path, bool tolerateNewer, const Idle& idle);
    // The interactive open: a progress dialog over `parent` (none when null) and the
    // question about files of a newer version. Null only when no document came
    // back; the caller owns the document and *error.
    ZavoDoc* openDocumentInternal(const PF_Path& path, PF_Wnd* parent, bool* checkForUpdates, PF_Error** error);

    // Saving. saveDocumentAsync returns true when the save FAILED.
    bool saveDocumentAsync(ZavoDoc* doc, const char* path, PF_DocumentFormatType type, const char* comment,
                           bool withThumbnail, PF_BaseImage* image, int version, bool writerFlag, const Idle& idle);
    // True on success; on failure *error (when given) gets a code 1 record whose
    // detail names the file and why, kErrTooLargeToSave for a project text the
    // reader would refuse, kErrNameTooLong for a name or path longer than the
    // system allows, or kErrWouldNotReopen, with the document's reason, for a
    // document past what a file may hold.
    bool saveDocument(ZavoDoc* doc, PF_Wnd* parent, const char* path, PF_DocumentFormatType type, const char* comment,
                      bool withThumbnail, PF_BaseImage* image, int version, bool writerFlag, PF_Error** error);
    // Writes `doc` to `path` as a save does, on a worker, without making it the
    // document's path; true on success.
    bool saveCopy(ZavoDoc* doc, PF_Wnd* parent, const char* path, PF_DocumentFormatType type, const char* comment);
    // A failed save's record (code 1): the read-only hint, with the file's name and
    // the model's reason in `failure` (may be null) as its detail.
    void SetFailedSaveError(PF_Error** error, const char* path, const PF_Error* failure);
    // That record's detail: the file's name, then the model's reason when there is one.
    static PF_String FailedSaveDetail(const char* path, const PF_Error* failure);
    // Runs the save panel and calls `completion` once when the user confirms.
    void saveAs(const PF_Path& path, const PF_String& name, bool offerFormats, PF_DocumentFormatType defaultType,
                PF_Wnd* parent, const SaveAsCompletion& completion);
    // The window's Save As; true when the user confirmed the panel and the chosen
    // path was free (the save itself may have failed: *error tells).
    bool saveAs(ZavoDoc* doc, PF_Wnd* parent, const char* comment, PF_BaseImage* image, PF_Error** error);
    // Starts a background save of a private copy of `doc` to `path`.
    void autoSave(ZavoDoc* doc, const char* path, PF_Wnd* window);
    // Whether the last autosave of `doc` could not be written, forgetting it:
    // its window then tries again rather than count the document as saved.
    bool TakeFailedAutosave(const ZavoDoc* doc);
    // Waits for the background saves still writing, serving the main thread
    // meanwhile, so that quitting cuts none of them short.
    void finishAutosaves();

    // Gathering.
    bool gatherMedia(ZavoDoc* doc, PF_Wnd* parent, PF_Path* path, PF_Error** error, PF_BaseImage* image);
    bool gatherMediaToDirectory(ZavoDoc* doc, PF_Wnd* parent, PF_DocumentFormatType type, PF_Path* path,
                                PF_Error** error, PF_BaseImage* image, const std::vector<PF_String>* exemptPaths);
    // False also when a media file could not be copied: the gathered document and its
    // report are written, still naming that file's outside place, and `ungathered`
    // (may be null) receives the files. A document that could not be written gives
    // the model's record to `failure` when given.
    bool GatherMediaAsync(ZavoDoc* doc, const PF_Path& path, PF_DocumentFormatType type, PF_BaseImage* image,
                          bool newFolder, const Idle& idle, const std::vector<PF_String>* exemptPaths,
                          std::vector<PF_String>* ungathered = nullptr, PF_Error** failure = nullptr);

    SaveAsCompletion fSaveAsCompletion;
    std::vector<ZavoDoc*> fDocuments;  // opening order; not owned
    std::vector<DocumentType> fDocumentTypes;
    DocumentType fDefaultDocumentType;
    std::vector<PendingOperation> fPendingOperations;
    ZavoDocPathResolver fPathResolver;
    std::atomic<ZavoDoc*> fAutosaveDocument{nullptr};
    std::atomic<const ZavoDoc*> fFailedAutosave{nullptr};  // compared only, never read through

private:
    void AddBuiltInSources();
    void LoadSourceRoots();
    void PollPendingOperations();
    void HandleSaveAsChoice(const PF_Message& message);
    bool IsRegisteredType(PF_DocumentFormatType type) const;
    bool IsOpenPath(const PF_Path& path) const;
    // Runs `task` on a worker (inline when no thread can start) and serves the
    // main thread and `idle` until it has ended; the task's exception is thrown here.
    void RunOnWorker(std::function<void()> task, const Idle& idle);
    // The document's save code: 0 when written; a failure's record goes to `failure` when given.
    int SaveOnWorker(ZavoDoc* doc, const char* path, PF_DocumentFormatType type, const char* comment,
                     bool withThumbnail, PF_BaseImage* image, int version, bool writerFlag, const Idle& idle,
                     PF_Error** failure = nullptr);
    int WriteOnWorker(ZavoDoc* doc, PF_Wnd* parent, const char* path, PF_DocumentFormatType type, const char* comment,
                      bool withThumbnail, PF_BaseImage* image, int version, bool writerFlag,
                      PF_Error** failure = nullptr);
    // Every record this class makes is in kErrorDomain; nothing is stored without `error`.
    static void SetError(PF_Error** error, int code, const PF_String& reason);
    // Runs the dialog's modal session while `idle` is asked for: for work on a
    // document no window shows yet.
    Idle ProgressIdle() const;
    // Only draws the dialog: for work on a document the windows draw, which
    // their events (drawing, timers) would read or edit under the worker.
    Idle ProgressRefresh() const;
    bool GatherTask(ZavoDoc* doc, const PF_Path& target, PF_DocumentFormatType type, PF_BaseImage* image,
                    bool newFolder, const std::vector<PF_String>* exemptPaths, const ZavoDocPathResolver& sources,
                    const PF_String& reportName, std::vector<PF_String>& ungathered, PF_Error** failure);
    void ShowSaveRefusedAlert(PF_Wnd* parent, const PF_Path& path);

    ZavoDocControllerHost& Host() const;
};
