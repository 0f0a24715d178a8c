// The group on the editing canvas: draw order, the draw modes handed to the
// children, masks through the mask levels of the drawing context, and the
// origin cross.
#include "grouplayer.h"

#include "canvastestsupport.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kAllShown = LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_MASKING;
const rgb_color kRed{255, 0, 0, 255};
const rgb_color kBlue{0, 0, 255, 255};
const rgb_color kWhite{255, 255, 255, 255};

// A group of leaves named by their place, with the calls they saw.
struct Tree {
    CanvasLeaf* Leaf(GroupLayer* parent, const char* name)
    {
        auto* leaf = new CanvasLeaf(&log);
        leaf->SetName(name);
        parent->AddLayer(leaf);
        return leaf;
    }
    std::vector<int> ModesOf(const std::vector<const ZavoLayer*>& layers) const
    {
        std::vector<int> modes;
        for (const ZavoLayer* layer : layers)
            for (const CanvasCall& call : log)
                if (call.layer == layer)
                    modes.push_back(call.mode);
        return modes;
    }
    std::vector<const ZavoLayer*> Order() const
    {
        std::vector<const ZavoLayer*> order;
        for (const CanvasCall& call : log)
            order.push_back(call.layer);
        return order;
    }

    std::vector<CanvasCall> log;
    CanvasPicture picture;
    QualityFlagsScope flags;
};

TEST(GroupCanvas, ChildrenDrawInDrawingOrderWithTheModesAroundTheCurrentLayer)
{
    ZavoGlobals::QualityFlags = kAllShown;
    Tree t;
    GroupLayer root;
    CanvasLeaf* a = t.Leaf(&root, "a");
    auto* inner = new GroupLayer;
    root.AddLayer(inner);
    CanvasLeaf* b = t.Leaf(inner, "b");
    CanvasLeaf* c = t.Leaf(inner, "c");
    CanvasLeaf* d = t.Leaf(&root, "d");

    // The current layer inside a nested group: what follows it, inside the
    // group and outside, draws as above it.
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 0, b), 3);
    EXPECT_EQ(t.Order(), (std::vector<const ZavoLayer*>{a, b, c, d}));
    EXPECT_EQ(t.ModesOf({a, b, c, d}), (std::vector<int>{0, 1, 3, 3}));

    // A current group keeps the incoming mode for its own children.
    t.log.clear();
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 0, inner), 3);
    EXPECT_EQ(t.ModesOf({a, b, c, d}), (std::vector<int>{0, 0, 0, 3}));

    // The animated layer order "c|b" draws c before b.
    t.log.clear();
    inner->EnableLayerOrdering(true);
    PF_String order(c->UUID());
    order += "|";
    order += b->UUID();
    inner->fLayerOrdering.SetValue(0, order.Buffer());
    inner->SetCurFrame(0, false, kMuteHonoured);
    DrawOnCanvas(root, nullptr, &t.picture.g, 0, nullptr);
    EXPECT_EQ(t.Order(), (std::vector<const ZavoLayer*>{a, c, b, d}));
}

TEST(GroupCanvas, OnionSkinsAndPreviewModes)
{
    ZavoGlobals::QualityFlags = kAllShown;
    Tree t;
    GroupLayer root;
    CanvasLeaf* a = t.Leaf(&root, "a");
    CanvasLeaf* renderOnly = t.Leaf(&root, "render only");
    renderOnly->fRenderOnly = true;
    CanvasLeaf* editOnly = t.Leaf(&root, "edit only");
    editOnly->fEditOnly = true;

    // The onion skin of the current group: all of it as an onion skin, and
    // the caller gets its mode back.
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 9, &root), 9);
    EXPECT_EQ(t.ModesOf({a, editOnly}), (std::vector<int>{8, 8}));
    // An onion skin passes the current layer without turning 1 or 3.
    t.log.clear();
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 8, a), 8);
    EXPECT_EQ(t.ModesOf({a, editOnly}), (std::vector<int>{8, 8}));

    struct Case {
        int mode;
        std::vector<const ZavoLayer*> drawn;
    };
    const Case cases[] = {
        {0, {a, editOnly}},        // the editing view: no render-only layers
        {4, {a}},                  // a reference image: neither
        {5, {a, renderOnly}},      // as for a render
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        t.log.clear();
        EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, c.mode, nullptr), c.mode);
        EXPECT_EQ(t.Order(), c.drawn);
    }
    // The current layer: mode 4 stays 4 for it and after it.
    t.log.clear();
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 4, a), 4);
    EXPECT_EQ(t.ModesOf({a}), (std::vector<int>{4}));
}

TEST(GroupCanvas, TheOverlayPassDrawsOnlyTheBranchOfTheCurrentLayer)
{
    ZavoGlobals::QualityFlags = kAllShown;
    Tree t;
    GroupLayer root;
    CanvasLeaf* a = t.Leaf(&root, "a");
    auto* inner = new GroupLayer;
    root.AddLayer(inner);
    CanvasLeaf* b = t.Leaf(inner, "b");
    CanvasLeaf* c = t.Leaf(&root, "c");
    ZavoDrawStatus playing = 2;
    // Group children are visited for the branch; other leaves are skipped.
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 2, c, &playing), 2);
    EXPECT_EQ(t.Order(), (std::vector<const ZavoLayer*>{c}));
    t.log.clear();
    EXPECT_EQ(DrawOnCanvas(root, nullptr, &t.picture.g, 2, b, &playing), 2);
    EXPECT_EQ(t.Order(), (std::vector<const ZavoLayer*>{b}));
    EXPECT_EQ(t.log[0].status, &playing);  // the status passes on unchanged
    (void)a;
}

TEST(GroupCanvas, TheStatusPassesToEveryChild)
{
    ZavoGlobals::QualityFlags = kAllShown;
    Tree t;
    GroupLayer root;
    t.Leaf(&root, "a");
    auto* inner = new GroupLayer;
    root.AddLayer(inner);
    t.Leaf(inner, "b");
    for (ZavoDrawStatus status : {0, 1, 2}) {
        t.log.clear();
        DrawOnCanvas(root, nullptr, &t.picture.g, 0, nullptr, &status);
        ASSERT_EQ(t.log.size(), 2u);
        for (const CanvasCall& call : t.log)
            EXPECT_EQ(*call.status, status);
    }
}

// A masked group on the canvas: the bottom leaf (left half) makes the mask,
// the top leaf (a square over the middle) shows through it.
struct MaskRig {
    MaskRig(int groupMask, int bottomMasking)
    {
        bottom = new CanvasLeaf(nullptr, kBlue);
        bottom->fLeft = -0.8f;
        bottom->fRight = 0.0f;
        bottom->fBottom = -0.8f;
        bottom->fTop = 0.8f;
        bottom->fMasking = bottomMasking;
        group.AddLayer(bottom);
        top = new CanvasLeaf(nullptr, kRed);
        top->fLeft = -0.5f;
        top->fRight = 0.5f;
        top->fBottom = -0.5f;
        top->fTop = 0.5f;
        group.AddLayer(top);
        group.fGroupMask = groupMask;
    }
    GroupLayer group;
    CanvasLeaf* bottom;
    CanvasLeaf* top;
};

TEST(GroupCanvas, TheGroupMaskIsAMaskLevelOfTheDrawingContext)
{
    QualityFlagsScope flags;
    struct Case {
        int groupMask;
        int bottomMasking;
        bool maskingShown;
        rgb_color leftOfMiddle;   // inside both leaves
        rgb_color rightOfMiddle;  // the top leaf alone
        rgb_color farLeft;        // the bottom leaf alone
    };
    const Case cases[] = {
        // "Hide all": the bottom leaf adds the mask and shows; the top shows inside it only.
        {GroupLayer::GROUP_MASK_HIDE_ALL, MM_ADD_MASK, true, kRed, kWhite, kBlue},
        // Invisible add: the mask without the bottom leaf.
        {GroupLayer::GROUP_MASK_HIDE_ALL, MM_ADD_MASK_INVIS, true, kRed, kWhite, kWhite},
        // "Reveal all": the invisible bottom leaf cuts the mask away.
        {GroupLayer::GROUP_MASK_SHOW_ALL, MM_SUB_MASK_INVIS, true, kWhite, kRed, kWhite},
        // Masking not shown: both leaves draw plainly.
        {GroupLayer::GROUP_MASK_HIDE_ALL, MM_ADD_MASK, false, kRed, kRed, kBlue},
        // No group mask: the leaves take the mode of the group, which is unmasked.
        {GroupLayer::GROUP_MASK_NONE, MM_ADD_MASK, true, kRed, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupMask << " " << c.bottomMasking << " " << c.maskingShown);
        ZavoGlobals::QualityFlags = c.maskingShown ? kAllShown : kAllShown & ~LDQ_MASKING;
        MaskRig rig(c.groupMask, c.bottomMasking);
        rig.group.fMasking = MM_NOTMASKED;
        CanvasPicture picture;
        DrawOnCanvas(rig.group, nullptr, &picture.g, 0, nullptr);
        EXPECT_EQ(picture.AtUnits(-0.25f, 0.0f), c.leftOfMiddle);
        EXPECT_EQ(picture.AtUnits(0.25f, 0.0f), c.rightOfMiddle);
        EXPECT_EQ(picture.AtUnits(-0.7f, 0.0f), c.farLeft);
        EXPECT_EQ(picture.g.fMaskDepth, 0);  // the level is closed again
    }
}

TEST(GroupCanvas, NestedMaskedGroupsOpenALevelEach)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    // An outer "Hide all" group whose mask is the left half; inside it a
    // "Reveal all" group that cuts the lower half away from its own level.
    GroupLayer outer;
    outer.fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
    auto* maker = new CanvasLeaf(nullptr, kBlue);
    maker->fLeft = -1.0f, maker->fRight = 0.0f, maker->fBottom = -1.0f, maker->fTop = 1.0f;
    maker->fMasking = MM_ADD_MASK_INVIS;
    outer.AddLayer(maker);
    auto* inner = new GroupLayer;
    inner->fGroupMask = GroupLayer::GROUP_MASK_SHOW_ALL;
    outer.AddLayer(inner);
    auto* cutter = new CanvasLeaf(nullptr, kBlue);
    cutter->fLeft = -1.0f, cutter->fRight = 1.0f, cutter->fBottom = -1.0f, cutter->fTop = 0.0f;
    cutter->fMasking = MM_SUB_MASK_INVIS;
    inner->AddLayer(cutter);
    auto* shown = new CanvasLeaf(nullptr, kRed);
    shown->fLeft = -0.9f, shown->fRight = 0.9f, shown->fBottom = -0.9f, shown->fTop = 0.9f;
    inner->AddLayer(shown);
    CanvasPicture picture;
    DrawOnCanvas(outer, nullptr, &picture.g, 0, nullptr);
    EXPECT_EQ(picture.AtUnits(-0.5f, 0.5f), kRed);    // inside both levels
    EXPECT_EQ(picture.AtUnits(0.5f, 0.5f), kWhite);   // outside the outer mask
    EXPECT_EQ(picture.AtUnits(-0.5f, -0.5f), kWhite); // cut from the inner level
    EXPECT_EQ(picture.g.fMaskDepth, 0);
}

TEST(GroupCanvas, TheOriginCrossShowsWhileTheGroupIsWorkedOn)
{
    QualityFlagsScope flags;
    struct Case {
        int global;
        int own;
        bool selected;
        bool drawn;
    };
    const Case cases[] = {
        {kAllShown, LDQ_WIREFRAME, false, true},
        {kAllShown, 0, true, true},
        {kAllShown, 0, false, false},
        {kAllShown & ~LDQ_WIREFRAME, LDQ_WIREFRAME, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.global << " " << c.own << " " << c.selected);
        ZavoGlobals::QualityFlags = c.global;
        ZavoDoc doc;
        auto* group = new GroupLayer;
        group->fQualityFlags = c.own;
        group->fOrigin = PF_Vector2(0.2f, 0.0f);
        doc.AddLayer(group);
        if (c.selected)
            doc.SetSelLayer(group, false, false);
        CanvasPicture picture;
        EXPECT_EQ(DrawOnCanvas(*group, &doc, &picture.g, 2, group), 2);
        EXPECT_EQ(picture.CountNotWhite() > 0, c.drawn);
        if (c.drawn) {
            // The x axis from 0.1 to 0.3 (pixels 55 to 65), around the origin
            // and not the layer's centre, in the inactive colour.
            for (int x = 56; x <= 64; ++x) {
                SCOPED_TRACE(x);
                rgb_color darkest = kWhite;
                for (int y = 49; y <= 51; ++y)
                    if (picture.At(x, y).g < darkest.g)
                        darkest = picture.At(x, y);
                EXPECT_LT(darkest.g, 200);
                EXPECT_GT(darkest.r, darkest.b);
            }
            for (int y = 48; y <= 52; ++y)
                EXPECT_EQ(picture.At(52, y), kWhite);
        }
    }
}

TEST(GroupCanvas, AnEmptyGroupBalancesItsTransformAndMask)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    GroupLayer group;
    group.fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
    CanvasPicture picture;
    const int depth = picture.g.fMatrixIndex;
    EXPECT_EQ(DrawOnCanvas(group, nullptr, &picture.g, 0, nullptr), 0);
    EXPECT_EQ(picture.g.fMatrixIndex, depth);
    EXPECT_EQ(picture.g.fMaskDepth, 0);
    EXPECT_EQ(picture.CountNotWhite(), 0);
}

}  // namespace
