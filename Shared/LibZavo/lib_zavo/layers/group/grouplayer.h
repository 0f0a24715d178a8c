#pragma once

#include "animbool.h"
#include "animstring.h"
#include "animval.h"
#include "animvec3.h"
#include "pf_baseimage.h"
#include "pf_vector2.h"
#include "zavolayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GroupContactListener;
class PF_PsdReader;
class PF_StringList;
class ZavoPhysicsWorld;

// A layer that holds child layers: the owned child list (index 0 at the bottom),
// the drawing order, the settings that decide it (depth sort, distance sort,
// animated layer order), the group mask, the physics switch and the camera
// channels that travel with the group. The document's root is a group too.
//
// Not synchronised: a group belongs to the thread that owns its document; render
// threads work on their own copies.
class GroupLayer : public ZavoLayer {
public:
    enum GroupMaskMode { GROUP_MASK_NONE = 0, GROUP_MASK_SHOW_ALL = 1, GROUP_MASK_HIDE_ALL = 2 };
    static constexpr int kNumGroupChannels = 4;

    GroupLayer();
    ~GroupLayer() override;
    static ZavoLayer* newGroupLayer();  // owned by the caller

    const char* ClassName() const override { return "GroupLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_GROUP; }
    using ZavoLayer::Load;
    // Legacy text: the group's block, children included. False with the
    // stream's error text set.
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    // Whether a child read into this group's legacy block stays within the
    // layer depth that documents may nest: each level of it recurses.
    bool HasRoomForLegacyChild() const;
    using ZavoLayer::Save;
    // The group's legacy block with its children (grouplayer_legacysave.cpp).
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    // The keys that group, bone and switch layers share; makes the children.
    void LoadCommon(const ZavoDocReader& reader);
    bool UpdateExternalDependencies(bool locate) override;
    void SetDoc(ZavoDoc* doc) override;
    bool IsMyChild(ZavoLayer* layer) override;
    void DeleteParentBone(int boneID) override;
    void RenumberBones(const BoneLayer& holder, const std::function<int(int)>& renumber) override;
    int AnimDuration() override;

    // Child list.
    int CountLayers() const { return static_cast<int>(fLayers.size()); }
    // Null, with a console line, outside 0..CountLayers() - 1.
    ZavoLayer* Layer(int i) const;
    // The child drawn at place i (0 first); null, with a console line, out of range.
    ZavoLayer* LayerByDepth(int i) const;
    int CountDepthLayers() const { return static_cast<int>(fDepthList.size()); }
    bool IsExpanded() const { return fExpanded; }
    void Expand(bool expanded) { fExpanded = expanded; }
    int GetGroupMask() const { return fGroupMask; }

    // Takes ownership and appends the layer on top; the drawing order is rebuilt
    // and sorted when asked (the one-argument form always asks).
    void AddLayer(ZavoLayer* layer) { AddLayer(layer, true); }
    virtual bool AddLayer(ZavoLayer* layer, bool fullDepthSort);
    // Inserts above or below `reference`; a reference that is not a child puts
    // the layer on top (below) or at the bottom (above).
    virtual void InsertLayer(ZavoLayer* layer, ZavoLayer* reference, bool above, bool fullDepthSort);
    // Gives up ownership of the child (also taken out of the drawing order);
    // false when it is none of the children.
    virtual bool RemoveLayer(ZavoLayer* layer, bool fullDepthSort);
    // The same for the child at i; null when out of range.
    ZavoLayer* RemoveLayer(int i);
    virtual PF_String LayersDescription();

    // Lookups in the tree below the group.
    bool IsLayerValid(const ZavoLayer* layer) const;
    bool IsLayerValid(const char* uuid) const;
    ZavoLayer* LayerByName(const char* name) const;  // direct children only
    ZavoLayer* LayerByUUID(const char* uuid, bool recursive) const;
    // Pre-order numbering; the counter grows by one per layer visited.
    int LayerAbsoluteID(const ZavoLayer* layer, int& counter) const;
    ZavoLayer* LayerByAbsoluteID(int id, int& counter) const;
    // Renewed whenever the child list of this group or of any group below it
    // changes (kept on the top group of the tree). Never the same for two trees,
    // so what was numbered at one generation is valid while it stays.
    uint64_t TreeGeneration() const { return fTreeGeneration; }
    void GetAllLayers(std::vector<ZavoLayer*>& list) const;

    // UUID upkeep and user texts.
    void ResetChildLayerUUIDs();
    // `seen` holds the UUIDs in use, sorted; later holders of one get new ones.
    void RepairInvalidLayerUUIDs(std::vector<PF_String>& seen);
    // Resolves the stored layer references of every descendant within `root`.
    void RefUUIDsToPointers(GroupLayer* root);
    // Stores the UUIDs of the layers that descendants point to.
    void RefPointersToUUIDs();
    void GetAllUserTags(std::vector<PF_String>& list) const;
    void StripUserTags();
    void StripUserComments();

    // Drawing order.
    bool IsDepthSorted() const { return fDepthSort; }
    void SetDepthSorted(bool on);
    bool IsDistanceSorted() const { return fDistanceSort; }
    void SetDistanceSorted(bool on) { fDistanceSort = on; }
    bool IsLayerOrderingEnabled() const { return fLayerOrderingEnabled; }
    void EnableLayerOrdering(bool on);
    bool IsLayerOrdered() const;
    // Whether `channel` is the layer order of `layer`, a group whose animated
    // layer order is off: the commands that key every channel leave it alone.
    static bool IsUnusedLayerOrder(const ZavoLayer* layer, const AnimChannel* channel);
    AnimString* GetLayerOrdering() { return &fLayerOrdering; }
    void FullDepthSort(ZavoDoc* doc);
    void DepthSort(ZavoDoc* doc);
    void SetDepthSortDoc(ZavoDoc* doc);
    void InsertNewLayerIntoOrdering(ZavoLayer* layer, int index);
    void ConvertLayerOrderingToIDs();
    void ConvertLayerOrderingToUUIDs();

    // Frame evaluation, bounds and rendering.
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    bool DependsOnEarlierFrames() const override;
    PF_BBox Bounds(int frame, bool flag) override;
    int CountRenderPasses() override;
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* aux, int pass,
                  ZavoRenderOptions* options) override;
    void SetGroupMask(int mode);
    bool AreReducedMaskFringesPossible() const;
    // The editing canvas (grouplayer_canvas.cpp): the group mask as a mask
    // level of `g`, the children in drawing order with the draw mode turning 1
    // at the current layer and 3 after it, the origin cross while the group is
    // worked on (mode 2). An onion-skin mode the group changed is restored.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    // The document's selected layer as the canvas sees it: a selected
    // frame-by-frame switch layer stands for its active child.
    static ZavoLayer* CanvasSelectedLayer(ZavoDoc* doc);
    // Two axes with arrow heads around `origin`, in the theme's inactive colour.
    static void DrawOriginCross(XGraphics* g, PF_Vector2 origin);
    // The physics sub-steps per frame at a frame rate; a rate that is not a
    // positive finite number counts as 24.
    static int PhysicsSubSteps(float fps, float* dt);
    // The frame of the last physics switch key at or before the group's frame.
    int MostRecentPhysicsKeyframe();
    // Builds a new physics world of the children at a document frame; none
    // while the switch is off or baked physics is used (grouplayer_physics.cpp).
    virtual void InitializePhysics(int frame);
    // Advances the physics world by `steps` sub-steps of `dt` seconds.
    virtual void StepPhysicsWorld(int steps, float dt);
    // Keys the physics switch at a document frame; switching it off drops the world.
    void EnablePhysics(int frame, bool on);
    // The bodies of the children in another group's world: a group without its
    // own switch takes the next collision set of the shared counter.
    void BuildPhysicsBodies(int frame, ZavoPhysicsWorld* world, int& collisionIndex, int& groupCounter);
    // The bodies of one layer of any kind (nothing for kinds without bodies).
    static void BuildLayerBodies(ZavoLayer* layer, int frame, ZavoPhysicsWorld* world, int& collisionIndex,
                                 int& groupCounter);
    void ClearPhysicsBodies() override;
    ZavoPhysicsWorld* PhysicsWorld() const { return fPhysicsWorld.get(); }

    // References (grouplayer_references.cpp): outdated when the source group
    // has another number of children; the refresh adds and removes children
    // as the options allow and takes over the source's group settings.
    bool IsReferenceOutdated() override;
    bool UpdateReferencedLayer(ZavoLayerRefSyncOptions* options) override;

    // The timeline's channel table: four entries of the group's own, then the
    // base layer's.
    int NumChannels() override;
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail) override;
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool includeDetail) override;

    // Export: SVG group element (7), HTML5 object (3), others pass to the children.
    bool SupportsExportType(int) override { return true; }

    // Media: the group's own and every child's (grouplayer_media.cpp).
    bool GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    bool HasMissingMedia(const MissingFileTest& missing) override;
    void BuildMissingMediaList(PF_StringList* names) override;
    void GetFontsUsed(PF_StringList* list) override;
    void GetBrushesUsed(PF_StringList* list) override;
    void GetSwitchLayerDataFilesUsed(PF_StringList* list) override;
    void GetReferencedDocumentsUsed(PF_StringList* list) override;
    void GetAllMediaUsed(PF_StringList* list) override;
    void ReleaseGPUTextures() override;
    bool ReferencesMediaOutsideDir(const char* dir) override;
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;
    // The FBX node of the group with its children's nodes under it (grouplayer_fbx.cpp).
    virtual void ExportFBX(PF_IoStream* stream, PF_Message& message);
    // Exports every visible, not edit-only child under the FBX node `node`, in list
    // order, and leaves "FBX_ParentNode" null.
    void ExportFBXChildren(PF_IoStream* stream, PF_Message& message, void* node);
    // Composites a straight-colour layer image onto a target by a blend mode
    // (an unknown mode blends normally).
    static void BlitByBlendMode(int blendMode, const PF_image* layer, const PF_image* target, int x, int y,
                                bool updateAlpha);

    // Groups built from a Photoshop file (grouplayer_psd.cpp). The check
    // compares the file with the "psd_layers" metadata list: children for
    // layers new in the file, removal of those whose layers are gone; only on
    // the main thread or while the document loads, and never for a reference
    // to another document. An unchanged file is not opened unless forced.
    void LoadNewPSDLayers(bool force, bool markDocChanged);
    // The first image layer at any depth showing a Photoshop file, or null.
    ZavoLayer* FindPSDChildLayer() const;
    // The first image layer at any depth of the file whose stored identifier
    // names PSD layer `index`; the reader is not consulted.
    ZavoLayer* FindPSDLayerWithIndex(const PF_Path& path, PF_PsdReader& reader, int index) const;
    // Deletes, at any depth, the image layers of the reader's file whose
    // layer the file no longer has.
    void DeleteMissingPSDLayers(PF_PsdReader& reader);
    // The list's text: items joined by "~", a single item followed by one.
    static PF_String JoinPSDList(const std::vector<PF_String>& items);

    // A particle layer whose first child is the source of its particles.
    virtual bool UsesBaseAsSource() const { return false; }
    // Whether the group is drawing a child at a time of its own choosing (a
    // particle layer a template at its particle's time), and that time as a
    // document frame: the layers below it keep the frame they were given and
    // show or hide as at that time.
    virtual bool TimesItsChildren(int* docFrame) const
    {
        (void)docFrame;
        return false;
    }
    bool UsingBakedPhysics() const { return fUseBakedPhysics; }
    // Turning baked physics on builds the world again from frame 0.
    void UseBakedPhysics(bool use);
    // A negative frame: whether any physics key is on; otherwise the physics
    // channel at the layer frame of `frame`.
    bool IsPhysicsEnabled(int frame);
    // The document frame of the latest physics key at or before `frame`.
    int MostRecentPhysicsKeyframe(int frame);
    bool MultiplePhysicsKeys() const { return fEnablePhysics.EditedChannel()->CountKeys() > 1; }
    PF_Vector2 PhysicsGravity() const { return fGravity; }
    void SetPhysicsGravity(const PF_Vector2& gravity) { fGravity = gravity; }
    // The switch layer's channel naming its active child; null for other groups.
    virtual AnimString* SwitchKeys() { return nullptr; }

    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    bool fExpanded = false;
    int fGroupMask = GROUP_MASK_NONE;
    bool fDepthSort = false;
    bool fDistanceSort = false;
    bool fLayerOrderingEnabled = false;
    AnimString fLayerOrdering;
    AnimBool fEnablePhysics;
    PF_Vector2 fGravity{0.0f, -10.0f};
    bool fUseBakedPhysics = false;
    ZavoDoc* fDepthSortDoc = nullptr;  // not owned
    bool fLoading = false;
    // Set by the undo code around a snapshot of the group alone: the children
    // are neither written nor replaced.
    bool fShallowSnapshot = false;
    unsigned int fModificationDate = 0;
    bool fNoLayerCompAutoAdd = false;
    // The document's root: its children are top-level layers, which have no parent.
    bool fDocumentRoot = false;
    // Whether a physics world exists; set by InitializePhysics.
    bool fHasPhysicsWorld = false;
    int fCollisionIndex = 0;  // the collision set handed down when bodies were built
    std::optional<int> fHeldAt;  // SimulatedFrame() while the document holds its simulation

protected:
    GroupLayer(const GroupLayer& other);  // copies the children too
    // The frame the simulation last stood at: the current frame, unless
    // frames were evaluated since while the document held its simulation.
    int SimulatedFrame() const { return fHeldAt.value_or(CurFrame()); }
    // SimulatedFrame(), kept on through an evaluation while `held`.
    int TakeSimulatedFrame(bool held);
    // A group copied or loaded deep inside another copy or load is evaluated,
    // with all it holds, by the outermost one: evaluating it at every level as
    // well would cost the cube of the depth. In a copy constructor's body the
    // first tells that the group being copied lies two or more levels inside
    // the outermost copy; the second holds while the group's parent loads.
    static bool IsCopiedInsideAnotherCopy();
    bool IsLoadedInsideAnotherLoad() const;
    // Canvas steps that bone layers replace: the layer order at document
    // frame 0, what follows the layer script, the overlay while the group is
    // current in mode 2, and the overlay after the branch of another current
    // layer in mode 2.
    virtual void PrepareCanvasFrame(ZavoDoc* doc, int sum);
    virtual void AfterCanvasScript() {}
    virtual void DrawCurrentOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoDrawStatus* status);
    virtual void DrawBranchOverlay(ZavoDoc*, XGraphics*, ZavoLayerDrawMode*, ZavoLayer*, ZavoDrawStatus*) {}
    // Whether both quality flag sets show masks and the group has a mask.
    bool IsCanvasMaskShown() const;
    // The origin cross's condition: paths shown, and the group's own paths
    // bit, its being selected, or (no fills nor outlines) its parent's.
    bool IsOriginCrossShown(ZavoDoc* doc) const;
    // Pushes g and applies the camera-immune parents and the layer transform.
    void PushCanvasTransform(ZavoDoc* doc, XGraphics* g, int sum);
    // Whether a child shows on the canvas in a draw mode: 4 and 5 leave out
    // edit-only layers, the others render-only layers but the current one.
    static bool ShowsOnCanvas(ZavoLayer* child, ZavoDoc* doc, int mode, const ZavoLayer* current);
    // One child in the canvas order: the draw mode becomes 1 for the current
    // layer and 3 after it; render-only and edit-only children by the mode.
    static void DrawCanvasChild(ZavoLayer* child, ZavoDoc* doc, XGraphics* g, const PF_image* target,
                                ZavoLayerDrawMode* mode, ZavoLayer* current, ZavoDrawStatus* status,
                                ZavoRenderOptions* options);
    // The source of a reference for a refresh: null layer when the refresh
    // ends early with `result`. An external source document loaded for it is
    // owned here.
    struct ReferenceSource {
        ZavoLayer* layer = nullptr;
        ZavoDoc* doc = nullptr;
        std::unique_ptr<ZavoDoc> loaded;
        bool result = false;
    };
    ReferenceSource FindReferenceSource(bool baseFlag);
    // The cached same-document source while the document holds it, else the
    // layer with the reference's UUID.
    ZavoLayer* ResolveSameDocumentSource();
    // The "layers" array: one complete layer object per child, in order.
    void SaveChildren(ZavoDocWriter& writer);
    // Replaces the children by those of the "layers" array (kept in a shallow
    // snapshot) and sorts the drawing order once.
    void LoadChildren(const ZavoDocReader& reader);
    // Whether the group's evaluation at `frame` evaluates `child` too.
    bool ChildEvaluates(ZavoLayer* child, int frame) const;

private:
    void ExportHTML5(PF_IoStream* stream, PF_Message& message);
    PF_Path PSDSourcePath() const;
    bool MayCheckPSDSource() const;
    void AddPSDChild(const PF_Path& path, PF_PsdReader& reader, int g, int count, bool markDocChanged);
    void SetGroupDefaults();
    bool LoadLegacyBlock(PF_IoStream* stream);
    bool LoadLegacyKeyword(PF_IoStream* stream, const char* keyword);
    bool LoadLegacyChild(PF_IoStream* stream);
    void RebuildDepthList();
    void TakeOutOfDepthList(const ZavoLayer* layer);
    // A child added at `index` of the child list without a full sort: drawn
    // from now on, in child order when the group sorts nothing, else last
    // until the group's next sort.
    void PutIntoDepthList(ZavoLayer* layer, int index);
    void EvaluateChildren(int frame, bool keepValues, handleMuted muted);
    bool StepPhysics(int frame, int prev, int sum, bool keepValues, handleMuted muted);
    void SortByCamera(ZavoDoc* doc);
    void ApplyAnimatedOrder();
    // Rewrites every key value of the layer-order channel (main timeline and
    // actions) field by field; `skipActionFrame0` leaves action keys at frame 0.
    void RewriteLayerOrdering(const std::function<std::string(const std::vector<std::string>&)>& rewrite,
                              bool skipActionFrame0);
    void RemoveFromOrdering(const char* uuid);
    void AutoAddToLayerComps();
    bool CameraChannelsAnimated() const;
    void ApplyGroupMask(const PF_image* layer, const ZavoLayer* child, int depthIndex, bool extraPass,
                        bool reduced);
    void DilatedAdd(const PF_image* layer, int ox, int oy);
    static void RenderChildPasses(ZavoDoc* doc, XGraphics* g, ZavoLayer* child, const PF_image* childTarget,
                                  const PF_image* aux, ZavoRenderOptions* options);
    static void FinishLayerImage(ZavoDoc* doc, XGraphics* g, ZavoLayer* child, const PF_image* target,
                                 PF_BaseImage* layerImage, const PF_image* aux, bool effects,
                                 ZavoRenderOptions* options);
    void CompositeChild(const PF_image* layer, const PF_image* target, int offset, const ZavoLayer* child);
    void ReduceFringes(const PF_image* target);
    void DropPhysicsWorld();
    void ChildListChanged();
    void AddNewReferencedChildren(GroupLayer* source, ZavoDoc* sourceDoc);
    void DeleteChildGoneFromSource(int index);
    void FollowSourceGroup(GroupLayer* source);

    std::vector<std::unique_ptr<ZavoLayer>> fLayers;  // child 0 at the bottom
    std::vector<ZavoLayer*> fDepthList;               // drawing order; not owned
    PF_BaseImage fRenderImage;                        // the group mask of a render (8 bits)
    // The listener is declared first so that it outlives the world that calls it.
    std::unique_ptr<GroupContactListener> fContactListener;
    std::unique_ptr<ZavoPhysicsWorld> fPhysicsWorld;
    uint64_t fTreeGeneration;  // meaningful on the top group; see TreeGeneration
};
