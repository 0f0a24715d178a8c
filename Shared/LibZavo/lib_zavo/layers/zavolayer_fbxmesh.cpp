// Layers whose drawing FBX cannot describe go out as their cached picture on a flat
// mesh: one quad, or a grid skinned to the controlling skeleton.
#include "zavolayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bonelayer.h"
#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxcluster.h"
#include "fbxfiletexture.h"
#include "fbxlayer.h"
#include "fbxlayerelement.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxskin.h"
#include "fbxsurfacelambert.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "zavodoc.h"
#include "zavofbxexport.h"

using zfbx::FbxNode;
using zfbx::FbxVector4;

namespace {

// Cells along the longer side of the layer's bounds; the shorter side gets proportionally fewer.
constexpr int kGridCells = 20;

// A corner of the flat mesh with its place in the picture: v runs upwards, 1 at the picture's top
// and 0 at its bottom.
struct MeshPoint {
    double x, y;  // layer units
    double u, v;
};

// Triangles hold indices into points and run counter-clockwise with y up, in both Quad and Grid.
struct FlatMesh {
    std::vector<MeshPoint> points;
    std::vector<std::array<int, 3>> triangles;
};

int RoundHalfAway(float v)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(v));
}

// The picture's quad: corners from the top left, clockwise.
FlatMesh Quad(float cx, float cy, float w, float h)
{
    // A 4 by 2 picture centred on 0, 0 has its first corner at -2, 1 with v = 1. The two triangles
    // share the diagonal from the top left to the bottom right.
    return {{{cx - w / 2, cy + h / 2, 0, 1}, {cx + w / 2, cy + h / 2, 1, 1}, {cx + w / 2, cy - h / 2, 1, 0},
             {cx - w / 2, cy - h / 2, 0, 0}},
            {{0, 3, 2}, {0, 2, 1}}};
}

// A grid over the picture, rows from its top down; cells whose picture is fully
// transparent get no triangles.
FlatMesh Grid(const PF_BBox& bounds, const PF_image* picture, float cx, float cy, float w, float h)
{
    const float bw = bounds.fMax.x - bounds.fMin.x, bh = bounds.fMax.y - bounds.fMin.y;
    int columns = kGridCells, rows = kGridCells;
    // Bounds of 200 by 50 give 20 columns and 5 rows. The minimum of 1 matters for very thin
    // layers: 200 by 2 would round to 0 rows, and the row count is a divisor below.
    if (bw > bh)
        rows = std::max(1, RoundHalfAway(kGridCells * bh / bw));
    else
        columns = std::max(1, RoundHalfAway(kGridCells * bw / bh));
    FlatMesh mesh;
    // There is one more line of points than cells each way, hence the <= in both loops. Points
    // stay even where the cells around them are dropped, because index() relies on full rows.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            mesh.points.push_back({cx - w / 2 + w * c / columns, cy + h / 2 - h * r / rows, double(c) / columns,
                                   1.0 - double(r) / rows});
    // With 20 columns a row holds 21 points, so row 1, column 0 is point 21.
    const auto index = [columns](int r, int c) { return r * (columns + 1) + c; };
    const auto transparent = [&](std::array<int, 2> p, std::array<int, 2> q, std::array<int, 2> s) {
        // Corners come as row and column, so the second number gives x. The test gets y as a
        // fraction counted down from the top row, the reverse of the v stored in the points.
        const float xs[3] = {float(p[1]) / columns, float(q[1]) / columns, float(s[1]) / columns};
        const float ys[3] = {float(p[0]) / rows, float(q[0]) / rows, float(s[0]) / rows};
        return PF_ImageOps::IsTriangleTransparent(picture, xs, ys);
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The cell's corners are a top left, b bottom left, d bottom right and e top right.
            // Its halves are tested separately, so a cell on the picture's edge may keep just one
            // triangle.
            const std::array<int, 2> a{r, c}, b{r + 1, c}, d{r + 1, c + 1}, e{r, c + 1};
            if (!transparent(a, b, d))
                mesh.triangles.push_back({index(r, c), index(r + 1, c), index(r + 1, c + 1)});
            if (!transparent(a, d, e))
                mesh.triangles.push_back({index(r, c), index(r + 1, c + 1), index(r, c + 1)});
        }
    return mesh;
}

// One point with a parent of -2 or a bone index from 0 up is enough; a parent of -1 does not
// count. Layers that are not a MeshLayer give false, so the caller tests the layer type
// separately.
bool IsBoneBoundVector(ZavoLayer& layer)
{
    auto* vector = dynamic_cast<MeshLayer*>(&layer);
    if (!vector)
        return false;
    M_Mesh* mesh = vector->Mesh();
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        const int parent = mesh->Point(i)->fParent;
        if (parent == -2 || parent >= 0)
            return true;
    }
    return false;
}

// Saves the cached picture as a PNG file in the export's image folder; its path, or
// empty when nothing was written.
std::string SavePicture(PF_BaseImage& picture, const char* htmlFolder, const std::string& layerName)
{
    PF_Path folder(htmlFolder ? htmlFolder : "");
    folder.Append("_fbx_export_temp_images_");
    if (!folder.CreateDir(false, true))
        return {};
    PF_Path file(folder);
    // The new UUID in the name keeps layers with the same name from writing to one file.
    file.Append((FbxSafeImageName(layerName) + "_" + ZavoLayer::NewUUID().Buffer() + ".png").c_str());
    file = file.RenameOnConflict("_");
    return PF_ImageIo::SaveImage(file.Buffer(), &picture) == 0 ? std::string(file.Buffer()) : std::string();
}

void AddMaterial(zfbx::FbxScene* scene, zfbx::FbxMesh* mesh, FbxNode* node, float alpha, const std::string& image,
                 zfbx::FbxSurfaceLambert** lambertOut)
{
    // One material covers the whole mesh, so a single index 0 is stored instead of one per
    // polygon. The mesh must already have its layer 0, which is why the caller creates the UV
    // element first.
    zfbx::FbxLayerElementMaterial* materials = zfbx::FbxLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(zfbx::FbxLayerElement::eAllSame);
    materials->SetReferenceMode(zfbx::FbxLayerElement::eDirect);
    materials->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetMaterials(materials);
    zfbx::FbxSurfaceLambert* lambert = zfbx::FbxSurfaceLambert::Create(scene, "");
    lambert->Emissive.Set(zfbx::FbxDouble3(0, 0, 0));
    lambert->Ambient.Set(zfbx::FbxDouble3(1, 1, 1));
    lambert->AmbientFactor.Set(1.0);
    lambert->Diffuse.Set(zfbx::FbxDouble3(1, 1, 1));
    lambert->DiffuseFactor.Set(1.0);
    // FBX stores transparency, the reverse of the layer's alpha: an alpha of 0.25 is written as
    // 0.75. The animated keys in the caller use the same reversal.
    lambert->TransparencyFactor.Set(double(1.0f - alpha));
    *lambertOut = lambert;
    node->AddMaterial(lambert);
    zfbx::FbxFileTexture* texture = zfbx::FbxFileTexture::Create(scene, "");
    texture->SetFileName(image.c_str());
    texture->SetTextureUse(zfbx::FbxFileTexture::eStandard);
    texture->SetMappingType(zfbx::FbxFileTexture::eUV);
    texture->SetMaterialUse(zfbx::FbxFileTexture::eModelMaterial);
    texture->SetSwapUV(false);
    texture->SetTranslation(0, 0);
    texture->SetScale(1, 1);
    texture->SetRotation(0, 0, 0);
    // This has to match the name given to CreateElementUV, since the name ties the texture to its
    // coordinates.
    texture->UVSet.Set("DiffuseUV");
    texture->SetAlphaSource(zfbx::FbxFileTexture::eBlack);
    lambert->Diffuse.ConnectSrcObject(texture);
    lambert->TransparentColor.ConnectSrcObject(texture);
}

}  // namespace

// Builds the mesh in layer units, hangs it on a new node, adds material and alpha keys, skins it
// if bones apply, and only then scales it. The options message also carries running counters from
// layer to layer, so each export reads a number and stores the next one. Without a scene it
// returns before touching them.
void ZavoLayer::ExportFBXAsTexturedMesh(PF_Message& options)
{
    auto* scene = static_cast<zfbx::FbxScene*>(FbxOptionPointer(options, "FBX_Scene"));
    if (!scene)
        return;
    BoneLayer* bones = ControllingBoneLayer();
    float z = 0.0f;
    options.Get("FBX_Z", &z);
    options.Set("FBX_Z", z);
    int order = 0;
    options.Get("FBX_RenderOrder", &order);
    // The node name below uses the number from before the step: a layer that reads 3 is named
    // "Name|3" and leaves 4 for the next.
    options.Set("FBX_RenderOrder", order + 1);
    const bool boneBound = IsBoneBoundVector(*this);

    // A picture already cached is reused. Without a document there is no current frame to draw, so
    // the image path below can stay empty.
    if (!fCachedImage.HasPixels() && fDoc)
        CacheLayerImage(fDoc->CurrentFrame(), 16, 512, true);
    int vectorID = 0;
    options.Get("vectorID", &vectorID);
    options.Set("vectorID", vectorID + 1);
    PF_String htmlFolder;
    options.Get("htmlFolderPath", &htmlFolder);
    const std::string image =
        fCachedImage.HasPixels() ? SavePicture(fCachedImage, htmlFolder.Buffer(), Name()) : std::string();

    // A grid is needed only where several bones can bend the picture. A layer with an fParentBone
    // other than -1 stays a quad, and so does a vector layer with no bone-bound points.
    const bool skinned = bones && fParentBone == -1 && (LayerType() != LT_VECTOR || boneBound);
    const float w = fCachedImageWidth, h = fCachedImageHeight;
    const FlatMesh flat = skinned ? Grid(Bounds(0, false), &fCachedImage, fCachedImageCenter.x,
                                         fCachedImageCenter.y, w, h)
                                  : Quad(fCachedImageCenter.x, fCachedImageCenter.y, w, h);
    zfbx::FbxMesh* mesh = zfbx::FbxMesh::Create(scene, Name());
    mesh->InitControlPoints(int(flat.points.size()));
    zfbx::FbxLayerElementUV* uvs = mesh->CreateElementUV("DiffuseUV", zfbx::FbxLayerElement::eTextureDiffuse);
    // Coordinates are matched to control points by position, so the loop must add exactly one UV
    // per point, in the same order.
    uvs->SetMappingMode(zfbx::FbxLayerElement::eByControlPoint);
    uvs->SetReferenceMode(zfbx::FbxLayerElement::eDirect);
    for (size_t i = 0; i < flat.points.size(); ++i) {
        mesh->SetControlPointAt(FbxVector4(flat.points[i].x, flat.points[i].y, 0), int(i));
        uvs->GetDirectArray().Add(zfbx::FbxVector2(flat.points[i].u, flat.points[i].v));
    }
    for (const auto& triangle : flat.triangles) {
        mesh->BeginPolygon(-1, -1, -1, true);
        for (int i : triangle)
            mesh->AddPolygon(i, -1);
        mesh->EndPolygon();
    }

    FbxNode* node = FbxNode::Create(scene, (std::string(Name()) + "|" + std::to_string(order)).c_str());
    TagFbxObjectAsOrviaStudio(node);
    node->SetNodeAttribute(mesh);
    node->SetShadingMode(FbxNode::eTextureShading);
    ExportFBXGenerics(options, node);

    zfbx::FbxSurfaceLambert* lambert = nullptr;
    AddMaterial(scene, mesh, node, fAlpha.GetValue(0), image, &lambert);
    auto* base = static_cast<zfbx::FbxAnimLayer*>(FbxOptionPointer(options, "FBX_AnimBaseLayer"));
    if (base && fAlpha.CountKeys() > 0) {
        zfbx::FbxAnimCurve* curve = lambert->TransparencyFactor.GetCurve(base, nullptr, true);
        // Key frames are shifted by the layer's timing offset and turned into seconds: a key at
        // frame 34 with an offset of 10 at 24 fps lands at 1 second. The value is still read at
        // the unshifted frame.
        const int offset = TotalTimingOffset();
        const float fps = fDoc ? fDoc->Fps() : 24.0f;
        curve->KeyModifyBegin();
        for (int k = 0; k < fAlpha.CountKeys(); ++k) {
            const int f = fAlpha.GetKeyWhen(k);
            FbxAddChannelKey(curve, double(f - offset) / double(fps), 1.0f - fAlpha.GetValue(f), INTERP_SMOOTH);
        }
        curve->KeyModifyEnd();
    }
    if (skinned)
        SkinFBXMesh(scene, mesh, node, *bones);

    // Scaling has to wait until after SkinFBXMesh, which measures bone influence at the control
    // points in layer units. The layer's depth z is added here too, before the scale is applied.
    const float s = FbxOptionScale(options);
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        const FbxVector4 p = mesh->GetControlPoints()[i];
        mesh->SetControlPointAt(FbxVector4(p.x * s, p.y * s, (p.z + z) * s), i);
    }
    StoreFBXBindPose(scene, node);
}

// One cluster per binding bone, weighted by the bone's influence at each control point.
void ZavoLayer::SkinFBXMesh(void* sceneHandle, void* meshHandle, void* nodeHandle, BoneLayer& bones)
{
    auto* scene = static_cast<zfbx::FbxScene*>(sceneHandle);
    auto* mesh = static_cast<zfbx::FbxMesh*>(meshHandle);
    auto* node = static_cast<FbxNode*>(nodeHandle);
    M_Skeleton& skeleton = bones.fSkeleton;
    // This changes the skeleton itself, not a copy, so the call with nullptr after the loop must
    // be reached to lift the restriction again.
    if (FlexiBoneCount() > 0)
        skeleton.EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
    PF_Matrix toBones;
    GetLayerTransform(0, &toBones, fDoc);
    // Gathers the transforms from this layer up through its parent groups, putting each parent's
    // matrix in front of those below it. The walk stops before the bone layer, because the points
    // are wanted in that layer's own space, where the skeleton lies.
    for (GroupLayer* q = fParent; q && q != &bones; q = q->Parent()) {
        PF_Matrix t;
        q->GetLayerTransform(0, &t, fDoc);
        t.Multiply(toBones);
        toBones = t;
    }
    zfbx::FbxSkin* skin = zfbx::FbxSkin::Create(scene, "");
    for (int b = 0; b < skeleton.CountBones(); ++b) {
        M_Bone* bone = skeleton.Bone(b);
        // Bones of practically no length or strength, and those outside the enabled set, get no
        // cluster. If that leaves none, the empty skin is destroyed instead of being attached.
        if (std::fabs(bone->fLength) < 0.000001f || std::fabs(bone->fStrength) < 0.000001f || !bone->fInFlexiSet)
            continue;
        auto* boneNode = static_cast<FbxNode*>(bone->fFbxNode);
        zfbx::FbxCluster* cluster = zfbx::FbxCluster::Create(scene, "");
        cluster->SetLink(boneNode);
        // With eNormalize the weights at a point are scaled to a sum of 1, so raw influences can
        // be stored: 3 and 1 act as 0.75 and 0.25.
        cluster->SetLinkMode(zfbx::FbxCluster::eNormalize);
        for (int j = 0; j < mesh->GetControlPointsCount(); ++j) {
            PF_Vector2 p(float(mesh->GetControlPoints()[j].x), float(mesh->GetControlPoints()[j].y));
            toBones.Transform(p);  // with the perspective division and the 1e30 limit
            cluster->AddControlPointIndex(j, skeleton.BoneInfluence(b, p, false));
        }
        // The two matrices record where mesh and bone stand at binding time; a reader moves the
        // points by the bone's change from there. Node transforms must therefore be set before
        // this runs.
        cluster->SetTransformMatrix(node->EvaluateGlobalTransform());
        if (boneNode)
            cluster->SetTransformLinkMatrix(boneNode->EvaluateGlobalTransform());
        skin->AddCluster(cluster);
    }
    skeleton.EnableFlexiBoneSet(nullptr, false);
    if (skin->GetClusterCount() > 0)
        mesh->AddDeformer(skin);
    else
        skin->Destroy();
}
