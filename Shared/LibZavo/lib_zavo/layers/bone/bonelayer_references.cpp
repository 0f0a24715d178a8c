// Referenced bone layers: outdated when the source has another number of
// bones; the refresh replaces the skeleton and keeps, bone by bone (matched by
// name), the animation edited locally.
#include "bonelayer.h"

#include "animbool.h"
#include "animvec2.h"
#include "zavodoc.h"

#include <cstring>
#include <memory>

namespace {

// The range of channel IDs that ReplaceSkeleton marks as unchanged from the source.
constexpr int kFirstBoneChannel = 10053;
constexpr int kLastBoneChannel = 10112;

template <typename Channel>
void CopyKeys(Channel& from, Channel& to)
{
    auto* keys = static_cast<Channel*>(from.EditedChannel());
    // Old keys go first, so that none of them remain between the copied ones.
    to.Clear(0);
    for (int k = 0; k < keys->fNumKeys; ++k) {
        const int frame = keys->fWhen[k];
        // The value comes first, since it makes the key whose interpolation is set next.
        to.SetValue(frame, keys->GetValueByID(k));
        to.SetKeyInterp(frame, keys->fInterp[k]);
    }
}

// Preferred over the template for AnimBool, as a plain function wins over an equally good
// template; the values are read straight from fVals.
void CopyKeys(AnimBool& from, AnimBool& to)
{
    auto* keys = static_cast<AnimBool*>(from.EditedChannel());
    to.Clear(0);
    for (int k = 0; k < keys->fNumKeys; ++k) {
        const int frame = keys->fWhen[k];
        to.SetValue(frame, keys->fVals[k]);
        to.SetKeyInterp(frame, keys->fInterp[k]);
    }
}

// A channel edited here (not reference-clean) or the only animated one wins.
template <typename Channel>
void KeepLocalAnimation(Channel& mine, Channel& theirs)
{
    // Fewer than two keys counts as not animated. With 3 local keys and 1 in the source, the local
    // ones are copied. If both are animated, they are copied only when edited here.
    if (mine.EditedChannel()->fNumKeys < 2)
        return;
    if (theirs.EditedChannel()->fNumKeys < 2 || !mine.fRefClean)
        CopyKeys(mine, theirs);
}

// The channels that survive a refresh. A bone channel not listed here takes the source's keys.
void KeepLocalAnimation(M_Bone& mine, M_Bone& theirs)
{
    KeepLocalAnimation(mine.fPhysicsMotorSpeed, theirs.fPhysicsMotorSpeed);
    KeepLocalAnimation(mine.fAnimPos, theirs.fAnimPos);
    KeepLocalAnimation(mine.fAnimAngle, theirs.fAnimAngle);
    KeepLocalAnimation(mine.fAnimScale, theirs.fAnimScale);
    KeepLocalAnimation(mine.fTargetBone, theirs.fTargetBone);
    KeepLocalAnimation(mine.fAnimParent, theirs.fAnimParent);
    KeepLocalAnimation(mine.fIKLock, theirs.fIKLock);
    KeepLocalAnimation(mine.fIKParentTarget, theirs.fIKParentTarget);
    KeepLocalAnimation(mine.fIKGlobalAngle, theirs.fIKGlobalAngle);
    KeepLocalAnimation(mine.fBoneDynamics, theirs.fBoneDynamics);
}

// Switch layers count too; the caller casts either kind to BoneLayer.
bool HasSkeleton(const ZavoLayer* layer)
{
    return layer && (layer->LayerType() == LT_BONE || layer->LayerType() == LT_SWITCH);
}

}  // namespace

bool BoneLayer::IsReferenceOutdated()
{
    if (!IsReferencedLayer())
        return false;
    if (GroupLayer::IsReferenceOutdated())
        return true;
    // Bone counts are compared for a source in the same document; for others the group's answer
    // stands.
    if (!fLayerRef.fSameDoc)
        return false;
    const ZavoLayer* source = ResolveSameDocumentSource();
    return source && source->LayerType() == LT_BONE &&
           static_cast<const BoneLayer*>(source)->fSkeleton.CountBones() != fSkeleton.CountBones();
}

bool BoneLayer::UpdateReferencedLayer(ZavoLayerRefSyncOptions* options)
{
    const bool result = GroupLayer::UpdateReferencedLayer(options);
    // Replacing bones must be asked for in the options; otherwise the group's update is the whole
    // refresh.
    if (!options || !IsReferencedLayer() || !options->fReplaceMismatchedBones)
        return result;
    ReferenceSource source = FindReferenceSource(result);
    if (!source.layer)
        return source.result;
    if (HasSkeleton(source.layer)) {
        const auto* bones = static_cast<const BoneLayer*>(source.layer);
        if (bones->fSkeleton.CountBones() != fSkeleton.CountBones())
            ReplaceSkeleton(bones->fSkeleton);
        // Taken over even when the bone counts match and the skeleton stays.
        fSkeleton.fBindingMode = bones->fSkeleton.fBindingMode;
        fGrandpaBone = bones->fGrandpaBone;
    }
    // New bones carry the source's pose, so the layer is evaluated again at the current frame.
    if (fDoc)
        SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    return result;
}

void BoneLayer::ReplaceSkeleton(const M_Skeleton& source)
{
    // The local skeleton is copied before it is emptied, as its keys are read back at the end.
    auto kept = std::make_unique<M_Skeleton>();
    *kept = fSkeleton;
    fSkeleton.Empty();
    fSkeleton = source;
    ZavoLayerChannel info;
    info.infoOnly = true;
    for (int row = 0; row < NumChannels(); ++row) {
        GetChannelInfo(row, &info, false);
        // Marks the new bone channels as unchanged from the source. The test for local edits below
        // reads the flags of the kept copy, not these.
        if (info.channelID < kFirstBoneChannel || info.channelID > kLastBoneChannel || info.selectionBased)
            continue;
        for (int sub = 0; sub < info.subChannelCount; ++sub)
            if (AnimChannel* channel = Channel(row, sub, fDoc, false))
                channel->SetRefClean(true);
    }
    // Matching goes by name because indices may have shifted: Arm may be bone 1 here and bone 2 in
    // the source. Unnamed bones are skipped, the first bone of the same name is taken, and
    // animation of bones the source lacks is dropped.
    for (int i = 0; i < kept->CountBones(); ++i) {
        M_Bone* mine = kept->Bone(i);
        if (!mine || mine->fName.IsEmpty())
            continue;
        for (int j = 0; j < fSkeleton.CountBones(); ++j)
            if (M_Bone* theirs = fSkeleton.Bone(j);
                theirs && std::strcmp(theirs->fName.Buffer(), mine->fName.Buffer()) == 0) {
                KeepLocalAnimation(*mine, *theirs);
                break;
            }
    }
}
