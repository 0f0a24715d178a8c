// Zavo: the editor's windows at start-up: the main window, recovered autosaves,
// the start-up document, the files of the launch, the panels, the user's
// shortcuts and the welcome window.
#include "zavo.h"

#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_documentformat.h"
#include "pf_filelister.h"
#include "pf_pathlist.h"
#include "pf_regularfile.h"
#include "zavocommands.h"
#include "zavoeditorwindow.h"
#include "zavoglobals.h"
#include "zavomodewindows.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr PF_DocumentFormatType kLegacyTextType = 21;

// The extension, with its dot, of the format new documents are saved in.
PF_String SaveFormatExtension()
{
    const int format = ZavoGlobals::ZavoDocumentFileFormat;
    const bool current = format == 1 || format == 3 || format == 10 || format == 12;
    return PF_DocumentFormat::FileExtensionForType(current ? format : kLegacyTextType, true);
}

// Only a regular file: a FIFO in the document's place would hold the start for ever.
bool CanRead(const char* path)
{
    FILE* file = PF_RegularFile::OpenForReading(path);
    if (!file)
        return false;
    fclose(file);
    return true;
}

bool IsRegularFile(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void Zavo::OpenEditorWindows(const char* path)
{
    fEditor = fWindows->OpenMainWindow(*this, path);
    fMainWnd = fEditor->Window();
    gMainWnd = fMainWnd;
    gInputDeviceWnd = fMainWnd;
    // The tabs panel is built before any document opens, so that each one
    // gets its tab as it arrives.
    if (ZavoGlobals::ShowDocumentTabs)
        fEditor->SendPanelCommand(MainCommand::kToggleDocumentTabs, false, false);
    if (!RecoverAutosaves(path))
        OpenStartupDocument(path);
    fEditor->StartAutosaveTimer();
    OpenLaunchFiles();
    RestorePanels();
    LoadCustomKeyBindings();
    const PF_String startupPath(path ? path : "");
    PF_String extension = startupPath.Contains(".") ? startupPath.RightAfter('.') : PF_String();
    extension.ToLower();
    if (extension == "lua")
        ZavoGlobals::WelcomeScreen = false;
    else if (ZavoGlobals::WelcomeScreen)
        fEditor->ShowWelcomeWindow();
}

// An autosave of a named document is "Autosave_<name>_<identifier>": the
// recovered document takes its name back. Empty for the others.
PF_String Zavo::RecoveredDocumentName(const PF_Path& autosave)
{
    const std::string base = PF_String(autosave.BaseName()).Buffer();
    const std::string prefix = "Autosave_";
    const size_t last = base.rfind('_');
    if (base.compare(0, prefix.size(), prefix) != 0 || last == std::string::npos || last <= prefix.size())
        return PF_String();
    return PF_String(base.substr(prefix.size(), last - prefix.size()).c_str());
}

// Documents autosaved by a run that did not end properly come back as new,
// modified documents named "Recovered File", "Recovered File2" and so on.
// False when there was nothing to recover or the user declined.
bool Zavo::RecoverAutosaves(const char* startupPath)
{
    const PF_StringList files = fEditor->AutosaveFiles();
    if (files.Count() == 0)
        return false;
    const bool one = files.Count() == 1;
    const int answer = PF_DoAlert(
        fMainWnd, 1,
        one ? AppString("/Windows/Main/AutoSaveRecover1=It appears that a file was not properly saved last time.")
            : AppString("/Windows/Main/AutoSaveRecoverMultiple1=It appears that some files were not properly saved "
                        "last time."),
        one ? AppString("/Windows/Main/AutoSaveRecover2=Would you like to recover it?")
            : AppString("/Windows/Main/AutoSaveRecoverMultiple2=Would you like to recover them?"),
        nullptr, AppString("/Strings/Yes=Yes"), AppString("/Strings/No=No"), nullptr);
    if (answer != 0) {
        // Ended by the desktop ending the program, the question decided nothing:
        // the autosaves stay for the next start.
        if (!PF_SystemQuitUnderWay())
            fEditor->DeleteAutosaves(true);
        return false;
    }
    PF_StringList tried;
    for (int i = 0; i < files.Count(); ++i) {
        // An autosave that does not open leaves the document recovered before
        // it current: that one keeps its name and path.
        const int opened = fEditor->DocumentCount();
        fEditor->OpenFile(files[i], false);
        // Past the documents' limit, the open's alert has said so once: the
        // rest stay where they are, to be offered at the next start.
        if (opened >= ZavoEditorWindow::kMaxDocuments)
            break;
        tried.Add(files[i]);
        if (fEditor->DocumentCount() == opened) {
            if (!fEditor->HasCurrentDocument())
                fEditor->NewFile();
            continue;
        }
        PF_String name = RecoveredDocumentName(PF_Path(files[i]));
        if (name.IsEmpty()) {
            name = AppString("/Windows/Main/RecoveredFileNoExtension=Recovered File");
            if (i > 0)
                name += i + 1;
        }
        name += SaveFormatExtension();
        fEditor->RenameCurrentDocument(name.Buffer(), true);
        fEditor->KeepRecoveredAutosave(files[i]);
    }
    fEditor->BackUpAutosaves(tried);
    if (startupPath && *startupPath)
        fEditor->OpenFile(startupPath, false);
    return true;
}

void Zavo::OpenStartupDocument(const char* startupPath)
{
    if (startupPath && *startupPath) {
        fEditor->OpenFile(startupPath, false);
        return;
    }
    const PF_String setting(ZavoGlobals::StartupFile.Buffer());
    bool reopen = false;
    const PF_String chosen = ChooseStartupDocument(&reopen);
    if (!chosen.IsEmpty() && CanRead(chosen.Buffer())) {
        fEditor->OpenFile(chosen.Buffer(), reopen);
        if (fEditor->HasCurrentDocument()) {
            // A start-up document is a starting point, saved as a new file.
            if (setting != "LastSaved")
                fEditor->RenameCurrentDocument(fEditor->UntitledDocumentName().Buffer(), false);
            fEditor->ShowCurrentDocumentFromStart();
            return;
        }
    }
    // One that is missing, unreadable or damaged (its open has said so) gives
    // way to a new document.
    if (setting != "NoDocument")
        fEditor->NewFile();
}

// The document the "StartupFile" setting names: one of the factory start-up
// documents at random, the last saved one, a path, or none.
PF_String Zavo::ChooseStartupDocument(bool* reopen)
{
    const PF_String setting(ZavoGlobals::StartupFile.Buffer());
    if (setting.IsEmpty() || setting == "NoDocument")
        return PF_String();
    if (setting == "LastSaved")
        return PF_String(ZavoGlobals::LastSavedDocument.Buffer());
    *reopen = true;
    fEditor->CountUntitledDocument();
    if (setting != "Startup")
        return setting;
    std::vector<PF_String> candidates;
    std::unique_ptr<PF_PathList> folders(FactorySupportDirs("Startup", "Rez"));
    for (int i = 0; folders && i < folders->Count(); ++i) {
        PF_FileLister lister((*folders)[i], false);
        while (const char* name = lister.GetNextFile()) {
            PF_Path file((*folders)[i]);
            file.Append(name);
            if (IsRegularFile(file) && file.Type() == "application/x-vnd.pf_zavodoc" &&
                PF_String(name) != "StoreDemo.zavo")
                candidates.push_back(PF_String(file.Buffer()));
        }
    }
    if (candidates.empty())
        return PF_String();
    return candidates[static_cast<size_t>(random()) % candidates.size()];
}

// The system asked for more than one document at launch: the first came as the
// start-up path, the others open now.
void Zavo::OpenLaunchFiles()
{
    if (gStartupFiles.Count() < 2)
        return;
    for (int i = 1; i < gStartupFiles.Count(); ++i)
        fEditor->OpenFile(gStartupFiles[i], false);
    gStartupFiles.Clear();
}

// The panels open at the last quit open again.
void Zavo::RestorePanels()
{
    const struct {
        const char* key;  // null: always
        bool whenMissing;
        int command;
        bool toMainLayer;
        bool noTabRestore;
    } kPanels[] = {
        {nullptr, true, MainCommand::kWindowTools, false, false},
        {nullptr, true, MainCommand::kWindowLayers, false, false},
        {nullptr, true, MainCommand::kWindowTimeline, false, false},
        {"StyleWnd_Open", true, MainCommand::kWindowStyle, false, false},
        {nullptr, true, AppMessage::kCurrentFrameChanged, false, false},
        {"LibraryDockingView_Open", true, MainCommand::kWindowLibrary, false, false},
        {"PoseBlendDlog_Open", false, MainCommand::kWindowBlendMorphs, true, false},
        {"ActionWnd_Open", false, MainCommand::kWindowActions, true, false},
        {"SwitchWnd_Open", false, MainCommand::kWindowSwitchSelection, true, false},
        {"KeyframeDlog_Open", false, MainCommand::kWindowKeyframe, true, false},
        {"LayerCompsView_Open", false, MainCommand::kWindowLayerComps, true, true},
    };
    for (const auto& panel : kPanels) {
        const bool open = !panel.key || (fPrefs.HasKey(panel.key) ? fPrefs.GetBool(panel.key) : panel.whenMissing);
        if (open)
            fEditor->SendPanelCommand(panel.command, panel.toMainLayer, panel.noTabRestore);
    }
}
