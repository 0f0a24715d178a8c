#pragma once
// Base of the materials a node carries.
#include "fbxobject.h"

namespace zfbx {

class FbxSurfaceMaterial : public FbxObject {
public:
    static constexpr const char* sDiffuse = "DiffuseColor";
    static constexpr const char* sTransparentColor = "TransparentColor";

    const char* FbxObjectType() const override { return "Material"; }

protected:
    using FbxObject::FbxObject;
};

}  // namespace zfbx
