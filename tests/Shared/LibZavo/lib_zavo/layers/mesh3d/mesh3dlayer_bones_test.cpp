// A 3D layer inside a bone layer: its points follow the bones when it is
// warped by them (through its bone subset) or bound to one bone, in the final
// render and in the OBJ and POV-Ray exports, checked against the same motion
// applied to the points here. Then camera immunity, the light that turns with
// the camera, and the material library written safely beside the OBJ file.
#include "mesh3dlayer.h"

#include "bonelayer.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "mesh3dtestsupport.h"
#include "pf_filestream.h"
#include "pf_imageops.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_raster3d.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

constexpr int kW = 200;
constexpr int kH = 100;
constexpr float kTurn = 0.3f;           // bone 1 turns by this much at frame 1 ...
constexpr float kMoveX = 0.2f;          // ... and moves its base from the origin to here
constexpr float kMoveY = 0.1f;

// Bone 1's motion from the rest pose to frame 1, applied to a point.
PF_Vector3 MovedByBone(const PF_Vector3& p)
{
    const float c = std::cos(kTurn), s = std::sin(kTurn);
    return PF_Vector3(c * p.x - s * p.y + kMoveX, s * p.x + c * p.y + kMoveY, p.z);
}

const std::vector<PF_Vector3> kQuad = {
    {-0.25f, -0.2f, 0.1f}, {0.3f, -0.2f, -0.1f}, {0.3f, 0.35f, 0.0f}, {-0.25f, 0.35f, 0.05f}};

void AddQuad(M_Mesh3D& mesh, const std::vector<PF_Vector3>& points)
{
    for (const PF_Vector3& p : points)
        mesh.AddPoint(p);
    mesh.CreateNewMaterial(nullptr)->color = rgb_color{255, 0, 0, 255};
    mesh.AddFace(0, 1, 2, 3);
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
}

void PlainLook(Mesh3DLayer& layer)
{
    layer.f3DOptions.fShadingMode = 0;
    layer.f3DOptions.fSilhouetteEdges = layer.f3DOptions.fMaterialEdges = layer.f3DOptions.fCreaseEdges = false;
    layer.f3DOptions.fBackfaceRemoval = false;
}

// A bone layer with two root bones: bone 0 far to the left that stays, and
// bone 1 at the origin that turns and moves at frame 1. It holds a 3D quad.
struct Rig {
    Rig()
    {
        bones = new BoneLayer;
        M_Bone* still = bones->fSkeleton.AddBone(0);
        still->fAnimPos.SetValue(0, PF_Vector2(-3.0f, 0.0f));
        M_Bone* moving = bones->fSkeleton.AddBone(0);
        moving->fAnimPos.SetValue(0, PF_Vector2(0.0f, 0.0f));
        moving->fAnimPos.SetValue(1, PF_Vector2(kMoveX, kMoveY));
        moving->fAnimAngle.SetValue(1, moving->fAnimAngle.GetValue(0) + kTurn);
        layer = new Mesh3DLayer;
        layer->SetName("Mesh");
        AddQuad(*layer->Mesh(), kQuad);
        PlainLook(*layer);
        doc.AddLayer(bones);
        bones->AddLayer(layer);
    }

    ZavoDoc doc;
    BoneLayer* bones;
    Mesh3DLayer* layer;
};

std::string ExportText(Mesh3DLayer& layer, int type)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message message;
    layer.Export(&stream, type, message);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// The "v" lines of an OBJ text, read in the C locale's number form whatever
// the process locale.
std::vector<PF_Vector3> OBJPoints(const std::string& obj)
{
    std::vector<PF_Vector3> points;
    std::istringstream lines(obj);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("v ", 0) != 0)
            continue;
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        const char* at = line.c_str() + 2;
        const char* end = line.c_str() + line.size();
        for (float& value : xyz) {
            while (at < end && *at == ' ')
                ++at;
            at = std::from_chars(at, end, value).ptr;
        }
        points.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    return points;
}

// "%f" in the C locale.
std::string Fixed(float value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr);
}

void ExpectPoints(const std::vector<PF_Vector3>& got, const std::vector<PF_Vector3>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f);
        EXPECT_NEAR(got[i].z, want[i].z, 1e-4f);
    }
}

std::vector<PF_Vector3> Moved(const std::vector<PF_Vector3>& points)
{
    std::vector<PF_Vector3> moved;
    for (const PF_Vector3& p : points)
        moved.push_back(MovedByBone(p));
    return moved;
}

// The points as the exports write them: in document space, through the bone
// layer (at the top of the document, so with the camera).
std::vector<PF_Vector3> InDocument(BoneLayer& bones, ZavoDoc& doc, std::vector<PF_Vector3> points)
{
    PF_Matrix m;
    bones.GetFullTransform(doc.CurrentFrame(), &m, &doc);
    for (PF_Vector3& p : points)
        m.Transform(p);
    return points;
}

// The final render of a layer into a fresh frame, without oversampling.
struct Picture {
    Picture() { PF_ImageOps::InitAlphaTables(); }
    void Render(Mesh3DLayer& layer, ZavoDoc* doc)
    {
        EXPECT_EQ(target.Initialize(kW, kH, 32), PF_BaseImage::kOK);
        XGraphics g;
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        ZavoRenderOptions options;
        options.antialiasing = false;
        layer.RenderMe(doc, &g, &target, nullptr, 0, &options);
    }
    bool Covered(int x, int y) const { return target.fPixels[y * target.fRowBytes + x * 4] != 0; }
    int Count() const
    {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                n += Covered(x, y);
        return n;
    }
    // Pixels covered in one picture and not in the other.
    int Differences(const Picture& other) const
    {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                n += Covered(x, y) != other.Covered(x, y);
        return n;
    }
    PF_BaseImage target;
};

// A layer outside any document with the given points, drawn as they are.
struct ReferencePicture : Picture {
    explicit ReferencePicture(const std::vector<PF_Vector3>& points)
    {
        Mesh3DLayer reference;
        AddQuad(*reference.Mesh(), points);
        PlainLook(reference);
        Render(reference, nullptr);
    }
};

}  // namespace

// Warped through a bone subset of bone 1 alone, every point follows bone 1:
// the exports write the moved points (and no normals, which do not follow),
// and the render covers the pixels of the quad moved here.
TEST(Mesh3DBones, PointsFollowTheirBoneSubset)
{
    Rig rig;
    rig.layer->AddToFlexiBoneSubset(1);
    rig.doc.SetCurFrame(1, false, kMuteHonoured);

    const std::string obj = ExportText(*rig.layer, Mesh3DLayer::kExportOBJ);
    const std::vector<PF_Vector3> exported = InDocument(*rig.bones, rig.doc, Moved(kQuad));
    ExpectPoints(OBJPoints(obj), exported);
    EXPECT_EQ(obj.find("vn "), std::string::npos) << obj;
    EXPECT_NE(obj.find("\nf 1 2 3 4\n"), std::string::npos) << obj;

    const std::string pov = ExportText(*rig.layer, Mesh3DLayer::kExportPOV);
    EXPECT_EQ(pov.find("normal_vectors"), std::string::npos) << pov;
    EXPECT_EQ(pov.find("normal_indices"), std::string::npos) << pov;
    const PF_Vector3 first = exported[0];
    const std::string expected = "<" + Fixed(first.x) + ", " + Fixed(first.y) + ", " + Fixed(first.z) + ">";
    EXPECT_NE(pov.find(expected), std::string::npos) << pov;

    Picture bent;
    bent.Render(*rig.layer, &rig.doc);
    const ReferencePicture reference(Moved(kQuad));
    EXPECT_GT(reference.Count(), 500);
    EXPECT_LE(bent.Differences(reference), 4);
}

// The subset is switched on only for the length of a draw or an export: the
// skeleton's flexible set is the one of every bone again afterwards.
TEST(Mesh3DBones, TheBoneSubsetIsClearedAfterwards)
{
    Rig rig;
    rig.layer->AddToFlexiBoneSubset(1);
    rig.doc.SetCurFrame(1, false, kMuteHonoured);
    M_Skeleton& skeleton = rig.bones->fSkeleton;
    skeleton.EnableFlexiBoneSet(nullptr, false);
    const int count = skeleton.fFlexiBoneCount, single = skeleton.fFlexiSingleBone;
    (void)ExportText(*rig.layer, Mesh3DLayer::kExportOBJ);
    EXPECT_EQ(skeleton.fFlexiBoneCount, count);
    EXPECT_EQ(skeleton.fFlexiSingleBone, single);
    Picture picture;
    picture.Render(*rig.layer, &rig.doc);
    EXPECT_EQ(skeleton.fFlexiBoneCount, count);
    EXPECT_EQ(skeleton.fFlexiSingleBone, single);
}

// Bound to bone 1 as its parent bone, the layer moves rigidly with that bone;
// bound to none, the bones leave it alone.
TEST(Mesh3DBones, AParentBoneMovesTheLayerRigidly)
{
    for (int parent : {1, -1}) {
        SCOPED_TRACE(parent);
        Rig rig;
        rig.layer->fParentBone = parent;
        rig.doc.SetCurFrame(1, false, kMuteHonoured);
        const std::vector<PF_Vector3> want = parent == 1 ? Moved(kQuad) : kQuad;
        ExpectPoints(OBJPoints(ExportText(*rig.layer, Mesh3DLayer::kExportOBJ)), InDocument(*rig.bones, rig.doc, want));
        if (parent == 1) {
            // The layer transform carries the bone, so the layer is drawn where the bone took it.
            Picture bound;
            bound.Render(*rig.layer, &rig.doc);
            EXPECT_LE(bound.Differences(ReferencePicture(want)), 4);
        }
    }
}

// At frame 0 the bones rest, even when a bone has been moved by hand, unless
// a bone tool is in use.
TEST(Mesh3DBones, FrameZeroRestsUnlessABoneToolIsInUse)
{
    for (const char* tool : {"PF_Select", "PF_ManipulateBones", "PF_OffsetBone", "PF_BoneStrength"}) {
        SCOPED_TRACE(tool);
        Rig rig;
        rig.layer->AddToFlexiBoneSubset(1);
        rig.doc.SetCurFrame(0, false, kMuteHonoured);
        rig.doc.fCurrentTool = tool;
        rig.bones->fSkeleton.Bone(1)->fPtMatrix.Translate(0.5f, 0.0f, 0.0f);
        const bool posed = std::string(tool) != "PF_Select";
        std::vector<PF_Vector3> want = kQuad;
        if (posed)
            for (PF_Vector3& p : want)
                p.x += 0.5f;
        ExpectPoints(OBJPoints(ExportText(*rig.layer, Mesh3DLayer::kExportOBJ)), InDocument(*rig.bones, rig.doc, want));
    }
}

// ---- Camera immunity ------------------------------------------------------------------------

// A quad reaching far in depth (z from -3 to 3) in front of no camera: kept
// out of the camera, its depth is scaled into the rasteriser's range and the
// whole quad shows; otherwise the depth clipping cuts it. The same holds when
// an enclosing group is the one kept out of the camera.
TEST(Mesh3DCamera, AnImmuneLayerFitsItsDepth)
{
    const std::vector<PF_Vector3> deep = {
        {-0.5f, -0.5f, -3.0f}, {0.5f, -0.5f, 3.0f}, {0.5f, 0.5f, 3.0f}, {-0.5f, 0.5f, -3.0f}};
    enum { kNone, kLayer, kGroup };
    for (int immune : {kNone, kLayer, kGroup}) {
        SCOPED_TRACE(immune);
        GroupLayer group;
        auto* layer = new Mesh3DLayer;
        group.AddLayer(layer);
        AddQuad(*layer->Mesh(), deep);
        PlainLook(*layer);
        layer->fCameraImmune = immune == kLayer;
        group.fCameraImmune = immune == kGroup;
        Picture picture;
        picture.Render(*layer, nullptr);
        if (immune == kNone)
            EXPECT_LT(picture.Count(), 50 * 50 / 2);
        else
            EXPECT_EQ(picture.Count(), 50 * 50);
    }
}

// A camera moved sideways and turned moves an ordinary layer across the
// frame; a layer kept out of the camera stays where it is without one.
TEST(Mesh3DCamera, AnImmuneLayerIgnoresTheCamera)
{
    const std::vector<PF_Vector3> flat = {
        {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    const ReferencePicture still(flat);
    ASSERT_EQ(still.Count(), 50 * 50);
    for (bool immune : {false, true}) {
        SCOPED_TRACE(immune);
        ZavoDoc doc;
        auto* layer = new Mesh3DLayer;
        AddQuad(*layer->Mesh(), flat);
        PlainLook(*layer);
        layer->fCameraImmune = immune;
        doc.AddLayer(layer);
        PF_Vector3 track = doc.fCameraTrack.GetValue(0);
        track.x += 0.4f;
        doc.fCameraTrack.SetValue(0, track);
        doc.fCameraPanTilt.SetValue(0, PF_Vector2(0.0f, 0.2f));
        doc.SetCurFrame(0, false, kMuteHonoured);
        Picture picture;
        picture.Render(*layer, &doc);
        if (immune)
            EXPECT_EQ(picture.Differences(still), 0);
        else
            EXPECT_GT(picture.Differences(still), 500);
    }
}

// The light falls from (1, 2, -1) turned with the camera: by the pan about z,
// then by the tilt about x. A toon-shaded quad whose normals point into that
// turned light shows its whole colour, normals 80 degrees or more away from it
// half. The layer is kept out of the camera, so it stays in the frame.
TEST(Mesh3DCamera, TheLightTurnsWithThePanAndTilt)
{
    const float r6 = std::sqrt(6.0f), quarter = 1.5707964f;
    const PF_Vector3 unturned(1.0f / r6, 2.0f / r6, -1.0f / r6);
    const PF_Vector3 panned(-2.0f / r6, 1.0f / r6, -1.0f / r6);       // a quarter turn about z
    const PF_Vector3 pannedTilted(-2.0f / r6, 1.0f / r6, 1.0f / r6);  // then a quarter turn about x
    const struct {
        const char* what;
        float pan, tilt;
        PF_Vector3 normal;
        int red;
    } cases[] = {
        {"at rest, into the light", 0.0f, 0.0f, unturned, 200},
        {"at rest, across it", 0.0f, 0.0f, panned, 100},
        {"panned, into the light", quarter, 0.0f, panned, 200},
        {"panned, into the light at rest", quarter, 0.0f, unturned, 100},
        {"panned and tilted, into the light", quarter, quarter, pannedTilted, 200},
        {"panned and tilted, into the light at rest", quarter, quarter, unturned, 100},
        // At 66 degrees to the light: three quarters; untilted it would lie beyond a right angle.
        {"panned and tilted, facing the viewer", quarter, quarter, PF_Vector3(0.0f, 0.0f, 1.0f), 150},
    };
    const std::vector<PF_Vector3> flat = {
        {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        auto* layer = new Mesh3DLayer;
        AddQuad(*layer->Mesh(), flat);
        PlainLook(*layer);
        layer->fCameraImmune = true;
        layer->f3DOptions.fShadingMode = 1;
        layer->Mesh()->fMaterials[1]->color = rgb_color{200, 0, 0, 255};
        for (PF_Vector3& n : layer->Mesh()->fNormals)
            n = c.normal;
        doc.AddLayer(layer);
        doc.fCameraPanTilt.SetValue(0, PF_Vector2(c.pan, c.tilt));
        doc.SetCurFrame(0, false, kMuteHonoured);
        Picture picture;
        picture.Render(*layer, &doc);
        const uint8_t* middle = picture.target.fPixels + (kH / 2) * picture.target.fRowBytes + (kW / 2) * 4;
        EXPECT_EQ(middle[0], 255);
        EXPECT_NEAR(middle[1], c.red, 1);
    }
}

// ---- The material library ----------------------------------------------------------------

namespace {

size_t CountFiles(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

// A full disk while the library is written, by the first layer of an export
// (which replaces an older library) or by a later one (which adds to it),
// leaves the library as it was and no stray file beside it.
TEST(Mesh3DLibrary, AFullDiskKeepsThePreviousLibrary)
{
    TempFolder folder;
    const std::string objPath = folder.Path("scene.obj");
    const std::string old = "newmtl Old_Library\nKd 1 1 1\n";
    Mesh3DLayer layer;
    layer.SetName("Big");
    for (int i = 0; i < 40; ++i)
        layer.Mesh()->CreateNewMaterial(("material number " + std::to_string(i)).c_str());
    for (bool first : {true, false}) {
        SCOPED_TRACE(first);
        folder.Write("scene.mtl", old);
        PF_FileStream stream;
        PF_MemStream memory;
        PF_Message message;
        if (first) {
            ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
        } else {
            memory.OpenWrite(256);
            message.Set("mtlPath", folder.Path("scene.mtl").c_str());
        }
        PF_IoStream* target = first ? static_cast<PF_IoStream*>(&stream) : &memory;
        {
            const FileSizeLimit limit(old.size() + 100);
            layer.Export(target, Mesh3DLayer::kExportOBJ, message);
        }
        if (first) {
            EXPECT_TRUE(stream.Close(nullptr));
        }
        EXPECT_EQ(folder.Read("scene.mtl"), old);
        EXPECT_EQ(CountFiles(folder.Path("")), 2u);  // the OBJ file and the library

        // With room on the disk the library is written, or added to.
        if (first) {
            ASSERT_EQ(stream.Open(objPath.c_str(), "w"), 0);
        }
        PF_Message again;
        if (!first)
            again.Set("mtlPath", folder.Path("scene.mtl").c_str());
        layer.Export(target, Mesh3DLayer::kExportOBJ, again);
        if (first) {
            EXPECT_TRUE(stream.Close(nullptr));
        }
        const std::string written = folder.Read("scene.mtl");
        EXPECT_EQ(written.rfind(first ? "newmtl Big_" : old, 0), 0u) << written;
        EXPECT_NE(written.find("newmtl Big_materialnumber39\n"), std::string::npos);
    }
}
