// The OBJ and POV-Ray writers: shared files across layers, names, texture
// coordinates and normals; assimp reads the OBJ and MTL back, POV-Ray renders
// a scene around the mesh2 object.
#include "mesh3dlayer.h"

#include "mesh3dtestsupport.h"
#include "pf_filestream.h"
#include "pf_imageio.h"
#include "pf_memstream.h"
#include "pf_message.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// A textured quad of two materials and a plain triangle, with file normals.
void FillTexturedMesh(Mesh3DLayer& layer, const std::string& texture)
{
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(-1, -1, 0));
    mesh.AddPoint(PF_Vector3(1, -1, 0));
    mesh.AddPoint(PF_Vector3(1, 1, 0));
    mesh.AddPoint(PF_Vector3(-1, 1, 0));
    mesh.AddPoint(PF_Vector3(0, 0, 1));
    mesh.AddTexturePoint(PF_Vector2(0.0f, 1.0f));
    mesh.AddTexturePoint(PF_Vector2(1.0f, 1.0f));
    mesh.AddTexturePoint(PF_Vector2(1.0f, 0.0f));
    mesh.AddTexturePoint(PF_Vector2(0.25f, 0.9f));
    M_Material3D* wood = mesh.CreateNewMaterial("Red Paint");
    wood->color = rgb_color{255, 128, 0, 255};
    if (!texture.empty())
        wood->SetTexturePath(texture.c_str(), nullptr);
    mesh.AddFaceWithTexture(0, 1, 2, 3);
    M_Material3D* blue = mesh.CreateNewMaterial("Blue");
    blue->color = rgb_color{0, 0, 255, 255};
    mesh.AddFace(0, 1, 4);
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
}

std::string ExportText(Mesh3DLayer& layer, int format)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message message;
    layer.Export(&stream, format, message);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

std::string ExportPOVText(Mesh3DLayer& layer)
{
    return ExportText(layer, Mesh3DLayer::kExportPOV);
}

std::string ExportOBJText(Mesh3DLayer& layer)
{
    return ExportText(layer, Mesh3DLayer::kExportOBJ);
}

}  // namespace

TEST(Mesh3DLayerExport, TwoLayersShareOneOBJAndOneLibrary)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path("v1.2"));
    const std::string objPath = folder.Path("v1.2/scene");  // a dot in the folder, none in the name
    Mesh3DLayer first, second;
    first.SetName("My Cube");
    second.SetName("Other");
    FillTexturedMesh(first, folder.Path("wood.png"));
    FillTexturedMesh(second, "");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
        PF_Message message;
        first.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        second.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        int ptBase = 0;
        EXPECT_TRUE(message.Get("ptBase", &ptBase));
        EXPECT_EQ(ptBase, 11);
        EXPECT_TRUE(stream.Close(nullptr));
    }
    const std::string obj = folder.Read("v1.2/scene");
    const std::string mtl = folder.Read("v1.2/scene.mtl");
    EXPECT_EQ(obj.find("mtllib scene.mtl\n"), 0u) << obj;
    EXPECT_EQ(obj.find("mtllib", 1), std::string::npos);
    EXPECT_NE(mtl.find("newmtl MyCube_RedPaint\nNs 100\nKa 0 0 0\nKs 1 1 1\nKd 1.000000 0.501961 0.000000\nmap_Kd wood.png\n"),
              std::string::npos)
        << mtl;
    EXPECT_NE(mtl.find("newmtl Other_Blue\n"), std::string::npos);
    EXPECT_NE(obj.find("vt 0.25 0.1\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("f 6/5/6 7/6/7 8/7/8 9/8/9\n"), std::string::npos) << obj;  // the second layer counts on
    EXPECT_EQ(obj.find("usemtl MyCube_\n"), std::string::npos);

    // assimp reads both files; ours reads them back to the same meshes and materials.
    if (HasProgram("assimp")) {
        const std::string info = Output("assimp info '" + objPath + "' 2>&1");
        EXPECT_NE(info.find("Vertices:           "), std::string::npos) << info;
        EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
        EXPECT_NE(info.find("MyCube_RedPaint"), std::string::npos) << info;
    }
    M_Mesh3D back;
    ASSERT_TRUE(back.ImportOBJ(objPath.c_str()));
    ASSERT_EQ(back.CountPoints(), 10);
    ASSERT_EQ(back.CountFaces(), 4);
    EXPECT_EQ(back.CountMaterials(), 1 + 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.Point(i).x, first.Mesh()->Point(i).x);
        EXPECT_EQ(back.Point(5 + i).z, second.Mesh()->Point(i).z);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(back.TexturePoint(i).x, first.Mesh()->TexturePoint(i).x);
        EXPECT_FLOAT_EQ(back.TexturePoint(i).y, first.Mesh()->TexturePoint(i).y);
    }
    const M_Face3D& quad = back.fFaces[2];
    EXPECT_EQ((std::array<int, 4>{quad.p1, quad.t2, quad.n3, quad.p4}), (std::array<int, 4>{5, 5, 7, 8}));
    EXPECT_STREQ(back.fMaterials[back.fFaces[0].matID]->name.Buffer(), "MyCube_RedPaint");
    EXPECT_EQ(back.fMaterials[back.fFaces[0].matID]->color, (rgb_color{255, 128, 0, 255}));
    EXPECT_EQ(std::string(back.fMaterials[back.fFaces[0].matID]->lua_texturePath.Buffer()), folder.Path("v1.2/wood.png"));
    EXPECT_STREQ(back.fMaterials[back.fFaces[1].matID]->name.Buffer(), "MyCube_Blue");
    EXPECT_FLOAT_EQ(back.Normal(back.fFaces[1].n3).z, first.Mesh()->Normal(4).z);
}

// Line breaks in the names of a material and a map file stay inside their
// lines, and a tab in the layer's name keeps the faces with their materials:
// the files read back to the layer's own colours and maps.
TEST(Mesh3DLayerExport, LineBreaksInNamesStartNoRecords)
{
    TempFolder folder;
    Mesh3DLayer layer;
    layer.SetName("Cu\tbe");
    FillTexturedMesh(layer, folder.Path("wood\nKd 0 0 1.png"));
    layer.Mesh()->fMaterials[1]->name = "Red\rKd 0 1 0";
    const std::string objPath = folder.Path("scene.obj");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
        PF_Message message;
        layer.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        EXPECT_TRUE(stream.Close(nullptr));
    }
    M_Mesh3D back;
    ASSERT_TRUE(back.ImportOBJ(objPath.c_str()));
    EXPECT_EQ(back.CountPoints(), 5);
    ASSERT_EQ(back.CountMaterials(), 1 + 3);
    EXPECT_STREQ(back.fMaterials[2]->name.Buffer(), "Cube_RedKd010");
    EXPECT_EQ(back.fMaterials[2]->color, (rgb_color{255, 128, 0, 255}));
    EXPECT_EQ(std::string(back.fMaterials[2]->lua_texturePath.Buffer()), folder.Path("wood Kd 0 0 1.png"));
    ASSERT_EQ(back.CountFaces(), 2);
    EXPECT_EQ(back.fFaces[0].matID, 2);
    EXPECT_EQ(back.fFaces[1].matID, 3);
}

// Two layers of one name, and two materials whose names differ only in a
// blank, give materials of distinct names: every face reads back with its
// own colour, not that of the first material of the name.
TEST(Mesh3DLayerExport, EveryMaterialIsNamedOnceInTheExport)
{
    TempFolder folder;
    Mesh3DLayer first, second;
    for (Mesh3DLayer* layer : {&first, &second}) {
        layer->SetName("Box");
        FillTexturedMesh(*layer, "");
    }
    second.Mesh()->fMaterials[2]->name = "RedPaint";
    second.Mesh()->fMaterials[2]->color = rgb_color{0, 255, 0, 255};
    const std::string objPath = folder.Path("scene.obj");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
        PF_Message message;
        first.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        second.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        ASSERT_TRUE(stream.Close(nullptr));
    }
    M_Mesh3D back;
    ASSERT_TRUE(back.ImportOBJ(objPath.c_str()));
    ASSERT_EQ(back.CountFaces(), 4);
    const M_Mesh3D* sources[] = {first.Mesh(), first.Mesh(), second.Mesh(), second.Mesh()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const M_Mesh3D& source = *sources[i];
        EXPECT_EQ(back.fMaterials[static_cast<size_t>(back.fFaces[i].matID)]->color,
                  source.fMaterials[static_cast<size_t>(source.fFaces[i % 2].matID)]->color);
    }
    EXPECT_STREQ(back.fMaterials[back.fFaces[0].matID]->name.Buffer(), "Box_RedPaint");
}

// A later layer's faces without a material of their own read back with that
// layer's default material, not with the material the layer before used last:
// a reader keeps the current material across the groups of a file.
TEST(Mesh3DLayerExport, FacesWithoutAMaterialKeepTheirLayersDefaultInASharedFile)
{
    TempFolder folder;
    Mesh3DLayer painted, plain;
    painted.SetName("Painted");
    plain.SetName("Plain");
    FillTexturedMesh(painted, "");
    M_Mesh3D& mesh = *plain.Mesh();
    mesh.SetDefaultColor(rgb_color{10, 20, 30, 255});
    for (int i = 0; i < 3; ++i)
        mesh.AddPoint(PF_Vector3(static_cast<float>(i), static_cast<float>(i * i), 0.0f));
    mesh.AddFace(0, 1, 2);
    ASSERT_EQ(mesh.fFaces[0].matID, -1);
    const std::string objPath = folder.Path("scene.obj");
    {
        PF_FileStream stream;
        ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
        PF_Message message;
        painted.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        plain.Export(&stream, Mesh3DLayer::kExportOBJ, message);
        ASSERT_TRUE(stream.Close(nullptr));
    }
    M_Mesh3D back;
    ASSERT_TRUE(back.ImportOBJ(objPath.c_str()));
    ASSERT_EQ(back.CountFaces(), 3);
    const int matID = back.fFaces[2].matID;
    ASSERT_GE(matID, 0) << folder.Read("scene.obj");
    EXPECT_STREQ(back.fMaterials[static_cast<size_t>(matID)]->name.Buffer(), "Plain_");
    EXPECT_EQ(back.fMaterials[static_cast<size_t>(matID)]->color, (rgb_color{10, 20, 30, 255}));
}

// The OBJ names its library relative to its own folder whatever form its
// path has: assimp then finds both materials of the layer.
TEST(Mesh3DLayerExport, TheLibraryIsNamedFromTheOBJsFolderForEveryPathForm)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path("sub"));
    const WorkingFolder inFolder(folder.Path(""));
    const struct {
        std::string path, library;
    } cases[] = {
        {"bare.obj", "bare.mtl"},
        {"./dotted.obj", "dotted.mtl"},
        {"sub/nested.obj", "nested.mtl"},
        {folder.Path("sub/absolute.obj"), "absolute.mtl"},
        {"library.mtl", "library.mtl.mtl"},  // the library must not replace the OBJ itself
        {"two\nlines.obj", "two lines.mtl"},   // the library is named on one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Mesh3DLayer layer;
        layer.SetName("Box");
        FillTexturedMesh(layer, "");
        {
            PF_FileStream stream;
            ASSERT_EQ(stream.Open(c.path.c_str(), "w"), 0);
            PF_Message message;
            layer.Export(&stream, Mesh3DLayer::kExportOBJ, message);
            ASSERT_TRUE(stream.Close(nullptr));
        }
        std::ifstream file(c.path, std::ios::binary);
        const std::string obj((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(obj.rfind("mtllib " + c.library + "\n", 0), 0u) << obj;
        if (!HasProgram("assimp"))
            continue;
        const std::string info = Output("assimp info '" + c.path + "' 2>&1");
        EXPECT_NE(info.find("'Box_RedPaint'"), std::string::npos) << info;
        EXPECT_NE(info.find("'Box_Blue'"), std::string::npos) << info;
    }
}

TEST(Mesh3DLayerExport, EditOnlyAndMemoryStreams)
{
    Mesh3DLayer layer;
    FillTexturedMesh(layer, "");
    layer.fEditOnly = true;
    PF_MemStream stream;
    stream.OpenWrite(64);
    PF_Message message;
    layer.Export(&stream, Mesh3DLayer::kExportOBJ, message);
    EXPECT_EQ(stream.FileSize(), 0);
    layer.fEditOnly = false;
    layer.Export(&stream, Mesh3DLayer::kExportOBJ, message);
    const std::string text(stream.Data(), static_cast<size_t>(stream.FileSize()));
    EXPECT_EQ(text.find("mtllib"), std::string::npos);  // no file: no library
    EXPECT_EQ(text.find("g "), 0u);
}

TEST(Mesh3DLayerExport, POVBlocks)
{
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.SetDefaultColor(rgb_color{255, 255, 255, 255});
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 1, 0));
    mesh.AddFace(0, 1, 2);
    mesh.RebuildNormals(true);
    const std::string one = ExportPOVText(layer);
    EXPECT_EQ(one,
              "mesh2 {\n\tvertex_vectors {\n\t\t3,\n\t\t<0.000000, 0.000000, 0.000000>,\n"
              "\t\t<1.000000, 0.000000, 0.000000>,\n\t\t<0.000000, 1.000000, 0.000000>\n\t}\n"
              "\tnormal_vectors {\n\t\t3,\n\t\t<0.000000, 0.000000, 1.000000>,\n\t\t<0.000000, 0.000000, 1.000000>,\n"
              "\t\t<0.000000, 0.000000, 1.000000>\n\t}\n"
              "\ttexture_list {\n\t\t1,\n\t\ttexture {\n\t\t\tpigment { color rgb <1.000000, 1.000000, 1.000000> }\n\t\t}\n\t}\n"
              "\tface_indices {\n\t\t1,\n\t\t<0 1 2>, 0\n\t}\n\tnormal_indices {\n\t\t1,\n\t\t<0 1 2>\n\t}\n}\n");
    mesh.AddPoint(PF_Vector3(1, 1, 0));
    mesh.CreateNewMaterial("a");
    mesh.CreateNewMaterial("b");
    mesh.AddFace(0, 1, 3, 2);
    M_Face3D line;
    line.numP = 2;
    line.p1 = 0, line.p2 = 1;
    mesh.fFaces.push_back(line);
    mesh.AddTexturePoint(PF_Vector2(0.25f, 0.9f));
    const std::string two = ExportPOVText(layer);
    EXPECT_NE(two.find("\tface_indices {\n\t\t3,\n\t\t<0 1 2>, 0,\n\t\t<0 1 3>, 2,\n\t\t<0 3 2>, 2\n\t}\n"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find("\t\t<0.250000, 0.100000>\n"), std::string::npos);
    EXPECT_NE(two.find("\tuv_indices {\n\t\t3,\n\t\t<0 0 0>,\n\t\t<0 0 0>,\n\t\t<0 0 0>\n\t}\n\tuv_mapping\n}\n"),
              std::string::npos)
        << two;
}

// A script may leave faces naming a removed point (-1) or a texture point
// past the list: neither writer names an item that is not there.
TEST(Mesh3DLayerExport, IndicesThatNameNothingAreNotWritten)
{
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    for (int i = 0; i < 4; ++i)
        mesh.AddPoint(PF_Vector3(static_cast<float>(i), static_cast<float>(i * i), 0));
    mesh.AddTexturePoint(PF_Vector2(0.5f, 0.5f));
    mesh.AddFaceWithTexture(0, 1, 2);
    mesh.AddFace(1, 2, 3);
    mesh.fFaces[0].t2 = 7;
    mesh.RemovePoint(3);  // the second face's third corner becomes -1
    mesh.RebuildNormals(true);
    const std::string pov = ExportPOVText(layer);
    EXPECT_NE(pov.find("\tface_indices {\n\t\t1,\n\t\t<0 1 2>, 0\n\t}\n"), std::string::npos) << pov;
    EXPECT_NE(pov.find("\tuv_indices {\n\t\t1,\n\t\t<0 0 0>\n\t}\n"), std::string::npos) << pov;
    const std::string obj = ExportOBJText(layer);
    EXPECT_NE(obj.find("\nf 1/1/1 2//2 3//3\n"), std::string::npos) << obj;
    EXPECT_EQ(obj.find("\nf ", obj.find("\nf ") + 1), std::string::npos) << obj;
}

// A layer scaled up evenly keeps its normals' directions, however far: the
// OBJ and POV-Ray files name unit normals up the z axis for a flat triangle.
TEST(Mesh3DLayerExport, NormalsOfAFarScaledLayerKeepTheirDirections)
{
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 1, 0));
    mesh.AddFace(0, 1, 2);
    mesh.RebuildNormals(true);
    ASSERT_FLOAT_EQ(mesh.Normal(0).z, 1.0f);
    for (const float scale : {1.0f, 1e20f, 1e37f}) {
        SCOPED_TRACE(scale);
        layer.fScale.SetValue(0, PF_Vector3(scale, scale, scale));
        const std::string obj = ExportOBJText(layer);
        EXPECT_NE(obj.find("\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"), std::string::npos) << obj;
        const std::string pov = ExportPOVText(layer);
        EXPECT_NE(pov.find("\tnormal_vectors {\n\t\t3,\n\t\t<0.000000, 0.000000, 1.000000>,"), std::string::npos) << pov;
    }
}

// The numbers of the OBJ lines that begin with `record` and a blank.
std::vector<PF_Vector3> ObjVectors(const std::string& obj, const std::string& record)
{
    std::vector<PF_Vector3> vectors;
    const std::string head = "\n" + record + " ";
    for (size_t at = obj.find(head); at != std::string::npos; at = obj.find(head, at + 1)) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        const char* p = obj.c_str() + at + head.size();
        for (float& component : v) {
            const auto read = std::from_chars(p, obj.c_str() + obj.size(), component);
            p = read.ptr + 1;
        }
        vectors.emplace_back(v[0], v[1], v[2]);
    }
    return vectors;
}

// Normals stay square to the faces whatever the layer's scale: squashed on one
// axis, mirrored, or scaled far up. The reference is the plane of the points
// the export itself writes.
TEST(Mesh3DLayerExport, NormalsStaySquareToTheExportedFaces)
{
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 1, 1));
    mesh.AddFace(0, 1, 2);
    mesh.RebuildNormals(true);
    const struct {
        PF_Vector3 scale;
        double facing;  // a mirrored layer turns its faces' winding
    } cases[] = {
        {PF_Vector3(1, 1, 1), 1}, {PF_Vector3(1, 4, 1), 1}, {PF_Vector3(3, 1, 0.5f), 1},
        {PF_Vector3(-1, 2, 1), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        layer.fScale.SetValue(0, c.scale);
        const std::string obj = ExportOBJText(layer);
        const std::vector<PF_Vector3> v = ObjVectors(obj, "v"), vn = ObjVectors(obj, "vn");
        ASSERT_EQ(v.size(), 3u) << obj;
        ASSERT_EQ(vn.size(), 3u) << obj;
        // The face's own normal, as the mesh makes it: (P3 - P2) x (P1 - P2).
        const double ax = double(v[2].x) - v[1].x, ay = double(v[2].y) - v[1].y, az = double(v[2].z) - v[1].z;
        const double bx = double(v[0].x) - v[1].x, by = double(v[0].y) - v[1].y, bz = double(v[0].z) - v[1].z;
        double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx *= c.facing / length, ny *= c.facing / length, nz *= c.facing / length;
        for (const PF_Vector3& n : vn) {
            EXPECT_NEAR(n.x, nx, 1e-5) << obj;
            EXPECT_NEAR(n.y, ny, 1e-5) << obj;
            EXPECT_NEAR(n.z, nz, 1e-5) << obj;
        }
    }
}

// Outside a document the layer is written as it stands: at its own frame,
// which its timing offset has shifted from the frame it was evaluated at.
TEST(Mesh3DLayerExport, ALayerOutsideADocumentIsWrittenAtTheFrameItShows)
{
    Mesh3DLayer layer;
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.AddPoint(PF_Vector3(0, 0, 0));
    mesh.AddPoint(PF_Vector3(1, 0, 0));
    mesh.AddPoint(PF_Vector3(0, 1, 0));
    mesh.AddFace(0, 1, 2);
    mesh.RebuildNormals(true);
    layer.fTranslation.SetValue(0, PF_Vector3(0, 0, 0));
    layer.fTranslation.SetValue(20, PF_Vector3(2, 0, 0));
    for (int key : {0, 20})
        layer.fTranslation.SetKeyInterp(key, INTERP_LINEAR, 0.0f, 0.0f);
    layer.SetTimingOffset(5);
    layer.SetCurFrame(10, false, kMuteHonoured);
    ASSERT_EQ(layer.CurFrame(), 15);
    const std::string text = ExportPOVText(layer);
    EXPECT_NE(text.find("\t\t3,\n\t\t<1.500000, 0.000000, 0.000000>,"), std::string::npos) << text;
}

// A texture name that would end the quoted string is not written into the scene.
TEST(Mesh3DLayerExport, POVTextureNamesCannotInjectSceneCode)
{
    Mesh3DLayer layer;
    FillTexturedMesh(layer, "/maps/a\" } } sphere { 0, 1 } .png");
    const std::string text = ExportPOVText(layer);
    EXPECT_EQ(text.find("sphere"), std::string::npos) << text;
    EXPECT_NE(text.find("pigment { color rgb <1.000000, 0.501961, 0.000000> }"), std::string::npos);
    layer.Mesh()->fMaterials[1]->SetTexturePath("/maps/back\\slash.png", nullptr);
    EXPECT_EQ(ExportPOVText(layer).find("back"), std::string::npos);
    layer.Mesh()->fMaterials[1]->SetTexturePath("/maps/line\nbreak.png", nullptr);
    EXPECT_EQ(ExportPOVText(layer).find("break"), std::string::npos);
    layer.Mesh()->fMaterials[1]->SetTexturePath("/maps/bois_\xC3\xA9.png", nullptr);  // POV-Ray opens no such name
    EXPECT_EQ(ExportPOVText(layer).find("bois"), std::string::npos);
    layer.Mesh()->fMaterials[1]->SetTexturePath("/maps/wood.png", nullptr);
    EXPECT_NE(ExportPOVText(layer).find("pigment { image_map { \"wood.png\" } }"), std::string::npos);
}

// POV-Ray renders a scene wrapped around the export of a textured two-material mesh.
TEST(Mesh3DLayerExport, POVRayRendersTheExport)
{
    if (!HasProgram("povray"))
        GTEST_SKIP() << "povray missing";
    TempFolder folder;
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(8, 8, 32), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = texture.fPixels + y * texture.fRowBytes + x * 4;
            p[0] = 255, p[1] = ((x + y) & 1) ? 255 : 0, p[2] = 40, p[3] = 40;
        }
    ASSERT_EQ(PF_ImageIo::SaveImage(folder.Path("wood.png").c_str(), &texture), 0);
    Mesh3DLayer layer;
    FillTexturedMesh(layer, folder.Path("wood.png"));
    const std::string scene = "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\nbackground { color rgb <0, 0, 0> }\n"
                              "camera { location <0, 0, -4> look_at <0, 0, 0> }\n"
                              "light_source { <2, 4, -6> color rgb <1, 1, 1> }\n" +
                              ExportPOVText(layer);
    folder.Write("scene.pov", scene);
    const std::string command = "cd '" + folder.Path("") +
                                "' && povray +Iscene.pov +Oout.png +W64 +H48 -D -V +FN";
    const std::string log = Output(command);
    std::error_code error;
    ASSERT_TRUE(std::filesystem::exists(folder.Path("out.png"), error)) << log;
    PF_BaseImage out;
    ASSERT_EQ(PF_ImageIo::LoadImage(folder.Path("out.png").c_str(), &out, 0, false), 0);
    int lit = 0;
    for (int y = 0; y < out.fHeight; ++y)
        for (int x = 0; x < out.fWidth; ++x) {
            const uint8_t* p = out.fPixels + y * out.fRowBytes + x * 4;
            lit += (p[1] + p[2] + p[3]) > 30 ? 1 : 0;
        }
    EXPECT_GT(lit, 64 * 48 / 10) << log;
}

// POV-Ray looks for a map named without folders only in the folder it runs
// in: a map that lies elsewhere than the scene is named by its whole path, so
// that POV-Ray finds it instead of refusing the scene; one beside the scene
// keeps its bare name.
TEST(Mesh3DLayerExport, POVRayFindsATextureOutsideTheScenesFolder)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path("maps"));
    std::filesystem::create_directories(folder.Path("scene"));
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(8, 8, 32), 0);
    std::fill(texture.fPixels, texture.fPixels + texture.fRowBytes * 8, uint8_t{200});
    const std::string header = "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
                               "camera { location <0, 0, -4> look_at <0, 0, 0> }\n"
                               "light_source { <2, 4, -6> color rgb <1, 1, 1> }\n";
    const struct {
        std::string map, pigment;
    } cases[] = {{"maps/wood.png", "image_map { \"" + folder.Path("maps/wood.png") + "\" }"},
                 {"scene/wood.png", "image_map { \"wood.png\" }"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        ASSERT_EQ(PF_ImageIo::SaveImage(folder.Path(c.map).c_str(), &texture), 0);
        Mesh3DLayer layer;
        FillTexturedMesh(layer, folder.Path(c.map));
        const std::string scenePath = folder.Path("scene/scene.pov");
        {
            PF_FileStream stream;
            ASSERT_EQ(stream.Open(scenePath.c_str(), "w"), 0);
            stream.WriteBytes(header.data(), static_cast<int>(header.size()));
            PF_Message message;
            layer.Export(&stream, Mesh3DLayer::kExportPOV, message);
            ASSERT_TRUE(stream.Close(nullptr));
        }
        const std::string scene = folder.Read("scene/scene.pov");
        EXPECT_NE(scene.find("pigment { " + c.pigment + " }"), std::string::npos) << scene;
        if (!HasProgram("povray"))
            continue;
        std::error_code error;
        std::filesystem::remove(folder.Path("scene/out.png"), error);
        const std::string log =
            Output("cd '" + folder.Path("scene") + "' && povray +Iscene.pov +Oout.png +W32 +H24 -D -V +FN 2>&1");
        EXPECT_TRUE(std::filesystem::exists(folder.Path("scene/out.png"), error)) << log;
    }
}

// Readers look for a map named without folders beside the library that names
// it: a map in another folder is named by its whole path, so the exported model
// reads back with its texture in assimp as in Zavo.
TEST(Mesh3DLayerExport, TheLibraryFindsAMapOutsideItsFolder)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path("maps"));
    std::filesystem::create_directories(folder.Path("out"));
    PF_BaseImage texture;
    ASSERT_EQ(texture.Initialize(8, 8, 32), 0);
    std::fill(texture.fPixels, texture.fPixels + texture.fRowBytes * 8, uint8_t{200});
    const struct {
        std::string map, named;
    } cases[] = {{"maps/wood.png", folder.Path("maps/wood.png")}, {"out/beside.png", "beside.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        ASSERT_EQ(PF_ImageIo::SaveImage(folder.Path(c.map).c_str(), &texture), 0);
        Mesh3DLayer layer;
        FillTexturedMesh(layer, folder.Path(c.map));
        layer.Mesh()->Material(1)->SetOpacityPath(folder.Path(c.map).c_str(), nullptr);
        const std::string objPath = folder.Path("out/scene.obj");
        {
            PF_FileStream stream;
            ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
            PF_Message message;
            layer.Export(&stream, Mesh3DLayer::kExportOBJ, message);
            ASSERT_TRUE(stream.Close(nullptr));
        }
        const std::string mtl = folder.Read("out/scene.mtl");
        EXPECT_NE(mtl.find("map_Kd " + c.named + "\nmap_D " + c.named + "\n"), std::string::npos) << mtl;
        M_Mesh3D back;
        ASSERT_TRUE(back.ImportOBJ(objPath.c_str()));
        ASSERT_EQ(back.CountMaterials(), 1 + 3);  // its own default, then the three exported
        EXPECT_STREQ(back.fMaterials[2]->lua_texturePath.Buffer(), folder.Path(c.map).c_str());
        EXPECT_STREQ(back.fMaterials[2]->lua_opacityPath.Buffer(), folder.Path(c.map).c_str());
        if (!HasProgram("assimp"))
            continue;
        // assimp writes the map back as it found it in the library.
        const std::string log = Output("cd '" + folder.Path("out") + "' && assimp export scene.obj again.obj 2>&1");
        const std::string again = folder.Read("out/again.mtl");
        const size_t at = again.find("map_Kd ");
        ASSERT_NE(at, std::string::npos) << log << again;
        const std::string read = again.substr(at + 7, again.find('\n', at) - at - 7);
        const std::string found = read[0] == '/' ? read : folder.Path("out/" + read);
        EXPECT_TRUE(std::filesystem::exists(found)) << read;
    }
}

// POV-Ray tells an image map's kind by its extension and refuses the whole
// scene for a kind it does not read, even with the file beside the scene.
TEST(Mesh3DLayerExport, POVRayReadsASceneWhoseTexturesItCannotRead)
{
    if (!HasProgram("povray"))
        GTEST_SKIP() << "povray missing";
    TempFolder folder;
    for (const char* name : {"clip.mov", "wood.webp", "wood.psd"}) {
        SCOPED_TRACE(name);
        folder.Write(name, "not read");
        Mesh3DLayer layer;
        FillTexturedMesh(layer, folder.Path(name));
        folder.Write("scene.pov", "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
                                  "camera { location <0, 0, -4> look_at <0, 0, 0> }\n"
                                  "light_source { <2, 4, -6> color rgb <1, 1, 1> }\n" +
                                      ExportPOVText(layer));
        std::error_code error;
        std::filesystem::remove(folder.Path("out.png"), error);
        const std::string log =
            Output("cd '" + folder.Path("") + "' && povray +Iscene.pov +Oout.png +W32 +H24 -D -V +FN 2>&1");
        EXPECT_TRUE(std::filesystem::exists(folder.Path("out.png"), error)) << log;
    }
}

// A point a script or a damaged model put at NaN or infinity is written as a
// number POV-Ray reads, so that the scene still parses.
TEST(Mesh3DLayerExport, POVNumbersAreAlwaysNumbers)
{
    Mesh3DLayer layer;
    FillTexturedMesh(layer, "");
    M_Mesh3D& mesh = *layer.Mesh();
    mesh.fPoints[1].x = std::numeric_limits<float>::quiet_NaN();
    mesh.fPoints[2].y = std::numeric_limits<float>::infinity();
    mesh.fPoints[3].z = -std::numeric_limits<float>::infinity();
    const std::string text = ExportPOVText(layer);
    for (const char* word : {"nan", "inf"})
        EXPECT_EQ(text.find(word), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t<0.000000, 0.000000, 0.000000>,\n"), std::string::npos) << text;
    if (!HasProgram("povray"))
        return;
    TempFolder folder;
    folder.Write("scene.pov", "#version 3.7;\ncamera { location <0, 0, -4> look_at <0, 0, 0> }\n"
                              "light_source { <2, 4, -6> color rgb <1, 1, 1> }\n" + text);
    const std::string log =
        Output("cd '" + folder.Path("") + "' && povray +Iscene.pov +Oout.png +W16 +H12 -D -V +FN 2>&1");
    std::error_code error;
    EXPECT_TRUE(std::filesystem::exists(folder.Path("out.png"), error)) << log;
}

// A layer with nothing to draw (no points, points without a face, a face of
// two corners) or without materials beside a plain one: POV-Ray still reads
// the scene and renders the plain layer.
TEST(Mesh3DLayerExport, POVRayReadsASceneWithEmptyAndBareLayers)
{
    if (!HasProgram("povray"))
        GTEST_SKIP() << "povray missing";
    const struct {
        const char* name;
        void (*damage)(M_Mesh3D&);
    } cases[] = {
        {"no points", [](M_Mesh3D& mesh) { mesh.Empty(false); }},
        {"no faces", [](M_Mesh3D& mesh) { mesh.fFaces.clear(); }},
        {"a face of two corners", [](M_Mesh3D& mesh) {
             mesh.fFaces.resize(1);
             mesh.fFaces[0].numP = 2;
         }},
        {"no materials", [](M_Mesh3D& mesh) {
             while (mesh.CountMaterials() > 0)
                 mesh.RemoveMaterial(0);
         }},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh3DLayer plain, damaged;
        FillTexturedMesh(plain, "");
        FillTexturedMesh(damaged, "");
        c.damage(*damaged.Mesh());
        folder.Write("scene.pov", "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
                                  "camera { location <0, 0, -4> look_at <0, 0, 0> }\n"
                                  "light_source { <2, 4, -6> color rgb <1, 1, 1> }\n" +
                                      ExportPOVText(damaged) + ExportPOVText(plain));
        std::error_code error;
        std::filesystem::remove(folder.Path("out.png"), error);
        const std::string log =
            Output("cd '" + folder.Path("") + "' && povray +Iscene.pov +Oout.png +W32 +H24 -D -V +FN 2>&1");
        EXPECT_TRUE(std::filesystem::exists(folder.Path("out.png"), error)) << log;
    }
}
