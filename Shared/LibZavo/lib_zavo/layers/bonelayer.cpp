#include "bonelayer.h"

BoneLayer::BoneLayer(const BoneLayer& other)
    : GroupLayer(other)
{
    fGrandpaBone = other.fGrandpaBone;
    fSkeleton = other.fSkeleton;
}

ZavoLayer* BoneLayer::Clone() const
{
    return new BoneLayer(*this);
}
