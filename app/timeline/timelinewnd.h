#pragma once
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_undoer.h"
#include "timelinecanvas.h"
#include "timelinechanneldata.h"
#include "timelinekeyglyphs.h"
#include "zavopanel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AnimChannel;
class AudioLayer;
class ExpandToolbarDlog;
class TimeLineToolbarDlog;
class TimeLineToolbarView;
class InterpSetting;
class MainLayer;
class PF_Button;
class PF_Menu;
class PF_Message;
class PF_Graphics;
class PF_ScrollBar;
class PF_ToolTip;
class ZavoDoc;
class ZavoLayer;
struct PF_Vector2;

// The timeline docking panel: one row per shown channel of the current layer
// (or of every layer listed on the timeline), drawn as keys over frames in
// three modes (1 channels, 2 motion graph, 3 sequencer), with the frame
// ruler, the marker row, the audio waveform and the current frame. It reads
// the model and draws into its layer's image at the window's backing scale;
// the document changes only through the document's own calls. Main thread.
class TimelineWnd : public PF_DockingView, public ZavoTimelinePanel {
public:
    static constexpr int kRowSpacing = 17;
    static constexpr int kChannelColorSlots = 250;
    // The last frame a press on the timeline picks, and how far past a frame
    // it goes to the per-frame array grows.
    static constexpr int kLastPickedFrame = 1000000;
    static constexpr int kWaveformMargin = 48;
    // Keys at or below this frame are placeholders: never drawn, never hit.
    static constexpr int kLowestShownFrame = -100000;

    // `owner` gets the panel's messages; `doc` may be null.
    TimelineWnd(PF_Wnd* owner, ZavoDoc* doc);
    ~TimelineWnd() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;

    // --- The document window's side (timelinewnd.cpp) ---
    void SetDoc(ZavoDoc* doc, bool resetPlayRange) override;
    void Refresh(int command) override;
    void Close() override;
    void DetachedFromWindow() override;
    PF_View* View() override { return this; }
    void AddKey(int channelID) override;
    bool IsKeyframePanelOpen() const override { return fKeyframePanel != nullptr; }
    ZavoPanel* KeyframePanel() override { return fKeyframePanel; }
    // The keyframe panel the window built for the timeline; it clears this as it closes.
    ZavoPanel* fKeyframePanel = nullptr;
    void HandleCommand(int what) override;
    void HandleKey(int key, unsigned int modifiers, int plainKey) override { OnKeyDown(key, modifiers, plainKey); }
    int CountSelectedKeys() const override;
    bool SelectedKeyRange(int* first, int* last) const override;
    bool HasKeysOnClipboard() const override { return !fKeyClipboard.isEmpty(); }
    void DeselectAllKeys() override;
    bool IsOptionsToolbarShown() const override { return !fCondensedToolbar; }
    void RevealFrame(int frame) override;
    bool IsDocked() const override { return DockedLayer() != nullptr; }
    bool IsPressed() const override { return fMouseDown; }
    int Height() const override { return PF_View::Height(); }
    using PF_View::Refresh;

    // --- Panel, geometry and scroll bars (timelinewnd.cpp) ---
    void InitBackground() override;
    void OnClose() override;
    void ViewDockStateWillChange() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void FixupScrollbars();
    void VisibleFrameRange(int* first, int* last);
    bool GetChannelColor(int row, rgb_color* color) const;
    PF_Rect KeyframeRect() const;
    int LabelWidth() const;
    // Frame under a point (panel coordinates), 0 .. 1000000.
    int PickFrame(PF_Point where);
    // Pixel scale of the window the panel is in (or of the drawing surface).
    int BackingScale() const;

    // A resource image of the panel, loaded once and recoloured in place with
    // the theme; null when it is missing (the panel then draws without it).
    // A tint recolours it towards that colour.
    const PF_image* Picture(const char* name, bool recolor, const rgb_color* tint = nullptr);
    // One of the panel's own images (the label column's, the sequencer's): a
    // missing one is announced and stands as the application's placeholder.
    const PF_image* PanelImage(const char* name, bool recolor);
    // Recolours the pictures after a change of theme.
    void FollowTheme();
    // A channel row's icon: recoloured like the interface's icons, and in the
    // key-selection colour for the rows of selected items.
    const PF_image* RowIcon(const ZavoLayerChannel& info);

    // --- Menus and shortcuts (timelinewnd_menus.cpp) ---
    void BuildMenus();
    void RegisterKeyBindings();
    void NameKeyBindings();
    void UnregisterKeyBindings();
    // The key context menu "Keyframes" with its "Interval" and "Label" submenus
    // (owned by it), and the channel menu, filled when it opens.
    std::unique_ptr<PF_Menu> fKeyMenu;
    PF_Menu* fIntervalMenu = nullptr;
    PF_Menu* fLabelMenu = nullptr;
    std::unique_ptr<PF_Menu> fChannelMenu;

    // --- Pointer press and picking (timelinewnd_press.cpp) ---
    // Index of the shown row under a point, or -1 (spacers, hidden rows).
    int PickChannel(PF_Point where);
    // Selects or deselects the row's key at `frame` (display frame) and the
    // keys of its sub-channels there; posts the selection change unless quiet.
    void SelectKey(int row, int frame, bool select, bool quiet);
    // Frames of a row in its channels: the display frame plus the row's
    // offset, which the document's own rows do not have.
    int RowOffset(int row) const;
    // A press with Meta counts as one with Option when the preference
    // "TimelineMetaIsOption" is on (window managers often take Alt-drags).
    static unsigned int PointerModifiers(unsigned int modifiers);
    static bool MetaIsOption();

    // The tip for a pointer resting at `where`: a row's name or its mute
    // button over the labels, a text key's text over the rows; empty for
    // none. `wrapWidth` gets the tip's wrap width (-1: no wrapping).
    std::string HoverText(PF_Point where, int* wrapWidth);

    // --- Moving and scaling keys (timelinewnd_movekeys.cpp) ---
    void MoveKeys(int start, int frame, float valueOffset, int mode);
    void ScaleKeys(int start, int current, int pivot, bool commit);
    ZavoLayer* GraphScaleLayer();
    void MakeKeyframesConsistent();
    // One undo step for the row owners (only those with a selected key).
    void PrepTimelineUndo(bool selectedOnly);
    void RecordTimelineUndo(const std::vector<ZavoLayer*>& layers);
    void JiggleLayerTime();
    static int Int32Comparator(const void* a, const void* b);

    // --- Key settings and queries (timelinewnd_settings.cpp) ---
    void SetInterp(int mode, float val1, float val2);
    void SetInterval(int interval);
    void SetStagger(bool stagger);
    void SetLabel(int value, bool asIndex);
    int SelectedKeysInterpType();
    int SelectedKeysIntervalValues();
    bool SelectedKeysStaggerValues();
    int SelectedKeysLabel();
    void SelectedKeysCycleValues(int& back, int& target);
    void SelectedKeysNoiseValues(float& amplitude, float& period);
    void SelectedKeysBounceValues(float& a, float& b);
    void SelectedKeysElasticValues(float& a, float& b);

    // --- Keyframe clipboard (timelinewnd_clipboard.cpp) ---
    void CopyKeys();
    void PasteKeys(bool relative);
    // One undo step for the row owners and every layer a paste writes into.
    void PrepPasteUndo(const std::vector<ZavoLayer*>& targets);
    // The snapshot, empty until the first copy; it never leaves the panel.
    PF_Undoer fKeyClipboard{PF_Undoer::Form::kCalls};
    int fCopyStartFrame = 1000000;

    // --- Row operations (timelinewnd_rowops.cpp) ---
    void ChannelRightClick(PF_Point where, int row);
    void MuteChannel(int row, bool mute);
    void DeleteSel();

    // --- Commands (timelinewnd_commands.cpp) and markers (timelinewnd_markers.cpp) ---
    void GoToKey(int what);
    void SelectAllKeys();
    // Marker channels (and rows gathering them) keep a key far before frame 0
    // that is never shown; selecting it would start a copy a million frames early.
    bool IsHiddenKey(int row, int frame) const;
    void SelectKeysToRight();
    void ZoomFrames(bool in);
    void AddKeyframeFromMenu();
    void GraphCommand(int what);
    void ChannelMenuCommand(int what);
    void CondenseToolbar(bool condense);
    void OpenToolbarPopup();
    // The options toolbar: a child while it is shown, else held by the panel
    // for the pop-up that shows it; the panel owns it either way.
    TimeLineToolbarView* fToolbarView = nullptr;
    std::unique_ptr<TimeLineToolbarDlog> fToolbarDlog;  // made on first use
    std::unique_ptr<ExpandToolbarDlog> fExpandDlog;     // made on first use
    std::unique_ptr<PF_ToolTip> fHoverTip;             // made on first use
    void EditMarker(PF_Message* message);
    // The row the key menu was opened on, found again by its layer, channel
    // and dimension after the rows were rebuilt; -1 when it is gone.
    int KeyMenuRow() const;
    int MenuRow() const;

    // --- Rows (timelinewnd_rows.cpp) ---
    void UpdatePalette(bool keepTitle);
    void ShowActionInTitle(const char* action);  // null: no action is edited
    bool IsChannelVisible(int row) const;
    void UpdateSelChannels();
    void UpdateChannel(int row, AnimChannel* channel);
    void ClipHoldDurations(int row);
    int RowCount() const { return static_cast<int>(fRows.size()); }
    TimelineChannelData* Row(int i) const { return fRows[static_cast<size_t>(i)].get(); }

    // --- Drawing (timelinewnd_draw.cpp, _channels, _graph, _sequencer, _keys) ---
    void DrawMe(bool quick);
    // Draws into `image` (panel size times `scale`) instead of the window:
    // for tools and tests. Null goes back to the window.
    void SetDrawingSurface(const PF_image* image, int scale);
    // Every drawing call is written to `log` while set (not owned).
    void SetDrawLog(std::vector<std::string>* log) { fDrawLog = log; }
    void DrawStandardMode(PF_image* image, bool quick);
    void DrawCurveMode(PF_image* image, bool quick);
    void DrawSeqLayer(TimelineCanvas& canvas, ZavoLayer* layer, PF_Point& cursor);
    ZavoLayer* PickSubLayer(PF_Point point, ZavoLayer* group, PF_Point* cursor);
    void GetHandleLocations(AnimChannel* channel, int frame, int timeOffset, int dim, const ZavoLayerChannel* info,
                            PF_Vector2* out);
    void DrawKeyHandles(TimelineCanvas& canvas, int x, int y, int row, int frame, int timeOffset,
                        AnimChannel* channel, int dim, int dimCount);
    // The key on `frame`, placed right of the frame before `first` (FrameX).
    void DrawKey(TimelineCanvas& canvas, int first, int y, int row, int frame, int timeOffset);

    // --- Current frame and small events (timelinewnd_frame.cpp) ---
    void SetFrame(int frame, bool playing);
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseWheel(float delta, PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseExitedWnd() override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;

    // --- Audio waveform (timelinewnd_waveform.cpp) ---
    void UpdateAudioWaveform();
    void UpdateAudioWaveform(AudioLayer* layer);

    // --- State (the names the drawing and event code share) ---
    ZavoDoc* fDoc = nullptr;  // not owned
    int fCurFrame = 0;
    int fPrevFrame = -1;
    int fEndFrame = 0;
    PF_Button* fExpanderButton = nullptr;  // children
    PF_ScrollBar* fHScroll = nullptr;
    PF_ScrollBar* fVScroll = nullptr;
    int fScrollbarSize = 16;
    int fToolbarHeight = 0;
    int fRulerHeight = 15;
    int fMarkerRowHeight = 16;
    int fRowHeight = 12;
    int fFrameWidth = 8;
    int fSeqRowHeight = 32;
    int fSeqRowCount = 0;
    int fMode = 1;
    int fGraphRow = -1;
    int fMenuRow = -1;
    bool fMultiLayer = false;
    struct ChannelColor {
        int channelID;
        rgb_color color;
    };
    ChannelColor fChannelColors[kChannelColorSlots];
    // Drag state: a press sets at most one gesture, the release ends it.
    bool fMouseDown = false;
    bool fRefreshPending = false;
    bool fScrubbing = false;
    bool fRubberBanding = false;
    bool fDraggingLayerTime = false;
    bool fDraggingOnion = false;
    bool fMovingKeys = false;
    bool fScalingKeys = false;
    bool fDraggingHold = false;
    bool fDraggingCycle = false;
    bool fCurveIsX = false;
    bool fCurveIsZ = false;
    bool fDraggingSeqLayer = false;
    bool fSeqUndoPending = false;
    bool fPanning = false;
    bool fGraphZoomDrag = false;
    bool fDraggingHandle = false;
    bool fHandleIsOut = false;
    bool fUndoPending = false;
    int fPressFrame = 0;
    int fMoveMode = 0;
    int fOnionSlot = 0;
    int fScalePivot = 0;
    int fScaleStart = 0;
    int fCycleFrame = 0;
    int fHandleKeyFrame = 0;
    int fHandleDim = 0;
    int fDragFrame = 0;
    PF_Point fPressPoint{0, 0};
    PF_Point fLastPoint{0, 0};
    float fGraphScaleAtPress = 1.0f;
    ZavoLayer* fDragLayer = nullptr;  // not owned
    // The key menu's target: the row, found again by these after a rebuild.
    int fKeyMenuRow = -1;
    int fKeyMenuFrame = 0;
    struct RowKey {
        const ZavoDoc* doc = nullptr;  // a copy of the document holds the same UUIDs
        PF_String layerUUID;
        int channelID = 0;
        int dimension = 0;
    };
    RowKey fKeyMenuTarget;
    RowKey fMenuTarget;
    // A marker edit asked for by a double click, run once the press is over.
    std::unique_ptr<PF_Message> fPendingMarker;
    int fVScrollPos = 0;
    int fHoverFrame = -1000;
    int fDragHoverFrame = -1000;
    int fContentHeight = 0;
    float fGraphScale = 6.0f;
    float fGraphCenter = 0.0f;
    float fWheelRest = 0.0f;  // touchpad steps not yet adding up to a wheel notch
    bool fCondensedToolbar = false;
    bool fHasWaveform = false;
    int fWaveformLen = 1024;
    std::vector<float> fWaveform;
    int fFirstVisible = 0;
    int fLastVisible = 0;
    PF_BaseImage fFrameColumnImage;
    TimelineCanvas::GradientStrip fRulerStrip;   // the ruler's and the marker row's
    TimelineCanvas::GradientStrip fMarkerStrip;  // shading, drawn once per size
    int fColumnFrame = -1;  // the frame whose column fFrameColumnImage holds
    std::vector<std::unique_ptr<TimelineChannelData>> fRows;
    // Shared resource images (not owned): the mute column, dimension marks,
    // expander, sequencer mover and layer type icons.
    const PF_image* fMuteOnImage = nullptr;
    const PF_image* fMuteOffImage = nullptr;
    const PF_image* fMutePartialImage = nullptr;
    const PF_image* fExpanderImage = nullptr;
    const PF_image* fSequenceMoverImage = nullptr;
    const PF_image* fDimensionImages[3] = {};
    // The sequencer's layer type icons: mesh, image, group, bone, switch,
    // frame-by-frame, particle, note, 3D, audio, patch and text.
    static constexpr int kLayerTypeImageCount = 12;
    static const char* const kLayerTypeImageNames[kLayerTypeImageCount];
    const PF_image* fLayerTypeImages[kLayerTypeImageCount] = {};

private:
    void ComputeGeometry();
    void PlaceChildren();
    void FillChannelColors();
    void LoadImages();
    // Grows the per-frame array to `length` entries, new ones 0, never past
    // the margin after the last frame a press can pick: a script may go to a
    // frame billions away, and the array holds one float per frame. True
    // when it grew.
    bool GrowWaveform(int64_t length);
    void SendToWindow(int what);
    // The main window's layer, whether the panel is docked in it or floats.
    MainLayer* MainWindowLayer() const;
    void RefreshPanel();
    RowKey KeyOfRow(int row) const;
    int FindRow(const RowKey& key, int hint) const;
    // Setting pieces (timelinewnd_settings.cpp).
    void EditSelectedSettings(const std::function<void(InterpSetting&)>& edit);
    void FinishKeyEdit(bool reevaluate);
    bool MeanParameters(int mode, const std::function<bool(const InterpSetting&)>& counts, double* val1,
                        double* val2, double* sum2);
    // Press pieces (timelinewnd_press.cpp).
    bool PressLabelColumn(PF_Point where, int button, bool doubleClick);
    void PressRuler(PF_Point where, int button, unsigned int modifiers);
    void PressOnionRow(PF_Point where);
    void PressRows(PF_Point where, int button, unsigned int modifiers, bool doubleClick);
    bool PressLayerHeader(PF_Point where);
    bool PressSequencer(PF_Point where);
    int HitKey(int row, int frame);
    bool HitGraphValue(PF_Point where, int frame);
    bool HitGraphHandle(PF_Point where);
    void AddKeysByDoubleClick(int row, int frame);
    void PressKey(PF_Point where, int row, int key, int button, unsigned int modifiers);
    void GatherScaleSnapshot(int grabbed);
    void OpenKeyMenu(PF_Point where, int row, int frame, bool onKey);
    void FinishScrubPress(PF_Point where);
    PF_Point WindowPoint(PF_Point where);
    // Drag pieces (timelinewnd_drag.cpp).
    void AbandonGesture();
    // Ends a press whose release the panel will not see: it changes windows.
    void EndHeldGesture();
    // Whether the dragged layer or a row's layer left the document.
    bool HoldsRemovedLayer() const;
    bool RowsHoldRemovedLayer() const;
    bool DropRowsOfRemovedLayers();
    void UpdateHoverFrames(PF_Point where);
    void ShowHoverTip(PF_Point where);
    void DragLayerTime(PF_Point where, ZavoLayer* layer);
    void DragOnion(PF_Point where);
    void DragGraphKeys(PF_Point where, unsigned int modifiers);
    void DragHandle(PF_Point where, unsigned int modifiers);
    void Pan(PF_Point where);
    void DragHolds(PF_Point where);
    void DragCycles(PF_Point where);
    void DragRubberBand(PF_Point where);
    void ReleaseRubberBand(PF_Point where);
    void ReleaseGraphRubberBand(PF_Point where);
    void ToggleKeysInRange(int row, int f1, int f2, float vLow, float vHigh, bool byValue);
    void TidyOnionSlots();
    void ScrollFrameIntoView(int frame);
    // The motion graph's vertical mapping of the rows area.
    void GraphGeometry(float* top, float* height, float* scale) const;
    // The rows area's height in pixels, at least 1: drags that divide by it
    // stay finite on a panel squeezed to nothing.
    int RowsAreaHeight() const;
    PF_Graphics* BeginPanelDrawing();
    void ShowOnScreen(PF_Rect r);
    // Rows of one layer, appended (timelinewnd_rows.cpp).
    void AddLayerRows(ZavoLayer* layer, bool editingAction);
    void FillVisibilityTrack(TimelineChannelData* row);
    void GatherRowKeys(TimelineChannelData* row, int rowIndex);
    std::vector<ZavoLayer*> TimelineLayers();
    // Drawing steps (timelinewnd_draw.cpp).
    void DrawRowBands(PF_Graphics* g, const PF_Rect& k);
    void DrawRuler(TimelineCanvas& canvas, const PF_Rect& ruler, int first, int last);
    void DrawMarkerRow(TimelineCanvas& canvas, const PF_Rect& ruler, int first, int last);
    void DrawRowsArea(TimelineCanvas& canvas, const PF_Rect& k, int first, int last);
    void DrawSecondsGrid(TimelineCanvas& canvas, const PF_Rect& k, int first, int last, rgb_color c);
    void DrawDocumentMarkers(TimelineCanvas& canvas, const PF_Rect& k, int last);
    void DrawLayerMarkers(TimelineCanvas& canvas, const PF_Rect& k, int last);
    void DrawMarkerLines(TimelineCanvas& canvas, const PF_Rect& k, int frame, int hold, int label);
    void SaveFrameColumn(PF_Graphics* g, const PF_Rect& k);
    void RestoreFrameColumn(PF_Graphics* g, const PF_Rect& k);
    void DrawLabelColumn(PF_Graphics* g, const PF_Rect& k);
    void DrawRows(PF_Graphics* g, const PF_Rect& k, bool quick);
    int TickX(int64_t frame) const { return LabelWidth() + FrameX(frame, fFirstVisible); }
    // Where `frame` lies right of the frame before `first`, in pixels, worked
    // out in 64 bits and held a little beyond any view: a key hundreds of
    // millions of frames away is past the int range.
    int FrameX(int64_t frame, int first) const;
    bool IsVisibleFrame(int frame) const { return frame >= fFirstVisible && frame <= fLastVisible; }
    // Channel mode pieces (timelinewnd_channels.cpp).
    void DrawRowBackground(TimelineCanvas& canvas, const TimelineChannelData& row, int y, int x0, int width,
                           int first, int last);
    void DrawLayerHeader(TimelineCanvas& canvas, TimelineChannelData& row, int y);
    // Key drawing pieces (timelinewnd_keys.cpp).
    void DrawCycleArrow(TimelineCanvas& canvas, int first, int y, int frame, int timeOffset, const InterpSetting& s);
    void DrawPoseBox(TimelineCanvas& canvas, int first, int y, int row, int frame, const InterpSetting& s);
    void DrawMarkerKeyText(TimelineCanvas& canvas, int first, int y, int row, int frame);
    void DrawDurationBar(TimelineCanvas& canvas, int x, int right, int y, const InterpSetting& s, bool selected);
    // Sequencer pieces (timelinewnd_sequencer.cpp).
    void DrawSeqBlock(TimelineCanvas& canvas, ZavoLayer* layer, PF_Rect r, int radius, int64_t phase);
    void DrawSeqBlocks(TimelineCanvas& canvas, ZavoLayer* layer, int top, int bottom, int radius);
    void DrawSwitchSpans(TimelineCanvas& canvas, ZavoLayer* layer, int top, int bottom, int radius);
    void DrawSeqWaveform(TimelineCanvas& canvas, AudioLayer* layer, int top, int bottom);
    // Motion graph pieces (timelinewnd_graph.cpp).
    void DrawGraphGrid(TimelineCanvas& canvas, int width, float middle, float scale);
    void DrawGraphRow(TimelineCanvas& canvas, int row, float middle, float scale);
    float GraphValueY(float value, float middle, float scale) const;
    float RowValueForGraph(int row, float value) const;

    TimelineKeyGlyphs fGlyphs;
    const PF_image* fSurface = nullptr;  // drawing surface instead of the window; not owned
    int fSurfaceScale = 1;
    std::unique_ptr<PF_Graphics> fSurfaceGraphics;
    std::vector<std::string>* fDrawLog = nullptr;  // not owned
    bool fRebuilding = false;
    // A loaded picture and what it was loaded as, to recolour it in place
    // (buttons and members point at it) when the theme changes.
    struct CachedPicture {
        std::unique_ptr<PF_BaseImage> image;
        std::string name;
        bool recolor = false;
        bool tinted = false;
        rgb_color tint{};
    };
    std::map<std::string, CachedPicture> fPictures;
    rgb_color fPictureText{}, fPictureHighlight{};  // the theme colours the pictures are in
};
