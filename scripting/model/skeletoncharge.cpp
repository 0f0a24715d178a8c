/*
 * Turns the bone, group and group-entry counts taken at construction into worst-case step counts
 * for skeleton calls. Larger costs are built from smaller ones: DeletionSteps combines KeyPass,
 * PlacementPass and Pass. Those that count keys or children read the skeleton again, and as it is
 * held by reference it must outlive the charge.
 */
#include "skeletoncharge.h"

#include "channelkeycharge.h"
#include "interpsetting.h"
#include "m_skeleton.h"
#include "pf_vector3.h"

#include <array>
#include <climits>

namespace {

// Charges beyond any budget are all alike: the product saturates.
long long Times(long long a, long long b)
{
    long long product = 0;
    return __builtin_mul_overflow(a, b, &product) ? LLONG_MAX : product;
}

// Saturates like Times, so that adding to a product already at LLONG_MAX cannot wrap round to a
// negative, cheap-looking charge.
long long Plus(long long a, long long b)
{
    long long sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? LLONG_MAX : sum;
}

// A position split into its dimensions keeps keys of its own in them, which a
// flip visits as well.
long long PositionDimensionKeys(M_Bone& bone)
{
    long long keys = 0;
    // The first null dimension ends the loop, so a position that has none adds 0.
    for (int d = 0; AnimVal* dimension = bone.fAnimPos.DimensionChannel(d); ++d)
        keys += dimension->CountKeys();
    return keys;
}

constexpr std::size_t kKeyBytes = sizeof(InterpSetting) + 2 * sizeof(PF_Vector3);

std::array<AnimChannel*, 3> LockChannels(M_Bone& bone)
{
    return {&bone.fIKLock, &bone.fIKParentTarget, &bone.fIKGlobalAngle};
}

}  // namespace

long long SkeletonCharge::ActionKeys(const AnimChannel& channel)
{
    long long keys = 0;
    // An action is itself a channel and may hold actions, so the count recurses: an action of 5
    // keys that holds another of 3 gives 8.
    for (int i = 0; i < channel.CountActions(); ++i)
        keys = Plus(keys, Plus(channel.ActionAt(i)->fNumKeys, ActionKeys(*channel.ActionAt(i))));
    return keys;
}

SkeletonCharge::SkeletonCharge(const M_Skeleton& skeleton)
    : fSkeleton(skeleton), fBones(skeleton.CountBones()), fGroups(skeleton.CountGroups()),
      fControls(skeleton.AnyControlParent())
{
    for (int g = 0; g < skeleton.CountGroups(); ++g)
        if (const M_BoneGroup* group = skeleton.Group(g))
            fGroupEntries += group->CountBones();
}

long long SkeletonCharge::PlacementPass() const
{
    // For 32 bones this is 16 + 25 * 32 = 816, and control parents add 32 * 32 / 16 = 64 for a
    // total of 880.
    return Plus(16 + kStepsPerPlacedBone * fBones, fControls ? Times(fBones, fBones) / 16 : 0);
}

long long SkeletonCharge::PassPerStep() const
{
    // A walk is taken as one step longer than the bone count: 10 bones give 16 + 11 * 10 = 126.
    return Plus(16, Times(fBones + 1, fBones));
}

long long SkeletonCharge::GroupWalk() const
{
    // Each step is priced at a full look through the bones, groups and entries: 10 bones, 2 groups
    // and 6 entries give 16 + 11 * 18 = 214.
    return Plus(16, Times(fBones + 1, fBones + fGroups + fGroupEntries));
}

long long SkeletonCharge::GroupWalkPerBone() const
{
    return Plus(16, Times(fBones + 1, GroupWalk()));
}

long long SkeletonCharge::KeyPass() const
{
    // The base covers the passes themselves, so a rig without any keys still pays for its bones
    // and group lists.
    long long steps = GroupPass() + fBones;
    for (int id = 0; id < fSkeleton.CountBones(); ++id)
        if (M_Bone* bone = fSkeleton.Bone(id))
            // A deletion renumbers the bone ids in the keys of every action of
            // the target and parent channels, not only in those shown.
            steps = Plus(steps, Plus(Plus(bone->CountKeys(), PositionDimensionKeys(*bone)),
                                     Plus(ActionKeys(bone->fTargetBone), ActionKeys(bone->fAnimParent))));
    return steps;
}

long long SkeletonCharge::KeyPassAndPassPerStep() const
{
    return Plus(KeyPass(), PassPerStep());
}

long long SkeletonCharge::DeletionSteps(int id) const
{
    long long children = 0, groupPasses = 0;
    // The b != id test keeps a bone that names itself as parent from counting as its own child.
    for (int b = 0; b < fSkeleton.CountBones(); ++b)
        if (const M_Bone* bone = fSkeleton.Bone(b); bone && bone->fParent == id && b != id)
            ++children;
    for (int g = 0; g < fSkeleton.CountGroups(); ++g)
        if (fSkeleton.Group(g)->ContainsBoneID(id))
            groupPasses += 2;  // its visibility reset, and another when the group goes
    // A bone with 2 children that sits in 1 group costs the key pass, 2 placement passes and 2
    // plain passes.
    return Plus(KeyPass(), Plus(Times(children, PlacementPass()), Times(groupPasses, Pass())));
}

long long SkeletonCharge::LockSteps(M_Bone* bone)
{
    if (!bone)
        return 16;
    long long steps = 16;
    // Key and action counts are charged per lock channel on top of what ChannelKeyCharge asks for
    // rebuilding it, so a heavily keyed lock costs more even when its key at the frame exists.
    for (AnimChannel* channel : LockChannels(*bone))
        steps = Plus(steps, 16 + channel->CountKeys() / 4 + channel->CountActions() +
                                ChannelKeyCharge(channel).RebuildSteps());
    return steps;
}

std::size_t SkeletonCharge::LockBytes(M_Bone* bone, int frame)
{
    std::size_t bytes = 0;
    // Only a lock channel without a key at the frame needs room, so keying the same frame twice
    // adds no bytes the second time.
    if (bone)
        for (AnimChannel* channel : LockChannels(*bone))
            bytes += channel->HasKey(frame) ? 0 : kKeyBytes;
    return bytes;
}
