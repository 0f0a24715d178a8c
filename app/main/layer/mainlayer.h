#pragma once
#include "commandcontext.h"
#include "pf_layer.h"
#include "pf_path.h"
#include "pf_stopwatch.h"
#include "pf_string.h"
#include "pf_undoer.h"

#include <array>
#include <functional>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AudioRecordingWnd;
class BoneBindingNames;
class BoneLayer;
class ContentListing;
class ContentListingWorker;
class CtrlView;
class PF_AudioMixer;
class PF_BaseImage;
class PF_Graphics;
class PF_Path;
class PreviewRecorder;
struct PF_image;
class PF_Message;
class PF_Wnd;
class M_Mesh;
class M_Skeleton;
class MeshLayer;
class PF_Cursor;
class PF_StringList;
class ScriptInterface;
class ScriptManager;
class SwitchLayer;
class ZavoTimelinePanel;
class ZavoLayer;
struct PFDragItemInfo;
class StatusBar;
class MainLayerScriptShell;
class PF_Button;
class PF_CheckBox;
class PF_DockingView;
class PF_LayoutView;
class PF_Menu;
class PF_MenuBar;
class PF_PopupDialog;
class PF_StaticPicture;
class PF_TabView;
class PF_TextControl;
class PF_ToolBar;
class PF_View;
class ToolScript;
class ZavoDoc;
class ZavoPanel;
class ZavoView;
class PF_Dialog;
class ZavoWnd;

// The one permanent content layer of the main window: the menu bar, the top
// bar with the library button, the status bar, the bottom bar with the
// playback controls and the view settings, the three docking groups of the
// panels and the up to four canvas viewports of the current document. It is
// the first handler of every menu command: it keeps its own and passes every
// other identifier to its window. Main thread only.
class MainLayer : public PF_Layer {
public:
    static constexpr int kMaxViews = 4;
    static constexpr int kMaxDocumentEntries = 48;
    static constexpr int kFirstDocumentEntry = 21300;
    // The File menu's templates and the library's content files: the first
    // command plus the entry's index.
    static constexpr int kFirstTemplate = 21000;
    static constexpr int kTemplateCount = 200;
    static constexpr int kFirstLibraryFile = 11000;
    static constexpr int kLibraryFileCount = 9000;
    // Posted to the layer once the library's folder has been listed.
    static constexpr int kLibraryListed = 21299;

    // `rect`: the window's content rectangle, edges inclusive.
    explicit MainLayer(PF_Rect rect);
    ~MainLayer() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void UpdateMenus() override;

    // --- Docking and panel layout (mainlayer_docking.cpp) ---
    void AddChild(PF_View* view) override;
    void RemoveChild(PF_View* view) override;
    // Lays out the bars, the docked panels and the viewports; the argument is not used.
    void DockView(PF_DockingView* view) override;
    void UndockView(PF_DockingView* view) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    bool TabAdvance() override;
    // Scripts no longer reach this layer and its window.
    void ForgetScriptHandlers();

    // --- Background (mainlayer_background.cpp) ---
    void InitBackground() override;
    bool fDropHighlight = false;  // an acceptable drag hovers over the viewports

    // --- Menu bar (mainlayer_menubar.cpp) ---
    void SetupMenubar();
    // The menus SetupMenubar keeps pointers to.
    struct MenuBarParts {
        PF_Menu* fRecent = nullptr;
        PF_Menu* fView = nullptr;
        PF_Menu* fWindow = nullptr;
        PF_Menu* fTemplates = nullptr;
        PF_Menu* fLibrary = nullptr;
    };
    // The whole menu bar with every item and its command; the caller owns it.
    static PF_MenuBar* BuildMenuBar(MenuBarParts* parts);
    // Whether the developer's debug and test menus are on: the marker files,
    // looked for once per run.
    static bool IsDebugMode();
    static bool IsTestMode();
    // Forgets the answers, for tests that place marker files.
    static void ForgetModesForTesting();

    // --- Menus made from files (mainlayer_contentmenus.cpp) ---
    // The recent files from the preferences that still exist, then "Clear Menu".
    void UpdateRecentFilesMenu();
    // Refills the submenu with (number 1 to 25, file name) entries.
    static void FillRecentMenu(PF_Menu* recent, const std::vector<std::pair<int, PF_String>>& entries);
    void FillTemplateMenu(PF_Menu* menu);
    // Lists the library's folder on a worker; the menu shows a disabled
    // placeholder until the listing has come.
    void FillLibraryMenu(PF_Menu* menu);
    // Fills the library menu from the worker's listing, once it is ready.
    void TakeLibraryListing();
    // The content files of `folder` and its sub-folders, each registered
    // under its command kFirstLibraryFile + n.
    void BuildContentMenu(PF_Menu* menu, const char* folder);
    void FillContentMenu(PF_Menu* menu, const ContentListing& listing);

    // --- Current document and its entries (mainlayer_documents.cpp) ---
    void OnFileOpen(ZavoDoc* doc);
    void OnFileClose();
    void HandleDocumentAdded(ZavoDoc* doc, int number);
    void HandleDocumentRemoved(int index, int remaining);
    void RenameDocumentEntry(ZavoDoc* doc);
    void ListDocumentEntries();

    // --- Viewports and tools ---
    // --- Viewports and geometry (mainlayer_viewports.cpp) ---
    static constexpr int kMinViewportSize = 64;
    static constexpr int kSmallestPanel = 100;  // rows a dragged or stored panel edge leaves on its far side
    // Replaces the viewports by the layout (1 single, 2 side by side, 3
    // over-under, 4 four-way); `dormant` ones do not draw until the document
    // is shown; `keepViewSettings` passes tracing and stereo on by slot.
    void CreateViewports(int layout, bool dormant, bool keepViewSettings);
    int Layout() const { return fLayout; }
    static int ViewportCount(int layout);
    // The frames of a layout built afresh in the bounds.
    static std::array<PF_Rect, kMaxViews> LayoutFrames(int layout, PF_Rect bounds);
    // The rectangle the viewports share.
    PF_Rect ViewportBounds() const;
    // Places the dividers at the point (bit 1 the vertical one, 2 the horizontal one).
    void ResizeViewPorts(PF_Point divider, int which);
    // The divider that gives the first viewports these shares of the span the
    // viewports take beside the gaps, as their widths and heights give them.
    PF_Point DividerAt(float leftShare, float topShare) const;
    void HandleViewportResize();
    // One viewport fills the bounds; several keep their split.
    void FitViewportsToBounds();
    // The strip left of the right panel column that resizes it; off screen without panels.
    PF_Rect LayerResizeBounds() const;
    int MaxTimelineHeight() const;
    void RepositionPlaybackControls();
    void RefreshWhole();
    void SelectLayoutButton(int layout);
    void EnableViewControls(bool enable);
    virtual void ActivateTool(ToolScript* tool);
    void ActivateToolByName(const char* name);
    // A button pressed in the current viewport is still down: a drag runs.
    bool ViewHoldsMouse() const;
    void OnLayerChange();

    // --- Docking groups ---
    // The groups are "kDockingTabGroupName_ToolWnd", "..._StyleWnd" and
    // "..._LayerWnd"; any other name selects none.
    PF_TabView* DockingGroup(const char* groupName) const;
    // The panel comes to the front of the group it docks into.
    void ActivateDockingGroupTab(PF_DockingView* panel);
    void ActivateDockingGroupTab(const char* groupName, const PF_String& className);
    PF_View* ActiveViewForDockingGroup(const char* groupName) const;

    ZavoWnd* DocumentWindow() const;
    // Runs an editing dialog's modal `run` over the document, which no tab
    // may close meanwhile; its answer.
    int RunHoldingDocuments(const std::function<int()>& run);
    // A picture of the resources, loaded once; a plain square when missing.
    static const PF_image* ResourcePicture(const char* name);

    // --- Command dispatch (mainlayer_dispatch.cpp) ---
    // Hands a message the layer does not take to its window; dropped without one.
    void PassToWindow(PF_Message* message);

    // --- Menu scripts, tool buttons, tool messages, templates, library (mainlayer_scripts.cpp) ---
    void RunMenuScript(int index);
    void RunToolButton(int index);
    void SendToolMessage(int what);
    void OpenTemplate(int index);
    void ImportLibraryFile(int index);
    // The tools the ids from ToolWnd::kFirstToolCommand choose from: what the tools palette shows.
    const std::vector<ToolScript*>& RelevantTools() const;
    std::vector<PF_String> fTemplatePaths;  // command kFirstTemplate + i opens entry i
    std::vector<PF_String> fContentMenuPaths;  // command kFirstLibraryFile + i imports entry i
    PF_Menu* fLibraryMenu = nullptr;
    std::unique_ptr<ContentListingWorker> fLibraryLister;
    std::atomic<PF_Wnd*> fPostWindow{nullptr};  // where the lister posts; null while detached
    std::recursive_mutex fPostLock;             // a post and the window's clearing, one at a time

    // --- Window list, notifications and preferences (mainlayer_windowlist.cpp) ---
    static constexpr int kMaxListedWindows = 180;
    static constexpr int kFirstWindowEntry = 21800;
    void BringListedWindowToFront(int index);
    bool RunNotice(int what, PF_Message* message);
    void ListWindow(PF_Wnd* window);
    void UnlistWindow(PF_Wnd* window);
    void RetitleListedWindow(PF_Wnd* window);
    void RelayBoneGroupChange();
    void OpenPreferences(PF_Message* message);
    void RedrawListedWindows();
    void RedrawInInterfaceColours();
    // Runs the preferences dialog at the tab (-1: as it was) and answers its
    // end code; tests replace the dialog.
    virtual int RunPreferencesDialog(int tab);
    std::vector<PF_Wnd*> fWindowMenuWindows;  // not owned

    // --- Playback and time (mainlayer_playback.cpp) ---
    bool RunTimeCommand(int what, PF_Message* message, const CommandContext& context);
    // The timer's period: several ticks a frame while frames may be skipped.
    static float PlayTimerInterval(float fps, bool frameSkipping, bool recording);
    // A frame typed into a frame field, 0 to 1000000; 0 for what does not read.
    static int ReadFrameText(const char* text, bool smpte, const ZavoDoc* doc);
    int PlayStartFrame() const;
    int PlayEndFrame(const CommandContext& context) const;
    void TakePlayRange(const CommandContext& context);
    void StartPlayback(const CommandContext& context);
    void PlaybackTick(const CommandContext& context);
    bool NextClockFrame(const CommandContext& context, int cur, int* nextFrame);
    const AudioRecordingWnd* SyncedRecording() const;
    AudioRecordingWnd* PlayingTake() const;
    void StopPlayback();
    void FrameChanged();
    void RefreshControls();
    bool fPlaying = false;
    bool fStoppingPlayback = false;  // while the stop command runs
    unsigned int fPlayTimerID = 0;
    int fPlayFramesShown = 0;  // since the clock last (re)started
    int fLastFrameSeen = 0;
    int fPlayEndFrame = 1;
    int fActionPlayEnd = 1;
    bool fUsesPhysics = false;
    float fPlayRate = 24.0f;  // frames per second achieved
    PF_Stopwatch fPlayClock;
    float fPlayClockOrigin = 0.0f;  // seconds: clock time minus this, times the rate, is the frame

    // --- Preview recording (mainlayer_preview.cpp) ---
    void StartPreviewRecording();
    void CapturePreviewFrame();
    void EndPreviewRecording();
    void ShowPreviewFailure(const PF_String& reason);
    // The movie's size for a view of w by h at the backing scale: at most 720
    // high, both sides multiples of 8.
    static PF_Point PreviewMovieSize(int w, int h, int scale);
    // The movie's file in `folder`: numbered unless `overwrite`.
    static PF_String PreviewMoviePath(const PF_String& folder, const PF_String& docName, bool overwrite);
    // Opens the finished movie with the desktop's application; tests replace it.
    virtual void OpenPreviewMovie(const PF_String& path);
    // The view's pixels as last drawn; false when it has drawn none.
    virtual bool CaptureViewPixels(ZavoView* view, PF_BaseImage* capture);
    // Where preview movies go: the render cache, else the temporary folder.
    virtual PF_Path PreviewFolder() const;
    bool fRecordingPreview = false;
    int fPreviewReturnFrame = 0;
    bool fSavedFrameSkipping = false;
    PF_String fPreviewPath;
    std::unique_ptr<PreviewRecorder> fPreviewRecorder;

    // --- Soundtrack (mainlayer_soundtrack.cpp) ---
    // A sound file changed: the mixer plays nothing until it is filled again.
    void SilenceSoundtrackTracks();
    // Stops the output before an undo; makes an idle mixer when there is none.
    void StopSoundtrackOutput();
    // The tracks of the document's audible layers at the current frame.
    void UpdateSoundMixer();
    // Volumes, positions and start times for `frame`; true when a start moved.
    bool UpdateAudioLevels(int frame);
    // Sounds the click sample once and returns after it; then the soundtrack's
    // tracks are back in the mixer.
    void PlayClick();
    std::unique_ptr<PF_AudioMixer> fAudioMixer;
    std::unique_ptr<PF_AudioMixer> fSetAsideMixer;  // the mixer while the stop's refresh runs without sound

    // --- Menu key bindings, dock menu, scripts menu (mainlayer_menus.cpp) ---
    static constexpr int kFirstMenuScript = 3400;
    static constexpr int kMaxMenuScripts = 197;
    void UpdateMenuKeyBindings();
    void UpdateMenuKeyBindingsMenu(PF_Menu* menu);
    void RegisterMenuBindings();
    // The desktop has no list of recent documents for a program: nothing is
    // published, the recent-files menu is the only list.
    void UpdateDockMenu();
    static void BuildScriptMenu(PF_Menu* menu);

    // --- Tool activation (mainlayer_tools.cpp) ---
    void UpdateRelevantTools();
    void Disenable();
    void ShowFBFControls(bool show);
    void ReloadToolsAndBrushes();
    // Whether a text field of the layers panel has the keyboard.
    bool LayersPanelHasTextFocus() const;
    std::vector<ToolScript*> fRelevantTools;  // what the palette shows; not owned
    bool fRelevantToolsKnown = false;
    PF_String fPreviousToolName;
    bool fOptimizedForSWFShown = false;
    std::array<PF_View*, 4> fFBFControls{};  // children of the bottom bar while shown

    // --- Command handlers of the menus and bars ---
    // Each answers true when it handled the id; false sends it on to the
    // window. `context` is the current document's, built once per message.
    bool RunControlBarCommand(int32_t what, PF_Message* message, const CommandContext& context);
    bool RunEditCommand(int32_t what, PF_Message* message, const CommandContext& context);
    bool RunDrawCommand(int32_t what, PF_Message* message, const CommandContext& context);
    bool RunBoneCommand(int32_t what, PF_Message* message, const CommandContext& context);
    bool RunAnimationCommand(int32_t what, PF_Message* message, const CommandContext& context);
    bool RunViewCommand(int32_t what, PF_Message* message, const CommandContext& context);

    PF_MenuBar* fMenuBar = nullptr;  // not owned by the layer: released with it
    PF_Menu* fRecentMenu = nullptr;
    PF_Menu* fWindowMenu = nullptr;
    PF_Menu* fViewMenu = nullptr;
    PF_TabView* fToolGroupTabs = nullptr;  // children of the layer
    PF_TabView* fStyleGroupTabs = nullptr;
    PF_TabView* fLayerGroupTabs = nullptr;
    CtrlView* fTopBar = nullptr;
    PF_Button* fLibraryButton = nullptr;
    StatusBar* fStatusBar = nullptr;
    CtrlView* fBottomBar = nullptr;  // owned; a child only while the bar is shown
    // Whether the bottom bar is a child now: scripts may set the setting that
    // asks for it at any time, so the layout follows the layer, not the setting.
    bool BottomBarShown() const;
    PF_PopupDialog* fQualityButton = nullptr;
    PF_StaticPicture* fCurvesPicture = nullptr;
    PF_CheckBox* fShowCurvesCheck = nullptr;
    PF_ToolBar* fViewportBar = nullptr;
    PF_LayoutView* fPlaybackBar = nullptr;
    PF_TextControl* fFrameField = nullptr;
    PF_TextControl* fEndFrameField = nullptr;
    std::array<ZavoView*, kMaxViews> fViews{};  // children of the layer
    ZavoView* fCurView = nullptr;
    ZavoDoc* fDoc = nullptr;  // not owned
    ToolScript* fCurTool = nullptr;  // not owned
    int fLayout = 1;
    enum PlayButton { kPrevKeyButton, kRewindButton, kStepBackButton, kPlayButton, kStepForwardButton,
                      kJumpToEndButton, kNextKeyButton, kMuteButton, kPlayButtonCount };
    std::array<PF_Button*, kPlayButtonCount> fPlayButtons{};  // on the playback row

private:
    void BuildTopBar();
    void BuildStatusBar();
    void BuildBottomBar();
    void BuildPlaybackRow();
    void BindShortcutActions();
    void NameShortcutActions();
    void ObserveNotifications();
    void BuildDockingGroups();
    void RemoveViewports();
    bool ViewportsShowDocument() const;
    void MoveDividers(PF_Point divider, int which);
    // The entries' first position in the View menu and the document's place among them.
    int EntryPlace(int index) const;
    void AddEntryOfLastListedDocument(int first);
    bool RunCommand(int what, PF_Message* message, const CommandContext& context);
    bool RunTimeOrNotice(int what, PF_Message* message, const CommandContext& context);
    // --- Playback steps ---
    int DocumentEndFrame() const;
    void ForwardToTimeline(int what);
    void StopIfPlaying();
    void JumpTo(int frame);
    void RestartPlayClock(float origin);
    void JumpToEnd();
    void StepForward(int step);
    void StepBack(int step);
    void GoToTypedFrame();
    void SetTypedEndFrame();
    void KeyTrackingPointsAt(int frame);
    void ShowAnimatedStyleColours(ZavoWnd* window);
    void ScrubSound(int frame);
    void ShowFrame(int frame);
    void ShowPlayingControls(bool playing);
    // --- Docking steps ---
    // The views of the panels docked in this layer; null for a panel that is
    // missing or floats.
    struct DockedPanels {
        PF_View* tools = nullptr;
        PF_View* style = nullptr;
        PF_View* comps = nullptr;
        PF_View* actions = nullptr;
        PF_View* layers = nullptr;
        PF_View* timeline = nullptr;
        PF_View* keyframe = nullptr;
        PF_View* tabs = nullptr;
        ZavoPanel* keyframePanel = nullptr;  // also while it floats
    };
    DockedPanels FindDockedPanels() const;
    PF_TabView* GroupFor(const PF_View* view) const;
    void UpdateTabPositions();
    void KeepLayersColumnInReach(const DockedPanels& docked);
    int LayOutStyleColumn(const DockedPanels& docked, int top);
    int BarsFloor() const;
    int ColumnWidth(const DockedPanels& docked) const;
    void LayOutBottom(const DockedPanels& docked, int column);
    void FloatKeyframePanel(const DockedPanels& docked);
    int LayersColumnBottom(const DockedPanels& docked, int layerHeight) const;
    void FitToolColumn();
    // --- Background steps ---
    void DrawColumnDivider(PF_Graphics* g);
    void DrawViewportFrames(PF_Graphics* g);
    void DrawPanelSeparators(PF_Graphics* g);
    // --- Tool steps ---
    void BuildToolOptions();
    // Counts the builds of the options bar: a tool's script that activated a
    // tool meanwhile (a document it opened does) made the bar that stays.
    unsigned fToolOptionsBuilds = 0;
    unsigned fRelevantToolRounds = 0;  // the same for the workings-out of the relevant tools
    int ToolCommand(const ToolScript* tool) const;
    void AskWhetherCurvesHide(ScriptManager& scripts, ScriptInterface& context);
    void SelectPaletteTool(ToolScript* tool, int command);
    void RebuildPalette();
    void FitDockedPalette();
    void FitFloatingPalette(PF_DockingView& palette);
    void EnableDocumentControls();
    bool LayerWindowShowsAnotherLayer() const;
    void RebuildScriptsMenu();
    void FollowOpenGLSetting();
    void ShowToolDescription();
    void PlaceStatusBar();

    // ==== Commands, clipboards, input and menu state ====
public:
    // The drawing layer of the document: the active child of a switch layer
    // drawn frame by frame (the switch layer itself without one), else the
    // current layer; null without a document or a current layer.
    static ZavoLayer* DrawingLayerOf(ZavoDoc* doc);
    // The bone layer whose skeleton moves `layer`: the first bone or switch
    // layer with bones above it, when it is the direct parent or passes its
    // bones to grandchildren; a particle layer not fed by `layer` and a layer
    // bound to a bone end the search. Null when none.
    static BoneLayer* BindingBoneLayer(ZavoLayer* layer);
    // An audio layer, or an image layer whose movie has sound.
    static bool LayerHasSound(ZavoLayer* layer);

    // Runs the smart dial dialog for the bone and answers its end code (-1007 OK).
    virtual int RunSmartDialDialog(int bone);

    // --- Freeze and reset (mainlayer_freeze.cpp) ---
    // Key the current pose at the current layer frame; nothing at frame 0.
    void KeyframePoint(bool selectedOnly, bool visibleOnly);
    void KeyframeBone(bool selectedOnly, bool visibleOnly);
    void ResetBone(bool selectedOnly);

    // --- Clipboard queries and image paste (mainlayer_imagepaste.cpp) ---
    bool IsCopyable() const;
    bool IsPasteable() const;
    void _OnMessagePasteImage(PF_Message* message);
    // 0 done (also when the clipboard holds no image), -3 empty path, -4 no
    // document or window, -7 the file could not be written, -9 no image data.
    int NewImageLayerFromClipboard(const char* path, bool notifyLibrary, int pasteboard);

    // --- Input (mainlayer_input.cpp) ---
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnKeyUp(int key, unsigned int modifiers, int plainKey) override;
    // The window went to the back: a space bar held now is released where
    // the layer never hears it.
    void ForgetHeldSpaceBar();
    void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers) override;
    int DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;
    bool DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned flags) override;

    // Clipboards: JSON snapshots, empty until the first copy.
    PF_Undoer fPointClipboard;
    PF_Undoer fScriptPointClipboard;  // the scripts' private copy and paste
    PF_Undoer fBoneClipboard;
    PF_Undoer fLayerClipboard;
    PF_String fPointClipboardBoneLayer;  // the bone layer that bound the copied points
    std::vector<std::string> fPointClipboardBoneNames;  // that layer's bone names, by bone number
    bool fKeysOnClipboard = false;  // the last copy handed keys to the timeline
    // Deep frames marked for copying between layers.
    int fDeepFrameStart = 0;
    int fDeepFrameEnd = 0;
    PF_String fDeepFrameLayerUUID;
    int fDesignModeFrame = 0;  // the frame Design Mode left, 0 for none
    // Pointer and keys.
    bool fDividerDrag = false;
    int fDividerKind = 0;  // 1 between columns, 2 between rows, 4 timeline edge, 8 panel column edge
    PF_Point fLastMousePoint{0, 0};
    bool fSpaceDown = false;
    PF_Stopwatch fSpaceStopwatch;  // how long the space bar is held
    double fToolKeyTime = 0.0;  // seconds; 1 after a click while a tool key is held

    std::shared_ptr<PF_BaseImage> fPendingPasteImage;  // the picture a paste took, until it is written
    // While the save panel of a paste is up: where the user chose to write the
    // picture, kept until the panel has gone and the documents are let go.
    bool fPastePanelUp = false;
    std::optional<std::string> fChosenPastePath;
    std::unique_ptr<MainLayerScriptShell> fScriptShell;  // what scripts ask of the window

private:
    class MenuFlags;

    void RedrawViewports();
    // The editing dialogs of the Animation and Bone menus (mainlayer_animation.cpp).
    void AfterEditDialog();
    bool RunEditingDialog(PF_Dialog* dialog);  // true when it ended with OK
    void AfterKeysDialog(const ZavoDoc* edited);
    void TrackMotion(int kind);
    void MarkDocumentChanged();
    // The layers a layer command works on: the selection, else the current layer.
    std::vector<ZavoLayer*> TargetLayers();

    // Control bar and frame by frame (mainlayer_controlbar.cpp).
    void AdvanceByInterval();
    void MakeRoomAndSelect(SwitchLayer* layer, const char* name);
    void AnnounceNewFrame();
    void NewFrame(const CommandContext& context);
    void DuplicateFrame(const CommandContext& context);
    void DeleteFrame(const CommandContext& context);
    void SetIntervalFromField(PF_Message* message);
    void ShowCurvesFromCheckBox();
    void ResetTools(bool all);
    void SwitchBeginnerMode();

    // Edit (mainlayer_edit.cpp) and the clipboards (mainlayer_clipboard.cpp).
    void UndoOrRedo(bool redo);
    void NormalizeLayerScale(bool reset);
    void Select(int what, const CommandContext& context);
    void SelectAllInFocusedView();
    void LockCurrentLayer(bool locked, ZavoLayer* layer);
    void CutOrCopy(bool cut, PF_Message* message, const CommandContext& context);
    bool CopyPoints(const M_Mesh& mesh, bool alternate, ZavoLayer* drawingLayer);
    bool CopyBones(const M_Skeleton& skeleton, bool alternate);
    void Paste(int what, PF_Message* message, const CommandContext& context);
    void PastePoints(M_Mesh& mesh, bool alternate, bool abbreviated, ZavoLayer* drawingLayer);
    void RebindPastedPoints(M_Mesh& mesh, int firstPasted, BoneLayer* binder) const;
    void PasteBones(M_Skeleton& skeleton, bool alternate, bool abbreviated, ZavoLayer* layer);
    void AdoptChannelActions(ZavoLayer* layer);
    void CopyLayer(ZavoLayer* layer);
    void PasteLayer();
    void InsertPastedLayer(ZavoLayer* layer, const BoneBindingNames& bindings);
    void PasteLayerStyles(ZavoLayer* layer);

    // Draw (mainlayer_draw.cpp, mainlayer_trace.cpp).
    void EvaluateAndRedraw();
    void ToggleTriangulation(MeshLayer* layer);
    void FreezePoints(int what, PF_Message* message, ZavoLayer* layer);
    void ResetPoints(bool selectedOnly, M_Mesh* mesh, ZavoLayer* drawing);
    void RunDrawDialogCommand(int what, const CommandContext& context);
    void InsertTextCommand(const CommandContext& context);
    // The current viewport (else the viewports' area) in framework screen
    // coordinates; empty without a window.
    PF_Rect CanvasOnScreen() const;
    void TraceImageCommand(bool smartWarp, ZavoLayer* layer);

    // Bone (mainlayer_bone.cpp).
    void HideControlledBones(const CommandContext& context);
    void MakeSmartBoneDial(const CommandContext& context);
    void SetBoneVisibility(int what, const CommandContext& context);
    void FreezeOrResetBones(int what, PF_Message* message, ZavoLayer* layer);
    void EnableBoneGroups(bool enable, const CommandContext& context);

    // Animation (mainlayer_animation.cpp).
    int AskAboutSubLayers(int what, ZavoLayer* layer);
    void ToggleFrameSkipping();
    void ToggleMuteSoundtrack();
    void ChangeLayerKeys(int what, ZavoLayer* layer);
    void SetLayerStartTime(ZavoLayer* layer);
    void ClearDocumentAnimation(int what, ZavoLayer* layer);
    void UnMuteAllChannels();
    void MarkDeepFrames(int what, ZavoLayer* layer, ZavoTimelinePanel* timeline);
    void PasteDeepFrames(ZavoLayer* layer);
    void RefuseLongDeepFrameRange();
    void RestartMedia(int what, ZavoLayer* layer);

    // View (mainlayer_view.cpp).
    void Zoom(float factor);
    void Toggle3DAxes();
    void ToggleViewSetting(int what);
    void FlipQualityBit(int bit);
    void ReleaseDocumentTextures();
    void TogglePlayViewControls();
    void ShowBottomBar(bool show);
    void ToggleDesignMode();
    void ReturnToMainline();

    // Input (mainlayer_input.cpp).
    int DividerAt(PF_Point where) const;
    bool InTimelineStrip(PF_Point where) const;
    void ShowCursor(PF_Cursor* cursor);
    void DragTimelineEdge(int dy);
    void DragPanelColumnEdge(int dx);
    int PanelColumnLeftmost() const;
    bool InsertPoseForKey(int key);
    int HeardFrame() const;
    bool KeyGoesToFocusedView(int key, unsigned int modifiers, int plainKey);
    bool IsToolEnabled(ToolScript* tool);
    void SelectToolForKey(int key, unsigned int modifiers, double saved);
    void Deselect();
    void ResetCurrentView(unsigned int modifiers);
    bool RunFixedKey(int& key, unsigned int modifiers, int plainKey);
    bool StepWithArrow(bool forward, unsigned int modifiers);
    void ActivateNeighbourDocument(bool next);
    bool KeyToTool(int key, unsigned int modifiers);
    bool SendKeyToTool(int key, const char* text, unsigned int modifiers);
    void SpaceReleased(unsigned int modifiers);
    void EndSpaceHold();
    bool SpaceBindsPoints() const;
    void SetDropHighlight(bool on);
    bool DropFiles(PF_Point where);

    // Image paste (mainlayer_imagepaste.cpp).
    PF_String DefaultImageBaseName() const;
    PF_Path PastedImageFolder(const PF_String& location, bool* library);
    int PasteImageNamed(const PF_String& name, const PF_String& location);
    int PasteImageAskingTheName();
    int TakePendingImage(int pasteboard);
    int WritePendingImage(const char* path, bool notifyLibrary);
    int SaveAndImport(const char* path, PF_BaseImage* image, bool notifyLibrary);

    // Menu state (mainlayer_menustate.cpp).
    void UpdatePanelMarks(const MenuFlags& flags);
    void UpdateMenusWithoutDocument(const MenuFlags& flags);
    void UpdateDocumentMenus(const MenuFlags& flags);
    void UpdateMakerPages(const MenuFlags& flags);
    void UpdateFileMenu(const MenuFlags& flags);
    void UpdateEditMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts);
    void UpdateDrawMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts);
    void UpdateBoneMenu(const MenuFlags& flags, const CommandContext& context, ScriptInterface& counts);
    void UpdateAnimationMenu(const MenuFlags& flags, const CommandContext& context);
    void UpdateScriptsMenu(const MenuFlags& flags, ScriptInterface& context);
    void UpdateViewMenu(const MenuFlags& flags, const CommandContext& context);
};
