#pragma once

#include "grouplayer.h"
#include "m_skeleton.h"

// A group whose skeleton moves its children. So far what the layer base reads:
// the skeleton and the "grandpa_bone" setting.
class BoneLayer : public GroupLayer {
public:
    BoneLayer() = default;
    static ZavoLayer* newBoneLayer();  // owned by the caller
    int LayerType() const override { return LT_BONE; }
    ZavoLayer* Clone() const override;
    void SaveSelf(ZavoDocWriter& writer) override;

    M_Skeleton fSkeleton;
    bool fGrandpaBone = false;  // its bones also control layers nested deeper

protected:
    BoneLayer(const BoneLayer& other);
};
