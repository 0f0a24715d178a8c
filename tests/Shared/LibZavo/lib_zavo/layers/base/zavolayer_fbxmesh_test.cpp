/*
 * Exports small picture layers into an in-memory FBX scene and checks the nodes, geometry, picture
 * files and skin that come out. Each test builds a Scene, whose options message carries the scene,
 * the animation layers and the output folder into ExportFBXAsTexturedMesh. Results are read back
 * from that message, from the folder, or by looking nodes up by name. Layers exported through the
 * same options share one running render order, so the order of the calls decides the number in
 * each node's name.
 */
#include "zavolayer.h"

#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxcluster.h"
#include "fbxfiletexture.h"
#include "fbxlayerelement.h"
#include "fbxmanager.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxpose.h"
#include "fbxscene.h"
#include "fbxskin.h"
#include "imagelayer.h"
#include "layertestsupport.h"
#include "m_bone.h"
#include "zavofbxexport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace zfbx;
namespace fs = std::filesystem;

// A layer with a fixed picture standing for its cached image: w x h layer units
// around the origin, opaque except for the columns left of `clearColumns`.
class PictureLayer : public TestLayer {
public:
    PictureLayer(const char* name, float w, float h, int pixelsW, int pixelsH, int clearColumns = 0)
    {
        SetName(name);
        fLeft = -w / 2;
        fRight = w / 2;
        fBottom = -h / 2;
        fTop = h / 2;
        EXPECT_EQ(fCachedImage.Initialize(pixelsW, pixelsH, 32), 0);
        for (int y = 0; y < pixelsH; ++y) {
            // Rows are found by fRowBytes, since a row may take more memory than its pixels.
            uint8_t* row = fCachedImage.fPixels + y * fCachedImage.fRowBytes;
            std::memset(row, 255, size_t(pixelsW) * 4);
            // This must follow the opaque fill, which it partly overwrites. With 21 clear columns
            // the first 84 of a 40-pixel row's 160 bytes become zero. clearColumns must not exceed
            // pixelsW, or the write runs past the row.
            std::memset(row, 0, size_t(clearColumns) * 4);
        }
        fCachedImageWidth = w;
        fCachedImageHeight = h;
    }
    PF_BBox Bounds(int, bool) override
    {
        PF_BBox box;
        box.AccumulatePoint(PF_Vector3(fLeft, fBottom, 0));
        box.AccumulatePoint(PF_Vector3(fRight, fTop, 0));
        return box;
    }
};

struct Scene {
    Scene()
    {
        scene = FbxScene::Create(manager.get(), "test");
        FbxAnimStack* stack = FbxAnimStack::Create(scene, "Mainline");
        base = FbxAnimLayer::Create(scene, "Mainline");
        stack->AddMember(base);
        std::string pattern = fs::temp_directory_path().string() + "/zavo-fbxmesh-XXXXXX";
        // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
        // string and holds the real path afterwards.
        folder = mkdtemp(pattern.data()) ? pattern : std::string();
        options.SetPtr("FBX_Scene", scene);
        options.SetPtr("FBX_AnimBaseLayer", base);
        options.SetPtr("FBX_AnimLayerList", &actions);
        options.Set("htmlFolderPath", folder.c_str());
    }
    ~Scene() { fs::remove_all(folder); }

    // Returns the first match, or null when no node has the name; scene members that are not nodes
    // are skipped by the cast.
    FbxNode* NodeNamed(const std::string& name) const
    {
        for (FbxObject* o : scene->Members())
            if (auto* n = dynamic_cast<FbxNode*>(o); n && n->GetName() == name)
                return n;
        return nullptr;
    }

    struct ManagerDeleter {
        void operator()(FbxManager* m) const { m->Destroy(); }
    };
    // Initialised before the constructor body runs, which already needs the manager to create the
    // scene. It is released through Destroy(), hence the deleter.
    std::unique_ptr<FbxManager, ManagerDeleter> manager{FbxManager::Create()};
    FbxScene* scene = nullptr;
    FbxAnimLayer* base = nullptr;
    PF_Message actions;
    PF_Message options;
    std::string folder;
};

// Accepts null, so a failed NodeNamed lookup ends as a null mesh in the caller's assertion instead
// of a crash.
FbxMesh* MeshOf(FbxNode* node)
{
    return node ? dynamic_cast<FbxMesh*>(node->GetNodeAttribute()) : nullptr;
}

}  // namespace

TEST(ZavoLayerFbxMesh, QuadsNumberTheirNodesAndSaveTheirPictures)
{
    Scene fbx;
    PictureLayer a("A", 2, 1, 8, 4), b("../B", 1, 1, 4, 4);
    a.fAlpha.SetValue(0, 0.75f);
    a.ExportFBXAsTexturedMesh(fbx.options);
    b.ExportFBXAsTexturedMesh(fbx.options);
    int order = 0;
    fbx.options.Get("FBX_RenderOrder", &order);
    // Each export takes the current number and raises it by one: A gets 0, ../B gets 1, and 2 is
    // left for the next layer.
    EXPECT_EQ(order, 2);

    FbxMesh* mesh = MeshOf(fbx.NodeNamed("A|0"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(MeshOf(fbx.NodeNamed("../B|1")), nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 4);
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
    const FbxVector4 first = mesh->GetControlPoints()[0];
    // The layer is 2 x 1 around the origin, so this is its top left corner.
    EXPECT_DOUBLE_EQ(first.x, -1);
    EXPECT_DOUBLE_EQ(first.y, 0.5);
    // Both pictures are files inside the image folder: a layer name cannot leave it.
    const fs::path images = fs::path(fbx.folder) / "_fbx_export_temp_images_";
    int files = 0;
    for (const auto& e : fs::directory_iterator(images)) {
        ++files;
        EXPECT_EQ(e.path().extension(), ".png");
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(fs::directory_iterator(fbx.folder)->path(), images);
}

// A picture that cannot be written fails the export, naming the layer, as an
// image layer's does: the scene would show a texture of no file.
TEST(ZavoLayerFbxMesh, APictureThatCannotBeWrittenFailsTheExport)
{
    Scene fbx;
    // A regular file stands where the folder should be, so nothing can be created beneath it,
    // whatever rights the test runs with.
    const std::string notAFolder = fbx.folder + "/plain-file";
    std::ofstream(notAFolder) << "x";
    fbx.options.Set("htmlFolderPath", notAFolder.c_str());
    PictureLayer a("Arm", 2, 1, 8, 4), b("Leg", 2, 1, 8, 4);
    a.ExportFBXAsTexturedMesh(fbx.options);
    b.ExportFBXAsTexturedMesh(fbx.options);
    ASSERT_TRUE(fbx.options.HasKey(ImageLayer::kPictureErrorKey));
    const std::string error = fbx.options.GetString(ImageLayer::kPictureErrorKey).Buffer();
    EXPECT_NE(error.find("\"Arm\""), std::string::npos) << error;  // the first failure is the one told
    EXPECT_NE(error.find(notAFolder), std::string::npos) << error;
}

TEST(ZavoLayerFbxMesh, BoneBentLayersBecomeSkinnedGridsWithoutTransparentCells)
{
    struct Case {
        const char* name;
        float w, h;
        int columns, rows;
        // Two picture columns fall on each of the 20 cell columns: cell column 9 reads pixels 18
        // to 20, all clear with 21 clear columns, while column 10 reads 20 to 22 and stays.
        int clearColumns;  // of 40 picture columns
        int clearCellColumns;
    };
    // A cell's pixel box reaches the first pixel of its right neighbour, so 21 clear
    // pixel columns clear the left 10 of 20 cell columns.
    const Case cases[] = {{"wide", 400, 100, 20, 5, 0, 0},
                          {"tall", 100, 400, 5, 20, 0, 0},
                          {"half clear", 400, 100, 20, 5, 21, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fbx;
        BoneLayer rig;
        rig.fName = "rig";
        M_Bone* bone = AddTestBone(rig.fSkeleton, "bone", -1);
        bone->fLength = 100.0f;
        bone->fStrength = 1.0f;
        auto* layer = new PictureLayer("skin", c.w, c.h, 40, 10, c.clearColumns);
        rig.AddLayer(layer, false);
        FbxNode* boneNode = FbxNode::Create(fbx.scene, "bone");
        fbx.scene->GetRootNode()->AddChild(boneNode);
        // Has to be set before the export, as the skin's cluster is linked to this node.
        bone->fFbxNode = boneNode;
        layer->ExportFBXAsTexturedMesh(fbx.options);

        FbxMesh* mesh = MeshOf(fbx.NodeNamed("skin|0"));
        ASSERT_NE(mesh, nullptr);
        // Dropping clear cells leaves the points alone: a 20 x 5 grid has 21 * 6 = 126 of them in
        // the half clear case too.
        EXPECT_EQ(mesh->GetControlPointsCount(), (c.columns + 1) * (c.rows + 1));
        const int cells = c.columns * c.rows;
        const int clearCells = c.clearCellColumns * c.rows;
        // Two triangles per remaining cell: 200 for the full grid, and 2 * (100 - 50) = 100 for
        // the half clear one.
        EXPECT_EQ(mesh->GetPolygonCount(), 2 * (cells - clearCells));
        ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(0, FbxDeformer::eSkin));
        ASSERT_EQ(skin->GetClusterCount(), 1);
        EXPECT_EQ(skin->GetCluster(0)->GetLink(), boneNode);
        EXPECT_EQ(fbx.scene->GetPoseCount(), 1);
    }
}
