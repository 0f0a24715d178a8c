#pragma once
// Base of the objects that deform a mesh (skins) and of their parts (clusters).
#include "fbxobject.h"

namespace zfbx {

class FbxDeformer : public FbxObject {
public:
    enum EDeformerType { eUnknown = 0, eSkin = 1, eBlendShape = 2, eVertexCache = 3 };
    virtual EDeformerType GetDeformerType() const = 0;

    const char* FbxObjectType() const override { return "Deformer"; }

protected:
    using FbxObject::FbxObject;
};

}  // namespace zfbx
