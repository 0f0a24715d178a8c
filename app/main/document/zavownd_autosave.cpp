// ZavoWnd: the autosave files. Once a second the window decides whether the
// current document should be saved in the background into its autosave file,
// in a folder of its own; what editors that ended without quitting left behind
// is listed for recovery and then removed, kept for a while in the "Backups"
// folder.
#include "zavownd.h"

#include "autosavebackups.h"
#include "autosaveowner.h"
#include "mainlayer.h"
#include "pf_datetime.h"
#include "pf_documentformat.h"
#include "pf_filelister.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr float kAutosaveInterval = 30.0f;

bool DiffersFromAutosaved(double modTime, double autosaved)
{
    return std::isnan(modTime) || std::isnan(autosaved) || modTime != autosaved;
}

// Modification times are whole seconds: a change made later in the second the
// copy was taken carries the time the copy saw. Such a copy counts as none
// seen, so the next tick saves again.
double ModTimeSeenByCopy(double modTime, double copied)
{
    return modTime < copied ? modTime : std::nan("");
}

// The bone tools at frame 0 change the rest pose: no copy is taken meanwhile.
bool EditsRestPose(const ZavoDoc& doc)
{
    return doc.CurrentFrame() == 0 &&
           (doc.fCurrentTool == "PF_ManipulateBones" || doc.fCurrentTool == "PF_BoneStrength");
}

bool IsRegularFile(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

// The extension, with its dot, of the type new documents are saved as.
PF_String SaveTypeExtension()
{
    const int format = ZavoGlobals::ZavoDocumentFileFormat;
    const bool current = format == 1 || format == 3 || format == 10 || format == 12;
    return PF_DocumentFormat::FileExtensionForType(current ? format : 20, true);
}

// Only the compressed and project documents are recovered; autosaves of the
// older formats and everything else in the folder are left alone. A folder
// or pipe of such a name is no autosave: offered, it would stay behind and
// be offered at every start.
bool IsRecoverableName(const char* name)
{
    const PF_Path path(name);
    const int type = PF_DocumentFormat::TypeForExtension(path.Extension().Buffer());
    return type == 1 || type == 3;
}

// Listing order is the file system's; names give the same order everywhere.
std::vector<std::string> SortedNames(const PF_Path& folder)
{
    std::vector<std::string> names;
    PF_FileLister lister(folder.Buffer(), false);
    while (const char* name = lister.GetNextFile())
        names.emplace_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

void AppendRecoverableDocuments(const PF_Path& folder, PF_StringList& files)
{
    for (const std::string& name : SortedNames(folder)) {
        if (!IsRecoverableName(name.c_str()))
            continue;
        PF_Path file(folder);
        file.Append(name.c_str());
        if (IsRegularFile(file))
            files.Add(file.Buffer());
    }
}

PF_Path SideFile(const PF_Path& file)
{
    PF_Path side = file.Parent();
    side.Append((file.BaseName() + ".xmp").Buffer());
    return side;
}

// Nobody writes in the folder of an editor that ended: beside its autosaves
// and their side files lie only the temporary files of saves killed part-way.
void RemoveTemporaryFilesOfEndedEditor(const PF_Path& folder)
{
    PF_FileLister lister(folder.Buffer(), true);
    while (const char* name = lister.GetNextFile()) {
        if (IsRecoverableName(name) || PF_Path(name).Extension() == "xmp")
            continue;
        PF_Path file(folder);
        file.Append(name);
        file.DeleteFile();
    }
}

}  // namespace

// --- The files autosave left ---

PF_Path ZavoWnd::BackupsFolder() const
{
    if (fAutosaveDir.IsEmpty())
        return PF_Path();
    PF_Path folder(fAutosaveDir);
    folder.Append("Backups");
    return folder;
}

void ZavoWnd::GetAutosaveFiles(PF_StringList& files) const
{
    if (fAutosaveDir.IsEmpty())
        return;
    AppendAutosaveFiles(fAutosaveDir, files);
    if (!fFormerAutosaveDir.IsEmpty() && fFormerAutosaveDir != fAutosaveDir)
        AppendAutosaveFiles(fFormerAutosaveDir, files);
}

bool ZavoWnd::IsAutosaveFile(const PF_Path& file) const
{
    PF_StringList files;
    GetAutosaveFiles(files);
    const PF_Path resolved = file.OriginalFile();
    for (int i = 0; i < files.Count(); ++i) {
        if (PF_Path(files[i]).OriginalFile() == resolved)
            return true;
    }
    return false;
}

void ZavoWnd::AppendAutosaveFiles(const PF_Path& folder, PF_StringList& files)
{
    const PF_Path single(folder + SaveTypeExtension());
    if (IsRegularFile(single))
        files.Add(single.Buffer());
    AppendRecoverableDocuments(folder, files);
    for (const PF_Path& abandoned : AutosaveOwner::AbandonedFolders(folder))
        AppendRecoverableDocuments(abandoned, files);
}

PF_StringList ZavoWnd::AutosaveFiles()
{
    PF_StringList files;
    GetAutosaveFiles(files);
    return files;
}

void ZavoWnd::DeleteAutosaves(bool keepBackups)
{
    PF_StringList files;
    GetAutosaveFiles(files);
    RemoveAutosaves(files, keepBackups);
}

void ZavoWnd::BackUpAutosaves(const PF_StringList& files)
{
    RemoveAutosaves(files, true);
}

// The backups are pruned before today's are added. An autosave whose backup
// could not be made stays where it is, to be offered again next time.
void ZavoWnd::RemoveAutosaves(const PF_StringList& files, bool keepBackups)
{
    const AutosaveBackups backups = PrunedBackups();
    for (int i = 0; i < files.Count(); ++i) {
        const PF_Path file(files[i]);
        if (keepBackups ? !backups.Keep(file) : !file.DeleteFile())
            continue;
        SideFile(file).DeleteFile();
    }
    for (const PF_Path& abandoned : AutosaveOwner::AbandonedFolders(fAutosaveDir)) {
        RemoveTemporaryFilesOfEndedEditor(abandoned);
        AutosaveOwner::RemoveEmptyFolder(abandoned);
    }
}

// The copy is made before recovery moves the autosave into the backups, so
// the work never lies only there, where no start offers it.
void ZavoWnd::KeepRecoveredAutosave(const char* autosave)
{
    if (fDoc && autosave && !fAutosavePath.IsEmpty())
        (void)PF_Path(autosave).CopyFile(fAutosavePath.Buffer());
}

// An editor that ends properly takes only its own autosaves with it: another
// editor may still run, or may have crashed and left its work for recovery.
void ZavoWnd::DeleteOwnAutosaves()
{
    (void)PrunedBackups();
    fAutosaveOwner.reset();
}

AutosaveBackups ZavoWnd::PrunedBackups() const
{
    const AutosaveBackups backups(BackupsFolder());
    if (backups.Create())
        backups.Prune();
    return backups;
}

PF_Path ZavoWnd::OwnAutosaveFolder()
{
    if (!fAutosaveOwner)
        fAutosaveOwner = AutosaveOwner::Claim(fAutosaveDir);
    return fAutosaveOwner ? fAutosaveOwner->Folder() : PF_Path();
}

// A folder deleted while the editor runs is made again with its lock rather
// than by the save alone: without it, an editor starting meanwhile would offer
// this one's autosaves for recovery and clear them away.
void ZavoWnd::ReclaimDeletedAutosaveFolder()
{
    if (!fAutosaveOwner || fAutosaveOwner->Hold())
        return;
    fAutosaveOwner.reset();
    UpdateAutosavePath();
}

void ZavoWnd::SetAutosaveFolder(const PF_Path& folder)
{
    fAutosaveDir = folder;
    fAutosaveOwner.reset();
}

// --- The autosave tick ---

// Modification times are whole seconds: another document changed in the
// same second as the one saved last is still a change to save. A live
// preview's layers (a text being set, say) are not yet the document's: a
// copy then would recover them after a crash.
bool ZavoWnd::MayAutosave()
{
    return fDoc && ZavoGlobals::AutoSave && fDoc->fDirty && !(fMainLayer && fMainLayer->fPlaying) &&
           !AnyMouseButtonDown() && !fPreviewRunning && !fDoc->IsPreviewingChanges() && !EditsRestPose(*fDoc) &&
           !fAutosavePath.IsEmpty() &&
           (!(fDoc->fDocUUID == fAutosavedDocID) || DiffersFromAutosaved(fDoc->fModTime, fAutosavedModTime)) &&
           ZavoDocController::sharedController()->fAutosaveDocument.load() == nullptr;
}

// The controller writes a private copy through a temporary file renamed over
// the previous autosave, so a crash mid-write keeps the last good one.
void ZavoWnd::OnAutosaveTick()
{
    // A copy that could not be written saved nothing: a later tick tries again.
    if (ZavoDocController::sharedController()->TakeFailedAutosave(fDoc))
        fAutosavedModTime = std::nan("");
    if (fActivityWatch.ElapsedTime() <= kAutosaveInterval || fBusy > 0 || !MayAutosave())
        return;
    ReclaimDeletedAutosaveFolder();
    if (fAutosavePath.IsEmpty())
        return;
    ZavoDocController::sharedController()->autoSave(fDoc, fAutosavePath.Buffer(), this);
    fAutosavedModTime = ModTimeSeenByCopy(fDoc->fModTime, std::floor(PF_DateTime::currentTime()));
    fAutosavedDocID = fDoc->fDocUUID;
    fActivityWatch.Start();
}
