#include "m_skeleton.h"

#include "pf_vector2.h"

M_Bone* M_Skeleton::AddBone(const char* name, int parent)
{
    fBones.push_back(std::make_unique<M_Bone>());
    M_Bone* bone = fBones.back().get();
    bone->fName = name;
    bone->fParent = parent;
    return bone;
}

void M_Skeleton::EnableFlexiBoneSet(const int* ids, bool)
{
    for (auto& bone : fBones)
        bone->fFlexiEnabled = false;
    for (const int* id = ids; id && *id >= 0; ++id) {
        M_Bone* bone = Bone(*id);
        if (bone && bone->fStrength > 1e-6f && bone->IsGroupVisible(false))
            bone->fFlexiEnabled = true;
    }
}

void M_Skeleton::ResetFlexiBoneSet()
{
    for (auto& bone : fBones)
        bone->fFlexiEnabled = bone->IsGroupVisible(false);
}

void M_Skeleton::FlexiMatrix(PF_Vector2, PF_Matrix* m) const
{
    PF_Matrix sum;
    for (float& v : sum.m)
        v = 0.0f;
    int enabled = 0;
    for (const auto& bone : fBones) {
        if (!bone->fFlexiEnabled)
            continue;
        for (int i = 0; i < 16; ++i)
            sum.m[i] += bone->fPtMatrix.m[i];
        ++enabled;
    }
    if (enabled == 0) {
        m->Identity();
        return;
    }
    for (int i = 0; i < 16; ++i)
        m->m[i] = sum.m[i] / static_cast<float>(enabled);
}

int M_Skeleton::RemapBoneOnDelete(int deleted, int bone) const
{
    if (bone < 0 || bone >= CountBones())
        return -1;
    if (bone == deleted)
        return RemapBoneOnDelete(deleted, fBones[deleted]->fParent);
    return bone > deleted ? bone - 1 : bone;
}
