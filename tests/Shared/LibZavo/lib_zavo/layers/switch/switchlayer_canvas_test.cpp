// The switch layer on the editing canvas: the one child it draws, the draw
// modes around the current layer, onion skins, and its bones in mode 2.
#include "switchlayer.h"

#include "canvastestsupport.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kAllShown = LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_MASKING;

// A switch of a leaf "a" and a group "b" holding a leaf "b1", in a document.
struct SwitchDoc {
    explicit SwitchDoc(const char* value)
    {
        ZavoGlobals::QualityFlags = kAllShown;
        s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        a = new CanvasLeaf(&log);
        a->SetName("a");
        s->AddLayer(a);
        b = new GroupLayer;
        b->SetName("b");
        s->AddLayer(b);
        b1 = new CanvasLeaf(&log);
        b1->SetName("b1");
        b->AddLayer(b1);
        s->fSwitchValues.SetValue(0, value);
        doc.AddLayer(s);
        s->SetCurFrame(0, false, kMuteHonoured);
    }
    std::vector<const ZavoLayer*> Drawn() const
    {
        std::vector<const ZavoLayer*> drawn;
        for (const CanvasCall& call : log)
            drawn.push_back(call.layer);
        return drawn;
    }

    QualityFlagsScope flags;
    std::vector<CanvasCall> log;
    ZavoDoc doc;
    SwitchLayer* s;
    CanvasLeaf* a;
    GroupLayer* b;
    CanvasLeaf* b1;
};

struct ShowTwoLayersScope {
    explicit ShowTwoLayersScope(bool on) : saved(ZavoGlobals::SwitchLayerShowTwoLayers)
    {
        ZavoGlobals::SwitchLayerShowTwoLayers = on;
    }
    ~ShowTwoLayersScope() { ZavoGlobals::SwitchLayerShowTwoLayers = saved; }
    bool saved;
};

TEST(SwitchCanvas, OneChildIsDrawn)
{
    struct Case {
        const char* what;
        const char* value;
        bool editInB;    // the current layer is b1
        bool showTwo;
        bool drawsA;     // else b1
        int modeAfter;
    };
    const Case cases[] = {
        {"named child", "a", false, false, true, 0},
        {"unknown name: the last child", "z", false, false, false, 0},
        {"the child holding the current layer", "a", true, false, false, 3},
        {"show two layers: the named child", "a", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowTwoLayersScope showTwo(c.showTwo);
        SwitchDoc rig(c.value);
        CanvasPicture picture;
        ZavoLayer* current = c.editInB ? static_cast<ZavoLayer*>(rig.b1) : nullptr;
        if (current)
            rig.doc.SetSelLayer(current, false, false);  // the canvas's current layer is the selected one
        EXPECT_EQ(DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 0, current), c.modeAfter);
        ASSERT_EQ(rig.log.size(), 1u);
        EXPECT_EQ(rig.log[0].layer, c.drawsA ? static_cast<ZavoLayer*>(rig.a) : rig.b1);
        EXPECT_EQ(rig.log[0].mode, c.editInB && !c.showTwo ? 1 : 0);
        EXPECT_GT(picture.CountNotWhite(), 0);
    }
}

TEST(SwitchCanvas, TheCurrentChildDrawsAsCurrentAndItsFollowersAsAbove)
{
    SwitchDoc rig("b");
    rig.doc.SetSelLayer(rig.a, false, false);
    CanvasPicture picture;
    EXPECT_EQ(DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 0, rig.a), 3);
    ASSERT_EQ(rig.log.size(), 1u);
    EXPECT_EQ(rig.log[0].layer, rig.a);
    EXPECT_EQ(rig.log[0].mode, 1);
}

TEST(SwitchCanvas, RenderOnlyChildrenShowOnlyWhileEdited)
{
    SwitchDoc rig("a");
    rig.a->fRenderOnly = true;
    CanvasPicture picture;
    DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 0, nullptr);
    EXPECT_TRUE(rig.log.empty());
    DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 0, rig.a);
    EXPECT_EQ(rig.Drawn(), (std::vector<const ZavoLayer*>{rig.a}));
    rig.log.clear();
    DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 5, nullptr);  // as for a render
    EXPECT_EQ(rig.Drawn(), (std::vector<const ZavoLayer*>{rig.a}));
    rig.log.clear();
    rig.a->fRenderOnly = false;
    rig.a->fEditOnly = true;
    DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 4, nullptr);
    EXPECT_TRUE(rig.log.empty());
}

TEST(SwitchCanvas, OnionSkinOfALayerInsideDrawsTheShownChild)
{
    SwitchDoc rig("a");
    CanvasPicture picture;
    // The onion skin of the layer edited in b: the switch layer draws itself
    // as the current layer, so the named child shows, and the mode comes back.
    EXPECT_EQ(DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 8, rig.b1), 8);
    EXPECT_EQ(rig.Drawn(), (std::vector<const ZavoLayer*>{rig.a}));
    EXPECT_EQ(rig.log[0].mode, 8);
    rig.log.clear();
    EXPECT_EQ(DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 9, rig.s), 9);
    EXPECT_EQ(rig.log[0].mode, 8);
}

TEST(SwitchCanvas, TheOverlayPassShowsTheBonesAndTheOrigin)
{
    SwitchDoc rig("a");
    M_Bone* bone = AddTestBone(rig.s->fSkeleton, "jaw", -1);
    bone->fLength = 0.5f;
    rig.s->SetCurFrame(0, false, kMuteHonoured);
    CanvasPicture picture, expected;
    EXPECT_EQ(DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 2, rig.s), 2);
    EXPECT_TRUE(rig.log.empty());  // no child in the overlay pass of the layer itself
    ZavoDrawStatus idle = 0;
    PF_Matrix m;  // the layer's transform holds the document's camera
    rig.s->GetLayerTransform(0, &m, &rig.doc);
    expected.g.ApplyMatrix(m);
    expected.g.SetSmoothing(true);
    rig.s->DrawBones(&rig.doc, &expected.g, 2, &idle, true);
    GroupLayer::DrawOriginCross(&expected.g, rig.s->fOrigin);
    EXPECT_TRUE(picture.SameAs(expected));
    EXPECT_GT(picture.CountNotWhite(), 0);

    // A child being worked on: its branch is drawn, then the bones over it.
    rig.log.clear();
    CanvasPicture over, bonesOnly;
    bonesOnly.g.ApplyMatrix(m);
    DrawOnCanvas(*rig.s, &rig.doc, &over.g, 2, rig.a);
    EXPECT_EQ(rig.Drawn(), (std::vector<const ZavoLayer*>{rig.a}));
    rig.s->DrawBones(&rig.doc, &bonesOnly.g, 2, &idle, false);  // a leaf that is no vector layer: not highlighted
    EXPECT_TRUE(over.SameAs(bonesOnly));
}

// With the Bind Layer tool on a child, the bone it is bound to is the one
// selected, and the bones show highlighted over it.
TEST(SwitchCanvas, BindingAChildSelectsItsBone)
{
    SwitchDoc rig("a");
    M_Bone* jaw = AddTestBone(rig.s->fSkeleton, "jaw", -1);
    jaw->fLength = 0.5f;
    M_Bone* lip = AddTestBone(rig.s->fSkeleton, "lip", 0);
    lip->fLength = 0.3f;
    rig.s->SetCurFrame(0, false, kMuteHonoured);
    rig.doc.fCurrentTool = "PF_BindLayer";
    ZavoDrawStatus idle = 0;
    PF_Matrix m;
    rig.s->GetLayerTransform(0, &m, &rig.doc);
    for (const int bound : {1, -1}) {
        SCOPED_TRACE(bound);
        jaw->fSelected = true;
        lip->fSelected = false;
        rig.a->fParentBone = bound;
        rig.log.clear();
        CanvasPicture picture, expected;
        DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 2, rig.a);
        EXPECT_EQ(rig.Drawn(), (std::vector<const ZavoLayer*>{rig.a}));
        EXPECT_FALSE(jaw->fSelected);
        EXPECT_EQ(lip->fSelected, bound == 1);
        expected.g.ApplyMatrix(m);
        rig.s->DrawBones(&rig.doc, &expected.g, 2, &idle, bound >= 0);
        EXPECT_TRUE(picture.SameAs(expected));
    }
}

// The bone tools at the first frame show each bone's region of influence
// under the bones: over the switch itself, and over a vector-like child being
// posed (the bones highlighted there).
TEST(SwitchCanvas, BoneToolsAtTheFirstFrameShowTheInfluence)
{
    struct Case {
        const char* tool;
        bool onChild;
        bool influence;
    };
    const Case cases[] = {
        {"PF_BoneStrength", false, true},  {"PF_ManipulateBones", false, true}, {"PF_OffsetBone", false, true},
        {"PF_ManipulateBones", true, true}, {"PF_OffsetBone", true, true},      {"PF_BoneStrength", true, false},
        {"PF_SelectBone", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << (c.onChild ? " on a child" : " on the switch"));
        SwitchDoc rig("a");
        M_Bone* jaw = AddTestBone(rig.s->fSkeleton, "jaw", -1);
        jaw->fLength = 0.5f;
        jaw->fStrength = 0.2f;
        rig.s->SetCurFrame(0, false, kMuteHonoured);
        rig.doc.fCurrentTool = c.tool;
        ZavoLayer* current = c.onChild ? static_cast<ZavoLayer*>(rig.a) : rig.s;
        CanvasPicture picture, expected;
        DrawOnCanvas(*rig.s, &rig.doc, &picture.g, 2, current);
        ZavoDrawStatus idle = 0;
        PF_Matrix m;
        rig.s->GetLayerTransform(0, &m, &rig.doc);
        expected.g.ApplyMatrix(m);
        const bool highlighted = !c.onChild || std::string(c.tool) != "PF_BoneStrength";
        if (!c.onChild)
            expected.g.SetSmoothing(true);
        if (c.influence)
            rig.s->DrawBonesInfluence(&rig.doc, &expected.g, 2, highlighted);
        rig.s->DrawBones(&rig.doc, &expected.g, 2, &idle, highlighted);
        if (!c.onChild)
            GroupLayer::DrawOriginCross(&expected.g, rig.s->fOrigin);
        EXPECT_TRUE(picture.SameAs(expected));
    }
}

}  // namespace
