#pragma once
#include "commandlinemode.h"
#include "pf_app.h"
#include "pf_path.h"

#include <functional>
#include <memory>
#include <pthread.h>
#include <thread>

class AutoUpdater;
class ContentFolderCopy;
struct CopyProgress;
class PF_KeyBinding;
class PF_ProgressWnd;
struct UpdateItem;
class ScriptManager;
class ZavoDoc;
class ZavoDocHost;
class ZavoEditorWindow;
class ZavoModeWindows;

// The application class: the concrete application object of this program. It
// owns the script manager, knows the windows of its mode, and carries the
// start-up sequence, the quit hook, the preference hooks, the key-binding files
// and the application-level messages.
class Zavo : public PF_App {
public:
    // `windows` makes the windows of the modes; null: the program's own.
    explicit Zavo(ZavoModeWindows* windows = nullptr);
    ~Zavo() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;

    PF_PathList* FactorySupportDirs(const char* kind, const char* subfolder) override;
    // The custom content folder followed by `kind` (the folder alone for a null
    // kind); empty while no custom content folder is set.
    PF_Path UserSupportFilesFolder(const char* kind) override;
    void SetupApplication() override;
    void ReadyToRun(const char* path) override;
    void OnQuit() override;
    void LoadPrefs() override;
    void LoadAppPrefs() override;
    PF_Wnd* MainWnd() override;
    PF_Path CurrentDocumentFolder() override;
    // The owner of other windows: the main window, else the batch-export window,
    // else the render window (null in the exporter mode).
    PF_Wnd* MainAppWnd() override;
    void LoadKeyBindings() override;

    // The canvas cursors of the settings record, from the program's images.
    void MakeCanvasCursors();
    // The interface colours and the roundness of the controls of a new installation.
    static void AssignInterfaceTheme();
    // Chooses the interface language from "UseSysLocale", "Locale" and the
    // system's preferred languages, and stores it as "Locale".
    void ChooseInterfaceLanguage();
    // The system's interface font replaces the built-in ones; "UseLargeFonts"
    // picks the larger set.
    void ChooseInterfaceFonts();

    // Fills the brush library: factory brush files, then factory image and
    // folder brushes, then the user's, each path once.
    void LoadBrushes();
    // Finds, checks, upgrades if asked and applies the user's key-binding file.
    void LoadCustomKeyBindings();
    // During an upgrade of a key-binding file: the tools' default keys join
    // `binding`, the new factory tree of the products in `text`.
    static void AdjustDefaultBindings(PF_KeyBinding* binding, const char* text);

    // Makes (or refreshes) the custom content folder in the folder `path` the user
    // chose; on return `path` is the content folder.
    void CopySupportFoldersToUserFolder(PF_Path& path);
    // Starts the copy's worker, throwing std::system_error when the system has
    // none to give; tests replace it to see a start fail.
    static std::function<std::thread(std::function<void()> body)> sStartCopyWorker;
    // Points the script manager at the factory scripts and at the "Scripts"
    // folder of the content folder as it is now (it may have been set up since
    // the last reload).
    void SetScriptFolders();
    // The factory content library: the common folder's "Library"; empty when missing.
    PF_Path ZavoLibraryFolder();
    // Every user tag typed so far, application-wide and in `doc` (may be null)
    // and its layers: a new list the caller owns, sorted, without duplicates.
    PF_StringList* GetGeneralAndDocUserTags(ZavoDoc* doc);
    // The settings go into the user preferences, which are saved at once with
    // the application's; the first file that could not be written, or an
    // empty path.
    PF_Path SaveGlobalsToPrefs();
    // The loaded preferences, with the defaults a save would fill in, count as
    // stored: a save of this run writes only what changed in it.
    void TakeLoadedPrefsAsStored();
    bool AppKeyDown(int key, unsigned modifiers) override;
    bool AppKeyUp(int key, unsigned modifiers) override;

    // A window of the mode closed for good: forget it.
    void WindowGone(PF_Wnd* window);
    // Help > Check For Updates: reads the feed now and tells the user how the
    // check ended, also when nothing newer is offered.
    void CheckForUpdatesNow();

    // Settings and modes.
    CommandLineMode fMode = CommandLineMode::kNone;
    PF_Wnd* fMainWnd = nullptr;  // not owned: the window deletes itself when it closes
    ZavoEditorWindow* fEditor = nullptr;  // the main window's start-up services; null with it
    std::unique_ptr<ScriptManager> fScriptManager;
    PF_Wnd* fRenderWnd = nullptr;
    PF_Wnd* fExporterWnd = nullptr;
    PF_Wnd* fBatchExportWnd = nullptr;
    bool fPrefsWereReset = false;
    int fExitStatus = 0;  // the process's status when the run itself ends well
    bool fEditorMode = false;
    PF_Path fWatchedKeyBindingsFile;
    std::unique_ptr<AutoUpdater> fAutoUpdater;  // the editor's update feed; none in the other modes

private:
    void RegisterDocumentTypes();
    // Handles export profiles named at launch; true when they went to the exporter.
    bool HandOverExportProfiles();
    void StampPreferences();
    // The settings into the preferences messages, which are not saved here.
    void PutGlobalsInPrefs();
    void CheckTouchSupport();
    void CheckContentFolder();
    void UseManagedContentFolder();
    void SetUpUpdateFeed();
    // The check made at each start, once the start-up windows and questions are done.
    void StartAutomaticUpdateCheck();
    void MakeUpdater();
    void TakeTheModesDisplayName();
    PF_String UpdateFeedAddress();
    void AnnounceUpdate(const UpdateItem& item);
    void AskForContentFolder();
    void ChooseContentFolderLocation();
    void SetUpContentFolder(const PF_String& chosen);
    void FillContentFolder(PF_Path& path);
    void TakeContentFolderRequest(PF_Message* message);
    bool AdoptFormerContentFolder(PF_Path& location);
    void ReportFolderNotMade(const PF_Path& folder);
    void RunContentFolderCopy(ContentFolderCopy& copy, CopyProgress& progress, PF_ProgressWnd& window);
    void ShareResourcesFolder(const PF_Path& user);

    PF_Path FactoryKeyBindingsFile();
    bool LoadFactoryKeyBindings();
    PF_Path FindUserKeyBindingsFile(const PF_String& name);
    void SetAsideDamagedBindingsFile(const PF_Path& path);
    bool UpgradeBindingsFile(const PF_Path& path);
    void ApplyBindingsFile(const PF_Path& path);
    void RefreshToolKeys();
    void ReloadWatchedBindings();
    void WatchCurrentBindingsFile();
    static bool KeyBelongsToTextField(int key, unsigned modifiers);
    void OpenEditorWindows(const char* path);
    bool RecoverAutosaves(const char* startupPath);
    static PF_String RecoveredDocumentName(const PF_Path& autosave);
    void OpenStartupDocument(const char* startupPath);
    PF_String ChooseStartupDocument(bool* reopen);
    void OpenLaunchFiles();
    void RestorePanels();
    void OpenExportWindow();
    void OpenRenderWindow();
    void FinishWork(PF_Wnd*& member);

    std::unique_ptr<ZavoDocHost> fDocHost;  // the document controller's windows
    std::unique_ptr<ZavoModeWindows> fOwnWindows;
    ZavoModeWindows* fWindows;  // not owned when a test gave it
    pthread_t fFontTableThread = 0;  // joined on quitting, or when the application object goes
    void JoinFontTableThread();
    // The content folder is being made: the windows stay live meanwhile, and a
    // second request would fill the folders twice at once.
    bool fFillingContentFolder = false;
    PF_String fHeldContentFolder;  // chosen while a folder was filled
};

// The plain application name, "Zavo".
extern PF_String gZavoAppName;

// The application's own main function, called by the process entry.
int PF_Main();
