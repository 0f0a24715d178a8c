#pragma once
// One layer of a mesh: which elements it uses (owned by the mesh).

namespace zfbx {

class FbxLayerElementMaterial;
class FbxLayerElementUV;

class FbxLayer {
public:
    void SetMaterials(FbxLayerElementMaterial* materials) { fMaterials = materials; }
    FbxLayerElementMaterial* GetMaterials() const { return fMaterials; }
    void SetUVs(FbxLayerElementUV* uvs) { fUVs = uvs; }
    FbxLayerElementUV* GetUVs() const { return fUVs; }

private:
    FbxLayerElementMaterial* fMaterials = nullptr;
    FbxLayerElementUV* fUVs = nullptr;
};

}  // namespace zfbx
