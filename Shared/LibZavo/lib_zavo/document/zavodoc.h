#pragma once

#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "layertreeindex.h"
#include "pf_documentformat.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_vector2.h"
#include "pf_vector3.h"
#include "zavodocpathresolver.h"
#include "zavoexportsettings.h"
#include "zavoexporttype.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class GroupLayer;
class LayerComp;
class M_Mesh;
class M_Shape;
class M_Style;
class PF_BaseImage;
class PF_DocumentWrapper;
class PF_Error;
class PF_IoStream;
class PF_Matrix;
class PF_SecureAccess;
class PF_StringList;
class PF_UndoJSONAdapter;
class AnimChannel;
class ChannelRestorePoint;
class AudioLayer;
class ZavoActionDocument;
class ZavoDocReader;
class ZavoDocWriter;
class ZavoLayer;
class ZavoView;
struct ZavoRenderStyle;

// One reference of the document to an external action file. The document owns
// its records by value; a copy of the document copies them.
struct ActionExternalRef {
    PF_String fActionName;
    PF_Path fActionFile;
    PF_String fLayerUUID;   // the layer that uses the action
    int64_t fModTime = 0;   // modification time of the action file, seconds
};

// One undo step: the layers it covers and the snapshot taken before the edit.
struct UndoState {
    static constexpr int kMaxLayers = 256;
    std::array<PF_String, kMaxLayers> fLayerUUIDs;  // an empty string marks a free slot
    PF_String fSelLayerUUID;                        // the current layer when the step was taken
    bool fWithoutChildren = false;                  // the snapshot leaves out the children of groups
    // Whether the timeline's keys, rather than points or bones, were the
    // selection the edit commands act on; a restore swaps it with the present one.
    bool fKeysWereActiveSelection = false;
    std::unique_ptr<PF_UndoJSONAdapter> fState;     // null until the step holds a snapshot
    PF_String fName;
    double fTime = 0.0;     // milliseconds
    uint64_t fGesture = 0;  // the user gesture the step holds whole; 0 for none

    UndoState();
    ~UndoState();
};

// One live-preview snapshot.
struct PreviewState {
    PF_String fLayerUUID;
    PF_String fSelLayerUUID;
    std::unique_ptr<PF_UndoJSONAdapter> fState;
    // The channels edits remembered since the preview began (see
    // ZavoDoc::PreviewChannels); made on first use and kept for reuse.
    std::unique_ptr<ChannelRestorePoint> fChannels;
    // False once the remembered channels may be gone: a snapshot was read back
    // or an undo step recorded while the preview was open.
    bool fChannelsValid = false;

    PreviewState();
    ~PreviewState();
};

// Entry names of the compressed container.
struct ZavoDocInfo {
    PF_String fProjectName{"Project"};
    PF_String fProjectExt{".zavoproj"};
    PF_String fAltProjectExt{".orviaproj"};
    PF_String fPreviewName{"preview"};
    PF_String fPreviewExt{".jpg"};
};

// What the document window stores of its viewports.
struct DocumentViewState {
    static constexpr int kViewports = 4;
    int fViewportSetting = 0;
    bool fGridOn = false;
    int fGridStyle = 0;
    int fGridSize = 20;
    bool fGridSnappingOn = false;
    bool fShowOutputOnly = false;
    bool fShowVideoSafeZones = false;
    bool fShowRuleOfThirds = false;
    float fViewPortLeftWidthPct = 0.0f;
    float fViewPortTopWidthPct = 0.0f;
    std::array<float, kViewports> fZoom{};
    std::array<PF_Vector2, kViewports> fViewOffset{};
    std::array<float, kViewports> fRotation{};
    std::array<bool, kViewports> fStereo{};
    std::array<bool, kViewports> fEnableOutsideView{};
    std::array<float, kViewports> fOutsideViewPitch{};
    std::array<float, kViewports> fOutsideViewYaw{};
    std::array<float, kViewports> fOutsideViewRadius{};
    std::array<PF_Vector3, kViewports> fOutsideViewAttn{};
    int fPlayStart = -1;  // -1: no mark
    int fPlayEnd = -1;
    PF_String fCurrentLayer;  // the UUID of the current layer; empty: none kept
};

// The animation document: the project settings, the layer tree under its root
// group, styles, layer comps, camera, timeline markers, metadata and action
// references, and what the editor keeps per open document (current frame and
// layer, selection caches, drawing order, view state, undo and preview
// snapshots, path sources).
//
// A document has no lock: it belongs to one thread at a time. A worker that
// needs it while the user edits works on a copy.
class ZavoDoc {
public:
    static constexpr float kDefaultCameraDistance = 3.7320509f;  // 1 / tan 15 degrees
    static constexpr int kUndoLevels = 32;
    static constexpr int kViewports = DocumentViewState::kViewports;
    static constexpr int kOnionFrames = 8;
    static constexpr int kOnionUnset = -100000;  // an onion frame at or below it is not set
    static constexpr int kMarkerHiddenFrame = -1000000;
    // The farthest frame from frame 0 that renders and bakes reach, as the export
    // windows offer: walking to a key at the end of the int range takes days.
    static constexpr int kFarthestBakedFrame = 1000000;
    static constexpr int kLegacyVersion = 56;
    static constexpr int kJSONVersion = 1040;

    // While non-zero, temporary copies are being made: bone groups post no
    // active-bone notification. A plain counter, raised and lowered by the
    // code that makes the copy.
    static int suppressNotifications;

    ZavoDoc();
    // A copy of `src`, keeping its document UUID; with `withLayers` the layers
    // are cloned too, keeping their UUIDs. Name, path, frame, undo history and
    // view links are those of a new document.
    ZavoDoc(const ZavoDoc& src, bool withLayers);
    // Reads a legacy text document from the stream. A failure sets fLoadError
    // and leaves its message in the stream's error text; nothing is thrown. The
    // flag is not used.
    ZavoDoc(PF_IoStream* stream, bool unused);
    virtual ~ZavoDoc();
    ZavoDoc(const ZavoDoc&) = delete;
    // Notes that scripts were handed this document; it cuts them loose from
    // itself and its members when it dies. Copies start unmarked.
    void MarkHandedToScripts() { fHandedToScripts.store(true, std::memory_order_release); }
    ZavoDoc& operator=(const ZavoDoc&) = delete;

    // Reads a legacy text document file; false with fLoadError set. The path
    // becomes the document's.
    [[nodiscard]] bool Load(const char* path, PF_String* error);

    // Top-level layers.
    int CountLayers() const;
    // A top-level layer's index, -1 for any other layer.
    int LayerID(const ZavoLayer* layer) const;
    // Whether the layer (or a layer with the UUID) is in the layer tree.
    bool IsLayerValid(const ZavoLayer* layer) const;
    bool IsLayerValid(const char* uuid) const;
    // A copy of the layer beside it, renamed as the next of its number (or
    // with " 2"), made the current layer and evaluated; owned by the document.
    // Null, with a console error, when the copy would take the document past
    // the layers a file of it may hold.
    ZavoLayer* DuplicateLayer(ZavoLayer* layer);
    // A layer with the layers inside it: how many, and how deep they nest (1
    // for a layer without children). Walks the tree without recursion.
    struct LayerTreeShape {
        size_t count = 0;
        size_t height = 0;
    };
    static LayerTreeShape MeasureLayerTree(const ZavoLayer& layer);
    // 1 for a top-level layer, one more in each group.
    static size_t LevelOf(const ZavoLayer& layer);
    // Whether `added` more layers, whose top stands at `level`, nesting
    // `height` levels from there, keep the document within what its readers
    // open. A move adds no layers, only nesting.
    bool HasRoomForLayers(size_t added, size_t height, size_t level) const;
    // As HasRoomForLayers, for scripts: false comes with a console error
    // naming `function`.
    bool MayTakeLayers(size_t added, size_t height, size_t level, const char* function) const;
    // Why a reader would refuse a file of the document as it stands: too many
    // layers, layers or metadata nested too deep, a frame size or rate out of
    // range. Empty when a file of it, legacy text or not, would open again.
    PF_String ReasonAFileWouldNotReopen(bool legacyText = false) const;
    // From the list that the last CountSelectedLayers(null) built: the entry
    // at the index while it holds two or more layers (null for one no longer
    // in the document), else the current layer.
    ZavoLayer* GetSelectedLayer(int index) const;
    // Whether GetSelectedLayer looks its layer up in the tree: the list holds
    // a group's layers, or the tree changed since it was counted.
    bool SelectedLayersNeedLookUp() const;
    // Keys over every layer and the camera (see ZavoLayer::ClearAnimation).
    void ClearAnimation(int frame, bool before);
    void DeleteKeysAtFrame(int frame);
    // The unit vector the camera looks along, from its pan and tilt.
    PF_Vector3 GetCameraDirection() const;
    void SetShape(int width, int height)
    {
        fWidth = width;
        fHeight = height;
    }
    M_Style* StyleByID(int i) const { return i >= 0 && i < CountStyles() ? Style(i) : nullptr; }
    LayerComp* GetLayerComp(int i) const { return i >= 0 && i < CountLayerComps() ? Comp(i) : nullptr; }
    // A new comp of that name in the name-ordered list; posts
    // ZavoMessageId::kLayerCompsChanged. Null
    // for a null or empty name.
    LayerComp* AddLayerCompWithName(const char* name);
    // Deletes the comp and posts ZavoMessageId::kLayerCompsChanged, so that panels drop it too.
    void DeleteLayerComp(int i);
    void SortLayerComps();
    // A top-level layer; null and a console line for an index out of range.
    ZavoLayer* Layer(int i) const;
    void AddLayer(ZavoLayer* layer);  // takes ownership; appended as the last top-level layer
    GroupLayer* Root() const { return fRoot.get(); }

    // Project settings. The setters store what they get without marking the
    // document changed; a rate that cannot divide keeps the old one.
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    float AspectRatio() const { return static_cast<float>(fWidth) / static_cast<float>(fHeight); }
    int StartFrame() const { return fStartFrame; }
    void SetStartFrame(int frame) { fStartFrame = frame; }
    // The last frame of the playback range; the animation's duration when the
    // stored value is 0 or less.
    int EndFrame();
    void SetEndFrame(int frame) { fEndFrame = frame; }
    float Fps() const { return fFps; }
    // Keeps the old rate for 0, negative, infinite or NaN rates.
    void SetFps(float fps);
    rgb_color BackCol() const { return fBackCol; }
    void SetBackCol(rgb_color color) { fBackCol = color; }
    int NoiseGrain() const { return fNoiseGrain; }
    void SetNoiseGrain(int grain) { fNoiseGrain = grain; }
    bool Allow3D() const { return true; }
    void SetAllow3D(bool) { fAllow3D = true; }
    float StereoSeparation() const { return fStereoSeparation; }
    void SetStereoSeparation(float separation) { fStereoSeparation = separation; }
    ZavoRenderStyle* GlobalRenderStyle() const { return fGlobalRenderStyle.get(); }
    PF_Message& Metadata() { return fMetadata; }
    const PF_String& UserComments() const { return fUserComments; }
    // Trimmed of ASCII white space; commas become blanks (", " one blank).
    void SetUserComments(const char* text);
    const PF_String& UserTags() const { return fUserTags; }
    void SetUserTags(const char* tags);  // trimmed of ASCII white space
    const PF_Path& Path() const { return fPath; }
    void SetPath(const char* path) { fPath = PF_Path(path); }
    const PF_String& Name() const { return fName; }
    void SetName(const char* name) { fName = name; }
    const PF_String& CurrentDocAction() const { return fCurrentDocAction; }
    void SetCurrentDocAction(const char* name) { fCurrentDocAction = name; }
    int CountStyles() const { return static_cast<int>(fStyles.size()); }
    M_Style* Style(int i) const { return fStyles[i].get(); }
    void AddStyle(M_Style* style);  // takes ownership
    // Takes back a style that RemoveScriptStyle detached from the whole document;
    // false, changing nothing, for any other style (one another owner holds).
    bool AdoptDetachedStyle(M_Style* style);
    int CountLayerComps() const { return static_cast<int>(fLayerComps.size()); }
    LayerComp* Comp(int i) const { return fLayerComps[i].get(); }
    void AddLayerComp(LayerComp* comp);  // takes ownership
    // Marks unsaved changes and stamps the time of the change.
    void SetDirty();

    // Styles and layer comps.
    // The first style with the UUID `key`, else the first with that name; null when none.
    M_Style* Style(const char* key) const;
    // Takes the style out of the document (null layer) and clears its uses in the
    // subtree of `layer` (every layer when null); the caller owns the style then.
    // True when the document held the style and gave it away.
    bool RemoveStyle(M_Style* style, ZavoLayer* layer);
    // RemoveStyle for a script, which holds on to what it took out and may
    // give it back through AdoptDetachedStyle.
    void RemoveScriptStyle(M_Style* style, ZavoLayer* layer);
    // Rewrites the style keys equal to `oldKey` (null `newKey`: empty keys) in the
    // subtree, or the whole document; the style's own name is the caller's.
    void RenameStyle(const char* oldKey, const char* newKey, ZavoLayer* layer);
    // The swatch picture the style panel shows for the document: a file name
    // of the swatch folders, or the full path of a custom picture; empty: none.
    const PF_String& SwatchName() const { return fSwatchName; }
    void SetSwatchName(const char* name) { fSwatchName = name ? name : ""; }
    // Whether a shape in the subtree (the document when null) refers to the style
    // (to any style when null).
    bool IsStyleUsed(M_Style* style, ZavoLayer* layer);
    // Whether the mesh is the shape mesh of one of the document's layers.
    bool HoldsMesh(const M_Mesh* mesh) const;
    // Makes a shape of this document inherit this document's styles only: a
    // link to another document's style goes to the style of its UUID, else of
    // its name, here; with neither the link and its key are cleared.
    void AdoptStyleLinks(M_Shape* shape) const;
    // Binds shapes' style keys to the style objects (keys by name become UUIDs);
    // with `convertOldWidths` point widths of older documents become relative to
    // their shapes' line widths; with `restoreSelection` the style panel's
    // selection and the new-shape templates are bound again.
    void RelinkStyles(ZavoLayer* layer, bool convertOldWidths, bool restoreSelection);
    // RelinkStyles for a script, with the selection bound again: a layer of
    // another document keeps its links, which would outlive this document.
    void RelinkScriptStyles(ZavoLayer* layer);
    // Order of comps by name, for sorting and sorted insertion over LayerComp**.
    static int CompareLayerCompNames(const void* a, const void* b);
    // Appends the UUIDs of the layer's descendants (each child's own before it)
    // and then the layer's own.
    static void GetLayerIDsLayer(ZavoLayer* layer, std::vector<PF_String>* ids);
    // Removes from every comp the UUIDs of layers no longer in the document.
    void CleanLayerComps();
    // Shows, hides or puts on the timeline the layer and its descendants by
    // their membership of the comp (modes 0 to 5); the second form applies it
    // to every top-level layer.
    static void ApplyLayerComp(LayerComp* comp, int mode, ZavoLayer* layer);
    void ApplyLayerComp(LayerComp* comp, int mode);

    // Frame evaluation, drawing order and camera.
    int CurrentFrame() const { return fFrame; }
    // Evaluates the camera, the styles and the top-level layers the editor
    // needs at `frame`, re-sorts the drawing order and, with `notify`, tells
    // the windows when the frame changed.
    void SetCurFrame(int frame, bool notify, handleMuted muted);
    // Whether a frame may show something else when the document was not
    // evaluated at every frame before it (ZavoLayer::DependsOnEarlierFrames).
    bool DependsOnEarlierFrames() const;
    // The particle records an evaluation of a frame steps, in all layers.
    long long SimulatedParticles() const;
    // While held, evaluating a frame shows it as its keys give it: physics
    // worlds and dynamic bones stay where the last evaluation put them, and
    // the next evaluation after the hold goes on from there. For looks at
    // other frames (onion skins) that must not walk the simulation there and back.
    void HoldSimulation(bool hold) { fSimulationHeld = hold; }
    bool SimulationHeld() const { return fSimulationHeld; }
    void Refresh();
    // After an edit of `layer`'s binding or of the pose of the bones around it:
    // the outermost bone layer holding it (or being it) evaluates the current
    // frame again, so that bound drawings follow at once instead of keeping
    // what the frame's evaluation gave them.
    void ReevaluateRig(ZavoLayer* layer);
    void DepthSort();
    void FullDepthSort();
    // Null: the whole document and every group-like layer in it.
    void FullDepthSortAllGroups(GroupLayer* group);
    int CountSortedLayers() const { return static_cast<int>(fSortedLayers.size()); }
    ZavoLayer* SortedLayer(int i) const { return fSortedLayers[i]; }
    // The eye and unit view direction the depth sorts use: the outside view's
    // orbit when it is on, else the camera.
    void DepthEye(PF_Vector3* eye, PF_Vector3* direction) const;
    // Multiplies `m` by the camera's view-projection at `frame`.
    void GetCameraMatrix(int frame, PF_Matrix* m);
    void EnableOutsideView(bool on);
    // The current viewport's outside view, or the identity while it is off.
    void GetOutsideViewMatrix(PF_Matrix* m) const;
    bool IsOutsideViewEnabled() const { return fOutsideViewEnabled[fCurViewport]; }

    // Lookup.
    // The root or the first layer of the tree with that UUID; null when none.
    // The flag has no effect.
    ZavoLayer* LayerByUUID(const char* uuid, bool unused = true) const;
    // The first top-level layer with that name; a null name matches an empty one.
    ZavoLayer* LayerByName(const char* name) const;
    // Depth-first running ids, a group before its children; the root is -100,
    // a layer not in the tree -1. Constant time while the tree is as it was at
    // the last numbering (SetCurFrame, NumberLayers), a walk of the tree after
    // a change; safe from several reading threads.
    int LayerAbsoluteID(const ZavoLayer* layer) const;
    ZavoLayer* LayerByAbsoluteID(int id) const;
    // Numbers the tree as it is now, for an edit that asks after many layers.
    void NumberLayers();

    // Selection.
    ZavoLayer* SelLayer() const { return fSelLayer; }
    void SetSelLayer(ZavoLayer* layer, bool multiple, bool toggle);
    void ClearSecondarySelection(GroupLayer* group);
    int CountSelectedLayers(GroupLayer* group);
    ZavoLayer* SelectedLayer(int i) const { return fSelectedLayers[i]; }
    int CountTimelineLayers(GroupLayer* group);
    ZavoLayer* TimelineLayer(int i) const { return fTimelineLayers[i]; }

    // Gathering (a null group clears the list and starts at the top).
    void GatherVideoLayers(std::vector<ZavoLayer*>& list, GroupLayer* group);
    void Gather3DLayers(std::vector<ZavoLayer*>& list, GroupLayer* group);
    void GatherImageLayers(std::vector<ZavoLayer*>& list, GroupLayer* group);
    // Vector layers whose filled shapes, at least one, all have 3 or 4 points.
    void GatherSmartWarpLayers(std::vector<ZavoLayer*>& list, GroupLayer* group);
    int CountMovies(GroupLayer* group);
    // Layers that carry sound: audio layers, and image layers whose movie has
    // sound. Which levels count follows fAudioGatherMode.
    void GatherAudioLayers(std::vector<ZavoLayer*>& list, GroupLayer* group);

    // The sound of every audio layer from `startFrame` to one frame past
    // `endFrame`, mixed into a stereo file at `path`: `format` is a libsndfile
    // format (0 is 16-bit WAV; kSoundtrackWAV and kSoundtrackOggVorbis are the
    // ones the program writes), `sampleRate` the output rate. A WAV mix past the
    // format's 4 GB is written as RF64 instead. The file is written beside the
    // target and replaces it only when complete; false when there is no sound
    // layer, the range holds no sample or the file could not be written, and
    // then an existing file at `path` is left as it was. Only a file that could
    // not be written gives the error record (owned by the caller) when asked.
    static constexpr int kSoundtrackWAV = 0x10002;
    static constexpr int kSoundtrackOggVorbis = 0x200060;
    // A `cancel` flag set meanwhile ends the mix as soon as it is seen: false,
    // without an error record, and the file as it was.
    [[nodiscard]] bool ExportSoundtrack(const char* path, int startFrame, int endFrame, int format, int sampleRate,
                                        PF_Error** error = nullptr, const std::atomic<bool>* cancel = nullptr);
    // Tests lower the size above which a WAV soundtrack becomes RF64; 0 restores
    // the format's own limit.
    static void SetSoundtrackWAVLimitForTesting(int64_t bytes);
    // Whether a group-like layer at or below `group` simulates physics: at any
    // key of its switch for a negative frame, else at its own frame. Groups on
    // baked physics do not count themselves.
    bool UsesPhysics(int frame, GroupLayer* group);
    // Sets baked physics on every group-like layer at or below `group`.
    void UseBakedPhysics(bool use, GroupLayer* group);
    // One undo step for the motion that playing records into the layers of
    // every group that simulates at some frame (each such group whole); false,
    // and no step, when no group simulates.
    bool PrepPhysicsRecordingUndo();
    bool UsesKarvex(GroupLayer*) const { return false; }

    // Time.
    int AnimDuration();
    // Non-drop-frame time code at the document's rate.
    void FrameToSMPTE(int frame, PF_String& out) const;
    // -1 when the text holds no number.
    void SMPTEToFrame(const char* text, int& frame) const;

    // Baking, at the current frame. Recording (`record` true) keeps in a temporary
    // action of each channel the live value that procedural influences left there,
    // wherever it differs from the keys or the keys interpolate in a way plain keys
    // cannot reproduce; merging (false) turns those values into step keys of the
    // edited channel and drops the temporary actions. Group-like layers go on to
    // their children after their own channels.
    void BakeLayerAnimation(bool record, ZavoLayer* layer);
    // Bakes every top-level layer over frames 1 to `duration` (at most
    // kFarthestBakedFrame) of the timeline the document and its layers have
    // current, and ends at frame 0. Nothing is recorded for a duration below 1.
    // `proceed`, when given, is asked with each frame before it is baked; false
    // stops there, and only the frames baked so far are merged. Meant for private
    // copies: it announces no frame change, and the added keys are the copy's.
    void BakeTimeline(int duration, const std::function<bool(int frame)>& proceed = {});

    // User text of every layer.
    void StripUserTags();
    void StripUserComments();

    // Outline import: the paths of an Illustrator-era PostScript file (Illustrator
    // 8 and earlier, EPS) go into the current vector layer (or the active child
    // of a frame-by-frame switch layer), or into a new vector layer named after
    // the file, inserted above the current layer. `fillColour` (may be null)
    // colours the new shapes; `fit` scales and centres every point of the layer
    // into the square -1..1; `progress` (may be null) ends with (true, 1), or
    // (true, 0) when the file cannot be opened. Without `allowLarge` the reader
    // stops at 10000 points. An import that adds no point changes nothing. The
    // reader flag has no use in this reader; callers pass it as they always did.
    void ImportIllustrator(const char* path, bool newLayer, rgb_color* fillColour, bool readerFlag, bool fit,
                           void (*progress)(bool done, float fraction), bool allowLarge);


    // ---- Storage: media gathering, thumbnails, legacy writing, load, save, undo. ----

    // Copies the media of every top-level layer and of the styles' effects into
    // `folder`, leaving files in the `keepFolders` (may be null; empty entries are
    // ignored) where they are. The styles' effects always rename on conflict.
    // False when a file could not be copied: its user keeps the outside path and
    // UngatheredFiles() names it until the next gather.
    bool GatherMediaFiles(const char* folder, const std::vector<PF_String>* keepFolders, bool renameOnConflict);
    // Called by a layer or effect whose copy of `source` failed during a gather.
    void NoteUngatheredFile(const char* source);
    const std::vector<PF_String>& UngatheredFiles() const { return fUngatheredFiles; }
    // The file name under which `source` is gathered into `folder`: the name it
    // got earlier in this gather, else its own name, made free with "_" and a
    // number when asked. Two different sources never get one name. The pair is recorded.
    void MakeUniqueGatheredName(const char* source, const char* folder, PF_String& name, bool renameOnConflict);
    // The bill of materials: the brushes, fonts, files and documents the document uses.
    PF_String GetBillOfMaterialsString();
    // Tells the notification centre that a layer's media file was replaced.
    void MediaPathChanged(const char* originalPath, const char* newPath);
    // Every file the document uses, each once: the layers' media at any depth,
    // then the action files its layers took actions from.
    void GetAllMediaUsed(PF_StringList* list);
    // Gives back the GPU textures of every layer, at any depth, and the brush
    // textures of the document's styles (main thread, the canvas's context current).
    void ReleaseGPUTextures();
    // Refreshes what the layers take from outside files, at any depth; with `full`
    // every file is read again and the action references are reloaded too. True
    // when a layer changed.
    bool UpdateExternalDependencies(bool full);
    // Writes `image` stretched to the document frame's proportions as the file at
    // `path` (a JPEG for ".jpg"), its longer side between `smallest` and `largest`.
    // 0, or the image writer's error code; -5 when there is nothing to write.
    int WriteThumbnail(const char* path, PF_BaseImage* image, int smallest, int largest, int, int);
    // The thumbnail JPEG as padded standard base64; empty without an image or
    // without layers. An image the JPEG writer cannot take is replaced by a render
    // of the current frame.
    PF_String EncodeThumbnailAsBase64(PF_BaseImage* image);

    // What the JSON reading of a document throws besides the reader's own faults.
    struct VersionMismatch {
        int fFound;
        int fExpected;
    };
    struct MajorVersionMismatch : VersionMismatch {};
    struct InvalidDocument {
        PF_String fText;
    };
    // Opens a document file into this new document: legacy text for the legacy
    // extensions (any letter case; `legacyFlag` drops a stored thumbnail), else a
    // zip container or bare project JSON. `tolerateNewer` accepts a "version"
    // above the newest known. False with the error record (owned by the caller)
    // when asked; what was read before a failure stays.
    [[nodiscard]] bool Load(const char* path, bool legacyFlag, bool tolerateNewer, PF_Error** error);
    // Reads the document level from parsed JSON. Failures throw the reader's
    // exceptions or those above.
    void Load(ZavoDocReader& reader, bool tolerateNewer);
    // Reads only the header and the styles of a document file into this new
    // document, for listing them: no layer is built, so no layer script runs.
    // Legacy text documents, which keep styles between their layers, are
    // refused. False with the error record (owned by the caller) when asked.
    [[nodiscard]] bool LoadStyles(const char* path, bool tolerateNewer, PF_Error** error);

    // The undoable document sections of every undo snapshot: the frame size,
    // range, rate and background, the metadata, camera and markers, layer comps,
    // action file references and styles. Loading replaces the comps, the
    // references and, unless kept, the styles.
    void SaveDocUndoableProperties(ZavoDocWriter& writer);
    void LoadDocUndoableProperties(const ZavoDocReader& reader, bool keepStyles);

    // Undo: up to 32 steps, each a snapshot of the layers an edit is about to
    // change (null: the whole tree) and of the undoable document sections.
    // Repeated steps of one named edit within 250 ms are one step.
    // While an UndoGesture is alive, a document's first step holds the whole tree
    // and every later step of it joins that one.
    void PrepUndo(const char* name, ZavoLayer* layer, bool withoutChildren);
    void PrepMultiUndo(const std::vector<ZavoLayer*>& layers, bool withoutChildren);  // more than 256: the whole tree
    void PrepMultiUndo(bool withoutChildren);  // the selected layers
    // As PrepUndo and PrepMultiUndo, for edits that renew no change stamps (those of
    // scripts): the named layers, with their children unless the step goes without
    // them, are written afresh at the next step instead of handing over their records.
    void PrepScriptUndo(const char* name, ZavoLayer* layer, bool withoutChildren);
    void PrepScriptMultiUndo(bool withoutChildren);
    // One user gesture (a drop, an import of several files, a pasted picture) is
    // one undo step in each document it edits, however many edits and questions
    // it takes. Gestures nest and belong to no document, so a document closed or
    // brought forward meanwhile leaves nothing open.
    class UndoGesture {
    public:
        UndoGesture();
        ~UndoGesture();
        UndoGesture(const UndoGesture&) = delete;
        UndoGesture& operator=(const UndoGesture&) = delete;
    };
    void Undo();
    void Redo();
    bool IsUndoable() const;
    bool IsRedoable() const;
    // Live previews nest: each Begin is matched by one Cancel or Convert.
    void BeginPreviewingChanges(ZavoLayer* layer);
    void CancelPreview(bool keepStyles);
    void ConvertPreviewToUndo();
    // A preview is open: the layers show changes that are not yet the document's.
    bool IsPreviewingChanges() const { return fPreviewTop >= 0; }
    // For a preview that redoes one edit on every change of its controls: the
    // edit remembers in the top preview's record the channels it changes, and
    // RevertPreviewChannels puts them back in memory, keeping the preview open,
    // instead of a Cancel and a new Begin that read and write the snapshot.
    // Null, and false without reverting anything, when no preview is open or
    // its record may point to channels that are gone (a snapshot was read back
    // or an undo step recorded since it began): the caller then cancels and
    // begins anew.
    ChannelRestorePoint* PreviewChannels();
    bool RevertPreviewChannels();

    // Saving. To a path: through "saving_<UUID>.temp" beside the target, renamed
    // over it only when complete; legacy text for the legacy extensions, else the
    // format's container. 0, or an error code; a failure keeps the old file. A
    // document a reader would refuse (see ReasonAFileWouldNotReopen) is not
    // written at all: kErrWouldNotReopen, with the reason.
    static constexpr int kErrWouldNotReopen = -8;
    int Save(const char* path, PF_DocumentFormatType format, const char* comment, bool withThumbnail,
             PF_BaseImage* image, int version, bool pretty, bool unused);
    // What a save to a path writes besides the document, by name:
    // `Save(path, format, {.comment = "Autosave"})`.
    struct SaveOptions {
        const char* comment = nullptr;   // the header's "comment"
        bool withThumbnail = false;      // a preview entry and a "thumbnail" key
        PF_BaseImage* image = nullptr;   // the preview's picture
        int version = 0;                 // an older JSON or legacy version; 0 the current ones
        bool pretty = false;             // indented JSON text over compact text
    };
    int Save(const char* path, PF_DocumentFormatType format, const SaveOptions& options);
    // As above; a failure also stores a record whose reason gives the system's cause.
    int Save(const char* path, PF_DocumentFormatType format, const SaveOptions& options, PF_Error** error);
    // To the document's own path, the same way, in the current versions.
    int Save(const char* comment, bool withThumbnail, PF_BaseImage* image, int format, PF_DocumentFormatType unused,
             bool unused2);
    // The whole JSON project document; a writer without path gets no thumbnail.
    // A version from 1 to 1039 is written as the header's version.
    void SaveToWriter(ZavoDocWriter& writer, const char* comment, bool withThumbnail, PF_BaseImage* image,
                      int version);
    // The legacy text document in a version from 1 to 56 (others give 56); write
    // failures show only in the stream.
    void SaveToStream(PF_IoStream* stream, const char* comment, bool withThumbnail, PF_BaseImage* image,
                      int version);

    // Interchange exports. Writes the document in `type` into a stream the
    // caller opened (and closes): the format's document-level beginning, every
    // visible, not edit-only top-level layer that supports the type, the end.
    // A null `options` is an empty message. Failed writes stay in the stream.
    // HTML5 mixes its sound files into a folder beside the script and leaves
    // a looped background sound with its loop key.
    void Export(PF_IoStream* stream, ZavoExportType type, PF_Message* options);

    // Action references, in the order they were added. A `modified` of 0 stores now.
    void AddActionReference(const char* path, const char* name, const char* layerUUID, double modified);
    // Removes the first reference of that name; its path, empty when there was none.
    PF_Path DeleteActionReference(const char* name);
    // Rebuilds the reference's action in its layer from the action file; nothing
    // happens when the layer or a readable file is missing.
    void ActionModifiedAtPath(const ActionExternalRef& reference);
    // The two halves of that: the file read (on any thread; false when it cannot
    // be), and its action rebuilt in the reference's layer, if it is still there.
    static bool ReadActionFile(const char* path, ZavoActionDocument* action);
    void TakeChangedAction(const ActionExternalRef& reference, ZavoActionDocument& action);

    // Identity, file and status.
    PF_String fDocUUID;
    PF_String fName;
    PF_Path fPath;
    std::unique_ptr<PF_SecureAccess> fSecureAccess;
    PF_String fCreatedDate;
    PF_String fModifiedDate;
    // An autosave copy: the path of the document it was taken from, written
    // into its header ("autosaved_from") and read back for recovery. Empty
    // for every other document; copies do not take it.
    PF_Path fAutosavedFrom;
    int fLegacyVersion = kLegacyVersion;  // version of the legacy text last read
    int fVersion = kJSONVersion;          // JSON document version last read
    int fMajorVersion = 1;
    int fRevVersion = 0;
    bool fDirty = false;
    // A script's Quit took the changes off unasked; the main window gives them
    // back when the quit is refused.
    bool fChangesDroppedByQuit = false;
    double fModTime = 0.0;  // seconds
    int fSaveTime = 0;      // whole seconds the last save took
    bool fLoading = false;
    bool fLoadError = false;
    bool fConvertedOnOpen = false;
    ZavoDocInfo fDocInfo;

    // Project data.
    int fWidth = 872;
    int fHeight = 486;
    int fStartFrame = 1;
    int fEndFrame = 240;
    float fFps = 24.0f;
    rgb_color fBackCol = {255, 255, 255, 255};
    int fNoiseGrain = 0;
    int fPixelation = 0;
    bool fAntialiasing = true;
    bool fAllow3D = true;
    bool fDepthSort = false;
    bool fDistanceSort = false;
    bool fDepthOfField = false;
    float fFocusDistance = 2.0f;
    float fFocusRange = 1.0f;
    float fFocusBlur = 2.0f / 81.0f;
    int fStereoMode = 0;
    float fStereoSeparation = -1.0f;
    bool fExtraSWFFrame = false;
    std::unique_ptr<ZavoRenderStyle> fGlobalRenderStyle;
    PF_String fColorPalette;
    PF_Path fSoundtrack;

    // Content.
    std::vector<std::unique_ptr<M_Style>> fStyles;
    std::vector<std::unique_ptr<LayerComp>> fLayerComps;  // sorted by name after loading
    std::unordered_set<M_Style*> fDetachedStyles;  // given to a script by RemoveScriptStyle; not owned
    std::vector<ActionExternalRef> fActionRefs;
    PF_Message fMetadata;
    PF_String fUserComments;
    PF_String fUserTags;
    PF_String fCurrentDocAction;  // the action being edited; empty for the main timeline

    // Animated values.
    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;     // the field of view is (pi/3) / zoom
    AnimVal fCameraRoll;     // radians
    AnimVec2 fCameraPanTilt; // radians: x tilts about X, y pans about Y
    AnimString fTimelineMarkers;

    // Onion skins.
    bool fOnionsEnabled = false;
    bool fOnionsFilled = true;
    bool fOnionsColored = true;
    bool fOnionsRelative = true;
    bool fOnionsSelLayer = true;
    bool fOnionsBehind = true;
    std::array<int, kOnionFrames> fOnionFrames;

    // Frame, selection and drawing state.
    int fFrame = 0;
    ZavoLayer* fSelLayer = nullptr;               // not owned
    std::vector<ZavoLayer*> fSelectedLayers;      // refilled by CountSelectedLayers
    uint64_t fSelectedLayersGeneration = 0;       // the tree's when the whole list was counted; 0 unknown
    std::vector<ZavoLayer*> fTimelineLayers;      // refilled by CountTimelineLayers
    std::vector<ZavoLayer*> fSortedLayers;        // top-level drawing order, back to front
    PF_String fSelStyleUUID;
    PF_String fSwatchName;
    int fStereoEye = 0;  // 0 none, 1 or 2 the eye being drawn
    bool fPlaying = false;
    float fPlaybackFps = -1.0f;  // -1 until measured
    // Bone dynamics may run here (while Enable Bone Dynamics is on); the timeline
    // holds them off while it re-evaluates its layers during a drag.
    std::atomic<bool> fEnableBoneDynamics{true};
    std::atomic<bool> fSimulationHeld{false};  // set on the main thread, read by renders too; not copied
    PF_String fCurrentTool;      // name of the current tool
    bool fRenderMutedChannels = false;
    // Which sound layers GatherAudioLayers finds: 0 all, 1 only those inside
    // groups, 2 only the top-level ones. Not 0 only while the HTML5 export mixes.
    int fAudioGatherMode = 0;
    bool fSuppressPatchRefresh = false;

    // View state, filled by the document window.
    bool fHasViewState = false;
    DocumentViewState fViewState;

    // Live views (not owned) and the outside views of the four viewports.
    ZavoView* fCurView = nullptr;
    int fCurViewport = 0;
    std::array<ZavoView*, kViewports> fViewportViews{};
    std::array<bool, kViewports> fOutsideViewEnabled{};
    std::array<float, kViewports> fOutsideViewPitch{};   // radians
    std::array<float, kViewports> fOutsideViewYaw{};     // radians
    std::array<float, kViewports> fOutsideViewRadius{};  // scene units
    std::array<PF_Vector3, kViewports> fOutsideViewTarget{};

    // Undo and previews.
    int fUndoCount = 0;
    std::array<UndoState, kUndoLevels> fUndoStates;
    std::unique_ptr<PF_UndoJSONAdapter> fSpareState;
    bool fSpareWithoutChildren = false;
    bool fRestoringState = false;       // a snapshot is being restored
    int fPreviewTop = -1;               // -1: no preview
    std::array<PreviewState, kUndoLevels> fPreviews;
    bool fSuppressLayerScripts = false; // set while saving or cancelling a preview

    // Path sources for file references.
    ZavoDocPathResolver fPathSources;
    // The levels of layers above this document's own when it was read as the
    // source of a referenced layer: its layers count from the referencing one
    // down, so a chain of documents referring to each other stays within the
    // nesting bound as a whole.
    size_t fLevelsAbove = 0;
    std::atomic<bool> fHandedToScripts{false};

    // The settings of this document's last export, from the default render
    // options at first. Neither stored in the document file nor copied with the
    // document: the export-settings database keeps them by document path.
    ZavoExportSettings fExportSettings;

private:
    void CommonInitialization();
    void CopySettings(const ZavoDoc& src);
    // Scripts holding messages nested in the metadata let go of them before
    // the metadata is replaced or destroyed.
    void CutScriptsLooseFromMetadata() const;
    // The saved preview is written anew each time; a script's message stored
    // under its key goes the same way, and scripts let go of it first.
    void RemoveThumbnailFromMetadata();
    void CopyLayers(const ZavoDoc& src);
    // Points the copied shapes at this document's copies of the source's styles.
    void TakeOverStyleLinks(const std::unordered_map<const M_Style*, M_Style*>& copies, ZavoLayer* layer);
    void ChooseCurrentLayerAfterCopy(const ZavoDoc& src);
    bool IsInTree(const ZavoLayer* layer) const;
    void EvaluateStyles(int frame, handleMuted muted);
    void RelinkShapeStyles(M_Shape* shape, bool rewriteKeys) const;
    bool EvaluatesAtFrame(ZavoLayer* layer) const;
    bool GatheredNameTaken(const PF_String& name) const;
    float FrameAspect() const;  // width / height
    // Renders the current frame, its longer side `size` pixels, into the picture
    // file at `path`; false when nothing was written.
    bool WriteRenderedThumbnail(const char* path, int size);
    PF_String StyleBasePath(const PF_Path& streamPath) const;
    void WriteProjectData(ZavoDocWriter& writer, bool whole) const;
    void ReadProjectData(const ZavoDocReader& reader, bool whole);
    // Sizes and rates that divisions and image allocations can live with.
    bool HasValidFrame() const;
    std::array<std::pair<const char*, AnimChannel*>, 5> AnimatedValues();
    void WriteAnimatedValues(ZavoDocWriter& writer);
    void ReadAnimatedValues(const ZavoDocReader& reader);
    void WriteLayerComps(ZavoDocWriter& writer) const;
    void ReadLayerComps(const ZavoDocReader& reader);
    void WriteStyles(ZavoDocWriter& writer);
    void ReadStyles(const ZavoDocReader& reader);
    void LoadLegacyFile(const char* path, bool removeThumbnail, PF_Error** error);
    void LoadJSONFile(const char* path, bool tolerateNewer, PF_Error** error);
    // Opens the container (or bare project JSON) into the wrapper and parses it
    // into the reader, which reads from the wrapper's bytes.
    bool ParseJSONFile(const char* path, PF_DocumentWrapper& wrapper, ZavoDocReader& reader, PF_Error** error);
    void ReadHeader(ZavoDocReader& reader, bool tolerateNewer);
    std::array<std::pair<const char*, bool*>, 6> OnionFlags();
    void ReadOnionSkins(const ZavoDocReader& reader);
    void ReadLayers(const ZavoDocReader& reader);
    void ReadActionReferences(const ZavoDocReader& reader);
    void ReadActionReferenceList(const ZavoDocReader& reader);
    void ReadViewState(const ZavoDocReader& reader);
    void ChooseCurrentLayer(int index);
    void CleanAndSortLayerComps();
    UndoState& NewStep();
    bool JoinsOpenGesture() const;
    void RecordStep(const char* name, ZavoLayer* layer, bool withoutChildren);
    void WriteStep(UndoState& step);
    void WriteSnapshot(PF_UndoJSONAdapter& snapshot, const PF_String* uuids, int count, bool withoutChildren);
    void ReadSnapshot(PF_UndoJSONAdapter& snapshot, const PF_String* uuids, int count, bool withoutChildren,
                      bool keepStyles);
    void Restore(UndoState& step);
    void SelectAfterRestore(const PF_String& uuid);
    void RememberSelectedStyle();
    void ForgetPreviewChannels();
    int WriteJSONFile(const char* path, bool compressed, int projectType, const char* comment, bool withThumbnail,
                      PF_BaseImage* image, int version, bool pretty, PF_Error** error);
    int WriteLegacyFile(const char* path, const char* comment, bool withThumbnail, PF_BaseImage* image,
                        int version, PF_Error** error);
    void WriteHeader(ZavoDocWriter& writer, const char* comment, int version);
    void WriteOnionSkins(ZavoDocWriter& writer);
    void WriteActionReferences(ZavoDocWriter& writer, bool stampNow);
    void WriteViewState(ZavoDocWriter& writer) const;
    void WriteLegacyHeader(PF_IoStream* stream, const char* comment, int version);
    void WriteLegacyStaticValues(PF_IoStream* stream, int version);
    void WriteLegacyStylesAndComps(PF_IoStream* stream, int version);
    void WriteLegacyAnimatedValues(PF_IoStream* stream, int version);
    void AddSoundtrackLayer(const PF_Path& path);
    bool ReadLegacyDocumentValue(PF_IoStream* stream, const char* keyword, int* selected);
    bool ReadLegacyStyle(PF_IoStream* stream);
    bool ReadLegacyLayerComp(PF_IoStream* stream);
    bool FinishLegacyLoad(PF_IoStream* stream, int selected);
    void LoadFromStream(PF_IoStream* stream);
    bool ReadVersion(PF_IoStream* stream, bool* seen);
    bool ReadLayer(PF_IoStream* stream);

    // Parts of Export (zavodoc_export.cpp, zavodoc_html5.cpp).
    void ExportLayers(PF_IoStream* stream, ZavoExportType type, PF_Message& options);
    void ExportPOVRayHeader(PF_IoStream* stream);
    void ExportSVGHeader(PF_IoStream* stream);
    // The FBX scene, written by the FBX writer itself; false when no file was written.
    bool ExportFBX(PF_IoStream* stream, PF_Message& options);
    void ExportHTML5(PF_IoStream* stream, PF_Message& options);
    // The members of the mixed sound files, each file written beside the script.
    void ExportHTML5Sound(PF_IoStream* stream, PF_Message& options);
    void SetExportLoop(AudioLayer& layer);

    std::unique_ptr<GroupLayer> fRoot;  // top-level layers are its children
    LayerTreeIndex fLayerIndex;         // the absolute ids below fRoot
    std::vector<std::pair<PF_String, PF_String>> fGatheredFiles;  // source path, gathered name
    std::vector<PF_String> fUngatheredFiles;  // sources whose copy failed in the last gather
};

// The style selected in the style panel, or null; the document clears it before a
// restore and finds it again by UUID. Main thread only.
extern M_Style* gSelectedStyle;
