/*
 * Checks which layers count as visible, in the editing view and in a render, and which bone layer
 * controls a layer and with what transform. The tests build small trees by hand: children are made
 * with new and handed over through AddLayer. Keys and selection are set on the tree, SetCurFrame
 * brings the document to a frame, and IsFullyVisible is asked about that frame with -1 or about a
 * frame given by number. The later tests cover timing offsets, bone subsets, flattened effect
 * channels and nested switches.
 */
#include "zavolayer.h"

#include "bonelayer.h"
#include "m_bonegroup.h"
#include "layertestsupport.h"
#include "particlelayer.h"
#include "switchlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts bone `hidden` in an enabled bone group whose active bone is `shown`.
void HideInABoneGroup(M_Skeleton& skeleton, int hidden, int shown)
{
    M_BoneGroup* group = skeleton.AddGroup();
    // The active value is a position in the group, not a bone id: hidden is added first and gets
    // 0, shown gets 1, so the value 1 picks shown. With bones 3 and 5, bone 3 ends up hidden.
    // Swapping the two AddBone calls would turn the result round.
    group->AddBone(hidden);
    group->AddBone(shown);
    group->fActiveBone.SetValue(0, 1.0f);
    skeleton.MarkGroupVisibilityUnknown();
    ASSERT_FALSE(skeleton.Bone(hidden)->IsGroupVisible(true));
    ASSERT_TRUE(skeleton.Bone(shown)->IsGroupVisible(true));
}

TestLayer* Leaf(const char* name)
{
    auto* layer = new TestLayer;
    layer->SetName(name);
    return layer;
}

// A document with a switch layer S holding A (a group with a child A1), B and C;
// the switch shows A at frame 1 and B from frame 10.
struct SwitchFixture {
    ZavoDoc doc;
    SwitchLayer* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    GroupLayer* a = new GroupLayer;
    TestLayer* a1 = Leaf("A1");
    TestLayer* b = Leaf("B");
    TestLayer* c = Leaf("C");

    SwitchFixture()
    {
        a->SetName("A");
        a->AddLayer(a1);
        s->AddLayer(a);
        s->AddLayer(b);
        s->AddLayer(c);
        // The keys name a child by its layer name, so the strings have to match the SetName calls.
        // A holds from frame 1 to 9, B from 10 on.
        s->fSwitchValues.SetValue(1, "A");
        s->fSwitchValues.SetValue(10, "B");
        doc.AddLayer(s);
        doc.SetCurFrame(1, false, kMuteHonoured);
    }
    // Asks for the editing view at the document's current frame. With strict off, a switch also
    // lets through the child that is or holds the current layer.
    bool Shows(ZavoLayer* layer, bool strict) { return layer->IsFullyVisible(&doc, false, strict, -1, true); }
};

}  // namespace

TEST(ZavoLayerVisibility, FlagsOpacityAndVisibility)
{
    ZavoDoc doc;
    TestLayer* layer = Leaf("L");
    doc.AddLayer(layer);
    doc.SetCurFrame(5, false, kMuteHonoured);
    EXPECT_TRUE(layer->IsFullyVisible(&doc, false, false, -1, false));

    const struct {
        bool editOnly, renderOnly, render, visible;
    } flags[] = {
        {true, false, false, true}, {true, false, true, false}, {false, true, true, true}, {false, true, false, false},
    };
    for (const auto& f : flags) {
        layer->fEditOnly = f.editOnly;
        layer->fRenderOnly = f.renderOnly;
        EXPECT_EQ(layer->IsFullyVisible(&doc, f.render, false, -1, true), f.visible) << f.editOnly << f.render;
    }
    layer->fEditOnly = layer->fRenderOnly = false;
    layer->fVisible = false;
    EXPECT_FALSE(layer->IsFullyVisible(&doc, true, false, -1, true));
    layer->fVisible = true;

    // Opacity 1e-6 passes on the cached values and fails when evaluated.
    layer->fAlpha.SetValue(0, 1e-6f);
    doc.SetCurFrame(5, false, kMuteHonoured);
    // Frame 5 is where the document stands, so the values cached by SetCurFrame decide; frame 6 is
    // not, so the opacity channel is read and 1e-6 counts as invisible.
    EXPECT_TRUE(layer->IsFullyVisible(&doc, false, false, 5, true));
    EXPECT_FALSE(layer->IsFullyVisible(&doc, false, false, 6, true));
    layer->fAlpha.SetValue(0, 0.0f);
    doc.SetCurFrame(5, false, kMuteHonoured);
    EXPECT_FALSE(layer->IsFullyVisible(&doc, false, false, -1, false));  // no smart bone changes it
    layer->fAlpha.SetValue(0, 1.0f);
    layer->fVisibility.SetValue(8, false);
    EXPECT_FALSE(layer->IsFullyVisible(&doc, false, false, 9, true));
    EXPECT_TRUE(layer->IsFullyVisible(&doc, false, false, 7, true));
    EXPECT_TRUE(layer->IsFullyVisible(nullptr, false, false, -1, true));  // frame 0 without a document
}

TEST(ZavoLayerVisibility, SwitchChildrenInTheEditingViewAndStrictly)
{
    SwitchFixture f;
    EXPECT_TRUE(f.Shows(f.a1, true));
    EXPECT_FALSE(f.Shows(f.b, false));
    f.doc.SetSelLayer(f.b, false, false);
    EXPECT_TRUE(f.Shows(f.b, false));  // the current layer stays visible while editing
    EXPECT_FALSE(f.Shows(f.b, true));
    EXPECT_FALSE(f.Shows(f.c, false));

    // A layer inside the non-active child: the group's own test fails on the way up.
    f.doc.SetCurFrame(12, false, kMuteHonoured);
    // At frame 12 the key at 10 has made B active. Selecting C keeps the current layer outside A,
    // so the exception for editing can't bring A1 back.
    f.doc.SetSelLayer(f.c, false, false);
    EXPECT_FALSE(f.Shows(f.a1, true));
    EXPECT_FALSE(f.Shows(f.a1, false));
    // ...unless the current layer lies inside that child.
    f.doc.SetSelLayer(f.a1, false, false);
    EXPECT_TRUE(f.Shows(f.a1, false));
    EXPECT_TRUE(f.Shows(f.a, false));
    EXPECT_FALSE(f.Shows(f.a, true));
}

TEST(ZavoLayerVisibility, InterpolatingSwitchesShowTheNextChildToo)
{
    SwitchFixture f;
    // C is made current so that B can't show through being selected; what changes for B below
    // comes from fInterpMode alone.
    f.doc.SetSelLayer(f.c, false, false);
    EXPECT_FALSE(f.Shows(f.b, true));
    f.s->fInterpMode = true;
    EXPECT_TRUE(f.Shows(f.b, true));
    EXPECT_TRUE(f.Shows(f.b, false));
    EXPECT_FALSE(f.Shows(f.c, true));  // neither active nor next
    EXPECT_EQ(f.s->ActiveChild(5), f.a);
    EXPECT_EQ(f.s->NextActiveChild(5), f.b);
    EXPECT_EQ(f.s->NextActiveChild(20), f.b);  // no later key: the active child
}

TEST(ZavoLayerVisibility, BoneGroupsHideBoundLayers)
{
    BoneLayer bones;
    for (int i = 0; i < 10; ++i)
        AddTestBone(bones.fSkeleton, ("B" + std::to_string(i)).c_str(), -1);
    TestLayer* layer = Leaf("L");
    bones.AddLayer(layer);
    // Bone 3 is now hidden and 5 visible. Bone 4 is in no group and stays visible, which the cases
    // below rely on.
    HideInABoneGroup(bones.fSkeleton, 3, 5);

    // A parent bone within the skeleton decides by itself here. With a negative one the subset is
    // looked at: an empty subset hides nothing, otherwise the layer is hidden when the ids that
    // exist are all hidden. {3, 15} leaves just bone 3 to judge by, so it hides; {3, 4} has the
    // visible bone 4, so it does not.
    const struct {
        int parentBone;
        std::vector<int> subset;
        bool hidden;
    } cases[] = {
        {3, {}, true},
        {4, {}, false},
        {12, {}, false},       // beyond the skeleton: never hidden
        {-1, {}, false},
        {-1, {3}, true},
        {-2, {3, 4}, false},   // one visible bone of the subset shows it
        {-1, {3, 15}, true},   // ids beyond the skeleton are skipped
    };
    for (const auto& c : cases) {
        layer->fParentBone = c.parentBone;
        layer->ClearFlexiBoneSubset();
        for (int id : c.subset)
            layer->AddToFlexiBoneSubset(id);
        EXPECT_EQ(layer->IsHiddenByBoneGroups(), c.hidden) << c.parentBone << " " << c.subset.size();
        EXPECT_EQ(layer->IsFullyVisible(nullptr, true, true, 0, true), !c.hidden);
    }
    // A group bound to no bone with a subset stays visible.
    auto* group = new GroupLayer;
    bones.AddLayer(group);
    group->AddToFlexiBoneSubset(3);
    EXPECT_FALSE(group->IsHiddenByBoneGroups());
    // For a group the subset counts at -2 but not at -1, while the leaf above was hidden by it at
    // -1 too.
    group->fParentBone = -2;
    EXPECT_TRUE(group->IsHiddenByBoneGroups());
}

TEST(ZavoLayerVisibility, ControllingBoneLayerAndItsTransform)
{
    BoneLayer bones;
    // With fGrandpaBone off the bones reach direct children alone. Switched on, they also reach
    // through a group, unless that group hangs on a bone itself, as with fParentBone 0 below.
    bones.fGrandpaBone = false;
    AddTestBone(bones.fSkeleton, "B", -1);
    auto* group = new GroupLayer;
    bones.AddLayer(group);
    TestLayer* deep = Leaf("Deep");
    group->AddLayer(deep);
    TestLayer* direct = Leaf("Direct");
    bones.AddLayer(direct);
    EXPECT_EQ(direct->ControllingBoneLayer(), &bones);
    EXPECT_EQ(deep->ControllingBoneLayer(), nullptr);
    bones.fGrandpaBone = true;
    EXPECT_EQ(deep->ControllingBoneLayer(), &bones);
    group->fParentBone = 0;
    EXPECT_EQ(deep->ControllingBoneLayer(), nullptr);
    group->fParentBone = -1;

    direct->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));
    PF_Matrix own, relative;
    direct->GetLayerTransform(0, &own, nullptr);
    direct->GetControllingBoneAncestorTransform(0, &relative, nullptr);
    EXPECT_EQ(std::memcmp(&own, &relative, sizeof(PF_Matrix)), 0);

    group->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.25f, 0.0f));
    group->fScale.SetValue(0, PF_Vector3(2.0f, 2.0f, 1.0f));
    deep->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));
    // The origin first moves by the child's translation to (0.5, 0), then the group doubles it and
    // adds its own offset: x = 0.5 * 2 = 1, y = 0 * 2 + 0.25 = 0.25.
    deep->GetControllingBoneAncestorTransform(0, &relative, nullptr);
    PF_Vector3 p(0.0f, 0.0f, 0.0f);
    relative.Transform(p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);  // the group's scale and offset act on the child's translation
    EXPECT_FLOAT_EQ(p.y, 0.25f);

    // A particle layer passes the bones on only to its first child, when it uses it as the source.
    BoneLayer rig;
    AddTestBone(rig.fSkeleton, "B", -1);
    rig.fGrandpaBone = true;
    auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    rig.AddLayer(particles);
    TestLayer* first = Leaf("First");
    TestLayer* second = Leaf("Second");
    particles->AddLayer(first);
    particles->AddLayer(second);
    EXPECT_EQ(first->ControllingBoneLayer(), nullptr);
    particles->fUseBaseAsSource = true;
    EXPECT_EQ(first->ControllingBoneLayer(), &rig);
    EXPECT_EQ(second->ControllingBoneLayer(), nullptr);
}

TEST(ZavoLayerVisibility, AnActionSetsTheTimeOffsetToZero)
{
    GroupLayer group;
    TestLayer* layer = Leaf("L");
    group.AddLayer(layer);
    group.fTimingOffset = 4;
    layer->fTimingOffset = 3;
    EXPECT_EQ(layer->TotalTimingOffset(), 7);
    layer->fCurrentAction = "walk";
    EXPECT_EQ(layer->TotalTimingOffset(), 0);
}

TEST(ZavoLayerVisibility, FlexiSubsetKeepsDistinctIds)
{
    TestLayer layer;
    for (int id : {4, 2, 4, 7, 2})
        layer.AddToFlexiBoneSubset(id);
    ASSERT_EQ(layer.FlexiBoneCount(), 3);
    EXPECT_EQ(layer.FlexiBoneIds()[0], 4);
    EXPECT_EQ(layer.FlexiBoneIds()[1], 2);
    EXPECT_EQ(layer.FlexiBoneIds()[2], 7);
}

TEST(ZavoLayerVisibility, TurningAnimatedEffectsOffFlattensTheEffectChannels)
{
    ZavoDoc doc;
    TestLayer* layer = Leaf("L");
    doc.AddLayer(layer);
    // With this offset the layer reads its channels at frame 26 when the document is at 24, which
    // is why 26 is used below.
    layer->fTimingOffset = 2;
    layer->fAlpha.SetValue(0, 1.0f);
    layer->fAlpha.SetValue(50, 0.0f);
    layer->fLayerColor.SetValue(30, PF_ColorVector{0.2f, 0.4f, 0.6f, 1.0f});
    layer->fMotionBlurRadius.SetValue(10, 3.0f);
    layer->fVisibility.SetValue(40, false);
    layer->fShadowNoiseAmp.SetValue(40, 0.5f);
    layer->fShadingNoiseScale.SetValue(40, 0.5f);
    doc.SetCurFrame(24, false, kMuteHonoured);
    const float alpha24 = layer->fAlpha.GetValue(26);
    const PF_ColorVector colour = layer->fLayerColor.GetValue(26);

    layer->SetAnimatedLayerEffects(false);
    EXPECT_FALSE(layer->HasAnimatedLayerEffects());
    int flattened = 0;
    layer->ForEachChannel(nullptr, false, [&](AnimChannel* channel, const ZavoLayerChannel& info, int) {
        // A channel keyed above has its first key plus the one set there, so a count of 1 means
        // flattened or not keyed. fShadowNoiseAmp and fShadingNoiseScale keep two keys and add
        // nothing.
        if (info.channelID >= 10013 && info.channelID <= 10024)
            flattened += channel->CountKeys() == 1;
    });
    // The 40 flattened ones, and the two noise channels that were never keyed.
    EXPECT_EQ(flattened, 40 + 2);
    for (int frame : {0, 26, 80})
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(frame), alpha24) << frame;
    EXPECT_FLOAT_EQ(layer->fLayerColor.GetValue(0).b, colour.b);
    EXPECT_FLOAT_EQ(layer->fMotionBlurRadius.GetValue(0), 3.0f);
    EXPECT_EQ(layer->fAlpha.GetKeyWhen(0), 2);  // the one key sits at the layer's offset
    EXPECT_EQ(layer->fVisibility.CountKeys(), 2);
    EXPECT_EQ(layer->fShadowNoiseAmp.CountKeys(), 2);
    EXPECT_EQ(layer->fShadingNoiseScale.CountKeys(), 2);

    layer->SetAnimatedLayerEffects(true);
    EXPECT_TRUE(layer->HasAnimatedLayerEffects());
    EXPECT_EQ(layer->fVisibility.CountKeys(), 2);
}

// Two switches far apart on one long branch: each layer answers to the
// nearest switch above it, also with many groups in between.
TEST(ZavoLayerVisibility, SwitchesFarUpALongBranchEachDecideForTheirOwnChildren)
{
    // Hangs depth groups one inside the other below top and returns the innermost; with depth 0
    // that is top itself.
    const auto chain = [](GroupLayer* top, int depth) {
        GroupLayer* group = top;
        for (int i = 0; i < depth; ++i) {
            auto* inner = new GroupLayer;
            group->AddLayer(inner);
            group = inner;
        }
        return group;
    };
    ZavoDoc doc;
    auto* outer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    auto* x = new GroupLayer;
    x->SetName("X");
    TestLayer* y = Leaf("Y");
    outer->AddLayer(x);
    outer->AddLayer(y);
    outer->fSwitchValues.SetValue(1, "X");
    outer->fSwitchValues.SetValue(20, "Y");
    auto* inner = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    chain(x, 40)->AddLayer(inner);
    auto* p = new GroupLayer;
    p->SetName("P");
    TestLayer* q = Leaf("Q");
    inner->AddLayer(p);
    inner->AddLayer(q);
    inner->fSwitchValues.SetValue(1, "P");
    inner->fSwitchValues.SetValue(10, "Q");
    TestLayer* leaf = Leaf("Leaf");
    chain(p, 40)->AddLayer(leaf);
    doc.AddLayer(outer);
    // Y lies in neither branch that is asked about, so the strict and the loose test have to agree
    // at the frames below.
    doc.SetSelLayer(y, false, false);
    // At 5 the outer switch shows X and the inner one P, so the leaf shows. At 12 the inner one
    // has moved on to Q. At 25 the outer one shows Y, which hides what is below X whatever the
    // inner switch says.
    const struct {
        int frame;
        bool leafShown, qShown;
    } cases[] = {{5, true, false}, {12, false, true}, {25, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        for (bool strict : {false, true}) {
            EXPECT_EQ(leaf->IsFullyVisible(&doc, false, strict, c.frame, true), c.leafShown) << strict;
            EXPECT_EQ(q->IsFullyVisible(&doc, false, strict, c.frame, true), c.qShown) << strict;
        }
    }
}
