#pragma once

#include "m_bone.h"

#include <memory>
#include <vector>

class PF_Vector2;

// The bones of a bone layer. So far what the layer base needs: the bone list,
// the flexible-binding set and the remapping of bone references on deletion.
class M_Skeleton {
public:
    int CountBones() const { return static_cast<int>(fBones.size()); }
    M_Bone* Bone(int i) const { return i >= 0 && i < CountBones() ? fBones[i].get() : nullptr; }
    M_Bone* AddBone(const char* name, int parent);  // still owned by the skeleton

    // Limits flexible binding to the listed ids (ended by a negative value).
    void EnableFlexiBoneSet(const int* ids, bool elbow);
    // Every bone enabled again by its group visibility.
    void ResetFlexiBoneSet();
    // The blended bone transform for a point: the mean of the enabled bones'
    // point matrices (the one enabled bone's matrix when only one is).
    void FlexiMatrix(PF_Vector2 point, PF_Matrix* m) const;
    // The index of a bone reference after bone `deleted` is removed.
    int RemapBoneOnDelete(int deleted, int bone) const;

private:
    std::vector<std::unique_ptr<M_Bone>> fBones;
};
