/*
 * Implements the on/off channel as a thin layer over the shared ChannelOps routines and the base
 * class's legacy text block. Key editing, sampling and slot handling are forwarded; what is
 * decided here is particular to a bool, such as its text form, how a pose mixes in and the queries
 * over its keys and actions. The values in fVals run parallel to the base class's frames and
 * settings, and the base calls the slot methods here whenever it resizes, removes or swaps keys,
 * so the three arrays stay in step.
 */
#include "animbool.h"

#include "channelops_p.h"
#include "channeltextio.h"
#include "pf_iostream.h"

#include <algorithm>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/animbool.cpp";

AnimBool::AnimBool() : value(false), fVals(&fFirstVal)
{
    SetValue(0, false);
}

// fVals is aimed at this object's own inline slot, since the pointer in other names a slot inside
// other or an array that other owns.
AnimBool::AnimBool(const AnimBool& other) : AnimChannel(other), value(false), fVals(&fFirstVal)
{
    ChannelOps::CopyValues(*this, other);
}

AnimBool& AnimBool::operator=(const AnimBool& other)
{
    if (&other == this)
        return *this;
    // A copy of one of its own actions: that action goes with the old contents.
    if (HoldsAction(other))
        return *this = AnimBool(other);
    CopySelf(other);
    ChannelOps::CopyValues(*this, other);
    return *this;
}

AnimBool::~AnimBool()
{
    fScriptMark.Release(this, sizeof(*this));
    // The values have to go here: once the base destructor runs, this part of the object is gone.
    ChannelOps::ReleaseValues(*this);
}

AnimChannel* AnimBool::Clone() const
{
    return new AnimBool(*this);
}

AnimChannel* AnimBool::MakeFresh() const
{
    return new AnimBool();
}

bool AnimBool::GetValue(int frame)
{
    // A null result means there is no value to show and reads as off.
    const bool* v = ChannelOps::DiscreteValue(*this, frame, fVals[0]);
    return v && *v;
}

bool AnimBool::CanBeOn() const
{
    if (value || std::find(fVals, fVals + fNumKeys, true) != fVals + fNumKeys)
        return true;
    // The cast holds because actions come from MakeFresh or Clone, and both create an AnimBool
    // here.
    return std::any_of(fActions.begin(), fActions.end(),
                       [](const AnimChannel* action) { return static_cast<const AnimBool*>(action)->CanBeOn(); });
}

bool AnimBool::IsAlwaysOn() const
{
    // The key count is tested because all_of is true for an empty range. Any action makes the
    // answer false, even one whose keys are all true.
    return fActions.empty() && fNumKeys > 0 && std::all_of(fVals, fVals + fNumKeys, [](bool v) { return v; });
}

void AnimBool::SetValue(int frame, bool v)
{
    if (ChannelOps::SetValueLead(*this, frame, v))
        ChannelOps::StoreKeyValue(*this, frame, v);
}

void AnimBool::SetCurFrame(int frame, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, muted);
}

void AnimBool::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    ChannelOps::SetCurFrame(*this, frame, reuse, muted);
}

void AnimBool::StoreValue()
{
    SetValue(fCurFrame, value);
}

void AnimBool::AddKey(int frame)
{
    ChannelOps::AddKey(*this, frame);
}

void AnimBool::Reset(int frame)
{
    ChannelOps::ResetKey(*this, frame);
}

void AnimBool::InsertPose(const char* name, int frame)
{
    ChannelOps::InsertPose(*this, name, frame);
}

// Values cannot be weighted: any audible weight copies the action's values.
void AnimBool::AddPose(const char* name, int frame, float weight)
{
    if (weight < 1e-6f)
        return;
    // The mixing function ignores the value underneath, so a weight of 0.3 acts just like 1.0.
    ChannelOps::AddPose(*this, name, frame, [](bool, bool add) { return add; });
}

void AnimBool::ResizeValueSlots(int capacity)
{
    ChannelOps::ResizeValues(*this, capacity);
}

void AnimBool::RemoveValueSlot(int id)
{
    ChannelOps::RemoveValue(*this, id);
}

void AnimBool::SwapValueSlots(int a, int b)
{
    ChannelOps::SwapValues(*this, a, b);
}

void AnimBool::MirrorFirstValueIntoActions()
{
    ChannelOps::MirrorFirstValue(*this);
}

void AnimBool::RefreshValueUnmuted()
{
    // LoadLegacyBlock calls this last, so that value agrees with the keys just read.
    value = GetValue(fCurFrame);
}

bool AnimBool::Load(PF_IoStream* stream, bool, bool actionsOnly)
{
    // The unnamed withActions flag has no effect: the block reads whatever actions the stream
    // contains.
    return LoadLegacyBlock(stream, actionsOnly);
}

void AnimBool::Save(PF_IoStream* stream, bool withActions, bool actionsOnly)
{
    SaveLegacyBlock(stream, withActions, actionsOnly);
}

bool AnimBool::ReadValueTokens(PF_IoStream* stream, int id)
{
    return ChannelTextIo::ReadBool(stream, &fVals[id]) || CHANNEL_READ_ERROR(stream);
}

void AnimBool::WriteValueTokens(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteText(stream, fVals[id] ? "true" : "false");
}

void AnimBool::ExportHTML5(PF_IoStream* stream, PF_Message&)
{
    ExportHTML5Literal(stream, "AnimBool");
}

void AnimBool::WriteHTML5Value(PF_IoStream* stream, int id)
{
    ChannelTextIo::WriteText(stream, fVals[id] ? "true" : "false");
}

bool AnimBool::GetValueByID(int id)
{
    return ChannelOps::ValueByID(*this, id, "AnimBool");
}

void AnimBool::SetValueByID(int id, bool v)
{
    ChannelOps::StoreValueByID(*this, id, v, "AnimBool");
}
