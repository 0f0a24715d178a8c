/*
 * Binds the shared key algorithms of ChannelOps and SplitOps to two-component values, leaving
 * mainly copying, ownership and text forms to be written out here. A read goes to the active
 * action if there is one, then to the split dimensions, then to the channel's own keys. Writes
 * take the same route, except that frame 0 also reaches the own keys. While split, those keys can
 * lag behind the dimensions until SyncSplitDimensionsBack rebuilds them.
 */
#include "animvec2.h"

#include "channelops_p.h"
#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_math.h"
#include "zavoconsole.h"

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animvec2.cpp";

namespace {

// Third noise coordinate of each component, so the components move apart.
const float kNoiseDepth[2] = {6.3456f, -3.2345f};

}  // namespace

AnimVec2::AnimVec2() : value(), fVals(&fFirstVal), fSplit(false), fDimX(nullptr), fDimY(nullptr)
{
    SetValue(0, PF_Vector2());
}

AnimVec2::AnimVec2(const AnimVec2& other)
    : AnimChannel(other), value(), fVals(&fFirstVal), fSplit(false), fDimX(nullptr), fDimY(nullptr)
{
    ChannelOps::CopyValues(*this, other);
    SplitOps::CopySplit(*this, other);
}

AnimVec2& AnimVec2::operator=(const AnimVec2& other)
{
    // CopyValues releases the target's array before it reads the source's, so assigning a channel
    // to itself has to stop here.
    if (&other == this)
        return *this;
    // A copy of one of its own actions: that action goes with the old contents.
    if (HoldsAction(other))
        return *this = AnimVec2(other);
    CopySelf(other);
    ChannelOps::CopyValues(*this, other);
    SplitOps::CopySplit(*this, other);
    return *this;
}

AnimVec2::~AnimVec2()
{
    fScriptMark.Release(this, sizeof(*this));
    DeleteDimensions();
    ChannelOps::ReleaseValues(*this);
}

void AnimVec2::DeleteDimensions()
{
    delete fDimX;
    delete fDimY;
    // The nulls matter beyond destruction: ReadSplit calls this and then splits again, and Split
    // creates a dimension only in an empty slot.
    fDimX = fDimY = nullptr;
}

AnimChannel* AnimVec2::Clone() const
{
    return new AnimVec2(*this);
}

AnimChannel* AnimVec2::MakeFresh() const
{
    return new AnimVec2();
}

PF_Vector2 AnimVec2::GetValue(int frame)
{
    return SplitOps::GetValue(*this, frame);
}

void AnimVec2::SetValue(int frame, PF_Vector2 v)
{
    SplitOps::SetValue(*this, frame, v);
}

PF_Vector2 AnimVec2::GetValueByID(int id)
{
    return ChannelOps::ValueByID(*this, id, "AnimVec2");
}

void AnimVec2::SetValueByID(int id, PF_Vector2 v)
{
    ChannelOps::StoreValueByID(*this, id, v, "AnimVec2");
}

PF_Vector2 AnimVec2::AddNoise(const PF_Vector2& v, float t, const InterpSetting& s) const
{
    PF_Vector2 r = v;
    for (int c = 0; c < kComponents; ++c) {
        const float b = Component(v, c);
        // A value of (5, 5) samples the noise at (t, 5, 6.3456) for x and at (t, 5, -3.2345) for
        // y, so equal components still use separate points.
        SetComponent(r, c, b + PF_Math::Noise(PF_Vector3(t, b, kNoiseDepth[c]), s.val1, s.val2));
    }
    return r;
}

int AnimVec2::Duration()
{
    return SplitOps::Duration(*this);
}

// Also moves the dimensions of a split channel, whose current values SetValue compares against.
// With muting honoured, a muted channel that plays its own keys takes the value of frame 0 but
// still records the frame asked for.
void AnimVec2::SetCurFrame(int frame, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, muted);
}

void AnimVec2::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, reuse, muted);
}

void AnimVec2::StoreValue()
{
    SetValue(fCurFrame, value);
}

void AnimVec2::AddKey(int frame)
{
    ChannelOps::AddKey(*this, frame);
}

void AnimVec2::Reset(int frame)
{
    ChannelOps::ResetKey(*this, frame);
}

void AnimVec2::InsertPoseByReference(const char* name, int frame)
{
    // Has to run before the pose key goes in: it reads the motion at frame - 1 and frame, then
    // keys both, the earlier one only when frame is 2 or more.
    SplitOps::LeadIntoPose(*this, name, frame);
    AnimChannel::InsertPoseByReference(name, frame);
}

void AnimVec2::InsertPose(const char* name, int frame)
{
    ChannelOps::InsertPose(*this, name, frame);
}

void AnimVec2::AddPose(const char* name, int frame, float weight)
{
    ChannelOps::AddPose(*this, name, frame,
                        [weight](const PF_Vector2& base, const PF_Vector2& add) { return base + add * weight; });
}

// --- Split dimensions ---

void AnimVec2::SplitDimensions(bool split)
{
    SplitOps::Split(*this, split);
}

void AnimVec2::SyncSplitDimensionsBack()
{
    SplitOps::SyncBack(*this);
}

bool AnimVec2::AreDimensionsSplit()
{
    return static_cast<AnimVec2*>(EditedChannel())->fSplit;
}

AnimVal* AnimVec2::DimensionChannel(int d)
{
    return SplitOps::DimensionChannel(*this, d);
}

int AnimVec2::SplitCount() const
{
    // Both dimensions must exist, so that callers can use OwnDimension for each counted index
    // without a null test.
    return fSplit && fDimX && fDimY ? kComponents : 0;
}

AnimVal* AnimVec2::OwnDimension(int d) const
{
    return d == 0 ? fDimX : (d == 1 ? fDimY : nullptr);
}

// --- Slots and encodings ---

void AnimVec2::ResizeValueSlots(int capacity)
{
    ChannelOps::ResizeValues(*this, capacity);
}

void AnimVec2::RemoveValueSlot(int id)
{
    // fNumKeys must still count the removed key: with 4 keys, removing id 1 moves slots 2 and 3
    // down to 1 and 2.
    ChannelOps::RemoveValue(*this, id);
}

void AnimVec2::SwapValueSlots(int a, int b)
{
    ChannelOps::SwapValues(*this, a, b);
}

void AnimVec2::MirrorFirstValueIntoActions()
{
    ChannelOps::MirrorFirstValue(*this);
}

void AnimVec2::RefreshValueUnmuted()
{
    value = GetValue(fCurFrame);
}

bool AnimVec2::Load(PF_IoStream* stream, bool, bool actionsOnly)
{
    return LoadLegacyBlock(stream, actionsOnly);
}

void AnimVec2::Save(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    SyncSplitDimensionsBack();
    SaveLegacyBlock(stream, withActions, actionsOnly);
}

bool AnimVec2::ReadValueTokens(PF_IoStream* stream, int id)
{
    PF_Vector2& v = fVals[id];
    // x may already be overwritten when reading y fails.
    return (ChannelTextIo::ReadFloat(stream, &v.x) && ChannelTextIo::ReadFloat(stream, &v.y)) ||
           CHANNEL_READ_ERROR(stream);
}

void AnimVec2::WriteValueTokens(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteFloat(stream, fVals[id].x);
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteFloat(stream, fVals[id].y);
}

void AnimVec2::ExportHTML5(PF_IoStream* stream, PF_Message&)
{
    ExportHTML5Literal(stream, "AnimVec2");
}

void AnimVec2::WriteHTML5Value(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteText(stream, "{\"x\":");
    ChannelTextIo::WriteFloat(stream, fVals[id].x);
    ChannelTextIo::WriteText(stream, ",\"y\":");
    ChannelTextIo::WriteFloat(stream, fVals[id].y);
    ChannelTextIo::WriteText(stream, "}");
}
