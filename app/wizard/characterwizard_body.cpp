// The vector artwork of generated figures: the human body with its clothing
// split, the jointed mannequin with its plain head, and the creature.
#include "characterwizard.h"
#include "characterwizard_p.h"

#include "bonelayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace CharacterGeometry;

namespace {

// Sine and cosine of 45 degrees. A quarter round of half-width c and reach g gets its middle point
// at (q * g, q * c).
constexpr float q = 0.70710677f;

// One closed outline through points of a bone's frame.
void DrawOutline(M_Mesh* mesh, const PF_Matrix& frame, const std::vector<PF_Vector2>& points)
{
    // The index has to be taken before StartCurve adds a point, because CloseCurve needs to know
    // where this outline began. The list must hold at least one point, since points[0] is read
    // unconditionally.
    const int first = mesh->CountPoints();
    const PF_Vector2 start = Project(frame, points[0].x, points[0].y);
    StartCurve(mesh, start);
    for (size_t i = 1; i < points.size(); ++i)
        AppendToCurve(mesh, Project(frame, points[i].x, points[i].y));
    CloseCurve(mesh, first, start);
}

// Replaces the whole selection, so that the next CreateShape works on exactly these mesh indices.
void SelectOnly(M_Mesh* mesh, const std::vector<int>& points)
{
    mesh->SelectNone();
    for (int i : points)
        mesh->Point(i)->fSelected = true;
}

// Moves a point at frame 0, and its shown place when the channel stands there.
void MovePoint(M_Mesh* mesh, int index, PF_Vector2 to)
{
    mesh->Point(index)->SetPos(to, 0);
}

// t is not clamped: 0.75 stops short of b, while the 1.15 used by the feet runs past it.
PF_Vector2 Lerp(PF_Vector2 a, PF_Vector2 b, float t)
{
    return PF_Vector2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
}

}  // namespace

// Lays out both outlines in the frames of their bones, x along the bone and y across it, then
// projects them through the rest matrices and cuts the pelvis into shirt and pants. Lengths and
// rest matrices come from fBones, so the skeleton must be built and posed first. The pelvis and
// torso layers must exist; only the belt may be absent.
void CharacterWizard::CreatePelvisAndTorso(BoneLayer* view, CharacterDirection d)
{
    (void)view;
    const float La = fBones[kAbdomen]->fLength, Lt = fBones[kTorso]->fLength, Lh = fBones[kHead]->fLength;
    const float Hw = HipWidth.value, Bw = BellyWidth.value, Sw = ShoulderWidth.value, Aw = ArmWidth.value,
                Lw = LegWidth.value, Nw = NeckWidth.value;
    // Half-widths of belly, hips and shoulders, with ds as the depth of the crotch below the
    // bone's start. The hips keep at least three quarters of the belly: with Hw 0.1, Lw 0.05 and
    // Bw 0.1, c is 0.05 and dH is 0.1.
    const float c = Bw / 2, dH = std::max(Hw / 2 + Lw, 0.75f * c), ds = std::min(Lw, La / 2), sH = Sw / 2 + Aw;
    // The pelvis cap reaches into the torso and the torso cap into the abdomen, each limited by
    // the length of the bone it enters. The head bone starts at 1.25 * Lt, so the extra tenth of
    // the head's length lets the neck overlap the head.
    const float gP = std::min(c, Lt), gT = std::min(c, La), xN = 1.25f * Lt + 0.1f * Lh;
    // k is sin 30 times sin 10 degrees, the same turn and camera tilt PoseView applies to the
    // thighs and shoulders. The hip and shoulder corners therefore lean with the joints they
    // cover.
    const float k = 0.49999997f * 0.1736482f, gx = -0.5f * Hw * k, sx = -0.5f * Sw * k;
    // The shoulder half-width shortened by cos 30 degrees. cR is the half-width at the waist on
    // the positive y side, midway between hips and shoulders but no narrower than the hips.
    const float s = 0.86602545f * Sw / 2, cR = std::max((dH + s) / 2, dH);
    // Half-depth of the side view towards positive y, the mean of a leg measure and an arm
    // measure.
    const float R1 = 0.5f * (Lw * 0.5f * 0.35f + Lw + Sw * 0.5f * 0.5f + Aw);
    // Half-depth towards negative y grows with the position of BellyWidth in its range: an eighth
    // of Bw at the minimum, five eighths at the maximum. The floor on the divisor covers a range
    // of zero width.
    const float R2 = 0.5f * Bw * ((Bw - BellyWidth.minimum) / std::max(BellyWidth.maximum - BellyWidth.minimum, 1e-4f) + 0.25f);
    const float W = Sw * 0.25f + Aw;
    const auto up = [dH](float t, float to) { return dH + t * (to - dH); };
    const auto across = [c](float t, float to) { return c + t * (to - c); };

    std::vector<PF_Vector2> pelvis, torso;
    if (d == DIRECTION_FRONT || d == DIRECTION_BACK) {
        // The order matters beyond the drawing: points 3 and 11, a quarter of the way up on either
        // side, become the ends of the waist seam, and points 0 to 2 lie below it. Inserting or
        // reordering points here means changing the index lists of the clothing split.
        pelvis = {{0, -dH}, {-ds, 0}, {0, dH}, {0.25f * La, up(0.25f, c)}, {0.75f * La, up(0.75f, c)}, {La, c},
                  {La + q * gP, q * c}, {La + gP, 0}, {La + q * gP, -q * c}, {La, -c},
                  {0.75f * La, -up(0.75f, c)}, {0.25f * La, -up(0.25f, c)}};
        // Starts at the same half-width c with which the pelvis ends, so the two outlines meet at
        // the belly, then widens in a straight line to the shoulders and closes over the neck
        // point xN.
        torso = {{0, -c}, {-q * gT, -q * c}, {-gT, 0}, {-q * gT, q * c}, {0, c}, {0.25f * Lt, across(0.25f, sH)},
                 {0.75f * Lt, across(0.75f, sH)}, {Lt, sH}, {xN, 0}, {Lt, -sH}, {0.75f * Lt, -across(0.75f, sH)},
                 {0.25f * Lt, -across(0.25f, sH)}};
    } else if (d == DIRECTION_FRONT_34 || d == DIRECTION_BACK_34) {
        const float g = d == DIRECTION_FRONT_34 ? gx : -gx;  // the tilt leans the other way from behind
        // The two hip corners shift by g in opposite directions along the bone, which tilts the
        // hip line. The order matches the front view, so the seam still runs between points 3 and
        // 11.
        pelvis = {{-g, -dH}, {-ds, 0}, {g, dH}, {g + 0.25f * (La - g), up(0.25f, cR)},
                  {g + 0.75f * (La - g), up(0.75f, cR)}, {La, cR}, {La + q * cR, q * cR},
                  {La + std::max(gP, cR), 0}, {La + q * gP, -q * c}, {La, -c},
                  {-g + 0.75f * (La + g), -up(0.75f, c)}, {-g + 0.25f * (La + g), -up(0.25f, c)}};
        const float T2 = -std::min(gT, cR);
        if (d == DIRECTION_FRONT_34) {
            // sx is zero or negative, so A is the shoulder end moved down the bone and B the one
            // moved up. The flank below the lowered end is spaced along A and the other along Lt.
            const float A = Lt + sx + Aw, B = Lt - sx + 0.75f * Aw;
            torso = {{0, -c}, {-q * gT, -q * c}, {T2, 0}, {-q * gT, q * cR}, {0, cR},
                     {0.25f * A, cR + 0.25f * (s - cR)}, {0.75f * A, cR + 0.75f * (s - cR)}, {A, s}, {xN, 0},
                     {B, -s}, {0.75f * Lt, -(c + 0.75f * (s - c))}, {0.25f * Lt, -(c + 0.25f * (s - c))}};
        } else {
            // Seen from behind the tilt is reversed: now B is the lowered end, and its flank is
            // the one spaced by its own length.
            const float A = Lt - sx + Aw, B = Lt + sx + 0.75f * Aw;
            torso = {{0, -c}, {-q * gT, -q * c}, {T2, 0}, {-q * gT, q * cR}, {0, cR},
                     {0.25f * Lt, cR + 0.25f * (s - cR)}, {0.75f * Lt, cR + 0.75f * (s - cR)}, {A, s}, {xN, 0},
                     {B, -s}, {0.75f * B, -(c + 0.75f * (s - c))}, {0.25f * B, -(c + 0.25f * (s - c))}};
        }
    } else {
        // Ten points, 36 degrees apart. The bound lies half a step before the full turn, so
        // rounding in the sum can't add an eleventh point on top of the first.
        for (float a = 0; a < 5.969026f; a += 0.62831855f) {
            const float ca = std::cos(a), sa = std::sin(a);
            // An oval made of unequal halves around the abdomen's end. At 180 degrees the x radius
            // La + Lw brings the outline to -Lw, just below the bone's start.
            pelvis.push_back({La + ca * (ca > 0 ? R1 : La + Lw), sa * (sa > 0 ? R1 : R2)});
        }
        // sin(acos(x)) equals the root of 1 - x * x, so the chest depth grows with the torso
        // length. Capping the length at 0.999 keeps the divisor above zero.
        const float chest = W / std::sin(std::acos(std::min(Lt, 0.999f)));
        // Twenty points, 18 degrees apart, again with the bound half a step before the full turn.
        for (float a = 0; a < 6.126106f; a += 0.31415927f) {
            const float ca = std::cos(a), sa = std::sin(a);
            float x = ca > 0 ? xN * ca : R1 * ca, y = 0;
            if (sa > 0) {
                y = R1 * sa;
            } else if (sa < 0) {
                // Above the torso's start the depth passes from R2 to chest along a smoothstep of
                // the cosine, which avoids a kink: a cosine of 0.5 gives exactly half of each.
                const float m = ca < 0 ? R2 : R2 + (chest - R2) * (3 * ca * ca - 2 * ca * ca * ca);
                y = sa * m;
            }
            // The first point is the tip of the neck and stays on the axis; the offset would push
            // it to one side.
            if (a > 0.0001f) {
                // Thickens the neck outwards on both sides, hence the change of sign at half a
                // turn.
                const float n = a >= 3.14159265f ? -Lh * Nw : Lh * Nw;
                // Folds the second half of the turn onto the first, so both sides fade alike. The
                // offset is full at the tip and gone at 120 degrees: at 18 degrees 0.85 of it
                // remains, at 60 degrees half.
                const float a2 = a < 3.14159265f ? a : 6.2831853f - a;
                y += n * (1 - std::clamp(a2 / 2.0943952f, 0.0f, 1.0f));
            }
            torso.push_back({x, y});
        }
    }
    const bool side = d == DIRECTION_SIDE;
    M_Mesh* pelvisMesh = fPartLayers[kPartPelvis]->Mesh();
    pelvisMesh->SelectNone();
    DrawOutline(pelvisMesh, fBones[kAbdomen]->fRestMatrix, pelvis);
    // Bare parts fall back to the skin colour, so the split below also handles a figure with just
    // one of the two garments.
    const rgb_color shirt = ShirtType != 0 ? ShirtColor : SkinColor;
    const rgb_color pants = PantsType != 0 ? PantsColor : SkinColor;
    // With neither garment there is nothing to divide: the pelvis stays one shape, without a seam
    // or a belt.
    if (PantsType == 0 && ShirtType == 0) {
        for (int i = 0; i < pelvisMesh->CountPoints(); ++i)
            pelvisMesh->Point(i)->fSelected = true;
        ZavoGlobals::ActiveSelectionIsKeyframes = false;
        CreateShape(true, pelvisMesh, nullptr);
    } else {
        // These are absolute mesh indices, so the outline must be the first thing in the pelvis
        // mesh. In the side view points 3 and 7 sit at 108 and 252 degrees, at equal height.
        const int waistA = 3, waistB = side ? 7 : 11;
        const int count = pelvisMesh->CountPoints();
        PF_Vector2 origin(0, 0);
        // The seam begins as two points at a placeholder position, which are then welded to the
        // waist points. The later point goes first, so that index count still names the other one.
        StartCurve(pelvisMesh, origin);
        AppendToCurve(pelvisMesh, origin);
        (void)pelvisMesh->WeldPoints(count + 1, waistA, 0);
        (void)pelvisMesh->WeldPoints(count, waistB, 0);
        std::vector<int> upper, lower;
        // The points strictly below the seam. The upper shape takes everything else, which
        // includes both waist points.
        const std::vector<int> pants3 = side ? std::vector<int>{4, 5, 6} : std::vector<int>{0, 1, 2};
        for (int i = 0; i < pelvisMesh->CountPoints(); ++i)
            if (std::find(pants3.begin(), pants3.end(), i) == pants3.end())
                upper.push_back(i);
        // The waist points belong to this list too: both shapes need them to share the seam as
        // their border.
        lower = side ? std::vector<int>{3, 4, 5, 6, 7} : std::vector<int>{0, 1, 2, 3, 11};
        SelectOnly(pelvisMesh, upper);
        ZavoGlobals::ActiveSelectionIsKeyframes = false;
        CreateShape(true, pelvisMesh, &shirt);
        SelectOnly(pelvisMesh, lower);
        ZavoGlobals::ActiveSelectionIsKeyframes = false;
        CreateShape(true, pelvisMesh, &pants);
        if (MeshLayer* belt = fPartLayers[kPartBelt]) {
            M_Mesh* beltMesh = belt->Mesh();
            // The belt copies the positions of the waist points into its own mesh, so it has to be
            // drawn after the pelvis outline.
            StartCurve(beltMesh, pelvisMesh->Point(waistA)->fPos);
            AppendToCurve(beltMesh, pelvisMesh->Point(waistB)->fPos);
            for (int i = 0; i < beltMesh->CountPoints(); ++i)
                beltMesh->Point(i)->fSelected = true;
            ZavoGlobals::ActiveSelectionIsKeyframes = false;
            CreateShape(false, beltMesh, nullptr);
        }
    }
    M_Mesh* torsoMesh = fPartLayers[kPartTorso]->Mesh();
    torsoMesh->SelectNone();
    DrawOutline(torsoMesh, fBones[kTorso]->fRestMatrix, torso);
    torsoMesh->SelectConnected();
    // shirt already holds the skin colour when no shirt is worn, so the torso needs no separate
    // bare case.
    CreateShape(true, torsoMesh, &shirt);
}

// Draws the hand as a bone bar, narrows one corner and grows a thumb out of one edge. It does
// nothing when fHandDoc is set or the view has no layer for this hand.
void CharacterWizard::CreateGenericHand(BoneLayer* view, bool left, CharacterDirection d)
{
    MeshLayer* layer = fPartLayers[left ? kPartHandL : kPartHandR];
    if (fHandDoc || !layer)
        return;
    const int bone = left ? kHandL : kHandR;
    M_Mesh* mesh = layer->Mesh();
    // Read before the bar is drawn: its four corners are then n to n + 3, and its curve is the
    // last in the mesh.
    const int n = mesh->CountPoints();
    CreateBoneBar(layer, 0.5f * fArmWidths[2], 0.3f * HandLength.value, view, fBoneIDs[bone], 0, fBoneIDs[bone], 1,
                  0.1f);
    // Picks the edge that carries the thumb. The left hand from the front and the right hand from
    // behind use segment 2; the turned views use segment 0 for both hands.
    const bool sideTwo = (left && d == DIRECTION_FRONT) || (!left && d == DIRECTION_BACK);
    const PF_Vector2 p0 = mesh->Point(n)->fPos, p1 = mesh->Point(n + 1)->fPos, p2 = mesh->Point(n + 2)->fPos,
                     p3 = mesh->Point(n + 3)->fPos;
    // The corner on the thumb's edge moves first, because the tangent and middle point below are
    // measured on that edge.
    if (sideTwo)
        MovePoint(mesh, n + 1, Lerp(p0, p1, 0.75f));
    else
        MovePoint(mesh, n + 2, Lerp(p3, p2, 0.75f));
    M_Curve* curve = mesh->Curve(mesh->CountCurves() - 1);
    const int segment = sideTwo ? 2 : 0;
    float from = 0, to = 0;
    curve->GetSegmentRange(segment, &from, &to);
    PF_Vector2 tangent = curve->GetPercentTangent((from + to) / 2, false);
    PF_Vector2 cp[4];
    curve->GetControlPoints(segment, cp, false, true);
    // A cubic Bezier curve at its halfway parameter, where the weights are 1/8, 3/8, 3/8 and 1/8.
    PF_Vector2 middle(0.125f * cp[0].x + 0.375f * cp[1].x + 0.375f * cp[2].x + 0.125f * cp[3].x,
                      0.125f * cp[0].y + 0.375f * cp[1].y + 0.375f * cp[2].y + 0.125f * cp[3].y);
    const int curveIndex = mesh->CountCurves() - 1;
    mesh->AddPoint(middle, curveIndex, segment, 0, true, false);
    mesh->Point(mesh->CountPoints() - 1)->SetCurvature(0.1f, 0);
    PF_Vector2 normal(-tangent.y, tangent.x);
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    // An edge without length has no direction; the fixed normal avoids a division by zero.
    normal = length < 1e-6f ? PF_Vector2(0, 1) : PF_Vector2(normal.x / length, normal.y / length);
    PF_Vector2 thumb(middle.x + 0.2f * HandLength.value * normal.x, middle.y + 0.2f * HandLength.value * normal.y);
    // The middle point has split the edge in two. The thumb goes into the second half when that
    // edge was segment 2, now 3, and into the first half when it was segment 0.
    mesh->AddPoint(thumb, curveIndex, sideTwo ? 3 : 0, 0, true, false);
    mesh->Point(mesh->CountPoints() - 1)->SetCurvature(0.1f, 0);
}

// Draws the foot as a bone bar and then shifts its corners to suit the view. The side view keeps
// the plain bar.
void CharacterWizard::CreateGenericFoot(BoneLayer* view, bool left, CharacterDirection d)
{
    MeshLayer* layer = fPartLayers[left ? kPartFootL : kPartFootR];
    if (fFeetDoc || !layer)
        return;
    const int bone = left ? kFootL : kFootR;
    M_Mesh* mesh = layer->Mesh();
    const int n = mesh->CountPoints();
    const float ankle = fLegWidths[2];
    const bool side = d == DIRECTION_SIDE;
    CreateBoneBar(layer, 0.5f * ankle, side ? 0.75f * ankle : 0.3f * FootLength.value, view, fBoneIDs[bone], 0,
                  fBoneIDs[bone], 1, 0.1f);
    if (side)
        return;
    // Reads the position at the time of the call, so a later move builds on the result of an
    // earlier one.
    const auto p = [mesh, n](int i) { return mesh->Point(n + i)->fPos; };
    const auto move = [mesh, n, &p](int target, int from, float t) {
        MovePoint(mesh, n + target, Lerp(p(from), p(target), t));
    };
    // t shortens the stretch between two corners to two thirds, u lengthens it by 15 percent.
    constexpr float t = 0.666667f, u = 1.15f;
    if (d == DIRECTION_FRONT || d == DIRECTION_BACK) {
        if (left)
            move(2, 3, t);
        else
            move(1, 0, t);
    } else if (d == DIRECTION_FRONT_34) {
        // Corner 1 is first drawn towards corner 2 and then pushed away from corner 0. Corner 2
        // moves last, since the first step measures from its old place.
        move(1, 2, t);
        move(1, 0, u);
        move(2, 3, t);
    } else {
        // The back three-quarter view mirrors the front one, with corners 1 and 2 swapped and 0
        // and 3 swapped.
        move(2, 1, t);
        move(2, 3, u);
        move(1, 0, t);
    }
}

// Arms, hands, legs and feet, the same for the human figures and the creature.
void CharacterWizard::CreateLimbs(BoneLayer* view, CharacterDirection d)
{
    const auto section = [&](PartRole part, int bone, float from, float to, float muscles, bool end, bool mirror) {
        if (MeshLayer* layer = fPartLayers[part])
            CreateLimbSection(layer, from, to, view, fBoneIDs[bone], muscles, end, mirror);
    };
    const float* a = fArmWidths;
    const float* l = fLegWidths;
    // Neighbouring sections share the width at their joint, a[1] at the elbow and l[1] at the
    // knee, so they meet without a step. In the turned views neither arm is mirrored and both legs
    // are.
    section(kPartUpperArmL, kUpperArmL, a[0], a[1], ArmMuscles.value, false, d == DIRECTION_FRONT);
    section(kPartForearmL, kForearmL, a[1], a[2], ArmMuscles.value, true, d == DIRECTION_FRONT);
    CreateGenericHand(view, true, d);
    section(kPartUpperArmR, kUpperArmR, a[0], a[1], ArmMuscles.value, false, d == DIRECTION_BACK);
    section(kPartForearmR, kForearmR, a[1], a[2], ArmMuscles.value, true, d == DIRECTION_BACK);
    CreateGenericHand(view, false, d);
    section(kPartThighL, kThighL, l[0], l[1], LegMuscles.value, false, d != DIRECTION_BACK);
    section(kPartShinL, kShinL, l[1], l[2], LegMuscles.value, true, d != DIRECTION_BACK);
    CreateGenericFoot(view, true, d);
    section(kPartThighR, kThighR, l[0], l[1], LegMuscles.value, false, d != DIRECTION_FRONT);
    section(kPartShinR, kShinR, l[1], l[2], LegMuscles.value, true, d != DIRECTION_FRONT);
    CreateGenericFoot(view, false, d);
}

void CharacterWizard::CreateManBody(BoneLayer* view, CharacterDirection d)
{
    CreatePelvisAndTorso(view, d);
    if (!fHeadDoc)
        CreateMannequinHead(view);
    CreateLimbs(view, d);
}

// Draws an octagon around the middle of the head bone, stretched sideways by three scales. The
// bone supplies the centre and size, but the points are laid out upright, not turned with it.
void CharacterWizard::CreateMannequinHead(BoneLayer*)
{
    MeshLayer* layer = fPartLayers[kPartHead];
    if (!layer)
        return;
    M_Mesh* mesh = layer->Mesh();
    const float Lh = fBones[kHead]->fLength, r = Lh / 2;
    const PF_Vector2 C = Project(fBones[kHead]->fRestMatrix, r, 0);
    mesh->SelectNone();
    const int n = mesh->CountPoints();
    StartCurve(mesh, PF_Vector2(C.x, C.y + r));
    // The curve starts at 90 degrees and the loop runs from 135 to 450, so the eighth point falls
    // on the start. Its index is n + 8, and welding it to n closes the outline.
    for (int i = 0; i < 8; ++i) {
        const float theta = (135.0f + 45.0f * static_cast<float>(i)) * 3.14159265f / 180.0f;
        // Height within the head from 0 to 1, which picks the scale: 225 degrees gives 0.15 and
        // the bottom scale, 180 gives 0.5 and the middle, 135 gives 0.85 and the top.
        const float h = (r * std::sin(theta)) / std::max(Lh, 1e-6f) + 0.5f;
        const float S = h <= 0.333333f ? BottomHeadScale.value : (h <= 0.666667f ? MiddleHeadScale.value : TopHeadScale.value);
        AppendToCurve(mesh, PF_Vector2(C.x + r * std::cos(theta) * S, C.y + r * std::sin(theta)));
    }
    (void)mesh->WeldPoints(n + 8, n, 0);
    mesh->SelectConnected();
    CreateShape(true, mesh, nullptr);
}

// Builds the jointed figure from bars between bone positions and discs at the joints. Parts
// without a layer are skipped by the two helpers.
void CharacterWizard::CreateMannequinBody(BoneLayer* view, CharacterDirection d)
{
    const int* id = fBoneIDs;
    const float* a = fArmWidths;
    const float* l = fLegWidths;
    // Thin limbs make the spine's joints thinner, but thick ones can't raise them above 0.05.
    const float Bw = BellyWidth.value, wP = std::min(l[0], 0.05f), wT = std::min(a[0], 0.05f);
    const auto bar = [&](PartRole part, float w1, float w2, int from, float t1, int to, float t2) {
        if (MeshLayer* layer = fPartLayers[part])
            CreateBoneBar(layer, w1, w2, view, id[from], t1, id[to], t2, 0);
    };
    const auto disc = [&](PartRole part, float radius, int bone, float t) {
        if (MeshLayer* layer = fPartLayers[part])
            CreateCircle(layer, radius, view, id[bone], t);
    };
    bar(kPartPelvis, 0.5f * wP, 0.25f * Bw, kAbdomen, 0, kAbdomen, 1);
    // Struts run from the base of the abdomen to the start of each thigh, so the pelvis follows
    // the hip width of the view.
    bar(kPartPelvis, 0.5f * wP, 0.5f * l[0], kAbdomen, 0, kThighL, 0);
    bar(kPartPelvis, 0.5f * wP, 0.5f * l[0], kAbdomen, 0, kThighR, 0);
    disc(kPartPelvis, wP, kAbdomen, 0);
    disc(kPartPelvis, 0.5f * Bw, kAbdomen, 1);
    bar(kPartTorso, 0.25f * Bw, 0.5f * wT, kTorso, 0, kTorso, 1);
    bar(kPartTorso, 0.5f * wT, 0.5f * a[0], kTorso, 1, kUpperArmL, 0);
    bar(kPartTorso, 0.5f * wT, 0.5f * a[0], kTorso, 1, kUpperArmR, 0);
    disc(kPartTorso, 0.5f * Bw, kTorso, 0);
    disc(kPartTorso, wT, kTorso, 1);
    if (!fHeadDoc)
        CreateMannequinHead(view);
    // Neighbouring sections each draw a disc of the same size at their common joint, which keeps
    // either part complete on its own.
    const auto limb = [&](PartRole part, int bone, float w0, float w1) {
        bar(part, 0.5f * w0, 0.5f * w1, bone, 0, bone, 1);
        disc(part, w0, bone, 0);
        disc(part, w1, bone, 1);
    };
    for (bool left : {true, false}) {
        limb(left ? kPartUpperArmL : kPartUpperArmR, left ? kUpperArmL : kUpperArmR, a[0], a[1]);
        limb(left ? kPartForearmL : kPartForearmR, left ? kForearmL : kForearmR, a[1], a[2]);
        if (!fHandDoc) {
            CreateGenericHand(view, left, d);
            disc(left ? kPartHandL : kPartHandR, a[2], left ? kHandL : kHandR, 0);
        }
    }
    for (bool left : {true, false}) {
        limb(left ? kPartThighL : kPartThighR, left ? kThighL : kThighR, l[0], l[1]);
        limb(left ? kPartShinL : kPartShinR, left ? kShinL : kShinR, l[1], l[2]);
        if (!fFeetDoc) {
            CreateGenericFoot(view, left, d);
            disc(left ? kPartFootL : kPartFootR, l[2], left ? kFootL : kFootR, 0);
        }
    }
}

// Draws a body without clothing split, in which belly and shoulders share one half-width. It draws
// no head.
void CharacterWizard::CreateCreatureBody(BoneLayer* view, CharacterDirection d)
{
    const float La = fBones[kAbdomen]->fLength, Lt = fBones[kTorso]->fLength;
    const float Hw = HipWidth.value, Bw = BellyWidth.value, Sw = ShoulderWidth.value, Aw = ArmWidth.value,
                Lw = LegWidth.value;
    const float cC = std::max(Sw / 2 + Aw, Bw / 2), K = std::max(Hw / 2 + Lw, 0.75f * cC);
    // The caps are limited as in the human body, each by the bone it enters; the lower one by half
    // a thigh.
    const float e = std::min(Hw / 2, fBones[kThighL]->fLength / 2), gC = std::min(cC, Lt), gA = std::min(cC, La);
    // Start of the round top, which adds another cC. With Lt 0.3, cC 0.1 and a head fraction of
    // 0.15 it is 0.2 and the top lies at 0.3; a shorter Lt of 0.2 gives 0.15 and 0.25.
    const float t1 = std::max(fHeadFraction, Lt - cC);
    M_Mesh* pelvis = fPartLayers[kPartPelvis]->Mesh();
    pelvis->SelectNone();
    DrawOutline(pelvis, fBones[kAbdomen]->fRestMatrix,
                {{0, -K}, {-q * e, -q * K}, {-e, 0}, {-q * e, q * K}, {0, K}, {La, cC}, {La + q * gC, q * cC},
                 {La + gC, 0}, {La + q * gC, -q * cC}, {La, -cC}});
    pelvis->SelectConnected();
    CreateShape(true, pelvis, nullptr);
    M_Mesh* torso = fPartLayers[kPartTorso]->Mesh();
    torso->SelectNone();
    DrawOutline(torso, fBones[kTorso]->fRestMatrix,
                {{0, -cC}, {-q * gA, -q * cC}, {-gA, 0}, {-q * gA, q * cC}, {0, cC}, {q * cC + t1, q * cC},
                 {cC + t1, 0}, {q * cC + t1, -q * cC}});
    torso->SelectConnected();
    CreateShape(true, torso, nullptr);
    CreateLimbs(view, d);
}
