// Pose evaluation: control parents, the bone matrices, the rest segments and
// fixed-angle bones.
#include "m_skeleton.h"

#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kZAxis = 2;

PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

void Turn(PF_Matrix& m, float angle)
{
    m.Rotate(kZAxis, angle);
}

bool HasFlipOnChain(const M_Skeleton& skeleton, int start, bool horizontal)
{
    int steps = skeleton.CountBones();
    for (const M_Bone* a = skeleton.Bone(start); a && steps-- > 0; a = skeleton.Bone(a->fParent))
        if (horizontal ? a->fFlipH.value : a->fFlipV.value)
            return true;
    return false;
}

}  // namespace

bool M_Skeleton::AnyControlParent() const
{
    return std::any_of(fBones.begin(), fBones.end(), [](const auto& b) {
        return b && (b->fAngleControlParent >= 0 || b->fPosControlParent >= 0 || b->fScaleControlParent >= 0);
    });
}

// Makes one pass in index order. A bone whose controller has a higher index reads that
// controller's value from before the pass, so linked controllers may need several passes to
// settle; UpdateOneBone repeats the call.
void M_Skeleton::ApplyControlParents()
{
    for (auto& bp : fBones) {
        if (!bp)
            continue;
        M_Bone& b = *bp;
        if (M_Bone* c = Bone(b.fAngleControlParent)) {
            const float rest = b.fAnimAngle.GetValue(0);
            // The controller's turn away from its own rest is scaled and added: rest 0.5, a
            // controller at 0.6 with rest 0.2 and a control scale of 0.5 give 0.5 + 0.4 * 0.5 =
            // 0.7.
            b.fAngle = rest + (c->fAngle - c->fAnimAngle.GetValue(0)) * b.fAngleControlScale;
            if (b.fConstraints) {
                if (b.fAngle < rest + b.fMinConstraint)
                    b.fAngle = rest + b.fMinConstraint;
                else
                    b.fAngle = std::min(b.fAngle, rest + b.fMaxConstraint);
            }
        }
        if (M_Bone* c = Bone(b.fPosControlParent)) {
            const PF_Vector2 rest = b.fAnimPos.GetValue(0);
            const PF_Vector2 cRest = c->fAnimPos.GetValue(0);
            b.fPos = PF_Vector2(rest.x + (c->fPos.x - cRest.x) * b.fPosControlScale.x,
                                rest.y + (c->fPos.y - cRest.y) * b.fPosControlScale.y);
        }
        if (M_Bone* c = Bone(b.fScaleControlParent); c && !ZavoGlobals::FBXPreviewActive())
            b.fScale = b.fAnimScale.GetValue(0) + (c->fScale - c->fAnimScale.GetValue(0)) * b.fScaleControlScale;
    }
}

// A negative id evaluates the whole skeleton. Otherwise the bone is computed after any ancestors
// whose flag is down, and its descendants and the rest segments stay as they were.
void M_Skeleton::UpdateBoneMatrix(int boneID)
{
    // The control pass runs at every call, as often as the recursive form of
    // this evaluation would run it; without control parents it changes nothing
    // and is skipped.
    const bool controls = AnyControlParent();
    if (boneID >= 0) {
        if (Bone(boneID))
            UpdateOneBone(boneID, controls);
        return;
    }
    if (controls)
        ApplyControlParents();
    // The flags all go down before anything is computed, so that UpdateOneBone can tell which
    // ancestors are due; the loop below skips bones already computed for a child of lower index.
    for (auto& b : fBones)
        if (b)
            b->fMatrixUpdated = false;
    for (int i = 0; i < CountBones(); ++i)
        if (Bone(i) && !Bone(i)->fMatrixUpdated)
            UpdateOneBone(i, controls);
    RefreshRestSegments();
}

// Each id must name a bone, as none is checked. Bones below the chain stay behind until
// UpdateBranchMatrices runs, as IKAngleSolver does after a solve. Control parents are not applied,
// so this suits only skeletons without them.
void M_Skeleton::UpdateChainMatrices(const std::vector<int>& chain)
{
    for (int i : chain)
        Bone(i)->fMatrixUpdated = false;
    for (int i : chain)
        UpdateOneBone(i, false);
}

// The bones whose parents lead up to the root, the root among them, in index
// order; each walk ends at a bone already placed, so the whole costs about
// one step a bone. A walk that comes back on itself is a cycle the root is
// not on.
std::vector<int> M_Skeleton::BranchOf(int rootID) const
{
    enum class Place : uint8_t { Unknown, OnWalk, Inside, Outside };
    const int count = CountBones();
    std::vector<Place> place(count, Place::Unknown);
    place[rootID] = Place::Inside;
    std::vector<int> walk;
    for (int i = 0; i < count; ++i) {
        walk.clear();
        int a = i;
        // With root 5, bone 2 under 4 and 4 under 5, the walk from 2 collects 2 and 4, stops at 5
        // and marks both Inside; the later walk from 4 ends at once.
        for (; Bone(a) && place[a] == Place::Unknown; a = Bone(a)->fParent) {
            place[a] = Place::OnWalk;
            walk.push_back(a);
        }
        const Place reached = Bone(a) && place[a] == Place::Inside ? Place::Inside : Place::Outside;
        for (int w : walk)
            place[w] = reached;
    }
    std::vector<int> branch;
    for (int i = 0; i < count; ++i)
        if (place[i] == Place::Inside)
            branch.push_back(i);
    return branch;
}

void M_Skeleton::UpdateBranchMatrices(int rootID)
{
    if (!Bone(rootID))
        return;
    const std::vector<int> branch = BranchOf(rootID);
    // Index order may put a child before its parent. With the whole branch marked as missing
    // first, UpdateOneBone computes such a parent before the child instead of using its old
    // matrices.
    for (int i : branch)
        Bone(i)->fMatrixUpdated = false;
    for (int i : branch)
        if (!Bone(i)->fMatrixUpdated)
            UpdateOneBone(i, false);
    for (int i : branch)
        RefreshRestSegment(*Bone(i));
}

void M_Skeleton::UpdateControlledBones()
{
    if (AnyControlParent())
        UpdateBoneMatrix(-1);
}

// The bone after every ancestor whose matrices are missing, from the top down.
// A parent met twice on the way up (a cycle) counts as no parent.
void M_Skeleton::UpdateOneBone(int i, bool controls)
{
    std::vector<int> chain{i};
    for (int p = Bone(i)->fParent; Bone(p) && !Bone(p)->fMatrixUpdated; p = Bone(p)->fParent) {
        if (std::find(chain.begin(), chain.end(), p) != chain.end())
            break;
        chain.push_back(p);
    }
    // The passes all run before the first matrix, because ComputeBone reads the angles, positions
    // and scales they write.
    if (controls)
        for (size_t k = 0; k < chain.size(); ++k)
            ApplyControlParents();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        ComputeBone(*it);
}

// Builds on the parent's matrices: the rest matrix, the moved matrices, which place the bone's own
// coordinates (base at the origin, tip at fLength on x), and the Pt matrices, which carry points
// from the frame-zero rest pose to the current one. The Child variants, which children build on,
// hold the flips but not this bone's scale.
void M_Skeleton::ComputeBone(int i)
{
    M_Bone& b = *Bone(i);
    const AnimChannel* angleInEffect = b.fAnimAngle.EditedChannel();
    const int frame = angleInEffect->fCurFrame;
    const bool switched = ParentAtFrame(&b, 0) != ParentAtFrame(&b, frame);
    int restFrame = 0;
    // The angle and position are relative to the parent, so after a change of parent the rest pose
    // is read at that parent key's frame instead of frame 0.
    if (switched) {
        const AnimChannel* parents = b.fAnimParent.EditedChannel();
        restFrame = parents->GetKeyWhen(parents->FindKey(frame));
    }
    const float restAngle = b.fAnimAngle.GetValue(restFrame);
    const PF_Vector2 restPos = b.fAnimPos.GetValue(restFrame);

    // The rest pose is never flipped; the write is no local change of a reference.
    for (AnimBool* flip : {&b.fFlipH, &b.fFlipV}) {
        const bool clean = flip->fRefClean;
        flip->SetValue(0, false);
        flip->SetRefClean(clean);
    }
    const bool fh = b.fFlipH.value;
    const bool fv = b.fFlipV.value;
    const float fx = fh ? -1.0f : 1.0f;
    const float fy = fv ? -1.0f : 1.0f;

    const M_Bone* p = Bone(b.fParent);
    // On a parent cycle the parent may not be computed yet; the bone is then placed like a root.
    if (p && (p == &b || !p->fMatrixUpdated))
        p = nullptr;
    PF_Matrix parentRest, moved, childPt;
    float sx = 1.0f, sy = 1.0f;
    if (p) {
        parentRest = p->fRestMatrix;
        moved = p->fChildMovedMatrix;
        childPt = p->fChildPtMatrix;
        // The parent's Child matrices lack its scale, so the child's position takes it here, along
        // the parent only: x 0.5 under a scale of 1.2 becomes 0.6. A parent of zero length scales
        // y as well.
        sx = p->fScale;
        sy = p->IsZeroLength() ? p->fScale : 1.0f;
    }
    const PF_Vector2 movedPos((b.fPos.x + b.fOffset.x) * sx, (b.fPos.y + b.fOffset.y) * sy);
    const PF_Vector2 movedAt = Apply(parentRest, movedPos);
    const PF_Vector2 restAt = Apply(parentRest, restPos);
    const PF_Vector2 shift(movedAt.x - restAt.x, movedAt.y - restAt.y);

    b.fRestMatrix = parentRest;
    b.fRestMatrix.Translate(restPos.x, restPos.y, 0.0f);
    Turn(b.fRestMatrix, restAngle);
    b.fInvRestMatrix = b.fRestMatrix;
    b.fInvRestMatrix.Invert();
    // Other frames reuse the matrix kept from frame 0; base0, theta0 and the rest segments depend
    // on it.
    if (frame == 0)
        b.fFrameZeroRestMatrix = b.fRestMatrix;

    b.fChildMovedMatrix = moved;
    b.fChildMovedMatrix.Translate(movedPos.x, movedPos.y, 0.0f);
    Turn(b.fChildMovedMatrix, b.fAngle);
    b.fMovedMatrix = b.fChildMovedMatrix;
    b.fMovedMatrix.Scale(b.fScale, b.IsZeroLength() ? b.fScale : 1.0f, 1.0f);
    b.fMovedMatrix.Scale(fx, fy, 1.0f);
    b.fChildMovedMatrix.Scale(fx, fy, 1.0f);

    const PF_Vector2 base0 = Apply(b.fFrameZeroRestMatrix, PF_Vector2(0.0f, 0.0f));
    const PF_Vector2 tip0 = Apply(b.fFrameZeroRestMatrix, PF_Vector2(b.fLength, 0.0f));
    const float theta0 = std::atan2(tip0.y - base0.y, tip0.x - base0.x);
    PF_Vector2 d;
    float dA = 0.0f;
    // After a change of parent, d and dA lead from the frame-zero rest pose to the later one. A
    // whole turn too many in dA does no harm, as it only feeds a rotation.
    if (switched) {
        const PF_Vector2 baseR = Apply(b.fRestMatrix, PF_Vector2(0.0f, 0.0f));
        const PF_Vector2 tipR = Apply(b.fRestMatrix, PF_Vector2(b.fLength, 0.0f));
        d = PF_Vector2(baseR.x - base0.x, baseR.y - base0.y);
        dA = std::atan2(tipR.y - baseR.y, tipR.x - baseR.x) - theta0;
    }
    const float rot = b.fAngle - restAngle + dA;
    float scaleX = b.fScale, scaleY = 1.0f;
    // Mode 2 thins the bone as it stretches: scale 1.5 with a factor of 1 gives 1 / 1.5, about
    // 0.67. The -0.99 bound keeps the divisor at 0.01 or more, so this scaleY stays within 100.
    if (b.IsZeroLength() || b.fScalingMode == 1)
        scaleY = b.fScale;
    else if (b.fScalingMode == 2)
        scaleY = 1.0f / (1.0f + std::max(-0.99f, (b.fScale - 1.0f) * b.fSquashStretchScaling));

    PF_Matrix turned = childPt;
    turned.Translate(d.x, d.y, 0.0f);
    turned.Translate(shift.x, shift.y, 0.0f);
    turned.Translate(base0.x, base0.y, 0.0f);
    Turn(turned, rot);

    // A point meets these steps from the last to the first: the rest base goes to the origin, the
    // rest direction onto the x axis, scale and flips apply, then direction, rotation and place
    // are put back. Without the theta0 turns the scale would not follow the bone.
    b.fPtMatrix = turned;
    Turn(b.fPtMatrix, theta0);
    b.fUnscaledPtMatrix = b.fPtMatrix;
    b.fPtMatrix.Scale(scaleX, scaleY, 1.0f);
    b.fPtMatrix.Scale(fx, fy, 1.0f);
    Turn(b.fPtMatrix, -theta0);
    b.fPtMatrix.Translate(-base0.x, -base0.y, 0.0f);
    b.fUnscaledPtMatrix.Scale(fx, fy, 1.0f);
    Turn(b.fUnscaledPtMatrix, -theta0);
    b.fUnscaledPtMatrix.Translate(-base0.x, -base0.y, 0.0f);

    b.fChildPtMatrix = turned;
    if (fh || fv) {
        Turn(b.fChildPtMatrix, theta0);
        b.fChildPtMatrix.Scale(fx, fy, 1.0f);
        Turn(b.fChildPtMatrix, -theta0);
    }
    b.fChildPtMatrix.Translate(-base0.x, -base0.y, 0.0f);
    b.fMatrixUpdated = true;
}

void M_Skeleton::RefreshRestSegments()
{
    for (auto& b : fBones)
        if (b)
            RefreshRestSegment(*b);
}

void M_Skeleton::RefreshRestSegment(M_Bone& b)
{
    b.fRestBase = Apply(b.fFrameZeroRestMatrix, PF_Vector2(0.0f, 0.0f));
    b.fRestTip = Apply(b.fFrameZeroRestMatrix, PF_Vector2(b.fLength, 0.0f));
}

// Cancels what the ancestors have turned since rest. Unflipped, an own angle of 0.5 under a parent
// at 0.9 with rest 0.2 gives 0.5 - 0.9 + 0.2 = -0.2, so the sum stays 0.7 as at rest. Only fAngle
// is written; the matrices have to be computed afterwards.
void M_Skeleton::EvaluateFixedAngleBones()
{
    const int count = CountBones();
    for (auto& bp : fBones) {
        if (!bp || !bp->fFixedAngle)
            continue;
        M_Bone& b = *bp;
        const float v = b.ParentalFlipFactor();
        b.fAngle = b.fAnimAngle.value;
        const int frame = b.fAnimAngle.EditedChannel()->fCurFrame;
        // Every walk is bounded by the bone count: animated parents may loop.
        int steps = count;
        for (int a = ParentAtFrame(&b, frame); Bone(a) && steps-- > 0; a = ParentAtFrame(Bone(a), frame))
            b.fAngle += v < 0.0f ? Bone(a)->fAngle : -Bone(a)->fAngle;
        if (v < 0.0f) {
            const M_Bone* r = &b;
            steps = count;
            for (int g = ParentAtFrame(&b, frame); Bone(g) && steps-- > 0; g = ParentAtFrame(Bone(g), frame)) {
                if (r->fParent >= 0) {
                    const float t = r == &b ? b.fAnimAngle.value : r->fAngle;
                    // Up to whole turns this adds pi - 2t, and the vertical case below adds -2t:
                    // for t = 0.4 that is 2.34 and -0.8.
                    if (HasFlipOnChain(*this, r->fParent, true))
                        b.fAngle += 2.0f * std::atan2(std::sin(t), -std::cos(t)) + kPi;
                    if (HasFlipOnChain(*this, r->fParent, false))
                        b.fAngle += 2.0f * std::atan2(-std::sin(t), std::cos(t));
                }
                r = Bone(g);
            }
        }
        steps = count;
        // These are the parents at frame 0, which may be other bones than those walked above.
        for (int a = ParentAtFrame(&b, 0); Bone(a) && steps-- > 0; a = ParentAtFrame(Bone(a), 0)) {
            const float rest = Bone(a)->fAnimAngle.GetValue(0);
            b.fAngle += v >= 0.0f ? rest : -rest;
        }
        // The limits come last and win over the fixed direction.
        if (b.fConstraints) {
            const float r0 = b.fAnimAngle.GetValue(0);
            if (r0 + b.fMinConstraint > b.fAngle)
                b.fAngle = r0 + b.fMinConstraint;
            else
                b.fAngle = std::min(r0 + b.fMaxConstraint, b.fAngle);
        }
    }
}
