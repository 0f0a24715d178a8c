// The script interface's folders, folder listings, private documents, File
// commands and the layers panel's search.
#include "scriptinterface.h"
#include "pf_messageids.h"
#include "scriptinterface_p.h"
#include "scriptshell.h"

#include "pf_app.h"
#include "pf_filelister.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_pathlist.h"
#include "pf_resourcesfolder.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>

using namespace ScriptInterfacePrivate;

namespace {

// The main window's import commands.
constexpr unsigned kNoSearchContextChecked = 4294962218u;  // the unsigned form of -5078
constexpr const char* kDocumentType = "application/x-vnd.pf_zavodoc";

// The documents LoadDocument handed out and DestroyDocument has not yet
// destroyed: only these may be destroyed by scripts.
std::mutex gLoadedLock;
std::set<ZavoDoc*> gLoaded;

// Without a path the command is the menu's, which asks for one: an empty
// path would be taken for the file to write.
void SendPath(int what, const char* path)
{
    PF_Message message(what);
    if (path)
        message.Set("path", path);
    SendToMainWindow(&message);
}

PF_String Text(const PF_Path& path)
{
    return PF_String(path.Buffer());
}

// The import command for a file: its type, then its extension as written.
int ImportCommand(const PF_Path& path)
{
    if (path.Type() == kDocumentType)
        return MainCommand::kImportZavoObject;
    const PF_String supertype = path.Supertype();
    if (supertype == "image")
        return MainCommand::kImportImage;
    if (supertype == "video")
        return MainCommand::kImportMovie;
    if (supertype == "audio")
        return MainCommand::kImportAudioFile;
    const char* dot = std::strrchr(path.Buffer(), '.');
    const std::string extension = dot && !std::strchr(dot, '/') ? dot + 1 : "";
    const struct {
        const char* extension;
        int command;
    } byExtension[] = {{"svg", MainCommand::kImportSVGFile},        {"xml", MainCommand::kImportSVGFile},
                       {"ai", MainCommand::kImportIllustratorFile}, {"eps", MainCommand::kImportIllustratorFile},
                       {"obj", MainCommand::kImport3DModel},        {"kx3", MainCommand::kImportKarvexScene},
                       {"kxz", MainCommand::kImportKarvexScene}};
    for (const auto& entry : byExtension)
        if (extension == entry.extension)
            return entry.command;
    return 0;
}

}  // namespace

ScriptInterface::~ScriptInterface() = default;

PF_String ScriptInterface::AppDir(bool variant)
{
    if (!PF_App::gApp)
        return PF_String();
    const std::unique_ptr<PF_PathList> folders(PF_App::gApp->FactorySupportDirs(nullptr, "Strale"));
    const int wanted = variant ? 1 : 0;
    if (!folders || folders->Count() <= wanted)
        return PF_String();
    return PF_String((*folders)[wanted]);
}

PF_String ScriptInterface::UserAppDir()
{
    return PF_App::gApp ? Text(PF_App::gApp->UserSupportFilesFolder(nullptr)) : PF_String();
}

PF_String ScriptInterface::ExporterPath()
{
    return Text(PF_ExecutablePath());
}

PF_String ScriptInterface::UserPrefsDir()
{
    return PF_App::gApp ? Text(PF_App::gApp->PrefsDir()) : PF_String();
}

PF_String ScriptInterface::UserPrefsFile()
{
    return PF_App::gApp ? Text(PF_App::gApp->UserPrefsFile()) : PF_String();
}

PF_String ScriptInterface::UserContentDir()
{
    return Text(ZavoGlobals::EditableFilesDir);
}

void ScriptInterface::BeginFileListing(const char* folder, bool includeHidden)
{
    fFileLister = std::make_unique<PF_FileLister>(folder ? folder : "", includeHidden);
}

const char* ScriptInterface::GetNextFile()
{
    const char* name = fFileLister ? fFileLister->GetNextFile() : nullptr;
    if (!name)
        fFileLister.reset();
    return name;
}

ZavoDoc* ScriptInterface::LoadDocument(const char* path)
{
    if (!path || !*path)
        return nullptr;
    auto doc = std::make_unique<ZavoDoc>();
    doc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    // A file of a newer version is refused: no one is there to be asked
    // whether to read it all the same. The readers refuse FIFOs themselves.
    if (!doc->Load(path, false, false, nullptr) || doc->fLoadError)
        return nullptr;
    doc->SetPath(path);
    doc->SetName(PF_Path(path).BaseName().Buffer());
    std::lock_guard<std::mutex> lock(gLoadedLock);
    gLoaded.insert(doc.get());
    return doc.release();
}

// A layer script of the document runs inside its evaluation, which goes on
// with it after the script: the document stays for its script to destroy.
void ScriptInterface::DestroyDocument(ZavoDoc* document)
{
    if (ZavoLayer::LayerScriptRunsIn(document))
        return;
    {
        std::lock_guard<std::mutex> lock(gLoadedLock);
        if (!document || gLoaded.erase(document) == 0)
            return;
    }
    delete document;
}

void ScriptInterface::FileNew()
{
    SendToMainWindow(MainCommand::kFileNew);
}

void ScriptInterface::FileOpen(const char* path)
{
    if (path && PF_Path(path).Type() == kDocumentType)
        SendPath(PF_MessageId::kFileOpen, path);
}

// The document must not go while the script and its caller still use it.
void ScriptInterface::FileClose()
{
    (void)SendToMainWindowAfterTheCall(MainCommand::kFileClose);
}

void ScriptInterface::FileSave()
{
    SendToMainWindow(MainCommand::kFileSave);
}

void ScriptInterface::FileSaveAs(const char* path)
{
    SendPath(MainCommand::kFileSaveAs, path);
}

void ScriptInterface::FileRender(const char* path)
{
    SendPath(MainCommand::kFilePreview, path);
}

// The window's import adds layers to the document, which a layer script's
// evaluation walks.
void ScriptInterface::FileImport(const char* path, int mode)
{
    if (!MayChangeLayers("FileImport"))
        return;
    const PF_Path file(path ? path : "");
    PF_Message message(ImportCommand(file));
    message.Set("path", path);
    if (message.fWhat == MainCommand::kImportZavoObject)
        message.Set("mode", mode);
    SendToMainWindow(&message);
}

unsigned ScriptInterface::LayersWindowGetSearchContext()
{
    const ScriptShell* shell = ScriptShell::Current();
    if (!MainWindow() || !shell || !shell->HasLayersPanel() || shell->CountSearchContexts() == 0)
        return 0;
    for (int i = 0; i < shell->CountSearchContexts(); ++i)
        if (shell->IsSearchContextChecked(i))
            return static_cast<unsigned>(shell->SearchContextCommand(i) - LayerCommand::kFirstFilterKind);
    return kNoSearchContextChecked;
}

void ScriptInterface::LayersWindowSetSearchContext(int context)
{
    ScriptShell* shell = ScriptShell::Current();
    if (context < 0 || context >= LayerCommand::kFilterKindCount || !MainWindow() || !shell ||
        !shell->HasLayersPanel() || shell->CountSearchContexts() == 0)
        return;
    const int command = LayerCommand::kFirstFilterKind + context;
    for (int i = 0; i < shell->CountSearchContexts(); ++i)
        shell->SetSearchContextChecked(i, shell->SearchContextCommand(i) == command);
    shell->SendToLayersPanel(command);
}

PF_String ScriptInterface::LayersWindowGetSearchContextValue()
{
    const ScriptShell* shell = ScriptShell::Current();
    return shell && shell->HasLayersPanel() ? shell->SearchContextValue() : PF_String();
}

void ScriptInterface::LayersWindowSetSearchContextValue(const char* value)
{
    ScriptShell* shell = ScriptShell::Current();
    if (value && shell && shell->HasLayersPanel())
        shell->SetSearchContextValue(value);
}
