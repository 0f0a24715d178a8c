/*
 * Creates and duplicates bone layers: cloning runs the copy constructor, where GroupLayer copies
 * the children before the skeleton and its reach are taken over.
 */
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
    fSkeleton = other.fSkeleton;
}

ZavoLayer* BoneLayer::Clone() const
{
    return new BoneLayer(*this);
}
