// Baking: what procedural influences (bones, IK, dynamics, physics, scripts) and
// interpolations that plain keys cannot reproduce leave in a layer's channels,
// recorded frame by frame into a temporary action and then merged as step keys.
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "m_bone.h"
#include "saturatedframe.h"
#include "zavolayer.h"
#include "zavolayerchannel.h"

namespace {

// Recording and merging share no object; they meet only through the action of this name, which
// Store fills one frame at a time and Merge later reads and deletes from each channel.
constexpr const char* kTempAction = "_PF_Temp_Bake_";
constexpr int kBoneAngleID = 10053;
constexpr int kBoneTranslationID = 10066;
constexpr int kBoneScaleID = 10079;

// Markers, the camera, "All Channels" and the vector layer's point-level rows
// (motion, curvature, colours, widths, exposure, effects, thickness) are never baked.
bool IsExcluded(const ZavoLayerChannel& info)
{
    const int id = info.channelID;
    return info.selectionBased || info.subChannelCount < 1 ||
           (id >= ZavoLayerChannel::kFirstDocumentID && id <= ZavoLayerChannel::kLastDocumentID) || id == 10025 ||
           id == ZavoLayerChannel::kAllChannelsID || (id >= 10030 && id <= 10047);
}

// Modes that plain keys reproduce, without holds, intervals or staggering.
bool IsSimple(const InterpSetting& s)
{
    // An interval of 1 still counts as simple, while an interval of 2 or a hold of 1 does not.
    return (s.interpMode == INTERP_LINEAR || s.interpMode == INTERP_SMOOTH || s.interpMode == INTERP_STEP) &&
           s.hold < 1 && s.interval < 2 && !s.stagger;
}

float Distance(float a, float b)
{
    return std::fabs(a - b);
}
float Distance(PF_Vector2 a, PF_Vector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
float Distance(PF_Vector3 a, PF_Vector3 b)
{
    return (a - b).Mag();
}

// One visited sub-channel: its channel and, for a bone row, the bone whose
// evaluated value is the live one.
struct BakeTarget {
    AnimChannel* channel;
    int channelID;
    // Null for rows that are not bone rows; the value is then read from the channel itself.
    M_Bone* bone;
};

class Baker {
public:
    // The frame is in the layer's own time, with its timing offset already added by the caller.
    Baker(ZavoLayer* layer, int frame) : fLayer(layer), fFrame(frame) {}

    void Record(const BakeTarget& t)
    {
        InterpSetting interp;
        AnimChannel* edited = t.channel->EditedChannel();
        t.channel->GetKeyInterpByID(edited->FindKey(fFrame), interp);
        switch (t.channel->ChannelType()) {
        case CHANNEL_VAL: RecordNumber(static_cast<AnimVal&>(*t.channel), LiveValue(t), interp); break;
        case CHANNEL_VEC2: RecordNumber(static_cast<AnimVec2&>(*t.channel), LivePosition(t), interp); break;
        case CHANNEL_VEC3: {
            auto& c = static_cast<AnimVec3&>(*t.channel);
            RecordNumber(c, c.value, interp);
            break;
        }
        case CHANNEL_COLOR: RecordColour(static_cast<AnimColor&>(*t.channel), interp); break;
        case CHANNEL_BOOL: {
            auto& c = static_cast<AnimBool&>(*t.channel);
            RecordDiscrete(c, bool(c.value), interp);
            break;
        }
        case CHANNEL_STRING: {
            auto& c = static_cast<AnimString&>(*t.channel);
            // The copy matters: Store takes the value by reference and switches actions, which
            // changes c.value before the key is written.
            RecordDiscrete(c, PF_String(c.value), interp);
            break;
        }
        default: break;
        }
    }

    // Bakes the recorded values into the edited channel as step keys, last first.
    static void Merge(AnimChannel* channel)
    {
        // Keep these cases in step with those in Record. A type recorded there but absent here
        // would lose its values, because the temporary action is deleted below whatever the type.
        switch (channel->ChannelType()) {
        case CHANNEL_VAL: MergeTyped(static_cast<AnimVal&>(*channel)); break;
        case CHANNEL_VEC2: MergeTyped(static_cast<AnimVec2&>(*channel)); break;
        case CHANNEL_VEC3: MergeTyped(static_cast<AnimVec3&>(*channel)); break;
        case CHANNEL_COLOR: MergeTyped(static_cast<AnimColor&>(*channel)); break;
        case CHANNEL_BOOL: MergeTyped(static_cast<AnimBool&>(*channel)); break;
        case CHANNEL_STRING: MergeTyped(static_cast<AnimString&>(*channel)); break;
        default: break;
        }
        channel->DeletePose(kTempAction);
    }

private:
    float LiveValue(const BakeTarget& t) const
    {
        auto& c = static_cast<AnimVal&>(*t.channel);
        if (!t.bone)
            return c.value;
        return t.channelID == kBoneAngleID ? t.bone->fAngle : t.channelID == kBoneScaleID ? t.bone->fScale : c.value;
    }
    static PF_Vector2 LivePosition(const BakeTarget& t)
    {
        auto& c = static_cast<AnimVec2&>(*t.channel);
        return t.bone && t.channelID == kBoneTranslationID ? t.bone->fPos : c.value;
    }

    template <typename Channel, typename Value>
    void RecordNumber(Channel& c, Value live, const InterpSetting& interp)
    {
        // Equal values are not enough to skip a frame. If live and keyed are both 0.5 under plain
        // linear keys nothing is stored, but with a hold of 2 the same 0.5 is recorded.
        if (Distance(live, c.GetValue(fFrame)) < 1e-6f && IsSimple(interp))
            return;
        Store(c, live);
    }

    void RecordColour(AnimColor& c, const InterpSetting& interp)
    {
        const rgb_color live = c.value;
        // Both sides are compared as rgb_color, byte for byte, so there is no tolerance as there
        // is for numbers.
        const rgb_color keyed = c.GetValue(fFrame).AsColorStruct();
        if (std::memcmp(&live, &keyed, sizeof live) == 0 && IsSimple(interp))
            return;
        Store(c, live);
    }

    template <typename Channel, typename Value>
    void RecordDiscrete(Channel& c, const Value& live, const InterpSetting& interp)
    {
        // A discrete value stays until the next key, so the return to the keyed value must be
        // recorded too. With false keyed throughout and true live on frames 5 to 7, frame 8
        // matches the keys, yet the temporary action still gives true from frame 7; false is
        // therefore stored at 8, and frame 9 needs nothing.
        bool record = !(live == Value(c.GetValue(fFrame))) || interp.interpMode == INTERP_POSE;
        if (!record) {
            const int index = c.FindAction(kTempAction);
            auto* temp = static_cast<Channel*>(c.ActionAt(index));
            // A null temp means nothing has been recorded for this channel yet, so there is no
            // earlier value to end.
            record = temp && !(live == Value(temp->GetValue(fFrame)));
        }
        if (record)
            Store(c, live);
    }

    // Keys the live value in the temporary action and returns to the layer's
    // action. Switching actions re-evaluates the channel, so its current value is
    // put back; a bone's evaluated value is not touched by the switch.
    template <typename Channel, typename Value>
    void Store(Channel& c, const Value& live)
    {
        const auto current = c.value;
        // The switch has to come before the key is set, or the key would land in the layer's own
        // action and change what later frames are compared with.
        c.SetActivePose(kTempAction);
        SetTyped(c, live);
        c.SetActivePose(fLayer->fCurrentAction.Buffer());
        c.value = current;
    }

    template <typename Channel, typename Value>
    void SetTyped(Channel& c, const Value& v)
    {
        c.SetValue(fFrame, v);
    }
    // Chosen over the template for strings, whose channel is given the character buffer.
    void SetTyped(AnimString& c, const PF_String& v) { c.SetValue(fFrame, v.Buffer()); }

    template <typename Channel>
    static void MergeTyped(Channel& c)
    {
        auto* temp = static_cast<Channel*>(c.ActionAt(c.FindAction(kTempAction)));
        // A channel whose live values matched its plain keys on every frame has no temporary
        // action and keeps its keys untouched.
        if (!temp)
            return;
        for (int k = temp->CountKeys() - 1; k >= 0; --k) {
            const int g = temp->GetKeyWhen(k);
            // Reading at the key's own time gives the recorded value, so the interpolation inside
            // the temporary action plays no part.
            c.SetValue(g, temp->GetValue(g));
            c.SetKeyInterp(g, INTERP_STEP, 0.1f, 0.5f);
        }
    }

    ZavoLayer* fLayer;
    int fFrame;
};

// Every visited sub-channel of the layer, in channel-index order.
template <typename Visit>
void ForEachBakedChannel(ZavoLayer* layer, ZavoDoc* doc, Visit visit)
{
    auto* bones = dynamic_cast<BoneLayer*>(layer);
    ZavoLayerChannel info;
    for (int index = 0; index < layer->NumChannels(); ++index) {
        // The same info object serves every index, so it is reset before its flags are set again.
        ZavoLayer::InitChannelInfo(&info);
        info.infoOnly = true;
        info.noTotal = true;
        layer->GetChannelInfo(index, &info, false);
        if (IsExcluded(info))
            continue;
        const bool boneRow = bones && (info.channelID == kBoneAngleID || info.channelID == kBoneTranslationID ||
                                       info.channelID == kBoneScaleID);
        // For bone rows the sub-channel number is also the bone's index in the skeleton.
        for (int sub = 0; sub < info.subChannelCount; ++sub)
            if (AnimChannel* channel = layer->Channel(index, sub, doc, false))
                visit(BakeTarget{channel, info.channelID, boneRow ? bones->fSkeleton.Bone(sub) : nullptr});
    }
}

}  // namespace

void ZavoDoc::BakeLayerAnimation(bool record, ZavoLayer* layer)
{
    if (!layer)
        return;
    if (record) {
        // The document must already be evaluated at fFrame, since Record reads live values. The
        // sum is made in long long so that it cannot overflow before it is limited: document frame
        // 10 with an offset of 5 records at 15.
        Baker baker(layer, Saturated(static_cast<long long>(fFrame) + layer->TotalTimingOffset()));
        ForEachBakedChannel(layer, this, [&](const BakeTarget& t) { baker.Record(t); });
    } else {
        ForEachBakedChannel(layer, this, [](const BakeTarget& t) { Baker::Merge(t.channel); });
    }
    // Children follow their group's own channels, each with its own total timing offset.
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            BakeLayerAnimation(record, group->Layer(i));
    }
}

void ZavoDoc::BakeTimeline(int duration, const std::function<bool(int frame)>& proceed)
{
    const int last = std::min(duration, kFarthestBakedFrame);
    // Evaluation starts at 0 and then takes every frame in turn, because dynamics and physics
    // build on the frames before. Frame 0 itself is not recorded.
    SetCurFrame(0, false, kMuteHonoured);
    for (int frame = 1; frame <= last; ++frame) {
        // Stopping early does not discard the work: if proceed refuses frame 40, frames 1 to 39
        // are still merged below.
        if (proceed && !proceed(frame))
            break;
        SetCurFrame(frame, false, kMuteHonoured);
        for (int i = 0; i < CountLayers(); ++i)
            BakeLayerAnimation(true, Layer(i));
    }
    // A private copy has no window to tell of the frame change.
    SetCurFrame(0, false, kMuteHonoured);
    // Merging waits until all frames are recorded. Step keys written earlier would alter both the
    // evaluation of later frames and the keyed values they are compared with.
    for (int i = 0; i < CountLayers(); ++i)
        BakeLayerAnimation(false, Layer(i));
}
