#pragma once
#include "heldlayer.h"
#include "layerfilterterms.h"
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "pf_dragdata.h"
#include "pf_message.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "zavopanel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

class EditTagsPopup;
class LayerPopup;
class GroupLayer;
class ImageLayer;
class LayerComp;
class LayerMediaFacts;
class LayerCompsView;
class PF_AudioExtractor;
class PF_BaseWidget;
class PF_Button;
class PF_CachedImage;
class PF_Dialog;
class PF_Error;
class PF_Font;
class PF_Menu;
class PF_PopupMenu;
class PF_Path;
class PF_PsdReader;
class PF_StaticPicture;
class PF_Table;
class PF_TextControl;
class SwitchLayer;
class ZavoDoc;
class ZavoLayer;
struct PF_image;

// How a layered Photoshop file is imported, remembered over several files:
// 0 ask, 1 layer by layer, 2 as one composite image, 3 through a selection.
using PSDImportMethod = int32_t;

// Where MoveLayers puts the moved layers relative to the target.
enum InsertLayerLocation : int {
    INSERT_IN_FRONT = 0,  // in the target's container, in front of it (above it in the table)
    INSERT_INTO = 1,      // into the target, a container
    INSERT_BEHIND = 2,    // in the target's container, behind it (below it in the table)
};

// The layers panel: the layer tree of the bound document in an outline table,
// with a row of command buttons, the filter controls, a sort switch and a
// switch that hides bone-group layers. The panel is the table's data source
// and delegate; it keeps no copy of the model: rows are the document's own
// layers, and every change goes through the document with an undo step.
// Docked in the main window or floating; main thread only.
class LayerWnd : public PF_DockingView,
                 public PF_TableDataSource,
                 public PF_TableUIDelegate,
                 public ZavoLayersPanel {
public:
    static constexpr int kTypeIconCount = 18;  // the faint copies, in the order of TypeIconIndex
    // Commands of the rows' context menu.
    static constexpr int kTurnParticlesOnOff = 5030;
    static constexpr int kRevealLayerScript = 5130;
    static constexpr int kRevealHSVModifierImage = 5131;
    // Rows of layers that their bone groups hide are left out (application-wide).
    static bool sHideBoneGroupLayers;
    // Opens the layer settings dialog for the selected layers; the dialog is
    // not part of the panel. The default does nothing.
    static void (*sOpenLayerSettings)(LayerWnd* panel, ZavoDoc* doc);
    // The open layer settings dialog, which the panel closes when it goes,
    // docks or floats; null while none is open. The dialog tells the panel
    // when it closes.
    PF_Dialog* LayerSettingsDialog() const { return fLayerSettings; }
    // In the program's window a sound decodes behind a progress window; empty
    // elsewhere, where it decodes in place.
    std::function<std::unique_ptr<PF_AudioExtractor>(const char* path, bool reversed)> SoundDecoder() const;
    // So does the picture an image layer is to take (ZavoWnd::DecodePicture).
    std::function<std::unique_ptr<PF_CachedImage>(const ImageLayer& layer, const char* path)> PictureDecoder() const;
    // Lets a quit the program's window held while a decode ran go ahead; each
    // command that decodes runs through DecodingCommand, which calls it once
    // the command's own work, alerts included, is over. Empty outside the
    // program's window.
    std::function<void()> HeldQuitFollower() const;
    // Takes every track out of the program window's sound mixer (made first
    // when there is none): the layer settings dialog may change or free the
    // sounds it plays. Does nothing outside the program's window.
    void EmptySoundMixer() const;
    // Its tracks let go of the sounds they play, then take those of the layers now in the document.
    void SoundMixerFollowsTheLayers() const;
    // The same for the dialog to call again as it comes to the front, which
    // may outlive this panel; empty outside the program's window.
    std::function<void()> SoundMixerEmptier() const;
    void DecodingCommand(const std::function<void()>& command);
    void RememberLayerSettings(PF_Dialog* dialog) { fLayerSettings = dialog; }
    bool IsLayerSettingsOpen() const override { return fLayerSettings != nullptr; }
    void CloseLayerSettings() override;
    // The preferences dialog changed the panel's keys: every open panel
    // follows the search-filter key and, when they changed, the column keys.
    static void FollowPrefsInOpenPanels(bool columnsChanged);
    void FollowPrefs(bool columnsChanged);

    // `window` is the owner window (messages climb to it); `doc` may be null.
    LayerWnd(PF_Wnd* window, ZavoDoc* doc);
    ~LayerWnd() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;

    // --- The document window's side (layerwnd.cpp) ---
    void SetDoc(ZavoDoc* doc);
    ZavoDoc* Doc() const { return fDoc; }
    void RestoreTablePropertiesFromCurrentDoc();
    void GetSearchContextValue(PF_String& value, bool asIndex) const;
    void SetSearchContextValue(const char* value, bool asIndex);
    // Docks into the main window's layer or floats; opens and closes the
    // layer comps panel. The plain entry points of the Window menu.
    void DockInto(PF_Layer* layer) { Dock(layer, FOLLOW_TOP | FOLLOW_RIGHT); }
    bool IsDocked() const { return DockedLayer() != nullptr; }
    void ShowLayerComps(bool show);
    // Between docked beside the layers panel and floating (opened first when closed).
    void ToggleLayerCompsDocking();
    LayerCompsView* LayerComps() const { return fLayerCompsView; }

    // ZavoLayersPanel
    void SetDoc(ZavoDoc* doc, bool binding) override;
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }
    ZavoPanel* LayerCompsPanel() override;
    bool IsLayerCompsOpen() const override { return fLayerCompsView != nullptr; }
    PF_String FilterText() const override;
    void SetFilterText(const char* text) override;
    int FilterKind() const override;
    void SetFilterKind(int kind) override;
    bool FilterToggle() const override;
    void SetFilterToggle(bool on) override;
    PF_String ActiveColumn() override;
    void SetActiveColumn(const char* identifier) override;
    using PF_View::Refresh;

    // --- Docking and view (layerwnd.cpp) ---
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void InitBackground() override;
    void OnClose() override;
    void GetMinMaxSize(PF_Point& min, PF_Point& max) override;
    void Float() override;
    void Dock(PF_Layer* layer, unsigned int followFlags) override;
    void ViewDockStateWillChange() override;

    // --- Columns (layerwnd_columns.cpp) ---
    // The saved column order merged into the default one.
    static std::vector<PF_String> ColumnOrder();
    PF_TableColumn* MakeColumnWithID(const PF_String& id);
    void ShowHideColumnWithID(const char* id, bool show);
    void _AutosizeColumn(PF_TableColumn* column, bool redraw);
    int _MaxNameColumnWidthLevel(GroupLayer* group, int depth);
    int _MaxLayerTypeNameLen(GroupLayer* group);
    int BoldWidth(const char* text);
    static void GetLayerTypeName(ZavoLayer* layer, PF_String& text);

    // --- Rows and cells (layerwnd_rows.cpp) ---
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    bool IsItemExpandable(PF_Table* table, PF_Object* item) override;
    void SetObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item,
                                     PF_Object* value) override;
    bool IsItemDeletable(PF_Table*, PF_Object*) override { return false; }
    void DeleteItem(PF_Table*, PF_Object*) override {}
    void RefreshLayersTable(bool unused = false);
    void ExpandLayers(GroupLayer* group);
    void RestoreTableSelections();
    void EditLayerName(ZavoLayer* layer);
    // The row icon of the Name column (faint while the layer is hidden).
    const PF_image* RowIcon(ZavoLayer* layer);
    // Whether the panel has media files still being looked up.
    bool LookingUpMedia() const;
    // The name the Name column shows: a note's text, an image layer's own
    // name or else its Photoshop layer's, every other layer's name.
    static PF_String ShownName(ZavoLayer* layer);

    // --- Drag and drop (layerwnd_dragdrop.cpp) ---
    bool WantsBeginDrag(PF_Table* table, unsigned int modifiers, PF_Point point, int button,
                        PF_Object* item) override;
    bool BeginDrag(PF_Table* table, PF_Point point, unsigned int modifiers, std::vector<PF_Object*>& items,
                   PF_DragData** data) override;
    void EndDrag(PF_Table* table, PF_Point point, PF_DragData* data, int operation) override;
    int DragOpForItem(PF_Table* table, PF_Point point, unsigned int modifiers, PF_Object** parent,
                      PF_Object** child, bool& before, const PFDragItemInfo& info) override;
    int ValidateDrop(PF_Table* table, PF_Point point, unsigned int modifiers, PF_Object** parent,
                     PF_Object** child, bool& before, const PFDragItemInfo& info) override;
    bool AcceptDrop(PF_Table* table, PF_Point point, unsigned int modifiers, PF_Object* parent, PF_Object* child,
                    bool before, const PFDragItemInfo& info) override;
    bool DragItemsAreAllFromContainer(PF_Object* container, PF_Object* item) override;
    void MoveLayers(std::vector<ZavoLayer*>& layers, ZavoLayer* target, InsertLayerLocation location,
                    bool undoPrepared);
    int HighlightRow() const { return fHighlightRow; }

    // --- Filter and sort (layerwnd_filter.cpp) ---
    bool ShouldFilterItem(PF_Table* table, PF_Object* item, const PF_String& filter) override;
    void WillFilterItems(PF_Table* table) override;
    void DidFilterItems(PF_Table* table) override;
    int CompareItems(PF_Table* table, PF_Object* a, PF_Object* b,
                     const std::vector<PFSortDescriptor*>& descriptors) override;
    void UpdateFilter(int kind);
    void ArrangeFilterControls(bool quiet);
    void EnableLayerSorting(bool on);
    PF_Menu* SearchContextMenu() override;
    PF_String SearchContextIndexValue() override;
    void SetSearchContextIndexValue(const char* value) override;

    // --- Presentation and selection (layerwnd_presentation.cpp) ---
    PF_BaseWidget* ViewTemplateForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    void RowBackgroundColorForItem(PF_Table* table, PF_Object* item, rgb_color& colour) override;
    void WillExpandOrCollapseItem(PF_Table* table, PF_Object* item, bool expand) override;
    void DidExpandOrCollapseItem(PF_Table* table, PF_Object* item, bool expanded) override;
    void DidClickTable(PF_Table* table, PF_Point point, int row, int modifiers) override;
    bool CanEditItem(PF_Table* table, PF_Point point, PF_Object* item) override;
    bool CanSelectItem(PF_Table* table, PF_Point point, unsigned int button, PF_Object* item) override;
    void SelectionChanged(PF_Table* table, bool doubleClick) override;
    const char* TypeSelectStringForItemInColumn(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    void DidResizeColumn(PF_Table* table, PF_TableColumn* column) override;
    void ColumnWantsAutosize(PF_Table* table, PF_TableColumn* column) override;
    void DidReorderColumns(PF_Table* table) override;
    bool DisplaysTooltipsForCells(PF_Table* table) override;
    void ToolTipForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column, PF_String& text) override;

    // --- Commands (layerwnd_commands.cpp) ---
    void DeleteSelectedLayers();
    void ToggleVisibility(ZavoLayer* layer, bool solo);
    void SetMasking(int what);
    void SetLabelColor(int label);
    void StepSwitchChild(bool forward);
    void StepActiveBone(bool forward);
    void ChangeSwitchLayerValue(ZavoLayer* switchLayer, int childIndex);
    ZavoLayer* MenuSwitch();
    void SetAllLayersVisible(bool visible);
    void ExportAudio(const PF_Message& message);
    void WriteSound(ZavoLayer* layer, const PF_String& path);
    // An audio layer, or an image layer with a movie's sound, whose sound is loaded.
    static bool HoldsSound(const ZavoLayer* layer);
    void ToggleParticles();

    // --- Context menu (layerwnd_contextmenu.cpp) ---
    PF_Menu* ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column) override;
    void HandleSelectAllChildLayersOfType(GroupLayer* group, int command, bool unused, bool* selected);
    void SelectChildLayersOfType(int command);
    void RevealInUnfilteredList();
    PF_String SourceMediaPath(ZavoLayer* layer) const;
    // What the source file is, as the menus name it: video, image, image
    // sequence or audio file; empty for other layers.
    static const char* SourceMediaKind(ZavoLayer* layer);
    void RevealOrOpenSource(bool reveal);
    // Shows the current layer's script (or its HSV modifier image) in the file browser.
    void RevealLayerFile(bool script);
    static const char* FileBrowserName();
    // The desktop's side of revealing and opening a file; tests put their own.
    static std::function<void(const char* path)> sRevealFile;
    static std::function<void(const char* path)> sOpenFile;

    // --- Conversions and references (layerwnd_convert.cpp) ---
    // Puts `replacement` (taking ownership) where `old` is, and deletes `old`.
    void ReplaceLayer(ZavoLayer* old, ZavoLayer* replacement);
    void ConsumeError(const char* text, PF_Error* error);  // takes the error
    bool HandleConversionCommand(int what);
    void ConvertContainer(bool toSwitch);
    void ConvertSequenceToSwitch();
    // False when the decode of the stills was cancelled.
    bool DecodeStills(const std::vector<PF_String>& files, std::vector<std::unique_ptr<PF_CachedImage>>* decoded);
    void ConvertTextToVector();
    void GroupWithSelection();
    void LayerInfo();
    bool RelinkReferenceFile();
    bool OfferToLocateMissingSource();
    void LocateOriginalLayer();
    void UpdateLayerReferences();
    std::unique_ptr<ZavoDoc> LoadReferencedDocument(const PF_Path& path) const;
    bool ReadOwnSource(const ZavoLayer* layer, std::unique_ptr<ZavoDoc>& source) const;

    // --- Image and layered Photoshop import (layerwnd_psd.cpp) ---
    // `method` may be null: one file, always asked about.
    void NewImageLayer(const char* path, PSDImportMethod* method);

    // --- Tags and comments (layerwnd_tags.cpp) ---
    void HandleAddRemoveTags(bool remove);
    // The tags (Set mode) or comments pop-up for the selected layers.
    void EditTags(bool comments);
    EditTagsPopup* TagsPopup() const { return fTagsPopup.get(); }
    EditTagsPopup* CommentsPopup() const { return fCommentsPopup.get(); }
    // The quick settings pop-up of the current layer, at a point of the window.
    void ShowLayerPopup(PF_Point where);
    void ClosePopups();
    LayerPopup* QuickSettingsPopup() const { return fLayerPopup.get(); }

    // --- Layer comps (layerwnd_comps.cpp) ---
    void UpdateLayerCompsMenus();
    void FillLayerCompsMenus();
    LayerComp* _AddNewLayerComp(PF_Wnd* window);
    void ApplyLayerComp(LayerComp* comp, ZavoLayer* layer);
    // `confirmed`: the caller asked already (or needs no question).
    void _DeleteLayerComp(LayerComp* comp, PF_Wnd* window, bool confirmed = false);
    // Asks whether the comp goes, unless the user chose to be asked no more.
    // Callers ask before they take the undo step, so that No leaves Undo and
    // Redo as they were.
    bool ConfirmDeleteLayerComp(const LayerComp* comp, PF_Wnd* window);
    void _AddRemoveSelectedLayersFromComp(bool add, LayerComp* comp);
    void _ExposeLayerComp(LayerComp* comp, bool timeline);
    // The comp's item in the row menu: "+ " when it holds every one of two or
    // more selected layers, "- " when it holds some, else two spaces, then
    // its name; `holdsAny` (may be null) whether it holds any of them.
    PF_String CompItemText(const LayerComp* comp, bool* holdsAny = nullptr) const;
    void LayerCompsClosed(LayerCompsView* view);
    void DiscardClosedComps();
    PF_Menu* LayerCompsMenu() const { return fLayerCompsMenu; }

    // --- New layers (layerwnd_newlayers.cpp) ---
    void LayerNew(int type, const char* path);
    void NewTextLayer();  // asks for the text first
    void LayerDuplicate(bool byReference);
    // The name a duplicate takes among `siblings` (or the document's top level).
    static PF_String UniqueDuplicateName(const char* name, GroupLayer* parent, ZavoDoc* doc);
    void NewImageSequence(const PF_Message& message);
    // The files of the numbered sequence that `first` starts: it and the
    // files numbered after it, up to the first number without a file.
    static std::vector<PF_String> SequenceFrom(const char* first);

    // The panel's controls, for the document window and tests.
    PF_Table* Table() const { return fTable; }
    PF_TextControl* SearchField() const { return fSearchField; }
    PF_PopupMenu* FilterPopup() const { return fFilterPopup; }
    PF_PopupMenu* LabelFilterPopup() const { return fLabelFilterPopup; }
    PF_PopupMenu* VisibilityFilterPopup() const { return fVisibilityFilterPopup; }
    PF_PopupMenu* TimelineVisibilityFilterPopup() const { return fTimelineVisibilityFilterPopup; }
    PF_Button* SortButton() const { return fSortButton; }
    PF_Button* DeleteButton() const { return fDeleteButton; }
    PF_Menu* NewLayerMenu() const { return fNewLayerMenu; }
    PF_Button* NewButton() const { return fNewButton; }
    PF_Menu* ColumnsMenu() const { return fColumnsMenu; }
    unsigned int RenameTimer() const { return fRenameTimer; }
    const LayerFilterTerms& FilterTerms() const { return fFilterTerms; }

private:
    void LoadIcons();
    void PostMediaFactsChanged();  // on the looking thread
    void BuildLayerCompsMenu();
    void RunCompCommand(int what, int index);
    void PlaceLayerComps(bool docked);
    void CloseLayerComps();  // as it stands, its docking preference untouched
    void NoteLayerCompsClosed(bool closed);
    void ToggleSelectionInComp(int itemIndex);
    LayerComp* ListedComp(const std::pair<const LayerComp*, PF_String>& listed) const;
    void ShowTagsPopup(EditTagsPopup* popup);
    void Rehome(ZavoLayer* layer, GroupLayer* into);
    void SingleImageLayer(const char* path);
    // Says that the picture or movie at `path` could not be imported.
    void AlertNotImported(const char* path);
    int AskPsdImport(PSDImportMethod* method);
    // False, having made nothing, when the tree no longer fits once its layers decoded.
    [[nodiscard]] bool ImportPsdLayers(const PF_PsdReader& reader, const char* path);
    std::vector<std::unique_ptr<PF_CachedImage>> DecodePixelLayers(const PF_PsdReader& reader, const char* path);
    // The centre of the current layer's row in window coordinates; false when it has no row.
    bool CurrentRowCentre(PF_Point& centre) const;
    void MakeFaintIcons();
    void BuildNewLayerMenu();
    void BuildButtons();
    void BuildFilterControls();
    void BuildTable();
    void BuildColumnsMenu();
    void RegisterKeyBindings();
    void NameKeyBindings();
    void EnableCommandButtons(bool enable);
    void SendSyncedSelection();
    void SendToWindow(int what);
    void RefreshTimeline();
    void PopUpBelow(PF_Menu* menu, PF_Button* button);
    void EndNameEditing();
    void ClearTableSelectionQuietly();
    void StartRenameTimer();
    void KillRenameTimer();
    void PostWindowRefresh();
    static void WindowRefreshTick(PF_Handler* panel, unsigned int timer);
    void KillWindowTimer(unsigned int& timer);
    std::vector<ZavoLayer*> TimelineLayers() const;
    void EditTimelineVisibility(ZavoLayer* layer, bool shown);
    void FillNameCell(ZavoLayer* layer);
    void GatherExpandedGroups(GroupLayer* group, std::vector<PF_Object*>& expanded) const;
    void AddBadges(ZavoLayer* layer, const PF_image* icon, PF_Message& badges);
    bool IsReferenceOutdated(ZavoLayer* layer);
    bool IsDraggedOrInside(ZavoLayer* layer) const;
    bool CheckDropTarget(PF_Object* parent, const PFDragItemInfo& info);
    ZavoLayer* DraggedLayer(int record) const;
    void ForgetPendingDrag();
    // The level a layer stands at: 1 at the top of the document.
    static size_t LevelOf(const ZavoLayer* layer);
    // Whether the layer's tree, the layer standing at `level`, nests no deeper
    // than a document may.
    static bool NestsWithinADocument(const ZavoLayer* layer, size_t level);
    bool KeyLayerOrder(ZavoLayer* layer, ZavoLayer* target, InsertLayerLocation location);
    void DetachLayer(ZavoLayer* layer);
    void AttachLayer(ZavoLayer* layer, ZavoLayer* target, InsertLayerLocation location, bool defaulted,
                     ZavoLayer*& previousInto);
    void InsertNextTo(ZavoLayer* layer, ZavoLayer* target, bool inFront);
    bool IsLayerShownOnTimeline(ZavoLayer* layer) const;
    bool MatchesLayerText(ZavoLayer* layer, int kind) const;
    bool MatchesGroupName(ZavoLayer* layer);
    bool MatchesComp(ZavoLayer* layer);
    void CollectCompLayers();
    void RebuildTermGroups();
    void ChooseFilterKind(int kind);
    void ChooseFilterValue(PF_PopupMenu* popup, int command);
    void PaintVisibility(ZavoLayer* layer, int row);
    void InsertNewLayer(ZavoLayer* layer, ZavoLayer* current, GroupLayer* parent);
    bool HasRoomForCopies(const std::vector<ZavoLayer*>& originals) const;
    void SettleInParent(ZavoLayer* layer, GroupLayer* parent);
    ZavoLayer* MakeLayer(int type, const char* path);
    void ApplyMovieTiming(ZavoLayer* layer, const char* path, bool always);
    void AddFrameByFrameChild(SwitchLayer* layer);
    bool AskPatchTarget(ZavoLayer* patch);

    LayerCompsView* fLayerCompsView = nullptr;  // owned while open
    PF_Dialog* fLayerSettings = nullptr;        // owned by its own window
    LayerCompsView* fClosedCompsView = nullptr;  // closed by its window; owned until discarded
    PF_Menu* fLayerCompsMenu = nullptr;         // owned, with its submenus
    PF_Menu* fUpdateCompMenu = nullptr;
    PF_Menu* fRenameCompMenu = nullptr;
    PF_Menu* fDeleteCompMenu = nullptr;
    PF_Menu* fExposeCompMenu = nullptr;
    PF_Menu* fShowCompMenu = nullptr;
    PF_Menu* fHideCompMenu = nullptr;
    PF_Menu* fShowCompTimelineMenu = nullptr;
    PF_Menu* fCompTimelineOffMenu = nullptr;
    PF_Menu* fExposeCompTimelineMenu = nullptr;
    PF_Button* fLayerCompsButton = nullptr;     // children of the panel
    ZavoDoc* fDoc = nullptr;                    // not owned
    PF_Menu* fNewLayerMenu = nullptr;           // owned
    PF_Button* fNewButton = nullptr;
    PF_Button* fDuplicateButton = nullptr;
    PF_Button* fDeleteButton = nullptr;
    PF_Button* fSettingsButton = nullptr;
    PF_Button* fReferenceButton = nullptr;
    PF_Table* fTable = nullptr;
    PF_TextControl* fSearchField = nullptr;
    PF_Button* fSortButton = nullptr;
    PF_Button* fHideBoneLayersButton = nullptr;
    bool fAlignNewLayers = true;
    bool fNotifyAfterNewLayer = true;
    // While a chosen picture or movie is imported: one that cannot be read
    // adds no layer (a layer of a missing file is otherwise kept, to be found).
    bool fImportingPicture = false;
    bool fRestoringSelection = false;

    // Resource images: shared, owned by the application object.
    PF_image* fVisibleIcon = nullptr;
    std::array<PF_image*, kTypeIconCount> fTypeIcons {};
    PF_image* fQuickSettingsIcon = nullptr;
    PF_image* fFollowPathIcon = nullptr;
    PF_image* fRefBadge = nullptr;
    PF_image* fRefBadgeExternal = nullptr;
    PF_image* fRefBadgeOutdated = nullptr;
    PF_image* fMaskPlusIcon = nullptr;
    PF_image* fMaskMinusIcon = nullptr;
    PF_image* fMaskMaskedIcon = nullptr;
    PF_image* fMissingMediaBadge = nullptr;
    // The rows' missing-file marks and movie icons, looked up in the background.
    std::unique_ptr<LayerMediaFacts> fMediaFacts;
    static constexpr int kMediaFactsChanged = 14090;
    std::atomic<PF_Wnd*> fPostWindow{nullptr};  // where the answers are posted; null while detached
    std::recursive_mutex fPostLock;             // a post and the window's clearing, one at a time
    PF_image* fOrderingBadge = nullptr;
    PF_image* fOriginalLayerBadge = nullptr;
    PF_image* fTagsIcon = nullptr;
    PF_image* fWithTagsIcon = nullptr;
    PF_image* fCommentsIcon = nullptr;
    PF_image* fWithCommentsIcon = nullptr;
    std::array<PF_BaseImage, kTypeIconCount> fFaintTypeIcons;
    PF_BaseImage fBlankIcon;
    PF_Message fCellValue;  // refilled by every ObjectValueForColumnItem
    PF_String fTypeSelectName;  // refilled by every TypeSelectStringForItemInColumn

    // Alternative Name and Kind templates: owned.
    std::unique_ptr<PF_BaseWidget> fNameDimItalicTemplate;
    std::unique_ptr<PF_BaseWidget> fNameBoldTemplate;
    std::unique_ptr<PF_BaseWidget> fNameDimTemplate;
    std::unique_ptr<PF_BaseWidget> fKindDimItalicTemplate;
    std::unique_ptr<PF_BaseWidget> fKindBoldTemplate;
    std::unique_ptr<PF_BaseWidget> fKindDimTemplate;

    int fVisibilityDragValue = -1;
    int fVisibilityDragAnchor = 0;
    PF_Menu* fLayerOptionsMenu = nullptr;  // owned
    ZavoLayer* fContextLayer = nullptr;    // not owned
    // The switch whose children the last options menu listed, and its
    // document: a chosen child belongs to it, even when another layer is current.
    HeldLayer fMenuSwitch;
    ZavoDoc* fMenuSwitchDoc = nullptr;  // not owned
    // The comps the last options menu listed, with their ids, and their
    // document: an undo while the menu is up may take one away or bring one back.
    std::vector<std::pair<const LayerComp*, PF_String>> fMenuComps;
    ZavoDoc* fMenuCompsDoc = nullptr;  // not owned
    unsigned int fRenameTimer = 0;
    unsigned int fWindowRefreshTimer = 0;  // a refresh of the window's panels waits for it
    PF_PopupMenu* fFilterPopup = nullptr;  // children of the panel
    PF_PopupMenu* fLabelFilterPopup = nullptr;
    PF_PopupMenu* fVisibilityFilterPopup = nullptr;
    PF_PopupMenu* fTimelineVisibilityFilterPopup = nullptr;
    LayerFilterTerms fFilterTerms;
    // What one filter pass over the rows works out once, not once per row.
    bool fFilterPassOpen = false;
    std::unordered_map<const ZavoLayer*, bool> fGroupNameMatches;  // its own name or an enclosing group's
    std::unordered_set<std::string_view> fCompLayerUUIDs;           // of the layers in the matching comps
    PF_Menu* fColumnsMenu = nullptr;  // owned
    int fFilterPopupWidth = 70;
    PF_DragData fDragData;
    PF_BaseImage fHighlightIcon;
    int fHighlightRow = -1;
    std::vector<PF_Object*> fDragItems;  // the dragged layers, in selection order (not owned)
    bool fSyncingSelection = false;
    bool fReapplyingFilter = false;
    bool fContextLayerInSelection = false;
    std::unique_ptr<LayerPopup> fLayerPopup;     // made on first use
    std::unique_ptr<EditTagsPopup> fTagsPopup;  // made on first use
    std::unique_ptr<EditTagsPopup> fCommentsPopup;
    std::vector<PF_String> fSequenceFiles;
    std::unordered_map<std::string, int> fTextWidths;  // in the bold interface font
    const PF_Font* fMeasuredFont = nullptr;  // the files of the image sequence being made
    int fExpandCollapseDepth = 0;
    bool fRefreshPending = false;
};
