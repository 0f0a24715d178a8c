// Editing a layer's animation as a whole: clearing, deleting, keying, copying
// and resetting frames over every channel, and the layer's named actions
// (poses): inserting, renaming, deleting, reordering and measuring them.
// Group-type layers pass every operation on to their children.
#include "zavolayer.h"

#include "bonelayer.h"
#include "channelvalue.h"
#include "grouplayer.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

constexpr int kStaleFrames = -10000;
constexpr int kMeasured = -9999;

// The rows that AddKey keys whether or not they are animated.
bool AlwaysKeyed(int id)
{
    return id == 10000 || id == 10001 || id == 10002 || id == 10030 || id == 10053;
}

bool IsDocumentRow(int id)
{
    return id >= ZavoLayerChannel::kFirstDocumentID && id <= ZavoLayerChannel::kLastDocumentID;
}

// Whether the channel's root (the end of its chain of active actions) has more
// keys than `threshold`.
bool HasMoreKeysThan(const AnimChannel* channel, int threshold)
{
    return channel->EditedChannel()->fNumKeys > threshold;
}

// The key `source` has at `sf`, with its interpolation, read now and written
// into `target` at `tf` when the returned call runs.
std::function<void()> KeyCopy(AnimChannel* source, int sf, AnimChannel* target, int tf)
{
    const ChannelValue value = ChannelValue::At(source, sf, true);
    InterpSetting setting;
    if (source->HasKey(sf)) {
        setting.interpMode = 1;
        setting.val1 = 0.1f;
        setting.val2 = 0.5f;
        setting.interval = ZavoGlobals::DefaultInterval;
        source->GetKeyInterp(sf, setting);
    }
    const bool keyed = source->HasKey(sf);
    return [value, setting, keyed, target, tf] {
        value.KeyAt(target, tf);
        if (keyed)
            target->SetKeyInterp(tf, setting);
        else
            target->SetKeyInterp(tf, ZavoGlobals::DefaultInterp, 0.1f, 0.5f);
    };
}

// The layer's children, or none for a layer that is not group-type.
GroupLayer* AsGroup(ZavoLayer* layer)
{
    return layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

template <typename Visit>
void ForEachChild(ZavoLayer* layer, Visit visit)
{
    if (GroupLayer* group = AsGroup(layer))
        for (int i = 0; i < group->CountLayers(); ++i)
            visit(group->Layer(i));
}

template <typename Visit>
void ForEachChildLastFirst(ZavoLayer* layer, Visit visit)
{
    if (GroupLayer* group = AsGroup(layer))
        for (int i = group->CountLayers() - 1; i >= 0; --i)
            visit(group->Layer(i));
}

// The table rows that editing may touch, with their channels.
struct Row {
    int index;
    ZavoLayerChannel info;
};

std::vector<Row> EditableRows(ZavoLayer* layer)
{
    std::vector<Row> rows;
    for (int index = layer->NumChannels() - 1; index >= 0; --index) {
        Row row{index, {}};
        row.info.infoOnly = true;
        row.info.noTotal = true;
        layer->GetChannelInfo(index, &row.info, false);
        if (row.info.TakesPartInWalks())
            rows.push_back(row);
    }
    return rows;
}

int FindName(const std::vector<PF_String>& names, const char* name, bool last)
{
    int found = -1;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (std::strcmp(names[i].Buffer(), name) == 0) {
            found = i;
            if (!last)
                break;
        }
    }
    return found;
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool SkeletonHasBone(const BoneLayer* bones, const char* name, const char* base)
{
    const M_Skeleton& skeleton = bones->fSkeleton;
    return skeleton.BoneByName(name) || (base && skeleton.BoneByName(base));
}

}  // namespace

void ZavoLayer::InitChannelInfo(ZavoLayerChannel* channel)
{
    channel->ResetOutputs();
}

void ZavoLayer::ForEachEditableChannel(const std::function<void(AnimChannel*, const ZavoLayerChannel&)>& visit)
{
    ForEachChannel(fDoc, true, [&](AnimChannel* channel, const ZavoLayerChannel& info, int) { visit(channel, info); });
}

std::vector<AnimChannel*> ZavoLayer::SubChannels(int index, const ZavoLayerChannel& info)
{
    std::vector<AnimChannel*> channels;
    VisitSubChannels(index, info, fDoc, [&](AnimChannel* channel, const ZavoLayerChannel&, int sub) {
        if (sub >= static_cast<int>(channels.size()))
            channels.resize(sub + 1);
        channels[sub] = channel;
    });
    return channels;
}

void ZavoLayer::ClearLayerKeyCount()
{
    fLayerKeys.Clear(0);
    fLayerKeys.SetKeySelected(0, false);
}

// Evaluates the layer at the next frame and back, so that its shown state
// follows the edited keys. SetCurFrame takes a document frame: the document's
// current one, else the layer's own; the last frame of the int range has no
// next one and steps back instead.
void ZavoLayer::RefreshAfterFrameEdit()
{
    const int frame = fDoc ? fDoc->CurrentFrame() : fCurFrame;
    SetCurFrame(frame < INT_MAX ? frame + 1 : frame - 1, false, kMuteHonoured);
    SetCurFrame(frame, false, kMuteHonoured);
}

void ZavoLayer::ClearAnimation(bool recursive, int frame, bool before, bool keepReferenced)
{
    const int f = DocToLayerFrame(frame);
    const bool keepFollowers = keepReferenced && IsReferencedLayer();
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        if (!HasMoreKeysThan(channel, 1) || (keepFollowers && channel->EditedChannel()->fRefClean))
            return;
        channel->SetRefClean(false);
        if (before)
            channel->ClearBefore(f);
        else
            channel->ClearAfter(f);
    });
    if (recursive)
        ForEachChild(this, [&](ZavoLayer* child) { child->ClearAnimation(true, frame, before, false); });
    ClearLayerKeyCount();
    MarkModified();
}

void ZavoLayer::DeleteKeysAtFrame(bool recursive, int frame)
{
    const int f = DocToLayerFrame(frame);
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        if (HasMoreKeysThan(channel, 1))
            channel->DeleteKey(f);
    });
    if (recursive)
        ForEachChild(this, [&](ZavoLayer* child) { child->DeleteKeysAtFrame(true, frame); });
    MarkModified();
}

void ZavoLayer::DeleteFrame(int frame, bool recursive)
{
    const int f = DocToLayerFrame(frame);
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) { channel->DeleteKey(f); });
    if (recursive)
        ForEachChildLastFirst(this, [&](ZavoLayer* child) { child->DeleteFrame(frame, true); });
    RefreshAfterFrameEdit();
}

void ZavoLayer::AddKey(int frame, bool recursive, bool animatedOnly)
{
    const int f = DocToLayerFrame(frame);
    const int threshold = animatedOnly ? 1 : 0;
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel& info) {
        if (AlwaysKeyed(info.channelID) || HasMoreKeysThan(channel, threshold))
            ChannelValue::At(channel, f).KeyAt(channel, f);
    });
    if (recursive)
        ForEachChild(this, [&](ZavoLayer* child) { child->AddKey(frame, true, animatedOnly); });
    MarkModified();
}

void ZavoLayer::CopyFrame(int from, int to, bool recursive)
{
    const long long offset = TotalTimingOffset();
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        ChannelValue::At(channel, Saturated(from + offset), true).KeyAt(channel, Saturated(to + offset));
    });
    if (recursive)
        ForEachChildLastFirst(this, [&](ZavoLayer* child) { child->CopyFrame(from, to, true); });
    RefreshAfterFrameEdit();
}

// The target row for a source row: the same index when its id matches, else
// the last row with that id.
static int MatchingRow(const std::vector<Row>& rows, const Row& source)
{
    for (const Row& row : rows)
        if (row.index == source.index && row.info.channelID == source.info.channelID)
            return static_cast<int>(&row - rows.data());
    for (const Row& row : rows)  // rows run from the last to the first
        if (row.info.channelID == source.info.channelID)
            return static_cast<int>(&row - rows.data());
    return -1;
}

void ZavoLayer::CopyFrameFromLayer(int from, int to, bool, ZavoLayer* source)
{
    CopyFramesFromLayer({{from, to}}, source);
}

// Every value is read before the first key is written: a range pasted onto
// its own layer over frames it still reads from would otherwise copy the keys
// it has just written, and the keys change the frames between them too.
void ZavoLayer::CopyFramesFromLayer(const std::vector<std::pair<int, int>>& frames, ZavoLayer* source)
{
    if (!source)
        return;
    std::vector<std::function<void()>> writes;
    std::vector<ZavoLayer*> edited;
    for (const auto& [from, to] : frames)
        ReadFrameFromLayer(from, to, source, writes, edited);
    for (const std::function<void()>& write : writes)
        write();
    for (ZavoLayer* layer : edited) {
        layer->RefreshAfterFrameEdit();
        layer->MarkModified();
    }
}

void ZavoLayer::ReadFrameFromLayer(int from, int to, ZavoLayer* source, std::vector<std::function<void()>>& writes,
                                   std::vector<ZavoLayer*>& edited)
{
    const int sf = Saturated(static_cast<long long>(from) + source->TotalTimingOffset());
    const int tf = Saturated(static_cast<long long>(to) + TotalTimingOffset());
    auto copyable = [](std::vector<Row> rows) {
        std::erase_if(rows, [](const Row& row) { return IsDocumentRow(row.info.channelID); });
        return rows;
    };
    const std::vector<Row> mine = copyable(EditableRows(this));
    for (const Row& row : copyable(EditableRows(source))) {
        const int match = MatchingRow(mine, row);
        if (match < 0)
            continue;
        const std::vector<AnimChannel*> from = source->SubChannels(row.index, row.info);
        const std::vector<AnimChannel*> into = SubChannels(mine[match].index, mine[match].info);
        if (from.size() != into.size())
            continue;
        for (size_t sub = 0; sub < from.size(); ++sub) {
            AnimChannel* s = from[sub];
            AnimChannel* t = into[sub];
            if (s && t && s->ChannelType() == t->ChannelType() && HasMoreKeysThan(s, 1) &&
                !GroupLayer::IsUnusedLayerOrder(this, t))
                writes.push_back(KeyCopy(s, sf, t, tf));
        }
    }
    GroupLayer* group = AsGroup(this);
    GroupLayer* other = AsGroup(source);
    if (group && other && group->CountLayers() == other->CountLayers())
        for (int i = group->CountLayers() - 1; i >= 0; --i)
            group->Layer(i)->ReadFrameFromLayer(from, to, other->Layer(i), writes, edited);
    if (std::find(edited.begin(), edited.end(), this) == edited.end())
        edited.push_back(this);
}

void ZavoLayer::UnMuteAllChannels(bool, bool)
{
    ForEachEditableChannel([](AnimChannel* channel, const ZavoLayerChannel&) { channel->Mute(false); });
    ForEachChild(this, [](ZavoLayer* child) { child->UnMuteAllChannels(true, true); });
    ClearLayerKeyCount();
    MarkModified();
}

void ZavoLayer::ResetAnimation(bool recursive, bool animatedOnly)
{
    const int threshold = animatedOnly ? 1 : 0;
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        if (HasMoreKeysThan(channel, threshold) && !GroupLayer::IsUnusedLayerOrder(this, channel))
            channel->Reset(fCurFrame);
    });
    if (recursive)
        ForEachChild(this, [&](ZavoLayer* child) { child->ResetAnimation(true, animatedOnly); });
    MarkModified();
}

void ZavoLayer::InsertPose(const char* name, int frame, bool byReference)
{
    if (!name || fCurrentAction == name)
        return;
    const int shifted = Saturated(static_cast<long long>(frame) + TotalTimingOffset());
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        if (byReference)
            channel->InsertPoseByReference(name, shifted);
        else
            channel->InsertPose(name, shifted);
    });
    ForEachChild(this, [&](ZavoLayer* child) { child->InsertPose(name, frame, byReference); });
    MarkModified();
}

void ZavoLayer::RenamePose(const char* oldName, const char* newName)
{
    if (!oldName)
        return;
    const char* renamed = newName ? newName : "";
    const int index = FindName(fActions, oldName, false);
    if (index < 0)
        return;
    const PF_String previous(oldName);  // the caller's text may be this very entry
    fActions[index] = renamed;
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        channel->SetRefClean(false);
        if (AnimChannel* action = channel->ActionAt(channel->FindAction(previous.Buffer())))
            action->fName = renamed;
    });
    ForEachChild(this, [&](ZavoLayer* child) { child->RenamePose(previous.Buffer(), renamed); });
    if (fCurrentAction == previous.Buffer())
        ActivatePose(renamed, true);
    MarkModified();
}

void ZavoLayer::DeletePose(const char* name)
{
    if (!name)
        return;
    const PF_String deleted(name);
    const int index = FindName(fActions, name, false);
    if (index >= 0) {
        fActions.erase(fActions.begin() + index);
        if (index < kMaxActionPoses) {
            std::copy(fActionPoses.begin() + index + 1, fActionPoses.end(), fActionPoses.begin() + index);
            fActionPoses.back() = 0;
        }
    }
    ForEachEditableChannel(
        [&](AnimChannel* channel, const ZavoLayerChannel&) { channel->DeletePose(deleted.Buffer()); });
    ForEachChild(this, [&](ZavoLayer* child) { child->DeletePose(deleted.Buffer()); });
    if (index >= 0 && fCurrentAction == deleted.Buffer())
        ActivatePose(nullptr, true);
    MarkModified();
}

void ZavoLayer::ReorderPose(const char* name, const char* afterName)
{
    if (!name)
        return;
    const int a = FindName(fActions, name, true);
    const bool toFront = !afterName || !*afterName;
    const int b = toFront ? -1 : FindName(fActions, afterName, true);
    // An action put after itself stays where it is.
    if (a >= 0 && a != b && (toFront || b >= 0)) {
        const int target = toFront ? 0 : (a < b ? b : b + 1);
        MoveAction(a, target);
    }
    ForEachChild(this, [&](ZavoLayer* child) { child->ReorderPose(name, afterName); });
    MarkModified();
}

// Moves the action at `from` to `to`, its "pose" value with it.
void ZavoLayer::MoveAction(int from, int to)
{
    if (from == to)
        return;
    auto rotate = [from, to](auto begin) {
        if (from < to)
            std::rotate(begin + from, begin + from + 1, begin + to + 1);
        else
            std::rotate(begin + to, begin + from, begin + from + 1);
    };
    rotate(fActions.begin());
    // Actions from index kMaxActionPoses on have no pose key: a move across
    // that bound still shifts the keys of the actions in between.
    std::vector<int32_t> poses(static_cast<size_t>(std::max(from, to)) + 1, 0);
    const size_t kept = std::min(poses.size(), fActionPoses.size());
    std::copy_n(fActionPoses.begin(), kept, poses.begin());
    rotate(poses.begin());
    std::copy_n(poses.begin(), kept, fActionPoses.begin());
    fActionFrames.clear();
}

int ZavoLayer::PoseDuration(const char* name)
{
    if (!name)
        return 0;
    if (static_cast<int>(fActionFrames.size()) != CountActions())
        fActionFrames.assign(CountActions(), kStaleFrames);
    const int index = FindName(fActions, name, false);
    if (index >= 0 && fActionFrames[index] >= kMeasured)
        return fActionFrames[index];
    int length = 0;
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        if (AnimChannel* action = channel->ActionAt(channel->FindAction(name)))
            length = std::max(length, action->Duration());
    });
    ForEachChild(this, [&](ZavoLayer* child) { length = std::max(length, child->PoseDuration(name)); });
    if (index >= 0)
        fActionFrames[index] = length;
    return length;
}

void ZavoLayer::MeasurePoseDurations()
{
    if (static_cast<int>(fActionFrames.size()) != CountActions())
        fActionFrames.assign(CountActions(), kStaleFrames);
    const std::unordered_map<std::string, int> lengths = PoseDurationsByName();
    // A name's later entries take its first one's length too, which PoseDuration answers.
    for (int i = 0; i < CountActions(); ++i) {
        if (fActionFrames[i] >= kMeasured)
            continue;
        const auto found = lengths.find(fActions[i].Buffer());
        fActionFrames[i] = found == lengths.end() ? 0 : found->second;
    }
}

int ZavoLayer::PoseDurationAt(int index)
{
    if (index < 0 || index >= CountActions())
        return 0;
    if (static_cast<int>(fActionFrames.size()) == CountActions() && fActionFrames[index] >= kMeasured)
        return fActionFrames[index];
    return PoseDuration(fActions[index].Buffer());
}

std::unordered_map<std::string, int> ZavoLayer::PoseDurationsByName()
{
    struct Length {
        int frames = 0;
        int channel = -1;  // the last channel measured: its first action of a name is the one found
    };
    std::unordered_map<std::string_view, Length> measured;
    int channels = 0;
    ForEachEditableChannel([&](AnimChannel* channel, const ZavoLayerChannel&) {
        for (int i = 0; i < channel->CountActions(); ++i) {
            AnimChannel* action = channel->ActionAt(i);
            Length& length = measured[action->fName.Buffer()];
            if (length.channel == channels)
                continue;
            length.channel = channels;
            length.frames = std::max(length.frames, action->Duration());
        }
        ++channels;
    });
    std::unordered_map<std::string, int> lengths;
    lengths.reserve(measured.size());
    for (const auto& [name, length] : measured)
        lengths.emplace(name, length.frames);
    ForEachChild(this, [&](ZavoLayer* child) {
        for (const auto& [name, length] : child->PoseDurationsByName()) {
            int& mine = lengths[name];
            mine = std::max(mine, length);
        }
    });
    // What is cached already is what PoseDuration answers.
    if (static_cast<int>(fActionFrames.size()) == CountActions()) {
        std::unordered_set<std::string_view> seen;
        for (int i = 0; i < CountActions(); ++i)
            if (seen.insert(fActions[i].Buffer()).second && fActionFrames[i] >= kMeasured)
                lengths[fActions[i].Buffer()] = fActionFrames[i];
    }
    return lengths;
}

bool ZavoLayer::IsSmartBonePose(const char* name)
{
    return name && FindName(fActions, name, false) >= 0 && IsSmartBoneActionName(name);
}

bool ZavoLayer::IsSmartBoneActionName(const char* name)
{
    if (!name || !*name)
        return false;
    PF_String base;
    const size_t length = std::strlen(name);
    if (length >= 2 && std::strcmp(name + length - 2, " 2") == 0)
        base = PF_String(name).Left(static_cast<int>(std::strrchr(name, ' ') - name));
    const char* baseName = base.IsEmpty() ? nullptr : base.Buffer();
    if ((LayerType() == LT_BONE || LayerType() == LT_SWITCH) &&
        SkeletonHasBone(static_cast<BoneLayer*>(this), name, baseName))
        return true;
    auto* bones = static_cast<BoneLayer*>(ControllingBoneLayer(true));
    return bones && SkeletonHasBone(bones, name, baseName);
}

void ZavoLayer::SetUserTags(const char* tags)
{
    const char* begin = tags ? tags : "";
    const char* end = begin + std::strlen(begin);
    while (begin < end && IsAsciiSpace(*begin))
        ++begin;
    while (end > begin && IsAsciiSpace(end[-1]))
        --end;
    fLayerUserTags = PF_String(std::string(begin, end).c_str());
}
