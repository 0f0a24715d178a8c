#include "skeletoncharge.h"

#include "m_skeleton.h"

#include <climits>

namespace {

// Charges beyond any budget are all alike: the product saturates.
long long Times(long long a, long long b)
{
    long long product = 0;
    return __builtin_mul_overflow(a, b, &product) ? LLONG_MAX : product;
}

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
    for (int d = 0; AnimVal* dimension = bone.fAnimPos.DimensionChannel(d); ++d)
        keys += dimension->CountKeys();
    return keys;
}

}  // namespace

long long SkeletonCharge::ActionKeys(const AnimChannel& channel)
{
    long long keys = 0;
    for (int i = 0; i < channel.CountActions(); ++i)
        keys = Plus(keys, Plus(channel.ActionAt(i)->fNumKeys, ActionKeys(*channel.ActionAt(i))));
    return keys;
}

SkeletonCharge::SkeletonCharge(const M_Skeleton& skeleton)
    : fSkeleton(skeleton), fBones(skeleton.CountBones()), fGroups(skeleton.CountGroups())
{
    for (int g = 0; g < skeleton.CountGroups(); ++g)
        if (const M_BoneGroup* group = skeleton.Group(g))
            fGroupEntries += group->CountBones();
}

long long SkeletonCharge::PassPerStep() const
{
    return Plus(16, Times(fBones + 1, fBones));
}

long long SkeletonCharge::GroupWalk() const
{
    return Plus(16, Times(fBones + 1, fBones + fGroups + fGroupEntries));
}

long long SkeletonCharge::GroupWalkPerBone() const
{
    return Plus(16, Times(fBones + 1, GroupWalk()));
}

long long SkeletonCharge::KeyPass() const
{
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
