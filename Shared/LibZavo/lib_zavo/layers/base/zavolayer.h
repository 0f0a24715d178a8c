#pragma once

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "layerundorecord.h"
#include "pf_baseimage.h"
#include "pf_bbox.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_object.h"
#include "pf_path.h"
#include "pf_rect.h"
#include "pf_string.h"
#include "pf_vector2.h"
#include "pf_vector3.h"
#include "zavoexporttype.h"
#include "zavolayerchannel.h"
#include "zavolayerref.h"
#include "zavophysicsoptions.h"
#include "zavosubframevalues.h"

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
#include <vector>

class BoneLayer;
class ChannelRestorePoint;
class GroupLayer;
class M_Curve;
class M_Skeleton;
class PF_IoStream;
class PF_SecureAccess;
class PF_StringList;
class PF_TextureObject;
class SwitchLayer;
class XGraphics;
class ZavoDoc;
class ZavoDocReader;
class ZavoDocWriter;
class ZavoPhysicsBody;
class ZavoPhysicsJoint;
class ZavoRenderOptions;
class ZavoScriptHost;

// How the canvas asks a layer to draw (DrawMe): 0 below the current layer, 1
// the current layer, 2 only the current layer's branch, 3 above the current
// layer, 4 a reference image, 5 as for a render (render-only layers show,
// edit-only ones do not), 8 onion skin of all layers, 9 onion skin of the
// current layer only.
using ZavoLayerDrawMode = int;
// The pass that draws only the current layer's branch, where layers draw their overlays.
inline constexpr ZavoLayerDrawMode kOverlayMode = 2;
// The canvas's interaction state during a redraw: 0 idle, 1 the user is
// interacting, 2 the animation is playing. Layers draw faster when it is not 0.
using ZavoDrawStatus = int;

// Layer kinds (LayerType), as the script interface publishes them.
enum ZavoLayerType : int {
    LT_UNKNOWN = 0, LT_VECTOR, LT_IMAGE, LT_GROUP, LT_BONE, LT_SWITCH, LT_PARTICLE,
    LT_NOTE, LT_3D, LT_AUDIO, LT_PATCH, LT_TEXT,
};
// Blend modes (fBlendMode).
enum ZavoBlendMode : int {
    BM_NORMAL = 0, BM_MULTIPLY, BM_SCREEN, BM_OVERLAY, BM_ADD, BM_DIFFERENCE, BM_HUE,
    BM_SATURATION, BM_COLOR, BM_LUMINOSITY, BM_SOFT_LIGHT, BM_COLOR_DODGE,
};
// Masking modes (fMasking).
enum ZavoMaskingMode : int {
    MM_MASKED = 0, MM_NOTMASKED, MM_ADD_MASK, MM_SUB_MASK, MM_ADD_MASK_INVIS,
    MM_SUB_MASK_INVIS, MM_CLEAR_ADD_MASK, MM_CLEAR_ADD_MASK_INVIS,
};
// Face-camera modes (fFaceCameraMode).
enum ZavoFaceCameraMode : int {
    FC_NONE = 0, FC_CAMERA_X, FC_CAMERA_Y, FC_CAMERA_Z, FC_CAMERA_FREE, FC_PLANE_X,
    FC_PLANE_Y, FC_PLANE_Z, FC_PLANE_FREE,
};
// Display-quality bits (fQualityFlags).
enum ZavoQualityFlag : int {
    LDQ_WIREFRAME = 2, LDQ_FILLS = 4, LDQ_OUTLINES = 8, LDQ_IMAGES = 16, LDQ_IMAGES_HQ = 32,
    LDQ_MASKING = 64, LDQ_TRANSPARENCY = 128, LDQ_ANTIALIASING = 256, LDQ_BRUSHES = 512,
    LDQ_SHAPE_EFFECTS = 1024, LDQ_LABELS = 2048, LDQ_GRAY_UNSELECTED = 4096,
};

// The document whose layers a legacy writer or a duplication is working on;
// vector layers turn layer pointers into absolute ids through it. Null otherwise.
// One per thread: an autosave on a worker and a save on another thread each see
// their own document.
extern thread_local ZavoDoc* gFileSaveDoc;

// The common part of every layer of a document: identity, place in the layer
// tree, the animated transform and layer-effect channels, display and render
// flags, physics options, path following, references, actions and the run-time
// caches of drawing and physics. Every layer class derives from it.
//
// Not synchronised: a layer is read and evaluated by one thread at a time. Render
// threads each work on their own copy of the document.
class ZavoLayer : public PF_Object {
public:
    static constexpr int kMaxActionPoses = 128;
    static constexpr int kMarkerDefaultFrame = -1000000;
    static constexpr int kNumBaseChannels = 32;

    ZavoLayer();
    ~ZavoLayer() override;
    ZavoLayer& operator=(const ZavoLayer&) = delete;

    // A new layer of the class for a legacy type number (LT_IMAGE to LT_TEXT);
    // 0, 1 and any number without a class of its own make a vector layer. Never
    // null; the caller owns the layer.
    static ZavoLayer* CreateLayer(int type);
    // The blend mode for a PSD layer's four-character blend key; BM_NORMAL when unknown.
    static int PSDToZavoBlendMode(const PF_String& key);
    // A new random UUID: upper-case 8-4-4-4-12 hexadecimal text.
    static PF_String NewUUID();

    // Identity (PF_Object).
    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    virtual ZavoLayer* Clone() const;  // a copy of the same class; owned by the caller
    virtual int LayerType() const { return LT_UNKNOWN; }
    bool IsGroupType() const { return LayerType() >= LT_GROUP && LayerType() <= LT_PARTICLE; }

    // Legacy text: the block loop and the shared keywords. False with the
    // stream's error text set (the first error of a stream stays).
    [[nodiscard]] virtual bool Load(PF_IoStream* stream);
    [[nodiscard]] bool LoadGeneric(PF_IoStream* stream, const char* keyword);
    // The layer's legacy block: "{", the common section and the class's own lines
    // one level deeper, "}".
    virtual void Save(PF_IoStream* stream);
    // Writes the common section of the layer's block at the stream's indent and
    // leaves the indent as it found it. Write failures stay in the stream for the
    // document writer to find. Refreshes the stored same-document reference and
    // follow-layer id and UUID on the way.
    void SaveGenerics(PF_IoStream* stream);

    // JSON: reads the reader's current layer object, with the class's own keys
    // (LoadSelf) in the midst of the common ones. False only when LoadSelf fails;
    // the reader's exceptions pass through.
    [[nodiscard]] bool Load(const ZavoDocReader& reader);
    [[nodiscard]] virtual bool LoadSelf(const ZavoDocReader& reader);
    // Writes the layer as one JSON object: the class's own keys (SaveSelf, with
    // "type" first), then the common ones. With a null key the object is the
    // next element of the array being written. Into an undo snapshot a layer
    // other than a group hands over its last snapshot's record while its change
    // stamp is the same; groups write their own keys again, their children each
    // decide for themselves.
    void Save(ZavoDocWriter& writer, const char* key);
    virtual void SaveSelf(ZavoDocWriter& writer);  // the base writes nothing
    virtual bool UpdateExternalDependencies(bool locate);

    // Links in the layer tree.
    virtual void SetDoc(ZavoDoc* doc);
    ZavoDoc* Doc() const { return fDoc; }
    GroupLayer* Parent() const { return fParent; }
    void SetParent(GroupLayer* parent) { fParent = parent; }  // by the group that adds the layer
    virtual bool IsMyChild(ZavoLayer* layer);  // a descendant of this layer

    const char* Name() const { return fName.Buffer(); }
    virtual void SetName(const char* name);
    // The name SetName gives: without double quotes and without a second line.
    static PF_String CleanedName(const char* name);
    const char* UUID() const { return fUUID.Buffer(); }

    // Duplication: a copy with new UUIDs for itself and every descendant, whose
    // references among its descendants follow; not inserted anywhere.
    virtual ZavoLayer* DuplicateLayer();
    virtual ZavoLayer* DuplicateLayerByReference();
    // Turns the stored followed and distorting layer UUIDs into pointers, looking
    // in `root` first (may be null), then in the document.
    virtual void RelinkLayerReferences(GroupLayer* root);
    virtual void ResyncAllChannels(ZavoDoc* doc);
    virtual void ResetAllRigging();
    // After bone boneID was deleted from the skeleton that controls this layer.
    virtual void DeleteParentBone(int boneID);
    // Gives each bone binding that `holder` moves the number `renumber` maps it
    // to; -1 unbinds. Layers that another bone layer holds are left alone.
    virtual void RenumberBones(const BoneLayer& holder, const std::function<int(int)>& renumber);
    virtual PF_BBox Bounds(int frame, bool unused);

    // The channel table.
    virtual int NumChannels();
    virtual void GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail);
    virtual AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool includeDetail);
    // Visits every sub-channel of every entry that walks take part in, from the
    // last entry to the first, once each: the linear form of walking "All
    // Channels". The document entries are visited only when asked for.
    void ForEachChannel(ZavoDoc* doc, bool includeDocumentChannels,
                        const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit);
    // ForEachChannel's visit of one entry: its sub-channels 0 to
    // info.subChannelCount - 1 that exist, in order.
    virtual void VisitSubChannels(int index, const ZavoLayerChannel& info, ZavoDoc* doc,
                                  const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit);

    // Frame evaluation. `frame` is a document frame.
    int TotalTimingOffset() const;
    int DocToLayerFrame(int frame) const;
    // The document frame the layer was last evaluated at, as SetCurFrame takes it.
    int EvaluatedDocFrame() const;
    // The nearest group above that draws the layer at a time of its own, and
    // that time; null when none does.
    const GroupLayer* TimingAncestor(int* docFrame) const;
    // The document frame of a layer frame, held to the int range.
    int LayerToDocFrame(int frame) const;
    int TimingOffset() const { return fCurrentAction.IsEmpty() ? fTimingOffset : 0; }
    int CurFrame() const { return fCurFrame; }
    virtual void SetCurFrame(int frame, bool keepValues, handleMuted muted);
    // Evaluates the layer at the document's frame, unless it is there already
    // or a group above it is drawing it at a time of the group's own.
    virtual void SetCurFrameFromDoc(ZavoDoc* doc);
    // Whether what the layer shows at a frame may depend on the frames it was
    // evaluated at before: then a document is stepped through every frame on
    // its way to a far one. A read of the model alone: render threads ask it.
    virtual bool DependsOnEarlierFrames() const;
    void ValidatePhysics(int frame);
    // Keys the translation and Z rotation at `frame` with the pose the layer's
    // body gives it, so that baked physics can play the motion back. Only the
    // evaluation of a simulated frame records: the transform is a read.
    void RecordPhysicsKeys(int frame);
    // The followed layer and curve as the stored references name them now,
    // found without writing anything: renders on several threads ask at once.
    struct Following {
        ZavoLayer* layer = nullptr;   // not owned
        M_Curve* curve = nullptr;     // a curve of layer's mesh; not owned
        bool broken = false;          // follows itself or a curve that is gone
    };
    Following ResolveFollowing() const;
    // Stores what ResolveFollowing finds; a broken reference ends following.
    void UpdateFollowingCurve();
    // A layer whose chain of followed layers comes back to it (a damaged file)
    // would have each transform ask the next without end: it follows none.
    void DropFollowingLoop();
    void PrepSubFrameValues(bool start);
    void SetSubFrame(float t);

    // Transforms; `frame` is a document frame, `doc` may be null (no camera).
    void GetLayerTransform(int frame, PF_Matrix* m, ZavoDoc* doc);
    void GetFullTransform(int frame, PF_Matrix* m, ZavoDoc* doc);
    void GetFullTransformUpToCommonParent(int frame, PF_Matrix* m, ZavoDoc* doc, ZavoLayer* other);
    void ApplyCameraImmuneParentTransform(int frame, XGraphics* g);

    // The interactive canvas; `current` is the layer the caller treats as
    // current (none from a preview). The base draws nothing.
    virtual void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                        ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options);

    // The canvas's call: DrawMe, except that a layer with layer effects, drawn
    // in a picture mode (0, 1, 3) while the canvas shows pictures, is drawn
    // into an image of its own without its paths, given its effects and
    // opacity as a render gives them, and blended in with its blend mode
    // (zavolayer_canvaseffects.cpp). Such a layer asks for the next frames in
    // software; through OpenGL it draws plainly. `scratch` is the canvas's
    // work image of the target's size.
    void DrawOnCanvas(ZavoDoc* doc, XGraphics* g, const PF_image* scratch, ZavoLayerDrawMode* mode,
                      ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options);
    // Whether the layer's render applies layer effects to it (blend mode and
    // opacity alone do not count).
    bool HasLayerEffects(ZavoDoc* doc);

    // The cached picture (zavolayer_cache.cpp): the layer rendered alone into
    // fCachedImage, framed in its own coordinates, with the longer side between
    // minSize and maxSize pixels matched to the document's resolution. Nothing
    // changes for bounds empty in both directions or wider and taller than 20
    // units; a failed render leaves no picture.
    void CacheLayerImage(int frame, int minSize, int maxSize, bool releaseTexture);
    // Draws the picture in the layer's place, as one textured quad or, seen in
    // perspective, a 20 x 20 grid: through OpenGL when the context draws
    // through OpenGL, else into its image. `image`, `current` and `options` are
    // not read. Nothing without a picture or in modes 2, 8 and 9.
    void DrawMeWithCachedImage(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode* mode,
                               ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options);
    bool HasCachedImage() const { return fCachedImage.HasPixels(); }
    // Frees the picture and gives back its texture.
    void FreeCachedImage();
    // Gives back the picture's texture (main thread, the canvas's context current).
    void ReleaseCachedTexture();
    // Gives back every GPU texture the layer holds: the picture's, and those of
    // what the layer owns (children, brushes, a 3D model). Main thread, when the
    // document lets go of its OpenGL resources.
    virtual void ReleaseGPUTextures();
    // The vector layer whose mesh distorts this one, while it is still in the
    // document; resolved from fDistortionLayerUUID on first use.
    ZavoLayer* GetDistortionMeshLayer();

    // Rendering (see ZavoRenderOptions for the protocol).
    virtual int CountRenderPasses() { return 0; }
    bool PreRender(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                   PF_BaseImage* offscreen, ZavoRenderOptions* options);
    // Whether PreRender draws the layer's other moments onto its target.
    bool DrawsMotionBlur(const ZavoRenderOptions* options) const;
    // Whether PreRender's sub-frame motion blur draws the frame as its last
    // sample, so that the caller leaves the passes out.
    bool MotionBlurDrawsTheFrame(const ZavoRenderOptions* options) const;
    virtual void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                          ZavoRenderOptions* options);
    void PostRender(ZavoDoc* doc, XGraphics* g, const PF_image* target, PF_BaseImage* offscreen,
                    const PF_image* scratch, ZavoRenderOptions* options);
    // The depth-of-field blur in document heights (0 unless the document asks for it).
    float DepthOfFieldBlur(ZavoDoc* doc);

    // Export formats (ZavoExportType: 1 OBJ, 2 POV-Ray, 3 HTML5, 4 Spine, 6 FBX,
    // 7 SVG): whether the layer writes a piece of its own, and the writing; the
    // base supports none and writes nothing.
    virtual bool SupportsExportType(int) { return false; }
    virtual void Export(PF_IoStream*, int, PF_Message&) {}
    // The members every layer shares in the HTML5 export, each followed by ",\\\n":
    // the transform and effect channels that are animated or off their rest
    // value, then name, origin, flags, modes, timing and click action. Layer
    // classes call it right after their "_pfType_" member; `type` is not looked
    // at, `options` goes to the channels' writers.
    void ExportGenerics(PF_IoStream* stream, ZavoExportType type, PF_Message& options);

    // Media and duration.
    virtual int AnimDuration();
    virtual int LayerDuration() { return -1; }
    virtual bool OptimizedForSWF();
    // Copies the HSV image and layer script into sub-folders of `folder` and points
    // the layer at the copies. `keep` holds PF_Path pointers of folders whose files
    // stay where they are. False when a copy failed (that path is kept).
    virtual bool GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict);
    virtual void GatherMediaFileDescriptors(std::vector<PF_Message>* list);
    // Whether a file the layer (or a layer inside it) uses is not there.
    bool IsMissingMedia();
    // The same, with `missing` telling whether a path names a file that is not
    // there (never an empty path): the layers panel answers from what it looked
    // up in the background.
    using MissingFileTest = std::function<bool(const PF_Path&)>;
    virtual bool HasMissingMedia(const MissingFileTest& missing);
    virtual void BuildMissingMediaList(PF_StringList* names);
    virtual bool HasUnsupportedMedia(PF_StringList& extensions);
    virtual void GetReferencedDocumentsUsed(PF_StringList* list);
    // What the bill of materials lists without gathering it; the base layer uses none.
    virtual void GetBrushesUsed(PF_StringList*) {}
    virtual void GetFontsUsed(PF_StringList*) {}
    virtual void GetSwitchLayerDataFilesUsed(PF_StringList*) {}
    virtual void GetAllMediaUsed(PF_StringList* list);
    virtual bool ReferencesMediaOutsideDir(const char* dir);
    // Forgets the handles into a physics world (which owns the objects).
    virtual void ClearPhysicsBodies();
    // Whether `path` lies inside `folder`, at a folder boundary.
    static bool PathIsInside(const char* path, const char* folder);

    // Actions and poses.
    virtual void ActivatePose(const char* name, bool create);
    // With `before`, every channel the blend changes is remembered there first.
    bool BlendPosesWithMode(int frame, int mode, int count, const PF_String* names, const float* weights,
                            const int* poseFrames, ChannelRestorePoint* before = nullptr);
    int BlendSmartBoneActions(int frame, int mode);
    int CountActions() const { return static_cast<int>(fActions.size()); }
    // Null outside the list.
    const char* ActionName(int i) const { return i >= 0 && i < CountActions() ? fActions[i].Buffer() : nullptr; }
    int ActionPose(int i) const { return i >= 0 && i < kMaxActionPoses ? fActionPoses[i] : 0; }

    // Animation editing over every channel of the layer (the "All Channels" and
    // selection rows excepted). `frame` is a document frame; group-type layers
    // pass the operations on to their children as described at each.
    // Deletes the keys after `frame` (or before it, keeping frame 0) of every
    // animated channel; with `keepReferenced` a referenced layer keeps the
    // channels that still follow its source.
    void ClearAnimation(bool recursive, int frame, bool before, bool keepReferenced);
    void DeleteKeysAtFrame(bool recursive, int frame);  // animated channels only
    void DeleteFrame(int frame, bool recursive);        // every channel, then re-evaluates
    // Keys channels at `frame` with their values there: the animated ones (with
    // `animatedOnly`) or all keyed ones, and always the transform rows.
    void AddKey(int frame, bool recursive, bool animatedOnly);
    // Copies the values at `from` to keys at `to`; colours pass through 8 bits.
    void CopyFrame(int from, int to, bool recursive);
    // Copies a frame from the matching rows of `source` into this layer.
    void CopyFrameFromLayer(int from, int to, bool flag, ZavoLayer* source);
    // Copies frames of `source` (pairs of its frame and this layer's frame),
    // every value read before any is written: the frames may overlap on one layer.
    void CopyFramesFromLayer(const std::vector<std::pair<int, int>>& frames, ZavoLayer* source);
    void UnMuteAllChannels(bool, bool);
    // Sets channels at the current frame back to their frame-0 values.
    void ResetAnimation(bool recursive, bool animatedOnly);
    // Actions (script names InsertAction, RenameAction, DeleteAction, ReorderAction,
    // ActionDuration, IsSmartBoneAction).
    void InsertPose(const char* name, int frame, bool byReference);
    void RenamePose(const char* oldName, const char* newName);
    void DeletePose(const char* name);
    // Moves `name` right after `afterName`, or to the front for a null or empty one.
    void ReorderPose(const char* name, const char* afterName);
    int PoseDuration(const char* name);  // measured once per action, then cached
    // Caches PoseDuration of every action at once, in one pass over each
    // channel's actions instead of a search of every channel per action.
    void MeasurePoseDurations();
    // PoseDuration of the action at the index, without looking its name up when cached.
    int PoseDurationAt(int index);
    // Whether a bone of the skeleton that drives the layer bears the action's name
    // (or, for "X 2", the name X).
    bool IsSmartBonePose(const char* name);
    // The same for a name known to be one of the layer's actions.
    bool IsSmartBoneActionName(const char* name);
    void SetUserTags(const char* tags);  // trimmed of ASCII white space
    const char* UserTags() const { return fLayerUserTags.Buffer(); }
    // Empties the timeline's layer-key channel.
    void ClearLayerKeyCount();
    // Resets a channel description to its defaults before GetChannelInfo fills it.
    static void InitChannelInfo(ZavoLayerChannel* channel);

    // The camera at a document frame.
    struct CameraValues {
        PF_Vector3 track{0.0f, 0.0f, 3.7320509f};
        float zoom = 1.0f;
        float roll = 0.0f;
        PF_Vector2 panTilt;
    };
    // The transform channel values that GetLayerTransform works with.
    struct TransformValues {
        PF_Vector3 t, s, h;
        float rx = 0.0f, ry = 0.0f, rz = 0.0f, f = 0.0f;
        bool flipH = false, flipV = false;
    };

    // An entry of a blend whose action makes a channel take part, with the
    // index of its name among the layer's actions (-1 for none): channels list
    // their actions in the layer's order, so it is nearly always theirs too.
    struct BlendEntry {
        int entry;
        std::string_view name;
        int layerAction;
    };
    // One call of BlendPosesWithMode: frames already shifted by the timing offset.
    struct BlendRequest {
        int mode;
        int target;
        int base;
        int count;
        const PF_String* names;
        const float* weights;
        const int* poseFrames;
        bool playing;
        ChannelRestorePoint* before;  // may be null
        // The entries that count for participation, each name resolved once.
        const std::vector<BlendEntry>* entries;
        // Per channel: each entry's action index in the channel, -1 for none.
        std::vector<int>* channelActions;
    };

    // References.
    bool IsReferencedLayer() const { return !fLayerRef.fLayerUUID.IsEmpty(); }
    bool IsReferenceExternal() const { return IsReferencedLayer() && !fLayerRef.fSameDoc; }
    void SetLayerRefInfo(const ZavoLayerRef& ref);
    const ZavoLayerRef& LayerRef() const { return fLayerRef; }
    // Copies the record out; the resolved source layer, or null.
    ZavoLayer* GetLayerRefInfo(ZavoLayerRef& out) const;
    // Stores all of the record and does nothing else: no file is examined.
    void SetLayerRefInfoSilent(const ZavoLayerRef& ref);
    void MarkReferenceOutdated() { fLayerRef.fModDate = 0; }
    // Points the external references below a group-like layer at the document
    // at `path`, marked outdated; children that are no references are not
    // descended into. Other layers are left alone.
    void MarkFullGroupWithReferencedPath(const char* path);
    // Makes the layer, and every layer below a group-like one, an ordinary layer.
    void BreakLayerReference();
    // Renames the layer "base N", N from 2 up, while a sibling has its name.
    void MakeNameUniqueInGroup();
    // The name the layer would get for `wanted` that way; no sibling's name.
    PF_String NameUniqueInGroup(const char* wanted) const;
    static void MarkFullGroupAsReferenced(GroupLayer* source, GroupLayer* target, bool sameDoc, const char* docPath);
    virtual bool IsReferenceOutdated();
    virtual bool UpdateReferencedLayer(ZavoLayerRefSyncOptions* options);

    // The layer script: a script file whose global function "LayerScript" runs
    // for the layer each time it is set to a frame. Runs are serialised by
    // gScriptLock (taken before the script host's own lock) and skipped while
    // the document saves or restores a state; without a script host, or for a
    // layer without a script, nothing happens. The file is run once per layer;
    // one that failed is not tried again before a new path is set.
    void RunLayerScript();
    void SetLayerScript(const char* path);  // the file is run afresh at the next run
    // Whether a layer script runs on this thread now: the document is being
    // evaluated, and its layers must stay where they are.
    static bool LayerScriptRunsHere();
    // Whether a script of one of the document's layers runs on this thread now.
    static bool LayerScriptRunsIn(const ZavoDoc* doc);
    // Whether the layer's own script is running on this thread: the layer
    // must outlive the run, which goes on with it afterwards.
    static bool ScriptIsRunning(const ZavoLayer* layer);
    const PF_Path& LayerScript() const { return fLayerScriptPath; }
    // Notes that scripts were handed this layer (the script host calls it when
    // the layer gets a box). Such a layer cuts the scripts loose when it dies,
    // under the host's locks; a layer never handed out takes no lock then, so
    // the private copies that render threads destroy stay lock-free.
    void MarkHandedToScripts() { fHandedToScripts.store(true, std::memory_order_release); }
    bool WasHandedToScripts() const { return fHandedToScripts.load(std::memory_order_acquire); }
    // Called by the destructors of the layer kinds, whose members lie beyond
    // the base: cuts scripts loose from [object, object + size) when marked.
    void CutScriptsLoose(const void* object, std::size_t size) const;
    // Scripts holding messages nested in the layer's messages let go of them
    // before native code replaces those messages or drops one of their keys.
    void CutScriptsLooseFromMessages(const PF_Message& message) const;
    void RemoveMetadataKey(const char* key);

    // Visibility. `frame` is a document frame (negative: the document's current
    // one); `render` asks about a render (edit-only layers hidden) rather than the
    // editing view (render-only layers hidden); `strictSwitch` hides whatever
    // the switch layers above do not show, where the editing view keeps the
    // current layer and the layers around it; `noSmartBones` answers from the
    // channels alone. Changes the smart-bone blend state: one thread at a time.
    bool IsFullyVisible(ZavoDoc* doc, bool render, bool strictSwitch, int frame, bool noSmartBones);
    // The switch layers' part of it: whether the nearest switch layer above
    // shows the layer's branch at a document frame.
    bool PassesSwitches(ZavoDoc* doc, bool strictSwitch, int frame);
    bool IsHiddenByBoneGroups() const;
    // The bone layer whose bones can bind this layer, or null.
    BoneLayer* ControllingBoneLayer() const;
    // The layer's transform relative to its controlling bone layer.
    void GetControllingBoneAncestorTransform(int frame, PF_Matrix* matrix, ZavoDoc* doc);
    // Off flattens the 40 layer-effect channels to their values at the current frame.
    void SetAnimatedLayerEffects(bool on);
    bool HasAnimatedLayerEffects() const { return fAnimatedLayerEffects; }

    // Places the layer straight in front of the document's view (the camera, or the
    // outside view the user looks through) at the distance where one unit is half the
    // frame height, optionally centred on its bounds, and turns it to face the view:
    // keys at the layer frame of `frame` in the translation and rotation channels.
    // Records no undo step; the caller does.
    void AlignWithCamera(int frame, ZavoDoc* doc, bool center);

    // FBX export. `node` and `scene` are FBX objects of the export's scene. The generic part
    // hangs the node into the hierarchy (under a bone offset node when bound to one bone),
    // sets its pivots and frame-0 transform, and writes its transform, flip and visibility
    // curves for the main timeline and every exported action listed in the options.
    void ExportFBXGenerics(PF_Message& options, void* node);
    // True when the layer's full transform at frame 0 mirrors.
    bool LayerHasFlip();
    // Adds a bind pose for a skinned mesh node (its bones' ancestors, then the node).
    static void StoreFBXBindPose(void* scene, void* node);
    // The layer as its cached picture (rendered first when there is none) on a flat mesh:
    // a quad, or a grid skinned to the controlling skeleton when the layer bends with its
    // bones. The picture goes as a PNG file into the export's image folder; "FBX_Z",
    // "FBX_RenderOrder" and "vectorID" in the options are updated.
    void ExportFBXAsTexturedMesh(PF_Message& options);

    // Flexible bone binding subset.
    void AddToFlexiBoneSubset(int id);
    int FlexiBoneCount() const { return fFlexiBoneSubset.empty() ? 0 : static_cast<int>(fFlexiBoneSubset.size()) - 1; }
    // The ids followed by -1; null when the subset is empty.
    const int* FlexiBoneIds() const { return fFlexiBoneSubset.empty() ? nullptr : fFlexiBoneSubset.data(); }
    void ClearFlexiBoneSubset()
    {
        fFlexiBoneSubset.clear();
        fFlexiBoneElbow = false;
    }

    // The change stamp: renewed by every change of the layer, from one
    // process-wide 64-bit counter, so stamps of all layers compare. An edit
    // renews it, or takes an undo step that names the layer before it starts:
    // undo snapshots take an unchanged layer's last record over
    // (ZavoLayer::Save), so a layer changed under a step that names another one
    // (a parent group, the whole document) must be marked by the edit.
    uint64_t ModifiedStamp() const { return fModifiedStamp; }
    void MarkModified() { fModifiedStamp = NextChangeStamp(); }
    // The next undo snapshot writes the layer afresh: an edit is about to start.
    void ForgetUndoRecord() { fUndoRecord.Forget(); }
    static uint64_t NextChangeStamp();
    static uint64_t CurrentChangeStamp();

    // The per-layer random number: the next value of this module's generator,
    // which follows the C library's random() algorithm without touching the
    // process-wide one. Safe from any thread.
    static int32_t NextRandomNum();
    // Restarts that generator as srandom(seed) would; for tests.
    static void SeedRandomNum(unsigned int seed);

    // The recursive lock that layer scripts run under; it exists before any layer does.
    // Lock order: gScriptLock, then the script state's lock, then model locks.
    // Code holding a model lock therefore runs no script and destroys no layer
    // that was handed to scripts (its destructor takes both script locks).
    static std::recursive_mutex gScriptLock;

    // The members scripts read and write one by one (the script package's
    // layer functions); the setters store unchecked.
    bool IsBoneType() const { return LayerType() == LT_BONE || LayerType() == LT_SWITCH; }
    // An audio layer, or an image layer whose movie has a sound track.
    bool IsAudioType() const;
    void SetSecondarySelection(bool on) { fSecondarySelection = on; }
    bool SecondarySelection() const { return fSecondarySelection; }
    // An ancestor is the document's current layer or has its secondary selection.
    bool IsAncestorSelected() const;
    int LabelColor() const { return fLabelCol; }
    void SetLabelColor(int color) { fLabelCol = color; }
    int QualityFlags() const { return fQualityFlags; }
    void SetQualityFlags(int flags) { fQualityFlags = flags; }
    // Whether the layer shows its construction curves now, from the
    // application's and the layer's quality flags and the current layer.
    bool ConstructionCurvesOn() const;
    void ShowConstructionCurves(bool on)
    {
        fQualityFlags = on ? (fQualityFlags | LDQ_WIREFRAME) : (fQualityFlags & ~LDQ_WIREFRAME);
    }
    // Evaluates the layer again at the document frame its current frame stands
    // for, the frame before it first with `previousFirst`.
    void UpdateCurFrame(bool previousFirst);
    PF_Vector2 Origin() const { return fOrigin; }
    void SetOrigin(const PF_Vector2& origin) { fOrigin = origin; }
    SwitchLayer* AncestorSwitchLayer() const;  // the nearest switch ancestor, or null
    ZavoLayer* AncestorSwitchChild();        // the layer or ancestor whose parent is a switch
    void MarkFlexiBoneSubsetAsElbow(bool on) { fFlexiBoneElbow = on; }
    void RemoveFromFlexiBoneSubset(int id);  // clears the elbow mark when the id was there
    bool IsIncludedInFlexiBoneSubset(int id) const;
    int LayerParentBone() const { return fParentBone; }
    void SetLayerParentBone(int bone) { fParentBone = bone; }
    bool IsVisible() const { return fVisible; }
    void SetVisible(bool on) { fVisible = on; }
    bool IsShownOnTimeline() const { return fShownInTimeline; }
    void SetShownOnTimeline(bool on) { fShownInTimeline = on; }
    bool AreChannelsConsolidated() const { return fConsolidatedChannels; }
    void SetConsolidatedChannels(bool on) { fConsolidatedChannels = on; }
    bool IsRenderOnly() const { return fRenderOnly; }
    void SetRenderOnly(bool on) { fRenderOnly = on; }
    bool IsEditOnly() const { return fEditOnly; }
    void SetEditOnly(bool on) { fEditOnly = on; }
    bool IsIgnoredByLayerPicker() const { return fIgnoredByLayerPicker; }
    void SetIgnoredByLayerPicker(bool on) { fIgnoredByLayerPicker = on; }
    bool HasScaleCompensation() const { return fScaleCompensation; }
    void SetScaleCompensation(bool on) { fScaleCompensation = on; }
    float ScaleNormalization() const { return fScaleNormalization; }
    void SetScaleNormalization(float value) { fScaleNormalization = value; }
    bool DoesRotateToFollow() const { return fRotateToFollow; }
    void SetRotateToFollow(bool on) { fRotateToFollow = on; }
    bool DoesFaceCamera() const { return fFaceCamera; }
    int FaceCameraMode() const { return fFaceCameraMode; }
    // On only with a mode other than FC_NONE; an off layer keeps FC_CAMERA_Y.
    void SetFaceCamera(bool on, int mode)
    {
        fFaceCamera = on && mode != FC_NONE;
        fFaceCameraMode = fFaceCamera ? mode : FC_CAMERA_Y;
    }
    int MaskingMode() const { return fMasking; }
    void SetMaskingMode(int mode) { fMasking = mode; }
    bool MaskExpansion() const { return fMaskExpansion; }
    void SetMaskExpansion(bool on) { fMaskExpansion = on; }
    int BlendingMode() const { return fBlendMode; }
    void SetBlendingMode(int mode) { fBlendMode = mode; }
    bool IsImmuneToCamera() const { return fCameraImmune; }
    void SetImmuneToCamera(bool on) { fCameraImmune = on; }
    bool IsImmuneToDof() const { return fDofImmune; }
    void SetImmuneToDof(bool on) { fDofImmune = on; }
    // Ignored while the layer has a current action; the layer is evaluated
    // again at the same document frame.
    void SetTimingOffset(int offset);
    // The product of the ancestors' own transforms at `frame`; the identity
    // for a top-level layer.
    void GetParentTransform(int frame, PF_Matrix* m, ZavoDoc* doc);
    // The frames of the keys of any channel, rebuilt when the layer-key
    // channel holds at most one key; -1 outside the keys.
    int CountLayerKeys();
    int GetLayerKeyWhen(int index);
    const char* CurrentAction() const { return fCurrentAction.Buffer(); }
    bool HasAction(const char* name) const { return ActionID(name) >= 0; }
    int ActionID(const char* name) const;  // the first exact match, -1 for none
    // Drops the later actions of a name already used (a damaged file), with
    // their pose keys: the channels answer only to the first.
    void DropRepeatedActions();
    ZavoPhysicsOptions* PhysicsOptions() { return &fPhysicsOptions; }
    // Posts ZavoMessageId::kLayerLockChanged with the layer under "ZavoLayer" on every call.
    void SetLocked(bool on);
    bool IsLocked() const { return fLocked; }
    PF_Message* Metadata() { return &fMetadata; }
    PF_Message* ScriptData() { return &fScriptData; }
    const char* UserComments() const { return fLayerUserComments.Buffer(); }
    // Trimmed of ASCII white space, then ", " and "," each become one space.
    void SetUserComments(const char* text);
    // The transform the controlling skeleton gives the layer at `frame`; the
    // identity when no bone moves it (at frame 0 only while a bone tool of
    // `doc` is current).
    void GetParentBoneTransform(int frame, PF_Matrix* m, ZavoDoc* doc);
    M_Skeleton* ControllingSkeleton() const;
    // Sets the origin and keys the translation so that the layer stays put.
    void SetOriginWithTransformCorrection(const PF_Vector2& origin);
    // The HSV image path and its grant; a new path drops the grant. The
    // cached HSV image is released in any case.
    const char* HsvImage(PF_SecureAccess** access) const;
    void SetHsvImage(const char* path);
    // Makes the layer follow `curve` of `layer` from `position` on (null: follow
    // nothing); refused for itself, a layer that follows this one, a layer
    // outside this layer's document and, for a group, a layer inside it. A
    // curve that is not one of the layer's own is taken as none.
    void SetFollowingCurve(ZavoLayer* layer, M_Curve* curve, float position, bool bending);
    // The followed layer and curve, looked up again first.
    ZavoLayer* GetFollowingLayer();
    M_Curve* GetFollowingCurve();
    // Null clears it; a layer that is not a vector layer, this layer, one
    // outside this layer's document, or one distorted by this layer is refused.
    void SetDistortionMeshLayer(ZavoLayer* layer);
    // Physics acts on the layer at `frame` (negative: at any key), and the
    // group whose physics does.
    bool IsPhysicsInEffect(int frame);
    GroupLayer* PhysicsParent(int frame);

    // Identity and transform channels.
    PF_String fName;
    AnimVec3 fTranslation;
    AnimVec3 fScale;
    AnimVal fRotationX;  // radians
    AnimVal fRotationY;
    AnimVal fRotationZ;
    AnimBool fFlipH;
    AnimBool fFlipV;
    AnimVec3 fShear;
    AnimVal fFollowing;
    AnimVec2 fPhysicsNudge;

    // Layer-effect channels; lengths in document heights, colours straight 0..1.
    AnimBool fVisibility;
    AnimVal fBlur;
    AnimVal fAlpha;
    AnimVal fAmbientOcclusionRadius;
    AnimVal fThreshold;
    AnimVal fNoise;
    AnimVal fPixelation;
    AnimBool fLayerShadow;
    AnimVal fShadowAngle;
    AnimVal fShadowOffset;
    AnimVal fShadowBlur;
    AnimVal fShadowExpansion;
    AnimColor fShadowColor;
    AnimVal fShadowNoiseAmp;
    AnimVal fShadowNoiseScale;
    AnimBool fShadowThreshold;
    bool fShadowClipToGroup = false;
    AnimBool fLayerShading;
    AnimVal fShadingAngle;
    AnimVal fShadingOffset;
    AnimVal fShadingBlur;
    AnimVal fShadingContraction;
    AnimColor fShadingColor;
    AnimVal fShadingNoiseAmp;
    AnimVal fShadingNoiseScale;
    AnimBool fShadingThreshold;
    AnimBool fPerspectiveShadow;
    AnimVal fPerspectiveBlur;
    AnimVal fPerspectiveScale;
    AnimVal fPerspectiveShear;
    AnimColor fPerspectiveColor;
    AnimBool fPerspectiveThreshold;
    AnimBool fMotionBlur;
    AnimBool fMotionBlurSubframes;
    AnimVal fMotionBlurFrames;
    AnimVal fMotionBlurSkip;
    AnimVal fMotionBlurAlphaStart;
    AnimVal fMotionBlurAlphaEnd;
    AnimVal fMotionBlurRadius;
    AnimVal fMotionBlurFramePercentage;
    AnimVal fMotionBlurExtendedFrames;
    AnimBool fLayerOutline;
    AnimVal fOutlineWidth;
    AnimColor fOutlineColor;
    AnimBool fLayerColorOn;
    AnimColor fLayerColor;
    AnimString fTimelineMarkers;

    // Placement, actions and the plain settings.
    PF_Matrix fPlacementMatrix;        // set by a particle layer on the child it places
    PF_String fCurrentAction;          // empty: the main timeline
    std::vector<PF_String> fActions;   // action names in creation order
    std::array<int32_t, kMaxActionPoses> fActionPoses{};
    int fLabelCol = 0;
    int fQualityFlags = 0xFFE;
    bool fAnimatedLayerEffects = false;
    PF_Vector2 fOrigin;
    int fParentBone = -1;              // -1 none, -2 flexible binding to the whole skeleton
    bool fVisible = true;
    bool fShownInTimeline = false;
    bool fConsolidatedChannels = false;
    bool fRenderOnly = false;
    bool fEditOnly = false;
    bool fIgnoredByLayerPicker = false;
    bool fScaleCompensation = true;
    float fScaleNormalization = 1.0f;
    bool fRotateToFollow = false;
    bool fFaceCamera = false;
    int fFaceCameraMode = FC_CAMERA_Y;
    int fMasking = MM_MASKED;
    bool fMaskExpansion = false;
    int fBlendMode = BM_NORMAL;
    bool fCameraImmune = false;
    bool fDofImmune = false;
    PF_Path fHsvImagePath;
    std::unique_ptr<PF_SecureAccess> fHsvImageBookmark;
    int fTimingOffset = 0;             // frames
    int fFollowLayerID = -1;
    PF_String fFollowLayerUUID;
    int fFollowCurve = -1;
    bool fFollowBending = false;
    int32_t fRandomNum = 0;
    bool fLocked = false;
    PF_String fDistortionLayerUUID;
    ZavoPhysicsOptions fPhysicsOptions;
    PF_Path fLayerScriptPath;
    std::unique_ptr<PF_SecureAccess> fLayerScriptBookmark;
    bool fLayerScriptLoaded = false;
    PF_String fLayerScriptFunction;
    PF_Message fMetadata;
    PF_Message fScriptData;
    PF_Message fApplicationData;

    // Run-time links and caches, then the last stored fields.
    bool fSecondarySelection = false;
    bool fInMotionBlurRender = false;
    bool fPerspectiveShadowPass = false;
    PF_BaseImage fHsvImage;
    ZavoLayer* fFollowingLayer = nullptr;     // not owned
    M_Curve* fFollowingCurve = nullptr;       // not owned
    ZavoLayer* fDistortionMeshLayer = nullptr;  // not owned
    // The cached picture and the area it covers, in layer units; never copied.
    PF_BaseImage fCachedImage;
    float fCachedImageWidth = 0.0f;
    float fCachedImageHeight = 0.0f;
    PF_Vector2 fCachedImageCenter;
    struct CachedTextureRelease {
        void operator()(PF_TextureObject* texture) const;  // back to the texture cache
    };
    // The picture as an OpenGL texture, held from the texture cache; main thread only.
    std::unique_ptr<PF_TextureObject, CachedTextureRelease> fCachedTexture;
    ZavoPhysicsBody* fPhysicsBody = nullptr;    // owned by the group's physics world
    ZavoPhysicsJoint* fPhysicsJoint = nullptr;  // owned by the group's physics world
    PF_Vector2 fBodyStartPosition;              // physics-world units
    PF_Matrix fBodyMatrix;
    PF_Matrix fBodyStartMatrix;
    int fBodyBuildFrame = 0;
    int fLastRespawnFrame = 0;
    AnimVal fLayerKeys;
    std::vector<int> fActionFrames;  // per-action PoseDuration cache; -10000 stale
    int fUndoSerial = -1;
    std::vector<int> fFlexiBoneSubset;  // bone ids followed by -1; empty when none
    bool fFlexiBoneElbow = false;
    bool fSmartBonesBlended = false;
    PF_String fUUID;
    PF_String fLayerUserComments;
    PF_String fLayerUserTags;
    std::array<int, 4> fSmartBoneBlendState{-1, -1, -1, -1};
    ZavoLayerRef fLayerRef;
    ZavoSubFrameValues fSubFrameValues;  // stored by PrepSubFrameValues
    // Per channel while the document plays: -1 unknown, 0 takes no part in pose
    // blends, 1 takes part.
    std::unordered_map<const AnimChannel*, int> fPoseParticipation;

protected:
    // What the evaluation blends change beyond a channel's value: a vector
    // layer moves point `point` to its blended Point Motion. The base layer
    // has no points.
    virtual void TakeBlendedPointMotion(int, const PF_Vector2&) {}
    // Copies one file into folder/sub and points `path` at the copy, relative to
    // the gathered project; files under a folder of `keep` stay. False when the
    // copy failed (the path is kept).
    bool GatherFile(PF_Path& path, const PF_SecureAccess* grant, const char* folder, const char* sub,
                    const std::vector<PF_Path>& keep, bool renameOnConflict);
    // The copy that Clone makes (see the Description of the copy rules in the
    // source); classes copy their own members after it.
    ZavoLayer(const ZavoLayer& other);

    void Init();
    // A reference update's copy from its source: the paired channels and the
    // action names; true when a channel was copied. Vector layers add their
    // shape order, bone bindings and inherited styles around it.
    virtual bool CopyReferencedContent(ZavoLayer* source, bool external);
    // The document an external reference reads its source from: the
    // application's referenced document when it is that file, else the file
    // loaded afresh into `loaded`, without missing-media alerts and with the
    // path sources this layer's document resolves its own files by. Null when
    // it does not load, or when this thread is already loading it (documents
    // that refer to each other).
    size_t LevelsAboveSource() const;
    ZavoDoc* ReferenceSourceDocument(const PF_Path& path, std::unique_ptr<ZavoDoc>& loaded) const;
    // The common part of SetCurFrame without the layer script, for classes that
    // run the script after evaluating their own data.
    void EvaluateCommonFrame(int frame, bool keepValues, handleMuted muted);
    void PrepGenerics();
    void ClearActions();
    // The document path by which missing media are looked for.
    PF_String MediaSearchDocumentPath(const PF_Path& readerPath) const;
    void LoadPhysicsOptions(const ZavoDocReader& reader);
    // The stored UUIDs of the layers this one refers to, from those layers; a
    // changed one renews the stamp.
    void RefreshReferenceUUIDs();
    bool RefreshSameDocumentReference();  // true when the stored UUID changed
    void SaveObject(ZavoDocWriter& writer);
    void SaveThroughUndoRecord(ZavoDocWriter& writer);
    std::string FlexiBoneSubsetText() const;  // the ids joined by "|"
    void SaveChannelGroups(ZavoDocWriter& writer);
    void SavePhysicsOptions(ZavoDocWriter& writer);
    void SaveActions(ZavoDocWriter& writer);
    void StartSameDocumentStamp();
    bool LoadLegacyChannel(PF_IoStream* stream, const char* keyword, bool* handled);
    bool LoadLegacyPhysics(PF_IoStream* stream, const char* keyword, bool* handled);
    bool LoadLegacyMetadata(PF_IoStream* stream);
    bool LoadLegacyAction(PF_IoStream* stream);
    void SaveGenericValues(PF_IoStream* stream);
    void SaveGenericLinks(PF_IoStream* stream);
    void SaveGenericChannels(PF_IoStream* stream);
    void SaveGenericPhysicsAndActions(PF_IoStream* stream);
    void ApplyMarkerFixUp();
    void ReplaceFlexiBoneSubset(const char* text);
    ZavoLayer* FindLayerByUUID(GroupLayer* root, const char* uuid) const;
    // True when `layer` is a top-level layer of the document or lies inside one.
    bool IsInDocument(const ZavoLayer* layer) const;
    // The bone or switch layer whose bones move this layer, or null.
    ZavoLayer* ControllingBoneLayer(bool strict) const;
    // Skins an FBX mesh of this layer's node to the bones of `bones` that bind it (its
    // flexible subset when it has one): one cluster per bone of non-zero length and
    // strength, weighted by the bone's influence at each control point taken into the
    // bone layer's space at frame 0. A skin without clusters is dropped.
    void SkinFBXMesh(void* scene, void* mesh, void* node, BoneLayer& bones);

    ZavoDoc* fDoc = nullptr;          // not owned
    GroupLayer* fParent = nullptr;    // not owned
    int fCurFrame = 0;
    uint64_t fModifiedStamp = 0;

private:
    LayerUndoRecord fUndoRecord;  // written by undo snapshots only (the edit side)
    // Copies start unmarked: scripts hold the original, not the copy.
    std::atomic<bool> fHandedToScripts{false};

    // Parts of ExportFBXGenerics.
    PF_Vector3 FbxFlippedScale(int frame);
    void ExportFBXPlacement(void* scene, void* parent, void* node, float scale, const std::vector<void*>& animLayers);
    void ExportFBXPass(void* node, void* animLayer, float scale);
    void ExportFBXScaleCurves(void* node, void* animLayer, int offset);
    void ExportFBXVisibilityCurves(void* node, void* animLayer, int offset);

    int AllChannelsTotal(bool infoOnly, bool includeDetail);
    AnimChannel* AllChannelsChannel(int sub, ZavoDoc* doc, bool includeDetail);
    void SetChannelDefaults();
    void EvaluateChannel(AnimChannel& channel, int frame, bool playing, handleMuted muted);
    void EvaluateCommonChannels(int frame, handleMuted muted);
    void ApplyPhysicsNudgeAndMotor(int frame);
    void Respawn(int frame);
    void BlendSmartBonesAfterEvaluation(int frame, bool playing);
    void DepthSortAfterBlend();
    void DropFollowing();
    bool BlendChannel(AnimChannel* channel, int channelID, int sub, const BlendRequest& request);
    bool ChannelTakesPart(AnimChannel* channel, const BlendRequest& request);
    bool NamesOwnBone(int bone, const PF_String& name) const;
    void ApplyBoneSideEffect(int channelID, int sub, const PF_Vector2& blended, float cur, float rest);
    static bool IsBoneTool(const PF_String& tool);
    static bool HasKeyAtFrame(const AnimChannel& channel, int frame);
    int BlendSkeletonActions(ZavoLayer* source, int frame, int blendMode);
    static CameraValues CameraAt(int frame, ZavoDoc* doc);
    TransformValues TransformValuesAt(int frame, int layerFrame, ZavoDoc* doc);
    static void AppendCamera(PF_Matrix* m, ZavoDoc* doc, const CameraValues& camera);
    void FollowCurve(int frame, TransformValues& values);
    void BindToBone(int frame, ZavoDoc* doc, PF_Matrix* m, const TransformValues& values, bool hasBody);
    GroupLayer* PhysicsGroup(int frame);
    int SimulationStartFrame(GroupLayer* group, int frame);
    void FaceCamera(int frame, ZavoDoc* doc, const PF_Matrix& m, const CameraValues& camera, TransformValues& v);
    void InvalidatePoseDurations(const char* name);
    bool PassesOpacityAndVisibility(ZavoDoc* doc, int frame, bool noSmartBones);
    // PassesSwitches with the nearest switch above and the child of it on the way known.
    bool PassesSwitch(ZavoDoc* doc, bool strictSwitch, int frame, SwitchLayer* nearest, ZavoLayer* branch);
    void LoadLayerScript(ZavoScriptHost& host);
    void ForgetLayerScriptFunction();
    PF_String LayerScriptFunctionName() const;
    void ForEachEditableChannel(const std::function<void(AnimChannel*, const ZavoLayerChannel&)>& visit);
    // An entry's sub-channels by number, as the walks visit them (null where one is missing).
    std::vector<AnimChannel*> SubChannels(int index, const ZavoLayerChannel& info);
    // PoseDuration by action name, for every name the layer or its children know.
    std::unordered_map<std::string, int> PoseDurationsByName();
    void RefreshAfterFrameEdit();
    // Reads one frame of `source` into key writes for this layer and its children.
    void ReadFrameFromLayer(int from, int to, ZavoLayer* source, std::vector<std::function<void()>>& writes,
                            std::vector<ZavoLayer*>& edited);
    void MoveAction(int from, int to);
    void FollowReferenceChain();
    ZavoLayer* SameDocumentSource();
    bool UpdateFromExternalSource(ZavoLayerRefSyncOptions* options);
    void TakeSourceStyles(const ZavoDoc& sourceDoc);
    bool CopyFromSource(ZavoLayer* source, bool external);
    bool UpdateReferencedChannels(ZavoLayer* source);
    static void CopyReferencedChannel(AnimChannel* local, AnimChannel* remote);

    // Rendering: PreRender's decision and motion blur, PostRender's effects.
    struct MotionBlurRun {
        ZavoDoc* doc;
        XGraphics* g;
        const PF_image* target;
        const PF_image* scratch;
        PF_BaseImage* offscreen;
        ZavoRenderOptions* options;
        std::unique_ptr<XGraphics> context;  // the private drawing context
        PF_image drawing{};                  // where the moment's passes draw
        int samples = 0;                     // N
        int allowedMoments = 1;              // the moments the enclosing motion blurs leave this one
        int skip = 0;                        // K
        int radius = 0;                      // R, pixels
        bool postRendered = false;           // PostRender finished the last moment
        int copiesDrawn = 0;
    };
    struct EffectRun {
        ZavoDoc* doc;
        XGraphics* g;
        const PF_image* target;
        PF_BaseImage* offscreen;
        const PF_image* scratch;
        ZavoRenderOptions* options;
        PF_Rect box;       // the content box, grown by the effects
        bool content;
        float s;           // effect scale
        float hd;          // document height, pixels
        float blur = 0.0f; // document heights still to blur in the blur step
    };
    struct EffectParameters;
    bool IsRenderStyleSubject() const;
    bool NeedsOffscreen(ZavoDoc* doc, ZavoRenderOptions* options);
    void LoadHsvImage();
    void DrawMotionBlur(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                        PF_BaseImage* offscreen, ZavoRenderOptions* options);
    void DrawMoment(int frame, MotionBlurRun& run);
    void AccumulateSubFrames(MotionBlurRun& run);
    void DrawFrameCopies(MotionBlurRun& run);
    EffectParameters EffectsAt(float s, float hd, bool content, const ZavoDoc* doc,
                               const ZavoRenderOptions* options) const;
    float EffectScale(ZavoDoc* doc, XGraphics* g);
    void AmbientOcclusion(EffectRun& run);
    void Threshold(EffectRun& run);
    void LayerColour(EffectRun& run);
    void HsvImage(EffectRun& run);
    void Shading(EffectRun& run);
    void Outline(EffectRun& run, const EffectParameters& effects);
    void Shadow(EffectRun& run, const EffectParameters& effects);
    static void ClipShadowToGroup(EffectRun& run);
    void PerspectiveShadow(EffectRun& run);
    static void PutUnder(const PF_image* shadow, const PF_image* layer);
    void Pixelate(EffectRun& run);
    void AddLayerNoise(EffectRun& run);
    void DrawEffectsPicture(ZavoDoc* doc, XGraphics* g, const PF_image* scratch, PF_BaseImage* picture,
                            ZavoLayerDrawMode* mode, ZavoLayer* current, ZavoDrawStatus* status,
                            ZavoRenderOptions* options);

public:
    // Straight colour from premultiplied, alpha kept. The imaging tables it uses
    // are built by the first drawing context of the process.
    static void UnpremultiplyImage(const PF_image* image);
    // Alpha a becomes clamp(round(a / 255 x level), 0, level); colour kept.
    static void ScaleAlpha(const PF_image* image, int level);
    // The sub-frame samples per frame: at most 256 samples in all.
    static int SubFrameSamplesPerFrame(int samples, int extendedFrames);
    // Composites a straight-colour image into dst at (x, y) with the blit of
    // a blend mode (BM_NORMAL for a number out of range).
    static void BlendInto(int blendMode, const PF_image* src, const PF_image* dst, int x, int y);
};
