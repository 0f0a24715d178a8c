#pragma once

#include "animval.h"
#include "grouplayer.h"
#include "m_skeleton.h"
#include "pf_matrix.h"

#include <array>

class M_DynamicsFrame;
class M_Wind;
class PF_Font;
class XGraphics;
class ZavoPhysicsWorld;

// A group whose skeleton moves its children: the bones and bone groups, the
// wind that drives bone dynamics, the inverse-kinematics budget and whether
// the bones also control layers nested deeper than the direct children.
// Frame evaluation poses the skeleton (channels, smart bones, IK locks,
// targets, physics, dynamics) before the group evaluates its children.
//
// Not synchronised: like any group it belongs to the thread that owns its
// document; dynamics state is run-time only and starts fresh in every copy.
class BoneLayer : public GroupLayer {
public:
    static constexpr int kTagCount = 11;

    BoneLayer();
    ~BoneLayer() override;
    static ZavoLayer* newBoneLayer();  // owned by the caller

    const char* ClassName() const override { return "BoneLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_BONE; }

    // Storage (bonelayer_storage.cpp). The legacy reader answers false with the
    // stream's error text set.
    using ZavoLayer::Load;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    using ZavoLayer::Save;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    // "LStart"/"LEnd" of type 4 around the group's pair of type 3.
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;

    // Frame evaluation (bonelayer_frame.cpp); `frame` is a document frame.
    void SetCurFrame(int frame, bool frameOnly, handleMuted muted) override;
    bool DependsOnEarlierFrames() const override;
    // Sets the bones from their channels at a local frame without touching the
    // channels' state, then updates the bone matrices; no IK, physics or dynamics.
    void UpdateSkeletonFrame(int frame);
    void ResetAllRigging() override;
    M_Skeleton* Skeleton() { return &fSkeleton; }
    // Closes the skeleton's empty slots; the layers and points bound to later
    // bones move down with them, those bound to an empty slot to no bone.
    void CloseEmptyBoneSlots();
    bool IsGrandpaBone() const { return fGrandpaBone; }
    void SetGrandpaBone(bool on) { fGrandpaBone = on; }
    // The wind's direction and strength with their turbulence at a point, for
    // scripts: the plain values while the document does not play.
    float EvaluateWindTurbulentAngle(PF_Vector2 point);
    float EvaluateWindTurbulentStrength(PF_Vector2 point);

    // Physics (bonelayer_physics.cpp): one body per bone, joined by joints.
    void BuildPhysicsBodies(int frame, ZavoPhysicsWorld* world, int& collisionIndex, int& groupCounter);
    void ClearPhysicsBodies() override;
    // Whether an ancestor group's world drives the bones at a document frame;
    // forgets stale handles when none does.
    bool ValidateBonePhysics(int frame);
    // The group whose live world drives the bones at a document frame, or null.
    GroupLayer* PhysicsWorldGroup(int frame) const;
    // False for a root bone held by the world: the world, not the clamp, turns it.
    bool ConstraintsApply(const M_Bone& bone) const;

    // The body radius of a bone in layer units (before the bone's transform);
    // below 0.001 the bone gets no body.
    float BodyRadius(const M_Bone& bone) const;

    // The channel table (bonelayer_channels.cpp): 62 rows of bones, bone
    // groups, selected bones, wind and colour tags, then the group's rows 2 on.
    int NumChannels() override;
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool visibleOnly) override;
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool visibleOnly) override;
    // The rows of every bone in one pass over the bones, where Channel looks
    // each sub-channel's bone up from the first.
    void VisitSubChannels(int index, const ZavoLayerChannel& info, ZavoDoc* doc,
                          const std::function<void(AnimChannel*, const ZavoLayerChannel&, int sub)>& visit) override;

    // Drawing (bonelayer_draw.cpp), in the layer's coordinates: the caller has
    // applied the layer's transform. `mode` is the draw mode (not read);
    // `status` 2 means playback (no labels). bonesActive false draws every bone
    // inactive.
    PF_BBox Bounds(int frame, bool flag) override;
    void DrawBones(ZavoDoc* doc, XGraphics* g, int mode, const int* status, bool bonesActive);
    // The fonts of bone labels: the interface's small regular font, and its large
    // bold one for smart bones. The application sets them when it chooses its
    // fonts (not owned); until then the built-in fonts stand in.
    static void SetLabelFonts(PF_Font* regular, PF_Font* smartBone);
    void DrawBonesInfluence(ZavoDoc* doc, XGraphics* g, int mode, bool bonesActive);
    // Only while an enclosing group simulates physics at the document's frame.
    void DrawBonesPhysicsRegions(ZavoDoc* doc, XGraphics* g, int mode, bool flag);
    // The moved pose after frame 0 or under a bone-editing tool, else the rest pose.
    const PF_Matrix& DrawingMatrix(const M_Bone& bone, int docFrame) const;
    // Whether the layer's bones take part in an enclosing group's physics
    // at a document frame (negative: any key of the group's switch).
    bool IsBonePhysicsShown(int docFrame) const;
    // The canvas (bonelayer_canvas.cpp): drawn as a group; in mode 2 the
    // bones over the artwork while the layer or a layer its bones control is
    // current. Renders run their passes with fRendering set.
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* aux, int pass,
                  ZavoRenderOptions* options) override;

    // Export (bonelayer_export.cpp): 3 HTML5 JSON with the skeleton, 4 the
    // skeleton JSON of this layer's bones, 7 the SVG group; others pass to the
    // children. The document is left as it was.
    void Export(PF_IoStream* stream, int type, PF_Message& message) override;
    // A document's skeleton JSON is one skeleton: after Begin every bone layer
    // the export reaches adds its bones to one "bones" array, which End closes
    // (nothing is written when no bone layer was reached). A bone layer
    // exported on its own writes a whole skeleton of its bones.
    static void BeginJoinedSkeletonJSON(PF_Message& message);
    static void EndJoinedSkeletonJSON(PF_IoStream* stream, PF_Message& message);
    // The FBX node of the layer, a limb node per bone with its curves, then the
    // children's nodes (bonelayer_fbx.cpp). Sets every bone's fFbxNode.
    void ExportFBX(PF_IoStream* stream, PF_Message& message) override;
    // Whether the HTML5 export writes sampled angles for the bone (IK locks on
    // it or down its single-child chain, or dynamics).
    bool BakesAngles(int index);

    // References (bonelayer_references.cpp): outdated also when the source
    // has another number of bones; with fReplaceMismatchedBones the refresh
    // takes the source's skeleton, keeping the animation edited here.
    bool IsReferenceOutdated() override;
    bool UpdateReferencedLayer(ZavoLayerRefSyncOptions* options) override;

    // Counts the visible bones of each colour tag into fTagBoneCounts.
    void UpdateTagBoneCounts();

    M_Skeleton fSkeleton;
    AnimVal fWindDirection;           // radians
    AnimVal fWindStrength;
    AnimVal fWindTurbulentAmplitude;
    AnimVal fWindTurbulentFrequency;
    std::array<int, kTagCount> fTagBoneCounts{};  // entry t-1 for colour tag t
    int fIKIterations = -1;
    bool fGrandpaBone = true;  // its bones also control layers nested deeper

    // Run-time physics state: from the layer's space to its world group's
    // space, and the same without the layer's own transform.
    PF_Matrix fPhysicsBase;
    PF_Matrix fPhysicsParentBase;
    // Run-time count of dynamics steps taken (catch-up included).
    int fDynamicsStepCount = 0;
    // Run-time: set while the layer's render passes run, when simulated bone
    // motion is not recorded into keys (a render must not edit the document).
    bool fRendering = false;

protected:
    BoneLayer(const BoneLayer& other);
    // Sets fRendering for the life of a render pass.
    class RenderingScope {
    public:
        explicit RenderingScope(BoneLayer& layer) : fLayer(layer), fSaved(layer.fRendering) { layer.fRendering = true; }
        ~RenderingScope() { fLayer.fRendering = fSaved; }
        RenderingScope(const RenderingScope&) = delete;
        RenderingScope& operator=(const RenderingScope&) = delete;

    private:
        BoneLayer& fLayer;
        bool fSaved;
    };
    void PrepareCanvasFrame(ZavoDoc* doc, int sum) override;
    void AfterCanvasScript() override;
    void DrawCurrentOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoDrawStatus* status) override;
    void DrawBranchOverlay(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoLayer* current,
                           ZavoDrawStatus* status) override;
    // At document frame 0: the bones' stored values (and the layer order), or,
    // under the tools that edit the pose, their scale with targets re-solved.
    void ReloadStoredPose();
    void ReloadBoneValues();  // position, angle and scale from the channels
    void PrepareEditedPose();
    // Whether bones show as active beside a current layer they control; the
    // bind tool selects the bone that layer is bound to.
    bool BonesActiveFor(ZavoDoc* doc, ZavoLayer* current);
    bool AncestorSimulatesPhysics(int docFrame) const;

private:
    struct GlyphContext {
        bool bonesActive = false;
        bool smart = false;
        bool bindPoints = false;
        bool labels = false;
        PF_String action;  // without a trailing " 2"
        int frame = 0;
        int selectedParent = -1;
        float scale = 1.0f;  // view scale of the glyph widths
    };
    struct GlyphStyle;
    GlyphStyle OutlineStyle(const M_Bone& bone, int index, const GlyphContext& c) const;
    void DrawGlyph(XGraphics* g, M_Bone& bone, int index, const GlyphContext& c);
    bool InBoneGroup(int index) const;
    static void DrawGroupMark(XGraphics* g, PF_Vector2 O, PF_Vector2 T, PF_Vector2 P1, PF_Vector2 P2);
    static void DrawFlipMarks(XGraphics* g, const M_Bone& bone, const PF_Matrix& m, float w);
    void DrawStateMarks(XGraphics* g, M_Bone& bone, int index);
    void DrawLabel(XGraphics* g, M_Bone& bone, PF_Vector2 O, PF_Vector2 T);
    bool LabelsAlongAxis(const M_Bone& bone) const;
    bool IsSmartBone(M_Bone& bone) const;
    bool BoneHiddenAsControlled(const M_Bone& bone) const;
    bool WindBlowsAt(PF_Vector2 point, M_Wind* wind, PF_Vector2* sample) const;
    rgb_color RegionColour(const M_Bone& bone, bool bonesActive) const;

    void ExportHTML5(PF_IoStream* stream, PF_Message& message);
    void ExportBoneHTML5(PF_IoStream* stream, PF_Message& message, int index);
    void ExportSkeletonJSON(PF_IoStream* stream, PF_Message& message);
    void WriteSkeletonJSONBones(PF_IoStream* stream, int* written);
    void BakeAngles(M_Bone& bone);

    void ReplaceSkeleton(const M_Skeleton& source);

    void SetWindDefaults();
    void ClearGroupPhysics();
    bool LoadLegacyBoneKeyword(PF_IoStream* stream, const char* keyword, bool* handled);
    void FinishLegacyLoad(PF_IoStream* stream, int groupMask);

    // One step of the frame evaluation per evaluated document frame.
    struct FrameRun;
    void EvaluateOneFrame(FrameRun& run, int docFrame, int localFrame);
    void AdaptIKIterations();
    void ApplyNudge(int docFrame, int localFrame);
    void SetBoneChannels(int localFrame, handleMuted muted);
    void TakeBonePose(int localFrame, bool fromChannels);
    void ApplyMotorSpeed(int docFrame);
    bool BlendSmartBones(int docFrame);
    bool ApplyIKLocks(int localFrame);
    bool ApplyTargets(int localFrame, const PF_String& action);
    bool TargetIgnored(int bone, const PF_String& action) const;
    void KeyLockChain(M_Bone* bone, int frame);
    bool DriveBonesFromWorld(int docFrame);
    void RecordPhysics(int docFrame, int localFrame);
    M_DynamicsFrame DynamicsFrame(int docFrame, int localFrame, int requested) const;
    bool HasParticleAncestor() const;
    bool DynamicsPresent() const;
    // Whether DynamicsPresent may hold at some frame: a bone's switch is on at a key.
    bool DynamicsCanRun() const;
    void SetPhysicsBases(int frame, int buildFrame);
    void KeyRestPose(int layerFrame);
    void AddBoneBody(ZavoPhysicsWorld* world, M_Bone& bone, int groupIndex);
    void JoinBoneBodies(ZavoPhysicsWorld* world, int frame);
    void WeldBoundChildren(ZavoPhysicsWorld* world, int collisionIndex, int groupCounter, int frame);
};
