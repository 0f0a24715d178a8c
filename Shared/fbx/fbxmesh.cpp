#include "fbxmesh.h"

#include <algorithm>

#include "fbxdeformer.h"
#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxMesh* FbxMesh::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxMesh>(scene, name) : nullptr;
}

FbxMesh::FbxMesh(FbxManager* manager, FbxScene* scene, const char* name) : FbxNodeAttribute(manager, scene, name) {}

FbxMesh::~FbxMesh() = default;

void FbxMesh::InitControlPoints(int count)
{
    fPoints.assign(size_t(std::max(count, 0)), FbxVector4(0, 0, 0, 1));
}

void FbxMesh::SetControlPointAt(const FbxVector4& p, int index)
{
    if (index >= 0 && index < GetControlPointsCount())
        fPoints[size_t(index)] = p;
}

void FbxMesh::BeginPolygon(int, int, int, bool)
{
    if (fPolygonOpen)
        EndPolygon();
    fPolygonStarts.push_back(int(fPolygonVertices.size()));
    fPolygonOpen = true;
}

void FbxMesh::AddPolygon(int index, int)
{
    if (fPolygonOpen)
        fPolygonVertices.push_back(index);
}

void FbxMesh::EndPolygon()
{
    if (!fPolygonOpen)
        return;
    fPolygonOpen = false;
    // A polygon needs three corners; a shorter one is dropped rather than written broken.
    if (int(fPolygonVertices.size()) - fPolygonStarts.back() < 3) {
        fPolygonVertices.resize(size_t(fPolygonStarts.back()));
        fPolygonStarts.pop_back();
    }
}

int FbxMesh::GetPolygonSize(int polygon) const
{
    const int end = polygon + 1 < GetPolygonCount() ? fPolygonStarts[polygon + 1] : int(fPolygonVertices.size());
    return end - fPolygonStarts[polygon];
}

int FbxMesh::GetPolygonVertex(int polygon, int position) const
{
    return fPolygonVertices[size_t(fPolygonStarts[polygon] + position)];
}

FbxLayer* FbxMesh::GetLayer(int index)
{
    if (index == 0 && fLayers.empty())
        fLayers.emplace_back();
    return index >= 0 && index < GetLayerCount() ? &fLayers[size_t(index)] : nullptr;
}

FbxLayerElementUV* FbxMesh::CreateElementUV(const char* name, FbxLayerElement::EType)
{
    FbxLayerElementUV* uvs = AdoptElement(std::make_unique<FbxLayerElementUV>(name));
    GetLayer(0)->SetUVs(uvs);
    return uvs;
}

int FbxMesh::AddDeformer(FbxDeformer* deformer)
{
    if (!deformer)
        return -1;
    fDeformers.push_back(deformer);
    return int(fDeformers.size()) - 1;
}

int FbxMesh::GetDeformerCount(int type) const
{
    return int(std::count_if(fDeformers.begin(), fDeformers.end(),
                             [type](const FbxDeformer* d) { return d->GetDeformerType() == type; }));
}

FbxDeformer* FbxMesh::GetDeformer(int index, int type) const
{
    for (FbxDeformer* d : fDeformers)
        if (d->GetDeformerType() == type && index-- == 0)
            return d;
    return nullptr;
}

void FbxMesh::WriteBody(FbxWriteContext& out) const
{
    out.WriteProperties(*this);
    out.Leaf("GeometryVersion", int32_t(124));
    std::vector<double> xyz;
    xyz.reserve(fPoints.size() * 3);
    for (const FbxVector4& p : fPoints)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    out.Out().BeginNode("Vertices");
    out.Out().AddDoubleArray(xyz);
    out.Out().EndNode();

    // The last corner of each polygon is stored as -(index + 1).
    std::vector<int32_t> corners(fPolygonVertices.begin(), fPolygonVertices.end());
    for (int p = 0; p < GetPolygonCount(); ++p) {
        int32_t& last = corners[size_t(fPolygonStarts[p] + GetPolygonSize(p) - 1)];
        last = -last - 1;
    }
    out.Out().BeginNode("PolygonVertexIndex");
    out.Out().AddInt32Array(corners);
    out.Out().EndNode();

    for (const FbxLayer& layer : fLayers) {
        if (layer.GetUVs())
            WriteUVs(out, *layer.GetUVs());
        if (layer.GetMaterials())
            WriteMaterials(out, *layer.GetMaterials());
    }
    for (const FbxLayer& layer : fLayers)
        WriteLayer(out, layer);
}

void FbxMesh::WriteUVs(FbxWriteContext& out, const FbxLayerElementUV& uvs) const
{
    out.Out().BeginNode("LayerElementUV");
    out.Out().AddInt32(0);
    out.Leaf("Version", int32_t(101));
    out.Leaf("Name", uvs.GetName());
    out.Leaf("MappingInformationType", std::string(uvs.MappingName()));
    out.Leaf("ReferenceInformationType", std::string(uvs.ReferenceName()));
    std::vector<double> values;
    for (const FbxVector2& uv : uvs.GetDirectArray().Items())
        values.insert(values.end(), {uv.u, uv.v});
    out.Out().BeginNode("UV");
    out.Out().AddDoubleArray(values);
    out.Out().EndNode();
    if (uvs.GetReferenceMode() != FbxLayerElement::eDirect) {
        out.Out().BeginNode("UVIndex");
        out.Out().AddInt32Array(uvs.GetIndexArray().Items());
        out.Out().EndNode();
    }
    out.Out().EndNode();
}

void FbxMesh::WriteMaterials(FbxWriteContext& out, const FbxLayerElementMaterial& materials) const
{
    out.Out().BeginNode("LayerElementMaterial");
    out.Out().AddInt32(0);
    out.Leaf("Version", int32_t(101));
    out.Leaf("Name", materials.GetName());
    out.Leaf("MappingInformationType", std::string(materials.MappingName()));
    out.Leaf("ReferenceInformationType", std::string("IndexToDirect"));
    std::vector<int32_t> indices = materials.GetIndexArray().Items();
    if (indices.empty())
        indices.push_back(0);
    out.Out().BeginNode("Materials");
    out.Out().AddInt32Array(indices);
    out.Out().EndNode();
    out.Out().EndNode();
}

void FbxMesh::WriteLayer(FbxWriteContext& out, const FbxLayer& layer) const
{
    out.Out().BeginNode("Layer");
    out.Out().AddInt32(0);
    out.Leaf("Version", int32_t(100));
    auto element = [&out](const char* type) {
        out.Out().BeginNode("LayerElement");
        out.Leaf("Type", std::string(type));
        out.Leaf("TypedIndex", int32_t(0));
        out.Out().EndNode();
    };
    if (layer.GetMaterials())
        element("LayerElementMaterial");
    if (layer.GetUVs())
        element("LayerElementUV");
    out.Out().EndNode();
}

void FbxMesh::WriteConnections(FbxWriteContext& out) const
{
    for (const FbxDeformer* d : fDeformers)
        out.ConnectObject(d, this);
}

void FbxMesh::ForgetObject(FbxObject* gone)
{
    FbxNodeAttribute::ForgetObject(gone);
    std::erase_if(fDeformers, [gone](FbxDeformer* d) { return static_cast<FbxObject*>(d) == gone; });
}

}  // namespace zfbx
