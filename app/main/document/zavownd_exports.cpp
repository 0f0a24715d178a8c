// ZavoWnd: the File menu's exports of the document, a layer or its sound, the
// repeat of the last animation export and the hand-off to the exporter.
#include "zavownd.h"

#include "apptext.h"
#include "exporterlauncher.h"
#include "filecommandservices.h"
#include "imagelayer.h"
#include "mainlayer.h"
#include "mesh3dlayer.h"
#include "modalprogressrun.h"
#include "openfilehandler.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_stringlist.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavoexporttype.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavorenderoptions.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// The commands that write one file through the save panel.
struct ExportCommand {
    int id;
    const char* extension;
    const char* errorText;  // the alert of a file that could not be written
};

constexpr ExportCommand kExportCommands[] = {
    {MainCommand::kFileExportSpine, "anim", "/Windows/Main/ErrorExportingSpine=Error exporting Spine"},
    {MainCommand::kFileExportOBJ, "obj", "/Windows/Main/ErrorExportingOBJ=Error exporting OBJ"},
    {MainCommand::kFileExportPOV, "pov", "/Windows/Main/ErrorExportingPOV=Error exporting POV"},
    {MainCommand::kFileExportSoundtrack, "wav", "/Windows/Main/ErrorExportingSoundtrack=Error exporting soundtrack"},
    {MainCommand::kFileExportFrameToSVG, "svg", "/Windows/Main/ErrorExportingSVG=Error exporting SVG"},
};

const ExportCommand* FindExportCommand(int what)
{
    for (const ExportCommand& command : kExportCommands) {
        if (command.id == what)
            return &command;
    }
    return nullptr;
}

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder, a pipe or a device is no file to replace: the export would put a
// plain file in its place, or, run by the superuser, in a device's.
bool IsNoFileToReplace(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && !S_ISREG(info.st_mode);
}

// A link of the user's stays: the export replaces the file it names, as every
// save through a link does, instead of leaving a plain file in its place.
void DeleteUnlessLink(const PF_Path& file)
{
    struct stat info;
    if (lstat(file.Buffer(), &info) != 0 || !S_ISLNK(info.st_mode))
        (void)file.DeleteFile();
}

// The existing frame files of an image or SVG sequence that the export
// overwrites: those of the range at the step. A movie or a GIF stays: the
// render puts the new one in its place once it is whole, and keeps the old
// one when it is cancelled or fails. A cancel stops it between frames.
void DeleteExistingOutput(const ZavoRenderOptions& options, const std::atomic<bool>& cancel)
{
    if (!ZavoExport::IsPerFrameOutput(options))
        return;
    (void)ZavoExport::AnyFramePath(options, [&cancel](const PF_Path& file) {
        if (file.FileExists() && !IsFolder(file))
            DeleteUnlessLink(file);
        return cancel.load();
    });
}

}  // namespace

PF_String ZavoWnd::DefaultExportName(const char* documentName, const char* extension)
{
    std::string name(documentName ? documentName : "");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return PF_String((name + "." + extension).c_str());
}

bool ZavoWnd::HandleExportCommand(PF_Message* message)
{
    const int what = message->fWhat;
    if (const ExportCommand* command = FindExportCommand(what)) {
        ExportFileCommand(message, command->extension, command->errorText);
        return true;
    }
    switch (what) {
    case MainCommand::kFileExportAnimationWithPreviousSettings:
        ExportWithPreviousSettings();
        return true;
    case MainCommand::kFileZavoExporter:
    case MainCommand::kFileBatchExport:
        OpenExporter(what == MainCommand::kFileBatchExport);
        return true;
    case MainCommand::kBatchExportPaths:
    case MainCommand::kQueueExportPaths:
        HandToExporter(message, what == MainCommand::kBatchExportPaths);
        return true;
    case MainCommand::kFileClearMenu:
        ClearRecentFiles();
        return true;
    default:
        return false;
    }
}

// Whether the command may run now; tested before the panel and again after it.
bool ZavoWnd::MayExport(int what) const
{
    if (!fDoc)
        return false;
    if (what == MainCommand::kFileExportSpine) {
        // A layer shown only while editing writes nothing: an empty file would
        // take the place of the one chosen.
        const ZavoLayer* layer = fDoc->SelLayer();
        return layer && layer->IsBoneType() && !layer->IsEditOnly();
    }
    return true;
}

// A file handed over while the panel is up waits for the export, which then
// writes the document the panel was opened for. Empty when none is chosen.
PF_String ZavoWnd::ChosenExportPath(const char* name, const char* folder)
{
    OpenFileHandler chosen;
    AskHoldingDocuments([&] {
        PF_App::SaveFileDialog(this, AppText("/Windows/Main/SaveAs=Save As"), &chosen, OpenFileHandler::kChosenPath,
                               name, folder);
        return 0;
    });
    return chosen.fPath;
}

void ZavoWnd::ExportFileCommand(PF_Message* message, const char* extension, const char* errorText)
{
    const int what = message->fWhat;
    if (!MayExport(what))
        return;
    if (!message->HasKey("path")) {
        const PF_String name = DefaultExportName(fDoc->Name().Buffer(), extension);
        const PF_String chosen = ChosenExportPath(name.Buffer(), PF_Path(fDoc->Path()).Parent().Buffer());
        if (!chosen.IsEmpty()) {
            PF_Message reply(what);
            reply.Set("path", chosen.Buffer());
            ExportFileCommand(&reply, extension, errorText);
        }
        OpenDeferredFiles();
        return;
    }
    const PF_String path = message->GetString("path");
    if (IsNoFileToReplace(PF_Path(path))) {
        ShowExportError(errorText, path.Buffer());
        return;
    }
    if (what == MainCommand::kFileExportSoundtrack) {
        ExportSoundtrackTo(path, errorText);
        return;
    }
    PF_FileStream stream;
    if (stream.Open(path.Buffer(), "w+") != 0) {
        ShowExportError(errorText, path.Buffer());
        return;
    }
    // A big document takes seconds to write: the worker reads the layers as a
    // save does, with the canvas, timers and scripts held off the document.
    StopPlayback();
    ZavoDoc* doc = fDoc;
    PF_Message options;
    (void)WriteBehindProgress(
        [&] {
            if (what == MainCommand::kFileExportSpine)
                doc->SelLayer()->Export(&stream, ET_SPINE, options);
            else
                doc->Export(&stream,
                            what == MainCommand::kFileExportOBJ
                                ? ET_OBJ
                                : (what == MainCommand::kFileExportPOV ? ET_POVRAY : ET_SVG),
                            &options);
            return 1;
        },
        path, AppText("/Windows/Main/Exporting=Exporting"), AppText("/Windows/Main/Writing=Writing: "));
    // A failed write keeps the old file; the stream warns of it as it happens,
    // the export's alert then names the file and the system's reason.
    PF_Error* rawError = nullptr;
    const bool written = stream.Close(&rawError);
    const std::unique_ptr<PF_Error> error(rawError);
    if (!written)
        ShowExportError(errorText, error ? error->Reason().Buffer() : path.Buffer());
    else if (options.HasKey(Mesh3DLayer::kLibraryErrorKey))  // the OBJ's materials were lost
        ShowExportError(errorText, options.GetString(Mesh3DLayer::kLibraryErrorKey).Buffer());
    else if (options.HasKey(ImageLayer::kPictureErrorKey))  // an SVG picture was left out
        ShowExportError(errorText, options.GetString(ImageLayer::kPictureErrorKey).Buffer());
}

// An end frame of 0 or less stands for the animation's end. The mix runs on a
// worker behind the window's progress with Cancel: a long range takes long.
// Without sound, or once cancelled, nothing is written or said; a file that
// could not be written is reported.
void ZavoWnd::ExportSoundtrackTo(const PF_String& path, const char* errorText)
{
    StopPlayback();  // the frames stay where they are while the worker reads the layers
    ZavoDoc* doc = fDoc;
    std::atomic<bool> cancel{false};
    PF_Error* rawError = nullptr;
    RunBehindModalProgress(
        AppText("/Windows/Main/ExportingSoundtrack=Exporting soundtrack"), path.Buffer(),
        [&] {
            (void)doc->ExportSoundtrack(path.Buffer(), doc->StartFrame(), doc->EndFrame(), 0, 44100, &rawError,
                                        &cancel);
            return 0;
        },
        &cancel);
    const std::unique_ptr<PF_Error> error(rawError);
    if (error)
        ShowExportError(errorText, error->Reason().Buffer());
    OpenDeferredFiles();
}

void ZavoWnd::ShowExportError(const char* errorText, const char* explanation)
{
    PF_DoAlert(this, 1, AppText(errorText), explanation, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
}

void ZavoWnd::ExportWithPreviousSettings()
{
    if (!fDoc || !fDoc->fExportSettings.fLoaded)
        return;
    ZavoDoc* doc = fDoc;
    ZavoRenderOptions options(doc->fExportSettings.fRenderOptions);
    // A range out to a million frames is a million looks at the disk, and a
    // share answers slowly: they run on a worker behind the progress, whose
    // Cancel starts no render.
    std::atomic<bool> cancel{false};
    RunBehindModalProgress(
        AppText("/Windows/Main/Exporting=Exporting"), options.savePath.Buffer(),
        [&] {
            if (ZavoExport::ExportPathExists(options, &cancel)) {
                if (!options.overwriteExistingFiles)
                    options.savePath = ZavoExport::RenameExportPath(options);
                else
                    DeleteExistingOutput(options, cancel);
            }
            return 0;
        },
        &cancel);
    if (!cancel && fDoc == doc)
        FileServices().LaunchRenderer(this, doc, options);
    OpenDeferredFiles();
}

// Exporter and batch exporter: a second process, or their windows here.
void ZavoWnd::OpenExporter(bool batch)
{
    StopPlayback();
    if (!ZavoGlobals::LaunchExporterInSameProcessAsApp) {
        PF_StringList paths;
        for (const std::unique_ptr<ZavoDoc>& doc : fDocs) {
            if (!doc->fDirty && !doc->Path().IsEmpty())
                paths.Add(doc->Path().Buffer());
        }
        ExporterLauncher launcher;
        launcher.fBatch = batch;
        launcher.fPaths = &paths;
        launcher.Launch();
        return;
    }
    const bool dropCurrent = fDoc && !fDoc->Path().IsEmpty() && !fDoc->fDirty;
    FileServices().ShowExporterWindow(this, batch, dropCurrent ? fDoc->Path().Buffer() : "");
}

// A path a script names relative to this program's folder goes whole: a
// running exporter resolves paths in its own folder.
void ZavoWnd::HandToExporter(PF_Message* message, bool batch)
{
    PF_StringList paths;
    const auto addWhole = [&paths](const PF_String& given) {
        PF_Path path(given.Buffer());
        path.AbsolutePath();
        paths.Add(path.Buffer());
    };
    if (message->HasKey("path")) {
        PF_Message* list = message->GetMessage("path");
        if (list) {
            for (int i = 0; i < list->CountKeys(); ++i) {
                const PF_String value = list->GetString(list->GetKeyName(i));
                if (!value.IsEmpty())
                    addWhole(value);
            }
        } else if (const PF_String path = message->GetString("path"); !path.IsEmpty()) {
            addWhole(path);
        }
    } else if (fDoc && !fDoc->Path().IsEmpty()) {
        paths.Add(fDoc->Path().Buffer());
    }
    if (paths.Count() == 0)
        return;
    ExporterLauncher launcher;
    launcher.fBatch = batch;
    launcher.fPaths = &paths;
    launcher.Launch();
}

FileCommandServices& ZavoWnd::FileServices()
{
    static FileCommandServices defaults;
    return fFileServices ? *fFileServices : defaults;
}

// "Clear Menu": no recent file is left, in the menu or the preferences.
void ZavoWnd::ClearRecentFiles()
{
    fRecentFiles.Clear();
    for (int n = 1; n <= kMaxRecentFiles; ++n) {
        if (PF_App::gApp) {
            const std::string key = "RecentFile" + std::to_string(n);
            PF_App::gApp->fPrefs.Remove(key.c_str());
            PF_App::gApp->fPrefs.Remove((key + "_sec").c_str());
        }
        fRecentAccess[static_cast<size_t>(n - 1)].reset();
    }
    if (fMainLayer)
        fMainLayer->UpdateRecentFilesMenu();
}

// The window waits behind the dialog, which alone takes input meanwhile: the
// caller may hold on to what it writes from.
bool ZavoWnd::WriteFileBehindProgress(const char* title, const char* path, const std::function<bool()>& write)
{
    ++fBusy;
    const bool written = ModalProgressRun::RunWriteBehindDialog(this, title, path, [&] { return write() ? 1 : 0; }) == 1;
    --fBusy;
    return written;
}
