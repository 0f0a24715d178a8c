#include "bonebindingnames.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"

BoneBindingNames::BoneBindingNames(const ZavoLayer& layer)
{
    BoneLayer* holder = layer.ControllingBoneLayer();
    fKeepsNumbers = !holder;
    if (!holder)
        return;
    const M_Skeleton& skeleton = *holder->Skeleton();
    for (int b = 0; b < skeleton.CountBones(); ++b)
        fNames.emplace_back(skeleton.Bone(b) ? skeleton.Bone(b)->Name().Buffer() : "");
}

// A bone layer that holds layers has bones: a snapshot without names was
// taken from a layer that none held.
BoneBindingNames::BoneBindingNames(std::vector<std::string> names) : fNames(std::move(names))
{
    fKeepsNumbers = fNames.empty();
}

BoneBindingNames BoneBindingNames::Forgotten()
{
    return BoneBindingNames();
}

void BoneBindingNames::Rebind(ZavoLayer& layer) const
{
    BoneLayer* holder = layer.ControllingBoneLayer();
    if (fKeepsNumbers || !holder)
        return;
    const M_Skeleton& skeleton = *holder->Skeleton();
    layer.RenumberBones(*holder, [&](int bone) { return NamesakeOf(skeleton, bone); });
}

// The same number while it bears the name, else the first bone of that name.
int BoneBindingNames::NamesakeOf(const M_Skeleton& skeleton, int bone) const
{
    if (bone < 0 || static_cast<size_t>(bone) >= fNames.size())
        return -1;
    const std::string& name = fNames[static_cast<size_t>(bone)];
    if (const M_Bone* same = skeleton.Bone(bone); same && name == same->Name().Buffer())
        return bone;
    const M_Bone* named = name.empty() ? nullptr : skeleton.BoneByName(name.c_str());
    return named ? skeleton.IndexOfBone(named) : -1;
}
