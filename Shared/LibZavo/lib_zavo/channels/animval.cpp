/*
 * Holds a float that changes over time as keys, works out its value for a frame, and rescales
 * stored blur amounts and line widths between two document scales. Keying and evaluation are
 * passed to ChannelOps, with the noise terms supplied here. Actions are AnimVal channels too, so
 * the interpolation switch and the rescalings recurse through them before or after treating the
 * channel's own data. The width conversions set the current frame again afterwards, while the blur
 * conversions change only the stored keys.
 */
#include "animval.h"

#include "channelops_p.h"
#include "channeltextio.h"
#include "zavoconsole.h"
#include "pf_iostream.h"
#include "pf_math.h"

#include <cmath>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animval.cpp";

namespace {

// Blur amounts are compared on the scale of the older documents' slider.
constexpr float kBlurScale = 486.0f;
constexpr int kBlurPieces = 6;
// The three tables are read by the same index and must stay aligned. Each new breakpoint is the
// old one times its factor, such as 8 * 0.25 = 2, so the two conversions undo each other at the
// breakpoints; between them each direction interpolates on its own and they need not cancel.
const float kOldBlurAt[kBlurPieces + 1] = {0.0f, 4.0f, 8.0f, 16.0f, 64.0f, 128.0f, 256.0f};
const float kNewBlurAt[kBlurPieces + 1] = {0.0f, 0.8f, 2.0f, 4.0f, 16.0f, 32.0f, 64.0f};
const float kBlurFactor[kBlurPieces + 1] = {1.0f, 0.2f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};

// The factor at b of the piecewise-linear map over the breakpoints `at`.
float BlurFactor(const float* at, float b)
{
    // The search stops at the last piece, which keeps i + 1 inside the tables even for a large b.
    // A negative b stays in the first piece and is extrapolated from it.
    int i = 0;
    while (i < kBlurPieces - 1 && b >= at[i + 1])
        ++i;
    // On the old scale b = 6 falls between 4 and 8, so the factor is 0.2 + 0.05 * 2 / 4 = 0.225.
    return kBlurFactor[i] + (kBlurFactor[i + 1] - kBlurFactor[i]) * (b - at[i]) / (at[i + 1] - at[i]);
}

}  // namespace

AnimVal::AnimVal() : value(0.0f), fVals(&fFirstVal), fInterpEnabled(true)
{
    // fVals must already point at the inline slot when this stores the first key.
    SetValue(0, 0.0f);
}

AnimVal::AnimVal(const AnimVal& other)
    : AnimChannel(other), value(0.0f), fVals(&fFirstVal), fInterpEnabled(other.fInterpEnabled)
{
    ChannelOps::CopyValues(*this, other);
}

AnimVal& AnimVal::operator=(const AnimVal& other)
{
    if (&other == this)
        return *this;
    // A copy of one of its own actions: that action goes with the old contents.
    if (HoldsAction(other))
        return *this = AnimVal(other);
    CopySelf(other);
    ChannelOps::CopyValues(*this, other);
    // The copy constructor sets this flag in its initialiser list, so the two ways of copying have
    // to be kept in step.
    fInterpEnabled = other.fInterpEnabled;
    return *this;
}

AnimVal::~AnimVal()
{
    fScriptMark.Release(this, sizeof(*this));
    ChannelOps::ReleaseValues(*this);
}

AnimChannel* AnimVal::Clone() const
{
    return new AnimVal(*this);
}

AnimChannel* AnimVal::MakeFresh() const
{
    return new AnimVal();
}

void AnimVal::PrepareAction(AnimChannel* action)
{
    // A channel of indices needs its actions to hold values between keys as well, so the action
    // takes over this channel's setting, along with any actions inside it.
    static_cast<AnimVal*>(action)->EnableInterpolation(fInterpEnabled);
}

// --- Evaluation and keying ---

float AnimVal::GetValue(int frame)
{
    if (fActiveAction)
        return static_cast<AnimVal*>(fActiveAction)->GetValue(frame);
    return ChannelOps::EvaluateKeys(*this, frame);
}

void AnimVal::SetValue(int frame, float v)
{
    if (ChannelOps::SetValueLead(*this, frame, v))
        ChannelOps::StoreKeyValue(*this, frame, v);
}

float AnimVal::GetValueByID(int id)
{
    return ChannelOps::ValueByID(*this, id, "AnimVal");
}

void AnimVal::SetValueByID(int id, float v)
{
    ChannelOps::StoreValueByID(*this, id, v, "AnimVal");
}

float AnimVal::NoiseDepth(float divisor) const
{
    // The depth depends on the last key's value and the number of keys, so adding a key or editing
    // the last one changes the noise at other frames too. At least one key must exist. With 3
    // keys, the last at 2, this gives 13, and a divisor of 4 turns it into 3.25.
    float z = 5.0f * fVals[fNumKeys - 1] + static_cast<float>(fNumKeys % 65536);
    // A divisor near zero is skipped, which leaves the depth undivided and finite.
    if (std::fabs(divisor) > 1e-6f)
        z /= divisor;
    return z;
}

float AnimVal::AddNoise(float v, float t, const InterpSetting& s)
{
    // The value without noise serves as both the second coordinate and the divisor of the depth,
    // so equal times give different noise for different values.
    return v + PF_Math::Noise(PF_Vector3(t, v, NoiseDepth(v)), s.val1, s.val2);
}

float AnimVal::AddNoiseBetween(float b, float t, const InterpSetting& s)
{
    return b + PF_Math::Noise(PF_Vector3(t, b, NoiseDepth(b)), s.val1, s.val2);
}

void AnimVal::SetCurFrame(int frame, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, muted);
}

void AnimVal::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, reuse, muted);
}

void AnimVal::StoreValue()
{
    SetValue(fCurFrame, value);
}

void AnimVal::AddKey(int frame)
{
    ChannelOps::AddKey(*this, frame);
}

void AnimVal::Reset(int frame)
{
    ChannelOps::ResetKey(*this, frame);
}

void AnimVal::InsertPose(const char* name, int frame)
{
    ChannelOps::InsertPose(*this, name, frame);
}

void AnimVal::AddPose(const char* name, int frame, float weight)
{
    // The action's value is added on top of the base, not blended towards: base 10, action value 4
    // and weight 0.5 give 12.
    ChannelOps::AddPose(*this, name, frame, [weight](float base, float add) { return base + weight * add; });
}

void AnimVal::EnableInterpolation(bool on)
{
    fInterpEnabled = on;
    for (int i = 0; i < CountActions(); ++i)
        static_cast<AnimVal*>(ActionAt(i))->EnableInterpolation(on);
}

// --- Rescaling ---

template <typename Map>
void AnimVal::MapValues(Map map)
{
    // Actions get the same map as the channel, so a first value that matched in both still matches
    // afterwards and needs no mirroring.
    for (int i = 0; i < CountActions(); ++i)
        static_cast<AnimVal*>(ActionAt(i))->MapValues(map);
    for (int i = 0; i < fNumKeys; ++i)
        fVals[i] = map(fVals[i]);
}

void AnimVal::ConvertOldBlurToNew()
{
    MapValues([](float v) {
        // The scaled amount only selects the factor; the factor is then applied to v itself, so
        // the result stays in the stored unit.
        const float b = kBlurScale * v;
        if (b >= kOldBlurAt[kBlurPieces])
            return v * kBlurFactor[kBlurPieces];
        return v * BlurFactor(kOldBlurAt, b);
    });
}

void AnimVal::ConvertNewBlurToOld()
{
    MapValues([](float v) {
        const float b = kBlurScale * v;
        if (b >= kNewBlurAt[kBlurPieces])
            return v / kBlurFactor[kBlurPieces];
        return v / BlurFactor(kNewBlurAt, b);
    });
}

void AnimVal::ConvertOldWidthToNew(float scale)
{
    // Any negative width becomes 1, and the rest are divided by scale, which must not be zero:
    // with scale 4, a width of 8 becomes 2.
    MapValues([scale](float v) { return v < 0.0f ? 1.0f : v / scale; });
    SetCurFrame(fCurFrame, kMuteHonoured);
}

void AnimVal::ConvertNewWidthToOld(float scale)
{
    for (int i = 0; i < CountActions(); ++i)
        static_cast<AnimVal*>(ActionAt(i))->ConvertNewWidthToOld(scale);
    // A lone key of 1 turns back into -1, the negative form that ConvertOldWidthToNew reads as 1.
    // With more keys, a 1 is multiplied like the others, so at scale 4 the keys 1 and 2 become 4
    // and 8.
    if (fNumKeys == 1 && std::fabs(fVals[0] - 1.0f) <= 1e-6f) {
        fVals[0] = -1.0f;
    } else {
        for (int i = 0; i < fNumKeys; ++i)
            fVals[i] *= scale;
    }
    // An action's lone key and the channel's first key may take different rules.
    MirrorFirstValueIntoActions();
    // This comes after the mirroring so that the current frame is evaluated from the final keys of
    // both channel and actions.
    SetCurFrame(fCurFrame, kMuteHonoured);
}

// --- Slots and encodings ---

void AnimVal::ResizeValueSlots(int capacity)
{
    ChannelOps::ResizeValues(*this, capacity);
}

void AnimVal::RemoveValueSlot(int id)
{
    ChannelOps::RemoveValue(*this, id);
}

void AnimVal::SwapValueSlots(int a, int b)
{
    ChannelOps::SwapValues(*this, a, b);
}

void AnimVal::MirrorFirstValueIntoActions()
{
    ChannelOps::MirrorFirstValue(*this);
}

void AnimVal::RefreshValueUnmuted()
{
    // Going through GetValue means an active action supplies the current value here as well.
    value = GetValue(fCurFrame);
}

bool AnimVal::Load(PF_IoStream* stream, bool, bool actionsOnly)
{
    return LoadLegacyBlock(stream, actionsOnly);
}

void AnimVal::Save(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    SaveLegacyBlock(stream, withActions, actionsOnly);
}

bool AnimVal::ReadValueTokens(PF_IoStream* stream, int id)
{
    return ChannelTextIo::ReadFloat(stream, &fVals[id]) || CHANNEL_READ_ERROR(stream);
}

void AnimVal::WriteValueTokens(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteFloat(stream, fVals[id]);
}

void AnimVal::ExportHTML5(PF_IoStream* stream, PF_Message&)
{
    ExportHTML5Literal(stream, "AnimVal");
}

void AnimVal::WriteHTML5Value(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteFloat(stream, fVals[id]);
}
