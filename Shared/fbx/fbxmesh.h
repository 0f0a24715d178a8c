#pragma once
// A polygon mesh: control points, polygons, layers of UVs and materials, and deformers.
#include <memory>
#include <vector>

#include "fbxlayer.h"
#include "fbxlayerelement.h"
#include "fbxnodeattribute.h"

namespace zfbx {

class FbxDeformer;

class FbxMesh : public FbxNodeAttribute {
public:
    static FbxMesh* Create(FbxScene* scene, const char* name);
    FbxMesh(FbxManager* manager, FbxScene* scene, const char* name);
    ~FbxMesh() override;

    EType GetAttributeType() const override { return eMesh; }
    const char* ModelSubType() const override { return "Mesh"; }

    void InitControlPoints(int count);
    int GetControlPointsCount() const { return int(fPoints.size()); }
    FbxVector4* GetControlPoints() { return fPoints.data(); }
    void SetControlPointAt(const FbxVector4& p, int index);
    FbxVector4 GetControlPointAt(int index) const { return fPoints[index]; }

    // Polygons; the material, texture and group arguments are accepted for the calling
    // convention and not used (a mesh has one material).
    void BeginPolygon(int material = -1, int texture = -1, int group = -1, bool legacy = true);
    void AddPolygon(int index, int textureUVIndex = -1);
    void EndPolygon();
    int GetPolygonCount() const { return int(fPolygonStarts.size()); }
    int GetPolygonSize(int polygon) const;
    int GetPolygonVertex(int polygon, int position) const;

    FbxLayerElementUV* CreateElementUV(const char* name, FbxLayerElement::EType type = FbxLayerElement::eTextureDiffuse);
    FbxLayer* GetLayer(int index);  // layer 0 is made on first use
    int GetLayerCount() const { return int(fLayers.size()); }

    int AddDeformer(FbxDeformer* deformer);
    int GetDeformerCount(int type) const;
    FbxDeformer* GetDeformer(int index, int type) const;

    template <typename T> T* AdoptElement(std::unique_ptr<T> element)
    {
        T* raw = element.get();
        fElements.push_back(std::move(element));
        return raw;
    }

    const char* FbxObjectType() const override { return "Geometry"; }
    const char* FbxObjectSubType() const override { return "Mesh"; }
    void WriteBody(FbxWriteContext& out) const override;
    void WriteConnections(FbxWriteContext& out) const override;
    void ForgetObject(FbxObject* gone) override;

private:
    void WriteUVs(FbxWriteContext& out, const FbxLayerElementUV& uvs) const;
    void WriteMaterials(FbxWriteContext& out, const FbxLayerElementMaterial& materials) const;
    void WriteLayer(FbxWriteContext& out, const FbxLayer& layer) const;

    std::vector<FbxVector4> fPoints;
    std::vector<int> fPolygonStarts;
    std::vector<int> fPolygonVertices;
    bool fPolygonOpen = false;
    std::vector<std::unique_ptr<FbxLayerElement>> fElements;
    std::vector<FbxLayer> fLayers;
    std::vector<FbxDeformer*> fDeformers;
};

}  // namespace zfbx
