/*
 * Gives three-component values their evaluation, keying and storage through the shared ChannelOps
 * and SplitOps templates. The current value is a cache: SetCurFrame fills it from an active
 * action, the three dimensions or the keys, and StoreValue turns it into a key. The value slots
 * run parallel to the base class's key arrays, so resizing, removing and swapping must be done to
 * both in step. The text form is written from those slots, which is why Save syncs split
 * dimensions first.
 */
#include "animvec3.h"

#include "channelops_p.h"
#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_math.h"
#include "zavoconsole.h"

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animvec3.cpp";

namespace {

// Third noise coordinate of each component, so the components move apart.
const float kNoiseDepth[3] = {0.0f, 6.3456f, -3.2345f};

}  // namespace

AnimVec3::AnimVec3()
    : value(), fVals(&fFirstVal), fSplit(false), fDimX(nullptr), fDimY(nullptr), fDimZ(nullptr)
{
    SetValue(0, PF_Vector3());
}

AnimVec3::AnimVec3(const AnimVec3& other)
    : AnimChannel(other),
      value(),
      fVals(&fFirstVal),
      fSplit(false),
      fDimX(nullptr),
      fDimY(nullptr),
      fDimZ(nullptr)
{
    ChannelOps::CopyValues(*this, other);
    SplitOps::CopySplit(*this, other);
}

AnimVec3& AnimVec3::operator=(const AnimVec3& other)
{
    if (&other == this)
        return *this;
    // A copy of one of its own actions: that action goes with the old contents.
    if (HoldsAction(other))
        return *this = AnimVec3(other);
    // The base part goes first, because CopyValues sizes the value array from this channel's own
    // fNumKeys and fMaxKeys.
    CopySelf(other);
    ChannelOps::CopyValues(*this, other);
    SplitOps::CopySplit(*this, other);
    return *this;
}

AnimVec3::~AnimVec3()
{
    fScriptMark.Release(this, sizeof(*this));
    DeleteDimensions();
    ChannelOps::ReleaseValues(*this);
}

void AnimVec3::DeleteDimensions()
{
    delete fDimX;
    delete fDimY;
    delete fDimZ;
    fDimX = fDimY = fDimZ = nullptr;
}

AnimChannel* AnimVec3::Clone() const
{
    return new AnimVec3(*this);
}

AnimChannel* AnimVec3::MakeFresh() const
{
    return new AnimVec3();
}

PF_Vector3 AnimVec3::GetValue(int frame)
{
    return SplitOps::GetValue(*this, frame);
}

void AnimVec3::SetValue(int frame, PF_Vector3 v)
{
    // While split and without an active action, dimensions now showing 1, 2 and 3 that are given
    // (1.0005, 2, 4) at frame 8 key only z: x differs by less than 0.001 and y not at all.
    SplitOps::SetValue(*this, frame, v);
}

PF_Vector3 AnimVec3::GetValueByID(int id)
{
    return ChannelOps::ValueByID(*this, id, "AnimVec3");
}

void AnimVec3::SetValueByID(int id, PF_Vector3 v)
{
    // Id 0 is written to this channel even while an action is active, then copied to its actions.
    // Other ids go to the edited channel, and the cached value stays as it was.
    ChannelOps::StoreValueByID(*this, id, v, "AnimVec3");
}

PF_Vector3 AnimVec3::AddNoise(const PF_Vector3& v, float t, const InterpSetting& s) const
{
    PF_Vector3 r = v;
    for (int c = 0; c < kComponents; ++c) {
        const float b = Component(v, c);
        SetComponent(r, c, b + PF_Math::Noise(PF_Vector3(t, b, kNoiseDepth[c]), s.val1, s.val2));
    }
    return r;
}

int AnimVec3::Duration()
{
    return SplitOps::Duration(*this);
}

void AnimVec3::SetCurFrame(int frame, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, muted);
}

void AnimVec3::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    // With reuse, the first call decides whether the channel is constant, for instance a single
    // key that is neither noisy nor a pose, and later calls then copy the first key unevaluated. A
    // call without reuse clears that decision.
    ChannelOps::SetCurFrame(*this, frame, reuse, muted);
}

void AnimVec3::StoreValue()
{
    SetValue(fCurFrame, value);
}

void AnimVec3::AddKey(int frame)
{
    // On the current frame, unless it is 0, this keys the cached value, so a change made to it but
    // not yet stored is kept. Other frames key what GetValue returns.
    ChannelOps::AddKey(*this, frame);
}

void AnimVec3::Reset(int frame)
{
    ChannelOps::ResetKey(*this, frame);
}

void AnimVec3::InsertPoseByReference(const char* name, int frame)
{
    SplitOps::LeadIntoPose(*this, name, frame);
    AnimChannel::InsertPoseByReference(name, frame);
}

void AnimVec3::InsertPose(const char* name, int frame)
{
    // An action key at frame 5, inserted at frame 20, lands on 20 + 5 - 1 = 24. Old keys strictly
    // inside the covered stretch are deleted first.
    ChannelOps::InsertPose(*this, name, frame);
}

void AnimVec3::AddPose(const char* name, int frame, float weight)
{
    ChannelOps::AddPose(*this, name, frame,
                        [weight](const PF_Vector3& base, const PF_Vector3& add) { return base + add * weight; });
}

// --- Split dimensions ---

void AnimVec3::SplitDimensions(bool split)
{
    SplitOps::Split(*this, split);
}

void AnimVec3::SyncSplitDimensionsBack()
{
    // With x keyed at 0 and 10, y at 0 and 20 and z at 0, the own keys become 0, 10 and 20. The
    // channel stays split afterwards.
    SplitOps::SyncBack(*this);
}

bool AnimVec3::AreDimensionsSplit()
{
    return static_cast<AnimVec3*>(EditedChannel())->fSplit;
}

AnimVal* AnimVec3::DimensionChannel(int d)
{
    return SplitOps::DimensionChannel(*this, d);
}

int AnimVec3::SplitCount() const
{
    return fSplit && fDimX && fDimY && fDimZ ? kComponents : 0;
}

AnimVal* AnimVec3::OwnDimension(int d) const
{
    return d == 0 ? fDimX : (d == 1 ? fDimY : (d == 2 ? fDimZ : nullptr));
}

// --- Slots and encodings ---

void AnimVec3::ResizeValueSlots(int capacity)
{
    ChannelOps::ResizeValues(*this, capacity);
}

void AnimVec3::RemoveValueSlot(int id)
{
    ChannelOps::RemoveValue(*this, id);
}

void AnimVec3::SwapValueSlots(int a, int b)
{
    ChannelOps::SwapValues(*this, a, b);
}

void AnimVec3::MirrorFirstValueIntoActions()
{
    ChannelOps::MirrorFirstValue(*this);
}

void AnimVec3::RefreshValueUnmuted()
{
    // Evaluates without testing fMuted, so a muted channel shows its motion here too.
    value = GetValue(fCurFrame);
}

bool AnimVec3::Load(PF_IoStream* stream, bool, bool actionsOnly)
{
    return LoadLegacyBlock(stream, actionsOnly);
}

void AnimVec3::Save(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    SyncSplitDimensionsBack();
    SaveLegacyBlock(stream, withActions, actionsOnly);
}

bool AnimVec3::ReadValueTokens(PF_IoStream* stream, int id)
{
    PF_Vector3& v = fVals[id];
    return (ChannelTextIo::ReadFloat(stream, &v.x) && ChannelTextIo::ReadFloat(stream, &v.y) &&
            ChannelTextIo::ReadFloat(stream, &v.z)) ||
           CHANNEL_READ_ERROR(stream);
}

void AnimVec3::WriteValueTokens(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteFloat(stream, fVals[id].x);
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteFloat(stream, fVals[id].y);
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteFloat(stream, fVals[id].z);
}

void AnimVec3::ExportHTML5(PF_IoStream* stream, PF_Message&)
{
    ExportHTML5Literal(stream, "AnimVec3");
}

void AnimVec3::WriteHTML5Value(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteText(stream, "{\"x\":");
    ChannelTextIo::WriteFloat(stream, fVals[id].x);
    ChannelTextIo::WriteText(stream, ",\"y\":");
    ChannelTextIo::WriteFloat(stream, fVals[id].y);
    ChannelTextIo::WriteText(stream, ",\"z\":");
    ChannelTextIo::WriteFloat(stream, fVals[id].z);
    ChannelTextIo::WriteText(stream, "}");
}
