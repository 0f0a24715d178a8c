#pragma once
// Links an object's property to the curves of its components on one animation layer.
#include <string>
#include <vector>

#include "fbxobject.h"

namespace zfbx {

class FbxAnimCurve;
class FbxAnimLayer;

class FbxAnimCurveNode : public FbxObject {
public:
    static FbxAnimCurveNode* Create(FbxScene* scene, const char* name);
    // A node for the property on the layer, with one channel per component and the
    // property's values as the channels' defaults.
    static FbxAnimCurveNode* CreateForProperty(FbxProperty& property, FbxAnimLayer* layer);
    FbxAnimCurveNode(FbxManager* manager, FbxScene* scene, const char* name);

    const FbxObject* GetTarget() const { return fTarget; }
    const std::string& GetTargetProperty() const { return fTargetProperty; }

    int GetChannelsCount() const { return int(fChannels.size()); }
    // The channel's curve ("X", "Y", "Z", or the property's name), made when missing if asked.
    FbxAnimCurve* GetCurve(const char* channel, bool create = false);

    const char* FbxObjectType() const override { return "AnimationCurveNode"; }
    const char* FbxNamePrefix() const override { return "AnimCurveNode"; }
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    struct Channel {
        std::string name;
        double defaultValue;
        FbxAnimCurve* curve;
    };
    FbxObject* fTarget = nullptr;
    std::string fTargetProperty;
    std::vector<Channel> fChannels;
};

}  // namespace zfbx
