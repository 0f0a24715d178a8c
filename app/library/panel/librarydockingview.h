#pragma once
#include "libraryitem.h"
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "pf_dragdata.h"  // the drag record, held by value
#include "pf_message.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "zavopanel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

class LibraryContentView;
class LibraryPreview;
class LibraryProgressWnd;
class LibrarySoundDecoder;
class LibraryThumbnailReader;
class MainLayer;
class PF_AudioExtractor;
class PF_AudioMixer;
class PF_Button;
class PF_Cache;
class PF_Menu;
class PF_PopupMenu;
class PF_SplitView;
class PF_StaticText;
class ZavoWnd;
struct LibraryPanelSetup;

// The content library's panel: the content view above the preview pane in a
// split view, a row of buttons and the Actions menu below. It serves both
// tables of the content view, carries out the library's commands and keeps
// the expanded folders ("LibraryState.json") and the split position.
class LibraryDockingView : public PF_DockingView,
                           public PF_TableDataSource,
                           public PF_TableUIDelegate,
                           public ZavoLibraryPanel {
public:
    enum : int {
        kPlayAudio = 14000,  // "path": the sound file to preview
        kAudioTick = -1004,  // the sound preview's timer
        kSoundDecoded = -1005,  // "request": the preview's sound is ready on its worker
        kAddToDocument = 14006,
        kNewFolder = 14007,
        kMoveToTrash = 14008,
        kImportLayers = 14009,
        kImportStyles = 14010,
        kImportActions = 14011,
        kImportDocument = 14012,
        kJobDone = 14025,
        kRenderLayer = 14026,  // a layer import's worker asks for its thumbnail
        kOpenProject = 14013,
        kOpenAsTemplate = 14014,
        kOpenWithDefaultApp = 14015,
        kDuplicate = 14016,
        kSetThumbnail = 14017,
        kRemoveThumbnail = 14018,
        kShowInFileManager = 14027,
        kToExporterQueue = 14043,
        kToExporter = 14044,
        kConvertFormat = 14045,
        kCancelJob = 14046,  // the progress window's Cancel button
    };
    static constexpr const char* kStateFileName = "LibraryState.json";
    static constexpr const char* kSplitKey = "LibraryContentPreviewSplitPos";

    // Opening and revealing files with the desktop, replaceable for tests.
    static std::function<bool(const char* path)> sOpenWithDefaultApp;
    static std::function<bool(const char* path)> sRevealInFileManager;
    // Opens a library document in the main window (as a template: a new
    // untitled document from it); replaceable for tests.
    static std::function<void(const char* path, bool asTemplate)> sOpenDocument;
    // Called on the import and conversion workers before each step (an import's
    // step 0 is its gathering and saving, a layer import's step 1 its asking for
    // the thumbnail; a conversion's step i its document i); unset in the
    // program, a seam for tests that must stop a job midway.
    static std::function<void(size_t index)> sBeforeWorkerStep;
    // Starts the import and conversion workers, throwing std::system_error when
    // the system has none to give; replaceable for tests.
    static std::function<std::thread(std::function<void()> body)> sStartWorker;
    // The main window's actions panel, joined in with the main window's parts:
    // whether it has actions selected for export, and their export into a
    // folder (true when a file was written). Unset, there are no actions.
    static std::function<bool(PF_Wnd* owner)> sHasActionsToExport;
    static std::function<bool(PF_Wnd* owner, PF_Path* folder)> sExportActions;
    // The main window's export of a document's styles, all of them or those the
    // selected layers use, into a style document at path; replaceable for tests.
    static std::function<void(PF_Wnd* owner, ZavoDoc* doc, const char* path, bool all)> sExportStyles;
    // The main window's main layer, whose sound mixer the sound preview
    // shares; null when there is none. Replaceable for tests.
    static std::function<MainLayer*()> sMainLayer;
    static MainLayer* MainWindowLayer();
    static bool OpenWithDesktop(const char* path);
    static bool RevealWithDesktop(const char* path);
    static void OpenInMainWindow(const char* path, bool asTemplate);
    // The panel alive now, if any (there is at most one).
    static LibraryDockingView* Current();

    LibraryDockingView(PF_Wnd* window, ZavoDoc* doc, const LibraryPanelSetup& setup);
    ~LibraryDockingView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnResize(PF_Point from, PF_Point to) override;
    void InitBackground() override;
    void OnClose() override;
    void GetMinMaxSize(PF_Point& minSize, PF_Point& maxSize) override;

    // ZavoLibraryPanel
    void SetDoc(ZavoDoc* doc, bool binding) override;
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }
    void DocumentAdded(ZavoDoc* doc, double openTime) override;
    void DocumentRemoved(ZavoDoc* doc) override;
    void DidModifyPath(const char* path) override;
    void MediaFileChanged(ZavoDoc* doc, const char* path) override;
    void StopScanner() override;
    void StoreState() override;
    using PF_View::Refresh;

    // Expanded folders.
    const std::set<std::string>& DisclosedPaths() const { return fDisclosedPaths; }
    // Forgets the folder and every folder inside it.
    void RemoveFromDisclosedPaths(const char* path);
    // The open folders at and inside `from` are open under `to` now.
    void MoveDisclosedPaths(const std::string& from, const std::string& to);
    void RestoreDisclosedFolders(LibraryItem* item);
    // Writes "LibraryState.json" in the preferences folder; false when it failed.
    bool WriteState() const;
    static PF_Path StateFile();
    void SetIgnoreDisclosureChanges(bool ignore) { fIgnoreDisclosureChanges = ignore; }
    void SetReloading(bool reloading) { fReloading = reloading; }
    bool IsReloading() const { return fReloading; }

    // Plays a sound file as a preview through the main layer's mixer once a
    // worker has decoded it; it stops the preview playing at once. Unreadable,
    // it plays nothing.
    void PlayAudioFile(const PF_Path& path);
    const PF_AudioExtractor* PreviewSound() const { return fAudio.get(); }
    bool DecodesSound() const;
    unsigned int AudioTimer() const { return fAudioTimerID; }

    // Presentation of entries.
    PF_String GetDisplayNameForItem(const LibraryItem* item) const;
    // The kind text, kept in the entry once asked for.
    PF_String GetKindForItem(LibraryItem* item) const;
    PF_String GetModDateForItem(LibraryItem* item) const;
    // The entry's thumbnail, or else its kind's icon, at `size` pixels into
    // `image`; false when it has neither.
    // With `read` false, a picture not in the cache yet is asked of the reader
    // and the kind's icon stands in meanwhile: drawing never waits for a file.
    bool GetThumbnailForItem(const LibraryItem* item, int size, PF_BaseImage& image, bool read = true);
    // Whether pictures asked for by the rows are still being read.
    bool ReadsThumbnails() const;
    static bool CanShowInFileSystem(const LibraryItem* item);
    // The desktop's description of a file's kind.
    static PF_String KindTextForPath(const char* path);

    // What an entry allows.
    static bool CanOpenDocument(const LibraryItem* item);
    static bool CanOpenDocumentAsTemplate(const LibraryItem* item);
    static bool CanLaunchDocument(const LibraryItem* item);
    bool CanSetThumbnail(const LibraryItem* item) const;
    bool CanDuplicate(const LibraryItem* item) const { return CanSetThumbnail(item); }
    bool HasCustomThumbnail(const LibraryItem* item) const;
    bool CanMoveToTrash(const LibraryItem* item) const;
    bool CanImportToLibrary(const LibraryItem* item) const;
    // The actions panel has actions selected that it can export.
    bool HasActionsToExport() const;
    bool CanAddToDoc(const LibraryItem* item) const;
    void UpdateControls();
    // The commands that apply to an entry, as menu texts and codes, in the
    // order the menus show them.
    struct OfferedAction {
        std::string text;
        int command;
    };
    std::vector<OfferedAction> ActionsFor(const LibraryItem* item) const;

    // The entry of the current table's current row, and of all selected rows.
    LibraryItem* SelectedItem() const;
    std::vector<LibraryItem*> SelectedItems() const;
    // Tells the content view and the preview that the shown selection applies.
    void SelectionChanged(PF_Table* table, bool doubleClick) override;

    // Commands.
    void AddToCurrentDocument();
    // The main window opens each selected document, as a document or a template.
    void OpenSelectedDocuments(bool asTemplate);
    bool RenameItem(LibraryItem* item, const char* newName, bool alreadyRenamed);
    void Duplicate();
    void MoveToTrash();
    void NewFolder();
    // The picture at `imagePath`, at most 128 pixels, becomes the selected entry's custom thumbnail.
    void SetCustomThumbnail(const char* imagePath);
    void RemoveCustomThumbnail();
    // Writes the current document's styles into the selected folder as a style document.
    void ImportStyles();
    // Lets the actions panel export its selected actions into the selected folder.
    void ImportSelectedActions();
    // Saves the current layer into the selected folder as a document of its
    // own, in a folder of its own, with its thumbnail; the layer is copied
    // here under the main window's lock (none is made when the lock is busy),
    // the saving runs on a worker, one import at a time, and the worker asks
    // back for the thumbnail, which is rendered here. False when none was started.
    bool ImportCurrentLayer();
    // Gathers a copy of the current document and its media into a folder of
    // its own in the selected folder on a worker, leaving media of the content
    // roots and the shared resources where they are. False when none was started.
    bool ImportCurrentDocument();
    // The folders whose media an import leaves where they are.
    std::vector<PF_String> ExemptGatherPaths() const;
    // Writes the generated thumbnail of the style document at `path` from its
    // styles alone, drawn by `draw`; false when none was written.
    using StylesThumbnailDrawer = std::function<std::unique_ptr<PF_BaseImage>(ZavoDoc& styles)>;
    bool WriteStylesThumbnail(const PF_Path& path, const StylesThumbnailDrawer& draw);
    bool IsImporting() const { return fImporting; }
    // Converts the selected documents of earlier formats on a worker, each on
    // its own; an original goes only once its own converted file exists.
    bool ConvertToCurrentFormat();
    // Hands the selected documents to the exporter (kToExporterQueue its queue, kToExporter the exporter).
    void HandToExporter(int what);
    // Stops a running import or conversion and waits for its worker, serving
    // the main thread meanwhile; its report is then dropped.
    void JoinImport();
    // Asks a running import or conversion to stop: a conversion ends after the
    // document it is at, an import before it saves, leaving nothing behind.
    void CancelJob();
    PF_Wnd* ProgressWindow() const;

    LibraryContentView* ContentView() const { return fContentView; }
    LibraryPreview* Preview() const { return fPreview; }
    PF_SplitView* SplitView() const { return fSplitView; }
    PF_Menu* ActionsMenu() const { return fActionsMenu; }
    PF_Button* AddButton() const { return fAddButton; }
    PF_Button* NewFolderButton() const { return fNewFolderButton; }
    PF_Button* TrashButton() const { return fTrashButton; }
    PF_Button* ImportButton() const { return fImportButton; }
    PF_PopupMenu* ActionsPopup() const { return fActionsPopup; }
    const PF_Message& LibraryProperties() const { return fLibraryProperties; }
    ZavoDoc* Document() const { return fDoc; }

    // PF_TableDataSource
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    bool IsItemExpandable(PF_Table* table, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    void SetObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item,
                                     PF_Object* value) override;
    int DragOpForItem(PF_Table* table, PF_Point where, unsigned int flags, PF_Object** parent, PF_Object** item,
                      bool& before, const PFDragItemInfo& info) override;
    int ValidateDrop(PF_Table* table, PF_Point where, unsigned int flags, PF_Object** parent, PF_Object** item,
                     bool& before, const PFDragItemInfo& info) override;
    bool AcceptDrop(PF_Table* table, PF_Point where, unsigned int flags, PF_Object* parent, PF_Object* item,
                    bool before, const PFDragItemInfo& info) override;
    // Entries leave a table as file names, for the document window and other programs.
    bool WantsBeginDrag(PF_Table* table, unsigned int modifiers, PF_Point where, int button, PF_Object* item) override;
    bool BeginDrag(PF_Table* table, PF_Point where, unsigned int modifiers, std::vector<PF_Object*>& items,
                   PF_DragData** data) override;
    void EndDrag(PF_Table* table, PF_Point where, PF_DragData* data, int operation) override;
    bool DragItemsAreAllFromContainer(PF_Object* container, PF_Object* item) override;
    // The shown row marked as the drop target; -1 when none.
    int DropRow() const { return fDropRow; }
    const PF_DragData& DragData() const { return fDragData; }
    const PF_BaseImage& DragImage() const { return fDragImage; }
    static constexpr int kDragImageSize = 64;

    // PF_TableUIDelegate
    int RowHeightForItem(PF_Table* table, PF_Object* item) override;
    PF_BaseWidget* ViewTemplateForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    int CompareItems(PF_Table* table, PF_Object* a, PF_Object* b,
                     const std::vector<PFSortDescriptor*>& descriptors) override;
    void WillLoadItemChildren(PF_Table* table, PF_Object* item) override;
    void DidExpandOrCollapseItem(PF_Table* table, PF_Object* item, bool expanded) override;
    bool CanEditItem(PF_Table* table, PF_Point where, PF_Object* item) override;
    bool ShouldFilterItem(PF_Table* table, PF_Object* item, const PF_String& filter) override;
    void DidClickTable(PF_Table* table, PF_Point where, int row, int column) override;
    void DidResizeColumn(PF_Table* table, PF_TableColumn* column) override;
    // Both tables keep their column order under one preference key.
    void DidReorderColumns(PF_Table* table) override;
    // The Actions menu's items for the entry under the pointer.
    PF_Menu* ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column) override;
    // Only the open documents' table tells of its cells: a changed asset's
    // indicator says what it means.
    bool DisplaysTooltipsForCells(PF_Table* table) override;
    void ToolTipForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column, PF_String& text) override;

private:
    bool OpensInTable(const PF_Table* table, const LibraryItem* entry) const;
    const PF_image* KindIcon(const LibraryItem* item) const;
    // The sound preview (librarydockingview_sound.cpp).
    bool MayPreviewSound() const;
    void PlayDecodedSound(int request);
    void AudioTick();
    void ReleasePreviewSound();
    void GiveWayToPlayback();
    void StopSoundPreview();
    void KillAudioTimer();
    PF_AudioMixer* PreviewPlayer();
    static void Silence(PF_AudioMixer* player);
    PF_Wnd* ViewWindow() const;
    void BuildButtons();
    void UpdateLayout();
    void RestoreSplit();
    void StoreSplit();
    // One dragged entry by its path: the scanner may replace entries while the drag runs.
    struct DraggedEntry {
        std::string path;
        std::string parentPath;  // empty without a parent
        bool readOnly = false;
    };
    void ResetDrag();
    void MakeDragImage(PF_Table* table, const std::vector<LibraryItem*>& dragged);
    void FillDragRecord(PF_Table* table, PF_Point where);
    bool DropAllowed(PF_Table* table, const LibraryItem* target, const PFDragItemInfo& info) const;
    const PF_image* MarkedIfDropTarget(PF_Table* table, LibraryItem* entry, const PF_image* picture);
    // A window no longer points at the record once the panel leaves it.
    void ForgetRunningDrag();
    // The folder a new entry goes into: the entry itself when it holds entries, else its parent.
    static LibraryItem* TargetFolder(LibraryItem* item);
    void RemoveEntry(LibraryItem* item);
    // An entry chosen for the Trash: its path and its folder's (empty for a search result).
    struct ChosenEntry {
        std::string fPath;
        std::string fFolder;
    };
    LibraryItem* FindChosenAgain(const ChosenEntry& chosen) const;
    void WatchAgain(const PF_Path& folder);
    void RefreshShownFolder(const PF_Path& folder);
    struct WorkerJob;
    // A job's work on its worker; it returns the job's report (kJobDone).
    using Work = std::function<std::unique_ptr<PF_Message>(WorkerJob& job)>;
    // Runs `work` on a worker of its own as the panel's one job while the
    // spinner window shows; false, with `failure` shown, when no worker could start.
    bool StartJob(Work work, const char* title, const char* text, const char* failure);
    // The end of a job (kJobDone) and a worker's thumbnail request (kRenderLayer); a
    // message of a job that is no longer the running one is dropped.
    void FinishJob(const PF_Message& report);
    void RenderLayerThumbnail(const PF_Message& request);
    void FinishConversion(const PF_Message& report);
    static bool IsOlderFormat(const LibraryItem* item);
    PF_Wnd* AlertWindow();

    ZavoDoc* fDoc = nullptr;  // not owned
    bool fSplitRestored = false;
    bool fHasStoredSplit = false;
    double fStoredSplit = 0.0;
    bool fReloading = false;
    bool fIgnoreDisclosureChanges = false;
    std::unique_ptr<PF_AudioExtractor> fAudio;  // the sound previewed; null when none
    std::unique_ptr<LibrarySoundDecoder> fSoundDecoder;  // made at the first preview
    PF_AudioMixer* fAudioPlayer = nullptr;  // the main layer's mixer, borrowed; checked before each use
    unsigned int fAudioTimerID = 0;  // the window timer that polls the preview; 0 when none
    std::unique_ptr<PF_Cache> fThumbnailCache;
    std::unique_ptr<LibraryThumbnailReader> fThumbnailReader;  // fills the cache for the tables' rows
    PF_Message fCellValue;
    PF_BaseImage fCellImage;
    std::set<std::string> fDisclosedPaths;  // byte order, each once
    PF_Message fLibraryProperties;
    std::vector<LibraryItem*> fShownTop;  // the library table's top level as last counted
    PF_SplitView* fSplitView = nullptr;  // children, through the view tree
    LibraryContentView* fContentView = nullptr;
    LibraryPreview* fPreview = nullptr;
    PF_Button* fImportButton = nullptr;
    PF_Button* fAddButton = nullptr;
    PF_Button* fNewFolderButton = nullptr;
    PF_Button* fTrashButton = nullptr;
    PF_StaticText* fMoreLabel = nullptr;
    PF_PopupMenu* fActionsPopup = nullptr;
    PF_Menu* fActionsMenu = nullptr;  // owned by its pop-up
    std::unique_ptr<PF_Menu> fContextMenu;  // made on first use
    PF_DragData fDragData;  // the record of a drag out of a table, handed to the window by pointer
    PF_BaseImage fDragImage;
    int fDropRow = -1;
    std::vector<DraggedEntry> fDragItems;
    std::thread fImportThread;
    LibraryProgressWnd* fProgressWnd = nullptr;  // the spinner of the running job; closed when it ends
    bool fImporting = false;
    std::shared_ptr<WorkerJob> fJob;  // the running import or conversion, shared with its worker
};
