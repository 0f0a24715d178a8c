/*
 * Layer transforms are checked as 4x4 matrices, either entry by entry or by mapping a point and
 * looking where it lands. Most tests set channel values, put the layer or document at a frame, and
 * then ask for the layer's own transform or the full one that includes its parents. Where the
 * exact matrix is awkward to write down, a second layer or a second setting that must give the
 * same result serves as the expected value. Passing a document lets its camera take part; passing
 * null leaves the camera out.
 */
#include "zavolayer.h"

#include "bonelayer.h"
#include "layertestsupport.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "meshtestsupport.h"
#include "zavophysicsbody.h"
#include "zavophysicsworld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Maps a point on the plane z = 0. Matrices are stored column by column, so the translation sits
// in entries 12 to 14. There is no division by w, so use it only on transforms without the camera
// projection.
PF_Vector3 Map(const PF_Matrix& m, float x, float y)
{
    return PF_Vector3(m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13],
                      m.m[2] * x + m.m[6] * y + m.m[14]);
}

void ExpectMatrix(const PF_Matrix& m, const float (&expected)[16])
{
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The tolerance is absolute up to 1 and relative above it: an expected 458 allows about
        // 0.0009, which a float can still meet.
        EXPECT_NEAR(m.m[i], expected[i], 2e-6 * std::max(1.0f, std::fabs(expected[i])));
    }
}

// The camera projection the document's default camera gives: focal length f
// for the view angle, near plane 0.1, far plane 10000, then the move of the
// eye from z = 3.7320509 to the origin.
void ExpectCamera(const PF_Matrix& m, float f)
{
    const float d = 3.7320509f;
    // With the planes at 0.1 and 10000, 10000.1 / 9999.9 gives 1.0000200 and 2 * 0.1 * 10000 /
    // 9999.9 gives 0.2000020. The -1 in entry 11 is the mark of the projection: a transform
    // without the camera has 0 there, and other tests use that as a quick check.
    const float expected[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1.0000200f, -1, 0, 0, -1.0000200f * d + 0.2000020f, d};
    ExpectMatrix(m, expected);
}

}  // namespace

TEST(ZavoLayerTransform, DefaultLayerWithoutDocumentIsTheIdentity)
{
    TestLayer layer;
    PF_Matrix m;
    // A stray value put in beforehand shows that the call fills the whole matrix and does not
    // build on what the caller left in it.
    m.m[3] = 9.0f;
    layer.GetLayerTransform(0, &m, nullptr);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(m, identity);
}

TEST(ZavoLayerTransform, CameraProjectionAndItsZoomLimits)
{
    // The field of view fits 60 degrees divided by the zoom, and the tangent takes half of it.
    // Zoom 0.2 would give 300 degrees and is held at 160, so the half angle is 80 degrees; zoom
    // 1000 would give 0.06 and is held at 0.25.
    const struct {
        float zoom;
        float f;
    } kCases[] = {
        {1.0f, 1.0f / std::tan(0.5235988f)},   // 60 degrees
        {2.0f, 1.0f / std::tan(0.2617994f)},   // 30 degrees
        {0.2f, 1.0f / std::tan(1.3962634f)},   // held at 160 degrees
        {1000.0f, 1.0f / std::tan(0.0021816616f)},  // below a quarter degree
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.zoom);
        ZavoDoc doc;
        auto* layer = new TestLayer;
        doc.AddLayer(layer);
        doc.fCameraZoom.SetValue(0, c.zoom);
        PF_Matrix m;
        layer->GetLayerTransform(0, &m, &doc);
        ExpectCamera(m, c.f);
    }
}

TEST(ZavoLayerTransform, CameraActsOnlyOnTopLevelLayersThatAreNotImmune)
{
    ZavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* child = new TestLayer;
    group->AddLayer(child);
    // The child's own transform has no camera, because it is relative to the group. The full
    // transform picks the camera up through the top-level group.
    PF_Matrix own;
    child->GetLayerTransform(0, &own, &doc);
    EXPECT_FLOAT_EQ(own.m[11], 0.0f);
    PF_Matrix full;
    child->GetFullTransform(0, &full, &doc);
    ExpectCamera(full, 3.7320508f);  // a new document's zoom 2: a 30 degree field
    // The child's immunity alone takes the camera out of its full transform, although the group
    // above it is not immune yet.
    child->fCameraImmune = true;
    child->GetFullTransform(0, &full, &doc);
    EXPECT_FLOAT_EQ(full.m[11], 0.0f);
    group->fCameraImmune = true;
    group->GetLayerTransform(0, &own, &doc);
    EXPECT_FLOAT_EQ(own.m[11], 0.0f);
}

// The origin is at (1, 0), so each case works on the point's offset from there. The quarter turn
// takes (2, 0), offset (1, 0), to offset (0, 1), which is (1, 1). The y shear takes (3, 0) to y =
// 0.5 * 2 = 1; measured from zero it would be 1.5.
TEST(ZavoLayerTransform, PivotRotationFlipsAndShearAct)
{
    const struct {
        const char* what;
        float rz;
        bool flipH;
        bool flipV;
        PF_Vector3 shear;
        float px, py;
        float x, y;
    } kCases[] = {
        {"quarter turn about the origin", 1.5707964f, false, false, {}, 2, 0, 1, 1},
        {"horizontal flip", 0.0f, true, false, {}, 2, 0, 0, 0},
        {"vertical flip", 0.0f, false, true, {}, 2, 1, 2, -1},
        {"x gains shear x times y", 0.0f, false, false, {0.5f, 0.0f, 0.0f}, 2, 2, 3, 2},
        {"y gains shear y times x", 0.0f, false, false, {0.0f, 0.5f, 0.0f}, 3, 0, 3, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TestLayer layer;
        layer.fOrigin = PF_Vector2(1.0f, 0.0f);
        layer.fRotationZ.SetValue(0, c.rz);
        layer.fFlipH.SetValue(0, c.flipH);
        layer.fFlipV.SetValue(0, c.flipV);
        layer.fShear.SetValue(0, c.shear);
        layer.SetCurFrame(0, false, kMuteHonoured);
        PF_Matrix m;
        layer.GetLayerTransform(0, &m, nullptr);
        const PF_Vector3 p = Map(m, c.px, c.py);
        EXPECT_NEAR(p.x, c.x, 1e-6);
        EXPECT_NEAR(p.y, c.y, 1e-6);
    }
}

TEST(ZavoLayerTransform, OtherFramesAreEvaluatedAndPutBack)
{
    TestLayer layer;
    layer.fTranslation.SetValue(10, PF_Vector3(4.0f, 0.0f, 0.0f));
    layer.SetCurFrame(0, false, kMuteHonoured);
    PF_Matrix m;
    // The layer stands at frame 0 and is asked about frame 10. The answer uses the key at 10, yet
    // the channel's value and current frame must read as before, since other code relies on them
    // for the frame being shown.
    layer.GetLayerTransform(10, &m, nullptr);
    EXPECT_FLOAT_EQ(m.m[12], 4.0f);
    EXPECT_FLOAT_EQ(layer.fTranslation.value.x, 0.0f);
    EXPECT_EQ(layer.fTranslation.fCurFrame, 0);
}

TEST(ZavoLayerTransform, FacingTheCameraTurnsAboutY)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    layer->fFaceCamera = true;
    layer->fFaceCameraMode = FC_CAMERA_Y;
    // Seen from the layer at zero, the camera is at x = 1, z = 1, so facing it means a turn about
    // y of atan2(1, 1), or 45 degrees.
    doc.fCameraTrack.SetValue(0, PF_Vector3(1.0f, 0.0f, 1.0f));
    doc.SetCurFrame(0, false, kMuteHonoured);
    PF_Matrix faced;
    layer->GetLayerTransform(0, &faced, &doc);
    // Facing is switched off before the same angle is set by hand, or the second matrix would not
    // come from the rotation channel. Both matrices include the same camera, so they can be
    // compared whole.
    layer->fFaceCamera = false;
    layer->fRotationY.SetValue(0, std::atan2(1.0f, 1.0f));
    layer->SetCurFrame(0, false, kMuteHonoured);
    PF_Matrix turned;
    layer->GetLayerTransform(0, &turned, &doc);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(faced.m[i], turned.m[i], 1e-6) << i;
}

// On a closed curve only the fractional part counts: 1.25 lands where 0.25 does, and -0.25 where
// 0.75 does. The open curve is a control that uses the same position twice.
TEST(ZavoLayerTransform, ClosedCurvesWrapTheFollowingPosition)
{
    const struct {
        bool closed;
        float following;
        float same;
    } kCases[] = {{true, 1.25f, 0.25f}, {true, -0.25f, 0.75f}, {false, 0.6f, 0.6f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.following);
        ZavoDoc doc;
        auto* path = new MeshLayer;
        doc.AddLayer(path);
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
            AddTestPoint(path->fMesh, x, y);
        AddTestCurve(path->fMesh, {0, 1, 2, 3}, c.closed);
        auto* rider = new TestLayer;
        doc.AddLayer(rider);
        rider->fFollowingLayer = path;
        rider->fFollowCurve = 0;
        PF_Matrix wrapped, direct;
        rider->fFollowing.SetValue(0, c.following);
        rider->SetCurFrame(0, false, kMuteHonoured);
        rider->GetLayerTransform(0, &wrapped, nullptr);
        rider->fFollowing.SetValue(0, c.same);
        rider->SetCurFrame(0, false, kMuteHonoured);
        rider->GetLayerTransform(0, &direct, nullptr);
        EXPECT_NEAR(wrapped.m[12], direct.m[12], 1e-5);
        EXPECT_NEAR(wrapped.m[13], direct.m[13], 1e-5);
        // Without this, a layer that ignored the curve would stay at zero in both matrices and
        // pass the two comparisons.
        EXPECT_GT(std::fabs(direct.m[12]) + std::fabs(direct.m[13]), 0.1f);
    }
}

TEST(ZavoLayerTransform, ParentBoneCarriesTheLayerFromFrameOne)
{
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    doc.AddLayer(bones);
    M_Bone* bone = AddTestBone(bones->fSkeleton, "B", -1);
    bone->fPtMatrix.m[12] = 2.0f;
    auto* layer = new TestLayer;
    bones->AddLayer(layer);
    PF_Matrix m;
    layer->fParentBone = 0;
    // The document argument is null here and below, yet the tool set on the document changes the
    // result, so the layer must reach the document by another way than the argument.
    layer->GetLayerTransform(1, &m, nullptr);
    EXPECT_FLOAT_EQ(m.m[12], 2.0f);
    // Frame 0 leaves the bone out, so the layer shows its unbound place. The bone manipulation
    // tool is the exception: with it current, the bone acts on frame 0 too.
    layer->GetLayerTransform(0, &m, nullptr);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
    doc.fCurrentTool = "PF_ManipulateBones";
    layer->GetLayerTransform(0, &m, nullptr);
    EXPECT_FLOAT_EQ(m.m[12], 2.0f);
    // The skeleton has a single bone, index 0. An index past the end counts as no bone, even on
    // frame 1 where a bone would act.
    layer->fParentBone = 1;  // past the skeleton
    layer->GetLayerTransform(1, &m, nullptr);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
}

TEST(ZavoLayerTransform, PhysicsMovesTheLayerAndOnlyTheEvaluationRecordsKeys)
{
    // The world is declared before the group, so it is destroyed after it and outlives the layer
    // that points to one of its bodies. Zero gravity leaves the body where the test puts it.
    ZavoPhysicsWorld world(PF_Vector2(0.0f, 0.0f));
    GroupLayer group;
    group.fEnablePhysics.SetValue(0, false);
    // Physics starts at frame 5, so a transform asked for at frame 8 starts from the layer's
    // placing at frame 4, the last frame before the simulation.
    group.fEnablePhysics.SetValue(5, true);
    auto* layer = new TestLayer;
    group.AddLayer(layer);
    layer->fTranslation.SetValue(4, PF_Vector3(1.0f, 0.0f, 0.5f));
    ZavoPhysicsBody* body = world.CreateBody(PF_Vector2(5.0f, 0.0f), 0.0f, false);
    const PF_Vector2 square[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    body->AddPolygon(square, 4, 1.0f, 0.3f, 0.5f);
    layer->fPhysicsBody = body;
    layer->fBodyStartPosition = PF_Vector2(5.0f, 0.0f);
    // The body has moved one layer unit up since it was made.
    ASSERT_TRUE(body->SetTransform(PF_Vector2(5.0f, 5.0f), 0.0f));
    PF_Matrix m;
    layer->GetLayerTransform(8, &m, nullptr);
    const PF_Vector3 at = Map(m, 0.0f, 0.0f);
    EXPECT_NEAR(at.x, 1.0f, 1e-6);  // the translation of frame 4, before the simulation
    EXPECT_NEAR(at.y, 1.0f, 1e-6);
    // The transform is a read (renders and the canvas ask for any frame); the
    // evaluation of the simulated frame records.
    EXPECT_FALSE(layer->fTranslation.HasKey(8));
    EXPECT_FALSE(layer->fRotationZ.HasKey(8));
    // The recorded key holds the simulated x and y, while z keeps the 0.5 of the earlier key
    // because the simulation is flat.
    layer->RecordPhysicsKeys(8);
    EXPECT_TRUE(layer->fTranslation.HasKey(8));
    EXPECT_VEC3(layer->fTranslation.GetValue(8), 1.0f, 1.0f, 0.5f);
    EXPECT_NEAR(layer->fRotationZ.GetValue(8), 0.0f, 1e-6);
}

// Inside a group the image-plane modes add the group's own tilt of the layer's
// z axis to the camera's pan and tilt; an untilted group adds nothing.
TEST(ZavoLayerTransform, ImagePlaneModesInsideAGroup)
{
    const struct {
        int mode;
        float rx, ry;
    } kCases[] = {{FC_PLANE_X, 0.2f, 0.0f}, {FC_PLANE_Y, 0.0f, -0.3f}, {FC_PLANE_FREE, 0.2f, -0.3f}, {FC_PLANE_Z, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        ZavoDoc doc;
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        auto* layer = new TestLayer;
        group->AddLayer(layer);
        // The camera's two angles, 0.2 and -0.3, become turns about x and y. Each mode takes the
        // angles of its own axes: the free mode takes both and the z mode neither.
        doc.fCameraPanTilt.SetValue(0, PF_Vector2(0.2f, -0.3f));
        doc.SetCurFrame(0, false, kMuteHonoured);
        layer->fFaceCamera = true;
        layer->fFaceCameraMode = c.mode;
        PF_Matrix faced;
        layer->GetLayerTransform(0, &faced, &doc);
        TestLayer turned;
        turned.fRotationX.SetValue(0, c.rx);
        turned.fRotationY.SetValue(0, c.ry);
        turned.SetCurFrame(0, false, kMuteHonoured);
        PF_Matrix expected;
        // No document is needed for the expected matrix: the layer under test sits inside a group,
        // so its own transform holds no camera projection either.
        turned.GetLayerTransform(0, &expected, nullptr);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(faced.m[i], expected.m[i], 1e-6) << i;
    }
}

// Moving the origin keeps the layer where it stands at the frame it shows:
// a layer shifted in time is corrected with its own frame's rotation.
TEST(ZavoLayerTransform, AnOriginMovedOnAShiftedLayerLeavesItInPlace)
{
    ZavoDoc doc;
    auto* layer = new TestLayer;
    doc.AddLayer(layer);
    layer->fRotationZ.SetValue(0, 0.0f);
    layer->fRotationZ.SetValue(20, 1.5707964f);
    // Linear keys make the angle follow the frame evenly. The layer shows its frame 15, where it
    // is 67.5 degrees; at the document's frame 10 it would be 45, and a correction worked out with
    // that angle would shift the layer.
    for (int key : {0, 20})
        layer->fRotationZ.SetKeyInterp(key, INTERP_LINEAR, 0.0f, 0.0f);
    layer->SetTimingOffset(5);
    doc.SetCurFrame(10, false, kMuteHonoured);
    ASSERT_EQ(layer->CurFrame(), 15);
    PF_Matrix m;
    layer->GetFullTransform(10, &m, nullptr);
    const PF_Vector3 before = Map(m, 1.0f, 1.0f);
    layer->SetOriginWithTransformCorrection(PF_Vector2(2.0f, 0.0f));
    // The layer is evaluated again with the document's frame, 10, so that the second matrix uses
    // the new origin and the corrected channels before the same point is compared.
    layer->SetCurFrame(10, false, kMuteHonoured);
    layer->GetFullTransform(10, &m, nullptr);
    const PF_Vector3 after = Map(m, 1.0f, 1.0f);
    EXPECT_NEAR(after.x, before.x, 1e-5);
    EXPECT_NEAR(after.y, before.y, 1e-5);
}
