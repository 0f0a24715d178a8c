// Gathering a document with its media into a folder of its own, on a worker
// thread, with the bill of materials beside it.
#include "zavodoccontroller.h"

#include "pf_error.h"
#include "pf_fileidentity.h"
#include "zavodoc.h"
#include "zavodoccontrollerhost.h"
#include "zavodocsavefile.h"
#include "zavoglobals.h"

#include <memory>
#include <vector>

namespace {

constexpr int kErrNoDocument = -3;
constexpr const char* kCreationComment = "Created with Zavo, the 2D animation studio. All rights reserved.";

bool IsOwnFile(const ZavoDoc& doc, const PF_Path& path)
{
    return !doc.Path().IsEmpty() && PF_FileIdentity(doc.Path().Buffer()) == PF_FileIdentity(path.Buffer());
}

}  // namespace

bool ZavoDocController::gatherMedia(ZavoDoc* doc, PF_Wnd* parent, PF_Path* path, PF_Error** error,
                                    PF_BaseImage* image)
{
    if (!doc) {
        SetError(error, kErrNoDocument, Host().Text("/Windows/Gather/NoDocument=No document was provided."));
        return false;
    }
    const PF_DocumentFormatType type = ZavoGlobals::ZavoDocumentFileFormat;
    PF_Path suggested;
    PF_String name = doc->Name();
    if (!doc->Path().IsEmpty()) {
        suggested = PF_DocumentFormat::CorrectPathForType(doc->Path().Buffer(), type);
        name = suggested.Name();
    }
    bool chosen = false;
    bool gathered = false;
    saveAs(suggested, name, Host().FileFormatSelectionMode(), type, parent,
           [&](const PF_Path& chosenPath, PF_DocumentFormatType chosenType) {
               chosen = true;
               PF_Path target = chosenPath;
               gathered = gatherMediaToDirectory(doc, parent, chosenType, &target, error, image, nullptr);
               if (gathered && path)
                   *path = target;
           });
    // Only a panel closed without a choice is a cancelled gather; a copy that
    // could not be written is a failed save.
    if (!gathered && error && !*error && chosen)
        SetError(error, kErrSaveFailed,
                 Host().Text("/Windows/Main/FailedSave2=The file may be marked read-only, or you may be trying to "
                             "save to a read-only disk."));
    else if (!gathered && error && !*error)
        SetError(error, kErrCancelled, Host().Text("/Windows/Gather/GatherCanceled=The gather was canceled."));
    return gathered;
}

bool ZavoDocController::gatherMediaToDirectory(ZavoDoc* doc, PF_Wnd* parent, PF_DocumentFormatType type,
                                               PF_Path* path, PF_Error** error, PF_BaseImage* image,
                                               const std::vector<PF_String>* exemptPaths)
{
    if (!doc || !path || path->IsEmpty())
        return false;
    if (type == 0)
        type = ZavoGlobals::ZavoDocumentFileFormat;
    PF_Path target = *path;
    const PF_String reportName = Host().Text("/Application/BOM/BOMFileName=Bill of Materials.txt");
    PF_Path report = target.Parent();
    report.Append(reportName.Buffer());
    bool newFolder = false;
    if (!(report.FileExists() && target.FileExists())) {
        PF_Path folder = target.Parent();
        folder.Append(target.BaseName().Buffer());
        // Every numbered name may be taken: then there is no folder to gather into.
        folder = folder.RenameOnConflict(" ");
        if (folder.IsEmpty())
            return false;
        if (folder.CreateDir(false, false)) {
            const PF_String name = target.Name();
            target = folder;
            target.Append(name.Buffer());
        }
        newFolder = true;
    }
    // Another open document's file would get the copy under a document that
    // saves its own content over it; the document's own file is gathered again.
    if (!IsOwnFile(*doc, target) && IsOpenPath(target)) {
        ShowSaveRefusedAlert(parent, target);
        SetError(error, kErrCancelled, Host().Text("/Windows/Gather/GatherCanceled=The gather was canceled."));
        return false;
    }
    if (!target.IsWritablePath())
        return false;
    ZavoDocControllerHost& host = Host();
    host.BeginProgress(parent, host.Text("/Windows/Main/Gather=Gather").Buffer(),
                       host.Text("/Windows/Main/GatheringMedia=Gathering Media...").Buffer());
    std::vector<PF_String> ungathered;
    PF_Error* rawFailure = nullptr;
    const bool gathered = GatherMediaAsync(doc, target, type, image, newFolder, ProgressRefresh(), exemptPaths,
                                           &ungathered, &rawFailure);
    host.EndProgress();
    const std::unique_ptr<PF_Error> failure(rawFailure);
    if (failure) {
        SetFailedSaveError(error, target.Buffer(), failure.get());
    } else if (!ungathered.empty()) {
        PF_String reason = host.Text(
            "/Windows/Gather/FilesNotGathered=These files could not be copied into the gather folder:");
        for (const PF_String& file : ungathered)
            reason += PF_String("\n") + file;
        SetError(error, kErrMediaNotGathered, reason);
    }
    if (gathered)
        *path = target;
    return gathered;
}

bool ZavoDocController::GatherMediaAsync(ZavoDoc* doc, const PF_Path& path, PF_DocumentFormatType type,
                                         PF_BaseImage* image, bool newFolder, const Idle& idle,
                                         const std::vector<PF_String>* exemptPaths,
                                         std::vector<PF_String>* ungathered, PF_Error** failure)
{
    if (type == 0)
        type = ZavoGlobals::ZavoDocumentFileFormat;
    const ZavoDocPathResolver sources = fPathResolver;
    const PF_String reportName = Host().Text("/Application/BOM/BOMFileName=Bill of Materials.txt");
    bool gathered = false;
    std::vector<PF_String> failed;
    RunOnWorker(
        [&] {
            gathered = GatherTask(doc, path, type, image, newFolder, exemptPaths, sources, reportName, failed, failure);
        },
        idle);
    if (ungathered)
        *ungathered = failed;
    return gathered;
}

bool ZavoDocController::GatherTask(ZavoDoc* doc, const PF_Path& target, PF_DocumentFormatType type,
                                   PF_BaseImage* image, bool newFolder, const std::vector<PF_String>* exemptPaths,
                                   const ZavoDocPathResolver& sources, const PF_String& reportName,
                                   std::vector<PF_String>& ungathered, PF_Error** failure)
{
    // The live document is written to the gather folder only to be read back:
    // its own file was not written, so its unsaved changes stay marked.
    const bool wasDirty = doc->fDirty;
    const int saved = doc->Save(target.Buffer(), type,
                                {.comment = kCreationComment, .withThumbnail = image != nullptr, .image = image},
                                failure);
    doc->fDirty = wasDirty;
    if (saved != 0)
        return false;

    auto copy = std::make_unique<ZavoDoc>();
    copy->fPathSources.fSources.insert(sources.fSources.begin(), sources.fSources.end());
    bool loaded = false;
    {
        // Missing-media alerts are allowed for the reload of the gathered copy only.
        const ZavoGlobals::MissingMediaAlertsScope alerts(true);
        loaded = copy->Load(target.Buffer(), true, false, nullptr);
    }
    if (!loaded)
        return false;
    const PF_Path folder = target.Parent();
    // A file that could not be copied keeps its outside place in the gathered
    // document and its report, and the gather ends in false.
    const bool allCopied = copy->GatherMediaFiles(folder.Buffer(), exemptPaths, newFolder);
    ungathered = copy->UngatheredFiles();
    copy->SetPath(target.Buffer());
    if (copy->Save(target.Buffer(), type,
                   {.comment = kCreationComment, .withThumbnail = image != nullptr, .image = image}) != 0)
        return false;

    PF_Path report = folder;
    report.Append(reportName.Buffer());
    report = report.RenameOnConflict("_");
    return !report.IsEmpty() && ZavoDocSaveFile::WriteText(report.Buffer(), copy->GetBillOfMaterialsString()) && allCopied;
}
