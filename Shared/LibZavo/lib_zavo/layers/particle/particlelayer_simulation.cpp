// The particle simulation: particles move from frame to frame, are born from
// their own seeds, and are re-created approximately when time runs backwards.
#include "particlelayer.h"

#include "bonelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_graphics.h"
#include "pf_memstream.h"
#include "saturatedframe.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kUnit = 1.0f / 2147483648.0f;  // a draw times this lies in [0, 1)
constexpr int kStartTimes = 4096;
constexpr float kNoHit = 100000.0f;  // where a source without any set pixel puts particles
constexpr int kMaskTries = 1001;

float Unit(int32_t draw)
{
    return static_cast<float>(draw) * kUnit;
}

float Signed(int32_t draw)
{
    return 2.0f * Unit(draw) - 1.0f;
}

// Whether a particle with this start interval is due at a layer frame. A
// record never initialised has interval 0 and is never due.
bool Due(int frame, int interval)
{
    return interval > 0 && frame % interval == 0;
}

// The first multiple of `interval` (above 0) after `frame`.
long long FirstMultipleAfter(long long frame, long long interval)
{
    const long long below = frame / interval - (frame % interval != 0 && frame < 0 ? 1 : 0);
    return (below + 1) * interval;
}

PF_Vector2 Transformed(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}

// The point with w = 1 and no division.
PF_Vector3 Affine(const PF_Matrix& m, const PF_Vector3& p)
{
    return PF_Vector3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                      p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                      p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

}  // namespace

// The working values of one evaluation.
struct ParticleLayer::Frame {
    int frame = 0;  // the argument
    int f = 0;      // the layer frame
    int tto = 0;
    PF_Matrix now, prev, inv;
    bool sourceValid = false;
    PF_Matrix source;
    float aX = 0.0f, aY = 0.0f;
    bool running = false;

    void SetTransforms(const PF_Matrix& current, const PF_Matrix& previous)
    {
        now = current;
        prev = previous;
        inv = current;
        inv.Invert();
    }
};

int ParticleLayer::CurDocFrame() const
{
    return Saturated(static_cast<long long>(CurFrame()) - TotalTimingOffset());
}

PF_Matrix ParticleLayer::FullTransformAt(int frame)
{
    PF_Matrix m;
    GetFullTransform(frame, &m, nullptr);
    return m;
}

void ParticleLayer::Reseed(uint32_t seed, int frame)
{
    // seed x frame + layer seed, in unsigned 32 bits: the product overflows int.
    fRandom.Seed(seed * static_cast<uint32_t>(frame) + static_cast<uint32_t>(fRandomSeed));
}

int ParticleLayer::StartTime(int otherwise)
{
    return fRandomStartTime ? fRandom.Next() % kStartTimes : otherwise;
}

// --- Entry ---

namespace {

bool HasLayerScriptBelow(const ZavoLayer& layer)
{
    if (!layer.LayerScript().IsEmpty())
        return true;
    if (!layer.IsGroupType())
        return false;
    const auto& group = static_cast<const GroupLayer&>(layer);
    for (int i = 0; i < group.CountLayers(); ++i)
        if (const ZavoLayer* child = group.Layer(i); child && HasLayerScriptBelow(*child))
            return true;
    return false;
}

std::unique_lock<std::recursive_mutex> ScriptLockFor(const ZavoLayer& layer)
{
    if (!HasLayerScriptBelow(layer))
        return {};
    return std::unique_lock<std::recursive_mutex>(ZavoLayer::gScriptLock);
}

}  // namespace

ParticleLayer::EvaluationLock::EvaluationLock(ParticleLayer& layer) : fScripts(ScriptLockFor(layer)), fLayer(layer.fLock)
{
}

void ParticleLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    const EvaluationLock lock(*this);
    // Particles have no keys to show another frame by: while the document
    // holds its simulation they stay as the current frame left them.
    if (Doc() && Doc()->SimulationHeld())
        return;
    if (fPreview && !fPreview->stepping)
        EndPreview();
    const int f = DocToLayerFrame(frame);
    const int cf = CurFrame();
    const int tto = TotalTimingOffset();
    if (!fCatchingUp && f > cf + 1LL && !(cf == 0 && tto != 0)) {
        fCatchingUp = true;
        WalkTo(static_cast<long long>(cf) - tto, frame, keepValues, muted);
        fCatchingUp = false;
        return;
    }
    if (f < cf && fParent && fParent->LayerType() == LT_PARTICLE && !fReplaying) {
        fReplaying = true;
        if (frame >= 0) {
            SetCurFrame(0, keepValues, muted);
            WalkTo(0, frame, keepValues, muted);
        }
        fReplaying = false;
        return;
    }
    if (fLoading)
        return;

    Frame now = Evaluation(frame, keepValues, muted);
    if (frame == 0) {
        Reset(now);
        FullSpeedStart(now);
    } else {
        EnsureRecordsInitialised(tto, now);
        const int previous = CurFrame();
        // The same frame again moves nothing.
        if (f == previous + 1LL) {
            SingleStep(now, keepValues, muted);
        } else if (f != previous && f == 1) {
            SetCurFrame(Saturated(-static_cast<long long>(tto)), keepValues, muted);
            SetCurFrame(Saturated(1LL - tto), keepValues, muted);
            return;
        } else if (f != previous) {
            Jump(now);
        }
    }
    if (std::fabs(fSourceDimensions.z) > 0.000001f || now.sourceValid)
        DepthSort(frame);
    EvaluateChildren(frame, keepValues, muted);
}

// The working values at a document frame; the shown flags, the source mask,
// the frame rate and the running track are brought to it on the way.
ParticleLayer::Frame ParticleLayer::Evaluation(int frame, bool keepValues, handleMuted muted)
{
    Frame now;
    now.frame = frame;
    now.f = DocToLayerFrame(frame);
    now.tto = TotalTimingOffset();
    MarkShownRecords();
    if (SourceConditionsHold()) {
        BuildSourceMask(frame, keepValues, muted, &now.source);
        now.sourceValid = true;
    }
    if (Doc())
        fFrameRate = Doc()->Fps();
    const long long unshifted = static_cast<long long>(now.f) - now.tto;
    const PF_Matrix current = FullTransformAt(Saturated(unshifted));
    now.SetTransforms(current, frame > 0 ? FullTransformAt(Saturated(unshifted - 1)) : current);
    now.aX = std::cos(fAccelAngle) * fAccelRate / fFrameRate;
    now.aY = std::sin(fAccelAngle) * fAccelRate / fFrameRate;
    fRunningTrack.SetCurFrame(now.f, muted);
    now.running = fRunningTrack.value;
    return now;
}

// Frame by frame from the document frame `from` to `frame`, each step a whole
// evaluation. A walk too long to take starts over shortly before `frame`; a
// long one whose frames between leave no trace is taken in one leap.
void ParticleLayer::WalkTo(long long from, int frame, bool keepValues, handleMuted muted)
{
    const long long distance = frame - from;
    if (distance > kMaxCatchUpFrames)
        from = StartOverBefore(frame, keepValues, muted);
    else if (from >= 0 && distance > std::max(fLifetime, 1) + 1LL && LeapTo(frame - 1, keepValues, muted))
        from = frame - 1;  // a walk from before frame 0 would start over there
    else if (distance > LongestWalk())
        from = StartOverBefore(frame, keepValues, muted);
    for (long long k = from; k < frame;)
        SetCurFrame(static_cast<int>(++k), keepValues, muted);
}

// The records start over, as at layer frame 0, one lifetime and a frame
// before `frame`: every particle alive at `frame` is then born on the walk
// there, from the seeds of its own birth frame. A crowd too large to walk a
// lifetime starts over as late as the longest walk allows. Returns the
// document frame the walk goes on from.
int ParticleLayer::StartOverBefore(int frame, bool keepValues, handleMuted muted)
{
    const int span = static_cast<int>(std::min(std::clamp(fLifetime, 1, kMaxLifetime) + 1LL, LongestWalk()));
    const int start = Saturated(static_cast<long long>(frame) - span);
    Frame at = Evaluation(start, keepValues, muted);
    Reset(at);
    EvaluateCommonFrame(start, keepValues, muted);  // the step from here reads the transform there
    return start;
}

// The frames a walk may step, the record count times them kept within
// kMaxCatchUpSteps.
long long ParticleLayer::LongestWalk() const
{
    const long long records = SimulatedRecords() + 1;
    return std::clamp(kMaxCatchUpSteps / records, 2LL, kMaxCatchUpFrames);
}

// Whether a record's state at a later frame follows from its last birth
// alone: nothing on the way keeps what it saw of the frames between (a depth
// order moving records between seeds, spring state, scripts, layers that
// simulate), and emission never stops, so every lifetime ends in a birth.
bool ParticleLayer::CanLeapAhead() const
{
    if (fLifetime <= 0 || std::fabs(fSourceDimensions.z) > 0.000001f || SourceConditionsHold() ||
        !fRunningTrack.IsAlwaysOn() || fPhysicsBody || GroupLayer::DependsOnEarlierFrames())
        return false;
    for (int i = 0; i < CountLayers(); ++i)
        if (const int type = Layer(i)->LayerType(); type == LT_BONE || type == LT_SWITCH || type == LT_PARTICLE)
            return false;
    const int n = std::min(fNumParticles, ParticleCapacity());
    return std::none_of(fParticles.begin(), fParticles.begin() + n,
                        [](const Particle& p) { return p.fStartInterval <= 0 || (p.fActive && p.fAge < 0); });
}

// The records as stepping every frame up to the document frame `frame` leaves
// them, each born at its last birth frame and moved on from there: at most a
// lifetime of steps per record, however far ahead. False, with nothing
// changed, where the state depends on the frames between (kept values
// included: the steps would read the layer's transform as it was left).
bool ParticleLayer::LeapTo(int frame, bool keepValues, handleMuted muted)
{
    if (keepValues || !CanLeapAhead())
        return false;
    const long long from = CurFrame();
    const Frame now = Evaluation(frame, keepValues, muted);
    const long long lifetime = fLifetime;
    const int n = std::min(fNumParticles, ParticleCapacity());
    for (int i = 0; i < n; ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        // Active, a record is born when its age reaches the lifetime; waiting,
        // at its next start frame; then once a lifetime.
        const long long first =
            p.fActive ? from + std::max(1LL, lifetime - p.fAge + 1) : FirstMultipleAfter(from, p.fStartInterval);
        if (first > now.f) {
            if (p.fActive)
                for (long long l = from + 1; l <= now.f; ++l)
                    AdvanceRecord(p, now);
            continue;
        }
        const long long born = first + (now.f - first) / lifetime * lifetime;
        BirthAt(p, static_cast<int>(born), now);
        for (long long l = born + 1; l <= now.f; ++l)
            AdvanceRecord(p, now);
    }
    EvaluateCommonFrame(frame, keepValues, muted);  // the step from here reads the transform there
    return true;
}

// A birth at layer frame `born` and its first step, as stepping makes it.
void ParticleLayer::BirthAt(Particle& p, int born, const Frame& now)
{
    Frame at = now;
    at.f = born;
    const long long unshifted = static_cast<long long>(born) - now.tto;
    const PF_Matrix current = FullTransformAt(Saturated(unshifted));
    at.SetTransforms(current, unshifted > 0 ? FullTransformAt(Saturated(unshifted - 1)) : current);
    p.fActive = true;
    StartLife(p, born, at);
    MotionStep(p, at);
    ++fRecordSteps;
}

// A new life of a record, seeded by the frame it starts at.
void ParticleLayer::StartLife(Particle& p, int frame, const Frame& at)
{
    Reseed(p.fSeed, frame);
    p.fAge = 1;
    p.fTime = StartTime(1);
    Birth(p, at);
    InheritEmitterMotion(p, at);
    p.fBirthTransform = at.now;
    ChooseTemplate(p, at);
}

// One step of a living record between births.
void ParticleLayer::AdvanceRecord(Particle& p, const Frame& now)
{
    ++p.fAge;
    ++p.fTime;
    MotionStep(p, now);
    ++fRecordSteps;
}

// Records never initialised (a new count without FinalizeSettings, say) are
// reset as at layer frame 0 before anything divides by their start interval.
void ParticleLayer::EnsureRecordsInitialised(int tto, const Frame& now)
{
    const auto fresh = [](const Particle& p) { return p.fStartInterval <= 0; };
    const auto last = fParticles.begin() + std::min(fNumParticles, ParticleCapacity());
    if (std::none_of(fParticles.begin(), last, fresh))
        return;
    Frame zero = now;
    zero.frame = Saturated(-static_cast<long long>(tto));
    zero.f = 0;
    const PF_Matrix atZero = FullTransformAt(zero.frame);
    zero.SetTransforms(atZero, FullTransformAt(Saturated(-1LL - tto)));
    zero.running = fRunningTrack.GetValue(0);
    Reset(zero);
    FullSpeedStart(zero);
    fCurFrame = 0;
}

// --- Births ---

void ParticleLayer::Birth(Particle& p, const Frame& now)
{
    if (now.sourceValid) {
        p.fStartPos = RandomLocationInSource(now.source);
    } else {
        const float radius = std::sqrt(Unit(fRandom.Next())) * 0.5f;
        const float angle = Unit(fRandom.Next()) * kTwoPi;
        const float z = Signed(fRandom.Next()) * fSourceDimensions.z * 0.5f;
        p.fStartPos = PF_Vector3(std::cos(angle) * radius * fSourceDimensions.x,
                                 std::sin(angle) * radius * fSourceDimensions.y, z);
    }
    p.fPos = p.fStartPos;
    const float direction = fStartDirection + Signed(fRandom.Next()) * fStartSpread;
    const float speed = fVelocity + Signed(fRandom.Next()) * fVelocitySpread;
    p.fStartVel = PF_Vector2(std::cos(direction) * speed, std::sin(direction) * speed);
    p.fVel = p.fStartVel;
}

void ParticleLayer::ChooseTemplate(Particle& p, const Frame& now)
{
    p.fTemplate = nullptr;
    p.fRemovedTemplate = nullptr;
    p.fRemovedTemplateID.clear();
    const int n = CountLayers();
    int k = n;
    if (now.sourceValid)
        k = fRandom.Next() % (n - 1) + 1;  // the base child is the source, never a template
    else if (n > 0)
        k = fRandom.Next() % n;
    if (k < n)
        p.fTemplate = Layer(k);
}

// The particle inherits half of the emitter's motion over the last frame.
void ParticleLayer::InheritEmitterMotion(Particle& p, const Frame& now) const
{
    if (!fFreeFloating)
        return;
    const PF_Vector2 start(p.fStartPos.x, p.fStartPos.y);
    const PF_Vector2 a = Transformed(now.now, start), b = Transformed(now.prev, start);
    const PF_Vector2 q((a.x - b.x) * fFrameRate * 0.5f, (a.y - b.y) * fFrameRate * 0.5f);
    const PF_Vector2 moved = Transformed(now.inv, q), origin = Transformed(now.inv, PF_Vector2(0.0f, 0.0f));
    p.fVel.x += moved.x - origin.x;
    p.fVel.y += moved.y - origin.y;
}

void ParticleLayer::MotionStep(Particle& p, const Frame& now) const
{
    p.fPos.x += p.fVel.x / fFrameRate;
    p.fPos.y += p.fVel.y / fFrameRate;
    if (fDamping > 0.000001f) {
        const float d = fDamping / fFrameRate;
        p.fVel.x -= p.fVel.x * d;
        p.fVel.y -= p.fVel.y * d;
    }
    p.fVel.x += now.aX;
    p.fVel.y += now.aY;
}

// --- Frame 0 ---

void ParticleLayer::Reset(Frame& now)
{
    const int n = std::min(fNumParticles, ParticleCapacity());
    for (int i = 0; i < n; ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        fRandom.Seed(p.fSeed + static_cast<uint32_t>(fRandomSeed));
        Birth(p, now);
        if (fLifetime < 1)
            p.fStartInterval = 1;
        else if (fEvenlySpaced)
            p.fStartInterval = (n > fLifetime ? i % fLifetime : static_cast<int>(static_cast<long long>(fLifetime) * i / n)) + 1;
        else
            p.fStartInterval = fRandom.Next() % fLifetime + 1;
        p.fAge = 0;
        p.fTime = StartTime(0);
        p.fActive = false;
        p.fShown = i < fNumShownParticles;
        p.fBirthTransform = now.now;
        ChooseTemplate(p, now);
        if (p.fDynamics)
            p.fDynamics->Close();
    }
    SpreadShownRecords();
}

// Evenly spaced, the shown subset is spread over the whole range of start
// intervals.
void ParticleLayer::SpreadShownRecords()
{
    const int n = static_cast<int>(SimulatedRecords());
    const int m = fNumShownParticles;
    if (!fEvenlySpaced || m <= 0 || m >= n)
        return;
    for (int s = 0; s < m; ++s) {
        const float position = static_cast<float>(s) * (static_cast<float>(n) / static_cast<float>(m));
        const int j = static_cast<int>(std::floor(position + 0.5f)) % n;
        std::swap(fParticles[static_cast<size_t>(s)].fShown, fParticles[static_cast<size_t>(j)].fShown);
    }
}

// The preview shows as many particles as its count. The flags travel with the
// records when the depth order moves them, and the reset spreads them when
// evenly spaced: marking the first records shown at every evaluation would add
// to them at each move, until the preview and a render of reduced particles
// showed nearly the whole crowd. They are marked again only when their count
// is not the preview count (a new count not yet applied).
void ParticleLayer::MarkShownRecords()
{
    fNumShownParticles = fNumPreviewParticles;
    const int n = static_cast<int>(SimulatedRecords());
    const auto first = fParticles.begin();
    const long long shown = std::count_if(first, first + n, [](const Particle& p) { return p.fShown; });
    if (shown == std::min(fNumShownParticles, n))
        return;
    for (int i = 0; i < n; ++i)
        fParticles[static_cast<size_t>(i)].fShown = i < fNumShownParticles;
    SpreadShownRecords();
}

void ParticleLayer::FullSpeedStart(const Frame& now)
{
    if (!fFullSpeedStart || !fRunningTrack.GetValue(0))
        return;
    const int n = std::min(fNumParticles, ParticleCapacity());
    const long long lifetime = std::max(fLifetime, 1);
    const int frames = static_cast<int>(n > 0 ? std::clamp(kMaxRunAheadSteps / n, 1LL, lifetime) : lifetime);
    fRunAheadSteps += static_cast<long long>(frames) * n;
    for (int u = 1; u <= frames; ++u)
        for (int i = 0; i < n; ++i) {
            Particle& p = fParticles[static_cast<size_t>(i)];
            if (!p.fActive) {
                if (!Due(u, p.fStartInterval))
                    continue;
                p.fActive = true;
            }
            const int age = p.fAge++;
            ++p.fTime;
            if (age >= fLifetime && fLifetime > 0) {
                p.fAge = 1;
                p.fTime = StartTime(1);
                p.fPos = p.fStartPos;
                p.fVel = p.fStartVel;
            }
            MotionStep(p, now);
        }
}

// --- Stepping ---

// One forward step of a record at a layer frame; false when it stays or
// falls inactive.
bool ParticleLayer::StepRecord(Particle& p, int frame, bool running, const Frame& at)
{
    if (!p.fActive) {
        if (!Due(frame, p.fStartInterval) || !running)
            return false;
        p.fActive = true;
        p.fAge = fLifetime + 1;
        p.fTime = StartTime(fLifetime + 1);
    }
    ++fRecordSteps;
    const int age = p.fAge++;
    ++p.fTime;
    if (age >= fLifetime && fLifetime > 0) {
        if (!running) {
            p.fActive = false;
            return false;
        }
        StartLife(p, frame, at);
    }
    MotionStep(p, at);
    return true;
}

void ParticleLayer::SingleStep(Frame& now, bool keepValues, handleMuted muted)
{
    const int n = std::min(fNumParticles, ParticleCapacity());
    for (int i = 0; i < n; ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        if (StepRecord(p, now.f, now.running, now) && p.fTemplate &&
            (p.fTemplate->LayerType() == LT_BONE || p.fTemplate->LayerType() == LT_SWITCH))
            EvaluateTemplate(i, p.fTemplate, p.fTime > 1, keepValues, muted);
    }
}

void ParticleLayer::Jump(Frame& now)
{
    const int n = std::min(fNumParticles, ParticleCapacity());
    const int cf = CurFrame();
    for (int i = 0; i < n; ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        if (now.f > cf)
            JumpForward(p, cf, now);
        else
            JumpBackward(p, cf, now);
    }
}

// At most two steps: the first frame after cf, then f itself.
void ParticleLayer::JumpForward(Particle& p, int cf, const Frame& now)
{
    const long long step = std::max(static_cast<long long>(now.f) - cf - 1, 1LL);
    Frame at = now;
    PF_Matrix current = FullTransformAt(Saturated(static_cast<long long>(cf) - now.tto));
    for (long long l = cf + 1LL; l <= now.f; l += step) {
        const int frame = static_cast<int>(l);
        const PF_Matrix previous = current;
        current = FullTransformAt(Saturated(l - now.tto));
        at.SetTransforms(current, previous);
        at.f = frame;
        (void)StepRecord(p, frame, fRunningTrack.GetValue(frame), at);
    }
}

// Particles whose age runs out are re-created as born one lifetime earlier.
void ParticleLayer::JumpBackward(Particle& p, int cf, const Frame& now)
{
    const long long step = std::min(static_cast<long long>(now.f) - cf + 1, -1LL);
    for (long long l = cf - 1LL; l >= now.f; l += step) {
        const int frame = static_cast<int>(l);
        if (!p.fActive && Due(frame, p.fStartInterval) && fRunningTrack.GetValue(frame)) {
            p.fActive = true;
            p.fAge = -1;
            p.fTime = StartTime(-1);
        }
        if (p.fActive) {
            const int age = p.fAge--;
            --p.fTime;
            if (age <= 1 && fLifetime > 0) {
                const int born = Saturated(l - fLifetime + 1);
                if (!fRunningTrack.GetValue(born)) {
                    p.fActive = false;
                } else {
                    Reseed(p.fSeed, born);
                    p.fAge = fLifetime;
                    p.fTime = StartTime(fLifetime);
                    Birth(p, now);
                    p.fBirthTransform = FullTransformAt(Saturated(static_cast<long long>(born) - now.tto));
                    for (int k = 0; k <= fLifetime; ++k) {
                        p.fPos.x += p.fVel.x / fFrameRate;
                        p.fPos.y += p.fVel.y / fFrameRate;
                        p.fVel.x += now.aX;
                        p.fVel.y += now.aY;
                    }
                    ChooseTemplate(p, now);
                }
            }
        }
        if (p.fActive) {
            p.fVel.x -= now.aX;
            p.fVel.y -= now.aY;
            p.fPos.x -= p.fVel.x / fFrameRate;
            p.fPos.y -= p.fVel.y / fFrameRate;
        }
    }
}

// --- Depth and children ---

void ParticleLayer::DepthSort(int frame)
{
    const int n = std::min(fNumParticles, ParticleCapacity());
    if (n < 2)
        return;
    PF_Matrix world;
    GetFullTransform(frame, &world, nullptr);
    PF_Vector3 camera(0.0f, 0.0f, 3.732051f);
    if (Doc())
        camera = Doc()->fCameraTrack.value;
    std::vector<float> distance(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const PF_Vector3 w = Affine(world, fParticles[static_cast<size_t>(i)].fPos);
        const float dx = w.x - camera.x, dy = w.y - camera.y, dz = w.z - camera.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        distance[static_cast<size_t>(i)] = std::isnan(squared) ? -INFINITY : squared;  // lost ones nearest
    }
    // Farther first, equal distances in their order from the frame before: a
    // merge, not insertion, as a new crowd's or a burst's births land all
    // over the order and insertion would take seconds for a large crowd.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&distance](int a, int b) {
        return distance[static_cast<size_t>(a)] > distance[static_cast<size_t>(b)];
    });
    bool moved = false;
    for (int i = 0; i < n && !moved; ++i)
        moved = order[static_cast<size_t>(i)] != i;
    if (!moved)
        return;
    std::vector<Particle> sorted;
    sorted.reserve(static_cast<size_t>(n));
    for (int i : order)
        sorted.push_back(std::move(fParticles[static_cast<size_t>(i)]));
    for (int i = 0; i < n; ++i) {
        const uint32_t seed = fParticles[static_cast<size_t>(i)].fSeed;  // seeds stay with the index
        fParticles[static_cast<size_t>(i)] = std::move(sorted[static_cast<size_t>(i)]);
        fParticles[static_cast<size_t>(i)].fSeed = seed;
    }
}

void ParticleLayer::EvaluateChildren(int frame, bool keepValues, handleMuted muted)
{
    ZavoLayer* current = Doc() ? Doc()->SelLayer() : nullptr;
    if (current)
        for (int i = 0; i < CountLayers(); ++i) {
            ZavoLayer* child = Layer(i);
            if (child != current && !child->IsMyChild(current))
                continue;
            ZavoLayer::SetCurFrame(frame, keepValues, muted);
            const int at = CurDocFrame();
            if (child->CurFrame() != at)
                child->SetCurFrame(at, keepValues, muted);
            return;
        }
    GroupLayer::SetCurFrame(frame, keepValues, muted);
}

// --- The base child as source ---

bool ParticleLayer::SourceConditionsHold() const
{
    if (!fUseBaseAsSource || CountLayers() < 2 || Layer(0)->LayerType() != LT_VECTOR)
        return false;
    M_Mesh* mesh = static_cast<MeshLayer*>(Layer(0))->Mesh();
    return mesh->CountShapes() > 0 && mesh->Shape(0)->fFillAllowed;
}

void ParticleLayer::BuildSourceMask(int frame, bool keepValues, handleMuted muted, PF_Matrix* sourceMatrix)
{
    auto* base = static_cast<MeshLayer*>(Layer(0));
    base->SetCurFrame(frame, keepValues, muted);
    M_Mesh* mesh = base->Mesh();
    if (!fSourceMask.fPixels && fSourceMask.Initialize(kSourceMaskSize, kSourceMaskSize, 32) != 0)
        fSourceMask.Free();
    PF_Vector2 lo(1000000.0f, 1000000.0f), hi(-1000000.0f, -1000000.0f);
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        PF_Vector2 a, b;
        mesh->Shape(i)->ShapeBounds(&a, &b);
        lo = PF_Vector2(std::min(lo.x, a.x), std::min(lo.y, a.y));
        hi = PF_Vector2(std::max(hi.x, b.x), std::max(hi.y, b.y));
    }
    const PF_Vector2 c((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    const float h = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f;
    base->GetLayerTransform(frame, sourceMatrix, nullptr);
    sourceMatrix->Translate(c.x, c.y, 0.0f);
    sourceMatrix->Scale(h, h, 1.0f);
    if (!fSourceMask.fPixels || !(h > 0.0f))
        return;
    PF_Graphics g;
    if (g.AttachToImage(&fSourceMask) != 0)
        return;
    // The view, which BeginDraw applies, puts the shapes' bounding square on the whole mask.
    g.SetViewMode(2);
    g.SetViewOffset(-c.x, -c.y);
    g.SetViewZoom(1.0f / h);
    g.BeginDraw();
    g.Clear(rgb_color{0, 0, 0, 0});
    g.SetColor(rgb_color{255, 255, 255, 255});
    for (int i = mesh->CountShapes() - 1; i >= 0; --i) {
        const M_Shape* shape = mesh->Shape(i);
        g.BeginShape();
        for (int e = 0; e < shape->CountEdges(); ++e) {
            if (shape->fEdgeFlags[static_cast<size_t>(e)] & 1)
                continue;
            int curveID = 0, segment = 0;
            shape->GetEdge(e, curveID, segment);
            const M_Curve* curve = curveID >= 0 && curveID < mesh->CountCurves() ? mesh->Curve(curveID) : nullptr;
            if (!curve || segment < 0 || segment >= curve->CountPoints())
                continue;
            if (curve->Point(segment)->fDeadEnd || curve->Point(segment + 1)->fDeadEnd)
                continue;
            PF_Vector2 points[4];
            curve->GetControlPoints(segment, points, true, true);
            g.AddBezier(points);
        }
        (void)g.EndShape();
    }
    g.EndDraw();
}

PF_Vector3 ParticleLayer::RandomLocationInSource(const PF_Matrix& sourceMatrix)
{
    const int32_t r0 = fRandom.Next();
    if (!fSourceMask.fPixels) {
        const float radius = std::sqrt(Unit(r0)) * 0.5f;
        const float angle = Unit(fRandom.Next()) * kTwoPi;
        const float z = 0.5f * fSourceDimensions.z * Signed(fRandom.Next());
        return PF_Vector3(std::cos(angle) * radius * fSourceDimensions.x, std::sin(angle) * radius * fSourceDimensions.y,
                          z);
    }
    const int w = fSourceMask.fWidth, h = fSourceMask.fHeight;
    PF_Vector2 point(kNoHit, kNoHit);
    for (int attempt = 0; attempt < kMaskTries; ++attempt) {
        const int x = fRandom.Next() % w;
        const int y = fRandom.Next() % h;
        uint32_t pixel = 0;
        std::memcpy(&pixel, fSourceMask.fPixels + static_cast<size_t>(y) * fSourceMask.fRowBytes + x * 4, 4);
        if (pixel != 0) {
            point = PF_Vector2(static_cast<float>(x) * 2.0f / static_cast<float>(w) - 1.0f,
                               1.0f - static_cast<float>(y) * 2.0f / static_cast<float>(h));
            break;
        }
    }
    fRandom.Seed(static_cast<uint32_t>(r0));  // what follows does not depend on the tries
    const float d = fSourceDimensions.z * 0.5f * Signed(fRandom.Next());
    return Affine(sourceMatrix, PF_Vector3(point.x, point.y, d));
}

// --- Templates ---

ParticleLayer::PlacingScope::PlacingScope(ParticleLayer& layer, const Particle& p)
    : fLayer(layer), fWasPlacing(layer.fPlacingParticle), fWasTime(layer.fPlacedTime)
{
    layer.fPlacingParticle = true;
    layer.fPlacedTime = p.fTime;
}

ParticleLayer::PlacingScope::~PlacingScope()
{
    fLayer.fPlacingParticle = fWasPlacing;
    fLayer.fPlacedTime = fWasTime;
}

// A template evaluated at its particle's time keeps that frame through its own
// draw, which would otherwise take it back to the document's frame.
bool ParticleLayer::TimesItsChildren(int* docFrame) const
{
    if (!fPlacingParticle)
        return false;
    *docFrame = fPlacedTime;
    return true;
}

void ParticleLayer::PlaceTemplate(const Particle& p, ZavoLayer* t) const
{
    const float angle = fOrientParticles ? std::atan2(-p.fVel.x, p.fVel.y) : 0.0f;
    PF_Matrix rotation;
    rotation.m[0] = std::cos(angle);
    rotation.m[1] = std::sin(angle);
    rotation.m[4] = -std::sin(angle);
    rotation.m[5] = std::cos(angle);
    PF_Matrix& m = t->fPlacementMatrix;
    m.Identity();
    m.Translate(p.fPos.x, p.fPos.y, p.fPos.z);
    m.Multiply(rotation);
    m.Translate(-t->fOrigin.x, -t->fOrigin.y, 0.0f);
}

void ParticleLayer::EvaluateTemplate(int index, ZavoLayer* t, bool restoreDynamics, bool keepValues,
                                     handleMuted muted)
{
    const auto record = [this, index]() -> Particle& { return fParticles[static_cast<size_t>(index)]; };
    const bool bones = t->LayerType() == LT_BONE || t->LayerType() == LT_SWITCH;
    if (bones && record().fTime >= 1) {
        t->SetCurFrame(record().fTime - 1, keepValues, muted);
        if (restoreDynamics && record().fDynamics)
            static_cast<BoneLayer*>(t)->fSkeleton.RestoreDynamics(record().fDynamics.get());
    }
    PlaceTemplate(record(), t);
    t->SetCurFrame(record().fTime, keepValues, muted);
    if (!bones)
        return;
    Particle& p = record();
    if (!p.fDynamics)
        p.fDynamics = std::make_unique<PF_MemStream>();
    static_cast<BoneLayer*>(t)->fSkeleton.SaveDynamics(p.fDynamics.get());
}
