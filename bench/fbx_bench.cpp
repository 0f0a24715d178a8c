// The FBX writer beside assimp's FBX exporter: 200 meshes of 441 points and 50 bones
// with three curves of 1,000 keys each, written to a binary FBX file by both. Prints
// the time ratio ours / assimp and both file sizes.
#include <benchmark/benchmark.h>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "benchratio.h"
#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxexporter.h"
#include "fbxlayerelement.h"
#include "fbxmanager.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxskeleton.h"

namespace {

// Both scene builders read these counts, so a change reaches both sides alike. The report title in
// main spells out 200 and 50 as text and has to be changed by hand.
constexpr int kMeshes = 200;
constexpr int kGrid = 20;  // 21 x 21 = 441 points
constexpr int kBones = 50;
constexpr int kKeys = 1000;
constexpr double kFps = 24.0;

// The process id keeps two runs at the same time from writing over one another's file.
std::string OutputPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("zavo-fbx-bench-") + name + "-" +
                                                      std::to_string(getpid()) + ".fbx")).string();
}

// A fixed formula, so both scenes get the same key values. The result runs from -180 to 179: bone
// 2, curve 1, key 100 gives 14 + 13 + 300 = 327, hence 147, while key 120 gives 387, which wraps
// to 27 and hence -153.
double KeyValue(int bone, int curve, int key)
{
    return double((bone * 7 + curve * 13 + key * 3) % 360) - 180.0;
}

struct OurScene {
    // Members are initialised in the order of their declaration and the scene needs the manager,
    // so this line has to stay above the next.
    zfbx::FbxManager* manager = zfbx::FbxManager::Create();
    zfbx::FbxScene* scene = zfbx::FbxScene::Create(manager, "bench");

    OurScene()
    {
        for (int m = 0; m < kMeshes; ++m)
            AddMesh(m);
        zfbx::FbxAnimStack* stack = zfbx::FbxAnimStack::Create(scene, "Mainline");
        zfbx::FbxAnimLayer* layer = zfbx::FbxAnimLayer::Create(scene, "Mainline");
        stack->AddMember(layer);
        // `parent` moves down with each bone, which makes one chain 50 nodes deep: bone0 under the
        // root, bone1 under bone0 and so on.
        zfbx::FbxNode* parent = scene->GetRootNode();
        for (int b = 0; b < kBones; ++b) {
            zfbx::FbxNode* node = zfbx::FbxNode::Create(scene, ("bone" + std::to_string(b)).c_str());
            node->SetNodeAttribute(zfbx::FbxSkeleton::Create(scene, node->GetName().c_str()));
            parent->AddChild(node);
            parent = node;
            // The place in this array is the curve number given to KeyValue: 0 and 1 are X and Y
            // translation, 2 is the Z rotation in degrees. AssimpScene uses the same numbering.
            zfbx::FbxAnimCurve* curves[3] = {node->LclTranslation.GetCurve(layer, "X", true),
                                              node->LclTranslation.GetCurve(layer, "Y", true),
                                              node->LclRotation.GetCurve(layer, "Z", true)};
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < kKeys; ++k) {
                    zfbx::FbxTime t;
                    // kFps is a double, so the division keeps its fraction: key 12 lies at 0.5 s
                    // and the last key, 999, at 41.625 s.
                    t.SetSecondDouble(k / kFps);
                    const int i = curves[c]->KeyAdd(t);
                    curves[c]->KeySetValue(i, float(KeyValue(b, c, k)));
                    curves[c]->KeySetInterpolation(i, zfbx::FbxAnimCurveDef::eInterpolationLinear);
                }
        }
    }
    ~OurScene() { manager->Destroy(); }

    // Adds one flat grid under the root, shifted by `m` along x so that no two meshes hold the
    // same points.
    void AddMesh(int m)
    {
        zfbx::FbxMesh* mesh = zfbx::FbxMesh::Create(scene, ("mesh" + std::to_string(m)).c_str());
        mesh->InitControlPoints((kGrid + 1) * (kGrid + 1));
        zfbx::FbxLayerElementUV* uvs = mesh->CreateElementUV("DiffuseUV");
        uvs->SetMappingMode(zfbx::FbxLayerElement::eByControlPoint);
        for (int r = 0; r <= kGrid; ++r)
            for (int c = 0; c <= kGrid; ++c) {
                mesh->SetControlPointAt(zfbx::FbxVector4(c * 10.0 + m, r * 10.0, 0), r * (kGrid + 1) + c);
                // Add appends, while the point above is written by index. The two agree because
                // the loops run row by row; swapping the loops would give the points the wrong
                // UVs.
                uvs->GetDirectArray().Add(zfbx::FbxVector2(double(c) / kGrid, 1 - double(r) / kGrid));
            }
        for (int r = 0; r < kGrid; ++r)
            for (int c = 0; c < kGrid; ++c) {
                // The corners of one cell, split along the diagonal from a to d. The first cell
                // gives a = 0, b = 21, d = 22, e = 1, hence the triangles 0-21-22 and 0-22-1.
                const int a = r * (kGrid + 1) + c, b = a + kGrid + 1, d = b + 1, e = a + 1;
                for (auto tri : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, e}}) {
                    mesh->BeginPolygon();
                    for (int i : tri)
                        mesh->AddPolygon(i);
                    mesh->EndPolygon();
                }
            }
        zfbx::FbxNode* node = zfbx::FbxNode::Create(scene, (std::string("mesh|") + std::to_string(m)).c_str());
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
    }
};

// The same content as assimp's own scene structure.
std::unique_ptr<aiScene> AssimpScene()
{
    // The scene's destructor frees the whole tree with delete and delete[], so each array below
    // has to come from new[] and its count has to match its length.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mNumMaterials = 1;
    // A new aiMesh has material index 0, so this one default material serves all the meshes.
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene->mNumMeshes = kMeshes;
    scene->mMeshes = new aiMesh*[kMeshes];
    const unsigned points = (kGrid + 1) * (kGrid + 1), faces = kGrid * kGrid * 2;
    aiNode* root = scene->mRootNode;
    // Slots 0 to 199 take the mesh nodes, slot 200 the first bone.
    root->mNumChildren = kMeshes + 1;
    root->mChildren = new aiNode*[kMeshes + 1];
    for (int m = 0; m < kMeshes; ++m) {
        aiMesh* mesh = scene->mMeshes[m] = new aiMesh();
        mesh->mName = "mesh" + std::to_string(m);
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mNumVertices = points;
        mesh->mVertices = new aiVector3D[points];
        mesh->mTextureCoords[0] = new aiVector3D[points];
        mesh->mNumUVComponents[0] = 2;
        for (int r = 0; r <= kGrid; ++r)
            for (int c = 0; c <= kGrid; ++c) {
                mesh->mVertices[r * (kGrid + 1) + c] = aiVector3D(c * 10.0f + m, r * 10.0f, 0);
                mesh->mTextureCoords[0][r * (kGrid + 1) + c] = aiVector3D(float(c) / kGrid, 1 - float(r) / kGrid, 0);
            }
        mesh->mNumFaces = faces;
        mesh->mFaces = new aiFace[faces];
        unsigned f = 0;
        for (int r = 0; r < kGrid; ++r)
            for (int c = 0; c < kGrid; ++c) {
                const unsigned a = r * (kGrid + 1) + c, b = a + kGrid + 1, d = b + 1, e = a + 1;
                for (auto tri : {std::array<unsigned, 3>{a, b, d}, std::array<unsigned, 3>{a, d, e}}) {
                    aiFace& face = mesh->mFaces[f++];
                    face.mNumIndices = 3;
                    face.mIndices = new unsigned[3]{tri[0], tri[1], tri[2]};
                }
            }
        aiNode* node = root->mChildren[m] = new aiNode("mesh|" + std::to_string(m));
        node->mParent = root;
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{unsigned(m)};
    }
    aiNode* parent = root;
    // bone0 goes into the root's slot 200. Each later bone goes into slot 0 of the one before it,
    // whose child array has length 1.
    int slot = kMeshes;
    for (int b = 0; b < kBones; ++b) {
        aiNode* node = new aiNode("bone" + std::to_string(b));
        node->mParent = parent;
        parent->mChildren[slot] = node;
        // The last bone gets no child array and keeps the child count of 0 from its constructor.
        if (b + 1 < kBones) {
            node->mNumChildren = 1;
            node->mChildren = new aiNode*[1];
        }
        parent = node;
        slot = 0;
    }
    scene->mNumAnimations = 1;
    aiAnimation* anim = new aiAnimation();
    scene->mAnimations = new aiAnimation*[1]{anim};
    anim->mName = "Mainline";
    // One tick is one frame, so key k can use k itself as its time and still fall on the same
    // second as in OurScene: tick 12 is 0.5 s.
    anim->mTicksPerSecond = kFps;
    anim->mDuration = kKeys - 1;
    anim->mNumChannels = kBones;
    anim->mChannels = new aiNodeAnim*[kBones];
    for (int b = 0; b < kBones; ++b) {
        aiNodeAnim* channel = anim->mChannels[b] = new aiNodeAnim();
        // A channel finds its node by name, so this has to match the bone names given above.
        channel->mNodeName = "bone" + std::to_string(b);
        channel->mNumPositionKeys = channel->mNumRotationKeys = kKeys;
        channel->mPositionKeys = new aiVectorKey[kKeys];
        channel->mRotationKeys = new aiQuatKey[kKeys];
        for (int k = 0; k < kKeys; ++k) {
            channel->mPositionKeys[k] = aiVectorKey(k, aiVector3D(float(KeyValue(b, 0, k)), float(KeyValue(b, 1, k)), 0));
            // aiQuaternion takes an axis and an angle in radians, while KeyValue gives degrees: 90
            // becomes about 1.5708.
            const float angle = float(KeyValue(b, 2, k) * 3.14159265358979 / 180);
            channel->mRotationKeys[k] = aiQuatKey(k, aiQuaternion(aiVector3D(0, 0, 1), angle));
        }
    }
    return scene;
}

// Set after the timed loops and read by main once the benchmarks have run. A benchmark left out by
// a filter leaves its size at 0.
uintmax_t gOurSize = 0, gAssimpSize = 0;

void BM_FbxOurWriter(benchmark::State& state)
{
    OurScene ours;
    const std::string path = OutputPath("ours");
    for (auto _ : state) {
        // Creating and destroying the exporter is part of the measured time; building the scene is
        // not.
        zfbx::FbxExporter* exporter = zfbx::FbxExporter::Create(ours.manager, "");
        if (!exporter->Initialize(path.c_str(), -1, nullptr) || !exporter->Export(ours.scene))
            state.SkipWithError(exporter->GetStatus().GetErrorString());
        // The exporter goes last because the error text above is read from it.
        exporter->Destroy();
    }
    gOurSize = std::filesystem::file_size(path);
    std::filesystem::remove(path);
}

void BM_FbxAssimpExporter(benchmark::State& state)
{
    std::unique_ptr<aiScene> scene = AssimpScene();
    const std::string path = OutputPath("assimp");
    Assimp::Exporter exporter;
    for (auto _ : state)
        if (exporter.Export(scene.get(), "fbx", path) != AI_SUCCESS)
            state.SkipWithError(exporter.GetErrorString());
    gAssimpSize = std::filesystem::file_size(path);
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_FbxOurWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FbxAssimpExporter)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("FBX file of 200 meshes and 50 animated bones, ours / assimp", "BM_FbxOurWriter",
                        "BM_FbxAssimpExporter", 1.0);
    std::printf("file sizes: ours %ju bytes, assimp %ju bytes\n", gOurSize, gAssimpSize);
    benchmark::Shutdown();
    return 0;
}
