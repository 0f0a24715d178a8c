// Actions (the layer's own word is poses): switching the channels between the
// main timeline and a named action, blending actions with weights, and the
// smart-bone actions that follow the angles of bones.
#include "zavolayer.h"

#include "bonelayer.h"
#include "channelrestorepoint.h"
#include "channelvalue.h"
#include "grouplayer.h"
#include "saturatedframe.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Weights are compared by magnitude in most places, so -0.5 takes part in a blend while anything
// smaller than this counts as no weight.
constexpr float kMinWeight = 1e-6f;
constexpr int kStaleFrames = -10000;
constexpr long long kSearchedActionFrames = 10000;
constexpr int kPointMotionID = 10030;
constexpr int kPointColorStrengthID = 10050;
constexpr int kBoneAngleID = 10053;
constexpr int kBoneTranslationID = 10066;
constexpr int kBoneScaleID = 10079;
constexpr int kBoneTargetID = 10098;
constexpr int kBoneParentID = 10100;

// Modes 3, 4 and 6 let through only the channels listed for points, bones and the layer; other
// modes take every channel. A channel missing from its list is never touched by smart bones.
bool InFilter(int mode, int id)
{
    static const int kVectorIDs[] = {10030, 10032, 10034, 10036, 10038, 10040, 10042, 10044, 10046, 10048, 10050, 10052};
    static const int kBoneIDs[] = {10053, 10066, 10079, 10092, 10094, 10098, 10100, 10106};
    static const int kLayerIDs[] = {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008,
                                    10012, 10013, 10014, 10016, 10017, 10018, 10113, 10114};
    auto contains = [id](const auto& list) { return std::find(std::begin(list), std::end(list), id) != std::end(list); };
    switch (mode) {
    case 3: return contains(kVectorIDs);
    case 4: return contains(kBoneIDs);
    case 6: return contains(kLayerIDs);
    default: return true;
    }
}

// In these modes a blend changes evaluated values and writes no keys. BlendSmartBoneActions turns
// its modes 5 and 7 into 4 and 6 before the blend starts.
bool IsEvaluationMode(int mode)
{
    return mode == 3 || mode == 4 || mode == 6;
}

bool IsSmartBoneMode(int mode)
{
    return mode >= 3 && mode <= 8;
}

// Rounds half away from zero.
int RoundHalfAway(float v)
{
    // 2.5 gives 3 and -2.5 gives -3. The cast drops the fraction, so the negative side is rounded
    // as a positive number and then negated.
    return v > 0.0f ? static_cast<int>(v + 0.5f) : -static_cast<int>(0.5f - v);
}

using Value = ChannelValue;

// Zero marks the channels that cannot be summed, such as booleans and strings. The blends take
// their value whole.
int Components(const AnimChannel* c)
{
    switch (c->ChannelType()) {
    case CHANNEL_VAL: return 1;
    case CHANNEL_VEC2: return 2;
    case CHANNEL_VEC3: return 3;
    case CHANNEL_COLOR: return 4;
    default: return 0;
    }
}

// The evaluated value only; no key changes.
void StoreEvaluated(AnimChannel* c, const Value& v)
{
    switch (c->ChannelType()) {
    case CHANNEL_VAL: static_cast<AnimVal*>(c)->value = v.n[0]; break;
    case CHANNEL_VEC2: static_cast<AnimVec2*>(c)->value = PF_Vector2(v.n[0], v.n[1]); break;
    case CHANNEL_VEC3: static_cast<AnimVec3*>(c)->value = PF_Vector3(v.n[0], v.n[1], v.n[2]); break;
    case CHANNEL_COLOR:
        static_cast<AnimColor*>(c)->value = PF_ColorVector{v.n[0], v.n[1], v.n[2], v.n[3]}.AsColorStruct();
        break;
    case CHANNEL_BOOL: static_cast<AnimBool*>(c)->value = v.b; break;
    case CHANNEL_STRING: static_cast<AnimString*>(c)->value = v.s; break;
    default: break;
    }
}

AnimChannel* ActionNamed(AnimChannel* c, const char* name)
{
    const int index = c->FindAction(name);
    return index >= 0 ? c->ActionAt(index) : nullptr;
}

// What AddPose applies: the main timeline for an empty name, else the action
// of that name (at `action`); only a source with keys after its first adds
// anything.
float AppliedWeight(AnimChannel* c, const PF_String& name, int action, float weight)
{
    // The action is found by the index that ChannelTakesPart worked out, not by name. A source
    // without length gives 0, so it does not enlarge the total by which BlendAbsolute divides.
    AnimChannel* source = name.IsEmpty() ? c : c->ActionAt(action);
    if (!source || source->Duration() <= 0)
        return 0.0f;
    if (c->ChannelType() == CHANNEL_BOOL && weight < kMinWeight)
        return 0.0f;
    return weight;
}

std::string_view View(const PF_String& text)
{
    return std::string_view(text.Buffer(), static_cast<size_t>(text.Length()));
}

// The entries whose actions make a channel take part: those with a weight,
// and every other one when a weighted default pose comes first (the default
// pose blends every channel the other poses touch). Each name is looked up
// among the layer's actions here, once, instead of in every channel.
std::vector<ZavoLayer::BlendEntry> ParticipatingEntries(const std::vector<PF_String>& layerActions, int count,
                                                        const PF_String* names, const float* weights)
{
    // With names "", "A", "B" and weights 1, 0, 0 all three become entries; with 0, 0, 1 only "B"
    // does. Reading the first name needs a count of at least one, which BlendPosesWithMode has
    // checked.
    const bool widened = names[0].IsEmpty() && std::fabs(weights[0]) >= kMinWeight && count >= 2;
    std::vector<ZavoLayer::BlendEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (std::fabs(weights[i]) < kMinWeight && !(widened && i > 0))
            continue;
        const auto listed = std::find(layerActions.begin(), layerActions.end(), names[i]);
        const int layerAction = listed == layerActions.end() ? -1 : static_cast<int>(listed - layerActions.begin());
        // The entry keeps a view into `names` and not a copy, so the names must outlive the
        // entries. It also keeps `i`, since skipped entries shift positions in this list.
        entries.push_back({i, View(names[i]), layerAction});
    }
    return entries;
}

// The index of the entry's action in `c`: the layer's index when the channel's
// action there bears the name, else wherever the name is found.
int ChannelActionIndex(const AnimChannel* c, const ZavoLayer::BlendEntry& e)
{
    // For a name the layer does not list the index is -1, and the code counts on ActionAt giving
    // null for it. The name is compared because a channel may hold its actions in another order
    // than the layer.
    const AnimChannel* guess = c->ActionAt(e.layerAction);
    if (guess && View(guess->fName) == e.name)
        return e.layerAction;
    // The view's data can serve as a C string because View spans the whole PF_String buffer; a
    // view of part of a name would not end where the name does.
    return c->FindAction(e.name.data());
}

bool AnyActionHasLength(const AnimChannel* c)
{
    for (int a = 0; a < c->CountActions(); ++a)
        if (c->ActionAt(a)->Duration() > 0)
            return true;
    return false;
}

// Switching into an action keys the main timeline's frame 0 as well. An empty
// marker key there marks nothing, and reading the layer back drops it.
void DropEmptyMainMarkerKey(AnimString& markers)
{
    AnimChannel* const shown = markers.fActiveAction;
    const bool followsOriginal = markers.fRefClean;
    // With no active action, the calls below read and delete on the main timeline. Both fields are
    // put back directly, so neither the open action nor the fRefClean flag is changed by the
    // deletion.
    markers.fActiveAction = nullptr;
    if (std::strlen(markers.GetValue(0)) == 0)
        markers.DeleteKey(0);
    markers.fActiveAction = shown;
    markers.fRefClean = followsOriginal;
}

}  // namespace

void ZavoLayer::ActivatePose(const char* name, bool create)
{
    if (name && !*name)
        name = nullptr;  // the main timeline, as for the channels: no action bears the empty name
    // This has to run before fCurrentAction changes, because the name being left is marked along
    // with the new one: going from "A" to "B" makes the stored lengths of both stale.
    InvalidatePoseDurations(name ? name : fCurrentAction.Buffer());
    bool switchChannels = false;
    if (!name) {
        switchChannels = !fCurrentAction.IsEmpty();
        fCurrentAction = "";
    } else {
        const bool known = std::find(fActions.begin(), fActions.end(), PF_String(name)) != fActions.end();
        if (!known && !create)
            return;
        if (!known) {
            fActions.push_back(PF_String(name));
            // fActionPoses has a fixed number of slots. An action beyond kMaxActionPoses is still
            // listed, but has no slot there.
            if (CountActions() <= kMaxActionPoses)
                fActionPoses[CountActions() - 1] = 0;
            MarkModified();
        }
        // Opening the action that is already open leaves this layer's channels alone. The children
        // below are still visited.
        switchChannels = !(fCurrentAction == name);
        fCurrentAction = name;
    }
    if (switchChannels) {
        ForEachChannel(fDoc, true, [&](AnimChannel* channel, const ZavoLayerChannel&, int) {
            // SetActivePose only changes which curve is shown, so the flag is carried over it
            // unchanged.
            const bool clean = channel->fRefClean;
            channel->SetActivePose(name);
            channel->fRefClean = clean;
        });
        DropEmptyMainMarkerKey(fTimelineMarkers);
        if (std::strlen(fTimelineMarkers.GetValue(0)) == 0)
            ApplyMarkerFixUp();
    }
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        // Children are always asked to create the action, so once a group opens one, every layer
        // beneath it has it. This runs even if the group itself did not switch, which brings
        // children that were on another action back in step.
        for (int i = 0; i < group->CountLayers(); ++i)
            group->Layer(i)->ActivatePose(name, true);
    }
}

void ZavoLayer::InvalidatePoseDurations(const char* name)
{
    if (fActionFrames.empty())
        return;
    // A count that differs from the action list, as after an action was added, means the stored
    // lengths can no longer be matched by index. They are all dropped.
    if (static_cast<int>(fActionFrames.size()) != CountActions()) {
        fActionFrames.clear();
        return;
    }
    for (int i = 0; i < CountActions(); ++i)
        if (fActions[i] == name || fActions[i] == fCurrentAction)
            fActionFrames[i] = kStaleFrames;
}

bool ZavoLayer::BlendPosesWithMode(int frame, int mode, int count, const PF_String* names, const float* weights,
                                   const int* poseFrames, ChannelRestorePoint* before)
{
    if (count < 1)
        return false;
    // Without a single weight that counts, the channels are left exactly as they are.
    if (std::none_of(weights, weights + count, [](float w) { return std::fabs(w) >= kMinWeight; }))
        return false;
    if ((mode == 3 && LayerType() != LT_VECTOR) || (mode == 4 && LayerType() != LT_BONE && LayerType() != LT_SWITCH))
        return false;
    int target = frame;
    // The blend is written at `target`, while the current value is read at `base`; they differ
    // only in mode 1, which reads at 0. On the main timeline both are shifted: frame 10 with
    // offset 5 gives target 15, and in mode 1 base 5.
    int base = mode == 1 ? 0 : frame;
    if (fCurrentAction.IsEmpty()) {
        // The sum is formed in 64 bits, so a frame near the end of the int range cannot overflow
        // before Saturated brings it back to an int.
        target = Saturated(static_cast<long long>(target) + TotalTimingOffset());
        base = Saturated(static_cast<long long>(base) + TotalTimingOffset());
    }
    const bool playing = fDoc && fDoc->fPlaying;
    const std::vector<BlendEntry> entries = ParticipatingEntries(fActions, count, names, weights);
    // One buffer serves all channels in turn. ChannelTakesPart refills it for each, so its content
    // holds only until the next channel.
    std::vector<int> channelActions;
    bool blended = false;
    ForEachChannel(fDoc, true, [&](AnimChannel* channel, const ZavoLayerChannel& info, int sub) {
        if (!InFilter(mode, info.channelID))
            return;
        if (channel->IsMuted() && !(fDoc && fDoc->fRenderMutedChannels))
            return;
        BlendRequest request{mode, target, base, count, names, weights, poseFrames, playing, before, &entries,
                             &channelActions};
        blended |= BlendChannel(channel, info.channelID, sub, request);
    });
    if (LayerType() == LT_BONE || LayerType() == LT_SWITCH) {
        static_cast<BoneLayer*>(this)->fSkeleton.MarkGroupVisibilityUnknown();
    }
    // Smart-bone blends stay on this layer. Otherwise the children get the unshifted `frame`,
    // since each adds its own offset, and their results do not enter the return value.
    if (!IsSmartBoneMode(mode) && IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            group->Layer(i)->BlendPosesWithMode(frame, mode, count, names, weights, poseFrames, before);
    }
    return blended;
}

// Whether a channel takes part: one of its actions is named by a weighted
// entry (of one frame outside the smart-bone modes, of any length inside). The
// cache kept during playback starts unknown (-1) for a channel not yet seen.
// Leaves the entries' action indices in the request for the blend.
bool ZavoLayer::ChannelTakesPart(AnimChannel* channel, const BlendRequest& r)
{
    const bool smart = IsSmartBoneMode(r.mode);
    const auto cached = fPoseParticipation.find(channel);
    bool known = false;
    if (cached != fPoseParticipation.end()) {
        // Outside playback the actions may be edited between calls, so a remembered answer is set
        // back to unknown. During playback 0 rejects the channel at once, and 1 spares only the
        // length test.
        if (!r.playing)
            cached->second = -1;
        else if (cached->second == 0)
            return false;
        else
            known = cached->second == 1;
    }
    std::vector<int>& actions = *r.channelActions;
    // The indices are filled in even when the answer is already known, because BlendChannel and
    // BlendAbsolute read them next. Entries that were left out stay at -1.
    actions.assign(static_cast<size_t>(r.count), -1);
    for (const BlendEntry& e : *r.entries)
        actions[static_cast<size_t>(e.entry)] = ChannelActionIndex(channel, e);
    if (known)
        return true;
    bool match = false;
    for (const BlendEntry& e : *r.entries) {
        AnimChannel* action = channel->ActionAt(actions[static_cast<size_t>(e.entry)]);
        if (!action)
            continue;
        const int length = action->Duration();
        match = smart ? length > 0 : length == 1;
        if (match)
            break;
    }
    // A yes is kept for the rest of playback. A no is kept only when no action of the channel has
    // any length, because the entries change with the bones and another action may match on a
    // later frame.
    if (r.playing && smart) {
        if (match)
            fPoseParticipation[channel] = 1;
        else if (!AnyActionHasLength(channel))
            fPoseParticipation[channel] = 0;
    }
    return match;
}

namespace {

bool BlendAbsolute(AnimChannel* channel, const ZavoLayer::BlendRequest& r, const Value& cur)
{
    const int n = Components(channel);
    (n > 0 ? Value() : cur).KeyAt(channel, r.target);
    // Numeric channels were just keyed with a fresh Value at the target, so the AddPose calls
    // build their sum from there. That is why `cur` is read by the caller before this function
    // writes anything.
    float total = 0.0f;
    for (int i = 0; i < r.count; ++i) {
        if (std::fabs(r.weights[i]) < kMinWeight)
            continue;
        const float applied = AppliedWeight(channel, r.names[i], (*r.channelActions)[static_cast<size_t>(i)], r.weights[i]);
        channel->AddPose(r.names[i].IsEmpty() ? nullptr : r.names[i].Buffer(), r.target, r.weights[i]);
        total += applied;
    }
    // A total below 1 is filled up with the current value: if AddPose left 5 at total 0.25 and
    // `cur` is 10, the result is 5 + 10 * 0.75 = 12.5. Above 1 the sum is divided, so 60 at total
    // 2 gives 30.
    if (n > 0 && total > 1e-6f) {
        Value v = ChannelValue::At(channel, r.target);
        for (int k = 0; k < n; ++k)
            v.n[k] = (v.n[k] + (total < 1.0f ? cur.n[k] * (1.0f - total) : 0.0f)) / std::max(1.0f, total);
        v.KeyAt(channel, r.target);
    }
    return true;
}

}  // namespace

bool ZavoLayer::BlendChannel(AnimChannel* channel, int channelID, int sub, const BlendRequest& r)
{
    if (!ChannelTakesPart(channel, r))
        return false;
    // The channel is remembered before the first write, otherwise the restore point would hold
    // blended values.
    if (r.before)
        r.before->Remember(channel);
    const int n = Components(channel);
    // Both values are read before any key is written at the target, because that key could change
    // what the channel gives at these frames.
    const Value cur = ChannelValue::At(channel, r.base);
    const Value rest = ChannelValue::At(channel, 0);
    if (r.mode == 0)
        return BlendAbsolute(channel, r, cur);
    if (!IsEvaluationMode(r.mode)) {
        Value reset = n > 0 ? Value() : cur;
        reset.KeyAt(channel, r.target);
    }
    Value acc = cur;
    bool used = false;
    for (int i = 0; i < r.count; ++i) {
        if (r.names[i].IsEmpty() || std::fabs(r.weights[i]) < kMinWeight)
            continue;
        AnimChannel* action = channel->ActionAt((*r.channelActions)[static_cast<size_t>(i)]);
        if (!action || action->Duration() == 0)
            continue;
        // The frame of a bone's action is chosen from that bone's angle. Letting the action change
        // the same angle would feed the result back into its own cause.
        if (r.mode == 4 && channelID == kBoneAngleID && NamesOwnBone(sub, r.names[i]))
            continue;
        // Without given frames each action is read at its frame 1.
        const Value v = ChannelValue::At(action, r.poseFrames ? r.poseFrames[i] : 1);
        // Each action adds its weighted distance from the value at frame 0, not its value. With
        // current 10, rest 4, action value 8 and weight 0.5, the result is 10 + 0.5 * (8 - 4) =
        // 12.
        for (int k = 0; k < n; ++k)
            acc.n[k] += r.weights[i] * (v.n[k] - rest.n[k]);
        // A value that cannot be summed is replaced outright, so the last entry taking part wins
        // whatever its weight.
        if (n == 0) {
            acc.b = v.b;
            acc.s = v.s;
        }
        used = true;
    }
    if (!used)
        return false;
    // Several negative contributions could push the strength below zero: -0.3 becomes 0.
    if (channelID == kPointColorStrengthID)
        acc.n[0] = std::max(acc.n[0], 0.0f);
    // The evaluated value is stored first, since ApplyBoneSideEffect may overwrite it again. The
    // bone's own fields, which drawing and NearestActionFrame work from, are then brought in line.
    if (IsEvaluationMode(r.mode)) {
        StoreEvaluated(channel, acc);
        if (r.mode == 4)
            ApplyBoneSideEffect(channelID, sub, PF_Vector2(acc.n[0], acc.n[1]), cur.n[0], rest.n[0]);
        else if (r.mode == 3 && channelID == kPointMotionID)
            TakeBlendedPointMotion(sub, PF_Vector2(acc.n[0], acc.n[1]));
    } else {
        acc.KeyAt(channel, r.target);
    }
    return true;
}


bool ZavoLayer::NamesOwnBone(int bone, const PF_String& name) const
{
    if (LayerType() != LT_BONE && LayerType() != LT_SWITCH)
        return false;
    const M_Bone* b = static_cast<const BoneLayer*>(this)->fSkeleton.Bone(bone);
    // A bone "Arm" owns the actions "Arm" and "Arm 2", the same two names that
    // BlendSkeletonActions looks for.
    return b && (name == b->fName || name == PF_String(b->fName) + " 2");
}

// blended: the blended value, its x alone for the channels of one number.
void ZavoLayer::ApplyBoneSideEffect(int channelID, int sub, const PF_Vector2& blended, float cur, float rest)
{
    const float result = blended.x;
    if (LayerType() != LT_BONE && LayerType() != LT_SWITCH)
        return;
    M_Bone* bone = static_cast<BoneLayer*>(this)->fSkeleton.Bone(sub);
    if (!bone)
        return;
    switch (channelID) {
    case kBoneAngleID: {
        // At frame 0 with a bone tool, the channel goes back to its rest value, undoing
        // StoreEvaluated, so the rest pose is not replaced by a blended one. fAngle then changes
        // only if the blend really moved the angle.
        const bool boneTool = fDoc && fDoc->CurrentFrame() == 0 && IsBoneTool(fDoc->fCurrentTool);
        if (boneTool) {
            bone->fAnimAngle.value = rest;
            if (std::fabs(result - cur) > 1e-6f)
                bone->fAngle = result;
        } else {
            bone->fAngle = result;
        }
        if (bone->fConstraints) {
            // The limits are relative to the angle at the channel's first key. With 0.5 there and
            // limits -0.2 and 0.3, the bone stays between 0.3 and 0.8.
            const float base = bone->fAnimAngle.GetValue(bone->fAnimAngle.GetKeyWhen(0));
            if (bone->fAngle < base + bone->fMinConstraint)
                bone->fAngle = base + bone->fMinConstraint;
            else if (bone->fAngle > base + bone->fMaxConstraint)
                bone->fAngle = base + bone->fMaxConstraint;
        }
        break;
    }
    case kBoneTranslationID: bone->fPos = blended; break;
    case kBoneScaleID: bone->fScale = result; break;
    case kBoneTargetID:
        // A blend that is not a number names no bone.
        bone->fTargetBone.value = std::isfinite(result) ? static_cast<float>(RoundHalfAway(result)) : -1.0f;
        break;
    case kBoneParentID: bone->fParent = M_Skeleton::ParentNamedByKey(result); break;
    default: break;
    }
}

bool ZavoLayer::IsBoneTool(const PF_String& tool)
{
    // With one of these tools active, frame 0 is treated as live: bound layers follow their bones
    // there and smart-bone actions are blended. The names must match exactly.
    return tool == "PF_ManipulateBones" || tool == "PF_OffsetBone" || tool == "PF_BoneStrength";
}

namespace {

// The whole frame of an action whose recorded angle is nearest `angle`; the
// first of equal candidates wins. Every frame of the first kSearchedActionFrames
// is a candidate, and past them only the keys: a key of a hostile document at
// the end of the int range would otherwise cost billions of evaluations.
int NearestActionFrame(AnimVal* action, float angle)
{
    const int keys = action->CountKeys();
    if (keys == 0)
        return 0;
    if (keys == 1)
        return action->GetKeyWhen(0);
    // Frame 1 is the answer if no candidate comes nearer than the starting distance. An angle that
    // is not a number fails each comparison and ends here too.
    int best = 1;
    float bestDistance = 1000000.0f;
    const auto consider = [&](int f) {
        const float d = std::fabs(action->GetValue(f) - angle);
        if (d < bestDistance) {
            bestDistance = d;
            best = f;
        }
    };
    // The search never starts below frame 1, which leaves the rest frame 0 out. With keys at 1 and
    // 50000, frames 1 to 10000 are tried and then the key at 50000. The bounds are 64-bit so that
    // adding to a late first key cannot overflow.
    const long long first = std::max(action->GetKeyWhen(0), 1);
    const long long last = action->GetKeyWhen(keys - 1);
    const long long searched = std::min(last, first + kSearchedActionFrames - 1);
    for (long long f = first; f <= searched; ++f)
        consider(static_cast<int>(f));
    for (int k = 0; k < keys; ++k)
        if (action->GetKeyWhen(k) > searched)
            consider(action->GetKeyWhen(k));
    return best;
}

int CachedActionFrame(M_Bone* bone, int slot, AnimVal* action)
{
    // Slot 0 belongs to the action with the bone's name and slot 1 to the one ending in " 2".
    // While the angle stays within 1e-6 of the last one searched, the stored frame is reused and
    // the long search is skipped.
    if (std::fabs(bone->fAngle - bone->fSmartBoneLastValue[slot]) < 1e-6f)
        return bone->fSmartBoneLastIndex[slot];
    bone->fSmartBoneLastValue[slot] = bone->fAngle;
    bone->fSmartBoneLastIndex[slot] = NearestActionFrame(action, bone->fAngle);
    return bone->fSmartBoneLastIndex[slot];
}

// The rest angle lies strictly inside the action's sweep from frame 1 to its
// last key, which must be at frame 2 or later.
bool RestInsideSweep(AnimVal* action, float rest)
{
    if (!action || action->CountKeys() == 0)
        return false;
    const int last = action->GetKeyWhen(action->CountKeys() - 1);
    if (last < 2)
        return false;
    const float a = action->GetValue(1);
    const float b = action->GetValue(last);
    // With -0.5 at frame 1, 0.5 at the last key and rest 0, the rest pose lies in mid-action, so a
    // bone at rest still has a frame to show. The comparison is strict: an action that begins at
    // the rest angle does not count.
    return rest > std::min(a, b) && rest < std::max(a, b);
}

// Three lists kept at equal length by Add, so that one index names the action, its weight and its
// frame. BlendPosesWithMode receives them as plain arrays.
struct SmartEntries {
    std::vector<PF_String> names;
    std::vector<float> weights;
    std::vector<int> frames;
    void Add(const PF_String& name, float weight, int frame)
    {
        names.push_back(name);
        weights.push_back(weight);
        frames.push_back(frame);
    }
};

}  // namespace

int ZavoLayer::BlendSmartBoneActions(int frame, int mode)
{
    // The result is 1 when something was blended, 0 when there was nothing to blend, and -1 when
    // smart bones apply but add nothing at this moment.
    if (mode < 3 || mode > 7)
        return 0;
    if (fDoc && fDoc->CurrentFrame() == 0 && !IsBoneTool(fDoc->fCurrentTool)) {
        // If a bone tool blended actions at frame 0 earlier, the layer is evaluated once more to
        // remove their effect. The flag is cleared first, so a call arriving here again from
        // SetCurFrame would not repeat it.
        if (fSmartBonesBlended) {
            fSmartBonesBlended = false;
            SetCurFrame(0, false, kMuteHonoured);
        }
        return -1;
    }
    if (fDoc && fDoc->CurrentFrame() == 0)
        fSmartBonesBlended = true;

    const bool ownSkeleton = (LayerType() == LT_BONE || LayerType() == LT_SWITCH) && CountActions() > 0 &&
                             static_cast<BoneLayer*>(this)->fSkeleton.CountBones() > 0;
    ZavoLayer* source = nullptr;
    int blendMode = mode;
    switch (mode) {
    case 3: source = ControllingBoneLayer(false); break;
    case 4: source = ownSkeleton ? this : nullptr; break;
    case 5: source = ControllingBoneLayer(true); blendMode = 4; break;
    case 6:
        if (ownSkeleton) {
            // A layer with bones of its own can also be controlled by another bone layer. That one
            // is blended first, through mode 7, and its own bones then add to the result. The
            // larger result is returned, so one successful blend is enough for 1.
            const int controlled = BlendSmartBoneActions(frame, 7);
            const int own = BlendSkeletonActions(this, frame, 6);
            return std::max(controlled, own);
        }
        source = ControllingBoneLayer(false);
        break;
    case 7: source = ControllingBoneLayer(false); blendMode = 6; break;
    default: break;
    }
    return BlendSkeletonActions(source, frame, blendMode);
}

int ZavoLayer::BlendSkeletonActions(ZavoLayer* source, int frame, int blendMode)
{
    if (!source || source->CountActions() == 0)
        return 0;
    // The source's timing offset matters only on its main timeline. It is used below to find the
    // rest angle.
    const int offset = source->fCurrentAction.IsEmpty() ? source->fTimingOffset : 0;
    M_Skeleton& skeleton = static_cast<BoneLayer*>(source)->fSkeleton;
    SmartEntries entries;
    bool examined = false;
    for (int i = 0; i < skeleton.CountBones(); ++i) {
        M_Bone* bone = skeleton.Bone(i);
        if (!bone)
            continue;
        const PF_String main = bone->fName;
        const PF_String second = main + " 2";
        // While this layer has a bone's own action open, that bone does not drive it, so the blend
        // does not mix into the action being edited.
        if (fCurrentAction == main || fCurrentAction == second)
            continue;
        // The action must be listed by the source layer and also exist in the bone's angle
        // channel; either one alone gives null.
        AnimVal* mainAction = !main.IsEmpty() && source->HasAction(main.Buffer())
                                  ? static_cast<AnimVal*>(ActionNamed(&bone->fAnimAngle, main.Buffer()))
                                  : nullptr;
        AnimVal* secondAction = source->HasAction(second.Buffer())
                                    ? static_cast<AnimVal*>(ActionNamed(&bone->fAnimAngle, second.Buffer()))
                                    : nullptr;
        float rest = bone->fAnimAngle.GetValue(0);
        // With an offset of -10 and a key at -10, that key gives the rest angle in place of frame
        // 0.
        if (offset < 0 && HasKeyAtFrame(bone->fAnimAngle, offset))
            rest = bone->fAnimAngle.GetValue(offset);
        const float delta = bone->fAngle - rest;
        // A bone at its rest angle adds nothing, unless the rest lies inside one of its actions,
        // where it corresponds to a frame other than the start.
        if (std::fabs(delta) < 1e-6f && !RestInsideSweep(mainAction, rest) && !RestInsideSweep(secondAction, rest))
            continue;
        examined |= mainAction || secondAction;
        const bool dial = source->HasAction(second.Buffer());
        for (int slot = 0; slot < 2; ++slot) {
            AnimVal* action = slot == 0 ? mainAction : secondAction;
            if (!action)
                continue;
            const int f = CachedActionFrame(bone, slot, action);
            const float span = action->GetValue(f) - rest;
            const bool oneFrame = action->Duration() < 2;
            if (!dial && oneFrame) {
                // A one-frame action is applied in proportion to the turn: with rest 0 and a
                // recorded angle of 1.0, a bone at 0.25 gives weight 0.25. Turning past the angle
                // stops at 1, and turning the other way gives 0 and adds nothing.
                const float w = std::clamp(delta / span, 0.0f, 1.0f);
                if (std::fabs(span) >= 1e-6f && w >= 1e-6f)
                    entries.Add(slot == 0 ? main : second, w, f);
            } else if (!dial) {
                // A longer action is applied at full weight, as the frame already expresses the
                // angle. Only slot 0 gets here, because without a second action in the source
                // `secondAction` is null.
                entries.Add(main, 1.0f, f);
            } else {
                // With two actions the direction of the turn chooses. If the main one spans +1 and
                // the second -1, a turn of 0.25 gives 0.25 for the main and 0 for the second. For
                // longer actions the ratio only decides whether they apply, and the weight is then
                // 1.
                const float r = std::fabs(span) >= 1e-6f ? std::clamp(delta / span, 0.0f, 1.0f) : 0.0f;
                if (std::fabs(span) >= 1e-6f && r >= 1e-6f)
                    entries.Add(slot == 0 ? main : second, oneFrame ? r : 1.0f, f);
            }
        }
    }
    // -1 tells the caller that some bone had an action but none applied, 0 that no bone had one to
    // offer.
    if (entries.names.empty())
        return examined ? -1 : 0;
    return BlendPosesWithMode(frame, blendMode, static_cast<int>(entries.names.size()), entries.names.data(),
                              entries.weights.data(), entries.frames.data())
               ? 1
               : 0;
}

bool ZavoLayer::HasKeyAtFrame(const AnimChannel& channel, int frame)
{
    for (int id = 0; id < channel.fNumKeys; ++id)
        if (channel.fWhen[id] == frame)
            return true;
    return false;
}

void ZavoLayer::DropRepeatedActions()
{
    std::unordered_set<std::string> seen;
    size_t kept = 0;
    for (size_t i = 0; i < fActions.size(); ++i) {
        // The first action of each name stays and the order is kept: A, B, A, C becomes A, B, C.
        if (!seen.insert(fActions[i].Buffer()).second)
            continue;
        if (kept != i) {
            fActions[kept] = fActions[i];
            // The slot moves along with its action, so C takes its value from slot 3 to slot 2. An
            // action that had no slot before gets 0.
            if (kept < kMaxActionPoses)
                fActionPoses[kept] = i < kMaxActionPoses ? fActionPoses[i] : 0;
        }
        ++kept;
    }
    // A list without repeats returns here, so the layer is not marked as modified.
    if (kept == fActions.size())
        return;
    fActions.resize(kept);
    // Slots past the shortened list are cleared, so that an old value does not stay behind the
    // last action.
    for (size_t i = kept; i < kMaxActionPoses; ++i)
        fActionPoses[i] = 0;
    MarkModified();
}
