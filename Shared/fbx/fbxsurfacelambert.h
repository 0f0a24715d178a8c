#pragma once
// A Lambert material: emissive, ambient, diffuse and transparency.
#include "fbxsurfacematerial.h"

namespace zfbx {

class FbxSurfaceLambert : public FbxSurfaceMaterial {
public:
    static FbxSurfaceLambert* Create(FbxScene* scene, const char* name);
    FbxSurfaceLambert(FbxManager* manager, FbxScene* scene, const char* name);

    FbxProperty Emissive, Ambient, AmbientFactor, Diffuse, DiffuseFactor, TransparentColor, TransparencyFactor;

    void WriteBody(FbxWriteContext& out) const override;
};

}  // namespace zfbx
