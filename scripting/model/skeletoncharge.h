#pragma once

#include <cstddef>

class AnimChannel;
class M_Bone;
class M_Skeleton;

// What a skeleton call of a script costs in the worst case the skeleton
// allows: a pass over the bones, or one at each step of a walk up or down a
// chain of parents, which can be as long as the skeleton. An untrusted script
// is charged for it before the call, so that a document with a long rig cannot
// hold the program with a loop of cheap-looking calls.
class SkeletonCharge {
public:
    explicit SkeletonCharge(const M_Skeleton& skeleton);

    // Placing one bone, its matrices worked out from its channels, takes about
    // as long as this many script instructions.
    static constexpr long long kStepsPerPlacedBone = 25;

    // One pass over the bones.
    long long Pass() const { return 16 + fBones; }
    // Every bone placed anew. With control parents, placing each bone brings
    // the controls of every bone up to date first: some 16 bones looked at an
    // instruction.
    long long PlacementPass() const;
    // A pass over the bones at each step of a walk.
    long long PassPerStep() const;
    // One pass over the groups' bone lists.
    long long GroupPass() const { return 16 + fGroups + fGroupEntries; }
    // A look for a bone's group, or its index, at each step of a walk.
    long long GroupWalk() const;
    // That walk from every bone.
    long long GroupWalkPerBone() const;
    // A pass over the bones, every key of their channels and the groups' lists.
    long long KeyPass() const;
    // That, and a pass over the bones at each step of a walk.
    long long KeyPassAndPassPerStep() const;
    // A deletion of the bone: a key pass, every bone placed anew for each
    // child placed against its new parent, and a pass over the bones for each
    // group the bone leaves.
    long long DeletionSteps(int id) const;
    // Keying a bone's IK lock, locked parent tip and locked angle at a frame:
    // each key found among the others and, when new, its room. Nothing but
    // the call for a bone that is not there.
    static long long LockSteps(M_Bone* bone);
    static std::size_t LockBytes(M_Bone* bone, int frame);
    // The keys of every action of a channel, which the channel's own key count
    // leaves out.
    static long long ActionKeys(const AnimChannel& channel);

private:
    const M_Skeleton& fSkeleton;
    long long fBones = 0;
    long long fGroups = 0;
    long long fGroupEntries = 0;
    bool fControls = false;
};
