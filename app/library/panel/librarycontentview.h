#pragma once
#include "librarycontentmodel.h"
#include "pf_baseimage.h"
#include "pf_view.h"

#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LibraryDockingView;
class PF_DynamicText;
class PF_Menu;
class PF_PopupMenu;
class PF_SegmentedButton;
class PF_ShortButton;
class PF_Slider;
class PF_Spinner;
class PF_StaticPicture;
class PF_StaticText;
class PF_Table;
class PF_TableColumn;
class PF_TabView;
class PF_TextControl;
class PF_Wnd;
class ZavoDoc;
struct PF_image;

// The browsing half of the library panel: the "Library Assets" page (back and
// forward, the location menu, the search row and the library table) and the
// "Open Document Assets" page (a filter and the open documents with their
// media), over a thumbnail-size row. The tree, the scanner, the watched
// folders, the history and the search live in its model; the panel serves
// both tables. Works only while in a window.
class LibraryContentView : public PF_View, public LibraryContentModel::Host {
public:
    // Messages of its controls, timers and workers.
    enum : int {
        kBackForward = 14001,
        kLocation = 14002,
        kAddLocation = 14003,
        kRemoveLocation = 14004,
        kTableMessage = 14005,
        kScannedFolders = 14019,
        kThumbnailSize = 14020,
        kRefreshFolder = 14021,
        kSelectionChanged = 14022,
        kHistoryBack = 14023,
        kHistoryForward = 14024,
        kSearchField = 14031,
        kFilterName = 14032,
        kSearch = 14033,
        kFilterFramerate = 14034,
        kFilterAsset = 14035,
        kSearchResults = 14036,
        kSearchResultsItem = 14037,
        kTabChanged = 14038,
        kOpenDocsFilter = 14039,
        kPathModified = 14040,
        kRefreshTick = 14041,
        kRenameTick = 14042,
        kThumbnailsRead = 14043,
        kStylesRead = 14048,
        kAcknowledgeAll = 14046,
        kAcknowledge = 14047,
        kFirstPropertyFilter = 14050,
    };
    static constexpr double kLongPress = 0.5;  // seconds a back/forward press holds to open the history

    // The side of row thumbnails in pixels, 16 to 128, kept for the whole program.
    static int fThumbnailHeight;

    explicit LibraryContentView(LibraryDockingView* panel);
    ~LibraryContentView() override;

    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    PF_Point MinSize() override;
    PF_Point MaxSize() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void SetMinHeight(int height) { fMinHeight = height; }

    void UpdateContentLayout();
    // Builds the roots anew: the factory content, the user's Library folder and the custom locations.
    void InitRootNodes();
    void AddOpenDocument(ZavoDoc* doc, int64_t openTime);
    void RemoveOpenDocument(ZavoDoc* doc);
    // The open-document entries again from the window's documents; opening
    // times and acknowledged changes stay.
    void ReloadOpenDocuments();
    // The entry of an open document, or null.
    LibraryItem* EntryOfDocument(const ZavoDoc* doc) const;
    // The media entries of the document anew from what it uses; a file kept
    // keeps its acknowledged change. The rows stay expanded and selected.
    void RefreshDocumentMedia(ZavoDoc* doc);
    // The entry takes the document's new path and name.
    void DocumentRetitled(ZavoDoc* doc);
    // One media entry follows a changed media path: an empty `replacement`
    // removes it, an empty `original` adds one.
    void DocumentMediaMoved(ZavoDoc* doc, const char* original, const char* replacement);
    void UpdateLocationMenu();
    // Stops the workers: the folder scanner forgets what it had queued, and a
    // search cut short runs again once the view is back in a window.
    void StopScanner();
    // The program wrote `path`: its folder is listed again like one changed on disk.
    void DidModifyPath(const char* path);

    // What the library table shows at its top level: search results, the
    // current folder's entries or the roots (with an absent root left out).
    std::vector<LibraryItem*> DisplayedItems() const;
    LibraryItem::Children& OpenDocItems() { return fOpenDocItems; }
    LibraryItem::Children& SearchResults() { return fSearchResults; }
    bool IsShowingSearchResults() const { return fShowingSearchResults; }
    LibraryContentModel& Model() { return *fModel; }
    const LibraryContentModel& Model() const { return *fModel; }
    bool IsLibraryPageShowing() const;
    PF_Table* ShownTable() const;
    PF_Table* Table() const { return fTable; }
    PF_Table* OpenDocsTable() const { return fOpenDocsTable; }
    PF_TabView* TabView() const { return fTabView; }
    PF_Menu* LocationMenu() const { return fLocationMenu; }
    PF_Menu* HistoryMenu() const { return fHistoryMenu.get(); }
    PF_Menu* SearchFilterMenu() const { return fSearchFilterMenu; }
    PF_TextControl* SearchField() const { return fSearchField; }
    PF_ShortButton* SearchButton() const { return fSearchButton; }
    PF_DynamicText* SearchStatusText() const { return fSearchStatusText; }
    PF_Spinner* SearchSpinner() const { return fSearchSpinner; }
    PF_SegmentedButton* BackForwardButton() const { return fBackForwardButton; }
    PF_Slider* ThumbnailSizeSlider() const { return fThumbnailSizeSlider; }
    PF_TextControl* OpenDocsFilterField() const { return fOpenDocsFilterField; }
    PF_PopupMenu* LocationPopup() const { return fLocationPopup; }
    PF_StaticText* LocationLabel() const { return fLocationLabel; }
    PF_PopupMenu* SearchFilterPopup() const { return fSearchFilterPopup; }
    int BaseRowHeight() const { return fBaseRowHeight; }
    const PF_image* ThumbnailImage() const { return &fThumbnailImage; }
    const PF_image* BlankIconImage() const { return &fBlankIconImage; }
    PF_StaticPicture* ThumbnailTemplate() const { return fThumbnailTemplate; }
    unsigned int PathModifiedTimer() const { return fPathModifiedTimerID; }
    unsigned int& RenameTimer() { return fRenameTimerID; }

    // Navigation, as the controls ask for it.
    void PressBackForward(int segment, double heldSeconds);
    // A choice from the history pop-up; nothing when the history changed
    // since the pop-up was built.
    void ChooseHistoryItem(int what, int index);
    void ChooseLocation(int index);
    void EnterFolder(LibraryItem* entry);
    void SetThumbnailSize(int value);
    // Re-lists a folder and updates its index rows.
    void RefreshDir(LibraryItem* entry);
    // Drops the places inside the entry from the history (its own too with
    // `includeEntry`); the arrows follow.
    void RemoveItemSubPathsFromUserStack(LibraryItem* entry, bool includeEntry);
    // The search button: starts, cancels or continues.
    void PressSearch();
    // The search field changed: a line end at the close of its text, or
    // `returnPressed`, searches.
    void SearchFieldChanged(bool returnPressed);
    // A chosen folder (a link: the folder it leads to) becomes a location
    // under a name the user gives, asked again until it is one that is free.
    void AddChosenLocation(const char* folder);
    // False, after saying why, when the name is taken.
    bool AddCustomLocation(const char* folder, const char* typedName);
    void RemoveSelectedCustomLocation();
    // The factory content was switched on or off: the roots are made again.
    void RebuildRoots();
    // The user's content folder changed: its root follows it.
    void ReloadUserContentRoot();
    // The folders the table shows again after their listing changed, keeping
    // the selected paths and the expanded folders.
    void ReloadLibraryTable(const std::vector<std::string>& selected);
    std::vector<std::string> SelectedPaths() const;

    // LibraryContentModel::Host
    void WatchFolder(const char* path) override;
    void UnwatchFolder(const char* path) override;
    void StartRefreshTimer() override;
    void StopRefreshTimer() override;
    void RefreshFolder(LibraryItem* entry) override { RefreshDir(entry); }
    void ScannedFoldersWaiting() override;
    void SearchResultsWaiting() override;
    // Pictures for the rows came in; any thread.
    void ThumbnailsWaiting();
    // The preview's style list was read; any thread.
    void StylesWaiting();

private:
    PF_Wnd* ViewWindow() const;
    bool HasUserLibrary() const;
    void TellLocationsNeedContentFolder();
    void TellLocationAlreadyInLibrary();
    void TellLocationNotAdded(const char* folder);
    // The paths of the roots that have one.
    std::vector<std::string> RootPaths() const;
    void BuildControls();
    void BuildLibraryPage(PF_Rect area);
    void BuildOpenDocsPage(PF_Rect area);
    void BuildTable(PF_Table* table);
    PF_TableColumn* MakeColumnWithID(const char* id, bool plainNameCell);
    void ShowLocation(LibraryItem* folder);
    void ShowHistoryEntry(int index);
    void LeaveSearchMode();
    void UpdateBackForward();
    std::vector<std::string> HistoryPaths() const;
    void RestoreExpandedFolders();
    void ShowSearchResults();
    void ProcessScannedFolders();
    // Made anew, the tree holds the place shown only once the folders on the
    // way to it are listed: the first unlisted one is listed next.
    void ListTowardsCurrentLocation();
    void OnPathModified(PF_Message* message);
    void OnRefreshTick();
    // A click on a media row's mark: that file's change is acknowledged, or
    // with `all` those of every media file of its document.
    void AcknowledgeAssets(LibraryItem* asset, bool all);
    std::vector<std::string> SelectedMediaPaths(const LibraryItem* document) const;
    void PostToSelf(int what);
    // The index column that the search filter with this command searches.
    std::string SearchColumn(int checked) const;
    void BeginSearch(const std::string& text, int filterID, bool more);
    PF_String RootLabel(const LibraryItem* root) const;
    const LibraryItem* RootHolding(const std::string& path) const;
    PF_Wnd* AlertWindow();

    LibraryDockingView* fDockingView;  // not owned
    std::unique_ptr<LibraryContentModel> fModel;
    std::atomic<PF_Wnd*> fPostWindow {nullptr};  // the window workers post to while attached
    std::recursive_mutex fPostLock;               // a post and the window's clearing, one at a time
    int fMinHeight = 256;
    int fBaseRowHeight = 22;
    int fSearchFilterWidth = 0;
    unsigned int fRenameTimerID = 0;
    unsigned int fPathModifiedTimerID = 0;
    // The selection that closing a refreshed folder's row dropped, and what
    // was left selected then: the listing selects it again unless the user
    // chose anew meanwhile.
    std::vector<std::string> fSelectionBeforeRefresh;
    std::vector<std::string> fSelectionAfterRefresh;

    PF_image* fLibraryIcon = nullptr;  // shared resource images
    PF_image* fFolderIcon = nullptr;
    PF_image* fContentFolderIcon = nullptr;
    PF_image* fFactoryFolderIcon = nullptr;
    PF_image* fPencilIcon = nullptr;
    PF_BaseImage fThumbnailImage;
    PF_BaseImage fBlankIconImage;
    PF_BaseImage fBlankPencilImage;
    PF_StaticPicture* fThumbnailTemplate = nullptr;  // owned by the column that made it
    std::vector<std::unique_ptr<PF_StaticPicture>> fThumbnailTemplates;

    PF_TabView* fTabView = nullptr;  // children, through the view tree
    PF_View* fLibraryPage = nullptr;
    PF_View* fOpenDocsPage = nullptr;
    PF_SegmentedButton* fBackForwardButton = nullptr;
    PF_StaticText* fLocationLabel = nullptr;
    PF_PopupMenu* fLocationPopup = nullptr;
    PF_PopupMenu* fSearchFilterPopup = nullptr;
    PF_TextControl* fSearchField = nullptr;
    PF_ShortButton* fSearchButton = nullptr;
    PF_Spinner* fSearchSpinner = nullptr;
    PF_DynamicText* fSearchStatusText = nullptr;
    PF_Table* fTable = nullptr;
    PF_StaticText* fThumbnailSizeLabel = nullptr;
    PF_Slider* fThumbnailSizeSlider = nullptr;
    PF_Menu* fLocationMenu = nullptr;      // owned by its pop-up
    PF_Menu* fSearchFilterMenu = nullptr;  // owned by its pop-up
    std::unique_ptr<PF_Menu> fHistoryMenu;
    // The places and the position the history pop-up was built from.
    std::vector<std::string> fHistoryInMenu;
    int fHistoryIndexInMenu = -1;
    PF_Table* fOpenDocsTable = nullptr;
    PF_TextControl* fOpenDocsFilterField = nullptr;
    PF_StaticText* fOpenDocsFilterLabel = nullptr;

    LibraryItem::Children fOpenDocItems;
    std::vector<ZavoDoc*> fOpenDocs;  // not owned; the document of each entry of fOpenDocItems
    LibraryItem::Children fSearchResults;
    std::string fSearchText;
    int fSearchFilterID = -1;
    bool fShowingSearchResults = false;
    bool fSearchReturnPressed = false;
    bool fRerunSearch = false;  // a search was cut short by leaving the window
};
