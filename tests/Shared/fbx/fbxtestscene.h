/*
 * Builds a small FBX scene in memory and exports it on request. Constructing a Rig with a folder
 * runs the build steps in a fixed order: the mesh is hung under the hand node, the skin reads the
 * placed bones and quad, and the curves come last, so the bind matrices are evaluated before any
 * animation exists. The steps pass their results on through the Rig's pointers, which are valid
 * until its destructor destroys the manager. The folder must exist beforehand, since the texture
 * file is written there during construction.
 */
#pragma once
// A rigged, textured, animated scene built through the scene calls, shared by the tests,
// and the helpers that write it into a private temporary folder.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxcluster.h"
#include "fbxexporter.h"
#include "fbxfiletexture.h"
#include "fbxiosettings.h"
#include "fbxlayerelement.h"
#include "fbxmanager.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxpose.h"
#include "fbxscene.h"
#include "fbxskeleton.h"
#include "fbxskin.h"
#include "fbxsurfacelambert.h"

namespace fbx_test {

using namespace zfbx;

// A folder made with mkdtemp, removed with its contents at the end.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/zavo-fbx-XXXXXX";
        // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
        // afterwards. On failure the path is left empty.
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() { std::filesystem::remove_all(fPath); }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Tag(FbxObject* object)
{
    FbxProperty p = FbxProperty::Create(object, FbxGetDataTypeFromEnum(eFbxBool), "JQZ_FBX", "", true);
    p.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
    p.Set(true);
}

// The interpolation governs the stretch from this key to the next one.
struct Key {
    double seconds;
    float value;
    FbxAnimCurveDef::EInterpolationType interpolation;
};

inline void AddKeys(FbxAnimCurve* curve, std::initializer_list<Key> keys)
{
    // Key edits belong between KeyModifyBegin and KeyModifyEnd.
    curve->KeyModifyBegin();
    for (const Key& k : keys) {
        FbxTime t;
        t.SetSecondDouble(k.seconds);
        // The index returned for the new key is what the following setters address.
        const int i = curve->KeyAdd(t);
        curve->KeySetValue(i, k.value);
        curve->KeySetInterpolation(i, k.interpolation);
        if (k.interpolation == FbxAnimCurveDef::eInterpolationConstant)
            curve->KeySetConstantMode(i, FbxAnimCurveDef::eConstantStandard);
        if (k.interpolation == FbxAnimCurveDef::eInterpolationCubic)
            curve->KeySetTangentMode(i, FbxAnimCurveDef::eTangentGenericClamp);
    }
    curve->KeyModifyEnd();
}

struct Rig {
    // The scene, the settings and the exporter are created from this manager, and the raw pointers
    // below do not own what they point to.
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = nullptr;
    FbxNode *arm = nullptr, *hand = nullptr, *bone0 = nullptr, *bone1 = nullptr, *quad = nullptr;
    FbxMesh* mesh = nullptr;
    FbxCluster *cluster0 = nullptr, *cluster1 = nullptr;
    FbxAnimLayer* layer = nullptr;
    std::string texturePath;

    explicit Rig(const std::string& folder)
    {
        scene = FbxScene::Create(manager, "Rig");
        BuildHierarchy();
        BuildBones();
        BuildMesh(folder);
        BuildSkin();
        BuildAnimation();
    }
    ~Rig() { manager->Destroy(); }

    void BuildHierarchy()
    {
        arm = FbxNode::Create(scene, "Arm");
        arm->LclTranslation.Set(FbxDouble3(10, -20, 3));
        arm->LclRotation.Set(FbxDouble3(10, 20, 30));
        // An uneven scale above the hand's -45 degree turn shears the quad's global matrix, so it
        // cannot be reduced to plain translation, rotation and scale.
        arm->LclScaling.Set(FbxDouble3(2, 0.5, 1));
        arm->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(4, 5, 0));
        arm->SetScalingPivot(FbxNode::eSourcePivot, FbxVector4(-3, 2, 1));
        hand = FbxNode::Create(scene, "Hand");
        hand->LclTranslation.Set(FbxDouble3(7, 0, 0));
        hand->LclRotation.Set(FbxDouble3(0, 0, -45));
        hand->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(1, 1, 0));
        scene->GetRootNode()->AddChild(arm);
        arm->AddChild(hand);
        Tag(arm);
        Tag(hand);
    }

    void BuildBones()
    {
        bone0 = FbxNode::Create(scene, "Bone0");
        bone1 = FbxNode::Create(scene, "Bone1");
        for (FbxNode* b : {bone0, bone1}) {
            FbxSkeleton* s = FbxSkeleton::Create(scene, b->GetName().c_str());
            s->SetSkeletonType(FbxSkeleton::eLimbNode);
            s->SetLimbNodeColor(FbxColor(1, 0, 0));
            b->SetNodeAttribute(s);
            Tag(b);
        }
        bone0->LclTranslation.Set(FbxDouble3(0, 50, 0));
        // Relative to bone0, which is neither turned nor scaled, so bone1 rests at (100, 50, 0) in
        // the scene.
        bone1->LclTranslation.Set(FbxDouble3(100, 0, 0));
        bone1->LclRotation.Set(FbxDouble3(0, 0, 60));
        scene->GetRootNode()->AddChild(bone0);
        bone0->AddChild(bone1);
    }

    void BuildMesh(const std::string& folder)
    {
        mesh = FbxMesh::Create(scene, "Quad");
        // The four points must exist before SetControlPointAt fills them by index.
        mesh->InitControlPoints(4);
        const double xy[4][2] = {{-50, 25}, {50, 25}, {50, -25}, {-50, -25}};
        // Same corner order as xy, because the UVs are mapped by control point: the top left
        // corner (-50, 25) gets (0, 1).
        const double uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        FbxLayerElementUV* uvs = mesh->CreateElementUV("DiffuseUV", FbxLayerElement::eTextureDiffuse);
        uvs->SetMappingMode(FbxLayerElement::eByControlPoint);
        uvs->SetReferenceMode(FbxLayerElement::eDirect);
        for (int i = 0; i < 4; ++i) {
            mesh->SetControlPointAt(FbxVector4(xy[i][0], xy[i][1], 0), i);
            uvs->GetDirectArray().Add(FbxVector2(uv[i][0], uv[i][1]));
        }
        // Both triangles share the diagonal from 0 to 2 and run counterclockwise seen from +Z, so
        // they face the same way.
        for (auto tri : {std::array<int, 3>{0, 3, 2}, std::array<int, 3>{0, 2, 1}}) {
            mesh->BeginPolygon(-1, -1, -1, true);
            for (int i : tri)
                mesh->AddPolygon(i, -1);
            mesh->EndPolygon();
        }
        quad = FbxNode::Create(scene, "Quad|0");
        quad->SetNodeAttribute(mesh);
        quad->SetShadingMode(FbxNode::eTextureShading);
        Tag(quad);
        // Under hand, the quad takes on the transforms of both arm and hand.
        hand->AddChild(quad);

        FbxLayerElementMaterial* materials = FbxLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(FbxLayerElement::eAllSame);
        materials->SetReferenceMode(FbxLayerElement::eDirect);
        // One index serves both triangles: 0 is the first material added to the quad, the lambert
        // below.
        materials->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(materials);
        FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(scene, "");
        lambert->Diffuse.Set(FbxDouble3(1, 1, 1));
        lambert->TransparencyFactor.Set(0.25);
        quad->AddMaterial(lambert);

        texturePath = folder + "/quad.png";
        // 8 signature bytes, 21 characters and the literal's closing zero make 30. The file has to
        // be on disk before an export can embed it.
        WriteText(texturePath, std::string("\x89PNG\r\n\x1a\n not really a picture", 30));
        FbxFileTexture* texture = FbxFileTexture::Create(scene, "");
        texture->SetFileName(texturePath.c_str());
        texture->SetTextureUse(FbxFileTexture::eStandard);
        texture->SetMappingType(FbxFileTexture::eUV);
        texture->SetMaterialUse(FbxFileTexture::eModelMaterial);
        texture->SetSwapUV(false);
        // Must equal the name given to CreateElementUV, which is how the texture finds its
        // coordinates.
        texture->UVSet.Set("DiffuseUV");
        texture->SetAlphaSource(FbxFileTexture::eBlack);
        // One texture drives both the colour and the transparency of the material.
        lambert->Diffuse.ConnectSrcObject(texture);
        lambert->TransparentColor.ConnectSrcObject(texture);
    }

    void BuildSkin()
    {
        FbxSkin* skin = FbxSkin::Create(scene, "");
        cluster0 = FbxCluster::Create(scene, "");
        cluster1 = FbxCluster::Create(scene, "");
        // Weights of bone0; bone1 gets the remainder, so each point sums to 1. Point 1 is 0.25 and
        // 0.75, and point 2 follows bone1 alone. Zero weights are added too.
        const double w0[4] = {1, 0.25, 0, 0.5};
        for (auto [cluster, bone] : {std::pair{cluster0, bone0}, std::pair{cluster1, bone1}}) {
            cluster->SetLink(bone);
            cluster->SetLinkMode(FbxCluster::eNormalize);
            for (int j = 0; j < 4; ++j)
                cluster->AddControlPointIndex(j, cluster == cluster0 ? w0[j] : 1 - w0[j]);
            // The mesh's and the bone's global matrices at bind time. Skinning measures a bone's
            // movement against this pair, so both must come from the same unanimated state.
            cluster->SetTransformMatrix(quad->EvaluateGlobalTransform());
            cluster->SetTransformLinkMatrix(bone->EvaluateGlobalTransform());
            skin->AddCluster(cluster);
        }
        mesh->AddDeformer(skin);
        FbxPose* pose = FbxPose::Create(scene, "Quad|0");
        pose->SetIsBindPose(true);
        // The pose stores global matrices, hence the false for local. arm and hand are not in it,
        // though the quad's matrix includes their effect.
        for (FbxNode* n : {scene->GetRootNode(), bone0, bone1, quad})
            pose->Add(n, n->EvaluateGlobalTransform(), false, true);
        scene->AddPose(pose);
    }

    void BuildAnimation()
    {
        FbxAnimStack* stack = FbxAnimStack::Create(scene, "Mainline");
        FbxTime stop;
        // The span runs past the last key, which sits at 34/24, about 1.42 seconds.
        stop.SetSecondDouble(2);
        stack->SetLocalTimeSpan(FbxTime(), stop);
        layer = FbxAnimLayer::Create(scene, "Mainline");
        stack->AddMember(layer);
        scene->SetCurrentAnimationStack(stack);
        scene->ActiveAnimStackName.Set("Mainline");
        // The true creates the curve when it is missing. The times are frames 0, 1 and 34 at 24
        // per second, and the first value, 100, equals the bone's static X, so time 0 matches the
        // bind position.
        AddKeys(bone1->LclTranslation.GetCurve(layer, "X", true),
                {{0, 100, FbxAnimCurveDef::eInterpolationLinear},
                 {1.0 / 24, 120, FbxAnimCurveDef::eInterpolationCubic},
                 {34.0 / 24, 150, FbxAnimCurveDef::eInterpolationConstant}});
        // Starts at the static 60 degrees as well; linear interpolation gives 75 at 0.25 seconds.
        AddKeys(bone1->LclRotation.GetCurve(layer, "Z", true),
                {{0, 60, FbxAnimCurveDef::eInterpolationLinear}, {0.5, 90, FbxAnimCurveDef::eInterpolationLinear}});
    }

    bool Write(const std::string& path, bool embed = true)
    {
        // Each call makes new settings, which stay with the manager until the Rig ends; the
        // exporter is destroyed before returning.
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        settings->SetBoolProp(EXP_FBX_EMBEDDED, embed);
        FbxExporter* exporter = FbxExporter::Create(manager, "");
        // Export runs only after a successful Initialize. The -1 leaves the file format to the
        // exporter.
        const bool ok = exporter->Initialize(path.c_str(), -1, settings) && exporter->Export(scene);
        exporter->Destroy();
        return ok;
    }
};

}  // namespace fbx_test
