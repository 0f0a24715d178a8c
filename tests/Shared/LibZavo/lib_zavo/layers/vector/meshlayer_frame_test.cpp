#include "meshlayer.h"

#include "bonelayer.h"
#include "meshlayertestsupport.h"
#include "ss_soft.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A bone layer with one bone (at the origin, pointing up) that from frame 1
// on is moved by `shift` and, when asked, mirrored across its own axis (x
// becomes -x), holding a vector layer of three points: flexibly bound, bound
// to the bone, unbound.
struct RiggedDocument {
    explicit RiggedDocument(PF_Vector2 shift, bool mirror = false)
    {
        bones = new BoneLayer;
        M_Bone* bone = bones->fSkeleton.AddBone(0);
        bone->fAnimPos.SetValue(1, shift);
        bone->fFlipV.SetValue(1, mirror);
        layer = new MeshLayer;
        AddTestPoint(layer->fMesh, 0.0f, 0.0f);
        AddTestPoint(layer->fMesh, 1.0f, 0.0f);
        AddTestPoint(layer->fMesh, 0.0f, 1.0f);
        AddTestCurve(layer->fMesh, {0, 1, 2}, false);
        layer->fMesh.fPoints[1]->fParent = 0;
        layer->fMesh.fPoints[2]->fParent = -1;
        doc.AddLayer(bones);
        bones->AddLayer(layer);
    }
    PF_Vector2 Pos(int i) const { return layer->fMesh.fPoints[i]->fPos; }

    ZavoDoc doc;
    BoneLayer* bones;
    MeshLayer* layer;
};

// Two vector layers at the top of a document, one following a curve of the other.
struct FollowingDocument {
    FollowingDocument()
    {
        path = new MeshLayer;
        AddTestPoint(path->fMesh, -1.0f, 0.0f);
        AddTestPoint(path->fMesh, 1.0f, 0.0f);
        AddTestCurve(path->fMesh, {0, 1}, false);
        rider = new MeshLayer;
        AddTestPoint(rider->fMesh, -0.25f, 0.1f);
        AddTestPoint(rider->fMesh, 0.25f, -0.1f);
        AddTestPoint(rider->fMesh, 0.0f, 0.0f);
        doc.AddLayer(path);
        doc.AddLayer(rider);
        rider->fFollowingLayer = path;
        rider->fFollowingCurve = path->fMesh.fCurves[0];
        rider->fFollowCurve = 0;
        rider->fFollowBending = true;
    }
    PF_Vector2 Pos(int i) const { return rider->fMesh.fPoints[i]->fPos; }

    ZavoDoc doc;
    MeshLayer* path;
    MeshLayer* rider;
};

// A triangle layer whose second corner moves from (1, 0) at frame 0 to (2, 0) at
// frame 1, and a layer with one point inside it that it distorts.
struct DistortionDocument {
    DistortionDocument()
    {
        warp = new MeshLayer;
        AddTestPoint(warp->fMesh, 0.0f, 0.0f);
        AddTestPoint(warp->fMesh, 1.0f, 0.0f);
        AddTestPoint(warp->fMesh, 0.0f, 1.0f);
        AddTestCurve(warp->fMesh, {0, 1, 2}, true);
        AddTestShape(warp->fMesh, {{0, 0}, {0, 1}, {0, 2}});
        warp->fMesh.fPoints[1]->fAnimPos.SetValue(1, PF_Vector2(2.0f, 0.0f));
        rider = new MeshLayer;
        AddTestPoint(rider->fMesh, 0.25f, 0.25f);
        doc.AddLayer(warp);
        doc.AddLayer(rider);
        rider->fDistortionMeshLayer = warp;
    }

    ZavoDoc doc;
    MeshLayer* warp;
    MeshLayer* rider;
};

// The softening effect of the first shape.
SS_Soft& SoftEffect(MeshLayer& layer)
{
    return *static_cast<SS_Soft*>(layer.fMesh.Shape(0)->fMyStyle.fFillStyle);
}

}  // namespace

TEST(MeshLayerFrame, FrameZeroIsTheRestPose)
{
    RiggedDocument rig(PF_Vector2(1.0f, 0.5f));
    rig.layer->fMesh.fPoints[0]->fAnimPos.SetValue(5, PF_Vector2(3.0f, 3.0f));
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_POS(rig.Pos(0), 0.0f, 0.0f);
    EXPECT_POS(rig.Pos(1), 1.0f, 0.0f);
    EXPECT_POS(rig.Pos(2), 0.0f, 1.0f);
}

TEST(MeshLayerFrame, BonesMoveBoundPointsOnly)
{
    RiggedDocument rig(PF_Vector2(1.0f, 0.5f));
    rig.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_POS(rig.Pos(0), 1.0f, 0.5f);  // flexible: the one bone's matrix
    EXPECT_POS(rig.Pos(1), 2.0f, 0.5f);  // rigid
    EXPECT_POS(rig.Pos(2), 0.0f, 1.0f);  // unbound
}

// A smart-bone action that pushes every point puts it where a key on the main
// timeline would, bound, flexibly bound or unbound, before the bones move it.
TEST(MeshLayerFrame, SmartBoneActionsPushThePointsBeforeTheBones)
{
    const PF_Vector2 push(0.25f, -0.125f);
    constexpr float kTurned = 0.5f;
    RiggedDocument smart(PF_Vector2(1.0f, 0.5f));
    M_Bone* bone = smart.bones->fSkeleton.Bone(0);
    bone->fName = "B1";
    smart.bones->ActivatePose("B1", true);
    bone->fAnimAngle.SetValue(1, kTurned);
    for (int i = 0; i < 3; ++i) {
        AnimVec2& motion = smart.layer->fMesh.fPoints[i]->fAnimPos;
        motion.SetValue(1, motion.GetValue(0) + push);
    }
    smart.bones->ActivatePose(nullptr, false);
    bone->fAnimAngle.SetValue(2, kTurned);  // the whole action at frame 2

    RiggedDocument keyed(PF_Vector2(1.0f, 0.5f));
    keyed.bones->fSkeleton.Bone(0)->fAnimAngle.SetValue(2, kTurned);
    for (int i = 0; i < 3; ++i) {
        AnimVec2& motion = keyed.layer->fMesh.fPoints[i]->fAnimPos;
        motion.SetValue(2, motion.GetValue(0) + push);
    }

    smart.doc.SetCurFrame(2, false, kMuteHonoured);
    keyed.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_POS(smart.Pos(2), 0.25f, 0.875f);  // unbound: the push alone
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_POS(smart.Pos(i), keyed.Pos(i).x, keyed.Pos(i).y);
    }
}

// A drawing change made by a smart-bone action of bone B1 shows as the same
// change keyed on the main timeline does: the action is keyed at its frame 1,
// the bone turned all the way at frame 2, and both documents are compared
// there by what they draw.
TEST(MeshLayerFrame, SmartBoneActionsChangeWhatIsDrawnAsKeysDo)
{
    using Change = std::function<void(MeshLayer&, int frame)>;
    using Drawn = std::function<std::vector<float>(MeshLayer&)>;
    struct Case {
        const char* channel;
        Change change;
        Drawn drawn;
    };
    const Drawn order = [](MeshLayer& l) {
        return std::vector<float>{float(l.fMesh.Shape(0)->ShapeID()), float(l.fMesh.Shape(1)->ShapeID())};
    };
    const Drawn bounds = [](MeshLayer& l) {
        const PF_BBox box = l.Bounds(2, false);
        return std::vector<float>{box.fMin.x, box.fMin.y, box.fMax.x, box.fMax.y};
    };
    const Drawn outline = [](MeshLayer& l) {
        std::vector<float> controls;
        for (int segment = 0; segment < 4; ++segment) {
            PF_Vector2 c[4];
            l.fMesh.fCurves[0]->GetControlPoints(segment, c, false, true);
            for (const PF_Vector2& v : c)
                controls.insert(controls.end(), {v.x, v.y});
        }
        return controls;
    };
    const Case cases[] = {
        {"curvature", [](MeshLayer& l, int frame) { l.fMesh.fCurves[0]->Curvature(1)->SetValue(frame, 0.9f); },
         outline},
        {"shape effect",
         [](MeshLayer& l, int frame) { SoftEffect(l).fBlurRadius.SetValue(frame, 0.125f); },
         [](MeshLayer& l) { return std::vector<float>{SoftEffect(l).Padding()}; }},
        {"shape order",
         [](MeshLayer& l, int frame) {
             const std::string raised = std::to_string(l.fMesh.Shape(1)->ShapeID()) + "|" +
                                        std::to_string(l.fMesh.Shape(0)->ShapeID());
             l.fMesh.fShapeOrder.SetValue(frame, raised.c_str());
         },
         order},
        {"line width, in the bounds a picture of the layer is cut to",
         [](MeshLayer& l, int frame) {
             for (int i = 0; i < l.fMesh.CountPoints(); ++i)
                 l.fMesh.fPoints[i]->fWidth.SetValue(frame, 4.0f);
         },
         bounds},
    };
    constexpr float kTurned = 0.5f;
    struct Drawing {
        Drawing()
        {
            bones = new BoneLayer;
            bone = bones->fSkeleton.AddBone(0);
            bone->fName = "B1";
            layer = new MeshLayer;
            AddTestSquare(layer->fMesh);
            AddTestSquare(layer->fMesh);
            for (int s = 0; s < 2; ++s)
                layer->fMesh.Shape(s)->fMyStyle.fLineWidth = 0.25f;
            layer->fMesh.Shape(0)->fMyStyle.fFillStyle = new SS_Soft;
            layer->fMesh.SetAnimatedShapeOrder(true);
            doc.AddLayer(bones);
            bones->AddLayer(layer);
        }
        ZavoDoc doc;
        BoneLayer* bones;
        M_Bone* bone;
        MeshLayer* layer;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        Drawing smart;
        smart.bones->ActivatePose("B1", true);
        smart.bone->fAnimAngle.SetValue(1, kTurned);
        c.change(*smart.layer, 1);
        smart.bones->ActivatePose(nullptr, false);
        smart.bone->fAnimAngle.SetValue(2, kTurned);

        Drawing keyed;
        keyed.bone->fAnimAngle.SetValue(2, kTurned);
        c.change(*keyed.layer, 2);

        smart.doc.SetCurFrame(2, false, kMuteHonoured);
        keyed.doc.SetCurFrame(2, false, kMuteHonoured);
        EXPECT_TRUE(smart.layer->fSmartBonesActive);
        const std::vector<float> want = c.drawn(*keyed.layer);
        const std::vector<float> got = c.drawn(*smart.layer);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
        Drawing unchanged;
        unchanged.bone->fAnimAngle.SetValue(2, kTurned);
        unchanged.doc.SetCurFrame(2, false, kMuteHonoured);
        EXPECT_NE(c.drawn(*unchanged.layer), want);  // the change shows at all
    }
}

TEST(MeshLayerFrame, NoPointBindingWhenTheLayerHasABoneOrIsLathed)
{
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        RiggedDocument rig(PF_Vector2(1.0f, 0.5f));
        if (variant == 0)
            rig.layer->fParentBone = 0;
        else
            rig.layer->f3DMode = 2;
        rig.doc.SetCurFrame(1, false, kMuteHonoured);
        EXPECT_POS(rig.Pos(1), 1.0f, 0.0f);
    }
}

TEST(MeshLayerFrame, AMirroringBoneFlipsTheHandleOffsets)
{
    RiggedDocument rig(PF_Vector2(0.0f, 0.0f), true);
    M_Curve& curve = *rig.layer->fMesh.fCurves[0];
    curve.SetOffset(1, 0.3f, 0, false);
    curve.SetOffset(1, -0.2f, 0, true);
    rig.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_POS(rig.Pos(1), -1.0f, 0.0f);
    // Point 1 is the second point of the curve: its offset pair is 2 and 3.
    EXPECT_FLOAT_EQ(curve.fOffsets[2]->value + curve.fOffsets[3]->value, -(0.3f - 0.2f));
}

TEST(MeshLayerFrame, PreviewModeBindsEveryPointFlexibly)
{
    RiggedDocument rig(PF_Vector2(1.0f, 0.5f));
    ZavoGlobals::FBXPreviewMode = true;
    rig.doc.SetCurFrame(1, false, kMuteHonoured);
    ZavoGlobals::FBXPreviewMode = false;
    EXPECT_POS(rig.Pos(2), 1.0f, 1.5f);
}

TEST(MeshLayerFrame, BoneWarpAtFrameZeroOnlyWithABoneTool)
{
    RiggedDocument rig(PF_Vector2(1.0f, 0.5f));
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    // A bone tool moving the bone at frame 0 leaves this pose behind.
    rig.bones->fSkeleton.Bone(0)->fPtMatrix.Translate(1.0f, 0.5f, 0.0f);
    rig.layer->fMesh.fPoints[1]->fTempPos = PF_Vector2(9.0f, 9.0f);
    EXPECT_FALSE(rig.layer->ApplyBoneWarp(&rig.doc, false));
    EXPECT_POS(rig.layer->fMesh.fPoints[1]->fTempPos, 9.0f, 9.0f);
    rig.doc.fCurrentTool = "PF_OffsetBone";
    EXPECT_TRUE(rig.layer->ApplyBoneWarp(&rig.doc, false));
    EXPECT_POS(rig.Pos(1), 2.0f, 0.5f);
    EXPECT_POS(rig.layer->fMesh.fPoints[1]->fTempPos, 1.0f, 0.0f);
    rig.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_FALSE(rig.layer->ApplyBoneWarp(&rig.doc, false));
}

TEST(MeshLayerFrame, RiggingResetAndBoneDeletion)
{
    RiggedDocument rig(PF_Vector2(1.0f, 0.5f));
    rig.bones->fSkeleton.AddBone(0)->fParent = 0;
    rig.layer->fMesh.fPoints[0]->fParent = 1;
    rig.layer->DeleteParentBone(0);
    EXPECT_EQ(rig.layer->fMesh.fPoints[0]->fParent, 0);
    EXPECT_EQ(rig.layer->fMesh.fPoints[1]->fParent, -1);
    EXPECT_EQ(rig.layer->fMesh.fPoints[2]->fParent, -1);
    rig.layer->AddToFlexiBoneSubset(1);
    rig.layer->ResetAllRigging();
    EXPECT_EQ(rig.layer->FlexiBoneCount(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.layer->fMesh.fPoints[i]->fParent, -2);
}

TEST(MeshLayerFrame, Bounds)
{
    MeshLayer empty;
    const PF_BBox none = empty.Bounds(0, false);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FLOAT_EQ(none.fMin.x, 1000000.0f);

    MeshLayer layer;
    AddTestSquare(layer.fMesh);
    layer.fMesh.fShapes[0]->fMyStyle.fLineWidth = 0.1f;
    layer.fMesh.fPoints[0]->fWidth.SetValue(0, 2.0f);
    layer.fMesh.fPoints[2]->fHidden = true;
    const PF_BBox box = layer.Bounds(0, false);
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_FLOAT_EQ(box.fMin.x, -0.7f);
    EXPECT_FLOAT_EQ(box.fMax.y, 0.7f);
    EXPECT_FLOAT_EQ(box.fMax.x, 0.7f);  // the hidden corner's twin still spans x
    EXPECT_FLOAT_EQ(box.fMin.z, 0.0f);
    // At another frame the undeformed animated positions count.
    layer.fMesh.fPoints[1]->fPos = PF_Vector2(5.0f, 0.0f);
    EXPECT_FLOAT_EQ(layer.Bounds(3, false).fMax.x, 0.7f);
    EXPECT_FLOAT_EQ(layer.Bounds(0, false).fMax.x, 5.2f);
}

TEST(MeshLayerBend, PointsLieAlongTheFollowedCurve)
{
    FollowingDocument d;
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    ASSERT_TRUE(d.rider->fBendingWithCurve);
    EXPECT_FLOAT_EQ(d.rider->fBendSlack, 0.75f);
    EXPECT_FLOAT_EQ(d.rider->fBendLengthRatio, 0.25f);
    EXPECT_NEAR(d.Pos(0).x, -1.0f, 1e-5f);
    EXPECT_NEAR(d.Pos(0).y, 0.1f, 1e-5f);
    EXPECT_NEAR(d.Pos(1).x, -0.5f, 1e-5f);
    EXPECT_NEAR(d.Pos(1).y, -0.1f, 1e-5f);
    EXPECT_NEAR(d.Pos(2).y, 0.0f, 1e-5f);  // the vertical middle lands on the curve
    d.rider->fFollowing.SetValue(2, 1.0f);
    d.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_NEAR(d.Pos(0).x, 0.5f, 1e-5f);
}

TEST(MeshLayerBend, WiderThanTheCurveIsSqueezedOntoIt)
{
    FollowingDocument d;
    d.rider->fMesh.fPoints[1]->fAnimPos.SetValue(0, PF_Vector2(3.75f, -0.1f));
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(d.rider->fBendLengthRatio, 1.0f);
    EXPECT_FLOAT_EQ(d.rider->fBendSlack, 0.0f);
    EXPECT_NEAR(d.Pos(1).x, 1.0f, 1e-4f);
}

// Points that all share one x used to divide by a zero width.
TEST(MeshLayerBend, ZeroWidthStaysFinite)
{
    FollowingDocument d;
    for (int i = 0; i < 3; ++i)
        d.rider->fMesh.fPoints[i]->fAnimPos.SetValue(0, PF_Vector2(0.0f, 0.1f * static_cast<float>(i)));
    d.rider->fFollowing.SetValue(0, 0.5f);
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    ASSERT_TRUE(d.rider->fBendingWithCurve);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(d.Pos(i).x) && std::isfinite(d.Pos(i).y)) << i;
        EXPECT_NEAR(d.Pos(i).x, 0.0f, 1e-5f);  // t = following x slack = 0.5: the curve's middle
    }
}

// The bounds of each preparation are those of its own frame, so a render copy
// bends like the open document.
TEST(MeshLayerBend, BoundsAreThoseOfTheFrame)
{
    FollowingDocument d;
    d.rider->fMesh.fPoints[0]->fAnimPos.SetValue(1, PF_Vector2(-0.25f, 0.1f));
    d.rider->fMesh.fPoints[0]->fAnimPos.SetValue(2, PF_Vector2(-0.75f, 0.1f));
    d.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(d.rider->fBendWidth, 1.0f);
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(d.rider->fBendWidth, 0.5f);
    FollowingDocument copy;
    copy.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_POS(copy.Pos(0), d.Pos(0).x, d.Pos(0).y);
}

TEST(MeshLayerBend, ClosedCurvesWrap)
{
    FollowingDocument d;
    d.path->fMesh.fCurves[0]->fClosed = true;
    d.rider->fFollowing.SetValue(0, 0.9f);
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_FLOAT_EQ(d.rider->fBendSlack, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(d.Pos(i).x)) << i;
}

TEST(MeshLayerDistortion, ATriangleCarriesThePoint)
{
    DistortionDocument d;
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.5f, 0.25f);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPreDistortionPos, 0.25f, 0.25f);
    EXPECT_TRUE(d.warp->fUsedAsDistortionMesh);
    ASSERT_EQ(d.warp->fDistortedLayers.size(), 1u);
    d.doc.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.25f, 0.25f);
}

// The rider is evaluated before the mesh: it brings the mesh to the frame
// first, and is distorted once.
TEST(MeshLayerDistortion, AMeshAtAnotherFrameIsEvaluatedFirst)
{
    DistortionDocument d;
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    d.rider->fMesh.fPoints[0]->fAnimPos.SetValue(2, PF_Vector2(0.25f, 0.25f));
    d.warp->fMesh.fPoints[1]->fAnimPos.SetValue(2, PF_Vector2(3.0f, 0.0f));
    d.doc.SetCurFrame(2, false, kMuteHonoured);
    // The mesh goes back to frame 1; the rider alone is evaluated at the document's frame 2.
    d.warp->SetCurFrame(1, false, kMuteHonoured);
    d.rider->SetCurFrame(2, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.75f, 0.25f);
}

// A chain of distortion layers that loops without reaching the layer distorts nothing.
TEST(MeshLayerDistortion, LoopsEndAndDistortNothing)
{
    DistortionDocument d;
    auto* other = new MeshLayer;
    d.doc.AddLayer(other);
    d.warp->fDistortionMeshLayer = other;
    other->fDistortionMeshLayer = d.warp;
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.25f, 0.25f);
    // Two meshes that distort each other never evaluate one another.
    other->fDistortionMeshLayer = d.rider;
    d.rider->fDistortionMeshLayer = other;
    d.warp->fDistortionMeshLayer = nullptr;
    d.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.25f, 0.25f);
}

TEST(MeshLayerDistortion, GoneLayersLeaveTheList)
{
    DistortionDocument d;
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    ASSERT_EQ(d.warp->fDistortedLayers.size(), 1u);
    delete d.doc.Root()->RemoveLayer(1);
    d.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_TRUE(d.warp->fDistortedLayers.empty());
}

// A distorting layer taken out of the document (deleted, or kept only by the
// undo history) distorts nothing from the next frame on.
TEST(MeshLayerDistortion, ALayerOutsideTheDocumentDistortsNothing)
{
    DistortionDocument d;
    d.doc.SetCurFrame(1, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.5f, 0.25f);
    ASSERT_TRUE(d.doc.Root()->RemoveLayer(d.warp, true));
    const std::unique_ptr<MeshLayer> removed(d.warp);
    d.doc.SetCurFrame(2, false, kMuteHonoured);
    EXPECT_POS(d.rider->fMesh.fPoints[0]->fPos, 0.25f, 0.25f);
    EXPECT_EQ(d.rider->fDistortionMeshLayer, nullptr);
}

// A document just read from its saved form: the quad of the distorting layer
// is stretched to twice its width at frame 5, so every inside point of the
// distorted layer doubles its x there (a stretch the quad map reproduces
// exactly) and the outside point keeps its place. The first visit to the frame
// must already show it, and agree with a visit from the frame before. Both
// layer orders: the mesh evaluated before the layer it distorts, and after.
TEST(MeshLayerDistortion, AFreshlyOpenedDocumentIsDistortedOnTheFirstVisit)
{
    const PF_Vector2 points[] = {{0.25f, 0.1f}, {-0.3f, -0.2f}, {0.1f, 0.4f}, {-0.45f, 0.3f}, {0.9f, 0.9f}};
    for (const bool meshFirst : {true, false}) {
        SCOPED_TRACE(meshFirst);
        ZavoDoc saved;
        auto* warp = new MeshLayer;
        AddTestSquare(warp->fMesh);
        for (int i = 0; i < 4; ++i) {
            const PF_Vector2 rest = warp->fMesh.fPoints[i]->fPos;
            warp->fMesh.fPoints[i]->fAnimPos.SetValue(5, PF_Vector2(2.0f * rest.x, rest.y));
        }
        auto* rider = new MeshLayer;
        for (const PF_Vector2& p : points)
            AddTestPoint(rider->fMesh, p.x, p.y);
        AddTestCurve(rider->fMesh, {0, 1, 2, 3, 4}, false);  // points on no curve are not kept
        saved.AddLayer(meshFirst ? warp : rider);
        saved.AddLayer(meshFirst ? rider : warp);
        rider->fDistortionMeshLayer = warp;
        ZavoDocWriter writer(false);
        saved.SaveToWriter(writer, nullptr, false, nullptr, 0);

        ZavoDocReader reader;
        ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
        ZavoDoc opened;
        opened.Load(reader, false);
        MeshLayer* distorted = nullptr;
        for (int i = 0; i < opened.CountLayers(); ++i)
            if (opened.Root()->Layer(i)->fDistortionMeshLayer)
                distorted = static_cast<MeshLayer*>(opened.Root()->Layer(i));
        ASSERT_NE(distorted, nullptr);
        ASSERT_EQ(distorted->fMesh.CountPoints(), static_cast<int>(std::size(points)));
        opened.SetCurFrame(5, false, kMuteHonoured);
        std::vector<PF_Vector2> first;
        for (int i = 0; i < distorted->fMesh.CountPoints(); ++i)
            first.push_back(distorted->fMesh.fPoints[i]->fPos);
        for (size_t i = 0; i + 1 < std::size(points); ++i)
            EXPECT_POS(first[i], 2.0f * points[i].x, points[i].y);
        EXPECT_POS(first.back(), points[std::size(points) - 1].x, points[std::size(points) - 1].y);

        opened.SetCurFrame(4, false, kMuteHonoured);
        opened.SetCurFrame(5, false, kMuteHonoured);
        for (int i = 0; i < distorted->fMesh.CountPoints(); ++i)
            EXPECT_POS(distorted->fMesh.fPoints[i]->fPos, first[static_cast<size_t>(i)].x,
                       first[static_cast<size_t>(i)].y);
    }
}

// The flexibly bound points keep their bone weights from frame to frame. Edits of
// what the weights depend on, made straight on the model with no change stamp,
// give the points a layer with its weights thrown away gives.
TEST(MeshLayerFrame, KeptBoneWeightsFollowEveryEdit)
{
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    for (int b = 0; b < 4; ++b) {
        M_Bone* bone = bones->fSkeleton.AddBone(0);
        bone->fAnimPos.SetValue(0, PF_Vector2(0.5f * float(b) - 1.0f, 0.2f * float(b % 2)));
        bone->fAnimAngle.SetValue(0, 0.4f * float(b));
        bone->fAnimAngle.SetValue(1, 0.4f * float(b) + 0.3f);
        bone->fLength = 0.4f;
        bone->fStrength = 0.6f;
    }
    auto* layer = new MeshLayer;
    for (int i = 0; i < 60; ++i) {
        AddTestPoint(layer->fMesh, 0.05f * float(i) - 1.5f, 0.3f * std::sin(float(i)));
        layer->fMesh.fPoints[i]->fParent = -2;
    }
    doc.AddLayer(bones);
    bones->AddLayer(layer);
    struct Edit {
        const char* what;
        void (*apply)(BoneLayer&, MeshLayer&);
    };
    const Edit edits[] = {
        {"none", [](BoneLayer&, MeshLayer&) {}},
        {"bone strength", [](BoneLayer& b, MeshLayer&) { b.fSkeleton.Bone(1)->fStrength = 1.4f; }},
        {"bone rest position",
         [](BoneLayer& b, MeshLayer&) { b.fSkeleton.Bone(2)->fAnimPos.SetValue(0, PF_Vector2(0.1f, 0.5f)); }},
        {"region binding", [](BoneLayer& b, MeshLayer&) { b.fSkeleton.fBindingMode = M_Skeleton::kRegionBinding; }},
        {"bone subset",
         [](BoneLayer&, MeshLayer& l) {
             l.AddToFlexiBoneSubset(0);
             l.AddToFlexiBoneSubset(3);
         }},
        {"point rest position",
         [](BoneLayer&, MeshLayer& l) { l.fMesh.fPoints[7]->fAnimPos.SetValue(0, PF_Vector2(0.2f, 0.2f)); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        doc.SetCurFrame(0, false, kMuteHonoured);
        doc.SetCurFrame(1, false, kMuteHonoured);
        edit.apply(*bones, *layer);
        doc.SetCurFrame(0, false, kMuteHonoured);
        doc.SetCurFrame(1, false, kMuteHonoured);
        std::vector<PF_Vector2> kept;
        for (int i = 0; i < layer->fMesh.CountPoints(); ++i)
            kept.push_back(layer->fMesh.fPoints[i]->fPos);
        layer->fBoneWeights = M_BindingWeights();
        doc.SetCurFrame(1, false, kMuteHonoured);
        for (int i = 0; i < layer->fMesh.CountPoints(); ++i) {
            EXPECT_NEAR(kept[i].x, layer->fMesh.fPoints[i]->fPos.x, 1e-6f) << "point " << i;
            EXPECT_NEAR(kept[i].y, layer->fMesh.fPoints[i]->fPos.y, 1e-6f) << "point " << i;
        }
    }
}

namespace {

// Each channel of the layer's points and curves shows its value at `frame`
// (frame 0 when muted) and has `frame` as its current frame.
template <class Channel>
void ExpectCurrent(Channel& channel, int frame, const char* what, int point)
{
    const int at = channel.IsMuted() ? 0 : frame;
    EXPECT_EQ(channel.fCurFrame, frame) << what << " of point " << point;
    const auto want = [&] {
        if constexpr (std::is_same_v<Channel, AnimColor>)
            return channel.GetValue(at).AsColorStruct();
        else
            return channel.GetValue(at);
    }();
    static_assert(sizeof want == sizeof channel.value);
    EXPECT_EQ(std::memcmp(&channel.value, &want, sizeof want), 0) << what << " of point " << point;
}

// Where the point-binding pass puts a point of a layer right inside its bone
// layer, worked out for the point alone: flexibly bound points by the
// skeleton's matrix at their rest position, rigid ones by their bone's.
PF_Vector2 BoundPosition(M_Skeleton& skeleton, M_Point& point, int frame)
{
    PF_Vector2 p = point.fAnimPos.GetValue(frame);
    if (point.fParent == -2) {
        PF_Matrix flexi;
        skeleton.FlexiMatrix(point.fAnimPos.GetValue(0), &flexi);
        flexi.Transform(p);
    } else if (point.fParent >= 0) {
        skeleton.Bone(point.fParent)->fPtMatrix.Transform(p);
    }
    return p;
}

}  // namespace

// Frame after frame, editing and playing, every point and curve channel of a
// bound layer holds its value at the frame, keyed or not, muted or not, and
// every point lies where binding that point alone puts it.
TEST(MeshLayerFrame, EveryChannelAndBoundPointIsCurrentFrameAfterFrame)
{
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    for (int b = 0; b < 6; ++b) {
        M_Bone* bone = bones->fSkeleton.AddBone(0);
        bone->fAnimPos.SetValue(0, PF_Vector2(0.4f * float(b) - 1.0f, 0.1f * float(b % 3)));
        bone->fAnimAngle.SetValue(0, 0.3f * float(b));
        bone->fAnimAngle.SetValue(6, 0.3f * float(b) + 0.5f);
        bone->fAnimAngle.SetValue(12, 0.3f * float(b) - 0.2f);
        bone->fLength = 0.5f;
        bone->fStrength = 0.7f;
    }
    auto* layer = new MeshLayer;
    constexpr int kPoints = 40;
    for (int i = 0; i < kPoints; ++i) {
        M_Point* point = AddTestPoint(layer->fMesh, 0.06f * float(i) - 1.2f, 0.4f * std::cos(float(i)));
        point->fParent = i % 4 == 1 ? i % 6 : (i % 4 == 2 ? -1 : -2);
        if (i % 3 == 0)
            point->fAnimPos.SetValue(8, PF_Vector2(0.05f * float(i) - 1.0f, 0.2f));
        if (i % 5 == 0)
            point->fWidth.SetValue(4, 2.5f);
        if (i % 7 == 0)
            point->fColor.SetValue(9, PF_ColorVector{0.2f, 0.9f, 0.4f, 1.0f});
        if (i % 6 == 0) {
            point->fColorStrength.SetValue(5, 0.3f);
            point->fColorStrength.Mute(true);
        }
    }
    M_Curve* curves[2] = {new M_Curve(), new M_Curve()};
    for (int c = 0; c < 2; ++c) {
        layer->fMesh.TakeCurve(curves[c]);
        for (int i = c; i < kPoints; i += 2)
            curves[c]->AddPoint(layer->fMesh.Point(i), curves[c]->CountPoints(), 0);
    }
    curves[0]->fCurvature[3]->SetValue(7, 0.9f);
    curves[1]->fWeights[5]->SetValue(2, 0.4f);
    curves[1]->fOffsets[8]->SetValue(10, 0.25f);
    doc.AddLayer(bones);
    bones->AddLayer(layer);

    for (bool playing : {false, true}) {
        doc.fPlaying = playing;
        for (int frame : {0, 1, 4, 5, 9, 12, 3, 7}) {
            SCOPED_TRACE(testing::Message() << (playing ? "playing" : "editing") << ", frame " << frame);
            doc.SetCurFrame(frame, false, kMuteHonoured);
            for (int i = 0; i < kPoints; ++i) {
                M_Point& point = *layer->fMesh.fPoints[i];
                ExpectCurrent(point.fAnimPos, frame, "position", i);
                ExpectCurrent(point.fWidth, frame, "width", i);
                ExpectCurrent(point.fColor, frame, "colour", i);
                ExpectCurrent(point.fColorStrength, frame, "colour strength", i);
                const PF_Vector2 want =
                    frame == 0 ? point.fAnimPos.GetValue(0) : BoundPosition(bones->fSkeleton, point, frame);
                EXPECT_NEAR(point.fPos.x, want.x, 1e-5f) << "point " << i;
                EXPECT_NEAR(point.fPos.y, want.y, 1e-5f) << "point " << i;
            }
            for (M_Curve* curve : curves) {
                for (int k = 0; k < curve->CountPoints(); ++k) {
                    ExpectCurrent(*curve->fCurvature[k], frame, "curvature", k);
                    for (int side = 0; side < 2; ++side) {
                        ExpectCurrent(*curve->fWeights[2 * k + side], frame, "weight", k);
                        ExpectCurrent(*curve->fOffsets[2 * k + side], frame, "offset", k);
                    }
                }
            }
        }
    }
}
