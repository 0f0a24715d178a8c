// Saving on a worker thread: the interactive save, Save As with its panel and
// the refusal to save over an open document, and the background autosave of a
// private copy.
#include "zavodoccontroller.h"

#include "pf_alert.h"
#include "pf_documentwrapper.h"
#include "pf_error.h"
#include "pf_message.h"
#include "pf_path.h"
#include "zavodoc.h"
#include "zavodoccontrollerhost.h"
#include "zavoglobals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// A save that took this long gets a progress dialog the next time.
constexpr int kSlowSaveSeconds = 3;
// Code for the document form of saveAs when it is handed a null document; the controller's other
// error codes are not defined here.
constexpr int kErrNoDocument = -1;
// How often the timer started by autoSave sends kPollMessage while a write is still running.
constexpr double kAutosavePollSeconds = 1.0;

// Raised while the autosave copy is made: bone groups of the copy post nothing.
class QuietCopy {
public:
    // A count rather than a flag, so scopes may nest: notifications stay off until the outermost
    // one ends. Copying is deleted below because a second destructor call would unbalance the
    // count.
    QuietCopy() { ++ZavoDoc::suppressNotifications; }
    ~QuietCopy() { --ZavoDoc::suppressNotifications; }
    QuietCopy(const QuietCopy&) = delete;
    QuietCopy& operator=(const QuietCopy&) = delete;
};

// Adds the controller's sources to those the document already has; nothing is removed from it.
void AddSources(ZavoDoc& doc, const ZavoDocPathResolver& sources)
{
    doc.fPathSources.fSources.insert(sources.fSources.begin(), sources.fSources.end());
}

// The registered type that uses the path's extension (any case); 0 for none.
PF_DocumentFormatType RegisteredTypeForPath(const std::vector<ZavoDocController::DocumentType>& types,
                                            const PF_Path& path)
{
    // Only this local copy is lowered, so "ABC" typed by the user matches a registered "abc";
    // fExtensions must therefore hold lower-case entries.
    PF_String extension = path.Extension();
    extension.ToLower();
    if (extension.IsEmpty())
        return 0;
    // Registration order matters when two types share an extension: the first one wins.
    for (const ZavoDocController::DocumentType& known : types) {
        if (std::find(known.fExtensions.begin(), known.fExtensions.end(), extension) != known.fExtensions.end())
            return known.fType;
    }
    return 0;
}

}  // namespace

bool ZavoDocController::saveDocumentAsync(ZavoDoc* doc, const char* path, PF_DocumentFormatType type,
                                          const char* comment, bool withThumbnail, PF_BaseImage* image, int version,
                                          bool writerFlag, const Idle& idle)
{
    return SaveOnWorker(doc, path, type, comment, withThumbnail, image, version, writerFlag, idle) != 0;
}

// Returns the code of ZavoDoc::Save, 0 for success. The lambda takes everything by reference,
// `code` and the raw `path` included, so this depends on RunOnWorker coming back only when the
// write has ended; `idle` is what runs in the meantime.
int ZavoDocController::SaveOnWorker(ZavoDoc* doc, const char* path, PF_DocumentFormatType type, const char* comment,
                                    bool withThumbnail, PF_BaseImage* image, int version, bool writerFlag,
                                    const Idle& idle, PF_Error** failure)
{
    // Done on the calling thread, before the worker has the document.
    AddSources(*doc, fPathResolver);
    int code = 0;
    RunOnWorker([&] { code = doc->Save(path, type, {comment, withThumbnail, image, version, writerFlag}, failure); },
                idle);
    return code;
}

// A document that saved slowly before shows a progress window over `parent`
// while it is written.
int ZavoDocController::WriteOnWorker(ZavoDoc* doc, PF_Wnd* parent, const char* path, PF_DocumentFormatType type,
                                     const char* comment, bool withThumbnail, PF_BaseImage* image, int version,
                                     bool writerFlag, PF_Error** failure)
{
    // fSaveTime holds whole seconds, cut off rather than rounded: a save of 2.9 s is stored as 2
    // and the next one shows no dialog, one of 3.0 s is stored as 3 and the next one does.
    if (doc->fSaveTime < kSlowSaveSeconds)
        return SaveOnWorker(doc, path, type, comment, withThumbnail, image, version, writerFlag, [] {}, failure);
    ZavoDocControllerHost& host = Host();
    const PF_String message = host.Text("/Windows/Main/Saving=Saving: ") + PF_Path(path).Name();
    host.BeginProgress(parent, host.Text("/Windows/Main/SavingDocument=Saving document").Buffer(), message.Buffer());
    const int code =
        SaveOnWorker(doc, path, type, comment, withThumbnail, image, version, writerFlag, ProgressRefresh(), failure);
    host.EndProgress();
    return code;
}

bool ZavoDocController::saveCopy(ZavoDoc* doc, PF_Wnd* parent, const char* path, PF_DocumentFormatType type,
                                 const char* comment)
{
    // Goes straight to WriteOnWorker, not through saveDocument, so the new path is not set on the
    // document and its save time is not measured. The code 0 becomes true here.
    return WriteOnWorker(doc, parent, path, type, comment, false, nullptr, 0, false) == 0;
}

bool ZavoDocController::saveDocument(ZavoDoc* doc, PF_Wnd* parent, const char* path, PF_DocumentFormatType type,
                                     const char* comment, bool withThumbnail, PF_BaseImage* image, int version,
                                     bool writerFlag, PF_Error** error)
{
    // These settings belong to the whole application, not to this document, and they are still in
    // force when the save returns.
    ZavoGlobals::AllowMissingMediaAlerts = true;
    ZavoGlobals::DocumentSearchPath = PF_Path(path).Parent();
    ZavoGlobals::ForgetSearchPaths();
    // A steady clock, so that a change of the system time during the save cannot distort the
    // measured duration.
    const auto started = std::chrono::steady_clock::now();
    PF_Error* rawFailure = nullptr;
    const int code =
        WriteOnWorker(doc, parent, path, type, comment, withThumbnail, image, version, writerFlag, &rawFailure);
    // Takes ownership at once, so that each return below frees the failure.
    const std::unique_ptr<PF_Error> failure(rawFailure);
    // The codes with a message of their own are tested first; the general `code != 0` branch at
    // the end would otherwise swallow them.
    if (code == PF_DocumentWrapper::kErrTooLargeToSave) {
        SetError(error, kErrTooLargeToSave,
                 Host().Text("/Windows/Main/TooLargeToSave=The document is too large to save: its project would be "
                             "longer than the limit for JSON texts. The file saved before is kept."));
        return false;
    }
    if (code == ZavoDoc::kErrWouldNotReopen) {
        SetError(error, kErrWouldNotReopen,
                 (failure ? failure->Reason() + " " : PF_String()) +
                     Host().Text("/Windows/Main/WouldNotReopen=The file saved before is kept."));
        return false;
    }
    // The length of the name is looked at only after a save has failed, to explain it; a file that
    // was written is not refused for its name.
    if (code != 0 && !PF_Path(path).NameFitsTheSystem()) {
        SetError(error, kErrNameTooLong,
                 Host().Text("/Windows/Main/NameTooLong=The file name is longer than the system allows (255 bytes, "
                             "or 4096 for the whole path). Choose a shorter name or folder."));
        return false;
    }
    if (code != 0) {
        SetFailedSaveError(error, path, failure.get());
        return false;
    }
    // A type the save panel does not offer writes a copy in another format.
    if (IsRegisteredType(type))
        doc->SetPath(path);
    // Runs for copies in other formats too. The file is already written by now, so the new
    // "save_time" can reach disk only with a later save.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    doc->fSaveTime = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    doc->Metadata().Set("save_time", doc->fSaveTime);
    return true;
}

// Shows the panel and hands the choice on as a kSaveAsMessage. Callers learn what happened through
// locals that their completion sets, so it has to run before this returns; if the panel is closed
// without a choice it is not run and those locals keep their initial values.
void ZavoDocController::saveAs(const PF_Path& path, const PF_String& name, bool offerFormats,
                               PF_DocumentFormatType defaultType, PF_Wnd* parent, const SaveAsCompletion& completion)
{
    fSaveAsCompletion = completion;
    ZavoDocControllerHost::SavePanel panel;
    panel.fTitle = Host().Text("/Windows/Main/SaveAs=Save As");
    panel.fName = name;
    panel.fStartFolder = path.Parent();
    panel.fDefaultType = defaultType;
    // Each registered type needs at least one extension, since front() is taken without a check.
    // With no formats offered, the message below carries no "documentformat" entry.
    if (offerFormats) {
        for (const DocumentType& type : fDocumentTypes)
            panel.fTypes.push_back({type.fDescription, type.fExtensions.front(), type.fType});
    }
    PF_String chosenPath;
    int chosenType = 0;
    if (Host().RunSavePanel(parent, panel, &chosenPath, &chosenType)) {
        PF_Message choice(kSaveAsMessage);
        choice.Set("path", chosenPath.Buffer());
        if (!panel.fTypes.empty())
            choice.Set("documentformat", chosenType);
        HandleMessage(&choice);
    }
    // The completion refers to locals of the caller, so it must not outlive this call.
    fSaveAsCompletion = nullptr;
}

// The result says whether a name was accepted, not whether the file was written: after a failed
// save it is true and `error` tells why. A closed panel or a refused path gives false with
// kErrCancelled.
bool ZavoDocController::saveAs(ZavoDoc* doc, PF_Wnd* parent, const char* comment, PF_BaseImage* image,
                               PF_Error** error)
{
    if (!doc) {
        SetError(error, kErrNoDocument, Host().Text("/Strings/Document/NoDocSpecified=No document was provided"));
        return false;
    }
    const PF_DocumentFormatType defaultType = ZavoGlobals::ZavoDocumentFileFormat;
    PF_Path path;
    PF_String name = doc->Name();
    if (!doc->Path().IsEmpty()) {
        path = PF_DocumentFormat::CorrectPathForType(doc->Path().Buffer(), defaultType);
        name = path.Name();
    }
    bool confirmed = false;
    saveAs(path, name, Host().FileFormatSelectionMode(), defaultType, parent,
           [&](const PF_Path& chosenPath, PF_DocumentFormatType chosenType) {
               // Returning before `confirmed` is set makes a refusal count as a cancelled save.
               if (IsOpenPath(chosenPath)) {
                   ShowSaveRefusedAlert(parent, chosenPath);
                   return;
               }
               // The extension the user typed decides the form, whatever type the
               // panel showed: a project name never holds a zip.
               if (const PF_DocumentFormatType typed = RegisteredTypeForPath(fDocumentTypes, chosenPath); typed != 0)
                   chosenType = typed;
               // Type 0 means that neither the extension nor the panel settled the format. The
               // first registered type is used then, and the global default only if none is
               // registered.
               if (chosenType == 0)
                   chosenType = fDocumentTypes.empty() ? ZavoGlobals::ZavoDocumentFileFormat
                                                       : fDocumentTypes.front().fType;
               // The document takes the new path and name only once its file is
               // written; a failed save leaves it as it was.
               if (saveDocument(doc, parent, chosenPath.Buffer(), chosenType, comment, image != nullptr, image, 0,
                                false, error) &&
                   IsRegisteredType(chosenType))
                   doc->SetName(chosenPath.Name().Buffer());
               confirmed = true;
           });
    if (!confirmed)
        SetError(error, kErrCancelled, PF_String("Save cancelled"));
    return confirmed;
}

// Puts a general reason in the error and the specifics in its detail. A null `error` means the
// caller wants no report; otherwise the new PF_Error is the caller's to free.
void ZavoDocController::SetFailedSaveError(PF_Error** error, const char* path, const PF_Error* failure)
{
    if (!error)
        return;
    const PF_String reason = Host().Text(
        "/Windows/Main/FailedSave2=The file may be marked read-only, or you may be trying to save to a read-only disk.");
    *error = PF_Error::errorWithCodeReasonAndDetail(kErrSaveFailed, reason, FailedSaveDetail(path, failure),
                                                    kErrorDomain);
}

// The file and why it could not be written, in the document model's words
// ("No space left on device").
PF_String ZavoDocController::FailedSaveDetail(const char* path, const PF_Error* failure)
{
    // For a file named Walk and the reason "No space left on device" this gives "Walk": No space
    // left on device; without a failure it is the quoted name alone.
    PF_String detail = PF_String("\"") + PF_Path(path).Name() + "\"";
    if (failure)
        detail += PF_String(": ") + failure->Reason();
    return detail;
}

void ZavoDocController::ShowSaveRefusedAlert(PF_Wnd* parent, const PF_Path& path)
{
    ZavoDocControllerHost& host = Host();
    PF_AlertInfo alert;
    alert.fKind = 1;
    alert.fMessage = host.Text("/Windows/Main/ThisDocumentCouldNotBeSaved=This document could not be saved!");
    PF_String explanation =
        host.Text("/Windows/Main/TheDocumentIsInUse=An existing document named %s is currently open.");
    // The name is put in by text replacement, not by a printf-style call, so a percent sign in it
    // is harmless and a translation without %s is shown unchanged. For Walk the text reads: An
    // existing document named "Walk" is currently open.
    const PF_String quoted = PF_String("\"") + path.Name() + "\"";
    std::string text = explanation.Buffer();
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, quoted.Buffer());
    alert.fExplanation = text.c_str();
    alert.fDetail = host.Text(
        "/Windows/Main/CloseOpenDocOrTryDifferentName=Close the open document or choose a different name and try again.");
    alert.fButton1 = host.Text("/Strings/OK=OK");
    host.Alert(parent, alert);
}

// Tests and clears the mark in one atomic step, because the autosave thread may set it at the same
// moment. A failure is thus reported once, and one that belongs to another document stays for that
// document. The null test matters: null would equal the empty mark and report a failure that never
// happened.
bool ZavoDocController::TakeFailedAutosave(const ZavoDoc* doc)
{
    const ZavoDoc* failed = doc;
    return doc && fFailedAutosave.compare_exchange_strong(failed, nullptr);
}

// The copy is written through a temporary file renamed over the previous autosave,
// so a full disk keeps the last good recovery file; failures are logged, never shown.
void ZavoDocController::autoSave(ZavoDoc* doc, const char* path, PF_Wnd* window)
{
    // One autosave runs at a time: fAutosaveDocument is non-null from just before the launch until
    // the worker is done, and a call in between does nothing.
    if (!doc || !path || !*path || fAutosaveDocument.load())
        return;
    const PF_Path target(path);
    // The recovery copy never takes the place of a document the user opened.
    if (target == doc->Path() || IsOpenPath(target)) {
        fprintf(stderr, "zavo: autosave skipped: %s is an open document\n", path);
        return;
    }
    std::shared_ptr<ZavoDoc> copy;
    {
        // The copy is made on the calling thread, and the scope ends right after it so that other
        // documents post again. The worker then writes the copy while the user goes on editing the
        // original.
        const QuietCopy quiet;
        copy = std::make_shared<ZavoDoc>(*doc, true);
    }
    AddSources(*copy, fPathResolver);
    copy->fAutosavedFrom = doc->Path();  // where a recovery saves it again
    const PF_Path folder = target.Parent();
    // The result can be ignored because the writability test that follows decides.
    if (!folder.IsEmpty())
        (void)folder.CreateDir(false, true);
    if (folder.IsEmpty() || !folder.IsWritablePath()) {
        fprintf(stderr, "zavo: autosave skipped: cannot write in %s\n", folder.Buffer());
        fFailedAutosave = doc;
        return;
    }
    const PF_DocumentFormatType type =
        fDefaultDocumentType.fType != 0 ? fDefaultDocumentType.fType : ZavoGlobals::ZavoDocumentFileFormat;
    // Set before the launch: a quick worker could otherwise clear it first, and setting it
    // afterwards would block every later autosave.
    fAutosaveDocument = doc;
    std::future<bool> result;
    try {
        // The worker shares ownership of the copy and has its own target path, so it needs nothing
        // from this stack frame. `original` is only stored as a mark, never dereferenced, but
        // `this` must outlive the task.
        result = std::async(std::launch::async, [this, copy, target, type, original = doc]() mutable {
            const bool wasDirty = copy->fDirty;
            const int code = copy->Save(target.Buffer(), type, {.comment = "Autosave"});
            copy->fDirty = wasDirty;
            if (code != 0) {
                fprintf(stderr, "zavo: autosave to %s failed (error %d); the previous autosave is kept\n",
                        target.Buffer(), code);
                // A document too large to save stays so until it changes.
                if (code != PF_DocumentWrapper::kErrTooLargeToSave)
                    fFailedAutosave = original;
            }
            // Clearing fAutosaveDocument comes last, after the failure mark is set and this share
            // of the copy is dropped, because from then on a new autosave may start.
            copy.reset();
            fAutosaveDocument = nullptr;
            return code == 0;
        });
    } catch (const std::system_error&) {
        // std::async throws this when no thread could be started; the lambda that would have
        // cleared the flag never runs, so it is cleared here.
        fAutosaveDocument = nullptr;  // skipped; the next tick may try again
        fFailedAutosave = doc;
        return;
    }
    // A wait of zero seconds only asks whether the write has ended; if so, no timer is needed.
    if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return;
    const uint32_t timerID = Host().StartTimer(window, kAutosavePollSeconds, this, kPollMessage);
    // The future must be kept: the destructor of one from std::async waits for its task, so
    // dropping it here would hold up the caller until the file is written.
    fPendingOperations.push_back(PendingOperation{std::move(result), timerID, window});
}
