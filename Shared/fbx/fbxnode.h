#pragma once
// A node of the scene hierarchy: transform, pivots, visibility, attribute and materials.
#include <vector>

#include "fbxamatrix.h"
#include "fbxobject.h"

namespace zfbx {

class FbxNodeAttribute;
class FbxSurfaceMaterial;

class FbxNode : public FbxObject {
public:
    enum EPivotSet { eSourcePivot, eDestinationPivot };
    enum EShadingMode { eHardShading, eWireFrame, eFlatShading, eLightShading, eTextureShading, eFullShading };

    static FbxNode* Create(FbxScene* scene, const char* name);
    FbxNode(FbxManager* manager, FbxScene* scene, const char* name);

    // Hierarchy. A node has one parent; adding it elsewhere moves it.
    bool AddChild(FbxNode* child);
    FbxNode* GetParent() const { return fParent; }
    int GetChildCount() const { return int(fChildren.size()); }
    FbxNode* GetChild(int index) const { return fChildren[index]; }

    FbxNodeAttribute* SetNodeAttribute(FbxNodeAttribute* attribute);  // returns the previous one
    FbxNodeAttribute* GetNodeAttribute() const { return fAttribute; }

    int AddMaterial(FbxSurfaceMaterial* material);  // index, or -1
    int GetMaterialCount() const { return int(fMaterials.size()); }
    FbxSurfaceMaterial* GetMaterial(int index) const { return fMaterials[index]; }

    void SetShadingMode(EShadingMode mode) { fShading = mode; }
    EShadingMode GetShadingMode() const { return fShading; }

    // Pivots of the transform (only the source set is written).
    void SetRotationPivot(EPivotSet set, const FbxVector4& v);
    void SetScalingPivot(EPivotSet set, const FbxVector4& v);
    void SetRotationOffset(EPivotSet set, const FbxVector4& v);
    void SetScalingOffset(EPivotSet set, const FbxVector4& v);
    void SetPreRotation(EPivotSet set, const FbxVector4& v);
    void SetPostRotation(EPivotSet set, const FbxVector4& v);

    // The node's transform from its properties, rotations applied in X, Y, Z order:
    // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1.
    // Curves are not evaluated: every time gives the properties' own values.
    FbxAMatrix EvaluateLocalTransform(FbxTime time = FBXSDK_TIME_INFINITE) const;
    // The local transforms of the node and its ancestors up to the root, combined.
    FbxAMatrix EvaluateGlobalTransform(FbxTime time = FBXSDK_TIME_INFINITE) const;

    FbxProperty LclTranslation, LclRotation, LclScaling, Visibility;

    const char* FbxObjectType() const override { return "Model"; }
    const char* FbxObjectSubType() const override;
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void CountDefinitions(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    static FbxVector4 Vector(const FbxProperty& p);
    void SetVector(FbxProperty& p, EPivotSet set, const FbxVector4& v);

    FbxNode* fParent = nullptr;
    std::vector<FbxNode*> fChildren;
    FbxNodeAttribute* fAttribute = nullptr;
    std::vector<FbxSurfaceMaterial*> fMaterials;
    EShadingMode fShading = eHardShading;
    FbxProperty fRotationPivot, fScalingPivot, fRotationOffset, fScalingOffset, fPreRotation, fPostRotation,
        fRotationActive;
};

}  // namespace zfbx
