// Bringing a layer to a document frame: time offsets and actions, the common
// channels, the layer's rigid body, smart bones, and the sub-frame values that
// motion blur places the layer between.
#include "zavolayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavophysicsbody.h"
#include "zavophysicsjoint.h"

#include <cstring>
#include <unordered_set>

namespace {

// Physics-world units per layer unit.
constexpr float kPhysicsScale = 5.0f;
// With these two modes a channel of one key can still change from frame to frame, so IsConstant
// does not count it as constant.
constexpr int kInterpNoisy = 4;
constexpr int kInterpPose = 6;

// A channel whose value cannot change while the animation plays.
bool IsConstant(AnimChannel& channel, handleMuted muted)
{
    if (muted == kMuteHonoured && channel.IsMuted())
        return true;
    if (channel.CountKeys() != 1)
        return false;
    const int mode = channel.GetKeyInterpModeByID(0);
    return mode != kInterpNoisy && mode != kInterpPose;
}

// Sets the cached value to the first key's without evaluating.
void TakeFirstKey(AnimChannel& channel, int frame)
{
    switch (channel.ChannelType()) {
    case CHANNEL_VAL: {
        auto& c = static_cast<AnimVal&>(channel);
        c.value = c.GetValueByID(0);
        break;
    }
    case CHANNEL_VEC2: {
        auto& c = static_cast<AnimVec2&>(channel);
        c.value = c.GetValueByID(0);
        break;
    }
    case CHANNEL_VEC3: {
        auto& c = static_cast<AnimVec3&>(channel);
        c.value = c.GetValueByID(0);
        break;
    }
    case CHANNEL_COLOR: {
        auto& c = static_cast<AnimColor&>(channel);
        c.value = c.GetValueByID(0).AsColorStruct();
        break;
    }
    case CHANNEL_BOOL: {
        auto& c = static_cast<AnimBool&>(channel);
        c.value = c.fVals[0];
        break;
    }
    case CHANNEL_STRING: {
        auto& c = static_cast<AnimString&>(channel);
        c.value = c.fVals[0];
        break;
    }
    default:
        break;
    }
    channel.fCurFrame = frame;
}

bool HasKeyAt(const AnimChannel& channel, int frame)
{
    // FindKey may return the id of a key at another frame, so the frame is compared as well. The
    // count is tested first because an empty channel has no fWhen entry to read.
    const int id = channel.FindKey(frame);
    return channel.fNumKeys > 0 && channel.fWhen[id] == frame;
}

// A group's physics switch at a document frame; for a negative frame, whether
// any key turns it on.
bool PhysicsSwitchOn(GroupLayer* group, int frame)
{
    if (frame < 0) {
        for (int id = 0; id < group->fEnablePhysics.fNumKeys; ++id)
            if (group->fEnablePhysics.fVals[id])
                return true;
        return false;
    }
    return group->fEnablePhysics.GetValue(group->DocToLayerFrame(frame));
}

}  // namespace

// Adds the offsets of the layer and its ancestors, up to but not including the nearest particle
// layer: an own offset of 5 and a group's 3 give 8. Inside an action the offset is 0. The sum is
// saturated at each step, which keeps the final cast to int in range.
int ZavoLayer::TotalTimingOffset() const
{
    if (!fCurrentAction.IsEmpty())
        return 0;
    long long offset = fTimingOffset;
    for (const GroupLayer* a = fParent; a && a->LayerType() != LT_PARTICLE; a = a->Parent())
        offset = Saturated(offset + a->fTimingOffset);
    return static_cast<int>(offset);
}

int ZavoLayer::LayerToDocFrame(int frame) const
{
    return Saturated(static_cast<long long>(frame) - TotalTimingOffset());
}

int ZavoLayer::DocToLayerFrame(int frame) const
{
    // Frame 0 stays 0 whatever the offset, so this is not a plain inverse of LayerToDocFrame: with
    // offset 8, frame 12 gives 20 but 0 gives 0. A layer whose action is not the document's
    // current one also stands at 0.
    if (frame == 0)
        return 0;
    if (fDoc && std::strcmp(fDoc->fCurrentDocAction.Buffer(), fCurrentAction.Buffer()) != 0)
        return 0;
    return Saturated(static_cast<long long>(frame) + TotalTimingOffset());
}

// At the document's frame 0 every layer shows its own frame 0, whatever its
// offsets: taking the offsets off that would give another document frame.
int ZavoLayer::EvaluatedDocFrame() const
{
    // With an offset of 8, the subtraction below would answer -8 for this case.
    if (fCurFrame == 0 && (!fDoc || fDoc->CurrentFrame() == 0))
        return 0;
    return LayerToDocFrame(fCurFrame);
}

void ZavoLayer::EvaluateChannel(AnimChannel& channel, int frame, bool playing, handleMuted muted)
{
    // fAnimatedState is -1 for not yet known, 0 for constant and 1 for changing. It is worked out
    // at the channel's first evaluation during playback and forgotten by an evaluation outside
    // playback, so edited keys are then judged afresh.
    if (!playing) {
        channel.fAnimatedState = -1;
        channel.SetCurFrame(frame, muted);
        return;
    }
    if (channel.fAnimatedState == -1)
        channel.fAnimatedState = IsConstant(channel, muted) ? 0 : 1;
    if (channel.fAnimatedState == 1)
        channel.SetCurFrame(frame, muted);
    else
        TakeFirstKey(channel, frame);
}

void ZavoLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    EvaluateCommonFrame(frame, keepValues, muted);
    RunLayerScript();
}

void ZavoLayer::EvaluateCommonFrame(int frame, bool keepValues, handleMuted muted)
{
    fCurFrame = DocToLayerFrame(frame);
    // Keeping the values also skips the physics steps, the respawn and the smart bone blending,
    // not just the channels.
    if (!keepValues)
        EvaluateCommonChannels(frame, muted);
}

void ZavoLayer::EvaluateCommonChannels(int frame, handleMuted muted)
{
    const int layerFrame = fCurFrame;
    const bool playing = fDoc && fDoc->fPlaying;
    for (AnimChannel* c : std::initializer_list<AnimChannel*>{
             &fTranslation, &fScale, &fRotationX, &fRotationY, &fRotationZ, &fFlipH, &fFlipV, &fShear, &fFollowing,
             &fPhysicsOptions.fMotorSpeed, &fPhysicsOptions.fForceVector, &fPhysicsNudge})
        EvaluateChannel(*c, layerFrame, playing, muted);
    // The nudge and motor channels stand in the first list because this step needs them: the motor
    // takes its speed from the cached value. At frame 0 no impulse is given.
    if (frame > 0)
        ApplyPhysicsNudgeAndMotor(layerFrame);
    for (AnimChannel* c : std::initializer_list<AnimChannel*>{
             &fVisibility, &fBlur, &fAlpha, &fAmbientOcclusionRadius, &fThreshold, &fNoise, &fPixelation,
             &fLayerShadow, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowExpansion, &fShadowColor,
             &fShadowNoiseAmp, &fShadowNoiseScale, &fShadowThreshold, &fLayerShading, &fShadingAngle,
             &fShadingOffset, &fShadingBlur, &fShadingContraction, &fShadingColor, &fShadingNoiseAmp,
             &fShadingNoiseScale, &fShadingThreshold, &fPerspectiveShadow, &fPerspectiveBlur, &fPerspectiveScale,
             &fPerspectiveShear, &fPerspectiveColor, &fPerspectiveThreshold, &fMotionBlur, &fMotionBlurSubframes,
             &fMotionBlurFrames, &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius,
             &fMotionBlurFramePercentage, &fMotionBlurExtendedFrames, &fLayerOutline, &fOutlineWidth,
             &fOutlineColor, &fLayerColorOn, &fLayerColor})
        EvaluateChannel(*c, layerFrame, playing, muted);
    // Validation may clear the physics bodies, so it comes before Respawn moves one. Smart bones
    // blend last, on top of the values the channels have just received.
    ValidatePhysics(frame);
    Respawn(frame);
    BlendSmartBonesAfterEvaluation(frame, playing);
}

void ZavoLayer::ApplyPhysicsNudgeAndMotor(int layerFrame)
{
    if (!fPhysicsBody)
        return;
    // The impulse is given only on a key's own frame, not between keys. Nudges no longer than
    // 0.001 are ignored, 1e-6 being the squared length; a nudge of (0.2, 0) gives an impulse of
    // (1, 0).
    if (HasKeyAt(fPhysicsNudge, layerFrame)) {
        const PF_Vector2 v = fPhysicsNudge.GetValue(layerFrame);
        if (v.x * v.x + v.y * v.y > 1e-6f)
            fPhysicsBody->ApplyLinearImpulse(PF_Vector2(kPhysicsScale * v.x, kPhysicsScale * v.y));
    }
    if (fPhysicsJoint && fPhysicsOptions.fEnableMotor)
        fPhysicsJoint->SetMotorSpeed(fPhysicsOptions.fMotorSpeed.value);
}

void ZavoLayer::Respawn(int frame)
{
    const int interval = fPhysicsOptions.fRespawnInterval;
    if (!fPhysicsBody || interval <= 0)
        return;
    const long long since = static_cast<long long>(frame) - fLastRespawnFrame;
    if (since < interval)
        return;
    // Every respawn puts the body back the same way, so one stands for all the
    // intervals that ended: a frame far ahead costs no more than the next one.
    fPhysicsBody->SetTransform(fBodyStartPosition, 0.0f);
    const PF_Vector2 v = fPhysicsOptions.fInitialVelocity;
    fPhysicsBody->SetLinearVelocity(PF_Vector2(kPhysicsScale * v.x, kPhysicsScale * v.y));
    fPhysicsBody->SetAngularVelocity(0.0f);
    fPhysicsBody->SetAwake(!fPhysicsOptions.fSleeping);
    // Moves on by whole intervals, which keeps the rhythm: with interval 24, last respawn 0 and
    // frame 60 it becomes 48, so the next one is due at 72 and not at 84.
    fLastRespawnFrame = static_cast<int>(fLastRespawnFrame + since / interval * interval);
}

void ZavoLayer::BlendSmartBonesAfterEvaluation(int frame, bool playing)
{
    // During playback a result of 0 is remembered and ends the blending until playback stops; 1 is
    // remembered too, but blends again at each evaluation. Other results leave the slot as it was.
    // Outside playback the slot goes back to -1, so each evaluation blends.
    int& slot = fSmartBoneBlendState[0];
    if (playing && slot == 0)
        return;
    if (!playing)
        slot = -1;
    const int result = BlendSmartBoneActions(frame, 6);
    if (playing && result != 0 && result != 1)
        return;
    slot = playing ? result : -1;
    if (result == 1 && IsGroupType())
        DepthSortAfterBlend();
}

void ZavoLayer::DepthSortAfterBlend()
{
    auto* group = static_cast<GroupLayer*>(this);
    const bool ordered = (LayerType() == LT_GROUP || LayerType() == LT_BONE) && group->fLayerOrderingEnabled &&
                         group->fLayerOrdering.CountKeys() > 0;
    if (group->fDepthSort || ordered)
        group->DepthSort(nullptr);
}

// A layer script may keep what it saw at earlier frames.
bool ZavoLayer::DependsOnEarlierFrames() const
{
    return !fLayerScriptPath.IsEmpty();
}

const GroupLayer* ZavoLayer::TimingAncestor(int* docFrame) const
{
    for (const GroupLayer* a = fParent; a; a = a->Parent())
        if (a->TimesItsChildren(docFrame))
            return a;
    return nullptr;
}

void ZavoLayer::SetCurFrameFromDoc(ZavoDoc* doc)
{
    int placedAt = 0;
    // Such a layer gets its frame from the ancestor that times it, so the document's frame must
    // not override it.
    if (TimingAncestor(&placedAt))
        return;
    const int layerFrame = DocToLayerFrame(doc->CurrentFrame());
    const bool bendsAlongCurve =
        LayerType() == LT_VECTOR && fFollowingLayer && fFollowingCurve && fFollowBending;
    const bool particleAtStart = layerFrame == 0 && LayerType() == LT_PARTICLE;
    // A layer already at the frame is skipped, with two exceptions: a vector layer bent along
    // another layer's curve, since that curve can change while this layer's frame does not, and a
    // particle layer at frame 0, which is set again each time.
    if (!bendsAlongCurve && fCurFrame == layerFrame && !particleAtStart)
        return;
    SetCurFrame(doc->CurrentFrame(), doc->fRenderMutedChannels, kMuteHonoured);
}

void ZavoLayer::ValidatePhysics(int frame)
{
    if (!fPhysicsBody)
        return;
    bool valid = false;
    // A group with its switch on and baked physics counts for itself. Other layers need an
    // ancestor with the switch on and no baking, reached through plain groups only: a bone layer
    // in between ends the search. Without either, or with physics disabled on the layer, the
    // bodies are cleared.
    if (LayerType() == LT_GROUP && PhysicsSwitchOn(static_cast<GroupLayer*>(this), frame) &&
        static_cast<GroupLayer*>(this)->UsingBakedPhysics()) {
        valid = fPhysicsOptions.fPhysicsEnabled;
    } else {
        for (GroupLayer* a = fParent; a; a = a->Parent()) {
            if (a->LayerType() != LT_GROUP)
                break;
            if (PhysicsSwitchOn(a, frame) && !a->UsingBakedPhysics()) {
                valid = fPhysicsOptions.fPhysicsEnabled;
                break;
            }
        }
    }
    if (!valid)
        ClearPhysicsBodies();
}

void ZavoLayer::DropFollowing()
{
    fFollowLayerID = -1;
    fFollowCurve = -1;
    fFollowingLayer = nullptr;
    fFollowingCurve = nullptr;
    fFollowing.Clear(0);
}

ZavoLayer::Following ZavoLayer::ResolveFollowing() const
{
    Following found;
    // The cached pointer counts only while the document still holds that layer. Otherwise the
    // layer is looked up, by UUID if there is one and else by id. Nothing is stored here;
    // UpdateFollowingCurve does that.
    ZavoLayer* layer = IsInDocument(fFollowingLayer) ? fFollowingLayer : nullptr;
    // While the document restores a state, layers may be missing: no look-up then.
    const bool lookUp = fDoc && !fDoc->fRestoringState;
    if (lookUp && !layer && (!fFollowLayerUUID.IsEmpty() || fFollowLayerID >= 0))
        layer = !fFollowLayerUUID.IsEmpty() ? fDoc->LayerByUUID(fFollowLayerUUID.Buffer())
                                            : fDoc->LayerByAbsoluteID(fFollowLayerID);
    if (layer == this) {
        found.broken = true;
        return found;
    }
    if (layer && fFollowCurve >= 0 && layer->LayerType() == LT_VECTOR) {
        const M_Mesh& mesh = static_cast<const MeshLayer*>(layer)->fMesh;
        if (fFollowCurve >= mesh.CountCurves()) {
            found.broken = true;
            return found;
        }
        found.curve = mesh.Curve(fFollowCurve);
    }
    found.layer = layer;
    return found;
}

void ZavoLayer::UpdateFollowingCurve()
{
    if (!fDoc || fDoc->fRestoringState)
        return;
    const Following found = ResolveFollowing();
    if (found.broken) {
        DropFollowing();
        return;
    }
    // Renders of the document call this at once on several threads: a
    // reference that still holds is left unwritten.
    if (fFollowingLayer != found.layer)
        fFollowingLayer = found.layer;
    if (fFollowingCurve != found.curve)
        fFollowingCurve = found.curve;
}

void ZavoLayer::DropFollowingLoop()
{
    // Each step adds a new layer to the set, so the walk ends even when layers follow each other
    // in a ring. If A follows B and B follows A, the walk from A meets A again and drops its
    // following. If B and C follow each other, the walk from A meets B twice and A keeps its own.
    std::unordered_set<const ZavoLayer*> seen{this};
    for (ZavoLayer* layer = ResolveFollowing().layer; layer; layer = layer->ResolveFollowing().layer) {
        if (seen.insert(layer).second)
            continue;
        // A loop further on leaves out this layer: one of its own layers breaks it.
        if (layer == this)
            DropFollowing();
        return;
    }
}

// Has to run for both ends of the span, once with start true and once with start false, before
// SetSubFrame can interpolate between the stored values.
void ZavoLayer::PrepSubFrameValues(bool start)
{
    ForEachChannel(nullptr, false, [&](AnimChannel* channel, const ZavoLayerChannel&, int) {
        fSubFrameValues.Store(channel, start);
    });
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            group->Layer(i)->PrepSubFrameValues(start);
    }
}

void ZavoLayer::SetSubFrame(float t)
{
    ForEachChannel(nullptr, false,
                   [&](AnimChannel* channel, const ZavoLayerChannel&, int) { fSubFrameValues.Interpolate(channel, t); });
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            group->Layer(i)->SetSubFrame(t);
    }
    // The values are kept because evaluating the channels again would replace those just
    // interpolated. The children have been placed by the recursion above before their group is.
    if (fDoc)
        SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
}
