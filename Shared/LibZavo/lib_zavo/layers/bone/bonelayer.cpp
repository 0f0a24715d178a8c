// The bone layer: construction, copies, and the pieces every other part of it
// shares (tag counts, rigging reset).
#include "bonelayer.h"

#include <cstring>

ZavoLayer* BoneLayer::newBoneLayer()
{
    return new BoneLayer();
}

BoneLayer::BoneLayer()
{
    fSkeleton.fOwnerLayer = this;
    SetWindDefaults();
    fQualityFlags |= LDQ_WIREFRAME;
}

BoneLayer::~BoneLayer()
{
    CutScriptsLoose(this, sizeof(*this));
    fSkeleton.Empty();
}

void BoneLayer::SetWindDefaults()
{
    fWindDirection.SetValue(0, 0.0f);
    fWindStrength.SetValue(0, 100.0f);
    fWindTurbulentAmplitude.SetValue(0, 0.8f);
    fWindTurbulentFrequency.SetValue(0, 2.0f);
}

// A copy never simulates as a group of its own: the switch goes back to off.
BoneLayer::BoneLayer(const BoneLayer& other)
    : GroupLayer(other)
{
    fSkeleton.fOwnerLayer = this;
    SetWindDefaults();
    fQualityFlags |= LDQ_WIREFRAME;
    fSkeleton.Empty();
    fSkeleton = other.fSkeleton;
    fWindDirection = other.fWindDirection;
    fWindStrength = other.fWindStrength;
    fWindTurbulentAmplitude = other.fWindTurbulentAmplitude;
    fWindTurbulentFrequency = other.fWindTurbulentFrequency;
    fGrandpaBone = other.fGrandpaBone;
    ClearGroupPhysics();
    if (!IsCopiedInsideAnotherCopy())
        SetCurFrame(0, false, kMuteHonoured);
}

ZavoLayer* BoneLayer::Clone() const
{
    return new BoneLayer(*this);
}

bool BoneLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "BoneLayer") == 0 || GroupLayer::IsSubClassOf(name));
}

void BoneLayer::ClearGroupPhysics()
{
    fEnablePhysics.Clear(0);
    fEnablePhysics.SetValue(0, false);
    fEnablePhysics.SetRefClean(true);
}

void BoneLayer::ResetAllRigging()
{
    GroupLayer::ResetAllRigging();
    fGrandpaBone = true;
}

namespace {

// Stored records of the layers are written afresh after their bones moved.
void MarkBranchModified(ZavoLayer* layer)
{
    layer->MarkModified();
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        MarkBranchModified(group->Layer(i));
}

}  // namespace

// From the last slot down, so that each slot's renumbering leaves the lower
// slots where they are; the skeleton still holds its slots while the layers
// renumber against it.
void BoneLayer::CloseEmptyBoneSlots()
{
    for (int s = fSkeleton.CountBones() - 1; s >= 0; --s) {
        if (fSkeleton.Bone(s))
            continue;
        for (int i = 0; i < CountLayers(); ++i)
            Layer(i)->DeleteParentBone(s);
    }
    fSkeleton.CompactSlots();
    MarkBranchModified(this);
}

void BoneLayer::UpdateTagBoneCounts()
{
    fTagBoneCounts.fill(0);
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* bone = fSkeleton.Bone(i);
        if (!bone || bone->fHidden || !bone->IsGroupVisible(true))
            continue;
        const int tag = bone->Tags();
        if (tag >= 1 && tag <= kTagCount)
            ++fTagBoneCounts[static_cast<size_t>(tag - 1)];
    }
}
