#pragma once
#include "opendocumentstate.h"
#include "pf_path.h"
#include "pf_pathlist.h"
#include "pf_secureaccess.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_wnd.h"
#include "renderwndstate.h"
#include "zavoeditorwindow.h"
#include "zavopanel.h"
#include "zavowndparts.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioLayer;
class AutosaveBackups;
class AutosaveOwner;
class FileCommandServices;
class HeldLayer;
class ImageLayer;
class M_Mesh;
class Mesh3DLayer;
class PF_AudioExtractor;
class MainLayer;
class PF_BaseImage;
class PF_CachedImage;
class RenderWnd;
class PF_DockingView;
class PF_Error;
class PF_Handler;
class PF_ProgressWnd;
class TimelineWnd;
class ToolScript;
class Zavo;
class ZavoDoc;
class ZavoFbxExportJob;
class ZavoView;

// The application's main window: it owns the open documents and a view-state
// record of each, keeps the current one and hands it to every panel, carries
// out the File, Window and Help commands and routes every other command. Its
// one permanent content layer is the MainLayer. One per process; main thread.
class ZavoWnd : public PF_Wnd, public ZavoEditorWindow {
public:
    // The marker that begins the open-files data another process hands over.
    static constexpr const char* kOpenFilesMarker = "6F1D2C55-8E0B-4B7A-9C3E-5A2D7B1E0F94";

    // Asks for the application's quit, for the Quit command or once the window's
    // work it waited for is over; tests replace it.
    static std::function<void()> sPostQuitRequest;

    // `app` may be null (tests); the window is not shown yet.
    ZavoWnd(Zavo* app, PF_Rect frame);
    ~ZavoWnd() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // --- The window (zavownd.cpp) ---
    // Shown full screen again when it was full screen as the program last ended.
    void Show() override;
    void OnCreate() override;
    void AddLayer(PF_Layer* layer, bool popup = false, bool noActivate = false, bool titledPopup = false) override;
    bool CloseOK() override;
    void OnClose() override;
    // Refreshes what depends on files that changed while the window was away.
    void OnActivateWindow() override;
    void OnDeactivateWindow() override;
    void GetMinMaxSize(PF_Point* min, PF_Point* max) override;
    // Files handed over by another process: the marker, then tab-separated paths.
    void OnCopyData(const char* data, int length);
    // Closes a panel or window (its shape is stored and it goes) and forgets it.
    template <class Panel>
    static void ClosePanel(Panel*& panel)
    {
        Panel* closing = panel;
        panel = nullptr;
        if (closing)
            closing->Close();
    }

    // --- Command dispatch (zavownd_dispatch.cpp) ---
    void HandleMessage(PF_Message* message) override;
    // The tools the positions from ToolWnd::kFirstToolCommand on choose from.
    virtual const std::vector<ToolScript*>& PaletteTools() const;
    // What the command of a panel or window of a later part would do: the
    // window hands it to `fCommandSink` when set (tests), else drops it.
    void PassToPanels(PF_Message* message);

    // --- Documents (zavownd_documents.cpp) ---
    void OnFileNew();
    void InitializeNewDocument(ZavoDoc* doc);
    static void ApplyProjectRendering(ZavoDoc* doc);
    PF_String UntitledDocumentName() override;
    void OnFileActivate(int index, bool moveTabToFront);
    void ChooseDocument(int index);
    // Closes the current document, asking to save a modified one; false when
    // the user cancelled or the save failed.
    bool OnFileClose();
    // File > Export Animation: the export settings dialog, then the export progress window.
    void OnExportAnimation();
    int DocumentCount() const override { return static_cast<int>(fDocs.size()); }
    // Runs the canvas's modal dialog `run` with the documents held open: a
    // close asked for from a tab meanwhile is dropped, and files handed over
    // or a quit follow once it has ended; its answer.
    int RunHoldingDocuments(const std::function<int()>& run);
    // Runs the modal question `ask` with the documents held open: a switch
    // asked for from a tab meanwhile is dropped, and closes, files handed over
    // or a quit wait for the caller; its answer.
    int AskHoldingDocuments(const std::function<int()>& ask);
    // What was asked for while an open or save waited: the closes and
    // reverts, the files, then a quit.
    void OpenDeferredFiles();
    ZavoDoc* DocumentAt(int index) const;
    ZavoDoc* CurrentDocument() const { return fDoc; }
    int CurrentIndex() const { return fCurDocIndex; }

    // --- Opening (zavownd_open.cpp, zavownd_openmedia.cpp) ---
    // Opens the file by the road its kind takes; every failure is an alert.
    // With `asTemplate` the file starts a new untitled document.
    void OnFileOpen(const char* path, bool asTemplate);
    // The index of the first open document with exactly this path, or -1.
    int DocumentIsOpen(const char* path) const;

    // --- Saving and closing (zavownd_save.cpp) ---
    // True when the document was saved; a cancelled Save As panel is not.
    bool OnFileSave(bool saveAs);
    // The first viewport's pixels, which file browsers show as a saved
    // document's preview; null without a viewport.
    std::unique_ptr<PF_BaseImage> CanvasThumbnail() const;

    // --- File commands (zavownd_filecommands.cpp) ---
    // The open panel's patterns, ";"-separated.
    static PF_String OpenPanelPatterns();

    // --- Recent files (zavownd_recentfiles.cpp) ---
    static constexpr int kMaxRecentFiles = 25;
    void AddToRecentFiles(const char* path);
    void SaveRecentFilesToPrefs();
    // Start-up: the list from the preferences, then written back without gaps.
    void LoadRecentFilesFromPrefs();

    // --- Styles (zavownd_styles.cpp) ---
    void HandleImportOrviaStyleDocument(const char* path, bool askFirst);
    // Writes the document's styles (with `selectedOnly` and not `all`, those
    // the selected layers use) into a style document at `path`, ".zavostyle"
    // added when missing; without a path the save panel asks for one first.
    void HandleExportStylesToDocument(ZavoDoc* doc, const char* path, bool selectedOnly, bool all);
    // The thumbnail of the document's styles (the caller owns it), or null
    // when the template cannot be read.
    void GenerateThumbnailForStyles(ZavoDoc* doc, PF_BaseImage** image);

    // --- FBX export (zavownd_fbx.cpp) ---
    // Export FBX (MainCommand::kFileExportFBX): without "path" the save panel
    // asks for the file and sends the command back with it; with "path" the export starts. Nothing happens
    // while an export runs or without a current document.
    void ExportFBXCommand(PF_Message* message);
    // Copies the current document and exports the copy to `path` on a worker
    // thread behind a progress window with Cancel; the window receives MainCommand::kFBXExportEnded when it has
    // ended, in every case. False, with an alert when the destination cannot be
    // written, when no export started; an existing file is never emptied.
    bool StartFBXExport(const char* path);
    // MainCommand::kFBXExportEnded: the progress window closes; a failed export's
    // "error" is shown, a cancelled one ends quietly.
    void FBXExportEnded(PF_Message* message);

    // --- Format tests and conversions (zavownd_fileformats.cpp) ---
    // The round-trip test of a legacy document and the load-and-save test of a
    // new-format one: without "path" the open panel asks for the document.
    // The outcome, the timings or the error, shows in an alert.
    void OnMessageTestRoundTrip(PF_Message* message);
    void OnMessageTestNewFormat(PF_Message* message);
    // Converts the files for a command from MainCommand::kConvertToCompressed to
    // kConvertJSONToCompressed and tells how many
    // were written; one file converted to JSON opens instead. The mode's result.
    int ConvertFileFormat(int command, const PF_StringList& files);
    // Hands the file to the desktop's default application for its kind.
    virtual void OpenWithDefaultApplication(const PF_Path& path);

    // --- The developer menus (zavownd_developer.cpp) ---
    // kBuildLuaDocs, kTestRoundtripThisDocument to kConvertJSONToCompressed and
    // kDoTest to kTableDemo of MainCommand; false for other commands.
    bool HandleDeveloperCommand(PF_Message* message);

    // --- Script trust (zavownd_trust.cpp) ---
    // Asks once per document whether its layers' scripts may run with every
    // library; until then they run restricted.
    void AskToTrustDocumentScripts(ZavoDoc* doc);
    // Asks whether a script file the user handed over may run with every library.
    void AskToTrustScriptFile(const char* path);

    // --- View state (zavownd_viewstate.cpp) ---
    void SaveDocumentViewState(bool thenAutosave);
    void RestoreDocumentState(int index);
    void RestoreTracingImage(ZavoView* view, const PF_Path& path);
    OpenDocumentState* DocumentState(int index) const;

    // --- Autosave files (zavownd_autosave.cpp) ---
    // Appends the autosave files left for recovery: the single "Autosave" file
    // beside the autosave folder, then the folder's documents of the compressed
    // and project types, by name, and those of the folders of editors that no
    // longer run; then the same of the former autosave folder. Those of running
    // editors, this one's included, are theirs.
    void GetAutosaveFiles(PF_StringList& files) const;
    // Whether `file` is one of those, however it is named.
    bool IsAutosaveFile(const PF_Path& file) const;
    static void AppendAutosaveFiles(const PF_Path& folder, PF_StringList& files);
    PF_Path BackupsFolder() const;
    // The backups, with those older than the kept days gone.
    AutosaveBackups PrunedBackups() const;
    // Deletes these autosaves, or moves them into the backups, with their side files.
    void RemoveAutosaves(const PF_StringList& files, bool keepBackups);
    // The folder of this window's own autosaves, claimed on first use; empty
    // when it cannot be made.
    PF_Path OwnAutosaveFolder();
    void ReclaimDeletedAutosaveFolder();
    // The window's end: its own autosaves go, those of other editors stay.
    void DeleteOwnAutosaves();

    // --- Autosave path, watching and titles (zavownd_titles.cpp) ---
    void UpdateAutosavePath();
    // The extension, with its dot, of every autosave file the window names.
    static PF_String AutosaveExtension();
    void FollowSavedName();
    static void DeleteAutosaveCopy(const PF_Path& file);
    void BeginWatchingDocumentPaths(ZavoDoc* doc);
    void SetApplicationTitle(const char* title);
    void UpdateDocumentTitle(ZavoDoc* doc);
    const PF_Path& AutosavePath() const { return fAutosavePath; }
    void SetAutosaveFolder(const PF_Path& folder);
    void SetFormerAutosaveFolder(const PF_Path& folder) { fFormerAutosaveDir = folder; }

    // --- Refresh, floating panels and the end (zavownd_teardown.cpp) ---
    // Brings every open panel up to date after the model changed
    // (AppMessage::kRefreshPanels to each; the timeline kRefreshKeys with
    // `timeline`), then the main layer's controls.
    void PaletteRedraw(bool timeline);
    // A panel or window that closes itself tells the window, which forgets
    // every pointer to it; a closing render preview hands the front to the
    // previous one or to this window. Never deletes the floater.
    void FloaterClosed(ZavoPanel* floater);
    // Shows the start-up splash while a worker makes the brush thumbnails;
    // returns once both have ended.
    void ShowStartupSplash();

    // --- The Window menu's panels (zavownd_panels.cpp) ---
    enum class WindowPanel { kTools, kTimeline, kLayers, kStyle, kActions };
    // Show or close, and dock or float, a panel; false for other commands.
    bool HandlePanelCommand(PF_Message* message);
    void RedrawViews();
    // Whether a modal dialog or alert runs over the window now.
    bool RunsModalDialog() const;

    // --- Start-up services ---
    PF_Wnd* Window() override { return this; }
    PF_StringList AutosaveFiles() override;
    void DeleteAutosaves(bool keepBackups) override;
    void BackUpAutosaves(const PF_StringList& files) override;
    void OpenFile(const char* path, bool reopen) override;
    void NewFile() override { OnFileNew(); }
    bool HasCurrentDocument() override { return fDoc != nullptr; }
    void RenameCurrentDocument(const char* name, bool recovered) override;
    void KeepRecoveredAutosave(const char* autosave) override;
    void ShowCurrentDocumentFromStart() override;
    void CountUntitledDocument() override { ++fUntitledCount; }
    void StartAutosaveTimer() override;
    void SendPanelCommand(int command, bool toMainLayer, bool noTabRestore) override;
    void ShowWelcomeWindow() override;

    MainLayer* fMainLayer = nullptr;  // owned by the window as its layer
    ZavoLayersPanel* fLayerWnd = nullptr;  // the panels: not owned, they close themselves
    ZavoPanel* fToolWnd = nullptr;
    ZavoTimelinePanel* fTimelineWnd = nullptr;
    ToolScript* fLastTool = nullptr;
    ZavoPanel* fStyleWnd = nullptr;
    ZavoPanel* fActionWnd = nullptr;
    ZavoLibraryPanel* fLibraryView = nullptr;
    ZavoPanel* fAudioRecordingWnd = nullptr;
    ZavoPanel* fPoseBlendDlog = nullptr;
    ZavoDocumentTabsPanel* fDocumentTabWnd = nullptr;
    ZavoPanel* fSwitchWnd = nullptr;
    std::vector<ZavoPanel*> fPreviewWnds;
    std::vector<ZavoPanel*> fExportWnds;
    ZavoPanel* fBatchExportWnd = nullptr;
    ZavoPanel* fExporterWnd = nullptr;
    PF_ProgressWnd* fFbxProgressWnd = nullptr;  // shows while an FBX export runs
    std::shared_ptr<ZavoFbxExportJob> fFbxJob;   // shared with the export's worker
    unsigned int fFbxProgressTimer = 0;
    // Feeds the progress window and takes its Cancel; lives as long as the window,
    // since a progress window in use may outlast the export.
    std::unique_ptr<PF_Handler> fFbxProgressHandler;
    PF_PathList fRecentFiles;
    PF_Path fLaunchDocPath;
    PF_Path fAutosaveDir;
    PF_Path fFormerAutosaveDir;  // read for recovery, never written
    std::unique_ptr<AutosaveOwner> fAutosaveOwner;  // null until the first autosave path
    PF_Path fLastDocPath;
    PF_Stopwatch fActivityWatch;
    PF_String fUntitledName;
    std::array<std::unique_ptr<PF_SecureAccess>, kMaxRecentFiles> fRecentAccess;
    double fAutosavedModTime = 0.0;
    PF_String fAutosavedDocID;  // the document whose time that is
    bool fPreviewRunning = false;
    unsigned int fLuaScriptTimer = 0;
    // Opened script files waiting for the documents made for them (not owned).
    std::vector<std::pair<ZavoDoc*, std::string>> fOpenedScripts;
    int fUntitledCount = 0;
    unsigned int fAutosaveTimer = 0;
    // Receives what later parts handle (tests record it); not owned.
    PF_Handler* fCommandSink = nullptr;

    // Which windows Toggle Secondary Windows brings back: a command that
    // closes a window sets its flag, one that creates it clears it.
    bool fReopenLayerWnd = false;
    bool fReopenLayerDlog = false;
    bool fReopenLayerComps = false;
    bool fReopenToolWnd = false;
    bool fReopenTimelineWnd = false;
    bool fReopenKeyframeDlog = false;
    bool fReopenStyleWnd = false;
    bool fReopenActionWnd = false;
    bool fReopenLibraryView = false;
    bool fReopenAudioRecordingWnd = false;
    bool fReopenPoseBlendDlog = false;
    bool fReopenSwitchWnd = false;
    bool fReopenDocumentTabWnd = false;
    // The class names of the panels in front of the three docking groups
    // when the secondary windows were last hidden; empty for none.
    PF_String fFrontToolGroupTab;
    PF_String fFrontStyleGroupTab;
    PF_String fFrontLayerGroupTab;
    // The panels and dialogs of other parts the window builds.
    ZavoWndParts fParts = DefaultWndParts();
    // --- Render preview, exports and imports (zavownd_preview.cpp,
    // zavownd_exports.cpp, zavownd_imports.cpp) ---
    // Each handles its File commands; false for others.
    bool HandlePreviewCommand(PF_Message* message);
    bool HandleExportCommand(PF_Message* message);
    bool HandleImportCommand(PF_Message* message);
    void ClearRenderWndState();
    // The document closes: the preview windows keep their pictures only.
    void ForgetPreviewDocument(ZavoDoc* doc);
    // The shape, zoom and pan the last preview window left.
    RenderWndState fRenderWndState;
    // The PSD import choice shared by the files of one import; 0 asks.
    int fPSDImportMethod = 0;
    // Decodes an imported sound on a worker behind a progress window with
    // Cancel; null when it was cancelled.
    std::unique_ptr<PF_AudioExtractor> DecodeSound(const char* path, bool reversed);
    // Reads a 3D model into a new layer, not yet in a document, on a worker
    // behind a progress window with Cancel; null when it was cancelled.
    std::unique_ptr<Mesh3DLayer> ReadModel(const char* path);
    // A quit refused while the window waited for a worker, once none is left.
    // Whoever waited calls it as its own work ends (never the decode helpers:
    // the quit would then come in a later alert of the caller's).
    void PostDeferredQuit();
    // Decodes the picture `layer` is to take from `path` on a worker behind a
    // progress window, held while the result lives; null for a source the layer
    // reads otherwise.
    std::unique_ptr<PF_CachedImage> DecodePicture(const ImageLayer& layer, const char* path);
    // So for several pictures in turn (the files of an image sequence), behind
    // one progress window with Cancel, while the picture cache is under its
    // limit: false when it was cancelled. Those decoded, into `pictures`.
    bool DecodePictures(const ImageLayer& layer, const std::vector<PF_String>& paths,
                        std::vector<std::unique_ptr<PF_CachedImage>>* pictures);
    // So for the layers of the layered Photoshop file at `path` named by their
    // `identifiers` (in their text form), while the picture cache is under its
    // limit (as the open's worker decodes): the layers made of them next find
    // them decoded. Those decoded, each held while its result lives.
    std::vector<std::unique_ptr<PF_CachedImage>> DecodePhotoshopLayers(const char* path,
                                                                       const std::vector<PF_String>& identifiers);
    // Runs `read`, which reads the document at `path` to take layers from, on a
    // worker behind a progress dialog, as an opened document is read.
    void ReadDocumentBehindProgress(const char* path, const std::function<void()>& read);
    // Runs `write`, which writes the file at `path`, on a worker behind a
    // progress dialog titled `title`; what it returned.
    bool WriteFileBehindProgress(const char* title, const char* path, const std::function<bool()>& write);
    // Reads the picture at `path` on a worker behind a progress window and shows
    // it as the current view's tracing image.
    void ShowTracingImage(const char* path);
    // The tracing picture at `path` for the current document, read on a worker
    // behind a progress.
    std::unique_ptr<ImageLayer> ReadTracingImage(const char* path);
    // The name an export proposes: the document's name with the extension's.
    static PF_String DefaultExportName(const char* documentName, const char* extension);
    // The services of later windows the exports and imports use; null: the defaults.
    FileCommandServices* fFileServices = nullptr;
    FileCommandServices& FileServices();
    bool MayExport(int what) const;
    void ExportFileCommand(PF_Message* message, const char* extension, const char* errorText);
    PF_String ChosenExportPath(const char* name, const char* folder);
    void ExportSoundtrackTo(const PF_String& path, const char* errorText);
    void ShowExportError(const char* errorText, const char* explanation = nullptr);
    void ExportWithPreviousSettings();
    void OpenExporter(bool batch);
    void HandToExporter(PF_Message* message, bool batch);
    void ClearRecentFiles();
    // The import command that General Import sends a file to; 0 for none.
    static int ImportCommandFor(const char* path);
    static PF_String GeneralImportPatterns();
    static void NormaliseVectorImport(M_Mesh& mesh, float docHeight);
    void EnsureLayersPanel();
    // An import's open panel: the chosen files reach the import `what` within
    // the panel's call, all into the document it was opened for; a file handed
    // over meanwhile opens after them.
    void ChooseFilesToImport(const char* title, int what, const char* patterns, bool multiple);
    void GeneralImport(PF_Message* message);
    void ImportDocumentObjects(PF_Message* message);
    void ImportMedia(PF_Message* message);
    void ImportVectorFiles(PF_Message* message);
    void ImportSVGFile(const char* path);
    void ImportIllustratorFile(const char* path);
    void ShowLockedFileAlert();
    void ShowImportProgress();
    void Import3DModels(PF_Message* message);
    void ImportActionDocuments(PF_Message* message);

protected:
    // The content layer OnCreate makes; tests make their own.
    virtual MainLayer* MakeMainLayer(PF_Rect rect);

private:
    // --- Documents ---
    void AddDocument(ZavoDoc* doc);  // the add steps
    void BindDocument(ZavoDoc* doc);
    void UnbindDocument();
    void StopPlayback();
    // Closes the document at the index without asking.
    void RemoveDocument(int index);
    bool AskToSave(ZavoDoc* doc);
    bool ConfirmClose();
    bool CloseEverything();  // the documents, then the export windows; false as soon as one stays
    void GiveBackChangesDroppedByQuit();
    void WaitForAutosave() const;

    void FitToFirstScreen();

    // --- Messages ---
    bool HandleInternalMessage(PF_Message* message);
    PF_DockingView* PanelView(WindowPanel panel) const;
    PF_DockingView* MakePanel(WindowPanel panel);
    void PlacePanel(WindowPanel panel, PF_DockingView* view, bool docked);
    void ClosePanel(WindowPanel panel);
    ZavoPanel* PanelOf(WindowPanel panel) const;
    void ForgetPanel(WindowPanel panel);
    bool& ReopenFlag(WindowPanel panel);
    void DropClosedFloater(WindowPanel panel);
    void GiveRoomBack();
    void ShowOrClosePanel(WindowPanel panel, PF_Message* message);
    void TogglePanelDocking(WindowPanel panel, PF_Message* message);
    void BringPanelForward(WindowPanel panel, PF_Message* message);
    void KeyframePanelCommand(int what);
    // The timeline's keyframe panel and channels dialog (zavownd_keyframes.cpp).
    bool HandleTimelineRequest(PF_Message* message);
    void KeyframePanelRequest(TimelineWnd* timeline, int what);
    void LayerCompsCommand(int what, PF_Message* message);
    void ToggleSecondaryWindows();
    void RestoreSecondaryWindows();
    void HideSecondaryWindows();
    bool AnySecondaryWindowOpen() const;
    void ClearReopenFlags();
    // --- The library panel (zavownd_library.cpp) ---
    bool HandleLibraryCommand(PF_Message* message);
    void BuildLibraryPanel();
    void CloseLibraryPanel(bool storeDocking);
    // --- Small windows (zavownd_smallwindows.cpp) ---
    bool HandleSmallWindowCommand(PF_Message* message);
    void ShowOrCloseAudioRecording();
    void RunCharacterWizard();
    void LayerSettingsCommand();
    void ShowOrCloseDocumentTabs();
    void BuildDocumentTabs();
    void ShowOrCloseSwitchWindow();
    void DropClosedSwitchWindow();
    // --- Project settings, reveal, media, comments (zavownd_project.cpp) ---
    bool HandleProjectCommand(PF_Message* message);
    void ProjectSettingsCommand();
    void ShowInFolderCommand();
    void RefreshMediaCommand();
    void RemoveCommentsAndTagsCommand();
    // --- Content folder and workspaces (zavownd_workspaces.cpp) ---
    bool HandleWorkspaceCommand(PF_Message* message);
    void OpenContentFolderCommand();
    void NewWorkspaceCommand();
    // Copies the template behind a progress with Cancel; a failure is reported and gives false.
    bool CopyWorkspace(const PF_Path& workspaceTemplate, const PF_Path& workspace);
    // Opens the workspace's project, saving a new one first when none is there.
    void OpenWorkspaceProject(const PF_Path& workspace);
    // Saves a new document with one vector layer at `project`; a failure is reported and gives false.
    bool SaveNewProject(const PF_Path& project);
    // --- Script installation (zavownd_scripts.cpp) ---
    bool HandleScriptCommand(PF_Message* message);
    void InstallScriptCommand(PF_Message* message);
    void ExplainScriptInstallation();
    void InstallScriptPackage(const char* path);
    // --- Application and Help menus (zavownd_help.cpp) ---
    bool HandleHelpCommand(PF_Message* message);
    void OpenManual();
    void ShowAutosaveFiles();
    // The document life cycle's commands, ticks and notices; false for others.
    bool HandleFileCommand(PF_Message* message);
    bool HandleDocumentNotification(PF_Message* message);
    // A close or revert of a document asked for while a modal run, or an
    // open or save, is up waits for it to end; true when `message` was kept.
    bool DefersDocumentRequest(PF_Message* message);
    // Carries out the kept requests once nothing holds the documents any more.
    void DoDeferredDocumentRequests();
    bool HandleMissingFileMessage(PF_Message* message);
    void RunOpenedScript();
    void ForgetOpenedScripts(const ZavoDoc* doc);
    // --- Opening ---
    void OpenDocumentFile(const PF_Path& path, bool asTemplate, ZavoDoc* previous);
    std::unique_ptr<ZavoDoc> ReadDocumentFile(const PF_Path& path);
    void JoinReadDocument(std::unique_ptr<ZavoDoc> doc, const PF_Path& path, bool asTemplate);
    std::unique_ptr<ZavoDoc> ReadDocumentAgain(const PF_Path& path);
    void OpenReadDocument(std::unique_ptr<ZavoDoc> doc, const PF_Path& path);
    void OpenMovieFile(const PF_Path& path, bool asTemplate);
    void OpenImageFile(const PF_Path& path, const char* argument, bool asTemplate);
    void OpenScriptFile(const PF_Path& path);
    ZavoDoc* NewBlankDocument();
    void ShowOpenAlerts(ZavoDoc* doc, bool pathsUpdated);
    void RepairDuplicateLayerIDs(ZavoDoc* doc);
    // --- Saving and closing ---
    void RenumberAutosaves(int closedIndex);
    // --- File commands ---
    void OpenCommand(PF_Message* message);
    void CloseCommand();
    void SaveAsCommand(PF_Message* message);
    bool IsOpenDocument(const ZavoDoc* doc) const;
    void SaveAllCommand();
    void RevertCommand();
    bool ConfirmRevert();
    void RevertCurrentDocument();
    void ActivateTabOf(ZavoDoc* doc);
    void PostDocumentNotice(int what, ZavoDoc* doc);
    void ShowInUseAlert(const PF_Path& path);
    void ShowFailedSaveAlert(const PF_Error* error);
    void ShowFailedSaveAlert(const PF_Path& path, const PF_Error* failure);
    // --- Autosave, watching, missing files, styles, gathering ---
    void OnAutosaveTick();
    bool MayAutosave();
    void OnWatchedFileChanged(PF_Message* message);
    void HoldWatchedChange(ZavoDoc* doc, const char* path);
    void TakeHeldWatchedChanges();
    void TakeChangedMedia(ZavoDoc* doc, const PF_Path& path);
    bool TakeExternalChanges(ZavoDoc* doc);
    // Media changed on disk while the window was in the back, and what waited for them.
    void TakeChangesAsTheWindowComesForward();
    void TakeAllMedia(ZavoDoc* doc);
    void LayerRowsFollow(ZavoDoc* doc);
    void TakeChangedPicture(ZavoDoc* doc, const PF_Path& path, const std::vector<HeldLayer>& layers);
    void TakeChangedSound(const PF_Path& path, const std::vector<HeldLayer>& layers);
    void TakeChangedMovie(ZavoDoc* doc, const PF_Path& path, const std::vector<HeldLayer>& layers);
    void TakeChangedActions(ZavoDoc* doc, const PF_Path& path);
    void LocateMissingFile(PF_Message* message);
    void StylesCommand(PF_Message* message);
    // The styles of `source` (the document file `name`) the current document lacks.
    void CopyNewStyles(const ZavoDoc& source, const PF_String& name, bool askFirst);
    bool AskToReplaceStyleDocument(const PF_Path& path);
    void WriteStyleDocument(ZavoDoc& doc, const PF_Path& target, bool selectedOnly);
    void GatherMediaCommand();
    void ExportPreviousVersionCommand(PF_Message* message);
    void ExportVersion11Command();
    // Writes from the document to `path` on a worker behind a progress window
    // with `title` and `doing` followed by the file's name as its line of text,
    // drawing and timers held (a save's own title and "Saving: " without them).
    int WriteBehindProgress(const std::function<int()>& write, const PF_Path& path, const char* title = nullptr,
                            const char* doing = nullptr);
    bool MakeCurrent(ZavoDoc* doc);
    void FocusCurrentView();
    void DropFiles(PF_Message* message);
    void CloseFbxProgress();
    // --- Format tests ---
    // Runs `work` on a worker while a progress window shows (with a cancel
    // button that sets `cancel`, when given); its result.
    int RunBehindProgress(const char* title, const std::function<int()>& work, std::atomic<bool>* cancel = nullptr);
    // Runs `work` on a worker while a modal progress dialog names the file at
    // `path` (with a Cancel button that sets `cancel`, when given); its result.
    // Files handed over meanwhile wait for the caller to open them.
    int RunBehindModalProgress(const char* title, const char* path, const std::function<int()>& work,
                               std::atomic<bool>* cancel = nullptr);
    // Runs `work` on a worker, calling `pump` until it is done; its result.
    int RunOnWorker(const std::function<int()>& work, const std::function<void()>& pump);
    void RunFormatTest(PF_Message* message, const char* modeWord, const char* patterns, int replyId);
    void TestCurrentDocument(int what);
    void BuildScriptingPages(const PF_String& structureFile);
    void TestFileCopy();
    void ConvertCommand(PF_Message* message);
    void FolderTestCommand(PF_Message* message);
    void StorePanelsOpen();

    Zavo* fApp;
    ZavoDoc* fDoc = nullptr;
    std::vector<std::unique_ptr<ZavoDoc>> fDocs;
    std::vector<std::unique_ptr<OpenDocumentState>> fDocStates;
    int fCurDocIndex = -1;
    PF_Path fAutosavePath;
    // Opens asked for while an open or save runs (the worker's wait serves
    // the event loop): they follow once it has ended.
    int fBusy = 0;
    // Opens asked for while an import of chosen files runs follow it too; the
    // import's own commands go on meanwhile.
    int fOpensHeld = 0;
    std::vector<std::pair<std::string, bool>> fDeferredOpens;
    bool fQuitDeferred = false;
    // Files refused because the most documents are open: a list of files
    // stops at the first, rather than asking about each of the rest.
    int fRefusedForLimit = 0;
    // Closes and reverts (the notice and its document) asked for meanwhile.
    std::vector<std::pair<int, ZavoDoc*>> fDeferredRequests;
    bool fDoingDeferredRequests = false;
    // Media changes reported while a run served the loop: they are taken once
    // it has ended, not under a worker or a dialog that holds the layers.
    std::vector<std::pair<ZavoDoc*, std::string>> fHeldWatchedChanges;
    // Documents whose script question was answered this run.
    std::vector<std::string> fScriptTrustAsked;
};
