// The controller object: its creation with the path sources, the user's source
// settings file, the document types, the message handling and the worker hand-over
// that every operation shares.
#include "zavodoccontroller.h"

#include "pf_error.h"
#include "pf_fileidentity.h"
#include "pf_message.h"
#include "workersettings.h"
#include "zavodoccontrollerhost.h"
#include "zavodoc.h"
#include "zavodocsavefile.h"
#include "zavoglobals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>

namespace {

// How long the main thread waits on a worker between two rounds of its idle work.
constexpr std::chrono::milliseconds kWorkerWait{10};

ZavoDocController* gSharedController = nullptr;

}  // namespace

ZavoDocController* ZavoDocController::sharedController()
{
    if (!gSharedController) {
        auto* controller = new ZavoDocController;
        controller->loadPathSources();
        gSharedController = controller;
    }
    return gSharedController;
}

ZavoDocController::ZavoDocController() = default;

ZavoDocController::~ZavoDocController() = default;

const char* ZavoDocController::ClassName() const
{
    return "ZavoDocController";
}

bool ZavoDocController::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "ZavoDocController") == 0) || PF_Handler::IsSubClassOf(name);
}

ZavoDocControllerHost& ZavoDocController::Host() const
{
    return ZavoDocControllerHost::Installed();
}

void ZavoDocController::loadPathSources()
{
    AddBuiltInSources();
    LoadSourceRoots();
}

void ZavoDocController::AddBuiltInSources()
{
    using R = ZavoDocPathResolver;
    const ZavoDocControllerHost::Folders folders = Host().SupportFolders();
    const auto add = [this](const PF_Path& folder, int kind, const char* name) {
        if (!folder.IsEmpty())
            fPathResolver.addSource(folder.Buffer(), kind, name);
    };
    add(folders.fApplication, R::kApplication, nullptr);
    add(folders.fFactorySupport, R::kContent, "Internal Support");
    add(folders.fUserContent, R::kContent, nullptr);
    if (!folders.fLibraries.empty())
        add(folders.fLibraries[0], R::kLibrary, nullptr);
    if (folders.fLibraries.size() > 1)
        add(folders.fLibraries[1], R::kLibrary, "Variant");
    add(folders.fUserLibrary, R::kLibrary, "User Library");
}

// The user's sources join the built-in ones only when the whole file could be
// read: a damaged file adds nothing, and its fault is not the user's concern here.
void ZavoDocController::LoadSourceRoots()
{
    const PF_Path file = pathResolverPersistentStore();
    if (file.IsEmpty())
        return;
    ZavoDocPathResolver loaded;
    PF_Error* raw = nullptr;
    const bool read = loaded.loadSourceRoots(file.Buffer(), &raw);
    std::unique_ptr<PF_Error> discarded(raw);
    if (!read)
        return;
    for (const ZavoDocPathResolver::Source& source : loaded.fSources)
        fPathResolver.addSource(source.fFolder.Buffer(), source.fKind, source.fName.Buffer());
}

PF_Path ZavoDocController::pathResolverPersistentStore()
{
    PF_Path folder = ZavoDocControllerHost::Installed().SupportFolders().fPreferences;
    if (folder.IsEmpty())
        return folder;
    return folder.Append(ZavoDocPathResolver::kSourceRootsFileName);
}

// Written beside the old file and renamed over it, so a full disk keeps the user's
// folders as they were.
bool ZavoDocController::saveSourceRoots()
{
    const PF_Path file = pathResolverPersistentStore();
    if (file.IsEmpty())
        return false;
    ZavoDocSaveFile target(file.Buffer());
    PF_Error* raw = nullptr;
    bool saved = fPathResolver.saveSourceRoots(target.TemporaryPath(), &raw) && target.Replace(&raw);
    std::unique_ptr<PF_Error> error(raw);
    if (!saved)
        fprintf(stderr, "zavo: the source folders were not saved to %s: %s\n", file.Buffer(),
                error ? error->Reason().Buffer() : "unknown error");
    return saved;
}

void ZavoDocController::registerDocumentType(const char* description, const char* extension,
                                             PF_DocumentFormatType type, bool isDefault)
{
    auto entry = std::find_if(fDocumentTypes.begin(), fDocumentTypes.end(),
                              [type](const DocumentType& known) { return known.fType == type; });
    if (entry != fDocumentTypes.end()) {
        entry->fExtensions.emplace_back(extension);
    } else {
        fDocumentTypes.push_back(DocumentType{PF_String(description), {PF_String(extension)}, type});
        entry = fDocumentTypes.end() - 1;
    }
    if (isDefault)
        fDefaultDocumentType = *entry;
}

void ZavoDocController::closeDocument(ZavoDoc* doc)
{
    fDocuments.erase(std::remove(fDocuments.begin(), fDocuments.end(), doc), fDocuments.end());
}

bool ZavoDocController::IsRegisteredType(PF_DocumentFormatType type) const
{
    return std::any_of(fDocumentTypes.begin(), fDocumentTypes.end(),
                       [type](const DocumentType& known) { return known.fType == type; });
}

void ZavoDocController::HandleMessage(PF_Message* message)
{
    if (!message)
        return;
    if (message->fWhat == kPollMessage)
        PollPendingOperations();
    else if (message->fWhat == kSaveAsMessage)
        HandleSaveAsChoice(*message);
}

// Dropping a finished future releases its operation; the results are not read.
// Each operation polls through a timer of its own, which goes with it: one
// left running would poll for nothing until the program ends.
void ZavoDocController::PollPendingOperations()
{
    const auto finished = [](const PendingOperation& operation) {
        return operation.fResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const auto firstFinished = std::stable_partition(fPendingOperations.begin(), fPendingOperations.end(),
                                                     [&](const PendingOperation& op) { return !finished(op); });
    for (auto operation = firstFinished; operation != fPendingOperations.end(); ++operation)
        if (operation->fTimerID != 0)
            Host().StopTimer(operation->fWindow, operation->fTimerID);
    fPendingOperations.erase(firstFinished, fPendingOperations.end());
}

void ZavoDocController::finishAutosaves()
{
    while (!fPendingOperations.empty()) {
        if (fPendingOperations.front().fResult.wait_for(kWorkerWait) != std::future_status::ready)
            Host().ServeMainThread();
        PollPendingOperations();
    }
}

void ZavoDocController::HandleSaveAsChoice(const PF_Message& message)
{
    if (!fSaveAsCompletion)
        return;
    const PF_Path path(message.GetString("path"));
    int type = ZavoGlobals::ZavoDocumentFileFormat;
    message.Get("documentformat", &type);
    fSaveAsCompletion(path, type);
}

void ZavoDocController::RunOnWorker(std::function<void()> task, const Idle& idle)
{
    std::future<void> result;
    // Taken here, on the main thread, which may change the settings meanwhile.
    WorkerSettings settings;
    try {
        result = std::async(std::launch::async, [&settings, &task] {
            const WorkerSettings::Scope scope(settings);
            task();
        });
    } catch (const std::system_error&) {
        task();  // no thread could start: the work is done here and now
        return;
    }
    // The worker may be waiting for the main thread (a question to the user), so
    // the main thread keeps serving it; and an unfinished future must not be
    // dropped here, whose destructor would block without serving anybody.
    std::exception_ptr idleFailure;
    while (result.wait_for(kWorkerWait) != std::future_status::ready) {
        try {
            Host().ServeMainThread();
            if (idle)
                idle();
        } catch (...) {
            if (!idleFailure)
                idleFailure = std::current_exception();
        }
    }
    result.get();
    if (idleFailure)
        std::rethrow_exception(idleFailure);
}

ZavoDocController::Idle ZavoDocController::ProgressIdle() const
{
    return [this] { Host().RunProgressSession(); };
}

ZavoDocController::Idle ZavoDocController::ProgressRefresh() const
{
    return [this] { Host().RefreshProgress(); };
}

void ZavoDocController::SetError(PF_Error** error, int code, const PF_String& reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason, kErrorDomain);
}

bool ZavoDocController::IsOpenPath(const PF_Path& path) const
{
    const auto sameText = [&](const ZavoDoc* doc) {
        return doc && std::strcmp(doc->Path().Buffer(), path.Buffer()) == 0;
    };
    if (std::any_of(fDocuments.begin(), fDocuments.end(), sameText))
        return true;
    if (path.IsEmpty())
        return false;
    const PF_FileIdentity chosen(path.Buffer());
    return std::any_of(fDocuments.begin(), fDocuments.end(), [&](const ZavoDoc* doc) {
        return doc && !doc->Path().IsEmpty() && PF_FileIdentity(doc->Path().Buffer()) == chosen;
    });
}
