/*
 * Writes the rig scene to a file and checks the content twice: with the test reader, record by
 * record, and, where assimp is available, with an importer that shares no code with the writer.
 * Objects are found by record kind and name, and their relations by following the connection list
 * from source id to destination id. The reader's error is checked before the records are used,
 * since the lookups after it dereference what they find. Two tests stand apart: one works out
 * pivot transforms in memory, the other destroys objects before the export.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "fbxtestreader.h"
#include "fbxtestscene.h"

#if ZAVO_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace fbx_test {
namespace {

// Ticks per second in the file's key times. It divides evenly by 24: one frame at 24 per second is
// 1924423250 ticks.
constexpr int64_t kTicks = 46186158000LL;

// Member order matters: the initialisers of `rig` and `path` both use `folder`, and destruction in
// reverse order releases the rig while the folder object still exists. gtest builds a new fixture
// for every test, so changes to one rig do not reach another test.
class FbxSceneTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<Rig> rig = std::make_unique<Rig>(folder.Path());
    std::string path = folder / "rig.fbx";
};

const Node* ModelNamed(const File& f, const std::string& name)
{
    return f.ObjectNamed("Model", name);
}

// An object record keeps its id in its first value. A missing object gives -1, so a comparison
// fails instead of dereferencing null.
int64_t Id(const Node* object)
{
    return object ? object->values[0].integer : -1;
}

// The destination of the object-to-object connection that starts at `src` and ends at
// an object of the given record kind (or at the root, id 0, when `record` is empty).
std::vector<int64_t> Parents(const File& f, int64_t src, const std::string& record)
{
    // The child is the source and the parent the destination. Results are collected in a list so
    // that an unexpected second parent makes the comparison fail too.
    std::vector<int64_t> out;
    for (const auto& c : f.Connections()) {
        if (c.kind != "OO" || c.src != src)
            continue;
        // `name` here is the record kind, such as "Model", not the object's own name. The root has
        // no record, hence the separate test for id 0.
        const Node* dst = f.Object(c.dst);
        if ((record.empty() && c.dst == 0) || (dst && dst->name == record))
            out.push_back(c.dst);
    }
    return out;
}

TEST_F(FbxSceneTest, FileLayoutReadsBackWholeWithDefinitionsMatchingObjects)
{
    ASSERT_TRUE(rig->Write(path));
    const File f = ReadFile(path);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.version, 7400u);
    std::vector<std::string> names;
    for (const Node& n : f.top)
        names.push_back(n.name);
    // Compared as a list, so the order of the top-level records is checked along with their
    // presence.
    EXPECT_EQ(names, (std::vector<std::string>{"FBXHeaderExtension", "FileId", "CreationTime", "Creator",
                                               "GlobalSettings", "Documents", "References", "Definitions",
                                               "Objects", "Connections", "Takes"}));

    std::map<std::string, int64_t> objectCounts;
    // Starts with the root's id: connections may end at 0, but an object that claimed it would
    // fail the insert below as a duplicate.
    std::set<int64_t> ids = {0};
    for (const Node& o : f.Find("Objects")->children) {
        ++objectCounts[o.name];
        EXPECT_TRUE(ids.insert(o.values[0].integer).second) << "duplicate id in " << o.name;
    }
    std::map<std::string, int64_t> defined;
    // GlobalSettings has a definition but sits at the top level, not under Objects, so it is left
    // out of the comparison.
    for (const Node* t : f.Find("Definitions")->FindAll("ObjectType"))
        if (t->values[0].text != "GlobalSettings")
            defined[t->values[0].text] = t->Find("Count")->values[0].integer;
    // Equality works both ways: it catches a wrong count, a kind that was written but not defined,
    // and one defined but not written.
    EXPECT_EQ(defined, objectCounts);
    // Arm, Hand, Quad|0, Bone0 and Bone1.
    EXPECT_EQ(objectCounts["Model"], 5);
    EXPECT_EQ(objectCounts["Deformer"], 3);  // the skin and its two clusters
    for (const auto& c : f.Connections()) {
        EXPECT_TRUE(ids.count(c.src)) << "connection from unknown id " << c.src;
        EXPECT_TRUE(ids.count(c.dst)) << "connection to unknown id " << c.dst;
    }
    EXPECT_EQ(f.Find("Takes")->Find("Current")->values[0].text, "Mainline");
}

TEST_F(FbxSceneTest, HierarchyTagsAndTransformsAreWrittenAsSet)
{
    ASSERT_TRUE(rig->Write(path));
    const File f = ReadFile(path);
    ASSERT_EQ(f.error, "");
    const Node* arm = ModelNamed(f, "Arm");
    const Node* hand = ModelNamed(f, "Hand");
    const Node* quad = ModelNamed(f, "Quad|0");
    ASSERT_TRUE(arm && hand && quad);
    // An empty record kind asks for the root, so the expected parent is id 0.
    EXPECT_EQ(Parents(f, Id(arm), ""), std::vector<int64_t>{0});
    EXPECT_EQ(Parents(f, Id(hand), "Model"), std::vector<int64_t>{Id(arm)});
    EXPECT_EQ(Parents(f, Id(quad), "Model"), std::vector<int64_t>{Id(hand)});
    // The third value of an object record is its subtype, which tells a mesh model from a bone.
    EXPECT_EQ(quad->values[2].text, "Mesh");
    EXPECT_EQ(ModelNamed(f, "Bone1")->values[2].text, "LimbNode");

    for (const Node* tagged : {arm, hand, quad, ModelNamed(f, "Bone0")}) {
        // In a property record the type is value 1, the flags are value 3 and the data starts at
        // value 4. A vector therefore takes 4, 5 and 6, as the translation and pivot checks below
        // rely on.
        const Node* p = tagged->Property("JQZ_FBX");
        ASSERT_TRUE(p) << ObjectName(*tagged);
        EXPECT_EQ(p->values[1].text, "bool");
        EXPECT_EQ(p->values[3].text, "U");
        EXPECT_EQ(p->values[4].integer, 1);
    }
    const Node* t = arm->Property("Lcl Translation");
    EXPECT_EQ((std::vector<double>{t->values[4].number, t->values[5].number, t->values[6].number}),
              (std::vector<double>{10, -20, 3}));
    EXPECT_EQ(arm->Property("RotationPivot")->values[4].number, 4);
    EXPECT_EQ(arm->Property("ScalingPivot")->values[6].number, 1);
}

TEST_F(FbxSceneTest, MeshUvsMaterialAndEmbeddedTexture)
{
    ASSERT_TRUE(rig->Write(path));
    const File f = ReadFile(path);
    ASSERT_EQ(f.error, "");
    const Node* geometry = f.ObjectNamed("Geometry", "Quad");
    ASSERT_TRUE(geometry);
    // Flat x, y, z triples, one for each of the four corners.
    EXPECT_EQ(geometry->Find("Vertices")->values[0].numbers,
              (std::vector<double>{-50, 25, 0, 50, 25, 0, 50, -25, 0, -50, -25, 0}));
    // The last index of a polygon is stored as -(index + 1), which marks where the polygon ends.
    // So 0, 3, -3 is the triangle 0, 3, 2, and 0, 2, -2 is the triangle 0, 2, 1.
    EXPECT_EQ(geometry->Find("PolygonVertexIndex")->values[0].integers,
              (std::vector<int64_t>{0, 3, -3, 0, 2, -2}));
    const Node* uv = geometry->Find("LayerElementUV");
    EXPECT_EQ(uv->Find("Name")->values[0].text, "DiffuseUV");
    EXPECT_EQ(uv->Find("MappingInformationType")->values[0].text, "ByVertice");
    // Mapped by vertex, so pair i belongs to vertex i: vertex 0 at (-50, 25) has (0, 1), and
    // vertex 2 at (50, -25) has (1, 0).
    EXPECT_EQ(uv->Find("UV")->values[0].numbers, (std::vector<double>{0, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(geometry->Find("LayerElementMaterial")->Find("MappingInformationType")->values[0].text, "AllSame");

    const Node* material = f.ObjectNamed("Material", "");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Property("TransparencyFactor")->values[4].number, 0.25);
    const Node* texture = f.ObjectNamed("Texture", "");
    const Node* video = f.ObjectNamed("Video", "");
    ASSERT_TRUE(texture && video);
    // One texture feeds two material slots through two connections, which differ only in their
    // property name.
    std::set<std::string> textureSlots;
    for (const auto& c : f.Connections())
        if (c.src == Id(texture) && c.dst == Id(material))
            textureSlots.insert(c.property);
    EXPECT_EQ(textureSlots, (std::set<std::string>{"DiffuseColor", "TransparentColor"}));
    ASSERT_TRUE(video->Find("Content"));
    EXPECT_EQ(video->Find("Content")->values[0].text, ReadText(rig->texturePath));
}

TEST_F(FbxSceneTest, SkinClustersAndBindPose)
{
    ASSERT_TRUE(rig->Write(path));
    const File f = ReadFile(path);
    ASSERT_EQ(f.error, "");
    std::vector<const Node*> clusters;
    // The skin is a Deformer record too; the subtype separates it from its clusters.
    for (const Node& o : f.Find("Objects")->children)
        if (o.name == "Deformer" && o.values[2].text == "Cluster")
            clusters.push_back(&o);
    ASSERT_EQ(clusters.size(), 2u);
    // Indexes and Weights run in parallel. Vertex 2 stays in the list although its weight is 0.
    EXPECT_EQ(clusters[0]->Find("Indexes")->values[0].integers, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(clusters[0]->Find("Weights")->values[0].numbers, (std::vector<double>{1, 0.25, 0, 0.5}));
    // The link matrix is the bone's global transform: its translation sits at 12..14.
    const auto& link = clusters[1]->Find("TransformLink")->values[0].numbers;
    ASSERT_EQ(link.size(), 16u);
    EXPECT_EQ((std::vector<double>{link[12], link[13], link[14]}), (std::vector<double>{100, 50, 0}));
    // The bone is the source and its cluster the destination, so the cluster turns up among the
    // bone's parents.
    EXPECT_EQ(Parents(f, Id(ModelNamed(f, "Bone1")), "Deformer"), std::vector<int64_t>{Id(clusters[1])});

    const Node* pose = f.ObjectNamed("Pose", "Quad|0");
    ASSERT_TRUE(pose);
    EXPECT_EQ(pose->values[2].text, "BindPose");
    // The stored count and the number of PoseNode records are written separately and have to
    // agree.
    EXPECT_EQ(pose->Find("NbPoseNodes")->values[0].integer, 4);
    EXPECT_EQ(pose->FindAll("PoseNode").size(), 4u);
}

TEST_F(FbxSceneTest, CurvesKeepKeyTimesValuesAndInterpolations)
{
    ASSERT_TRUE(rig->Write(path));
    const File f = ReadFile(path);
    ASSERT_EQ(f.error, "");
    // Followed backwards from the bone: the curve node is the source of the connection to "Lcl
    // Translation", and the X curve is the source of the curve node's "d|X".
    const Node* curveNode = nullptr;
    for (const auto& c : f.Connections())
        if (c.dst == Id(ModelNamed(f, "Bone1")) && c.property == "Lcl Translation")
            curveNode = f.Object(c.src);
    ASSERT_TRUE(curveNode);
    EXPECT_EQ(ObjectName(*curveNode), "T");
    const Node* curveX = nullptr;
    for (const auto& c : f.Connections())
        if (c.dst == Id(curveNode) && c.property == "d|X")
            curveX = f.Object(c.src);
    ASSERT_TRUE(curveX);
    // The last key lies at 34/24 of a second, which is 65430390500 ticks. That is beyond 32 bits,
    // so the times need 64-bit integers all the way through.
    EXPECT_EQ(curveX->Find("KeyTime")->values[0].integers,
              (std::vector<int64_t>{0, kTicks / 24, kTicks * 34 / 24}));
    EXPECT_EQ(curveX->Find("KeyValueFloat")->values[0].numbers, (std::vector<double>{100, 120, 150}));
    EXPECT_EQ(curveX->Find("KeyAttrFlags")->values[0].integers,
              (std::vector<int64_t>{0x4 | 0x100, 0x8 | 0x1000, 0x2}));
    // Each of the three keys has an attribute entry of its own, used once. The 12 floats below are
    // four for each entry.
    EXPECT_EQ(curveX->Find("KeyAttrRefCount")->values[0].integers, (std::vector<int64_t>{1, 1, 1}));
    EXPECT_EQ(curveX->Find("KeyAttrDataFloat")->values[0].numbers.size(), 12u);
}

TEST(FbxTransform, PivotsFollowTheFileRule)
{
    // Independent facts: a rotation about the rotation pivot leaves the pivot in place, and
    // a scaling about the scaling pivot leaves that pivot in place.
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxNode* n = FbxNode::Create(scene, "n");
    scene->GetRootNode()->AddChild(n);
    n->LclRotation.Set(FbxDouble3(0, 0, 90));
    n->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(5, 0, 0));
    // Turning by 90 degrees about the pivot (5, 0, 0) leaves that point alone; about the origin it
    // would land on (0, 5, 0).
    FbxVector4 p = n->EvaluateGlobalTransform().MultT(FbxVector4(5, 0, 0));
    EXPECT_NEAR(p.x, 5, 1e-12);
    EXPECT_NEAR(p.y, 0, 1e-12);
    // One unit to the right of the pivot becomes one unit above it, so (6, 0, 0) goes to (5, 1,
    // 0). This shows that the rotation did take place and in which direction.
    p = n->EvaluateGlobalTransform().MultT(FbxVector4(6, 0, 0));
    EXPECT_NEAR(p.x, 5, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);

    // Cleared so that only the scaling acts; the rotation pivot is still set but has no effect at
    // zero rotation.
    n->LclRotation.Set(FbxDouble3(0, 0, 0));
    n->LclScaling.Set(FbxDouble3(3, 3, 3));
    n->SetScalingPivot(FbxNode::eSourcePivot, FbxVector4(2, 2, 0));
    // Scaling by 3 about (2, 2, 0) keeps that point; about the origin it would go to (6, 6, 0).
    p = n->EvaluateGlobalTransform().MultT(FbxVector4(2, 2, 0));
    EXPECT_NEAR(p.x, 2, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    manager->Destroy();
}

TEST(FbxScene, DestroyedObjectsLeaveNoConnections)
{
    TempFolder folder;
    Rig rig(folder.Path());
    // Read before Destroy, since the object must not be touched afterwards.
    const int64_t goneId = rig.cluster1->GetUniqueID();
    rig.cluster1->Destroy();
    rig.bone1->Destroy();
    ASSERT_TRUE(rig.Write(folder / "rig.fbx"));
    const File f = ReadFile(folder / "rig.fbx");
    ASSERT_EQ(f.error, "");
    EXPECT_FALSE(f.Object(goneId));
    EXPECT_FALSE(f.ObjectNamed("Model", "Bone1"));
    // A destination must be the root or an object in the file, so a connection to the destroyed
    // cluster or bone would be caught.
    for (const auto& c : f.Connections())
        EXPECT_TRUE(c.dst == 0 || f.Object(c.dst)) << c.src << " -> " << c.dst;
}

#if ZAVO_HAVE_ASSIMP

// Depth first, parent before children; returns the first match, or null when the subtree has none.
const aiNode* FindNode(const aiNode* n, const std::string& name)
{
    if (name == n->mName.C_Str())
        return n;
    for (unsigned i = 0; i < n->mNumChildren; ++i)
        if (const aiNode* found = FindNode(n->mChildren[i], name))
            return found;
    return nullptr;
}

// The nearest ancestor that is not one of the helper nodes assimp makes for pivots.
std::string RealParent(const aiNode* n)
{
    // A pivot can make assimp split one node into a chain of helpers, whose names contain this
    // marker. Skipping them recovers the parent that was exported; the root node has no ancestor
    // and gives an empty string.
    for (const aiNode* p = n->mParent; p; p = p->mParent)
        if (std::string(p->mName.C_Str()).find("$AssimpFbx$") == std::string::npos)
            return p->mName.C_Str();
    return {};
}

// Climbs from the node and puts each parent's matrix on the left: for Hand under Arm the product
// is Arm * Hand. Helper nodes take part because they carry the pivot offsets. The root's own
// matrix is left out, and the root itself or null gives the identity.
aiMatrix4x4 GlobalOf(const aiNode* n)
{
    aiMatrix4x4 m;
    for (; n && n->mParent; n = n->mParent)
        m = n->mTransformation * m;
    return m;
}

// Adds an assimp import to the written rig. The importer owns the scene it returns, so it is a
// member and lives as long as the `scene` pointer is used. A fatal failure in SetUp keeps the test
// body from running, so the tests can rely on a non-null scene.
class FbxAssimpTest : public FbxSceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig->Write(path));
        // No post-processing flags, so assimp does not join vertices or change the scene after
        // reading it.
        scene = importer.ReadFile(path, 0);
        ASSERT_TRUE(scene) << importer.GetErrorString();
    }
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
};

TEST_F(FbxAssimpTest, HierarchyAndGlobalTransformsMatch)
{
    const std::map<std::string, std::string> parents = {
        {"Arm", "RootNode"}, {"Hand", "Arm"}, {"Quad|0", "Hand"}, {"Bone0", "RootNode"}, {"Bone1", "Bone0"}};
    for (const auto& [name, parent] : parents) {
        SCOPED_TRACE(name);
        const aiNode* n = FindNode(scene->mRootNode, name);
        ASSERT_TRUE(n);
        EXPECT_EQ(RealParent(n), parent);
        FbxNode* ours = nullptr;
        for (FbxNode* candidate : {rig->arm, rig->hand, rig->quad, rig->bone0, rig->bone1})
            if (candidate->GetName() == name)
                ours = candidate;
        // The expected value comes from our own evaluation of the scene in memory, the actual one
        // from the file alone. The tolerance leaves room for assimp's single-precision matrices.
        const FbxAMatrix expected = ours->EvaluateGlobalTransform();
        const aiMatrix4x4 actual = GlobalOf(n);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(actual[r][c], expected.Get(r, c), 1e-4) << r << "," << c;
    }
}

TEST_F(FbxAssimpTest, MeshUvsEmbeddedTextureAndWeights)
{
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* mesh = scene->mMeshes[0];
    EXPECT_EQ(mesh->mNumFaces, 2u);
    ASSERT_TRUE(mesh->HasTextureCoords(0));
    // Our weights and UVs per corner position.
    const std::map<std::pair<int, int>, std::pair<double, std::pair<double, double>>> byPosition = {
        {{-50, 25}, {1.0, {0, 1}}}, {{50, 25}, {0.25, {1, 1}}}, {{50, -25}, {0.0, {1, 0}}}, {{-50, -25}, {0.5, {0, 0}}}};
    // Weights by assimp's vertex number. Only Bone0 is collected, because the table above holds
    // that bone's weights.
    std::map<unsigned, double> bone0Weight;
    ASSERT_EQ(mesh->mNumBones, 2u);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        const aiBone* bone = mesh->mBones[b];
        if (std::string(bone->mName.C_Str()) != "Bone0")
            continue;
        for (unsigned w = 0; w < bone->mNumWeights; ++w)
            bone0Weight[bone->mWeights[w].mVertexId] = bone->mWeights[w].mWeight;
    }
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        const aiVector3D p = mesh->mVertices[v];
        // Vertices are matched by position because assimp may repeat one for each corner that uses
        // it, so its numbers need not be ours. Rounding turns the floats into exact keys: the
        // vertex at (50, -25) must have UV (1, 0) and weight 0.
        const auto it = byPosition.find({int(std::lround(p.x)), int(std::lround(p.y))});
        ASSERT_NE(it, byPosition.end()) << p.x << "," << p.y;
        EXPECT_NEAR(mesh->mTextureCoords[0][v].x, it->second.second.first, 1e-6);
        EXPECT_NEAR(mesh->mTextureCoords[0][v].y, it->second.second.second, 1e-6);
        // A vertex absent from the bone's list counts as weight 0, whether or not the importer
        // keeps zero weights.
        EXPECT_NEAR(bone0Weight.count(v) ? bone0Weight[v] : 0.0, it->second.first, 1e-6);
    }
    ASSERT_EQ(scene->mNumTextures, 1u);
    const aiTexture* texture = scene->mTextures[0];
    EXPECT_EQ(texture->mHeight, 0u);  // compressed: the file's bytes
    // For a compressed texture mWidth is the length in bytes, so this compares the complete
    // embedded file with the one on disk.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texture->pcData), texture->mWidth),
              ReadText(rig->texturePath));
    const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
    EXPECT_EQ(material->GetTextureCount(aiTextureType_DIFFUSE), 1u);
}

TEST_F(FbxAssimpTest, AnimationKeysArriveAtTheirTimes)
{
    ASSERT_EQ(scene->mNumAnimations, 1u);
    const aiAnimation* anim = scene->mAnimations[0];
    EXPECT_NE(std::string(anim->mName.C_Str()).find("Mainline"), std::string::npos);
    const aiNodeAnim* channel = nullptr;
    // Matched by prefix, since the channel may belong to a helper node whose name begins with the
    // bone's. Requiring more than one key passes over channels that hold a constant position.
    for (unsigned i = 0; i < anim->mNumChannels; ++i)
        if (std::string(anim->mChannels[i]->mNodeName.C_Str()).rfind("Bone1", 0) == 0 &&
            anim->mChannels[i]->mNumPositionKeys > 1)
            channel = anim->mChannels[i];
    ASSERT_TRUE(channel);
    // assimp leaves the rate at 0 when it is not given; the fallback avoids dividing by it.
    const double ticks = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 1;
    std::map<double, double> xAt;
    for (unsigned k = 0; k < channel->mNumPositionKeys; ++k)
        xAt[channel->mPositionKeys[k].mTime / ticks] = channel->mPositionKeys[k].mValue.x;
    for (auto [seconds, x] : {std::pair{0.0, 100.0}, {1.0 / 24, 120.0}, {34.0 / 24, 150.0}}) {
        // Finds the first key no earlier than the wanted time, less a small margin, because times
        // such as 1/24 do not survive the conversion exactly. The check on it->first then rejects
        // a later key found in its place. Extra keys between the three are allowed.
        auto it = xAt.lower_bound(seconds - 1e-6);
        ASSERT_NE(it, xAt.end()) << seconds;
        EXPECT_NEAR(it->first, seconds, 1e-6);
        EXPECT_NEAR(it->second, x, 1e-4);
    }
}

#else

// Keeps a skipped entry in the results, so a build without assimp shows that these checks did not
// run.
TEST(FbxAssimp, Skipped)
{
    GTEST_SKIP() << "assimp is not installed";
}

#endif

}  // namespace
}  // namespace fbx_test
