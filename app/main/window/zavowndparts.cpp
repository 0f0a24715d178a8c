#include "zavowndparts.h"

#include "actionwnd.h"
#include "audiorecordingwnd.h"
#include "documenttabwnd.h"
#include "characterwizarddialog.h"
#include "filecommandservices.h"
#include "grouplayerselectionwindow.h"
#include "insertlayerdlog.h"
#include "layerdlog.h"
#include "layerwnd.h"
#include "mainlayer.h"
#include "pf_audiomixer.h"
#include "librarydockingview.h"
#include "pf_path.h"
#include "prefsdlog.h"
#include "projdlog.h"
#include "scriptinstaller.h"
#include "stylewnd.h"
#include "textoptionspage.h"
#include "zavoworkspacedialog.h"
#include "zavownd.h"

namespace {

constexpr int kOK = -1007;
constexpr int kCancel = -1008;

int RunWorkspaceDialog(ZavoWnd* window, WorkspaceChoice& choice)
{
    return ZavoWorkspaceDialog::Run(window, choice) ? kOK : kCancel;
}

// The recording window plays through the main layer's mixer, made on this first request.
ZavoPanel* OpenAudioRecording(ZavoWnd* window, PF_Point where)
{
    MainLayer* layer = window->fMainLayer;
    if (layer && !layer->fAudioMixer)
        layer->StopSoundtrackOutput();
    auto* recording = new AudioRecordingWnd(where, window, layer, layer ? layer->fAudioMixer.get() : nullptr,
                                            [window] { return window->CurrentDocument(); });
    recording->fOnClosed = [window](AudioRecordingWnd* closed) { window->FloaterClosed(closed); };
    // The place stored when it last closed gives way to the one asked for.
    recording->PrepareToShow();
    recording->MoveTo(where);
    recording->Show();
    return recording;
}

// The layer settings dialog's image tab asks which layer of a PSD file to show;
// the file is read and its layers decoded behind the main window's progress.
bool PickPsdLayer(PF_Wnd* window, const char* path, PF_String* identifier)
{
    InsertLayerOptions options;
    options.path = path;
    options.pick = true;
    options.multiple = false;
    InsertLayerDlog::Run(dynamic_cast<ZavoWnd*>(window), options);
    if (options.result.IsEmpty())
        return false;
    *identifier = options.result;
    return true;
}

// The library exports actions through the main window's actions panel.
ActionWnd* ActionsPanelOf(PF_Wnd* owner)
{
    auto* window = dynamic_cast<ZavoWnd*>(owner);
    return window ? dynamic_cast<ActionWnd*>(window->fActionWnd) : nullptr;
}

}  // namespace

// The panels and dialogs of the other parts join here as they are linked in.
ZavoWndParts DefaultWndParts()
{
    ZavoWndParts parts;
    LayerWnd::sOpenLayerSettings = &LayerDlog::OpenFromPanel;
    PrefsDlog::sLayersPanelFollowsPrefs = &LayerWnd::FollowPrefsInOpenPanels;
    LayerDlog::sMakeTextPage = [](ZavoDoc* doc, ZavoLayer* layer) -> std::unique_ptr<LayerDlogTextPage> {
        return std::make_unique<TextOptionsPage>(doc, layer);
    };
    LayerDlog::sPickPsdLayer = PickPsdLayer;
    LibraryDockingView::sHasActionsToExport = [](PF_Wnd* owner) {
        ActionWnd* actions = ActionsPanelOf(owner);
        return actions && actions->HasExportableSelection();
    };
    LibraryDockingView::sExportActions = [](PF_Wnd* owner, PF_Path* folder) {
        ActionWnd* actions = ActionsPanelOf(owner);
        return actions && actions->HandleExport(folder);
    };
    parts.layers = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoLayersPanel* { return new LayerWnd(window, doc); };
    parts.actions = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoPanel* { return new ActionWnd(window, doc); };
    parts.style = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoPanel* { return new StyleWnd(window, doc); };
    parts.switchSelection = [](ZavoWnd* window, ZavoDoc* doc) -> ZavoSwitchPanel* {
        return new GroupLayerSelectionWindow(window, doc);
    };
    parts.library = [](ZavoWnd* window, ZavoDoc* doc, const LibraryPanelSetup& setup) -> ZavoLibraryPanel* {
        return new LibraryDockingView(window, doc, setup);
    };
    parts.projectSettings = [](ZavoWnd* window, ZavoDoc* doc) { return ProjDlog::Run(doc, window); };
    parts.characterWizard = [](ZavoWnd* window, ZavoDoc* doc) { return CharacterWizardDialog::Run(doc, window); };
    parts.workspaceDialog = RunWorkspaceDialog;
    parts.audioRecording = [](ZavoWnd* window, PF_Point where) -> ZavoPanel* { return OpenAudioRecording(window, where); };
    parts.documentTabs = [](ZavoWnd* window) -> ZavoDocumentTabsPanel* { return new DocumentTabWnd(window); };
    parts.installScript = [](const char* packageFolder, bool overwrite, const std::atomic<bool>* cancel) {
        PF_Path package(packageFolder);
        return ScriptInstaller::InstallScript(package, overwrite, cancel);
    };
    return parts;
}
