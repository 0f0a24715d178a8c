// Inverse kinematics: a direct aim for one bone, the closed form for two, a
// swept arc for chains that ask for it, and cyclic coordinate descent.
#include "m_skeleton.h"

#include "pf_anglewrap.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr int kMaxChain = 32;
// The descent stops when the tip is within 0.0018 of the target.
constexpr double kReachedSquared = 3.24e-6;

PF_Vector2 Apply(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

PF_Vector2 BaseOf(const M_Bone& b)
{
    return Apply(b.fMovedMatrix, PF_Vector2(0.0f, 0.0f));
}

PF_Vector2 TipOf(const M_Bone& b)
{
    return Apply(b.fMovedMatrix, PF_Vector2(b.fLength, 0.0f));
}

PF_Vector2 Minus(PF_Vector2 a, PF_Vector2 b)
{
    return PF_Vector2(a.x - b.x, a.y - b.y);
}

float Length(PF_Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Direction(PF_Vector2 v)
{
    return std::atan2(v.y, v.x);
}

PF_Vector2 Turned(PF_Vector2 v, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return PF_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// A vector shorter than 1e-6 counts as (0, 1).
PF_Vector2 Normalised(PF_Vector2 v)
{
    const float l = Length(v);
    return l < 1e-6f ? PF_Vector2(0.0f, 1.0f) : PF_Vector2(v.x / l, v.y / l);
}

bool IsEligible(const M_Bone& b)
{
    return b.fAngleControlParent < 0 && b.fPosControlParent < 0 && b.fScaleControlParent < 0 &&
           !b.fBoneDynamics.value && !b.fIgnoredByIK;
}

float RestAngle(M_Bone& b)
{
    return b.fAnimAngle.GetValue(0);
}

float Constrained(M_Bone& b, float a, bool* limited)
{
    if (!b.fConstraints)
        return a;
    const float r0 = RestAngle(b);
    if (a < r0 + b.fMinConstraint) {
        *limited = true;
        return r0 + b.fMinConstraint;
    }
    if (a > r0 + b.fMaxConstraint)
        *limited = true;
    return std::min(a, r0 + b.fMaxConstraint);
}

// Both within a thousand turns of zero, where adding or taking away one turn
// at a time ends after a few thousand steps at most.
bool WithinFewTurns(float a, float r)
{
    constexpr float kFewTurns = 1000.0f * kTwoPi;
    return std::fabs(a) <= kFewTurns && std::fabs(r) <= kFewTurns;
}

// `a` moved by whole turns to within half a turn of `r`, through their
// difference: for angles far out (a hostile document's, or infinite), where a
// turn taken from a float that large changes nothing.
float TurnedNear(float a, float r)
{
    return r + std::remainder(PF_AngleWithinFewTurns(a - r), kTwoPi);
}

float WrappedAbout(float a, float r)
{
    if (!WithinFewTurns(a, r))
        return TurnedNear(a, r);
    while (a > r + kPi)
        a -= kTwoPi;
    while (a < r - kPi)
        a += kTwoPi;
    return a;
}

// Multiplies the scale by k, at most by the bone's largest auto scaling; true
// when the bone can stretch at all.
bool Stretch(M_Bone& b, float k)
{
    if (b.fMaxAutoScaling <= 1.000001f)
        return false;
    b.fScale *= std::min(k, b.fMaxAutoScaling);
    return true;
}

// The present length of a chain: from the root's base through every base to the tip.
float ChainLength(const std::vector<M_Bone*>& chain)
{
    float length = 0.0f;
    PF_Vector2 from = BaseOf(*chain[0]);
    for (size_t i = 1; i < chain.size(); ++i) {
        const PF_Vector2 at = BaseOf(*chain[i]);
        length += Length(Minus(at, from));
        from = at;
    }
    return length + Length(Minus(TipOf(*chain.back()), from));
}

// One solve: the chain, the flags and the methods.
class IKSolve {
public:
    IKSolve(M_Skeleton& skeleton, int boneID, bool stretch)
        : fChainOnly(!skeleton.AnyControlParent()), fSkeleton(skeleton), fBoneID(boneID),
          fStretch(stretch && !ZavoGlobals::FBXPreviewActive())
    {
    }

    bool BuildChain();
    void ResetScales();
    void DirectAim(PF_Vector2 target);
    // True when the solve is finished: the target was met or the geometry is
    // degenerate. False when a constraint limited the result, which the
    // longer-chain methods then refine.
    bool ClosedForm(PF_Vector2 target);
    bool Arc(PF_Vector2 target, int iterations);  // false: out of reach
    void Descent(PF_Vector2 target, int iterations);
    void Solve(PF_Vector2 target, int iterations, bool twoBone);

    std::vector<M_Bone*> fChain;  // root of the chain first, the solved bone last
    std::vector<int> fChainIDs;   // the same bones by id
    // A solve reads the matrices of its chain only, so that it recomputes them
    // alone, unless control parents may tie other bones to the chain: each
    // round costs the chain's length, not the skeleton's size.
    const bool fChainOnly;

private:
    void Update() { fChainOnly ? fSkeleton.UpdateChainMatrices(fChainIDs) : fSkeleton.UpdateBoneMatrix(-1); }

    M_Skeleton& fSkeleton;
    int fBoneID;
    bool fStretch;
};

bool IKSolve::BuildChain()
{
    M_Bone* bone = fSkeleton.Bone(fBoneID);
    if (!bone || bone->fFixedAngle || !IsEligible(*bone) || bone->IsZeroLength())
        return false;
    fChain.assign(1, bone);
    fChainIDs.assign(1, fBoneID);
    for (M_Bone* top = bone; fSkeleton.Bone(top->fParent);) {
        const int p = top->fParent;
        M_Bone* parent = fSkeleton.Bone(p);
        if (fSkeleton.CountBoneChildren(p, true) >= 2 || !IsEligible(*parent) || parent->fFixedAngle)
            break;
        if (fChain.size() == 1 && parent->fConstraints && std::fabs(parent->fMinConstraint) < 1e-6f &&
            std::fabs(parent->fMaxConstraint) < 1e-6f)
            break;
        // A parent cycle would bring a chain bone back: the chain ends there.
        if (std::find(fChain.begin(), fChain.end(), parent) != fChain.end())
            break;
        fChain.push_back(parent);
        fChainIDs.push_back(p);
        top = parent;
        if (static_cast<int>(fChain.size()) == kMaxChain)
            break;
    }
    std::reverse(fChain.begin(), fChain.end());
    std::reverse(fChainIDs.begin(), fChainIDs.end());
    return true;
}

void IKSolve::ResetScales()
{
    if (!fStretch)
        return;
    bool changed = false;
    for (M_Bone* b : fChain) {
        changed = changed || std::fabs(b->fScale - b->fAnimScale.value) >= 1e-6f;
        b->fScale = b->fAnimScale.value;
    }
    if (changed)
        Update();
}

void IKSolve::DirectAim(PF_Vector2 target)
{
    M_Bone& b = *fChain[0];
    const PF_Vector2 base = BaseOf(b), tip = TipOf(b);
    const PF_Vector2 d = Minus(target, base);
    const float reach = b.fLength * b.fScale;
    if (fStretch && Length(d) > reach)
        Stretch(b, Length(d) / reach);
    float a = b.fAngle + b.ParentalFlipFactor() * (Direction(d) - Direction(Minus(tip, base)));
    a = WrappedAbout(a, RestAngle(b));
    bool limited = false;
    b.fAngle = Constrained(b, a, &limited);
    Update();
}

bool IKSolve::ClosedForm(PF_Vector2 target)
{
    M_Bone& r = *fChain[0];
    M_Bone& s = *fChain[1];
    PF_Vector2 base = BaseOf(r), joint = BaseOf(s), end = TipOf(s);
    float l1 = Length(Minus(joint, base)), l2 = Length(Minus(end, joint));
    const float reach = Length(Minus(target, base));
    if (fStretch && l1 + l2 <= reach) {
        const float k = reach / (l1 + l2);
        const bool stretched = Stretch(r, k) | Stretch(s, k);
        if (stretched) {
            Update();
            base = BaseOf(r);
            joint = BaseOf(s);
            end = TipOf(s);
            l1 = Length(Minus(joint, base));
            l2 = Length(Minus(end, joint));
        }
    }
    const float fr = r.ParentalFlipFactor(), fs = s.ParentalFlipFactor();
    float newR, newS;
    if (reach >= l1 + l2) {
        const float t = Direction(Minus(target, base));
        const float dR = fr * (t - Direction(Minus(joint, base)));
        newR = r.fAngle + dR;
        newS = s.fAngle + fs * (t - Direction(Minus(end, joint))) - dR;
    } else {
        if (reach < 1e-6f || l1 < 1e-6f || l2 < 1e-6f || 2.0f * reach * l1 < 1e-6f)
            return true;
        const float c = std::clamp((reach * reach + l1 * l1 - l2 * l2) / (2.0f * reach * l1), -1.0f, 1.0f);
        const float phi = std::acos(c);
        const PF_Vector2 u((target.x - base.x) / reach, (target.y - base.y) / reach);
        const bool bentLeft = std::sin(s.fAngle) >= 0.0f;
        for (float tried : {phi, -phi}) {
            const PF_Vector2 along = Turned(u, tried);
            const PF_Vector2 joint2(base.x + l1 * along.x, base.y + l1 * along.y);
            const float dR = fr * (Direction(Minus(joint2, base)) - Direction(Minus(joint, base)));
            newR = r.fAngle + dR;
            newS = s.fAngle + fs * (Direction(Minus(target, joint2)) - Direction(Minus(end, joint))) - dR;
            // The elbow stays on the side it was bent to.
            if ((std::sin(newS) >= 0.0f) == bentLeft)
                break;
        }
    }
    bool limited = false;
    r.fAngle = Constrained(r, WrappedAbout(newR, RestAngle(r)), &limited);
    s.fAngle = Constrained(s, WrappedAbout(newS, RestAngle(s)), &limited);
    Update();
    return !limited;
}

bool IKSolve::Arc(PF_Vector2 target, int iterations)
{
    const PF_Vector2 base = BaseOf(*fChain[0]);
    const PF_Vector2 second = BaseOf(*fChain[1]);
    const float length = ChainLength(fChain);
    const float reach = Length(Minus(target, base));
    if (length <= reach)
        return false;
    std::vector<float> prevAngles, savedScales;
    for (M_Bone* b : fChain) {
        prevAngles.push_back(b->fAngle);
        savedScales.push_back(b->fScale);
    }
    fSkeleton.fIKArcSolving = true;
    const PF_Vector2 away = Minus(base, target);
    const PF_Vector2 u = Length(away) < 1e-6f ? PF_Vector2(0.0f, 1.0f) : Normalised(away);
    const float sweep = second.x > base.x ? -kPi : kPi;
    const PF_Vector2 start(base.x + 2.0f * length * u.x, base.y + 2.0f * length * u.y);
    const float r0 = Length(Minus(start, base));
    fSkeleton.IKAngleSolver(fBoneID, start, 1, false, fStretch);
    for (int k = 1; k < 20; ++k) {
        const float rk = r0 + (reach - r0) * std::min(1.0f, 1.5f * static_cast<float>(k) / 20.0f);
        const PF_Vector2 dir = Turned(u, static_cast<float>(k) / 20.0f * sweep);
        fSkeleton.IKAngleSolver(fBoneID, PF_Vector2(base.x + rk * dir.x, base.y + rk * dir.y), 1, false, fStretch);
        if (!fStretch)
            continue;
        bool restored = false;
        for (size_t i = 0; i < fChain.size(); ++i) {
            M_Bone* b = fChain[i];
            if (std::fabs(b->fMaxAutoScaling - 1.0f) >= 1e-6f && std::fabs(b->fScale - savedScales[i]) >= 1e-6f) {
                b->fScale = savedScales[i];
                restored = true;
            }
        }
        if (restored)
            Update();
    }
    const PF_Vector2 dir = Turned(u, sweep);
    fSkeleton.IKAngleSolver(fBoneID, PF_Vector2(base.x + reach * dir.x, base.y + reach * dir.y), iterations,
                            false, fStretch);
    fSkeleton.fIKArcSolving = false;
    for (size_t i = 0; i < fChain.size(); ++i) {
        float& a = fChain[i]->fAngle;
        if (!WithinFewTurns(a, prevAngles[i])) {
            a = TurnedNear(a, prevAngles[i]);
            continue;
        }
        while (a >= prevAngles[i] + kPi)
            a -= kTwoPi;
        while (a <= prevAngles[i] - kPi)
            a += kTwoPi;
    }
    Update();
    return true;
}

void IKSolve::Descent(PF_Vector2 target, int iterations)
{
    if (iterations < 1)
        return;
    const size_t n = fChain.size();
    M_Bone& bone = *fChain.back();
    std::vector<float> flips(n), angles(n);
    std::vector<PF_Vector2> bases(n);
    for (size_t i = 0; i < n; ++i)
        flips[i] = fChain[i]->ParentalFlipFactor();
    auto measure = [&] {
        for (size_t i = 0; i < n; ++i) {
            angles[i] = fChain[i]->fAngle;
            bases[i] = BaseOf(*fChain[i]);
        }
        return TipOf(bone);
    };
    PF_Vector2 goal = target, far = target;
    PF_Vector2 prevTip(1000000.0f, 1000000.0f);
    // Counted wide: a script may ask for more passes than ten rounds each fit in an int.
    const long long rounds = 10LL * iterations;
    for (long long j = 0; j < rounds; ++j) {
        PF_Vector2 end = measure();
        if (j == 0) {
            float length = ChainLength(fChain);
            const float reach = Length(Minus(goal, bases[0]));
            if (fStretch && length <= reach) {
                bool stretched = false;
                for (M_Bone* b : fChain)
                    stretched = Stretch(*b, reach / length) || stretched;
                if (stretched) {
                    Update();
                    end = measure();
                    length = ChainLength(fChain);
                }
            }
            if (length < 1.001f * reach)
                far = PF_Vector2(bases[0].x + 3.0f * (goal.x - bases[0].x), bases[0].y + 3.0f * (goal.y - bases[0].y));
        }
        for (size_t k = n; k-- > 0;) {
            const PF_Vector2 e = Normalised(Minus(end, bases[k]));
            const PF_Vector2 g = Normalised(Minus(goal, bases[k]));
            float delta = std::acos(std::clamp(e.x * g.x + e.y * g.y, -1.0f, 1.0f));
            if (g.x * e.y - g.y * e.x > 0.0f)
                delta = -delta;
            bool limited = false;
            const float turned = Constrained(*fChain[k], angles[k] + flips[k] * delta, &limited);
            const PF_Vector2 arm = Turned(Minus(end, bases[k]), flips[k] * (turned - angles[k]));
            end = PF_Vector2(bases[k].x + arm.x, bases[k].y + arm.y);
            angles[k] = turned;
        }
        for (size_t i = 0; i < n; ++i)
            fChain[i]->fAngle = angles[i];
        Update();
        const PF_Vector2 tip = TipOf(bone);
        const double dx = static_cast<double>(tip.x) - goal.x, dy = static_cast<double>(tip.y) - goal.y;
        if (dx * dx + dy * dy < kReachedSquared)
            return;
        const PF_Vector2 moved = Minus(tip, prevTip);
        if (j > 5LL * iterations && moved.x * moved.x + moved.y * moved.y < 1e-6f) {
            // Stalled short of an unreachable target: aim three times as far,
            // which straightens the chain towards it.
            const PF_Vector2 left = Minus(goal, far);
            if (left.x * left.x + left.y * left.y < 1e-6f)
                return;
            goal = far;
        }
        prevTip = tip;
    }
}

void IKSolve::Solve(PF_Vector2 target, int iterations, bool twoBone)
{
    ResetScales();
    const size_t n = fChain.size();
    if (n == 1) {
        DirectAim(target);
        return;
    }
    M_Bone& root = *fChain[0];
    if (n == 2 && twoBone && root.fFlipH.value == root.fFlipV.value && ClosedForm(target))
        return;
    if (!fSkeleton.fIKArcSolving && fSkeleton.Bone(fBoneID)->IsArcSolverEnabled() && Arc(target, iterations))
        return;
    Descent(target, iterations);
}

}  // namespace

void M_Skeleton::IKAngleSolver(int boneID, PF_Vector2 target, int iterations, bool twoBone, bool stretch)
{
    // A target at no place (a script's NaN, an infinite lock position) would
    // leave every angle of the chain NaN; the chain stays as it is instead.
    if (!std::isfinite(target.x) || !std::isfinite(target.y))
        return;
    IKSolve solve(*this, boneID, stretch);
    if (!solve.BuildChain())
        return;
    solve.Solve(target, std::min(iterations, kMostIKPasses), twoBone);
    // The bones below the chain follow it once, after the solve.
    if (solve.fChainOnly)
        UpdateBranchMatrices(solve.fChainIDs.front());
}
