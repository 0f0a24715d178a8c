#pragma once
// An animation layer: the curve nodes that animate properties within one stack.
#include <vector>

#include "fbxobject.h"

namespace zfbx {

class FbxAnimCurveNode;

class FbxAnimLayer : public FbxObject {
public:
    static FbxAnimLayer* Create(FbxScene* scene, const char* name);
    FbxAnimLayer(FbxManager* manager, FbxScene* scene, const char* name);

    void AddCurveNode(FbxAnimCurveNode* node) { fCurveNodes.push_back(node); }
    int GetCurveNodeCount() const { return int(fCurveNodes.size()); }
    FbxAnimCurveNode* GetCurveNode(int index) const { return fCurveNodes[index]; }
    // The curve node of this layer that animates the named property of the object.
    FbxAnimCurveNode* FindCurveNode(const FbxObject* target, const char* property) const;

    const char* FbxObjectType() const override { return "AnimationLayer"; }
    const char* FbxNamePrefix() const override { return "AnimLayer"; }
    void WriteConnections(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    std::vector<FbxAnimCurveNode*> fCurveNodes;
};

}  // namespace zfbx
