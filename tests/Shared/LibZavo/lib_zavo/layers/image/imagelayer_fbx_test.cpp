// The image layer in FBX scenes: its mesh (quad, bone grid, smart-warp triangles), its
// picture file in the run's image folder, its skin, and the whole document read back by
// our own reader and by assimp.
#include "imagelayertestsupport.h"

#include "bonelayer.h"
#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxcluster.h"
#include "fbxexporttestsupport.h"
#include "fbxfiletexture.h"
#include "fbxlayer.h"
#include "fbxlayerelement.h"
#include "fbxmanager.h"
#include "fbxmesh.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxskin.h"
#include "fbxsurfacelambert.h"
#include "fbxtestreader.h"
#include "layertestsupport.h"
#include "m_bone.h"
#include "pf_arraylist.h"
#include "pf_error.h"
#include "pf_imageops.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_psdwriter.h"
#include "zavoexporttype.h"
#include "zavofbxexport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef ZAVO_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

using namespace zfbx;
namespace fs = std::filesystem;

// A scene under construction as the document's export sets it up, with the run's image
// lists (their entries freed here, as the export job does).
struct FbxRun {
    FbxRun()
    {
        doc.fWidth = 1280;
        doc.fHeight = 720;
        scene = FbxScene::Create(manager.get(), "test");
        FbxAnimStack* stack = FbxAnimStack::Create(scene, "Mainline");
        FbxAnimLayer* base = FbxAnimLayer::Create(scene, "Mainline");
        stack->AddMember(base);
        options.SetPtr("FBX_Scene", scene);
        options.SetPtr("FBX_AnimBaseLayer", base);
        options.SetPtr("FBX_AnimLayerList", &actions);
        options.Set("htmlFolderPath", folder.Path().c_str());
        options.SetPtr("imageSourceList", &sources);
        options.SetPtr("imageDestinationList", &destinations);
    }
    ~FbxRun()
    {
        for (PF_ArrayList* list : {&sources, &destinations})
            for (int i = 0; i < list->Count(); ++i)
                delete static_cast<PF_Path*>(list->ItemAt(i));
    }

    ImageLayer* AddImage(const char* name, const std::string& picture, GroupLayer* parent = nullptr)
    {
        auto* layer = new ImageLayer;
        if (parent)
            parent->AddLayer(layer, false);
        else
            doc.AddLayer(layer);
        layer->SetSourceImage(picture.c_str());
        layer->SetName(name);
        return layer;
    }
    void Export(ZavoLayer* layer)
    {
        PF_MemStream stream;
        stream.OpenWrite(64);
        layer->Export(&stream, ET_FBX, options);
    }
    FbxNode* NodeNamed(const std::string& name) const
    {
        for (FbxObject* o : scene->Members())
            if (auto* n = dynamic_cast<FbxNode*>(o); n && n->GetName() == name)
                return n;
        return nullptr;
    }
    std::string Images() const { return folder.File("_fbx_export_temp_images_"); }

    struct ManagerDeleter {
        void operator()(FbxManager* m) const { m->Destroy(); }
    };
    ScratchFolder folder;  // first: the layers' pictures live here
    ZavoDoc doc;
    std::unique_ptr<FbxManager, ManagerDeleter> manager{FbxManager::Create()};
    FbxScene* scene = nullptr;
    PF_Message actions;
    PF_Message options;
    PF_ArrayList sources, destinations;
};

FbxMesh* MeshOf(FbxNode* node)
{
    return node ? dynamic_cast<FbxMesh*>(node->GetNodeAttribute()) : nullptr;
}

// The file of the texture on the node's material ("" without one).
std::string TextureFile(FbxNode* node)
{
    if (!node || node->GetMaterialCount() != 1)
        return "(no material)";
    auto* lambert = dynamic_cast<FbxSurfaceLambert*>(node->GetMaterial(0));
    if (!lambert || lambert->Diffuse.GetSrcObjectCount() != 1)
        return "(no texture)";
    auto* texture = dynamic_cast<FbxFileTexture*>(lambert->Diffuse.GetSrcObject(0));
    return texture ? texture->GetFileName() : "(no texture)";
}

std::vector<FbxVector2> UVsOf(FbxMesh* mesh)
{
    std::vector<FbxVector2> uvs;
    const FbxLayerElementUV* element = mesh->GetLayer(0)->GetUVs();
    for (int i = 0; element && i < element->GetDirectArray().GetCount(); ++i)
        uvs.push_back(element->GetDirectArray().GetAt(i));
    return uvs;
}

// A picture of w x h in the pattern: opaque, or with its left `clearColumns` columns
// fully transparent.
std::string Picture(const ScratchFolder& folder, const std::string& name, int w, int h, int clearColumns = -1)
{
    PF_BaseImage image;
    FillPattern(image, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < std::max(clearColumns, 0); ++x)
            std::memset(image.fPixels + size_t(y) * image.fRowBytes + size_t(x) * 4, 0, 4);
    if (clearColumns == 0)
        image.fPixels[0] = 100;  // one half-transparent pixel
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

}  // namespace

TEST(ImageLayerFbx, CroppedQuadNamedNodeAndPictureFile)
{
    FbxRun run;
    const std::string opaque = Picture(run.folder, "opaque.png", 40, 30);
    ImageLayer* layer = run.AddImage("Photo.final.png", opaque);
    layer->fWidth = 4.0f;
    layer->fHeight = 3.0f;
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.25f, 0.25f, 0.0f);
    crop.fMax = PF_Vector3(0.75f, 0.75f, 0.0f);
    layer->SetCroppingBounds(crop);
    run.options.Set("FBX_Z", 2.0f);
    run.options.Set("FBX_GlobalScale", 0.5f);
    run.Export(layer);

    int order = 0;
    run.options.Get("FBX_RenderOrder", &order);
    EXPECT_EQ(order, 1);
    float z = 0;
    EXPECT_TRUE(run.options.Get("FBX_Z", &z));
    EXPECT_EQ(z, 2.0f);
    FbxNode* node = run.NodeNamed("Photo.final.png|0");
    FbxMesh* mesh = MeshOf(node);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(node->GetShadingMode(), FbxNode::eTextureShading);
    // The middle half of the 4 x 3 picture, moved by 2 along z, then halved.
    const double expected[4][5] = {{-0.5, 0.375, 1, 0.25, 0.75},
                                   {0.5, 0.375, 1, 0.75, 0.75},
                                   {0.5, -0.375, 1, 0.75, 0.25},
                                   {-0.5, -0.375, 1, 0.25, 0.25}};
    ASSERT_EQ(mesh->GetControlPointsCount(), 4);
    const std::vector<FbxVector2> uvs = UVsOf(mesh);
    ASSERT_EQ(uvs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FbxVector4 p = mesh->GetControlPoints()[i];
        EXPECT_NEAR(p.x, expected[i][0], 1e-6);
        EXPECT_NEAR(p.y, expected[i][1], 1e-6);
        EXPECT_NEAR(p.z, expected[i][2], 1e-6);
        EXPECT_NEAR(uvs[size_t(i)].u, expected[i][3], 1e-6);
        EXPECT_NEAR(uvs[size_t(i)].v, expected[i][4], 1e-6);
    }
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    const int triangles[2][3] = {{0, 3, 2}, {0, 2, 1}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(mesh->GetPolygonVertex(t, k), triangles[t][k]);
    // An opaque picture goes as JPEG named after the layer without its extension.
    EXPECT_EQ(TextureFile(node), run.Images() + "/Photo.final.jpg");
    EXPECT_TRUE(fs::is_regular_file(run.Images() + "/Photo.final.jpg"));
    EXPECT_EQ(layer->fExportedImagePath.Buffer(), run.Images() + "/Photo.final.jpg");
}

// A side of the crop that is not a number (a script's 0/0) stands at the picture's edge:
// the quad and its texture coordinates stay numbers.
TEST(ImageLayerFbx, ACropSideThatIsNotANumberStandsAtThePicturesEdge)
{
    const float nan = std::nanf("");
    struct Case {
        PF_Vector3 min, max;
        double uL, vT, uR, vB;
    };
    for (const Case& c : {Case{{nan, 0.25f, 0}, {0.75f, nan, 0}, 0.0, 0.25, 0.75, 1.0},
                          Case{{0.5f, nan, 0}, {nan, 0.5f, 0}, 0.5, 0.0, 1.0, 0.5},
                          Case{{nan, nan, nan}, {nan, nan, nan}, 0.0, 0.0, 1.0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "expected crop " << c.uL << " " << c.vT << " " << c.uR << " " << c.vB);
        FbxRun run;
        ImageLayer* layer = run.AddImage("scripted", Picture(run.folder, "scripted.png", 40, 30));
        layer->fWidth = 4.0f;
        layer->fHeight = 3.0f;
        PF_BBox crop;
        crop.fMin = c.min;
        crop.fMax = c.max;
        layer->SetCroppingBounds(crop);
        run.Export(layer);

        FbxMesh* mesh = MeshOf(run.NodeNamed("scripted|0"));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetControlPointsCount(), 4);
        const std::vector<FbxVector2> uvs = UVsOf(mesh);
        ASSERT_EQ(uvs.size(), 4u);
        const FbxVector4 topLeft = mesh->GetControlPoints()[0], bottomRight = mesh->GetControlPoints()[2];
        EXPECT_NEAR(topLeft.x, 4.0 * c.uL - 2.0, 1e-6);
        EXPECT_NEAR(topLeft.y, 1.5 - 3.0 * c.vT, 1e-6);
        EXPECT_NEAR(bottomRight.x, 2.0 - (1.0 - c.uR) * 4.0, 1e-6);
        EXPECT_NEAR(bottomRight.y, 3.0 * (1.0 - c.vB) - 1.5, 1e-6);
        EXPECT_NEAR(uvs[0].u, c.uL, 1e-6);
        EXPECT_NEAR(uvs[0].v, 1.0 - c.vT, 1e-6);
        EXPECT_NEAR(uvs[2].u, c.uR, 1e-6);
        EXPECT_NEAR(uvs[2].v, 1.0 - c.vB, 1e-6);
    }
}

TEST(ImageLayerFbx, PicturesArePlacedOncePerSourceInsideTheImageFolder)
{
    FbxRun run;
    const std::string clear = Picture(run.folder, "clear.png", 16, 8, 0);
    const std::string other = Picture(run.folder, "other.png", 8, 8, 0);
    const std::string third = Picture(run.folder, "third.png", 8, 4, 0);
    const std::string fourth = Picture(run.folder, "fourth.png", 4, 8, 0);
    struct Case {
        const char* name;
        std::string source;
        bool shadow;  // the layer's effects are baked into a picture of its own
        const char* file;
    };
    const Case cases[] = {
        {"Photo.final.png", clear, false, "Photo.final.png"},
        {"again", clear, false, "Photo.final.png"},  // the same source shares the file
        {"Photo.final.png", other, false, "Photo.final_1.png"},
        {"baked", clear, true, "baked.png"},
        {"../../out", third, false, nullptr},  // one safe name inside the folder
        {"a/b", fourth, false, nullptr},
    };
    std::set<std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ImageLayer* layer = run.AddImage(c.name, c.source);
        layer->fLayerShadow.SetValue(0, c.shadow);
        run.Export(layer);
        const std::string file = TextureFile(run.NodeNamed(std::string(c.name) + "|" + std::to_string(i)));
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(run.Images()));
        EXPECT_TRUE(fs::is_regular_file(file));
        if (c.file) {
            EXPECT_EQ(fs::path(file).filename(), c.file);
        }
        files.insert(file);
    }
    EXPECT_EQ(files.size(), std::size(cases) - 1);
    // Only the images folder was made: nothing went outside it.
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(run.folder.Path()))
        top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"_fbx_export_temp_images_", "clear.png", "other.png", "third.png",
                                          "fourth.png"}));
    EXPECT_EQ(run.sources.Count(), 4);  // the baked picture is not shared
    EXPECT_EQ(run.destinations.Count(), 4);
}

TEST(ImageLayerFbx, ScaledPicturesOnlyEverShrink)
{
    // A 16 x 9 frame: three frames hold 432 pixels. r is the picture's area over that;
    // above 2 both sides scale by 2 / r, rounded half away from zero.
    struct Case {
        int w, h;
        bool scale;
        int writtenW, writtenH;
    };
    const Case cases[] = {{20, 20, true, 20, 20},   // r = 0.93
                          {30, 20, true, 30, 20},   // r = 1.39: kept, never enlarged
                          {60, 40, true, 22, 14},   // r = 5.56
                          {60, 40, false, 60, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.scale ? " scaled" : ""));
        FbxRun run;
        run.doc.fWidth = 16;
        run.doc.fHeight = 9;
        run.options.Set("scaleImages", c.scale);
        ImageLayer* layer = run.AddImage("big", Picture(run.folder, "big.png", c.w, c.h, 0));
        run.Export(layer);
        // The size from the PNG header itself: width and height, big-endian, at byte 16.
        const std::string png = FileBytes(TextureFile(run.NodeNamed("big|0")));
        ASSERT_GE(png.size(), 24u);
        const auto word = [&png](size_t at) {
            return (int(uint8_t(png[at])) << 24) | (int(uint8_t(png[at + 1])) << 16) |
                   (int(uint8_t(png[at + 2])) << 8) | int(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(word(16), c.writtenW);
        EXPECT_EQ(word(20), c.writtenH);
    }
}

// A sequence's texture is its frame at the document's frame, also when the
// layer holds no pixels yet, as the layers of the export job's copy of the
// document do; past the sequence's end, its last frame. ImageMagick reads the
// texture's pixels.
TEST(ImageLayerFbx, ASequencesTextureIsItsFrameAtTheDocumentsFrame)
{
    if (!RunCommand("command -v convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const struct {
        int docFrame;
        const char* colour;
    } kCases[] = {{1, "200,30,40"}, {2, "30,200,40"}, {9, "30,200,40"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.docFrame);
        FbxRun run;
        std::string files;
        for (const rgb_color colour : {rgb_color{200, 30, 40, 255}, rgb_color{30, 200, 40, 255}}) {
            PF_BaseImage frame;
            ASSERT_EQ(frame.Initialize(8, 8, 32), 0);
            PF_ImageOps::Clear(&frame, colour);
            frame.fPixels[0] = 100;  // one half-transparent pixel: a PNG, whose colours stay exact
            const std::string path = run.folder.File("f" + std::to_string(colour.r) + ".png");
            ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &frame), 0);
            files += (files.empty() ? "" : "|") + path;
        }
        ImageLayer* layer = run.AddImage("Seq", files);
        run.doc.SetCurFrame(c.docFrame, false, kMuteHonoured);
        layer->UnloadImage();
        run.Export(layer);
        const std::string texture = TextureFile(run.NodeNamed("Seq|0")), read = run.folder.File("read.txt");
        ASSERT_TRUE(RunCommand("convert '" + texture + "' -format '%[fx:int(255*p{4,4}.r+0.5)],"
                               "%[fx:int(255*p{4,4}.g+0.5)],%[fx:int(255*p{4,4}.b+0.5)]' 'info:" + read + "'"))
            << texture;
        std::string colour;
        std::getline(std::ifstream(read), colour);
        EXPECT_EQ(colour, c.colour);
    }
}

TEST(ImageLayerFbx, LayersOfOnePhotoshopFileGetFilesOfTheirOwn)
{
    FbxRun run;
    // Two layers, each an opaque square of its own colour and place.
    const std::string psd = run.folder.File("art.psd");
    PF_BaseImage squares[2];
    for (int l = 0; l < 2; ++l) {
        ASSERT_EQ(squares[l].Initialize(60, 40, 32), 0);
        for (int row = 15; row < 25; ++row)
            for (int column = 10 + 30 * l; column < 20 + 30 * l; ++column)
                reinterpret_cast<uint32_t*>(squares[l].fPixels + size_t(row) * squares[l].fRowBytes)[column] =
                    PF_image::PixelValue32(rgb_color{uint8_t(200 * l), 100, 50, 255});
    }
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(psd.c_str(), 60, 40), 0);
    writer.WriteLayerInfo("A", "norm", 255, 7);
    writer.WriteLayerInfo("B", "norm", 255, 8);
    for (int l = 0; l < 2; ++l) {
        for (int channel = -1; channel <= 2; ++channel)
            writer.WriteCompressedChannel(&squares[l], channel);
        ++writer.fChannelLayer;
    }
    ASSERT_EQ(writer.Finish(), 0);

    const char* shown[] = {"*0|7|A*", "*1|8|B*", "*0|7|A*"};
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        ImageLayer* layer = run.AddImage(("part" + std::to_string(i)).c_str(), psd + shown[i]);
        ASSERT_GT(layer->PixelWidth(), 0);
        run.Export(layer);
        files.push_back(TextureFile(run.NodeNamed("part" + std::to_string(i) + "|" + std::to_string(i))));
        EXPECT_TRUE(fs::is_regular_file(files.back())) << files.back();
    }
    EXPECT_NE(files[0], files[1]);  // a layer of the file is a source of its own
    EXPECT_EQ(files[0], files[2]);

    // A layer without a name of its own (as a Photoshop import makes them) goes by its
    // Photoshop layer's name: node, mesh and picture file.
    FbxRun other;
    ImageLayer* unnamed = other.AddImage("", psd + "*1|8|B*");
    other.Export(unnamed);
    FbxNode* node = other.NodeNamed("B|0");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(MeshOf(node)->GetName(), "B");
    EXPECT_EQ(TextureFile(node), other.Images() + "/B.png");
}

TEST(ImageLayerFbx, BoneBentPicturesBecomeSkinnedGridsWithoutTransparentCells)
{
    struct Case {
        const char* name;
        int w, h, clearColumns;
        int columns, rows, clearCellColumns;
        float strength;  // of both bones; 0: no skin at all
    };
    // A cell's pixel box reaches the first pixel column of its right neighbour, so 21
    // clear columns of 40 clear the left 10 of 20 cells.
    const Case cases[] = {{"square", 40, 40, -1, 20, 20, 0, 1.0f},
                          {"wide", 40, 20, -1, 20, 10, 0, 1.0f},
                          {"half clear", 40, 40, 21, 20, 20, 10, 1.0f},
                          {"no strength", 40, 40, -1, 20, 20, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxRun run;
        auto* rig = new BoneLayer;
        rig->SetName("rig");
        run.doc.AddLayer(rig);
        FbxNode* boneNodes[2] = {};
        for (int b = 0; b < 2; ++b) {
            M_Bone* bone = AddTestBone(rig->fSkeleton, b == 0 ? "root" : "tip", b - 1);
            bone->fLength = 1.0f;
            bone->fStrength = c.strength;
            boneNodes[b] = FbxNode::Create(run.scene, bone->Name().Buffer());
            run.scene->GetRootNode()->AddChild(boneNodes[b]);
            bone->fFbxNode = boneNodes[b];
        }
        ImageLayer* layer = run.AddImage("skin", Picture(run.folder, "skin.png", c.w, c.h, c.clearColumns), rig);
        layer->fParentBone = -3;
        run.Export(layer);

        FbxMesh* mesh = MeshOf(run.NodeNamed("skin|0"));
        ASSERT_NE(mesh, nullptr);
        const int points = (c.columns + 1) * (c.rows + 1);
        ASSERT_EQ(mesh->GetControlPointsCount(), points);
        EXPECT_EQ(mesh->GetPolygonCount(), 2 * (c.columns - c.clearCellColumns) * c.rows);
        const std::vector<FbxVector2> uvs = UVsOf(mesh);
        ASSERT_EQ(uvs.size(), size_t(points));
        EXPECT_NEAR(uvs.front().u, 0.0, 1e-9);  // top left
        EXPECT_NEAR(uvs.front().v, 1.0, 1e-9);
        EXPECT_NEAR(uvs.back().u, 1.0, 1e-9);  // bottom right
        EXPECT_NEAR(uvs.back().v, 0.0, 1e-9);
        if (c.strength == 0.0f) {
            EXPECT_EQ(mesh->GetDeformerCount(FbxDeformer::eSkin), 0);
            EXPECT_EQ(run.scene->GetPoseCount(), 0);
            continue;
        }
        ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(0, FbxDeformer::eSkin));
        ASSERT_EQ(skin->GetClusterCount(), 2);
        for (int b = 0; b < 2; ++b) {
            FbxCluster* cluster = skin->GetCluster(b);
            EXPECT_EQ(cluster->GetLink(), boneNodes[b]);
            EXPECT_EQ(cluster->GetControlPointIndicesCount(), points);  // zero weights included
        }
        // Every point is bound: the normalised weights of the two bones never both vanish.
        for (int i = 0; i < points; ++i)
            EXPECT_GT(skin->GetCluster(0)->GetControlPointWeights()[i] + skin->GetCluster(1)->GetControlPointWeights()[i],
                      0.0)
                << i;
        EXPECT_EQ(run.scene->GetPoseCount(), 1);
    }
}

TEST(ImageLayerFbx, SmartWarpMeshGivesItsFilledTrianglesOnly)
{
    FbxRun run;
    ImageLayer* layer = run.AddImage("warped", Picture(run.folder, "warped.png", 40, 20));
    layer->fWidth = 4.0f;
    layer->fHeight = 2.0f;
    MeshLayer* warp = AddPolygonLayer(nullptr, &run.doc, "warp", {{-2, -1}, {2, -1}, {0, 1}}, true);
    M_Mesh& mesh = *warp->Mesh();
    // A four-point shape and an unfilled triangle beside it add points and no triangles.
    MeshLayer* extra = AddPolygonLayer(nullptr, &run.doc, "quad", {{-2, -1}, {-1, -1}, {-1, 0}, {-2, 0}}, true);
    MeshLayer* hollow = AddPolygonLayer(nullptr, &run.doc, "hollow", {{1, 0}, {2, 0}, {2, 1}}, false);
    for (MeshLayer* donor : {extra, hollow}) {
        M_Mesh& from = *donor->Mesh();
        const int base = mesh.CountPoints(), curves = mesh.CountCurves();
        for (int i = 0; i < from.CountPoints(); ++i) {
            auto* point = new M_Point(0);
            point->SetPos(from.Point(i)->fAnimPos.GetValue(0), 0);
            point->fPos = from.Point(i)->fAnimPos.GetValue(0);
            mesh.TakePoint(point);
        }
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = true;
        for (int i = 0; i < from.CountPoints(); ++i)
            curve->AddPoint(mesh.Point(base + i), curve->CountPoints(), 0);
        mesh.RelinkCurvesAndPoints();
        auto* shape = new M_Shape(0);
        shape->fMesh = &mesh;
        for (int s = 0; s < curve->CountSegments(); ++s)
            shape->AddEdge(curves, s);
        shape->fHasFill = donor == extra;
        mesh.TakeShape(shape);
    }
    warp->fVisible = false;
    layer->fDistortionMeshLayer = warp;
    run.Export(layer);

    FbxMesh* out = MeshOf(run.NodeNamed("warped|0"));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetControlPointsCount(), 10);
    ASSERT_EQ(out->GetPolygonCount(), 1);
    std::set<int> corners;
    for (int k = 0; k < 3; ++k)
        corners.insert(out->GetPolygonVertex(0, k));
    EXPECT_EQ(corners, (std::set<int>{0, 1, 2}));
    // Texture coordinates from the picture's bounds: the apex is at the top middle.
    const std::vector<FbxVector2> uvs = UVsOf(out);
    ASSERT_EQ(uvs.size(), 10u);
    EXPECT_NEAR(uvs[0].u, 0.0, 1e-6);
    EXPECT_NEAR(uvs[0].v, 0.0, 1e-6);
    EXPECT_NEAR(uvs[2].u, 0.5, 1e-6);
    EXPECT_NEAR(uvs[2].v, 1.0, 1e-6);
    EXPECT_NEAR(out->GetControlPoints()[1].x, 2.0, 1e-6);
}

// A warp point that is not a number (a damaged file) leaves its triangles out and
// puts no NaN into the file.
TEST(ImageLayerFbx, SmartWarpLeavesOutTrianglesWhoseCornersAreNotNumbers)
{
    FbxRun run;
    ImageLayer* layer = run.AddImage("warped", Picture(run.folder, "warped.png", 40, 20));
    layer->fWidth = 4.0f;
    layer->fHeight = 2.0f;
    MeshLayer* warp = AddPolygonLayer(nullptr, &run.doc, "warp", {{-2, -1}, {2, -1}, {0, 1}}, true);
    const PF_Vector2 damaged(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    warp->Mesh()->Point(2)->SetPos(damaged, 0);
    warp->Mesh()->Point(2)->fPos = damaged;
    warp->fVisible = false;
    layer->fDistortionMeshLayer = warp;
    run.Export(layer);

    FbxMesh* out = MeshOf(run.NodeNamed("warped|0"));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetControlPointsCount(), 3);
    EXPECT_EQ(out->GetPolygonCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(std::isnan(out->GetControlPoints()[i].x)) << i;
        EXPECT_FALSE(std::isnan(out->GetControlPoints()[i].y)) << i;
    }
    for (const FbxVector2& uv : UVsOf(out))
        EXPECT_FALSE(std::isnan(uv.u) || std::isnan(uv.v));
}

// A smart warp picks its pieces from the whole picture, crop or none, as the layer is
// drawn: the texture coordinates do not follow the crop.
TEST(ImageLayerFbx, ACroppedSmartWarpedPictureMapsWhole)
{
    struct Case {
        float minX, minY, maxX, maxY;
    };
    for (const Case crop : {Case{0.0f, 0.0f, 1.0f, 1.0f}, Case{0.5f, 0.0f, 1.0f, 1.0f}, Case{0.25f, 0.25f, 0.75f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "crop " << crop.minX << " " << crop.minY << " " << crop.maxX << " " << crop.maxY);
        FbxRun run;
        ImageLayer* layer = run.AddImage("warped", Picture(run.folder, "warped.png", 40, 20));
        layer->fWidth = 4.0f;
        layer->fHeight = 2.0f;
        PF_BBox box;
        box.fMin = PF_Vector3(crop.minX, crop.minY, 0.0f);
        box.fMax = PF_Vector3(crop.maxX, crop.maxY, 0.0f);
        layer->SetCroppingBounds(box);
        MeshLayer* warp = AddPolygonLayer(nullptr, &run.doc, "warp", {{-2, -1}, {2, -1}, {0, 1}}, true);
        warp->fVisible = false;
        layer->fDistortionMeshLayer = warp;
        run.Export(layer);

        FbxMesh* out = MeshOf(run.NodeNamed("warped|0"));
        ASSERT_NE(out, nullptr);
        const std::vector<FbxVector2> uvs = UVsOf(out);
        ASSERT_EQ(uvs.size(), 3u);
        const double expected[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.5, 1.0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(uvs[size_t(i)].u, expected[i][0], 1e-6) << i;
            EXPECT_NEAR(uvs[size_t(i)].v, expected[i][1], 1e-6) << i;
        }
    }
}

// A smart-warp layer deleted from the document, with no evaluation since,
// shapes the export no more: the picture is its plain quad again.
TEST(ImageLayerFbx, ASmartWarpLayerTakenOutOfTheDocumentShapesNothing)
{
    FbxRun run;
    ImageLayer* layer = run.AddImage("warped", Picture(run.folder, "warped.png", 40, 20));
    layer->fWidth = 4.0f;
    layer->fHeight = 2.0f;
    MeshLayer* warp = AddPolygonLayer(nullptr, &run.doc, "warp", {{-2, -1}, {2, -1}, {0, 1}}, true);
    layer->fDistortionMeshLayer = warp;
    run.doc.Root()->RemoveLayer(warp, true);
    const std::unique_ptr<ZavoLayer> removed(warp);
    run.Export(layer);
    FbxMesh* out = MeshOf(run.NodeNamed("warped|0"));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetControlPointsCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::fabs(out->GetControlPoints()[i].x), 2.0, 1e-6) << "a corner of the 4 x 2 picture";
        EXPECT_NEAR(std::fabs(out->GetControlPoints()[i].y), 1.0, 1e-6);
    }
}

TEST(ImageLayerFbx, HiddenLayersAndMissingScenesAddNothing)
{
    FbxRun run;
    ImageLayer* hidden = run.AddImage("hidden", Picture(run.folder, "hidden.png", 8, 8));
    hidden->fVisible = false;
    run.Export(hidden);
    EXPECT_EQ(run.NodeNamed("hidden|0"), nullptr);
    EXPECT_FALSE(fs::exists(run.Images()));
    // Without a scene nothing is created and the run's counter is left alone.
    hidden->fVisible = true;
    run.options.SetPtr("FBX_Scene", nullptr);
    run.Export(hidden);
    int order = -1;
    EXPECT_FALSE(run.options.Get("FBX_RenderOrder", &order));
}

TEST(ImageLayerFbx, MissingOptionKeysSkipTheirPart)
{
    struct Case {
        const char* missing;  // null: every key given
        bool curves, file, listed;
        double x, z;  // of the first control point
    };
    // The picture is 4 x 2 units; the run scales by 2 and moves by 1 along z.
    const Case cases[] = {{nullptr, true, true, true, -4, 2},
                          {"FBX_AnimBaseLayer", false, true, true, -4, 2},
                          {"htmlFolderPath", true, false, false, -4, 2},
                          {"imageSourceList", true, true, false, -4, 2},
                          {"FBX_GlobalScale", true, true, true, -2, 1},
                          {"FBX_Z", true, true, true, -4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "none");
        FbxRun run;
        ImageLayer* layer = run.AddImage("keyed", Picture(run.folder, "keyed.png", 8, 4));
        layer->fWidth = 4.0f;
        layer->fHeight = 2.0f;
        layer->fTranslation.SetValue(5, PF_Vector3(1, 0, 0));
        run.options.Set("FBX_GlobalScale", 2.0f);
        run.options.Set("FBX_Z", 1.0f);
        auto* base = static_cast<FbxAnimLayer*>(FbxOptionPointer(run.options, "FBX_AnimBaseLayer"));
        if (c.missing)
            run.options.Remove(c.missing);
        run.Export(layer);

        FbxNode* node = run.NodeNamed("keyed|0");
        FbxMesh* mesh = MeshOf(node);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(node->LclTranslation.GetCurve(base, "X", false) != nullptr, c.curves);
        const std::string file = TextureFile(node);
        EXPECT_EQ(!file.empty() && fs::is_regular_file(file), c.file) << file;
        EXPECT_EQ(run.sources.Count() == 1, c.listed);
        EXPECT_NEAR(mesh->GetControlPoints()[0].x, c.x, 1e-9);
        EXPECT_NEAR(mesh->GetControlPoints()[0].z, c.z, 1e-9);
    }
    // Without a folder to write into, nothing lands in the working folder either.
    EXPECT_FALSE(fs::exists("_fbx_export_temp_images_"));
}

TEST(ImageLayerFbx, APictureThatCannotBeWrittenIsNeitherNamedNorLeftHalfWritten)
{
    FbxRun run;
    ImageLayer* layer = run.AddImage("big", Picture(run.folder, "big.png", 64, 64, 0));
    {
        const FileSizeLimit limit(40);  // a full disk past the PNG header, also for root
        run.Export(layer);
    }
    FbxNode* node = run.NodeNamed("big|0");
    ASSERT_NE(MeshOf(node), nullptr);  // the mesh is exported all the same
    EXPECT_EQ(TextureFile(node), "");
    EXPECT_TRUE(layer->fExportedImagePath.IsEmpty());
    EXPECT_EQ(run.sources.Count(), 0);
    ASSERT_TRUE(fs::is_directory(run.Images()));
    EXPECT_TRUE(fs::is_empty(run.Images()));
    // With room again the next run writes it.
    run.Export(layer);
    EXPECT_TRUE(fs::is_regular_file(TextureFile(run.NodeNamed("big|1"))));
}

// A document whose picture cannot be placed is not written as a success without it.
TEST(ImageLayerFbx, ADocumentWhosePictureCannotBeWrittenFailsAndKeepsTheFile)
{
    ScratchFolder out;
    FbxRun run;
    run.AddImage("sky", Picture(run.folder, "sky.png", 16, 8, 0));
    std::ofstream(out.File("_fbx_export_temp_images_")) << "a file where the image folder goes";
    std::ofstream(out.File("old.fbx")) << "the earlier export";
    PF_Message options;
    options.Set("path", out.File("old.fbx").c_str());
    options.Set("htmlFolderPath", out.Path().c_str());
    PF_MemStream stream;
    stream.OpenWrite(64);
    PF_Error* raw = nullptr;
    EXPECT_FALSE(ExportDocumentFBX(run.doc, &stream, &options, &raw));
    const std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->Reason().Find("\"sky\""), -1) << error->Reason().Buffer();
    std::ifstream kept(out.File("old.fbx"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the earlier export");
}

#ifdef ZAVO_HAVE_ASSIMP
TEST(ImageLayerFbx, ADocumentOfPicturesReadsBackWithTexturesAndSkin)
{
    ScratchFolder out;
    FbxRun run;
    auto* rig = new BoneLayer;
    rig->SetName("rig");
    run.doc.AddLayer(rig);
    for (int b = 0; b < 2; ++b) {
        M_Bone* bone = AddTestBone(rig->fSkeleton, b == 0 ? "root" : "tip", b - 1);
        bone->fLength = 0.5f;
        bone->fStrength = 1.0f;
        if (b == 1)
            bone->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.0f));
    }
    run.AddImage("bent", Picture(run.folder, "bent.png", 32, 32), rig)->fParentBone = -3;
    run.AddImage("flat", Picture(run.folder, "flat.png", 16, 8, 0));
    PF_Message options;
    options.Set("path", out.File("pictures.fbx").c_str());
    options.Set("htmlFolderPath", out.Path().c_str());  // kept, to compare with the file
    PF_MemStream stream;
    stream.OpenWrite(64);
    ASSERT_TRUE(ExportDocumentFBX(run.doc, &stream, &options));

    const fbx_test::File file = fbx_test::ReadFile(out.File("pictures.fbx"));
    ASSERT_EQ(file.error, "");
    const std::vector<std::string> pictures = EmbeddedPictures(file);
    EXPECT_EQ(pictures.size(), 2u);
    for (const std::string& path : pictures) {
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(out.File("_fbx_export_temp_images_")));
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    EXPECT_EQ(file.Find("Objects")->FindAll("Deformer").size(), 3u);  // one skin, two clusters

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out.File("pictures.fbx"), aiProcess_ValidateDataStructure);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u);
    EXPECT_EQ(scene->mNumTextures, 2u);  // the embedded pictures
    unsigned skinned = 0, texturedMaterials = 0;
    std::multiset<unsigned> faces;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        faces.insert(mesh->mNumFaces);
        if (mesh->mNumBones > 0) {
            ++skinned;
            EXPECT_EQ(mesh->mNumBones, 2u);
        }
    }
    for (unsigned m = 0; m < scene->mNumMaterials; ++m)
        texturedMaterials += scene->mMaterials[m]->GetTextureCount(aiTextureType_DIFFUSE) > 0;
    EXPECT_EQ(faces, (std::multiset<unsigned>{2, 800}));  // the quad and the 20 x 20 grid
    EXPECT_EQ(skinned, 1u);
    EXPECT_EQ(texturedMaterials, 2u);
}
#endif
