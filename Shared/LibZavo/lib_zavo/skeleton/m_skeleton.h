#pragma once

#include "m_bone.h"
#include "m_bonegroup.h"

#include <memory>
#include <vector>

class BoneLayer;
class M_DynamicsFrame;
class PF_IoStream;
class PF_MemStream;
class ZavoDocReader;
class ZavoDocWriter;

// The bones and bone groups of one bone layer. A bone's index in the list is its
// id; the editing operations keep every bone reference consistent when bones are
// added or deleted. Pose evaluation, inverse kinematics, binding and dynamics
// work on the skeleton alone and report no errors.
//
// Threads: one skeleton serves one thread at a time (pose evaluation, IK and
// binding write the bones' caches).
class M_Skeleton {
public:
    enum BindingMode { kFlexibleBinding = 1, kRegionBinding = 2 };

    M_Skeleton();
    ~M_Skeleton();
    M_Skeleton(const M_Skeleton&) = delete;
    // Deep copy; callers Empty() first.
    M_Skeleton& operator=(const M_Skeleton& other);

    // ---- Structure --------------------------------------------------------
    int CountBones() const { return static_cast<int>(fBones.size()); }
    // Null outside the list and for an empty slot left by a keep-slot deletion.
    M_Bone* Bone(int i) const { return i >= 0 && i < CountBones() ? fBones[static_cast<size_t>(i)].get() : nullptr; }
    int CountGroups() const { return static_cast<int>(fGroups.size()); }
    M_BoneGroup* Group(int i) const { return i >= 0 && i < CountGroups() ? fGroups[static_cast<size_t>(i)].get() : nullptr; }
    int IndexOfBone(const M_Bone* bone) const;  // -1 when not held

    // Lookups, selection and the hierarchy by bone id (m_skeleton_queries.cpp).
    int CountVisibleBones();  // fills the bones' group-visibility caches
    M_Bone* BoneByName(const char* name) const;
    int SelectedBoneID() const;
    void SelectNone();
    void SelectAll();
    void SelectInverse();
    void SelectConnected();  // every bone sharing a root with a selected one
    void MakeBoneNameUnique(int id);
    int GetFirstChildBone(int id, bool ikOnly) const;
    bool IsBoneChild(int parentID, int childID) const;  // a bone counts as its own child
    bool IsBoneIKChild(int parentID, int childID) const;
    bool IsBoneParent(int childID, int parentID) const { return IsBoneChild(parentID, childID); }
    bool IsAncestorSelected(int id) const;
    int NearestBone(PF_Vector2 point) const;  // -1 when none lies nearer than 1000000
    int TargetOfBoneChain(int id, int frame) const;
    M_BoneGroup* GroupForBone(int id, bool inherited) const;
    bool IsBoneInAGroup(int id) const;
    bool IsBoneActiveInAGroup(int id) const;
    void LockBone(int id, int frame);
    void UnlockBone(int id, int frame);
    // Mirrors the bone's descendants across it; turnBone also turns the bone by π.
    void FlipBone(int id, bool turnBone);

    void Empty();
    // A new bone at `frame`, named "B<k>" for the smallest free k above the count.
    M_Bone* AddBone(int frame);
    // Deletes a bone, keeping its children's rest placement and renumbering every
    // reference; with keepSlot the slot stays empty (scripts), so that no id
    // changes, until CloseKeptSlots or a later deletion compacts the list.
    void DeleteBone(int id, int keepSlot = 0);
    // Closes the slots kept-slot deletions left in any skeleton, renumbering as
    // a deletion does, and the layers and points bound through the holding bone
    // layer with them. The script host calls it when a script call returns.
    static void CloseKeptSlots();
    int CountBoneChildren(int id, bool freeOnly) const;
    // The index `id` will have once `deletedID` is gone; a reference to the
    // deleted bone moves to its nearest surviving ancestor.
    int RemapBoneOnDelete(int deletedID, int id) const;
    // The bone a target channel's value names: -1 (no target) for a value
    // that is not a number, rounds outside the bones or names an emptied slot.
    int BoneNamedByTarget(float value) const;
    int TargetOfBone(int id, int frame) const;
    bool IsBoneATarget(int id, int frame) const;
    bool HasTargetedChildren(int id, int frame) const;
    M_BoneGroup* FirstSelectedGroup() const;
    M_BoneGroup* AddGroup();
    void DeleteGroup(M_BoneGroup* group);
    void DeleteGroupByID(int i);
    void MarkGroupVisibilityUnknown();
    void IncrementBoneNames();
    // The parent in effect for the bone at frame G (animated parents); invalid or
    // cyclic animated parents give the stored fParent.
    int ParentAtFrame(M_Bone* bone, int frame) const;
    // The bone number a parent channel's value gives, rounded: -1 (no parent)
    // for a value that is not a number.
    static int ParentNamedByKey(float value);

    bool HasEmptySlots() const;
    void CompactSlots();  // closes every empty slot, renumbering the bones' references

    // ---- Storage ----------------------------------------------------------
    // Both loads append to the bones and groups present and shift every stored
    // reference by the earlier bone count. Out-of-range references become -1 and
    // parent cycles are cut, with a console warning.
    [[nodiscard]] bool Load(PF_IoStream* stream);
    void Save(PF_IoStream* stream);
    void Load(const ZavoDocReader& reader);
    void Save(ZavoDocWriter& writer);

    // ---- Pose -------------------------------------------------------------
    // The matrices of one bone (after its missing ancestors), or of every bone
    // for a negative id; refreshes the rest segments after a whole pass.
    void UpdateBoneMatrix(int boneID = -1);
    // The matrices of a chain of bones, each the parent of the next, root first.
    void UpdateChainMatrices(const std::vector<int>& chain);
    // The matrices of a bone and of every bone below it, the other bones'
    // being current: what moving that bone changes. Without control parents
    // only; they may tie any bone to the branch.
    void UpdateBranchMatrices(int rootID);
    // The whole pass still owed after IK solves, which leave current only the
    // branch they move: needed when control parents tie other bones to it.
    void UpdateControlledBones();
    bool AnyControlParent() const;
    // Angles of fixed-angle bones so that their orientation ignores their ancestors.
    void EvaluateFixedAngleBones();

    // ---- Inverse kinematics -------------------------------------------------
    // Afterwards the chain and the bones below it are current, the others as
    // they were; with control parents, UpdateControlledBones brings them along.
    // Far more passes than any chain needs to settle: a script's larger count
    // would only keep the program busy, for hours at the end of the int range.
    static constexpr int kMostIKPasses = 1000;
    void IKAngleSolver(int boneID, PF_Vector2 target, int iterations, bool twoBone, bool stretch);

    // ---- Binding ----------------------------------------------------------
    // ids: null (every group-visible bone) or bone indices ended by a negative one.
    void EnableFlexiBoneSet(const int* ids, bool elbow);
    // `result` holds the point on entry and receives it moved.
    void FlexiTransform(PF_Vector2 point, PF_Vector2& result);
    // The rigid transform (no scale) that best follows the deformation at a point.
    void FlexiMatrix(PF_Vector2 point, PF_Matrix* matrix);
    float BoneInfluence(int boneID, PF_Vector2 point, bool unused);
    // The weight of a bone for a point in the binding mode: 0 for a bone outside
    // the set or without strength or length. In region binding, a point outside
    // the bone's region puts in `beyond` how far outside it lies (what the nearest
    // region falls back to) and weighs 0; otherwise `beyond` stays as it is.
    float BindingWeight(const M_Bone& bone, PF_Vector2 point, float* beyond) const;
    // True when FlexiTransform blends weighted bones: neither one bone nor the
    // smooth elbow of a bent pair moves the points.
    bool BlendsWeights() const;
    // True when FlexiMatrix also samples the deformation along y, to find a mirror.
    bool AnyFlippedBoneInSet() const;
    // The rigid transform FlexiMatrix makes of the samples of the deformation at
    // p: o the moved p, ox the moved p + (kFlexiStep, 0), oy (or null) the moved
    // p + (0, kFlexiStep).
    static PF_Matrix FollowingMatrix(PF_Vector2 p, PF_Vector2 o, PF_Vector2 ox, const PF_Vector2* oy);
    static constexpr float kFlexiStep = 0.001f;

    // ---- Dynamics ---------------------------------------------------------
    // One dynamics step of every dynamics bone for a frame the bone layer evaluates.
    void StepDynamics(const M_DynamicsFrame& frame);
    // Every dynamics bone takes back the state from before the last forward step.
    void RestoreDynamicsStepBack();
    void RestartDynamics(M_Bone* bone);
    void SaveDynamics(PF_MemStream* stream) const;
    void RestoreDynamics(PF_MemStream* stream);

    int fBindingMode = kFlexibleBinding;
    // Flexible-binding set (run-time), kept by EnableFlexiBoneSet.
    bool fFlexiElbow = false;
    M_Bone* fFlexiElbowChild = nullptr;
    M_Bone* fFlexiElbowParent = nullptr;
    int fFlexiBoneCount = -1;
    int fFlexiSingleBone = -1;
    bool fIKArcSolving = false;  // set while an arc solution runs
    BoneLayer* fOwnerLayer = nullptr;  // the layer that holds the skeleton; null for a free copy
    // Set once scripts were handed the skeleton: they reach it through layers it
    // controls and the script interface, which need not hand them its layer.
    ZavoScriptMark fScriptMark;

private:
    int ParentID(int id) const;  // -1 for a root and for a parent outside the list
    int RootOf(int id) const;
    bool IsIKChild(const M_Bone& bone, int parent) const;
    M_BoneGroup* GroupHolding(int id) const;  // the first group listing the bone
    void AdoptBone(std::unique_ptr<M_Bone> bone, int index);
    void ApplyControlParents();
    void ComputeBone(int i);
    void UpdateOneBone(int i, bool controls);
    void RefreshRestSegments();
    void RefreshRestSegment(M_Bone& b);
    std::vector<int> BranchOf(int rootID) const;
    void ReparentChildrenOf(int id);
    void KeepSlotsForClosing();
    bool CloseSlotsBeforeSaving();
    void NameUnnamedBones();
    void SanitizeReferences(int firstBone, int firstGroup);
    void CutParentCycles();
    void FinishLoad(int firstBone, int firstGroup);
    void SmoothJointTransform(PF_Vector2 p, PF_Vector2& result);
    float DistanceToRestSegment(const M_Bone& bone, PF_Vector2 p) const;

    std::vector<std::unique_ptr<M_Bone>> fBones;
    std::vector<std::unique_ptr<M_BoneGroup>> fGroups;
};
