#pragma once
// What a node holds: a mesh, a camera or a skeleton part.
#include "fbxobject.h"

namespace zfbx {

class FbxNode;

class FbxNodeAttribute : public FbxObject {
public:
    enum EType { eUnknown = 0, eNull = 1, eMarker = 2, eSkeleton = 3, eMesh = 4, eNurbs = 5, ePatch = 6, eCamera = 7 };

    virtual EType GetAttributeType() const = 0;
    // The subtype of the node that holds this attribute ("Mesh", "LimbNode", "Camera").
    virtual const char* ModelSubType() const = 0;

    FbxNode* GetNode() const { return fNode; }
    void SetNode(FbxNode* node) { fNode = node; }
    void ForgetObject(FbxObject* gone) override;

protected:
    using FbxObject::FbxObject;

private:
    FbxNode* fNode = nullptr;
};

}  // namespace zfbx
