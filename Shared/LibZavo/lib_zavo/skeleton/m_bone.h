#pragma once

#include "zavoscripthost.h"  // the mark, held by value
#include "animbool.h"
#include "animval.h"
#include "animvec2.h"
#include "pf_matrix.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <array>
#include <atomic>

class M_Skeleton;
class PF_IoStream;
class ZavoDocReader;
class ZavoDocWriter;
class ZavoPhysicsBody;
class ZavoPhysicsJoint;

// One bone of a skeleton: its place in the hierarchy, its animated position,
// angle, scale, flips, inverse-kinematics and dynamics channels, its settings,
// and the run-time caches that pose evaluation, binding, dynamics and physics
// keep on it. The skeleton owns its bones; a bone's index there is its id, and
// every bone reference is such an index or -1. Angles are radians.
class M_Bone {
public:
    static constexpr float kZeroLength = 1e-5f;

    // A bone whose channels hold their defaults as keys at `frame` only.
    explicit M_Bone(int frame = 0);
    // Copies settings and channels; caches, dynamics state and owner start fresh.
    M_Bone(const M_Bone& other);
    M_Bone& operator=(const M_Bone&) = delete;
    ~M_Bone();

    // Legacy text record for the stream's version; `boneOffset` is added to
    // every stored bone reference of 0 or more. False at the first unreadable token.
    [[nodiscard]] bool Load(PF_IoStream* stream, int boneOffset);
    void Save(PF_IoStream* stream);
    // One element of the skeleton's "bones" array (the reader's current object).
    void Load(const ZavoDocReader& reader, int boneOffset);
    void Save(ZavoDocWriter& writer);

    const PF_String& Name() const { return fName; }
    void SetName(const char* name);  // double quotes are dropped; null empties the name
    // Colour tag, label and arc-solver flags, plain or packed (see fLegacyTagStorage).
    int Tags();
    void SetTags(int tags);
    bool IsLabelShowing();
    void ShowLabel(bool on);
    bool IsArcSolverEnabled();
    void EnableArcSolver(bool on);

    bool IsZeroLength() const;
    float DisplayWidth(float viewScale) const;
    // Visible through the bone groups and the parent chain; cached in fGroupVisibility.
    bool IsGroupVisible(bool quiet);
    // Copies every key but the first of the source's channels; positions move
    // by `positionScale` times the source's motion (none for |scale| <= 1e-6,
    // unchanged values for a negative scale).
    void CopyAnimation(M_Bone* source, float positionScale);
    bool HasSelectedKeys();
    void DeselectKeys();
    // The keys of the bone's own channels, which the two walks above visit.
    long long CountKeys();
    // +1 or -1: the flips of the ancestors at their current values.
    float ParentalFlipFactor() const;

    bool fSelected = false;
    bool fHidden = false;
    bool fShy = false;
    PF_String fName;
    int fParent = -1;
    int fAngleControlParent = -1;
    float fAngleControlScale = 1.0f;
    int fPosControlParent = -1;
    PF_Vector2 fPosControlScale{1.0f, 1.0f};
    int fScaleControlParent = -1;
    float fScaleControlScale = 1.0f;
    float fLength = 0.25f;
    float fStrength = 1.0f;  // radius of the bone's influence on bound points
    bool fIgnoredByIK = false;
    float fPhysicsRadius = -1.0f;
    bool fPhysicsReturnToZero = false;
    AnimVal fPhysicsMotorSpeed;  // its frame-0 key's interpolation also carries packed tags
    float fPhysicsTorque = 10.0f;
    bool fPhysicsLockTip = false;
    PF_Vector2 fOffset;  // added to the moved position only
    bool fFixedAngle = false;
    int fScalingMode = 0;  // 0 along the bone, 1 uniform, 2 squash and stretch
    AnimVec2 fAnimPos;
    AnimVal fAnimAngle;
    AnimVal fAnimScale;
    AnimBool fFlipH;
    AnimBool fFlipV;
    bool fConstraints = false;
    float fMinConstraint = -1.2217305f;  // relative to the frame-0 angle
    float fMaxConstraint = 1.2217305f;
    float fSquashStretchScaling = 1.0f;
    float fMaxAutoScaling = 1.0f;  // largest IK stretch; 1: none
    PF_Vector2 fPos;       // values at the current frame
    float fAngle = 1.5707964f;
    float fScale = 1.0f;
    PF_Vector2 fTempPos;   // scratch values for tools and scripts
    float fTempLength = 0.0f;
    float fTempAngle = 0.0f;
    float fTempScale = 0.0f;
    AnimVal fTargetBone;   // bone index as a number, rounded half away from zero
    AnimVal fAnimParent;   // the same
    AnimBool fIKLock;
    AnimVec2 fIKParentTarget;
    AnimVal fIKGlobalAngle;
    AnimBool fBoneDynamics;
    bool fWindDynamics = false;
    float fTorqueForce = 2.0f;
    float fSpringForce = 2.0f;
    float fDampingForce = 1.0f;
    ZavoScriptMark fScriptMark;  // set once scripts were handed the object

    // Dynamics state (run-time): world base and tip, simulated angle, torque,
    // angular velocity (radians per second), parental flip; the copies from
    // before the last forward step; the angle at the previous frame.
    PF_Vector2 fDynBase, fDynTip;
    float fDynAngle = 0.0f, fDynTorque = 0.0f, fDynVelocity = 0.0f, fDynFlip = 0.0f;
    PF_Vector2 fPrevDynBase, fPrevDynTip;
    float fPrevDynAngle = 0.0f, fPrevDynTorque = 0.0f, fPrevDynVelocity = 0.0f, fPrevDynFlip = 0.0f;
    float fPrevAngle = 0.0f;

    // Pose caches (run-time), kept by the skeleton's pose evaluation.
    bool fMatrixUpdated = false;
    PF_Matrix fRestMatrix;        // bone space to layer space at rest
    PF_Matrix fMovedMatrix;       // bone space to layer space now, own scale and flips
    PF_Matrix fPtMatrix;          // rest-pose point to its place now
    PF_Matrix fUnscaledPtMatrix;  // fPtMatrix without the bone's scale
    PF_Matrix fInvRestMatrix;
    PF_Matrix fChildMovedMatrix;  // children start from these
    PF_Matrix fChildPtMatrix;

    // Physics body state (run-time), handles into a world that owns them.
    ZavoPhysicsBody* fPhysicsBody = nullptr;
    ZavoPhysicsJoint* fPhysicsJoint = nullptr;  // to the parent bone's body
    PF_Vector2 fPhysicsAnchor;                  // physics units
    void* fFbxNode = nullptr;  // made by the last FBX export

    // Smart-bone search caches of the layer base, per action kind (run-time).
    float fSmartBoneLastValue[2] = {-100000.0f, -100000.0f};
    int fSmartBoneLastIndex[2] = {-1, -1};

    int fTags = 0;            // colour tag: 0 none, 1 to 11 a colour
    bool fShowLabel = false;
    bool fArcSolver = false;  // IK sweeps an arc for the chain ending here
    bool fInFlexiSet = true;

    // Binding and rest-pose caches (run-time).
    float fFlexiWeight = 0.0f;
    PF_Vector2 fRestBase, fRestTip;  // the segment of the last frame-0 evaluation
    PF_Matrix fFrameZeroRestMatrix;

    // -1 unknown, 0 hidden, 1 visible (run-time). Filled by IsGroupVisible, a
    // query that the canvas and render workers make at the same time.
    std::atomic<int> fGroupVisibility{-1};
    M_Skeleton* fOwnerSkeleton = nullptr;  // not owned
    // True: fTags, fShowLabel and fArcSolver live packed in the tags of the
    // interpolation of fPhysicsMotorSpeed's frame-0 key (bits 0-7, 8 and 9).
    bool fLegacyTagStorage = false;

private:
    std::array<AnimChannel*, 11> KeyedChannels();
    int PackedTags();
    void SetPackedTags(int packed);
    void PackPlainTags();
    void UnpackMotorSpeedTags();
    void SetTransformFromFrameZero();
    void FixAnimParentAtFrameZero();
    bool ReadLegacyChannels(PF_IoStream* stream, int version, int boneOffset);
};
