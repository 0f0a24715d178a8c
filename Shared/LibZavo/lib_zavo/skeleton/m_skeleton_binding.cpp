// Binding: points moved by a weighted blend of the bones' point matrices.
#include "m_skeleton.h"

#include "pf_anglewrap.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>

namespace {

// Moves points with the bones by one of three routes, which EnableFlexiBoneSet picks by marking
// bones and setting the elbow and single-bone fields. FlexiTransform then applies the one bone's
// matrix, bends a parent and child smoothly, or blends the point matrices by weights that sum to
// one. The weights come from distances to the rest segments, so rest segments and point matrices
// must be current before points are bound. FlexiMatrix samples FlexiTransform at points a small
// step apart and builds a rigid transform from the differences.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Farther beyond a region than any point the nearest-bone fallback considers.
constexpr float kNotBeyond = 1000000.0f;
// Squared step lengths whose squares and sum keep a float's precision.
constexpr float kSmallestExactSquare = 1e-30f;
constexpr float kLargestExactSquare = 1e30f;

// A bone of almost no length counts as 0.05 long, so it still gets a weight and a region; a longer
// bone keeps its length with its sign.
float EffectiveLength(const M_Bone& b)
{
    return std::fabs(b.fLength) < M_Bone::kZeroLength ? 0.05f : b.fLength;
}

PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

PF_Vector2 Rotated(PF_Vector2 v, float b)
{
    const float c = std::cos(b), s = std::sin(b);
    return PF_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Squared distance from p to the rest segment of a bone.
float SquaredDistanceToSegment(const M_Bone& b, PF_Vector2 p, float length)
{
    const PF_Vector2 base = b.fRestBase, tip = b.fRestTip;
    const float bx = p.x - base.x, by = p.y - base.y;
    // The point lies behind the base, so the base is nearest: base (0,0), tip (2,0) and p (-1,1)
    // give 2 here and a squared distance of 2. Coinciding ends give 0 and also return here, before
    // the division by length.
    if ((base.x - tip.x) * bx + (base.y - tip.y) * by >= 0.0f)
        return bx * bx + by * by;
    const float tx = p.x - tip.x, ty = p.y - tip.y;
    if ((tip.x - base.x) * tx + (tip.y - base.y) * ty >= 0.0f)
        return tx * tx + ty * ty;
    // Beside the segment, the part along the bone is removed and the perpendicular remainder
    // measured. With base (0,0), tip (2,0), length 2 and p (1,3), the part along is 1 and the
    // remainder (0,3), so the result is 9.
    const float ux = (base.x - tip.x) / length, uy = (base.y - tip.y) / length;
    const float along = ux * tx + uy * ty;
    const float rx = tx - along * ux, ry = ty - along * uy;
    return rx * rx + ry * ry;
}

// Without a perspective row, mapping a point needs no division, which is what lets FlexiTransform
// sum matrices instead of mapped points. Entry 11 would only multiply z, so it is not tested.
bool IsAffine(const PF_Matrix& m)
{
    return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[15] == 1.0f;
}

// The cosine and sine of dx's angle. Dividing by the length gives them
// without the angle and three trigonometric calls, the bulk of binding a
// point; where the squares would lose their precision or overflow, and for a
// zero step (whose angle depends on the zeros' signs), the angle decides.
void DirectionOf(PF_Vector2 dx, float* c, float* s)
{
    const float squared = dx.x * dx.x + dx.y * dx.y;
    if (squared >= kSmallestExactSquare && squared <= kLargestExactSquare) {
        const float length = std::sqrt(squared);
        *c = dx.x / length;
        *s = dx.y / length;
        return;
    }
    const float angle = std::atan2(dx.y, dx.x);
    *c = std::cos(angle);
    *s = std::sin(angle);
}

// 1 - 3x^2 + 2x^3: full weight on the bone, none at the region's edge.
float RegionWeight(float d, float r)
{
    if (std::fabs(r) <= 1e-6f)
        return 0.0f;
    // Halfway out, x = 0.5 gives 1 - 0.75 + 0.25 = 0.5. The slope is zero at both ends, so the
    // influence fades without a visible edge.
    const float x = d / r;
    return 1.0f - 3.0f * x * x + 2.0f * x * x * x;
}

}  // namespace

float M_Skeleton::DistanceToRestSegment(const M_Bone& bone, PF_Vector2 p) const
{
    return std::sqrt(SquaredDistanceToSegment(bone, p, EffectiveLength(bone)));
}

// Resets the whole choice first, so nothing of an earlier set survives. Afterwards fFlexiBoneCount
// is -1 for the null list or when no bone was accepted, and fFlexiSingleBone names a bone only
// when exactly one id was accepted.
void M_Skeleton::EnableFlexiBoneSet(const int* ids, bool elbow)
{
    fFlexiElbowChild = nullptr;
    fFlexiElbowParent = nullptr;
    fFlexiElbow = elbow;
    fFlexiBoneCount = -1;
    fFlexiSingleBone = -1;
    // The count stays -1 here, so even a lone visible bone goes through the weighted blend.
    // Strength is not tested; BindingWeight gives bones without it no weight.
    if (!ids) {
        for (auto& b : fBones)
            if (b)
                b->fInFlexiSet = b->IsGroupVisible(false);
        fFlexiElbow = false;
        return;
    }
    for (auto& b : fBones)
        if (b)
            b->fInFlexiSet = false;
    int accepted = 0;
    // The count limit ends the loop for a list without its negative end mark. A repeated id is
    // counted again, so {3, 3} counts as two and takes the blend, in which bone 3 has all the
    // weight.
    for (int k = 0; k < 2 * CountBones() && ids[k] >= 0; ++k) {
        M_Bone* b = Bone(ids[k]);
        // Skipped bones are not counted: two ids of which one is hidden leave a single-bone set.
        if (!b || std::fabs(b->fStrength) <= 1e-6f || !b->IsGroupVisible(false))
            continue;
        b->fInFlexiSet = true;
        fFlexiSingleBone = ids[k];
        ++accepted;
    }
    fFlexiElbow = false;
    if (accepted == 0) {
        fFlexiSingleBone = -1;
        return;
    }
    fFlexiBoneCount = accepted;
    if (accepted == 1)
        return;
    fFlexiSingleBone = -1;
    if (accepted != 2 || !elbow)
        return;
    // Two accepted bones make an elbow only if one is the stored parent of the other; otherwise
    // the flag stays false and they are blended.
    for (auto& b : fBones) {
        M_Bone* parent = b ? Bone(b->fParent) : nullptr;
        if (b && b->fInFlexiSet && parent && parent->fInFlexiSet) {
            fFlexiElbowChild = b.get();
            fFlexiElbowParent = parent;
            fFlexiElbow = true;
            return;
        }
    }
}

float M_Skeleton::BindingWeight(const M_Bone& b, PF_Vector2 p, float* beyond) const
{
    const float length = EffectiveLength(b);
    if (!b.fInFlexiSet || std::fabs(b.fStrength) < 1e-6f || std::fabs(length) < 1e-6f)
        return 0.0f;
    if (fBindingMode == kFlexibleBinding) {
        // The weight falls with the fourth power of the distance. For length 1 and strength 1 it
        // is 1 on the bone, 1 / 1.1 = 0.91 at distance 0.1 and 1 / 63.5 = 0.016 at 0.5.
        const float q = SquaredDistanceToSegment(b, p, length) / b.fStrength;
        return length / (1.0f + 1000.0f * q * q);
    }
    if (fBindingMode != kRegionBinding)
        return 0.0f;
    const float d = std::sqrt(SquaredDistanceToSegment(b, p, length));
    // Strength 0.5 and length 2 give a radius of 0.5: a point at 0.25 weighs 0.5, and one at 0.8
    // weighs 0 and reports 0.3 beyond.
    const float r = b.fStrength * length * 0.5f;
    if (d <= r - 1e-6f)
        return RegionWeight(d, r);
    *beyond = d - r;
    return 0.0f;
}

bool M_Skeleton::BlendsWeights() const
{
    // These tests repeat the choice of route in FlexiTransform and must change together with it.
    if (fFlexiElbow && fFlexiElbowChild && fFlexiElbowParent && !ZavoGlobals::FBXPreviewActive())
        return false;
    return !fBones.empty() && !(fFlexiBoneCount == 1 && Bone(fFlexiSingleBone));
}

// The weights are measured at p, but the blend moves the value result holds on entry, while the
// other routes move p. Both must therefore hold the same point on entry.
void M_Skeleton::FlexiTransform(PF_Vector2 p, PF_Vector2& result)
{
    if (fFlexiElbow && fFlexiElbowChild && fFlexiElbowParent && !ZavoGlobals::FBXPreviewActive()) {
        SmoothJointTransform(p, result);
        return;
    }
    if (fBones.empty())
        return;
    if (fFlexiBoneCount == 1 && Bone(fFlexiSingleBone)) {
        result = Apply(Bone(fFlexiSingleBone)->fPtMatrix, p);
        return;
    }
    const bool region = fBindingMode == kRegionBinding;
    float total = 0.0f;
    float best = kNotBeyond;
    M_Bone* bestBone = nullptr;
    // The weighted sum of affine maps applied once equals the weighted sum of
    // the mapped points, so one pass over the bones gathers the weights and the
    // blended map together.
    bool affine = true;
    float blend[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (auto& bp : fBones) {
        if (!bp)
            continue;
        M_Bone& b = *bp;
        float beyond = kNotBeyond;
        const float w = BindingWeight(b, p, &beyond);
        // Only a bone that reported a distance can win here, and on a tie the lower index stays.
        if (beyond < best) {
            best = beyond;
            bestBone = &b;
        }
        // The weight is kept on the bone because the second pass below reads it again.
        b.fFlexiWeight = w;
        total += w;
        if (w == 0.0f)
            continue;
        const float* m = b.fPtMatrix.m;
        affine = affine && IsAffine(b.fPtMatrix);
        blend[0] += w * m[0];
        blend[1] += w * m[4];
        blend[2] += w * m[12];
        blend[3] += w * m[1];
        blend[4] += w * m[5];
        blend[5] += w * m[13];
    }
    // Outside every region the point follows the bone whose edge is nearest: with 0.3 and 0.1
    // beyond, the second bone moves it rigidly. With no bone in the set it stays where it is.
    if (region && total < 1e-24f) {
        result = bestBone ? Apply(bestBone->fPtMatrix, p) : p;
        return;
    }
    // A flexible weight has the sign of its bone's length, so weights can cancel; the magnitude is
    // tested before dividing by the total.
    if (std::fabs(total) < 1e-24f) {
        result = p;
        return;
    }
    const PF_Vector2 from = result;
    if (affine) {
        const float k = 1.0f / total;
        result = PF_Vector2(k * (blend[0] * from.x + blend[1] * from.y + blend[2]),
                            k * (blend[3] * from.x + blend[4] * from.y + blend[5]));
        return;
    }
    // A perspective matrix divides separately for each point, so here every bone's image is
    // computed first and then averaged with the normalized weights.
    PF_Vector2 sum;
    for (auto& bp : fBones) {
        if (!bp || !bp->fInFlexiSet)
            continue;
        const float k = bp->fFlexiWeight / total;
        const PF_Vector2 moved = Apply(bp->fPtMatrix, from);
        sum.x += k * moved.x;
        sum.y += k * moved.y;
    }
    result = sum;
}

// Around the joint of a bent pair, the inner side folds smoothly and the outer
// side wraps around an arc, instead of the crease of a plain blend.
void M_Skeleton::SmoothJointTransform(PF_Vector2 p, PF_Vector2& result)
{
    M_Bone& child = *fFlexiElbowChild;
    const M_Bone& parent = *fFlexiElbowParent;
    PF_Vector2 q = Apply(child.fInvRestMatrix, p);
    // The bend is measured from the angle at frame 0 and wrapped to at most half a turn either
    // way, so 3π/2 becomes -π/2.
    float a = PF_AngleWithinFewTurns(child.fAngle - child.fAnimAngle.GetValue(0));
    while (a > kPi)
        a -= kTwoPi;
    while (a < -kPi)
        a += kTwoPi;
    // A negative bend is mirrored so that y > 0 is the inner side in all the cases below; the
    // mirroring is undone after them.
    if (a < 0.0f)
        q.y = -q.y;
    const float bend = std::fabs(a);
    const bool childSide = q.x >= 0.0f;
    const M_Bone& side = childSide ? child : parent;
    float g = 1.0f;
    // Squash and stretch thins a lengthened bone: scale 2 with factor 1 gives 0.5. The floor of
    // -0.99 keeps the divisor at 0.01 or more.
    if (side.fScalingMode == 2)
        g = 1.0f / (1.0f + std::max(-0.99f, (side.fScale - 1.0f) * side.fSquashStretchScaling));
    else if (side.fScalingMode == 1)
        g = side.fScale;
    const PF_Vector2 v(q.x * side.fScale, q.y * g);
    const float h = std::fabs(v.y);
    PF_Vector2 r;
    if (v.y > 0.0f) {
        if (v.x < -2.0f * h) {
            r = v;
        } else if (v.x > 2.0f * h) {
            r = Rotated(v, bend);
        } else {
            // Within 2h of the joint the inner side is squeezed away from it. For h = 1 and a bend
            // of π/2, t is 0.5 and x = 0 goes to -1 on the parent side; the child side gives
            // (1,1), turned to (-1,1), so both meet.
            const float t = 1.0f - bend / kPi;
            if (v.x < 0.0f)
                r = PF_Vector2(-2.0f * h + t * (v.x + 2.0f * h), v.y);
            else
                r = Rotated(PF_Vector2(2.0f * h + t * (v.x - 2.0f * h), v.y), bend);
        }
    } else {
        if (v.x < -h) {
            r = v;
        } else if (v.x > h) {
            r = Rotated(v, bend);
        } else {
            // The band from -h to h is stretched to 2h + bend * h, enough for a straight piece h,
            // the arc and another h. For h = 1, bend π/2 and x = 0, s is 1.785, half the arc,
            // giving (0.707, -0.707).
            const float k = h <= 1e-6f ? 1.0f : 1.0f + bend / 2.0f;
            const float s = k * (v.x + h);
            if (s < h) {
                r = PF_Vector2(-h + s, v.y);
            } else if (s > h + bend * h) {
                r = Rotated(PF_Vector2(-h + s - bend * h, v.y), bend);
            } else {
                // A straight joint or a point on the axis has no arc, so f is set to 0 instead of
                // dividing by zero.
                const float f = std::fabs(bend * h) <= 1e-6f ? 0.0f : (s - h) / (bend * h);
                r = PF_Vector2(h * std::sin(bend * f), -h * std::cos(bend * f));
            }
        }
    }
    if (a < 0.0f)
        r.y = -r.y;
    // Only the child side follows the child's own translation since frame 0.
    if (childSide) {
        const PF_Vector2 rest = child.fAnimPos.GetValue(0);
        r.x += parent.fScale * (child.fPos.x - rest.x);
        r.y += child.fPos.y - rest.y;
    }
    // Scaling about the joint would shift the parent's base, so everything moves back along the
    // axis. With scale 1.5, length 2 and both bones in line at rest, the base goes from -2 to -3
    // and returns to -2. The unscaled matrix follows because the scale is already applied.
    r.x += (parent.fScale - 1.0f) * parent.fLength;
    result = Apply(parent.fUnscaledPtMatrix, Apply(child.fRestMatrix, r));
}

void M_Skeleton::FlexiMatrix(PF_Vector2 p, PF_Matrix* matrix)
{
    // A single bone hands over its point matrix as it is, including any scale in it.
    if (fFlexiBoneCount == 1 && Bone(fFlexiSingleBone)) {
        *matrix = Bone(fFlexiSingleBone)->fPtMatrix;
        return;
    }
    PF_Vector2 o = p;
    FlexiTransform(p, o);
    const PF_Vector2 px(p.x + kFlexiStep, p.y);
    PF_Vector2 ox = px;
    FlexiTransform(px, ox);
    PF_Vector2 oy;
    // The y sample costs another whole transform, so it is taken only when a flipped bone could
    // mirror the result.
    const bool mirrorable = AnyFlippedBoneInSet();
    if (mirrorable) {
        const PF_Vector2 py(p.x, p.y + kFlexiStep);
        oy = py;
        FlexiTransform(py, oy);
    }
    *matrix = FollowingMatrix(p, o, ox, mirrorable ? &oy : nullptr);
}

bool M_Skeleton::AnyFlippedBoneInSet() const
{
    return std::any_of(fBones.begin(), fBones.end(), [](const std::unique_ptr<M_Bone>& b) {
        return b && std::fabs(b->fLength) >= 1e-6f && std::fabs(b->fStrength) >= 1e-6f && b->fInFlexiSet &&
               (b->fFlipH.value || b->fFlipV.value);
    });
}

PF_Matrix M_Skeleton::FollowingMatrix(PF_Vector2 p, PF_Vector2 o, PF_Vector2 ox, const PF_Vector2* oy)
{
    const PF_Vector2 dx(ox.x - o.x, ox.y - o.y);
    // A negative cross product means the moved x and y steps have changed handedness; without a y
    // sample no mirror is assumed.
    const bool mirrored = oy && dx.x * (oy->y - o.y) - dx.y * (oy->x - o.x) < 0.0f;
    // Translation by o - p, about p rotated along dx and mirrored if needed,
    // written out entry by entry: the products of the separate steps, the
    // same float operations in the same order, without the 4x4 products; the
    // rotation's cosine and sine come straight from dx's direction.
    float c, s;
    DirectionOf(dx, &c, &s);
    // In floats this can differ from o.x in the last bits, so shortening it would change results.
    const float tx = p.x + (o.x - p.x);
    const float ty = p.y + (o.y - p.y);
    const float yx = mirrored ? s : -s;  // the image of the y axis
    const float yy = mirrored ? -c : c;
    PF_Matrix matrix;
    matrix.m[0] = c;
    matrix.m[1] = s;
    matrix.m[4] = yx;
    matrix.m[5] = yy;
    // The offset makes p land on o. With p (1,0), o (3,0) and a quarter turn it is (3,-1), and p
    // maps to (0 + 3, 1 - 1) = (3,0).
    matrix.m[12] = c * -p.x + yx * -p.y + tx;
    matrix.m[13] = s * -p.x + yy * -p.y + ty;
    return matrix;
}

// Gives one bone's weight without touching the cached weights or reporting a distance beyond the
// region, so a point outside simply gets 0.
float M_Skeleton::BoneInfluence(int boneID, PF_Vector2 p, bool)
{
    const M_Bone* b = Bone(boneID);
    if (!b)
        return 0.0f;
    const float length = EffectiveLength(*b);
    if (std::fabs(length) < 1e-6f || std::fabs(b->fStrength) < 1e-6f || !b->fInFlexiSet)
        return 0.0f;
    const float d = DistanceToRestSegment(*b, p);
    if (fBindingMode == kRegionBinding) {
        const float r = b->fStrength * length * 0.5f;
        if (d > r - 1e-6f || std::fabs(r) < 1e-6f)
            return 0.0f;
        return RegionWeight(d, r);
    }
    if (fBindingMode == kFlexibleBinding) {
        const float q = d / b->fStrength;
        return length / (1.0f + 1000.0f * q * q * q * q);
    }
    return 0.0f;
}
