/*
 * Keeps the part's kind in a plain field and its size and colour in properties, so the kind
 * reaches the file through the record's subtype while the other two go out with the property
 * block.
 */
#pragma once
// A skeleton part (a limb node for each bone), with the colour tools draw it in.
#include "fbxnodeattribute.h"

namespace zfbx {

class FbxSkeleton : public FbxNodeAttribute {
public:
    enum EType { eRoot, eLimb, eLimbNode, eEffector };

    static FbxSkeleton* Create(FbxScene* scene, const char* name);
    FbxSkeleton(FbxManager* manager, FbxScene* scene, const char* name);

    FbxNodeAttribute::EType GetAttributeType() const override { return eSkeleton; }
    const char* ModelSubType() const override;

    void SetSkeletonType(EType type) { fType = type; }
    EType GetSkeletonType() const { return fType; }
    void SetLimbNodeColor(const FbxColor& color);
    FbxColor GetLimbNodeColor() const;

    FbxProperty Size;

    const char* FbxObjectType() const override { return "NodeAttribute"; }
    // Asked for when the record is opened, so SetSkeletonType counts up to that moment.
    const char* FbxObjectSubType() const override { return ModelSubType(); }
    void WriteBody(FbxWriteContext& out) const override;

private:
    EType fType = eLimbNode;
    FbxProperty fColor;
};

}  // namespace zfbx
