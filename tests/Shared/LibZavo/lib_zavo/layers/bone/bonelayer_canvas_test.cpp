// The bone layer on the editing canvas: when its bones show and how, the
// values it brings back at frame 0, and no recorded physics during a render.
#include "bonelayer.h"

#include "canvastestsupport.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

namespace {

constexpr int kAllShown = LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_MASKING;

// A document holding a bone layer with one bone of length 0.6 at (-0.3, 0).
struct BoneDoc {
    BoneDoc()
    {
        ZavoGlobals::QualityFlags = kAllShown;
        layer = new BoneLayer;
        M_Bone* bone = AddTestBone(layer->fSkeleton, "arm", -1);
        bone->fLength = 0.6f;
        bone->fAnimPos.SetValue(0, PF_Vector2(-0.3f, 0.0f));
        doc.AddLayer(layer);
        layer->SetCurFrame(0, false, kMuteHonoured);
    }
    // The bones as DrawBones draws them (and the origin cross), on a fresh picture.
    void Expected(CanvasPicture& picture, bool bonesActive, bool cross)
    {
        ApplyLayerTransform(picture.g);
        ZavoDrawStatus idle = 0;
        layer->DrawBones(&doc, &picture.g, 2, &idle, bonesActive);
        if (cross)
            GroupLayer::DrawOriginCross(&picture.g, layer->fOrigin);
    }
    // The layer's transform, which holds the document's camera.
    void ApplyLayerTransform(XGraphics& g)
    {
        PF_Matrix m;
        layer->GetLayerTransform(doc.CurrentFrame(), &m, &doc);
        g.ApplyMatrix(m);
    }

    QualityFlagsScope flags;
    ZavoDoc doc;
    BoneLayer* layer;
};

TEST(BoneCanvas, TheLayerShowsItsBonesWhileItIsWorkedOn)
{
    struct Case {
        int own;
        bool selected;
        bool drawn;
    };
    const Case cases[] = {
        {LDQ_WIREFRAME, false, true},
        {0, true, true},  // the selected layer shows its bones whatever its own flags
        {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " " << c.selected);
        BoneDoc rig;
        rig.layer->fQualityFlags = c.own;
        if (c.selected)
            rig.doc.SetSelLayer(rig.layer, false, false);
        CanvasPicture picture, expected;
        EXPECT_EQ(DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 2, rig.layer), 2);
        if (c.drawn)
            rig.Expected(expected, true, true);
        EXPECT_TRUE(picture.SameAs(expected));
        EXPECT_EQ(picture.CountNotWhite() > 0, c.drawn);
    }
}

TEST(BoneCanvas, OtherDrawModesShowTheChildrenAndNoBones)
{
    BoneDoc rig;
    std::vector<CanvasCall> log;
    auto* leaf = new CanvasLeaf(&log);
    rig.layer->AddLayer(leaf);
    for (int mode : {0, 1, 3, 8}) {
        SCOPED_TRACE(mode);
        CanvasPicture picture, expected;
        DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, mode, rig.layer);
        rig.ApplyLayerTransform(expected.g);
        DrawOnCanvas(*leaf, &rig.doc, &expected.g, mode, rig.layer);
        EXPECT_TRUE(picture.SameAs(expected));
    }
}

TEST(BoneCanvas, BonesOverTheLayersTheyControl)
{
    struct Case {
        const char* what;
        int currentType;      // the current layer's type: a leaf or a group
        bool nested;          // the current layer sits in a group inside the bone layer
        bool grandpa;         // the bones control nested layers
        const char* tool;
        bool drawn;
        bool bonesActive;
    };
    const Case cases[] = {
        {"leaf", LT_IMAGE, false, true, "", true, true},
        {"group child", LT_GROUP, false, true, "", true, false},
        {"group child, select bone tool", LT_GROUP, false, true, "PF_SelectBone", true, true},
        {"nested, control off", LT_IMAGE, true, false, "", false, false},
        {"nested, control on", LT_IMAGE, true, true, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoneDoc rig;
        rig.layer->fGrandpaBone = c.grandpa;
        rig.doc.fCurrentTool = c.tool;
        GroupLayer* parent = rig.layer;
        if (c.nested) {
            parent = new GroupLayer;
            parent->fQualityFlags = 0;
            rig.layer->AddLayer(parent);
        }
        ZavoLayer* current = nullptr;
        if (c.currentType == LT_GROUP) {
            current = new GroupLayer;
            current->fQualityFlags = 0;  // no origin cross of its own
        } else {
            current = new CanvasLeaf;
        }
        parent->AddLayer(current);
        CanvasPicture picture, expected;
        EXPECT_EQ(DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 2, current), 2);
        if (c.drawn)
            rig.Expected(expected, c.bonesActive, false);
        EXPECT_TRUE(picture.SameAs(expected));
        EXPECT_EQ(picture.CountNotWhite() > 0, c.drawn);
    }
}

TEST(BoneCanvas, TheBindToolSelectsTheBoneTheLayerHangsOn)
{
    BoneDoc rig;
    AddTestBone(rig.layer->fSkeleton, "hand", 0)->fLength = 0.2f;
    rig.layer->fSkeleton.Bone(0)->fSelected = true;
    auto* leaf = new CanvasLeaf;
    leaf->fParentBone = 1;
    rig.layer->AddLayer(leaf);
    rig.doc.fCurrentTool = "PF_BindLayer";
    CanvasPicture picture;
    DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 2, leaf);
    EXPECT_FALSE(rig.layer->fSkeleton.Bone(0)->fSelected);
    EXPECT_TRUE(rig.layer->fSkeleton.Bone(1)->fSelected);
}

TEST(BoneCanvas, AtFrameZeroTheBonesComeBackToTheirStoredValues)
{
    BoneDoc rig;
    M_Bone* bone = rig.layer->fSkeleton.Bone(0);
    // A script moved the bone without keying it.
    bone->fAngle = 1.0f;
    bone->fScale = 2.0f;
    CanvasPicture picture;
    DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 0, nullptr);
    EXPECT_FLOAT_EQ(bone->fAngle, 0.0f);
    EXPECT_FLOAT_EQ(bone->fScale, 1.0f);

    // The pose tool edits the rest values: only the scale comes back.
    rig.doc.fCurrentTool = "PF_ManipulateBones";
    bone->fAngle = 1.0f;
    bone->fScale = 2.0f;
    DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 0, nullptr);
    EXPECT_FLOAT_EQ(bone->fAngle, 1.0f);
    EXPECT_FLOAT_EQ(bone->fScale, 1.0f);
    PF_Vector2 tip(0.6f, 0.0f);
    bone->fMovedMatrix.Transform(tip);
    EXPECT_NEAR(tip.x, -0.3f + 0.6f * std::cos(1.0f), 1e-4f);  // the matrices follow the edited angle

    // At another frame nothing is brought back.
    rig.doc.fCurrentTool = "";
    rig.doc.SetCurFrame(5, false, kMuteHonoured);
    bone->fAngle = 1.0f;
    DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 0, nullptr);
    EXPECT_FLOAT_EQ(bone->fAngle, 1.0f);
}

TEST(BoneCanvas, PhysicsInARenderIsNotRecorded)
{
    QualityFlagsScope flags;
    ZavoDoc doc;
    auto* world = new GroupLayer;
    world->fEnablePhysics.SetValue(0, false);
    world->fEnablePhysics.SetValue(1, true);
    doc.AddLayer(world);
    auto* layer = new BoneLayer;
    AddTestBone(layer->fSkeleton, "B", -1)->fLength = 1.0f;
    world->AddLayer(layer);
    doc.fPlaying = true;  // only a play records
    doc.SetCurFrame(1, false, kMuteHonoured);
    doc.SetCurFrame(2, false, kMuteHonoured);
    M_Bone* bone = layer->fSkeleton.Bone(0);
    const int keys = bone->fAnimPos.CountKeys();

    // The frame moves on inside a render pass of the bone layer.
    doc.fFrame = 6;
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(16, 16, 32), 0);
    XGraphics g;
    ASSERT_EQ(g.AttachToImage(&target), 0);
    ZavoRenderOptions options;
    layer->RenderMe(&doc, &g, &target, nullptr, 0, &options);
    EXPECT_FALSE(layer->fRendering);
    EXPECT_LT(bone->fPos.y, -0.01f);  // the world still moved the bone
    EXPECT_EQ(bone->fAnimPos.CountKeys(), keys);

    // Outside a render the motion is recorded as before.
    doc.SetCurFrame(8, false, kMuteHonoured);
    EXPECT_GT(bone->fAnimPos.CountKeys(), keys);
}

}  // namespace
