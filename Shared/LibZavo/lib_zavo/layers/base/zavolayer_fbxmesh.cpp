// Layers whose drawing FBX cannot describe go out as their cached picture on a flat
// mesh: one quad, or a grid skinned to the controlling skeleton.
#include "zavolayer.h"

#include <cmath>
#include <string>

#include "bonelayer.h"
#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxcluster.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxpicturemesh.h"
#include "fbxscene.h"
#include "fbxskin.h"
#include "fbxsurfacelambert.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_imageio.h"
#include "zavodoc.h"
#include "zavofbxexport.h"

using zfbx::FbxNode;

namespace {

// The cached picture's rectangle: w x h layer units around its centre, all of it shown.
FbxPictureRect CachedPictureRect(PF_Vector2 centre, float w, float h)
{
    // The top edge is centre.y + h / 2, as y grows upwards: centre (0, 0), width 2 and height 1
    // give x from -1 to 1 and y from 0.5 down to -0.5.
    return {centre.x - w / 2.0, centre.x + w / 2.0, centre.y + h / 2.0, centre.y - h / 2.0, 0, 1, 0, 1};
}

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
// empty when nothing was written. A folder or file that could not be written is
// noted in the export's message, which then fails the scene.
std::string SavePicture(PF_BaseImage& picture, const char* htmlFolder, const ZavoLayer& layer, PF_Message& options)
{
    if (!htmlFolder || !*htmlFolder)
        return {};  // no folder to write into: the texture names no file
    PF_Path folder(htmlFolder);
    folder.Append("_fbx_export_temp_images_");
    if (!folder.CreateDir(false, true)) {
        ImageLayer::NotePictureFailure(options, layer.Name(), folder.Buffer());
        return {};
    }
    PF_Path file(folder);
    // The UUID keeps two layers of one name from sharing a file, and RenameOnConflict settles a
    // name that is already taken.
    file.Append((FbxSafeImageName(layer.Name()) + "_" + ZavoLayer::NewUUID().Buffer() + ".png").c_str());
    file = file.RenameOnConflict("_");
    if (file.IsEmpty() || PF_ImageIo::SaveImage(file.Buffer(), &picture) != 0) {
        ImageLayer::NotePictureFailure(options, layer.Name(), file.IsEmpty() ? folder.Buffer() : file.Buffer());
        return {};
    }
    return file.Buffer();
}

}  // namespace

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
    // The counter lives in the options, so it carries over to the next layer exported with them: a
    // layer that finds 4 puts 4 in its node's name and leaves 5.
    options.Set("FBX_RenderOrder", order + 1);
    const bool boneBound = IsBoneBoundVector(*this);

    if (!fCachedImage.HasPixels() && fDoc)
        CacheLayerImage(fDoc->CurrentFrame(), 16, 512, true);
    int vectorID = 0;
    options.Get("vectorID", &vectorID);
    options.Set("vectorID", vectorID + 1);
    PF_String htmlFolder;
    options.Get("htmlFolderPath", &htmlFolder);
    // A picture still without pixels gives an empty path, and the mesh then goes out with a
    // texture that names no file.
    const std::string image =
        fCachedImage.HasPixels() ? SavePicture(fCachedImage, htmlFolder.Buffer(), *this, options) : std::string();

    // Skinning needs a bone layer and a layer not tied to one bone; a layer tied to a bone already
    // moves with it, hung there by its placement. A vector layer must also have a bound point.
    // Otherwise one quad will do, as nothing bends it.
    const bool skinned = bones && fParentBone == -1 && (LayerType() != LT_VECTOR || boneBound);
    const FbxPictureRect rect = CachedPictureRect(fCachedImageCenter, fCachedImageWidth, fCachedImageHeight);
    const FbxPictureMesh flat =
        skinned ? FbxPictureMesh::Grid(Bounds(0, false), &fCachedImage, rect) : FbxPictureMesh::Quad(rect);
    zfbx::FbxMesh* mesh = zfbx::FbxMesh::Create(scene, Name());
    flat.WriteTo(mesh);

    FbxNode* node = FbxNode::Create(scene, (std::string(Name()) + "|" + std::to_string(order)).c_str());
    TagFbxObjectAsOrviaStudio(node);
    node->SetNodeAttribute(mesh);
    node->SetShadingMode(FbxNode::eTextureShading);
    // The node must hang in the scene before the skinning and the bind pose, which both read its
    // global transform.
    ExportFBXGenerics(options, node);

    // FBX stores transparency, so alpha is turned round: alpha 0.25 becomes 0.75.
    zfbx::FbxSurfaceLambert* lambert =
        FbxPictureMesh::AddTexture(scene, mesh, node, double(1.0f - fAlpha.GetValue(0)), image);
    auto* base = static_cast<zfbx::FbxAnimLayer*>(FbxOptionPointer(options, "FBX_AnimBaseLayer"));
    if (base && fAlpha.CountKeys() > 0) {
        // Alpha keys go to the main timeline's layer only, and with smooth interpolation whatever
        // the key's own mode.
        zfbx::FbxAnimCurve* curve = lambert->TransparencyFactor.GetCurve(base, nullptr, true);
        const int offset = TotalTimingOffset();
        const float fps = fDoc ? fDoc->Fps() : 24.0f;
        curve->KeyModifyBegin();
        for (int k = 0; k < fAlpha.CountKeys(); ++k) {
            const int f = fAlpha.GetKeyWhen(k);
            FbxAddChannelKey(curve, (double(f) - offset) / double(fps), 1.0f - fAlpha.GetValue(f), INTERP_SMOOTH);
        }
        curve->KeyModifyEnd();
    }
    // Skinning reads the control points as plain layer coordinates, so it must come before
    // PlaceControlPoints, which is given the depth and the export scale.
    if (skinned)
        SkinFBXMesh(scene, mesh, node, *bones);

    FbxPictureMesh::PlaceControlPoints(mesh, z, FbxOptionScale(options));
    // Comes last because it collects the bones from the clusters made above.
    StoreFBXBindPose(scene, node);
}

// One cluster per binding bone, weighted by the bone's influence at each control point.
void ZavoLayer::SkinFBXMesh(void* sceneHandle, void* meshHandle, void* nodeHandle, BoneLayer& bones)
{
    auto* scene = static_cast<zfbx::FbxScene*>(sceneHandle);
    auto* mesh = static_cast<zfbx::FbxMesh*>(meshHandle);
    auto* node = static_cast<FbxNode*>(nodeHandle);
    M_Skeleton& skeleton = bones.fSkeleton;
    // The skeleton belongs to the bone layer, so this layer's own bone set is enabled only for the
    // loop below and cleared after it. An early return in between would leave it on.
    if (FlexiBoneCount() > 0)
        skeleton.EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
    PF_Matrix toBones;
    GetLayerTransform(0, &toBones, fDoc);
    // Builds the matrix from layer to bone layer coordinates, each ancestor multiplied on the
    // left: inside a group G it is G times the layer's own.
    for (GroupLayer* q = fParent; q && q != &bones; q = q->Parent()) {
        PF_Matrix t;
        q->GetLayerTransform(0, &t, fDoc);
        t.Multiply(toBones);
        toBones = t;
    }
    zfbx::FbxSkin* skin = zfbx::FbxSkin::Create(scene, "");
    for (int b = 0; b < skeleton.CountBones(); ++b) {
        M_Bone* bone = skeleton.Bone(b);
        if (std::fabs(bone->fLength) < 0.000001f || std::fabs(bone->fStrength) < 0.000001f || !bone->fInFlexiSet)
            continue;
        auto* boneNode = static_cast<FbxNode*>(bone->fFbxNode);
        zfbx::FbxCluster* cluster = zfbx::FbxCluster::Create(scene, "");
        cluster->SetLink(boneNode);
        cluster->SetLinkMode(zfbx::FbxCluster::eNormalize);
        for (int j = 0; j < mesh->GetControlPointsCount(); ++j) {
            PF_Vector2 p(float(mesh->GetControlPoints()[j].x), float(mesh->GetControlPoints()[j].y));
            toBones.Transform(p);  // with the perspective division and the 1e30 limit
            // A cluster lists every control point, however small the influence. eNormalize then
            // divides by the point's total, so influences 3 and 1 act as 0.75 and 0.25.
            cluster->AddControlPointIndex(j, skeleton.BoneInfluence(b, p, false));
        }
        // Both matrices record the moment of binding; FBX later moves a point by how far the bone
        // has left its link matrix.
        cluster->SetTransformMatrix(node->EvaluateGlobalTransform());
        if (boneNode)
            cluster->SetTransformLinkMatrix(boneNode->EvaluateGlobalTransform());
        skin->AddCluster(cluster);
    }
    skeleton.EnableFlexiBoneSet(nullptr, false);
    // With no cluster the skin is destroyed, so the mesh does not carry an empty one.
    if (skin->GetClusterCount() > 0)
        mesh->AddDeformer(skin);
    else
        skin->Destroy();
}
