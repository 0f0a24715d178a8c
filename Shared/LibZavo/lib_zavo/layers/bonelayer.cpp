#include "bonelayer.h"

#include "zavodocwriter.h"

ZavoLayer* BoneLayer::newBoneLayer()
{
    return new BoneLayer();
}

void BoneLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "BoneLayer");
    SaveChildren(writer);
}

BoneLayer::BoneLayer(const BoneLayer& other)
    : GroupLayer(other)
{
    fGrandpaBone = other.fGrandpaBone;
    for (int i = 0; i < other.fSkeleton.CountBones(); ++i) {
        const M_Bone* source = other.fSkeleton.Bone(i);
        M_Bone* bone = fSkeleton.AddBone(source->fName.Buffer(), source->fParent);
        bone->fAnimAngle = source->fAnimAngle;
        bone->fAngle = source->fAngle;
    }
}

ZavoLayer* BoneLayer::Clone() const
{
    return new BoneLayer(*this);
}
