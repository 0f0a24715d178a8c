/*
 * Draws bone layers in software into small pictures and compares the pixels with sizes and colours
 * worked out by hand. OneBone makes a posed layer, a Canvas takes the drawing, and Covered or At
 * reads it back; label tests compare a drawing with labels to one without. Keys take effect
 * through SetCurFrame, so it has to run after they are set and before drawing. Making a Canvas
 * sets the global theme colours, and tests that change other globals put them back.
 */
#include "bonelayer.h"

#include "layertestsupport.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const rgb_color kWhite{255, 255, 255, 255};

// A software context over a white picture; the view maps one layer unit to
// half the picture's height, times the zoom.
struct Canvas {
    // At size 200 and zoom 1 one layer unit is 100 pixels and the layer origin falls on pixel
    // (100, 100), which the expected positions below build on.
    explicit Canvas(int size = 200, float zoom = 1.0f)
    {
        // The theme's factory colours.
        ZavoGlobals::ElemCol = {35, 199, 187, 255};
        ZavoGlobals::SelCol = {255, 0, 0, 255};
        ZavoGlobals::InacCol = {203, 152, 152, 255};
        EXPECT_EQ(image.Initialize(size, size, 32), 0);
        PF_ImageOps::Clear(&image, kWhite);
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&image), 0);
        g.SetViewZoom(zoom);
        g.ResetTransformMatrix();
        g.BeginDraw();
    }
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(image.ReadColor(x, y, &c));
        return c;
    }
    // left, top, right, bottom of the pixels that are not white; right < left when none.
    PF_Rect Covered() const
    {
        // Starts inside out, so the first drawn pixel sets all four sides and an empty picture
        // leaves right at -1. Both ends are inclusive: a width is right - left + 1.
        PF_Rect r(image.fWidth, image.fHeight, -1, -1);
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                if (!(At(x, y) == kWhite))
                    r.Set(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y));
        return r;
    }

    // Declared before g, so that g, which is attached to it, is destroyed first.
    PF_BaseImage image;
    XGraphics g;
};

// A layer of one bone along +x from the origin, posed at frame 0.
std::unique_ptr<BoneLayer> OneBone(float length, int tag = 0)
{
    auto layer = std::make_unique<BoneLayer>();
    M_Bone* bone = AddTestBone(layer->fSkeleton, "b", -1);
    bone->fLength = length;
    bone->SetTags(tag);
    layer->SetCurFrame(0, false, kMuteHonoured);
    return layer;
}

TEST(BoneLayerDraw, AZeroLengthBoneIsAnEightPixelCircleAtAnyZoom)
{
    for (float zoom : {0.5f, 1.0f, 4.0f}) {
        SCOPED_TRACE(zoom);
        Canvas canvas(200, zoom);
        std::unique_ptr<BoneLayer> layer = OneBone(0.0f);
        layer->DrawBones(nullptr, &canvas.g, 2, nullptr, true);
        const PF_Rect r = canvas.Covered();
        ASSERT_GE(r.right, r.left);
        // A radius of 8 pixels gives 16 across, with 2 to spare for smoothing. A circle that grew
        // with the zoom would measure 8 at 0.5 and 64 at 4.
        EXPECT_NEAR(r.right - r.left, 16, 2);
        EXPECT_NEAR(r.bottom - r.top, 16, 2);
        EXPECT_NEAR((r.left + r.right) / 2.0, 100.0, 1.0);
    }
}

TEST(BoneLayerDraw, TagFillsBlendAtHalfOpacity)
{
    const std::pair<int, rgb_color> cases[] = {{3, {240, 240, 0, 255}}, {9, {64, 224, 208, 255}}};
    for (const auto& [tag, colour] : cases) {
        SCOPED_TRACE(tag);
        Canvas canvas;
        std::unique_ptr<BoneLayer> layer = OneBone(1.0f, tag);
        layer->DrawBones(nullptr, &canvas.g, 2, nullptr, true);
        // Inside the kite, away from its outline: 128 of 255 of the tag colour over white.
        const rgb_color inside = canvas.At(100 + 10, 100);
        // An alpha of 128 over white: a channel of 240 gives (240 * 128 + 255 * 127) / 255 =
        // 247.5, a channel of 0 gives 127.
        const auto blend = [](int c) { return (c * 128 + 255 * 127) / 255.0; };
        EXPECT_NEAR(inside.r, blend(colour.r), 2.0);
        EXPECT_NEAR(inside.g, blend(colour.g), 2.0);
        EXPECT_NEAR(inside.b, blend(colour.b), 2.0);
    }
    Canvas plain;
    OneBone(1.0f, 0)->DrawBones(nullptr, &plain.g, 2, nullptr, true);
    EXPECT_TRUE(plain.At(110, 100) == kWhite);
}

TEST(BoneLayerDraw, InfluenceCapsulesFollowTheBindingMode)
{
    // 100 pixels per layer unit; a bone of length 0.25 along x.
    struct Case {
        int mode;
        float length;
        float radius;
    };
    const Case cases[] = {{1, 0.25f, 0.1778f}, {1, 0.0f, 0.1189f}, {2, 0.25f, 0.125f}, {2, 0.0f, 0.025f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.length));
        Canvas canvas;
        std::unique_ptr<BoneLayer> layer = OneBone(c.length);
        layer->fSkeleton.fBindingMode = c.mode;
        layer->DrawBonesInfluence(nullptr, &canvas.g, 2, true);
        const PF_Rect r = canvas.Covered();
        // The capsule is the bone's length plus a radius at either end. For the first case that is
        // (0.25 + 0.3556) * 100 = 60.6 pixels wide and 35.6 high; a bone of no length gives a
        // circle.
        EXPECT_NEAR(r.right - r.left + 1, (c.length + 2 * c.radius) * 100.0f, 2.0);
        EXPECT_NEAR(r.bottom - r.top + 1, 2 * c.radius * 100.0f, 2.0);
    }
}

TEST(BoneLayerDraw, PhysicsRegionsOnlyWhileAnEnclosingGroupSimulates)
{
    for (bool simulated : {false, true}) {
        SCOPED_TRACE(simulated);
        GroupLayer world;
        world.fEnablePhysics.SetValue(0, simulated);
        BoneLayer* layer = OneBone(0.5f).release();
        layer->fSkeleton.Bone(0)->fPhysicsRadius = 0.3f;
        world.AddLayer(layer);
        Canvas canvas;
        layer->DrawBonesPhysicsRegions(nullptr, &canvas.g, 2, true);
        const PF_Rect r = canvas.Covered();
        EXPECT_EQ(r.right >= r.left, simulated);
        if (simulated) {  // flexible binding: the physics radius stands for the strength
            // 0.002 to the power 0.25 is about 0.2115, so a radius of 0.3 gives a height of about
            // 12.7 pixels.
            EXPECT_NEAR(r.bottom - r.top + 1, 2 * 0.3f * std::pow(0.002f, 0.25f) * 100.0f, 2.0);
        }
    }
}

TEST(BoneLayerDraw, BoundsHoldTheBones)
{
    std::unique_ptr<BoneLayer> layer = OneBone(2.0f);
    const PF_BBox box = layer->Bounds(0, false);
    EXPECT_FLOAT_EQ(box.fMin.x, 0.0f);
    EXPECT_FLOAT_EQ(box.fMax.x, 2.0f);
    layer->fSkeleton.Bone(0)->fHidden = true;
    EXPECT_TRUE(layer->Bounds(0, false).IsEmpty());
}

TEST(BoneLayerDraw, TheOnlySelectedBonesParentIsHighlighted)
{
    std::unique_ptr<BoneLayer> layer = OneBone(0.5f);
    M_Bone* child = AddTestBone(layer->fSkeleton, "c", 0);
    child->fLength = 0.5f;
    child->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.0f));
    child->fSelected = true;
    // Poses the layer again, since OneBone did so before the child existed. The child starts at
    // the parent's tip and covers x from 150 to 200.
    layer->SetCurFrame(0, false, kMuteHonoured);
    Canvas canvas;
    layer->DrawBones(nullptr, &canvas.g, 2, nullptr, true);
    // The parent's outline runs from its base (100, 100) to its tip (150, 100).
    bool parentColour = false, selectionColour = false;
    for (int y = 95; y <= 105; ++y)
        for (int x = 100; x < 200; ++x) {
            // The joint at x = 150 is left out by about 2 pixels on each side. Blue above green
            // tells the parent's highlight from ElemCol, where green is the higher; equal green
            // and blue with more red is what SelCol gives.
            const rgb_color c = canvas.At(x, y);
            // Smoothed outlines blend with white but keep their dominant channel.
            parentColour = parentColour || (x < 148 && c.b > c.g && c.g > c.r + 20);
            selectionColour = selectionColour || (x > 152 && c.r > c.g + 50 && c.g == c.b);
        }
    EXPECT_TRUE(parentColour);
    EXPECT_TRUE(selectionColour);
}

TEST(BoneLayerDraw, ControlledBonesHideAfterFrameZeroWhenAsked)
{
    // Bone 1 (right half) follows bone 0's angle, bone 2 (left half) only its scale.
    std::unique_ptr<BoneLayer> layer = OneBone(0.1f);
    // Moved up to row 20, out of the rows searched below. The other two lie at y = -0.5, which is
    // row 150: bone 1 from x = 140 to 170, bone 2 from 30 to 60.
    layer->fSkeleton.Bone(0)->fAnimPos.SetValue(0, PF_Vector2(0.0f, 0.8f));
    M_Bone* angle = AddTestBone(layer->fSkeleton, "angle", -1);
    angle->fLength = 0.3f;
    angle->fAnimPos.SetValue(0, PF_Vector2(0.4f, -0.5f));
    angle->fAngleControlParent = 0;
    M_Bone* scale = AddTestBone(layer->fSkeleton, "scale", -1);
    scale->fLength = 0.3f;
    scale->fAnimPos.SetValue(0, PF_Vector2(-0.7f, -0.5f));
    scale->fScaleControlParent = 0;
    ZavoGlobals::HideControlledBones = true;
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        layer->SetCurFrame(frame, false, kMuteHonoured);
        Canvas canvas;
        layer->DrawBones(nullptr, &canvas.g, 2, nullptr, true);
        bool right = false, left = false;
        for (int y = 140; y < 160; ++y)
            for (int x = 0; x < 200; ++x)
                if (!(canvas.At(x, y) == kWhite))
                    (x >= 100 ? right : left) = true;
        EXPECT_EQ(right, frame == 0);
        EXPECT_TRUE(left);
    }
    ZavoGlobals::HideControlledBones = false;
}

}  // namespace

namespace {

// The pixels a bone's label adds to its glyph: drawn once with labels and once
// without, over 100 pixels per layer unit with the layer's origin at (100, 100).
PF_Rect LabelPixels(BoneLayer& layer)
{
    const int savedQuality = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags |= LDQ_LABELS;
    layer.fQualityFlags |= LDQ_LABELS;
    Canvas labelled, plain;
    layer.DrawBones(nullptr, &labelled.g, 2, nullptr, true);
    // Clearing the layer's own bit is enough to drop the label, so the two pictures differ in the
    // label's pixels alone. The global flags are put back afterwards, while the layer is left with
    // its bit cleared.
    layer.fQualityFlags &= ~LDQ_LABELS;
    layer.DrawBones(nullptr, &plain.g, 2, nullptr, true);
    ZavoGlobals::QualityFlags = savedQuality;
    PF_Rect r(labelled.image.fWidth, labelled.image.fHeight, -1, -1);
    for (int y = 0; y < labelled.image.fHeight; ++y)
        for (int x = 0; x < labelled.image.fWidth; ++x)
            if (!(labelled.At(x, y) == plain.At(x, y)))
                r.Set(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y));
    return r;
}

std::unique_ptr<BoneLayer> LabelledBone(float angle, float constraint)
{
    std::unique_ptr<BoneLayer> layer = OneBone(0.4f);
    M_Bone* bone = layer->fSkeleton.Bone(0);
    bone->fName = "Arm";
    bone->ShowLabel(true);
    bone->fAnimAngle.SetValue(0, angle);
    bone->fAngle = angle;
    // A constraint of 0 leaves the bone free to turn; a positive one limits it to the same angle
    // either way.
    bone->fConstraints = constraint > 0.0f;
    bone->fMinConstraint = -constraint;
    bone->fMaxConstraint = constraint;
    layer->SetCurFrame(0, false, kMuteHonoured);
    return layer;
}

}  // namespace

TEST(BoneLayerDraw, LabelsKeepClearOfTheirBones)
{
    // A bone of length 0.4 (40 pixels) from (100, 100); 0.075 of it is 3 pixels.
    // Screen y grows downwards. `edge` is the label's side that faces the base.
    constexpr float kQuarter = 1.5707964f, kEighth = 0.7853982f;
    // The values index side[] below, so the order there has to be the same: right, left, bottom,
    // top.
    enum Edge { kRight, kLeft, kBottom, kTop };
    struct Case {
        const char* what;
        float angle, constraint;
        Edge edge;
        int at;  // the anchor that side keeps to
    };
    // 97 and 103 are the base at 100 less or plus the 3 pixels. A bone free to turn gets no gap,
    // so its label ends at 100.
    const Case cases[] = {
        {"right, held within 45 degrees: ends before the base", 0.0f, kEighth, kRight, 97},
        {"left, held within 45 degrees: starts past the base", 2 * kQuarter, kEighth, kLeft, 103},
        {"up, held within 45 degrees: hangs below the base", kQuarter, kEighth, kTop, 103},
        {"down, held within 45 degrees: stands above the base", -kQuarter, kEighth, kBottom, 97},
        {"right, free to turn: ends at the base", 0.0f, 0.0f, kRight, 100},
        {"at 30 degrees: ends at the base", kEighth * 2 / 3, 0.0f, kRight, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BoneLayer> layer = LabelledBone(c.angle, c.constraint);
        const PF_Rect r = LabelPixels(*layer);
        ASSERT_GE(r.right, r.left);
        // Glyph spacing may keep the ink up to 3 pixels further from the base.
        const int side[] = {r.right, r.left, r.bottom, r.top};
        // Turned so that a positive number means away from the base: with the anchor at 97 a right
        // side at 95 gives 2, with 103 a left side at 104 gives 1. A negative one means the label
        // has crossed its anchor.
        const int away = c.edge == kRight || c.edge == kBottom ? c.at - side[c.edge] : side[c.edge] - c.at;
        EXPECT_GE(away, 0) << side[c.edge];
        EXPECT_LE(away, 3) << side[c.edge];
        // Centred across the other way: on the base's row or column.
        if (c.edge == kRight || c.edge == kLeft) {
            EXPECT_LT(r.top, 100);
            EXPECT_GT(r.bottom, 100);
        } else {
            EXPECT_LT(r.left, 100);
            EXPECT_GT(r.right, 100);
        }
    }
}

TEST(BoneLayerDraw, ASmartBonesLabelIsInTheLargeBoldFont)
{
    std::unique_ptr<BoneLayer> plain = LabelledBone(0.0f, 0.0f);
    const PF_Rect small = LabelPixels(*plain);
    std::unique_ptr<BoneLayer> smart = LabelledBone(0.0f, 0.0f);
    smart->fActions.emplace_back("Arm");
    AnimVal& angle = smart->fSkeleton.Bone(0)->fAnimAngle;
    // The action bears the bone's name, and activating it once gives the angle channel an entry
    // for it; null then goes back to the main channel. The assert makes sure the entry is there
    // before the labels are compared.
    angle.SetActivePose("Arm");
    angle.SetActivePose(nullptr);
    ASSERT_GE(angle.FindAction("Arm"), 0);
    const PF_Rect large = LabelPixels(*smart);
    ASSERT_GE(small.right, small.left);
    EXPECT_GT(large.right - large.left, small.right - small.left);
    EXPECT_GT(large.bottom - large.top, small.bottom - small.top);
}
