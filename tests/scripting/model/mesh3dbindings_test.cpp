// 3D layers, meshes, faces and materials through scripts, with a cube's
// counts from assimp and its normals worked out in python3.
#include "modelscripttest.h"

#include "bindingruntime.h"
#include "m_mesh3d.h"
#include "mesh3dlayer.h"
#include "pf_baseimage.h"
#include "pf_handler.h"
#include "pf_imageio.h"
#include "pf_notificationcenter.h"
#include "pf_secureaccess.h"
#include "scriptlock.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavomessageids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// V3 hands its vector to Lua's collector through takeownership, so scripts need not free it. Face
// looks up the global m3 when called and returns five values: the corner count and four corner
// indices.
const char* const kPrelude = R"lua(
function V3(x, y, z) local v = PF.Vector3:new() v.x, v.y, v.z = x, y, z tolua.takeownership(v) return v end
function Face(i) local f = m3:Face(i) return f.numP, f.p1, f.p2, f.p3, f.p4 end
)lua";

// OBJ numbers its vertices from 1, so "f 1 4 3 2" is the face on points 0, 3, 2, 1. The eight
// corners carry six quads, which make twelve triangles.
const char* const kCube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

// The exit status is dropped: a command that cannot run shows up only as empty or short text,
// which callers have to notice.
std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    return text;
}

// The number after `label` in assimp's summary of a file.
int AssimpCount(const std::string& path, const std::string& label)
{
    // Without the label the answer is -1, which no real count equals, so a missing or timed-out
    // assimp fails the comparison. atoi skips the blanks between label and number.
    const std::string text = Output("timeout 60 assimp info '" + path + "' 2>/dev/null");
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// Each test gets a fresh 3D layer in the document, reachable from C++ as f3D and Mesh() and from
// scripts as layer3d and m3. Both sides see the same objects, so a test can change one side and
// check the other.
class Mesh3DBindingsTest : public ModelScriptTest {
protected:
    void SetUp() override
    {
        ModelScriptTest::SetUp();
        f3D = static_cast<Mesh3DLayer*>(Mesh3DLayer::newMesh3DLayer());
        fDoc->AddLayer(f3D);
        {
            // The Lua state is touched directly here, so the lock is held for it; the inner block
            // releases it before Run is called.
            ScriptLock lock;
            tolua_pushusertype(State(), f3D, "Mesh3DLayer");
            lua_setglobal(State(), "layer3d");
            tolua_pushusertype(State(), f3D->Mesh(), "M_Mesh3D");
            lua_setglobal(State(), "m3");
        }
        // The prelude's functions stay defined as globals for every later Run in the same test.
        ASSERT_EQ(Run(kPrelude), "");
    }

    M_Mesh3D& Mesh() { return *f3D->Mesh(); }

    // Point i lies at (i, 0, 0), so a count of 3 gives x values 0, 1 and 2. A failed ASSERT in
    // here leaves only this helper; the calling test runs on.
    void AddPoints(int count)
    {
        ASSERT_EQ(Run("for i = 0, " + std::to_string(count - 1) + " do m3:AddPoint(V3(i, 0, 0)) end"), "");
    }

    // A raw pointer to the layer given to the document in SetUp; it must not be used once a test
    // has deleted the layer.
    Mesh3DLayer* f3D = nullptr;
};

TEST_F(Mesh3DBindingsTest, FacesClampTheirCornersAndChooseTheirShape)
{
    ASSERT_EQ(Run("m3:AddFace(0, 1, 2)"), "");
    EXPECT_EQ(Mesh().CountFaces(), 0);  // no points, no faces
    AddPoints(10);
    // Ten points allow corners 0 to 9, so -2 becomes 0 and 100 becomes 9. Three indices make a
    // triangle with p4 at -1, four make a quad, and five fall back to a triangle of the first
    // three. A numeric string such as '2' counts as a number.
    const struct {
        const char* call;
        std::vector<double> face;
    } cases[] = {
        {"m3:AddFace(5, -2, 100)", {3, 5, 0, 9, -1}},
        {"m3:AddFace(0, 1, 2, 3)", {4, 0, 1, 2, 3}},
        {"m3:AddFace(0, 1, 2, 3, 4)", {3, 0, 1, 2, -1}},
        {"m3:AddFace(0, 1, '2', 3)", {4, 0, 1, 2, 3}},
        {"m3:AddFaceWithTexture(0, 1, 2)", {3, 0, 1, 2, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Run(c.call), "");
        // The newest face is the last one, so CountFaces() - 1 reads back what the call just
        // added.
        EXPECT_EQ(Numbers("Face(m3:CountFaces() - 1)"), c.face);
    }
    // The last case used AddFaceWithTexture, which also fills the texture indices, hence t3 is 2.
    // Face 0 came from plain AddFace and has -1 there.
    EXPECT_EQ(Numbers("m3:Face(m3:CountFaces() - 1).t3, m3:Face(0).t1"), (std::vector<double>{2, -1}));
    // A bad face index is no script error: the script gets nil and the console gets a line.
    EXPECT_EQ(Numbers("m3:Face(-1)"), (std::vector<double>{kNil}));
    EXPECT_EQ(Console().back(), "M_Mesh3D::Face - out of range");
}

TEST_F(Mesh3DBindingsTest, RemovalsRenumberTheFaces)
{
    AddPoints(4);
    // The face on 1, 2, 3 loses point 2: that corner becomes -1, corner 3 moves down to 2, and
    // corner 1 stays. The face itself is kept with numP still 3.
    ASSERT_EQ(Run("m3:AddFace(1, 2, 3)  m3:RemovePoint(2)"), "");
    EXPECT_EQ(Numbers("Face(0)"), (std::vector<double>{3, 1, -1, 2, -1}));
    // Three points are left, at x 0, 1 and 3. A point 0.0000005 away from point 1 counts as the
    // same and returns index 1; one 0.01 away is new and gets index 3.
    EXPECT_EQ(Numbers("m3:CountPoints(), m3:AddUniquePoint(V3(1, 0, 0.0000005)), m3:AddUniquePoint(V3(1, 0, 0.01))"),
              (std::vector<double>{3, 1, 3}));
    // Neighbours across the lookup's cell borders are found too.
    EXPECT_EQ(Numbers("m3:AddPoint(V3(0.0000099999, -0.0000200001, 7)), m3:AddUniquePoint(V3(0.0000100001, -0.0000199999, 7))"),
              (std::vector<double>{4, 4}));
    // Normals are stored at unit length: (0, 3, 4) has length 5 and becomes 0.6 and 0.8. A zero
    // vector has no direction and gets z = 1. The casts to float match the precision of the stored
    // values.
    EXPECT_EQ(Numbers("(function() m3:AddNormal(V3(0, 3, 4))  m3:AddNormal(V3(0, 0, 0))  local a, b = m3:Normal(0), "
                      "m3:Normal(1)  return a.y, a.z, b.z end)()"),
              (std::vector<double>{static_cast<double>(0.6f), static_cast<double>(0.8f), 1}));
    // Unlike Face, Point answers a bad index with a zero vector instead of nil, but it also writes
    // to the console.
    EXPECT_EQ(Numbers("(function() local p = m3:Point(-1) return p.x, p.y, p.z end)()"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Console().back(), "M_Mesh3D::Point - out of range");
}

// A map's grant handed back with a new path is kept as a copy; the same path
// changes nothing, the grant included.
TEST_F(Mesh3DBindingsTest, AMapKeepsTheGrantItIsGivenBack)
{
    for (const char* map : {"Texture", "Opacity"}) {
        SCOPED_TRACE(map);
        M_Material3D& material = *Mesh().fMaterials[0];
        // The C++ members and the script method names are chosen from the same word, so both maps
        // go through identical checks.
        const bool texture = std::string(map) == "Texture";
        PF_Path& path = texture ? material.lua_texturePath : material.lua_opacityPath;
        std::unique_ptr<PF_SecureAccess>& access = texture ? material.textureAccess : material.opacityAccess;
        PF_Path granted("/maps/a.png");
        path = granted;
        access = std::make_unique<PF_SecureAccess>(granted, nullptr, true);
        const std::string get = std::string("m3:Material(0):Get") + map + "Path()";
        const std::string set = std::string("m3:Material(0):Set") + map + "Path";
        // Only p is local; a is a global, so the grant can be passed back and tested in later Run
        // calls. The nil grant here does not clear the held one because the path is unchanged.
        ASSERT_EQ(Run("local p  p, a = " + get + "  " + set + "('/maps/a.png', nil)"), "");
        ASSERT_NE(access, nullptr);
        // This pointer serves only for comparing addresses and is never followed, since the next
        // call ends the object's life.
        const PF_SecureAccess* before = access.get();
        ASSERT_EQ(Run("local p  p, a = " + get + "  " + set + "('/maps/b.png', a)"), "");
        EXPECT_STREQ(path.Buffer(), "/maps/b.png");
        EXPECT_NE(access, nullptr);
        // A different address shows that the material holds its own copy and not the object the
        // script passed in.
        EXPECT_NE(access.get(), before);
        EXPECT_NE(Run("a:AddUser()"), "");  // the old grant is gone
        // Nor does the path take the gone grant for none.
        EXPECT_NE(Run(set + "('/maps/c.png', a)").find("deleted object"), std::string::npos);
        EXPECT_STREQ(path.Buffer(), "/maps/b.png");
    }
}

// A map call or field without a path is a script error; the map stays as it was.
TEST_F(Mesh3DBindingsTest, AMapCallWithoutAPathIsRefused)
{
    // Both maps start with a path, so a refused call that still cleared or replaced one would be
    // seen at the end.
    Mesh().fMaterials[0]->lua_texturePath = PF_Path("/maps/a.png");
    Mesh().fMaterials[0]->lua_opacityPath = PF_Path("/maps/a.png");
    for (const char* call : {"SetTexturePath()", "SetTexturePath(nil)", "SetOpacityPath()", "SetOpacityPath(nil, nil)",
                             "SetTexturePath({})"}) {
        SCOPED_TRACE(call);
        // In a colon call the material itself is argument 1, so the missing or wrong path is
        // reported as argument 2.
        EXPECT_NE(Run(std::string("m3:Material(0):") + call).find("argument #2"), std::string::npos);
    }
    // The field's error names the field as scripts know it.
    EXPECT_NE(Run("m3:Material(0).texturePath = nil").find("assignment 'texturePath'"), std::string::npos);
    EXPECT_STREQ(Mesh().fMaterials[0]->lua_texturePath.Buffer(), "/maps/a.png");
    EXPECT_STREQ(Mesh().fMaterials[0]->lua_opacityPath.Buffer(), "/maps/a.png");
}

// A script that gives a material another's map through the field sees the
// new picture on the next drawing, as through SetTexturePath, not the one
// read from the old path.
TEST_F(Mesh3DBindingsTest, AMapPathAssignedThroughTheFieldShowsTheNewPicture)
{
    const std::string folder = testing::TempDir();
    // The two pictures differ in one byte per pixel, 255 against 10, which is enough to tell which
    // file a material has read.
    const struct {
        std::string path;
        uint8_t red;
    } maps[] = {{folder + "/field_red.png", 255}, {folder + "/field_dark.png", 10}};
    for (const auto& map : maps) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(4, 4, 32), 0);
        // The 4 by 4 picture at 32 bits is written as 16 pixels of four bytes in a row. Byte 1
        // holds the value that the test looks at later.
        for (int i = 0; i < 16; ++i) {
            uint8_t* p = image.fPixels + i * 4;
            p[0] = 255, p[1] = map.red, p[2] = 0, p[3] = 0;
        }
        ASSERT_EQ(PF_ImageIo::SaveImage(map.path.c_str(), &image), 0);
    }
    // The mesh starts with one material, so these two get indices 1 and 2 in scripts. The list
    // holds pointers, so the first reference stays valid when the second material is added.
    M_Material3D& shown = *Mesh().CreateNewMaterial("shown");
    M_Material3D& other = *Mesh().CreateNewMaterial("other");
    for (const char* field : {"texturePath", "opacityPath"}) {
        SCOPED_TRACE(field);
        const bool texture = std::string(field) == "texturePath";
        PF_BaseImage& picture = texture ? shown.textureImage : shown.opacityImage;
        (texture ? shown.SetTexturePath(maps[0].path.c_str()) : shown.SetOpacityPath(maps[0].path.c_str()));
        (texture ? other.SetTexturePath(maps[1].path.c_str()) : other.SetOpacityPath(maps[1].path.c_str()));
        // The first picture must really be loaded before the path changes; otherwise the later
        // check could not tell a fresh read from a replaced one.
        shown.UpdateTextures(0, 32);
        ASSERT_NE(picture.fPixels, nullptr);
        ASSERT_EQ(picture.fPixels[1], 255);
        // The field is assigned from the other material's path, so nothing but the plain
        // assignment can tell the material that its loaded picture is out of date.
        ASSERT_EQ(Run(std::string("m3:Material(1).") + field + " = m3:Material(2)." + field), "");
        shown.UpdateTextures(0, 32);
        ASSERT_NE(picture.fPixels, nullptr);
        EXPECT_EQ(picture.fPixels[1], 10);
    }
    for (const auto& map : maps)
        std::remove(map.path.c_str());
}

TEST_F(Mesh3DBindingsTest, MaterialsAreOwnedOnce)
{
    // The created material is already in the list at index 1, so adding it again stores a copy at
    // 2, and adding material 0 stores a copy at 3. With the first material that makes four.
    ASSERT_EQ(Run("made = m3:CreateNewMaterial()  m3:AddMaterial(made)  m3:AddMaterial(m3:Material(0))"), "");
    ASSERT_EQ(Mesh().CountMaterials(), 4);
    EXPECT_STREQ(Mesh().Material(1)->name.Buffer(), "1");
    EXPECT_NE(Mesh().fMaterials[2].get(), Mesh().fMaterials[1].get());
    EXPECT_STREQ(Mesh().fMaterials[2]->name.Buffer(), "1");
    // The created material is the current one; the two copies added after it do not take over.
    EXPECT_EQ(Mesh().CurMaterial(), 1);
    Mesh().fMaterials[1]->drawEdges = true;
    Mesh().fMaterials[0]->drawEdges = true;
    // Looking up a valid index leaves drawEdges alone, while the lookup of -3 lands on material 0
    // and switches its drawEdges off.
    ASSERT_EQ(Run("m3:Material(1)  m3:Material(-3)"), "");
    EXPECT_TRUE(Mesh().fMaterials[1]->drawEdges);
    EXPECT_FALSE(Mesh().fMaterials[0]->drawEdges);
    ASSERT_EQ(Run("m3:RemoveMaterial(1)"), "");
    EXPECT_NE(Run("made.selected = true"), "");  // destroyed with its place
}

TEST_F(Mesh3DBindingsTest, ScalingToARadiusCentresThePoints)
{
    // The centre is (2, 1, 0), which leaves offsets of (-2, -1) and (2, 1). The longest half side,
    // 2, is scaled to the radius 1, giving (-1, -0.5) and (1, 0.5); the distance to the corner is
    // not what counts.
    ASSERT_EQ(Run("m3:AddPoint(V3(0, 0, 0))  m3:AddPoint(V3(4, 2, 0))  m3:ScaleToRadius(1)"), "");
    EXPECT_EQ(Numbers("(function() local a, b = m3:Point(0), m3:Point(1)  return a.x, a.y, b.x, b.y end)()"),
              (std::vector<double>{-1, -0.5, 1, 0.5}));
}

// Indices at the ends of the int range, and NaN where a number is a size or a
// place, reach no point, face or material that is not there.
TEST_F(Mesh3DBindingsTest, HostileNumbersStayWithinTheLists)
{
    AddPoints(3);
    // 2^31 is one past the largest int and -2^31 is the smallest, so index arithmetic such as
    // adding or subtracting one is tried at both ends. 0/0 gives NaN. Each call has to finish
    // without a script error.
    const char* const calls[] = {
        "m3:AddFace(-2^31, 2^31 - 1, -2^31)",
        "m3:AddFaceWithTexture(-2^31, 2^31, -2^31, 2^31 - 1)",
        "local p = m3:Point(2^31)",
        "local p = m3:Point(-2^31)",
        "m3:SetPoint(-2^31, V3(1, 1, 1))",
        "m3:SetPoint(2^31 - 1, V3(1, 1, 1))",
        "m3:RemovePoint(2^31 - 1)",
        "m3:RemoveNormal(-2^31)",
        "m3:RemoveTexturePoint(-2^31)",
        "local n = m3:Normal(2^31)",
        "local t = m3:TexturePoint(-2^31)",
        "m3:SetNormal(2^31, V3(0, 0, 1))",
        "local f = m3:Face(2^31)",
        "m3:RemoveFace(2^31 - 1)",
        "local mat = m3:Material(2^31)",
        "local mat = m3:Material(-2^31)",
        "m3:SetCurMaterial(-2^31)",
        "m3:SetCurMaterial(2^31)",
        "m3:RemoveMaterial(-2^31)",
        "m3:AddNormal(V3(0/0, 0/0, 0/0))",
        "m3:ScaleToRadius(0/0)",
        "m3:SetDefaultEdgeWidth(0/0)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Run(call), "");
    }
    // Three points and one material as before: no removal with a wild index took anything away.
    EXPECT_EQ(Mesh().CountPoints(), 3);
    EXPECT_EQ(Mesh().CountMaterials(), 1);
    for (int i = 0; i < Mesh().CountFaces(); ++i) {
        // The two faces added above must have had their corners clamped to 0 to 2. The fourth
        // corner is left out because a triangle has -1 there.
        for (const int corner : {Mesh().Face(i)->p1, Mesh().Face(i)->p2, Mesh().Face(i)->p3})
            EXPECT_TRUE(corner >= 0 && corner < 3) << corner;
    }
    // Every material gone: the defaults still answer and a new one is made.
    ASSERT_EQ(Run("m3:RemoveMaterial(0)  local w = m3:DefaultEdgeWidth()  m3:SetDefaultEdgeWidth(2)  "
                  "made = m3:CreateNewMaterial()"),
              "");
    EXPECT_EQ(Mesh().CountMaterials(), 1);
    ASSERT_EQ(Run("m3:Clear()"), "");
    EXPECT_NE(Run("made.selected = true"), "");  // destroyed by the clearing
}

// Faces live in one array: a face the script holds is cut loose when the
// array moves.
// The options record is the layer's own: a change through it shows at once,
// and assigning a vector layer's record copies all ten settings. A new layer
// has no source mesh; a negative picked face is a mistake, one past the faces
// is none.
TEST_F(Mesh3DBindingsTest, TheOptionsAreLiveAndTheSourceAndPickedFaceAnswer)
{
    // This is the tail of a Lua return statement and needs the record in a local named o. Ten
    // settings give eleven values because the colour is read twice, for r and for a.
    const char* const settings = "o.fShadingMode, o.fShadingDensity, o.fShadingColor.r, o.fShadingColor.a, "
                                 "o.fSilhouetteEdges, o.fMaterialEdges, o.fCreaseEdges, o.fCreaseAngle, "
                                 "o.fEdgeExtension, o.fBackfaceRemoval, o.fResetZ";
    const auto read = [&](const char* record) {
        return Numbers(std::string("(function() local o = ") + record + " return " + settings + " end)()");
    };
    // Flags come back as 1 or 0, and the long crease angle is a float widened to double. A fresh
    // 3D layer differs from the vector layer below only in its crease angle and in backface
    // removal.
    const std::vector<double> fresh3D = {1, 50, 64, 255, 1, 1, 1, 0.52359879016876221, 0, 1, 0};
    EXPECT_EQ(read("layer3d.f3DOptions"), fresh3D);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), fLayer3, "MeshLayer");
        lua_setglobal(State(), "drawing");
    }
    const std::vector<double> freshDrawing = {1, 50, 64, 255, 1, 1, 1, 1.0471975803375244, 0, 0, 0};
    EXPECT_EQ(read("drawing.f3DOptions"), freshDrawing);

    // Two reads compare equal because both stand for the layer's one record, not for a copy made
    // at each read.
    EXPECT_EQ(Numbers("layer3d.f3DOptions == layer3d.f3DOptions"), (std::vector<double>{1}));
    ASSERT_EQ(Run("layer3d.f3DOptions.fShadingMode = 3  layer3d.f3DOptions.fShadingColor.r = 9"), "");
    EXPECT_EQ(f3D->f3DOptions.fShadingMode, 3);
    EXPECT_EQ(f3D->f3DOptions.fShadingColor.r, 9);
    EXPECT_EQ(Numbers("layer3d.f3DOptions.fShadingMode"), (std::vector<double>{3}));
    // Three settings are changed first so that the copy differs from any fresh record. The
    // assignment also undoes the earlier edits: the shading mode goes from 3 back to 1 and red
    // from 9 back to 64.
    ASSERT_EQ(Run("local o = drawing.f3DOptions  o.fShadingDensity = 7  o.fEdgeExtension = 0.5  o.fResetZ = true  "
                  "layer3d.f3DOptions = o"),
              "");
    EXPECT_EQ(read("layer3d.f3DOptions"), (std::vector<double>{1, 7, 64, 255, 1, 1, 1, 1.0471975803375244, 0.5, 0, 1}));

    // SourceMesh returns two values, the path and the grant; without a source they are an empty
    // text and nil.
    EXPECT_EQ(Texts("layer3d:SourceMesh()"), (std::vector<std::string>{"", "<nil>"}));
    ASSERT_EQ(Run("layer3d:SetEdgeOffset(0.25)"), "");
    EXPECT_EQ(Numbers("layer3d:EdgeOffset()"), (std::vector<double>{0.25}));

    AddPoints(3);
    ASSERT_EQ(Run("m3:AddFace(0, 1, 2)  m3:AddFace(2, 1, 0)"), "");
    const size_t lines = Console().size();
    // With two faces, 1 is the last valid ID, and its p1 is 2. ID 2 gives nil without a console
    // line, which is why the line count is compared, while -1 gives nil and adds one.
    EXPECT_EQ(Numbers("layer3d:PickedFaceByID(1).p1, layer3d:PickedFaceByID(2)"), (std::vector<double>{2, kNil}));
    EXPECT_EQ(Console().size(), lines);
    EXPECT_EQ(Numbers("layer3d:PickedFaceByID(-1)"), (std::vector<double>{kNil}));
    ASSERT_EQ(Console().size(), lines + 1);
    EXPECT_EQ(Console().back(), "M_Mesh3D::Face - out of range");
}

TEST_F(Mesh3DBindingsTest, HeldFacesAreCutLooseWhenTheArrayMoves)
{
    AddPoints(3);
    // A hundred more faces make the array outgrow its storage, so the address behind the held face
    // is no longer valid. Writing through it has to be a script error.
    ASSERT_EQ(Run("m3:AddFace(0, 1, 2)  held = m3:Face(0)  for i = 1, 100 do m3:AddFace(0, 1, 2) end"), "");
    EXPECT_NE(Run("held.p1 = 2"), "");
    EXPECT_EQ(Mesh().Face(0)->p1, 0);
    // Removing face 5 cuts loose the held face 0 as well, although that face keeps its index.
    // Scripts must fetch faces again after any removal.
    ASSERT_EQ(Run("held = m3:Face(0)  m3:RemoveFace(5)"), "");
    EXPECT_NE(Run("held.p1 = 2"), "");
}

// A source mesh path that names a device or a FIFO is no mesh file: the FIFO
// would wait for a writer for ever, the device read as an empty mesh.
TEST_F(Mesh3DBindingsTest, ASourceMeshThatIsNoPlainFileLeavesTheMesh)
{
    // The three points are the witness: a device read as an empty mesh would wipe them out.
    AddPoints(3);
    const std::string device = testing::TempDir() + "/device.obj", pipe = testing::TempDir() + "/pipe.obj";
    // symlink and mkfifo fail when the name exists, so leftovers of an earlier run go first.
    std::remove(device.c_str());
    std::remove(pipe.c_str());
    // Both names end in .obj, so the ending alone gives no ground for refusal; what counts is the
    // kind of file behind the name.
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {device, pipe}) {
        SCOPED_TRACE(path);
        // The refusal is silent for the script, so only the unchanged point count shows it. If the
        // FIFO were opened for reading, the test would hang here.
        ASSERT_EQ(Run("layer3d:SetSourceMesh('" + path + "')"), "");
        EXPECT_EQ(Mesh().CountPoints(), 3);
    }
    // Nor is a value that is no text at all.
    EXPECT_NE(Run("layer3d:SetSourceMesh({})").find("argument #2"), std::string::npos);
    EXPECT_EQ(Mesh().CountPoints(), 3);
}

// Registers itself on construction and leaves the notification centre on destruction, so an
// instance on the stack listens for just one test. Each old and new path is copied into strings,
// in order of arrival, and outlives its message.
class MediaPathNotices : public PF_Handler {
public:
    MediaPathNotices() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kMediaPathChanged); }
    ~MediaPathNotices() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        fChanges.emplace_back(message->GetString("OriginalPath").Buffer(), message->GetString("NewPath").Buffer());
    }
    std::vector<std::pair<std::string, std::string>> fChanges;
};

// The document hears of every new source path, read or not, and of none
// that stays; setting the path again reads the file again and gives up the
// grant held for it, unless the caller keeps it.
TEST_F(Mesh3DBindingsTest, SourceMeshPathsTellTheDocumentWhenTheyChange)
{
    // This file holds four points and one quad, so a mesh read from it has a point count of 4.
    const std::string quad = Write("quad.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
    const std::string upper = Write("cube.OBJ", kCube);
    MediaPathNotices notices;
    ASSERT_EQ(Run("layer3d:SetSourceMesh('" + quad + "')"), "");
    ASSERT_EQ(Mesh().CountPoints(), 4);
    PF_Path granted(quad.c_str());
    // The grant is set directly on the layer, so the next calls can show who keeps it and who
    // drops it.
    f3D->fSourceMeshAccess = std::make_unique<PF_SecureAccess>(granted, nullptr, true);
    const PF_SecureAccess* grant = f3D->fSourceMeshAccess.get();
    // The two extra points raise the count to 6; falling back to 4 proves that the same path was
    // read again.
    AddPoints(2);
    // Passing true keeps the held grant, the same object as before. The script call further down
    // has no such wish, and the grant is nil afterwards.
    f3D->SetSourceMesh(quad.c_str(), true);
    EXPECT_EQ(f3D->fSourceMeshAccess.get(), grant);
    EXPECT_EQ(Mesh().CountPoints(), 4);
    AddPoints(2);
    ASSERT_EQ(Run("layer3d:SetSourceMesh('" + quad + "')"), "");
    EXPECT_EQ(Texts("layer3d:SourceMesh()"), (std::vector<std::string>{quad, "<nil>"}));
    EXPECT_EQ(Mesh().CountPoints(), 4);
    // No reader takes capitals: the mesh stays, the path is the layer's.
    ASSERT_EQ(Run("layer3d:SetSourceMesh('" + upper + "')"), "");
    EXPECT_EQ(Mesh().CountPoints(), 4);
    // The first empty path clears the source but leaves the points; the second changes nothing and
    // must send no notice.
    ASSERT_EQ(Run("layer3d:SetSourceMesh('')  layer3d:SetSourceMesh('')"), "");
    EXPECT_EQ(Texts("layer3d:SourceMesh()"), (std::vector<std::string>{"", "<nil>"}));
    EXPECT_EQ(Mesh().CountPoints(), 4);
    // Setting the quad three times counts once, and the unread capital path is reported like any
    // other. Each old path equals the new path of the entry before it.
    const std::vector<std::pair<std::string, std::string>> expected = {{"", quad}, {quad, upper}, {upper, ""}};
    EXPECT_EQ(notices.fChanges, expected);
}

TEST_F(Mesh3DBindingsTest, ACubesCountsAndNormals)
{
    const std::string path = Write("cube.obj", kCube);
    // The rebuild gives every point its own normal, so the normal index used below is also the
    // point index.
    ASSERT_EQ(Run("layer3d:SetSourceMesh('" + path + "')  m3:RebuildNormals(true)"), "");
    EXPECT_EQ(Texts("layer3d:SourceMesh()"), (std::vector<std::string>{path, "<nil>"}));
    int triangles = 0;
    // A face with numP corners counts as numP - 2 triangles, so each quad adds 2, to match the way
    // assimp counts faces.
    for (int f = 0; f < Mesh().CountFaces(); ++f)
        triangles += Mesh().Face(f)->numP - 2;
    EXPECT_EQ(Numbers("m3:CountPoints()")[0], AssimpCount(path, "Vertices:"));
    EXPECT_EQ(triangles, AssimpCount(path, "Faces:"));
    // Each corner's normal: the sum of its faces' normals, made unit, in python3.
    const std::string python =
        "python3 -c \"import math\n"
        "v = []; faces = []\n"
        "for line in open('" + path + "'):\n"
        "    w = line.split()\n"
        "    if w and w[0] == 'v': v.append([float(a) for a in w[1:4]])\n"
        "    if w and w[0] == 'f': faces.append([int(a) - 1 for a in w[1:]])\n"
        "n = [[0.0, 0.0, 0.0] for _ in v]\n"
        "def sub(a, b): return [a[k] - b[k] for k in range(3)]\n"
        "def unit(a):\n"
        "    l = math.sqrt(sum(c * c for c in a)); return [c / l for c in a] if l >= 1e-6 else [0.0, 0.0, 1.0]\n"
        "for f in faces:\n"
        "    a, b = sub(v[f[2]], v[f[1]]), sub(v[f[0]], v[f[1]])\n"
        "    c = unit([a[1]*b[2] - a[2]*b[1], a[2]*b[0] - a[0]*b[2], a[0]*b[1] - a[1]*b[0]])\n"
        "    for i in f: n[i] = [n[i][k] + c[k] for k in range(3)]\n"
        "print(' '.join('%.6f' % c for p in n for c in unit(p)))\"";
    // Corner 0 shows the sum: its three faces point along -x, -y and -z, so its normal is (-1, -1,
    // -1) made unit, about -0.577350 each. Python prints corners in file order, three numbers to a
    // corner.
    std::istringstream expected(Output(python));
    for (int i = 0; i < 8; ++i) {
        const std::vector<double> normal =
            Numbers("(function() local p = m3:Normal(" + std::to_string(i) + ") return p.x, p.y, p.z end)()");
        for (int k = 0; k < 3; ++k) {
            double value = 0.0;
            // If python3 gave too little output, the read fails and stops the test here, so no
            // leftover zero is compared.
            ASSERT_TRUE(expected >> value);
            EXPECT_NEAR(normal[k], value, 1e-5) << i << " " << k;
        }
    }
}

}  // namespace

// Face fields a script sets to any number: the edges, normals, drawing and
// the saved file stay within the mesh's lists.
TEST_F(Mesh3DBindingsTest, FaceFieldsAtTheEndsOfTheIntRangeKeepTheMeshWhole)
{
    AddPoints(4);
    // With four points, 5 lies just past the valid corners and -1 is the mark for no corner. Five
    // values in fifteen fields give 75 faces, each a sound quad with one field spoilt.
    for (const char* value : {"2^31 - 1", "-2^31", "0/0", "5", "-1"})
        for (const char* field : {"numP", "p1", "p2", "p3", "p4", "n1", "n2", "n3", "n4", "t1", "t2", "t3", "t4",
                                  "matID", "groupTag"}) {
            SCOPED_TRACE(std::string(field) + " = " + value);
            ASSERT_EQ(Run(std::string("m3:AddFace(0, 1, 2, 3)  m3:AddNormal(V3(0, 0, 1))  "
                                      "m3:AddTexturePoint(PF.Vector2:new_local())  m3:Face(m3:CountFaces() - 1).") +
                          field + " = " + value),
                      "");
        }
    // These walk over all the spoilt faces and follow their indices into the other lists, so an
    // unchecked index would do its damage here.
    ASSERT_EQ(Run("m3:RebuildEdgeList()  m3:RebuildNormals(false)  m3:ScaleToRadius(1)"), "");
    for (int i = 0; i < Mesh().CountEdges(); ++i)
        EXPECT_TRUE(Mesh().Edge(i)->face1 < Mesh().CountFaces() && Mesh().Edge(i)->face2 < Mesh().CountFaces());
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(64, 48, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    // DrawMe gets the mode and the status by pointer, so each pass hands it fresh local copies.
    const auto drawInEveryMode = [&] {
        for (const ZavoLayerDrawMode mode : {1, 2, 5, 8, 9}) {
            ZavoLayerDrawMode drawn = mode;
            ZavoDrawStatus status = 0;
            f3D->DrawMe(fDoc.get(), &g, &target, &drawn, f3D, &status, nullptr);
        }
    };
    // The first drawing uses the spoilt faces as they are in memory, before saving and loading can
    // put anything right.
    drawInEveryMode();
    const std::string path = testing::TempDir() + "/hostile_faces.zavo";
    ASSERT_EQ(fDoc->Save(path.c_str(), 1, ZavoDoc::SaveOptions{}), 0);
    ZavoDoc reopened;
    ASSERT_TRUE(reopened.Load(path.c_str(), false, false, nullptr));
    std::remove(path.c_str());
    ASSERT_EQ(reopened.Root()->CountLayers(), fDoc->Root()->CountLayers());
    // SetUp added the 3D layer last, so it is the last layer of the reopened document too. The
    // cast depends on that, and the layer counts were compared first.
    const M_Mesh3D& mesh = *static_cast<Mesh3DLayer*>(reopened.Root()->Layer(reopened.Root()->CountLayers() - 1))->Mesh();
    EXPECT_GT(mesh.CountFaces(), 0);
    // After loading, every face has three or four corners, all of them real points. Only the
    // corners in use are checked, since a triangle has no fourth.
    for (const M_Face3D& face : mesh.fFaces) {
        ASSERT_TRUE(face.numP == 3 || face.numP == 4);
        for (int k = 0; k < face.numP; ++k)
            EXPECT_TRUE(face.Point(k) >= 0 && face.Point(k) < mesh.CountPoints()) << face.Point(k);
    }
    // Taking the first entry from each list shifts the indices of spoilt faces as well, and the
    // mesh is left with no material. Drawing again must cope with both.
    ASSERT_EQ(Run("m3:RebuildNormals(true)  m3:RemovePoint(0)  m3:RemoveNormal(0)  m3:RemoveTexturePoint(0)  "
                  "m3:RemoveMaterial(0)"),
              "");
    drawInEveryMode();
}

// A map's or a source mesh's grant a script holds goes with its material or
// layer, however that goes.
TEST_F(Mesh3DBindingsTest, AGrantHeldByAScriptGoesWithItsOwner)
{
    PF_Path granted("/maps/a.png");
    // Every round destroys the materials or their grants, so the grants are put on afresh, for
    // whichever materials the mesh has at that moment.
    const auto grantMaps = [&] {
        for (auto& material : Mesh().fMaterials) {
            material->textureAccess = std::make_unique<PF_SecureAccess>(granted, nullptr, true);
            material->opacityAccess = std::make_unique<PF_SecureAccess>(granted, nullptr, true);
        }
    };
    // Here p is local but a is a global, so the script still holds the grant after its material is
    // gone. The second entry needs a material 0, which the mesh still has after Clear.
    const char* const takeAndDrop[] = {
        "local p  p, a = m3:Material(0):GetOpacityPath()  m3:Clear()",
        "local p  p, a = m3:Material(0):GetTexturePath()  m3:RemoveMaterial(0)",
    };
    for (const char* code : takeAndDrop) {
        SCOPED_TRACE(code);
        grantMaps();
        ASSERT_EQ(Run(code), "");
        EXPECT_NE(Run("a:AddUser()").find("deleted object"), std::string::npos);
    }
    // The loop ended by removing the last material, so a new one is needed before Material(0) can
    // give out a grant.
    ASSERT_EQ(Run("m3:CreateNewMaterial()"), "");
    grantMaps();
    f3D->fSourceMeshAccess = std::make_unique<PF_SecureAccess>(granted, nullptr, true);
    ASSERT_EQ(Run("local p  p, map = m3:Material(0):GetTexturePath()  p, source = layer3d:SourceMesh()"), "");
    // The layer leaves the document before it is deleted, so the document keeps no pointer to it.
    // From here on f3D and Mesh() must not be used.
    fDoc->Root()->RemoveLayer(f3D, true);
    delete f3D;
    // One delete ends both: the source grant belongs to the layer itself, the map grant to a
    // material of the layer's mesh.
    for (const char* use : {"map:AddUser()", "source:AddUser()"})
        EXPECT_NE(Run(use).find("deleted object"), std::string::npos) << use;
}
