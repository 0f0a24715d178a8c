#include "animstring.h"

#include "channelops_p.h"
#include "channeltextio.h"
#include "pf_iostream.h"

#include <algorithm>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animstring.cpp";

namespace {

// How far past the last key GetInterp looks for the end of a pose's text.
constexpr int kPoseScanFrames = 200;
// How far either way of its frame the run of a pose playing an action is
// looked for between keys, which may lie any number of frames apart: the scan
// stays within milliseconds, and the blend through a longer run would move by
// under a millionth a frame.
constexpr long long kLongestPoseScan = 1000000;

}  // namespace

AnimString::AnimString() : fVals(&fFirstVal)
{
    SetValue(0, "");
}

AnimString::AnimString(const AnimString& other) : AnimChannel(other), fVals(&fFirstVal)
{
    ChannelOps::CopyValues(*this, other);
}

AnimString& AnimString::operator=(const AnimString& other)
{
    if (&other == this)
        return *this;
    // A copy of one of its own actions: that action goes with the old contents.
    if (HoldsAction(other))
        return *this = AnimString(other);
    CopySelf(other);
    ChannelOps::CopyValues(*this, other);
    return *this;
}

AnimString::~AnimString()
{
    fScriptMark.Release(this, sizeof(*this));
    ChannelOps::ReleaseValues(*this);
}

AnimChannel* AnimString::Clone() const
{
    return new AnimString(*this);
}

AnimChannel* AnimString::MakeFresh() const
{
    return new AnimString();
}

const char* AnimString::GetValue(int frame)
{
    const PF_String* text = ChannelOps::DiscreteValue(*this, frame, fVals[0]);
    return text ? text->Buffer() : "";
}

void AnimString::SetValue(int frame, const char* text)
{
    const PF_String copy(text ? text : "");
    if (ChannelOps::SetValueLead(*this, frame, copy))
        ChannelOps::StoreKeyValue(*this, frame, copy);
}

void AnimString::GetInterp(int frame, PF_String& from, PF_String& to, float& frac)
{
    AnimString* e = static_cast<AnimString*>(EditedChannel());
    from = "";
    to = "";
    frac = 0.0f;
    const int n = e->fNumKeys;
    if (n <= 0)
        return;
    const int k = e->FindKey(frame);
    const InterpSetting& s = e->fInterp[k];
    if (e->fWhen[k] == frame) {
        from = e->GetValue(frame);
        to = from;
        return;
    }
    if (s.interpMode == INTERP_POSE) {
        e->PoseRun(frame, k, from, to, frac);
        return;
    }
    if (s.interpMode == INTERP_CYCLE) {
        const int keyFrame = e->fWhen[k];
        const int v = e->VirtualTime(e->IntervalTime(frame, keyFrame, s), keyFrame, s.CycleStart(keyFrame));
        const int o = e->FindKey(v);
        const int next = o + 1 < n ? o + 1 : o;
        from = e->GetValue(e->fWhen[o]);
        to = e->GetValue(e->fWhen[next]);
        const long long span = static_cast<long long>(e->fWhen[next]) - e->fWhen[o];
        const long long offset = static_cast<long long>(v) - e->fWhen[o];
        frac = span == 0 ? 1.0f : static_cast<float>(offset) / static_cast<float>(span);
        return;
    }
    if (frame < e->fWhen[n - 1]) {
        from = e->fVals[k];
        to = e->GetValue(e->fWhen[k + 1]);
        if (s.interpMode == INTERP_STEP)
            return;
        const int keyFrame = e->fWhen[k];
        const int nextFrame = e->fWhen[k + 1];
        if (s.hold < 1 && s.interval < 2) {
            // Keys may lie at the two ends of the int range.
            const long long offset = static_cast<long long>(frame) - keyFrame;
            frac = static_cast<float>(offset) / static_cast<float>(static_cast<long long>(nextFrame) - keyFrame);
            return;
        }
        const long long start = static_cast<long long>(keyFrame) + s.hold;
        if (start >= nextFrame)
            return;  // held up to the next key
        const int sampled = e->IntervalTime(frame, ChannelOps::Saturate(start), s);
        frac = static_cast<float>(sampled - start) / static_cast<float>(nextFrame - start);
        frac = std::clamp(frac, 0.0f, 1.0f);
        return;
    }
    from = e->fVals[n - 1];
    to = from;
}

// The run of frames around `frame` that show the pose's current text, and the
// first frame after it.
void AnimString::PoseRun(int frame, int k, PF_String& from, PF_String& to, float& frac)
{
    // A pose key that plays no action shows its own text up to the next key,
    // however far away that is.
    if (k + 1 < fNumKeys && !ChannelOps::Active(*this) &&
        !ChannelOps::ValidAction(*this, InterpSetting::Nearest(fInterp[k].val1))) {
        from = GetValue(fWhen[k]);
        to = GetValue(fWhen[k + 1]);
        frac = static_cast<float>(static_cast<long long>(frame) - fWhen[k]) /
               static_cast<float>(static_cast<long long>(fWhen[k + 1]) - fWhen[k]);
        return;
    }
    const PF_String current(GetValue(frame));
    int start = frame;
    const long long earliest = std::max<long long>(fWhen[k], frame - kLongestPoseScan);
    while (start > earliest && !HasKey(start)) {
        if (current != GetValue(start - 1))
            break;
        --start;
    }
    const PF_String startText(GetValue(start));
    const long long limit = frame < fWhen[fNumKeys - 1]
                                ? std::min<long long>(fWhen[fNumKeys - 1], frame + kLongestPoseScan)
                                : static_cast<long long>(frame) + kPoseScanFrames;
    long long end = static_cast<long long>(frame) + 1;
    while (end <= limit && !HasKey(static_cast<int>(end)) && startText == GetValue(static_cast<int>(end)))
        ++end;
    const int endFrame = ChannelOps::Saturate(end);
    from = startText;
    to = GetValue(endFrame);
    frac = static_cast<float>(static_cast<long long>(frame) - start) / static_cast<float>(end - start);
}

void AnimString::SetCurFrame(int frame, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, muted);
}

void AnimString::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, reuse, muted);
}

void AnimString::StoreValue()
{
    const PF_String text(value);
    SetValue(fCurFrame, text.Buffer());
}

void AnimString::AddKey(int frame)
{
    ChannelOps::AddKey(*this, frame);
}

void AnimString::Reset(int frame)
{
    ChannelOps::ResetKey(*this, frame);
}

void AnimString::InsertPose(const char* name, int frame)
{
    ChannelOps::InsertPose(*this, name, frame);
}

// Texts cannot be weighted: any audible weight copies the action's texts.
void AnimString::AddPose(const char* name, int frame, float weight)
{
    if (weight < 1e-6f)
        return;
    ChannelOps::AddPose(*this, name, frame, [](const PF_String&, const PF_String& add) { return add; });
}

void AnimString::ResizeValueSlots(int capacity)
{
    ChannelOps::ResizeValues(*this, capacity);
}

void AnimString::RemoveValueSlot(int id)
{
    ChannelOps::RemoveValue(*this, id);
}

void AnimString::SwapValueSlots(int a, int b)
{
    ChannelOps::SwapValues(*this, a, b);
}

void AnimString::MirrorFirstValueIntoActions()
{
    ChannelOps::MirrorFirstValue(*this);
}

void AnimString::RefreshValueUnmuted()
{
    const char* text = GetValue(fCurFrame);
    value = text ? text : "";
}

bool AnimString::Load(PF_IoStream* stream, bool, bool actionsOnly)
{
    return LoadLegacyBlock(stream, actionsOnly);
}

void AnimString::Save(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    SaveLegacyBlock(stream, withActions, actionsOnly);
}

bool AnimString::ReadValueTokens(PF_IoStream* stream, int id)
{
    return stream->ReadQuoteString(&fVals[id]) || CHANNEL_READ_ERROR(stream);
}

void AnimString::WriteValueTokens(PF_IoStream* stream, int id)
{
    stream->WriteQuoteString(fVals[id].Buffer());
}

void AnimString::ExportHTML5(PF_IoStream* stream, PF_Message&)
{
    ExportHTML5Literal(stream, "AnimString");
}

void AnimString::WriteHTML5Value(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteJSQuoteString(stream, fVals[id].Buffer());
}

const char* AnimString::GetValueByID(int id)
{
    const auto* e = static_cast<const AnimString*>(EditedChannel());
    if (id < 0 || id >= e->fNumKeys) {
        ReportOutOfRange("AnimString", "GetValueByID");
        return nullptr;
    }
    return e->fVals[id].Buffer();
}

void AnimString::SetValueByID(int id, const char* text)
{
    ChannelOps::StoreValueByID(*this, id, PF_String(text ? text : ""), "AnimString");
}
