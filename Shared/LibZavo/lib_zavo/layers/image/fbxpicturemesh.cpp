/*
 * Builds flat picture meshes and hands them to FBX objects. Quad or Grid fills `points` and
 * `triangles`, WriteTo copies them into an FBX mesh in the same order, and PlaceControlPoints then
 * shifts and scales what the mesh holds. AddTexture finds the coordinates by the UV set name that
 * WriteTo gave them, so the two names must agree. Picture fractions run downward from the top,
 * while the stored v runs upward, hence the `1 -` wherever points are made.
 */
#include "fbxpicturemesh.h"

#include <algorithm>
#include <cmath>

#include "fbxfiletexture.h"
#include "fbxlayer.h"
#include "fbxlayerelement.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxsurfacelambert.h"
#include "pf_bbox.h"
#include "pf_imageops.h"

namespace {

constexpr int kGridCells = 20;

// Cells along a side of the grid: 20 along the longer side of the bounds, rounded half
// away from zero and at least one along the shorter. Empty bounds get a single cell.
std::array<int, 2> GridSize(const PF_BBox& bounds)
{
    const float bw = bounds.fMax.x - bounds.fMin.x, bh = bounds.fMax.y - bounds.fMin.y;
    // Written as negated comparisons so that a NaN extent also ends here, before the divisions
    // below.
    if (!(bw > 0.0f) || !(bh > 0.0f))
        return {1, 1};
    // Bounds 30 wide and 100 high give 30 * 20 / 100 = 6, so {6, 20}. At a width of 1 the quotient
    // 0.2 rounds to 0 and is raised to 1, which keeps Grid from dividing by zero.
    if (bw <= bh)
        return {std::max(1, int(std::lround(bw * float(kGridCells) / bh))), kGridCells};
    return {kGridCells, std::max(1, int(std::lround(bh * float(kGridCells) / bw)))};
}

}  // namespace

FbxPictureMesh FbxPictureMesh::Quad(const FbxPictureRect& r)
{
    FbxPictureMesh mesh;
    mesh.points = {{r.left, r.top, r.uLeft, 1 - r.vTop},
                   {r.right, r.top, r.uRight, 1 - r.vTop},
                   {r.right, r.bottom, r.uRight, 1 - r.vBottom},
                   {r.left, r.bottom, r.uLeft, 1 - r.vBottom}};
    // Top left, bottom left, bottom right, then top left, bottom right, top right: both run
    // counterclockwise with y up. Grid uses the same winding and diagonal.
    mesh.triangles = {{0, 3, 2}, {0, 2, 1}};
    return mesh;
}

FbxPictureMesh FbxPictureMesh::Grid(const PF_BBox& bounds, const PF_image* picture, const FbxPictureRect& r)
{
    // `bounds` only sets the number of cells; positions and texture coordinates come from `r`.
    const std::array<int, 2> size = GridSize(bounds);
    const int nx = size[0], ny = size[1];
    const auto u = [&](int i) { return r.uLeft + double(i) / nx * (r.uRight - r.uLeft); };
    const auto t = [&](int j) { return r.vTop + double(j) / ny * (r.vBottom - r.vTop); };
    FbxPictureMesh mesh;
    mesh.points.reserve(size_t(nx + 1) * size_t(ny + 1));
    // Row by row with nx + 1 points each, so point (i, j) has index j * (nx + 1) + i. Points of
    // transparent cells are kept as well, since leaving them out would shift the indices.
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            mesh.points.push_back({r.left + double(i) / nx * (r.right - r.left),
                                   r.top + double(j) / ny * (r.bottom - r.top), u(i), 1 - t(j)});
    // Takes the column and row of each corner and tests with t, measured from the top, not with
    // the flipped v of the points.
    const auto transparent = [&](int i0, int i1, int i2, int j0, int j1, int j2) {
        const float xs[3] = {float(u(i0)), float(u(i1)), float(u(i2))};
        const float ys[3] = {float(t(j0)), float(t(j1)), float(t(j2))};
        return PF_ImageOps::IsTriangleTransparent(picture, xs, ys);
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // With nx = 20, the cell i = 2, j = 1 has tl = 23, tr = 24, bl = 44 and br = 45.
            const int tl = j * (nx + 1) + i, tr = tl + 1, bl = tl + nx + 1, br = bl + 1;
            // The two halves are tested separately, so a cell on the picture's outline may keep
            // just one triangle.
            if (!transparent(i, i, i + 1, j, j + 1, j + 1))
                mesh.triangles.push_back({tl, bl, br});
            if (!transparent(i, i + 1, i + 1, j, j + 1, j))
                mesh.triangles.push_back({tl, br, tr});
        }
    return mesh;
}

void FbxPictureMesh::WriteTo(zfbx::FbxMesh* mesh) const
{
    mesh->InitControlPoints(int(points.size()));
    zfbx::FbxLayerElementUV* uvs = mesh->CreateElementUV("DiffuseUV", zfbx::FbxLayerElement::eTextureDiffuse);
    uvs->SetMappingMode(zfbx::FbxLayerElement::eByControlPoint);
    uvs->SetReferenceMode(zfbx::FbxLayerElement::eDirect);
    // Coordinates are matched to control points by position, so the i-th one added must belong to
    // point i.
    for (size_t i = 0; i < points.size(); ++i) {
        mesh->SetControlPointAt(zfbx::FbxVector4(points[i].x, points[i].y, 0), int(i));
        uvs->GetDirectArray().Add(zfbx::FbxVector2(points[i].u, points[i].v));
    }
    for (const auto& triangle : triangles) {
        mesh->BeginPolygon(-1, -1, -1, true);
        for (int i : triangle)
            mesh->AddPolygon(i, -1);
        mesh->EndPolygon();
    }
}

// Works on the current positions, so a second call adds to the first. The shift is scaled too: z 0
// with `z` 10 and `scale` 0.5 becomes 5, and 7.5 if repeated.
void FbxPictureMesh::PlaceControlPoints(zfbx::FbxMesh* mesh, double z, double scale)
{
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        const zfbx::FbxVector4 p = mesh->GetControlPoints()[i];
        mesh->SetControlPointAt(zfbx::FbxVector4(p.x * scale, p.y * scale, (p.z + z) * scale), i);
    }
}

zfbx::FbxSurfaceLambert* FbxPictureMesh::AddTexture(zfbx::FbxScene* scene, zfbx::FbxMesh* mesh, zfbx::FbxNode* node,
                                                    double transparency, const std::string& imagePath)
{
    zfbx::FbxLayerElementMaterial* materials = zfbx::FbxLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(zfbx::FbxLayerElement::eAllSame);
    materials->SetReferenceMode(zfbx::FbxLayerElement::eDirect);
    // Index 0 means the node's first material, so the Lambert added below must be the first on
    // `node`.
    materials->GetIndexArray().Add(0);
    // Layer 0 is used without a check and must already exist on the mesh.
    mesh->GetLayer(0)->SetMaterials(materials);
    zfbx::FbxSurfaceLambert* lambert = zfbx::FbxSurfaceLambert::Create(scene, "");
    lambert->Emissive.Set(zfbx::FbxDouble3(0, 0, 0));
    lambert->Ambient.Set(zfbx::FbxDouble3(1, 1, 1));
    lambert->AmbientFactor.Set(1.0);
    lambert->Diffuse.Set(zfbx::FbxDouble3(1, 1, 1));
    lambert->DiffuseFactor.Set(1.0);
    lambert->TransparencyFactor.Set(transparency);
    node->AddMaterial(lambert);
    zfbx::FbxFileTexture* texture = zfbx::FbxFileTexture::Create(scene, "");
    texture->SetFileName(imagePath.c_str());
    texture->SetTextureUse(zfbx::FbxFileTexture::eStandard);
    texture->SetMappingType(zfbx::FbxFileTexture::eUV);
    texture->SetMaterialUse(zfbx::FbxFileTexture::eModelMaterial);
    texture->SetSwapUV(false);
    texture->SetTranslation(0, 0);
    texture->SetScale(1, 1);
    texture->SetRotation(0, 0, 0);
    texture->UVSet.Set("DiffuseUV");
    texture->SetAlphaSource(zfbx::FbxFileTexture::eBlack);
    // One texture object feeds both colours, so the picture and its transparency come from the
    // same file.
    lambert->Diffuse.ConnectSrcObject(texture);
    lambert->TransparentColor.ConnectSrcObject(texture);
    return lambert;
}
