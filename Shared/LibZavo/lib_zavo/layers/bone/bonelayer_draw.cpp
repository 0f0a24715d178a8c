// The skeleton over the editing view: bone glyphs with their tag fills, state
// outlines and marks, the regions of influence and physics as capsules, the
// pose bones are drawn in, and the layer's bounds with its bones.
#include "bonelayer.h"

#include "pf_colorops.h"
#include "pf_font.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kRegionAlpha = 32;
constexpr uint8_t kTagAlpha = 128;
constexpr float kZeroLength = 1e-5f;
constexpr float kHandle = 0.5625f;  // quarter-circle handle length per radius
const rgb_color kParentHighlight{102, 152, 203, 255};

// Fills of colour tags 1 to 11 (7 to 11 are the layer label colours).
const rgb_color kTagFills[BoneLayer::kTagCount] = {
    {220, 64, 64, 255},   {240, 160, 0, 255},   {240, 240, 0, 255},   {64, 220, 64, 255},
    {64, 64, 220, 255},   {192, 96, 240, 255},  {210, 180, 140, 255}, {255, 192, 203, 255},
    {64, 224, 208, 255},  {95, 158, 160, 255},  {255, 127, 80, 255},
};

bool ToolIs(const ZavoDoc* doc, const char* tool)
{
    return doc && std::strcmp(doc->fCurrentTool.Buffer(), tool) == 0;
}

// These tools show the moved pose even at frame 0, where the rest pose is drawn otherwise. Bounds,
// DrawingMatrix and DrawGlyph all ask here and must agree, or glyphs, regions and bounds would
// part.
bool BoneEditingTool(const ZavoDoc* doc)
{
    return ToolIs(doc, "PF_ManipulateBones") || ToolIs(doc, "PF_OffsetBone") || ToolIs(doc, "PF_BoneStrength");
}

rgb_color WithAlpha(rgb_color c, uint8_t alpha)
{
    c.a = alpha;
    return c;
}

PF_Vector2 At(const PF_Matrix& m, float x, float y)
{
    PF_Vector2 p(x, y);
    m.Transform(p);
    return p;
}

PF_Vector2 Lerp(PF_Vector2 a, PF_Vector2 b, float t)
{
    return PF_Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

PF_Vector2 Unit(PF_Vector2 from, PF_Vector2 to)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float n = std::hypot(dx, dy);
    return n < 1e-6f ? PF_Vector2(0.0f, 1.0f) : PF_Vector2(dx / n, dy / n);
}

// A stadium of radius r around the bone (a disc for a zero-length bone).
void FillCapsule(PF_Graphics* g, const PF_Matrix& m, float length, float r)
{
    const float k = kHandle * r, L = length;
    // Four quarter circles as x, y pairs in bone space, two round the base and two round the tip.
    // With r = 2, k is 1.125 and the first runs from (-2, 0) through the handles (-2, -1.125) and
    // (-1.125, -2) to (0, -2).
    const float arcs[4][8] = {
        {-r, 0, -r, -k, -k, -r, 0, -r},
        {-r, 0, -r, k, -k, r, 0, r},
        {L, -r, L + k, -r, L + r, -k, L + r, 0},
        {L, r, L + k, r, L + r, k, L + r, 0},
    };
    g->BeginShape();
    for (const auto& a : arcs) {
        PF_Vector2 p[4] = {At(m, a[0], a[1]), At(m, a[2], a[3]), At(m, a[4], a[5]), At(m, a[6], a[7])};
        g->AddBezier(p);
    }
    // For a zero-length bone the four arcs already close a disc, and the sides would have no
    // extent.
    if (std::fabs(L) >= kZeroLength)
        for (float side : {-r, r}) {
            const PF_Vector2 a = At(m, 0.0f, side), b = At(m, L, side);
            PF_Vector2 p[4] = {a, Lerp(a, b, 0.25f), Lerp(a, b, 0.75f), b};
            g->AddBezier(p);
        }
    g->EndShape();
}

float FlexiFactor(float length)
{
    // A fourth root, so the radius grows slowly with length: 2.5 gives 0.01 to the power 0.25,
    // about 0.316. A zero length is treated as 0.05, since 0.004 * 0.05 = 0.0002, which keeps a
    // point bone's region from vanishing.
    return std::pow(std::fabs(length) < kZeroLength ? 0.0002f : 0.004f * length, 0.25f);
}

float RegionRadius(int bindingMode, float length, float strength)
{
    if (bindingMode == M_Skeleton::kFlexibleBinding)
        return FlexiFactor(length) * strength;
    // Here the radius is proportional to the length: strength 0.4 on a length of 0.5 gives 0.1.
    // Zero-length bones again count as 0.05.
    if (bindingMode == M_Skeleton::kRegionBinding)
        return 0.5f * strength * (std::fabs(length) < kZeroLength ? 0.05f : length);
    return 0.0f;
}

PF_Font* gBoneLabelFont = nullptr;       // not owned
PF_Font* gSmartBoneLabelFont = nullptr;  // not owned

PF_Font* BoneLabelFont(bool smartBone)
{
    // Both built-in fonts are made on the first call and kept for the life of the program, even if
    // fonts have been set; the set ones win while they are not null.
    static const std::unique_ptr<PF_Font> regular(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    static const std::unique_ptr<PF_Font> bold(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldLarge));
    if (smartBone)
        return gSmartBoneLabelFont ? gSmartBoneLabelFont : bold.get();
    return gBoneLabelFont ? gBoneLabelFont : regular.get();
}

void SetCurveMode(XGraphics* g, bool on)
{
    if (g->OpenGLMode())
        g->fRecordSegments = on;
}

}  // namespace

// ---- Pose, bounds, regions ----

const PF_Matrix& BoneLayer::DrawingMatrix(const M_Bone& bone, int docFrame) const
{
    return docFrame > 0 || BoneEditingTool(Doc()) ? bone.fMovedMatrix : bone.fRestMatrix;
}

bool BoneLayer::BoneHiddenAsControlled(const M_Bone& bone) const
{
    return ZavoGlobals::HideControlledBones && CurFrame() > 0 &&
           (bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 || bone.fBoneDynamics.value);
}

PF_BBox BoneLayer::Bounds(int frame, bool flag)
{
    PF_BBox result;
    const PF_BBox children = GroupLayer::Bounds(frame, flag);
    if (!children.IsEmpty())
        result.AccumulateBBox(children);
    // The pose follows the frame passed in, not the document's current one; a layer without a
    // document uses the rest pose.
    const bool moved = Doc() && (frame > 0 || BoneEditingTool(Doc()));
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b || b->fHidden || !b->IsGroupVisible(false))
            continue;
        const PF_Matrix& m = moved ? b->fMovedMatrix : b->fRestMatrix;
        result.AccumulatePoint(At(m, 0.0f, 0.0f));
        result.AccumulatePoint(At(m, b->fLength, 0.0f));
    }
    return result;
}

void BoneLayer::DrawBonesInfluence(ZavoDoc* doc, XGraphics* g, int, bool bonesActive)
{
    SetCurveMode(g, true);
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(false);
    g->SetPenWidth(1);
    g->SetColor(ZavoGlobals::ElemCol);
    const int frame = doc ? doc->CurrentFrame() : 0;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (!b || b->fHidden || !b->IsGroupVisible(false) || BoneHiddenAsControlled(*b))
            continue;
        g->SetColor(RegionColour(*b, bonesActive));
        FillCapsule(g, DrawingMatrix(*b, frame), b->fLength,
                    RegionRadius(fSkeleton.fBindingMode, b->fLength, b->fStrength));
    }
    g->SetSmoothing(smoothing);
    SetCurveMode(g, false);
}

bool BoneLayer::AncestorSimulatesPhysics(int docFrame) const
{
    bool simulated = false;
    // Starts at the parent, so the layer's own switch is left out, and converts the document frame
    // anew for each ancestor, because the result depends on that ancestor's own time.
    for (GroupLayer* a = Parent(); a && !simulated; a = a->Parent()) {
        if (docFrame >= 0) {
            simulated = a->fEnablePhysics.GetValue(a->DocToLayerFrame(docFrame));
        } else {
            for (int k = 0; k < a->fEnablePhysics.fNumKeys; ++k)
                simulated = simulated || a->fEnablePhysics.fVals[k];
        }
    }
    return simulated;
}

void BoneLayer::DrawBonesPhysicsRegions(ZavoDoc* doc, XGraphics* g, int, bool)
{
    const int frame = doc ? doc->CurrentFrame() : 0;
    if (!AncestorSimulatesPhysics(frame))
        return;
    SetCurveMode(g, true);  // stays on after this pass
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(false);
    g->SetPenWidth(1);
    g->SetColor(ZavoGlobals::ElemCol);
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        // BoneHiddenAsControlled is not asked here: with controlled bones hidden it would drop
        // every bone whose dynamics are on.
        if (!b || b->fHidden || !b->IsGroupVisible(false))
            continue;
        g->SetColor(RegionColour(*b, true));
        // A negative radius stands for not set and falls back to the strength: -1 uses fStrength.
        // Zero counts as set; the small tolerance keeps a rounding error just below zero from
        // being taken as unset.
        const float factor = b->fPhysicsRadius > -1e-6f ? b->fPhysicsRadius : b->fStrength;
        FillCapsule(g, DrawingMatrix(*b, frame), b->fLength, RegionRadius(fSkeleton.fBindingMode, b->fLength, factor));
    }
    g->SetSmoothing(smoothing);
}

rgb_color BoneLayer::RegionColour(const M_Bone& bone, bool bonesActive) const
{
    if (!bonesActive)
        return WithAlpha(ZavoGlobals::InacCol, kRegionAlpha);
    if (bone.fSelected)
        return WithAlpha(ZavoGlobals::SelCol, kRegionAlpha);
    if (bone.fIKLock.value)
        return WithAlpha(ZavoGlobals::InacCol, kRegionAlpha);
    return WithAlpha(ZavoGlobals::ElemCol, kRegionAlpha);
}

// ---- Bone glyphs ----

void BoneLayer::SetLabelFonts(PF_Font* regular, PF_Font* smartBone)
{
    // Kept as plain pointers shared by all bone layers: the fonts must outlive every label drawn
    // with them, and null brings the built-in font back.
    gBoneLabelFont = regular;
    gSmartBoneLabelFont = smartBone;
}

struct BoneLayer::GlyphStyle {
    rgb_color outline;
    int penWidth = 1;
    bool elbow = false;
};

// Works in two stages. The bone's own state picks a colour, the first match winning: inactive,
// selected, smart-bone editing, parent of the selection, controlled. Then the binding of the
// selected layer may widen the line or grey the bones it does not use, leaving the colour of
// selected ones alone.
BoneLayer::GlyphStyle BoneLayer::OutlineStyle(const M_Bone& bone, int index, const GlyphContext& c) const
{
    GlyphStyle s;
    s.outline = ZavoGlobals::ElemCol;
    const bool named = c.smart && std::strcmp(bone.fName.Buffer(), c.action.Buffer()) == 0;
    if (named)
        s.penWidth = 4;
    if (!c.bonesActive) {
        s.outline = ZavoGlobals::InacCol;
    } else if (bone.fSelected) {
        s.outline = ZavoGlobals::SelCol;
    } else if (c.smart) {
        const auto animated = [](const AnimChannel& ch) { return ch.EditedChannel()->fNumKeys > 1; };
        if (animated(bone.fAnimAngle) || animated(bone.fAnimScale) || animated(bone.fAnimPos)) {
            s.penWidth = named ? 4 : 2;
            s.outline = named ? ZavoGlobals::SelCol : ZavoGlobals::ElemCol;
        } else {
            s.outline = ZavoGlobals::InacCol;
        }
    } else if (index == c.selectedParent) {
        s.outline = kParentHighlight;
    } else if (bone.fIKLock.value || bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 ||
               bone.fScaleControlParent >= 0 || bone.fBoneDynamics.value) {
        s.outline = ZavoGlobals::InacCol;
    }
    const ZavoLayer* bound = c.smart || !Doc() ? nullptr : Doc()->SelLayer();
    if (bound && bound != this) {
        if (bound->fParentBone >= 0) {
            if (index == bound->fParentBone)
                s.penWidth = 6;
            else if (!bone.fSelected)
                s.outline = ZavoGlobals::InacCol;
        } else if (bound->FlexiBoneCount() > 0) {
            // The search stops one short of the end, so the last element of the subset is not
            // taken for a bone index. end() - 1 needs a non-empty vector, so the count test has to
            // come first.
            const auto inSubset = [&](int id) {
                return std::find(bound->fFlexiBoneSubset.begin(), bound->fFlexiBoneSubset.end() - 1, id) !=
                       bound->fFlexiBoneSubset.end() - 1;
            };
            if (inSubset(index)) {
                s.penWidth = 2;
                // An elbow needs both sides of the joint in the subset, the bone and its parent.
                s.elbow = bound->fFlexiBoneElbow && bone.fParent >= 0 && inSubset(bone.fParent);
            } else if (!bone.fSelected) {
                s.outline = ZavoGlobals::InacCol;
            }
        }
    }
    return s;
}

void BoneLayer::DrawBones(ZavoDoc* doc, XGraphics* g, int, const int* status, bool bonesActive)
{
    GlyphContext c;
    c.bonesActive = bonesActive;
    c.action = fCurrentAction;
    c.smart = !c.action.IsEmpty() && IsSmartBonePose(c.action.Buffer());
    const size_t n = std::strlen(c.action.Buffer());
    // Cuts a final " 2" so that both actions of a smart bone match its name: "Arm 2" has n = 5,
    // its tail at 3 matches, and "Arm" remains. n >= 2 keeps the offset inside the string.
    if (n >= 2 && std::strcmp(c.action.Buffer() + n - 2, " 2") == 0)
        c.action = PF_String(std::string(c.action.Buffer(), n - 2).c_str());
    c.frame = doc ? doc->CurrentFrame() : 0;
    c.bindPoints = ToolIs(doc, "PF_BindPoints");
    c.labels = (!status || *status != 2) && (fQualityFlags & LDQ_LABELS) &&
               (ZavoGlobals::DrawingQuality() & LDQ_LABELS);

    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(true);
    g->SetBezierTolerance(2.0f);
    g->SetColor(ZavoGlobals::ElemCol);
    g->SetPenWidth(1);
    int selected = 0, only = -1;
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (b && !b->fHidden && b->IsGroupVisible(false) && b->fSelected) {
            ++selected;
            only = i;
        }
    }
    // With no bone or several selected there is no single parent to highlight; -1 equals no index,
    // so OutlineStyle then highlights nothing.
    c.selectedParent = selected == 1 ? fSkeleton.Bone(only)->fParent : -1;
    c.scale = g->CurrentScale(false, PF_Vector2(0.0f, 0.0f)) * static_cast<float>(g->Height());
    for (int i = 0; i < fSkeleton.CountBones(); ++i) {
        M_Bone* b = fSkeleton.Bone(i);
        if (b && !b->fHidden && b->IsGroupVisible(false) && !BoneHiddenAsControlled(*b))
            DrawGlyph(g, *b, i, c);
    }
    g->SetSmoothing(smoothing);
}

void BoneLayer::DrawGlyph(XGraphics* g, M_Bone& b, int index, const GlyphContext& c)
{
    const int tag = b.Tags();
    bool filled = tag >= 1 && tag <= kTagCount;
    rgb_color fill = filled ? kTagFills[tag - 1] : rgb_color{0, 0, 0, 255};
    if (!filled && c.bindPoints) {
        // Hues step by 47 round 256: bone 0 gets 47, bone 1 gets 94, bone 5 gets 282 - 256 = 26.
        // As 47 is odd, 256 bones in a row get different hues.
        PF_ColorOps::Hsv2Rgb(static_cast<uint8_t>((47 * (index + 1)) % 256), 255, 255, &fill.r, &fill.g,
                             &fill.b);
        filled = true;
    }
    const GlyphStyle style = OutlineStyle(b, index, c);
    const float w = b.DisplayWidth(c.scale);
    const bool moved = c.frame > 0 || BoneEditingTool(Doc());
    const PF_Matrix& m = moved ? b.fMovedMatrix : b.fRestMatrix;
    const float L = b.fLength;
    const bool zero = b.IsZeroLength();
    const PF_Vector2 O = At(m, 0.0f, 0.0f);
    // A bone without length gets a tip at w behind its base, which gives the circle a radius; r is
    // measured after the transform, so it follows the pose's scale.
    const PF_Vector2 T = zero ? At(m, -w, 0.0f) : At(m, L, 0.0f);
    const PF_Vector2 P1 = At(m, w, w), P2 = At(m, w, -w), C = At(m, 0.0f, w);
    const float r = std::hypot(T.x - O.x, T.y - O.y);

    if (filled) {
        const rgb_color saved = g->fColor;
        g->SetColor(fill.r, fill.g, fill.b, kTagAlpha);
        if (zero) {
            g->FillCircle(O, r);
        } else {
            // The base is repeated at the end because each edge is passed as a pointer to its
            // first point: the fourth edge reads points 3 and 4.
            PF_Vector2 outline[5] = {O, P1, T, P2, O};
            g->BeginShape();
            for (int k = 0; k < 4; ++k)
                g->AddLine(&outline[k], -1.0f, -1.0f);
            g->EndShape();
        }
        g->SetColor(saved);
    }
    g->SetColor(style.outline);
    g->SetPenWidth(style.penWidth);
    const auto line = [g](PF_Vector2 a, PF_Vector2 b2) { g->DrawLine(a.x, a.y, b2.x, b2.y); };
    if (zero) {
        g->FrameCircle(O, r);
        // With limits set, one pointer runs to the centre from twice the radius away, opposite T.
        // Otherwise a cross is drawn, each arm joining C or T to its mirror image through O.
        if (b.fConstraints) {
            line(PF_Vector2(O.x + 2.0f * (O.x - T.x), O.y + 2.0f * (O.y - T.y)), O);
        } else {
            line(PF_Vector2(O.x - (C.x - O.x), O.y - (C.y - O.y)), C);
            line(PF_Vector2(O.x + (O.x - T.x), O.y + (O.y - T.y)), T);
        }
    } else {
        line(O, P1);
        line(P1, T);
        line(O, P2);
        line(P2, T);
        if (InBoneGroup(index))
            DrawGroupMark(g, O, T, P1, P2);
    }
    DrawFlipMarks(g, b, m, w);
    // Redraws the named bone 3 wide over its 4 wide outline, so a thin rim of the style's colour
    // stays visible.
    if (c.smart && !b.fSelected && std::strcmp(b.fName.Buffer(), c.action.Buffer()) == 0) {
        g->SetPenWidth(3);
        g->SetColor(ZavoGlobals::ElemCol);
        line(O, P1);
        line(P1, T);
        line(O, P2);
        line(P2, T);
    }
    g->SetPenWidth(1);
    if (c.bonesActive && b.fConstraints && (zero || b.fSelected)) {
        const PF_Matrix& fanMatrix = moved ? b.fChildMovedMatrix : b.fRestMatrix;
        const float v = zero ? w : L / 2.0f;
        // The limits are counted from the angle at frame 0, while the matrix turns with the bone,
        // so the turn made since is taken off. With 0 at frame 0, 0.5 now and a maximum of 1.0,
        // the line is drawn 0.5 from the bone and stays put as the bone turns.
        const float d = b.fAngle - b.fAnimAngle.GetValue(0);
        for (float turn : {b.fMinConstraint - d, b.fMaxConstraint - d})
            line(O, At(fanMatrix, v * std::cos(turn), v * std::sin(turn)));
    }
    if (style.elbow) {
        const rgb_color current = g->fColor;
        g->SetColor(current.r, current.g, current.b, 64);
        g->SetPenWidth(4);
        g->FillCircle(O, 0.3f * L);
        g->FrameCircle(O, 0.3f * L);
        g->SetColor(current);
        g->SetPenWidth(1);
    }
    DrawStateMarks(g, b, index);
    if (c.labels && !b.fName.IsEmpty() && b.IsLabelShowing())
        DrawLabel(g, b, O, T);
}

bool BoneLayer::InBoneGroup(int index) const
{
    // Counts only direct membership; the channel rows, by contrast, also accept a bone whose
    // ancestor is in a group.
    for (int k = 0; k < fSkeleton.CountGroups(); ++k)
        if (fSkeleton.Group(k)->ContainsBoneID(index))
            return true;
    return false;
}

void BoneLayer::DrawGroupMark(XGraphics* g, PF_Vector2 O, PF_Vector2 T, PF_Vector2 P1, PF_Vector2 P2)
{
    // M completes the parallelogram of O, P1 and P2. With P1 at (w, w) and P2 at (w, -w) it lies
    // at (2w, 0), on the bone's axis.
    const PF_Vector2 M(P1.x + P2.x - O.x, P1.y + P2.y - O.y);
    const PF_Vector2 u = Unit(O, T);
    for (const auto& [from, away] : {std::pair{P1, P2}, std::pair{P2, P1}}) {
        // Each curve leaves its shoulder along the bone and reaches M crosswise, from its own
        // side; both handles are a third of the shoulder's distance to M.
        const PF_Vector2 v = Unit(away, from);
        const float h = 0.33333f * std::hypot(M.x - from.x, M.y - from.y);
        PF_Vector2 p[4] = {from, PF_Vector2(from.x + u.x * h, from.y + u.y * h), PF_Vector2(M.x + v.x * h, M.y + v.y * h),
                           M};
        g->DrawBezier(p);
    }
    // Cosine and sine of 20 degrees: two lines from the base, 0.92 of the distance to M in length,
    // are turned that far to either side of the axis.
    const float cs = 0.9396926f, sn = 0.34202015f;
    const PF_Vector2 d(0.92f * (M.x - O.x), 0.92f * (M.y - O.y));
    g->DrawLine(O.x, O.y, O.x + cs * d.x - sn * d.y, O.y + sn * d.x + cs * d.y);
    g->DrawLine(O.x, O.y, O.x + cs * d.x + sn * d.y, O.y - sn * d.x + cs * d.y);
}

void BoneLayer::DrawFlipMarks(XGraphics* g, const M_Bone& b, const PF_Matrix& m, float w)
{
    if (!b.fFlipV.value && !b.fFlipH.value)
        return;
    g->Push();
    g->ApplyMatrix(m);
    const float a = 0.075f * b.fLength, s = 3.0f * w;
    if (b.fFlipV.value)
        for (float side : {s, -s}) {
            // The wings lie w nearer the bone than the tip, so both arrows point outwards: with w
            // = 1 the tips are at y = 3 and -3, the wings at 2 and -2.
            const float back = side > 0.0f ? side - w : side + w;
            g->DrawLine(a, side, a + w, back);
            g->DrawLine(a, side, a - w, back);
        }
    if (b.fFlipH.value) {
        g->DrawLine(a + s, 0.0f, a + s - 2.0f * w, 2.0f * w);
        g->DrawLine(a + s, 0.0f, a + s - 2.0f * w, -2.0f * w);
        g->DrawLine(a - s, 0.0f, a - s + 2.0f * w, 2.0f * w);
        g->DrawLine(a - s, 0.0f, a - s + 2.0f * w, -2.0f * w);
    }
    g->Pop();
}

void BoneLayer::DrawStateMarks(XGraphics* g, M_Bone& b, int index)
{
    // A lock outranks being a target. Its rings mark the locked position, which may be away from
    // the bone; a target's rings sit on its moved base.
    const bool target = !b.fIKLock.value && fSkeleton.IsBoneATarget(index, CurFrame());
    if (b.fIKLock.value || target) {
        const PF_Vector2 at = b.fIKLock.value ? b.fIKParentTarget.value : At(b.fMovedMatrix, 0.0f, 0.0f);
        g->SetBezierTolerance(2.0f);
        g->SetPenWidth(1);
        for (int radius : {2, 4, 6})
            g->FrameCirclePixelRadius(at, radius);
    }
    if (b.fAnimParent.EditedChannel()->fNumKeys > 1) {
        g->SetPenWidth(2);
        const PF_Vector2 base = At(b.fMovedMatrix, 0.0f, 0.0f);
        g->FrameCirclePixelRadius(base, 3);
        PF_Vector2 pixel;
        // The pair of circles is set 5 pixels above and below on the screen, so the spacing does
        // not change with zoom; when the base cannot be projected, only the centre circle is
        // drawn.
        if (g->WorldToScreen(base, pixel))
            for (float dy : {-5.0f, 5.0f}) {
                PF_Vector2 world;
                g->ScreenToWorld(PF_Point(static_cast<int>(std::lround(pixel.x)), static_cast<int>(std::lround(pixel.y + dy))),
                                 world);
                g->FrameCirclePixelRadius(world, 4);
            }
        g->SetPenWidth(1);
    }
}

// A root bone, or the child of a root bone turned no more than 10 degrees from
// its rest angle, that lies along an axis of the layer and turns at most 100
// degrees either way keeps its label off its far end, clear of its motion.
bool BoneLayer::LabelsAlongAxis(const M_Bone& b) const
{
    if (b.fParent >= 0) {
        const M_Bone* parent = fSkeleton.Bone(b.fParent);
        if (!parent || parent->fParent >= 0 ||
            std::fabs(parent->fAngle - const_cast<AnimVal&>(parent->fAnimAngle).GetValue(0)) > 0.1745329f)
            return false;
    }
    if (!b.fConstraints || !(b.fMinConstraint > -1.7453293f) || !(b.fMaxConstraint < 1.7453293f))
        return false;
    const PF_Vector2 dr = At(b.fRestMatrix, b.fLength, 0.0f) - At(b.fRestMatrix, 0.0f, 0.0f);
    float a = std::atan2(dr.y, dr.x);
    if (a < 0.0f)
        a += 6.2831855f;
    a *= 57.29578f;
    const auto inside = [a](float low, float high) { return a > low && a < high; };
    // Angles just below 360 are caught by the last range and those above 0 by the rounding, which
    // admits up to 9.5 degrees: 9.4 rounds to 9 and passes, 9.6 to 10 and does not.
    return std::lround(a) <= 9 || inside(80.0f, 100.0f) || inside(170.0f, 190.0f) || inside(260.0f, 280.0f) ||
           inside(350.0f, 370.0f);
}

// A bone whose name is one of the layer's actions that its angle channel holds,
// or, failing an action of that name, the same with " 2" after it.
bool BoneLayer::IsSmartBone(M_Bone& b) const
{
    const auto drives = [&](const PF_String& name) {
        return HasAction(name.Buffer()) && b.fAnimAngle.FindAction(name.Buffer()) >= 0;
    };
    // An action with the bone's own name settles the matter: if the angle channel lacks it, the "
    // 2" name is not tried.
    if (HasAction(b.fName.Buffer()))
        return drives(b.fName);
    PF_String second = b.fName;
    second += " 2";
    return drives(second);
}

void BoneLayer::DrawLabel(XGraphics* g, M_Bone& b, PF_Vector2 O, PF_Vector2 T)
{
    PF_Vector2 anchor = O;
    PF_textAlignment h, v;
    if (LabelsAlongAxis(b)) {
        const PF_Vector2 dr = At(b.fRestMatrix, b.fLength, 0.0f) - At(b.fRestMatrix, 0.0f, 0.0f);
        const float gap = 0.075f * b.fLength;
        // The label starts at the posed base, moved 0.075 of the length away from the tip: a rest
        // direction to the right on a bone of length 2 shifts it 0.15 to the left. As in the
        // branch below, a tip to the right gives TEXT_LEFT.
        if (std::fabs(dr.x) > std::fabs(dr.y)) {
            anchor.x += dr.x > 0.0f ? -gap : gap;
            h = dr.x > 0.0f ? TEXT_LEFT : TEXT_RIGHT;
            v = TEXT_CENTER;
        } else {
            anchor.y += dr.y > 0.0f ? -gap : gap;
            h = TEXT_CENTER;
            v = dr.y > 0.0f ? TEXT_BOTTOM : TEXT_TOP;
        }
    } else {
        PF_Vector2 o, t;
        if (!g->WorldToScreen(O, o) || !g->WorldToScreen(T, t))
            return;  // the base lies behind the view
        h = t.x <= o.x ? TEXT_RIGHT : TEXT_LEFT;
        v = t.y > o.y ? TEXT_TOP : TEXT_BOTTOM;
        if (b.fParent < 0) {
            // Root bones are centred across their frame 0 direction: at 90 degrees the sine is
            // larger and the label is centred horizontally, at 0 vertically.
            const float a0 = b.fAnimAngle.GetValue(0);
            if (std::fabs(std::sin(a0)) > std::fabs(std::cos(a0)))
                h = TEXT_CENTER;
            else
                v = TEXT_CENTER;
        }
    }
    PF_Font* previous = g->fFont;
    g->fFont = BoneLabelFont(IsSmartBone(b));
    g->fPenPos = anchor;
    g->DrawString(b.fName.Buffer(), h, v);
    g->fFont = previous;
}
