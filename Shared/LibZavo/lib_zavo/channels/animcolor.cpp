/*
 * Holds a colour that changes over time as float keys and works out the colour for a frame, with
 * the current one cached as bytes in `value`. Keying, evaluation, poses and slot handling are
 * passed to ChannelOps, while the component helpers and the noise here supply what is particular
 * to colours. GetValue lets an active action answer in place of the channel's own keys. Byte
 * colours enter through FromBytes, so a trip through `value` reduces a colour to steps of 1/255.
 */
#include "animcolor.h"

#include "channelops_p.h"
#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_math.h"
#include "zavoconsole.h"

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animcolor.cpp";

namespace {

// Third noise coordinate of r, g and b; alpha gets no noise.
const float kNoiseDepth[3] = {0.0f, 6.3456f, -3.2345f};

}  // namespace

AnimColor::AnimColor() : value{0, 0, 0, 255}, fVals(&fFirstVal)
{
    // The inline slot starts out white (NewSlotValue), and this first key makes it opaque black.
    // The call belongs in the body, where fVals already points at the initialised slot.
    SetValue(0, EmptyValue());
}

// fVals starts at this object's own inline slot, not at other's storage, because each channel
// releases its own slots when destroyed.
AnimColor::AnimColor(const AnimColor& other) : AnimChannel(other), value{0, 0, 0, 255}, fVals(&fFirstVal)
{
    ChannelOps::CopyValues(*this, other);
}

AnimColor& AnimColor::operator=(const AnimColor& other)
{
    if (&other == this)
        return *this;
    // A copy of one of its own actions: that action goes with the old contents.
    if (HoldsAction(other))
        return *this = AnimColor(other);
    CopySelf(other);
    ChannelOps::CopyValues(*this, other);
    return *this;
}

AnimColor::~AnimColor()
{
    fScriptMark.Release(this, sizeof(*this));
    ChannelOps::ReleaseValues(*this);
}

AnimChannel* AnimColor::Clone() const
{
    return new AnimColor(*this);
}

AnimChannel* AnimColor::MakeFresh() const
{
    return new AnimColor();
}

PF_ColorVector AnimColor::FromBytes(rgb_color c)
{
    // The float divisor matters: 51 gives 0.2 and 255 gives 1.0, where an integer division would
    // give 0 for every byte below 255.
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

float AnimColor::Component(const PF_ColorVector& v, int c)
{
    // Indexes 0, 1 and 2 are r, g and b, and any other index means alpha. SetComponent must keep
    // the same mapping, since callers read and write a component by one index.
    switch (c) {
    case 0:
        return v.r;
    case 1:
        return v.g;
    case 2:
        return v.b;
    default:
        return v.a;
    }
}

void AnimColor::SetComponent(PF_ColorVector& v, int c, float x)
{
    switch (c) {
    case 0:
        v.r = x;
        break;
    case 1:
        v.g = x;
        break;
    case 2:
        v.b = x;
        break;
    default:
        v.a = x;
        break;
    }
}

PF_ColorVector AnimColor::AddNoise(const PF_ColorVector& v, float t, const InterpSetting& s) const
{
    // Starting from a copy carries alpha through unchanged, as the loop stops after b.
    PF_ColorVector r = v;
    for (int c = 0; c < 3; ++c) {
        const float b = Component(v, c);
        // The noise is sampled at the time, the component's own value and a fixed depth. A grey of
        // 0.5 is thus sampled at depths 0, 6.3456 and -3.2345, which lets its components drift
        // apart instead of only changing brightness. The sum is not limited to 0..1 here.
        SetComponent(r, c, b + PF_Math::Noise(PF_Vector3(t, b, kNoiseDepth[c]), s.val1, s.val2));
    }
    return r;
}

PF_ColorVector AnimColor::GetValue(int frame)
{
    // The action may have an active action of its own, so the call recurses until a channel
    // without one evaluates its keys.
    if (fActiveAction)
        return static_cast<AnimColor*>(fActiveAction)->GetValue(frame);
    return ChannelOps::EvaluateKeys(*this, frame);
}

void AnimColor::SetValue(int frame, PF_ColorVector c)
{
    if (ChannelOps::SetValueLead(*this, frame, c))
        ChannelOps::StoreKeyValue(*this, frame, c);
}

void AnimColor::SetValue(int frame, rgb_color c)
{
    SetValue(frame, FromBytes(c));
}

PF_ColorVector AnimColor::GetValueByID(int id)
{
    return ChannelOps::ValueByID(*this, id, "AnimColor");
}

void AnimColor::SetValueByID(int id, PF_ColorVector c)
{
    ChannelOps::StoreValueByID(*this, id, c, "AnimColor");
}

void AnimColor::SetValueByID(int id, rgb_color c)
{
    SetValueByID(id, FromBytes(c));
}

void AnimColor::SetCurFrame(int frame, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, muted);
}

void AnimColor::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, reuse, muted);
}

void AnimColor::StoreValue()
{
    // The key is made from the byte cache, so finer float detail is lost: 0.25 is cached as 64 and
    // keyed as 64/255, about 0.251.
    SetValue(fCurFrame, FromBytes(value));
}

void AnimColor::AddKey(int frame)
{
    ChannelOps::AddKey(*this, frame);
}

void AnimColor::Reset(int frame)
{
    ChannelOps::ResetKey(*this, frame);
}

void AnimColor::InsertPose(const char* name, int frame)
{
    ChannelOps::InsertPose(*this, name, frame);
}

void AnimColor::AddPose(const char* name, int frame, float weight)
{
    ChannelOps::AddPose(*this, name, frame, [weight](const PF_ColorVector& base, const PF_ColorVector& add) {
        // All four components are filled in, alpha included. With weight 0.5, a base of 0.2 and an
        // action value of 0.4 give 0.4; nothing limits the sum to 1 here.
        PF_ColorVector r;
        for (int c = 0; c < kComponents; ++c)
            SetComponent(r, c, Component(base, c) + weight * Component(add, c));
        return r;
    });
}

void AnimColor::ResizeValueSlots(int capacity)
{
    ChannelOps::ResizeValues(*this, capacity);
}

void AnimColor::RemoveValueSlot(int id)
{
    ChannelOps::RemoveValue(*this, id);
}

void AnimColor::SwapValueSlots(int a, int b)
{
    ChannelOps::SwapValues(*this, a, b);
}

void AnimColor::MirrorFirstValueIntoActions()
{
    ChannelOps::MirrorFirstValue(*this);
}

void AnimColor::RefreshValueUnmuted()
{
    value = GetValue(fCurFrame).AsColorStruct();
}

bool AnimColor::Load(PF_IoStream* stream, bool, bool actionsOnly)
{
    return LoadLegacyBlock(stream, actionsOnly);
}

void AnimColor::Save(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    SaveLegacyBlock(stream, withActions, actionsOnly);
}

bool AnimColor::ReadValueTokens(PF_IoStream* stream, int id)
{
    // The floats are read straight into the slot in the order r, g, b, a, and the first failure
    // stops the chain, leaving the components already read in place. WriteValueTokens must keep
    // this order.
    PF_ColorVector& c = fVals[id];
    return (ChannelTextIo::ReadFloat(stream, &c.r) && ChannelTextIo::ReadFloat(stream, &c.g) &&
            ChannelTextIo::ReadFloat(stream, &c.b) && ChannelTextIo::ReadFloat(stream, &c.a)) ||
           CHANNEL_READ_ERROR(stream);
}

void AnimColor::WriteValueTokens(PF_IoStream* stream, int id)
{
    const PF_ColorVector& c = fVals[id];
    for (int i = 0; i < kComponents; ++i) {
        // The space goes between components only, so none follows alpha.
        if (i > 0)
            ChannelTextIo::WriteText(stream, " ");
        ChannelTextIo::WriteFloat(stream, Component(c, i));
    }
}
