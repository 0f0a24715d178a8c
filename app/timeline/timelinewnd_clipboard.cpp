// TimelineWnd: the panel's own key clipboard, a JSON snapshot of the listed
// layers and the document's channels whose selected keys are pasted.
#include "timelinewnd.h"

#include "animchannel.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "bonelayer.h"
#include "channelvalue.h"
#include "grouplayer.h"
#include "saturatedframe.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kCopyVersion = 1040;
constexpr int kFirstBoneID = 10053;
constexpr int kLastBoneID = 10105;
constexpr int kLayerMarkersID = 10025;
// Channel tables of different layer classes share their last entries.
constexpr int kSharedEntries = 33;

bool IsNumericType(int type) { return type == CHANNEL_VAL || type == CHANNEL_VEC2 || type == CHANNEL_VEC3; }

// Every key of a marker track is a marker the user sees.
enum class Track { kValues, kMarkers };

// Total offset of the layer's time: 0 while it edits an action.
int LayerOffset(ZavoLayer* layer) { return layer->CurrentAction()[0] != '\0' ? 0 : layer->TotalTimingOffset(); }

// The selected keys of `source`, moved so that `startFrame` lands on `frame`,
// written into `target` with their settings and deselected there. With
// `relative` numeric values become offsets from the target's value at `frame`.
void PasteChannel(AnimChannel* source, AnimChannel* target, int startFrame, int frame, bool relative,
                  Track track = Track::kValues)
{
    AnimChannel* keys = source->EditedChannel();
    const bool offset = relative && IsNumericType(source->ChannelType());
    ChannelValue shift;
    if (offset) {
        const ChannelValue base = ChannelValue::At(keys, startFrame);
        shift = ChannelValue::At(target, frame);
        for (int i = 0; i < 4; ++i)
            shift.n[i] -= base.n[i];
    }
    // A marker track's placeholder key stays where it is: moved, it would
    // show as a marker without a name.
    const bool markers = keys->ChannelType() == CHANNEL_STRING;
    std::vector<int> selected;
    for (int id = 0; id < keys->CountKeys(); ++id) {
        if (keys->IsKeySelectedByID(id) && !(markers && keys->GetKeyWhen(id) == ZavoDoc::kMarkerHiddenFrame))
            selected.push_back(id);
    }
    // The key keeping the current value would be a marker no one copied.
    if (relative && !selected.empty() && track != Track::kMarkers)
        target->AddKey(frame);
    for (int id : selected) {
        const int when = keys->GetKeyWhen(id);
        const int to = Saturated(static_cast<long long>(when) - startFrame + frame);
        ChannelValue value = ChannelValue::At(keys, when);
        if (offset) {
            for (int i = 0; i < 4; ++i)
                value.n[i] += shift.n[i];
        }
        value.KeyAt(target, to);
        InterpSetting interp;
        keys->GetKeyInterpByID(id, interp);
        interp.flags &= ~KEY_SELECTED;
        target->SetKeyInterp(to, interp);
    }
}

// Split vector channels are pasted dimension by dimension.
void PasteWhole(AnimChannel* source, AnimChannel* target, int startFrame, int frame, bool relative,
                Track track = Track::kValues)
{
    const int type = source->ChannelType();
    if ((type == CHANNEL_VEC2 || type == CHANNEL_VEC3) && source->AreDimensionsSplit() &&
        target->AreDimensionsSplit()) {
        for (int d = 0; d < (type == CHANNEL_VEC3 ? 3 : 2); ++d) {
            AnimVal* from = source->DimensionChannel(d);
            AnimVal* to = target->DimensionChannel(d);
            if (from && to)
                PasteChannel(from, to, startFrame, frame, relative);
        }
        return;
    }
    PasteChannel(source, target, startFrame, frame, relative, track);
}

bool TakesPart(const ZavoLayerChannel& info)
{
    const int id = info.channelID;
    return !info.selectionBased && info.subChannelCount > 0 && id != ZavoLayerChannel::kAllChannelsID &&
           !(id >= kFirstBoneID && id <= kLastBoneID) &&
           !(id >= ZavoLayerChannel::kFirstDocumentID && id <= ZavoLayerChannel::kLastDocumentID);
}

void PasteChannelTables(ZavoLayer* source, ZavoLayer* target, int startFrame, int frame, bool relative)
{
    const int sN = source->NumChannels(), dN = target->NumChannels();
    const bool sameType = source->LayerType() == target->LayerType();
    const int sLow = sameType ? -1 : std::max(sN, 32) - kSharedEntries;
    const int dLow = sameType ? -1 : std::max(dN, 32) - kSharedEntries;
    for (int s = sN - 2, d = dN - 2; s > sLow && d > dLow && s >= 0 && d >= 0; --s, --d) {
        ZavoLayerChannel from, to;
        ZavoLayer::InitChannelInfo(&from);
        ZavoLayer::InitChannelInfo(&to);
        source->GetChannelInfo(s, &from, false);
        target->GetChannelInfo(d, &to, false);
        if (!TakesPart(from) || from.channelID != to.channelID || to.subChannelCount < 1)
            continue;
        for (int j = 0; j < std::min(from.subChannelCount, to.subChannelCount); ++j) {
            AnimChannel* a = source->Channel(s, j, nullptr, false);
            AnimChannel* b = target->Channel(d, j, nullptr, false);
            if (a && b && a->ChannelType() == b->ChannelType() && !GroupLayer::IsUnusedLayerOrder(target, b))
                PasteWhole(a, b, startFrame, frame, relative,
                           from.channelID == kLayerMarkersID ? Track::kMarkers : Track::kValues);
        }
    }
}

// A set of bones as one unbranched chain, root first; false when it is not one.
bool OrderAsChain(const M_Skeleton& skeleton, std::vector<int>& list)
{
    const auto inList = [&](int id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    int tops = 0, top = -1;
    for (int id : list) {
        if (!inList(skeleton.Bone(id)->fParent)) {
            ++tops;
            top = id;
        }
        if (skeleton.CountBoneChildren(id, false) > 1)
            return false;
    }
    if (tops != 1)
        return false;
    std::vector<int> chain{top};
    while (chain.size() < list.size()) {
        const auto child = std::find_if(list.begin(), list.end(),
                                        [&](int id) { return skeleton.Bone(id)->fParent == chain.back(); });
        if (child == list.end())
            return false;
        chain.push_back(*child);
    }
    list = std::move(chain);
    return true;
}

std::vector<AnimChannel*> BoneChannels(M_Bone& b)
{
    return {&b.fPhysicsMotorSpeed, &b.fAnimPos,  &b.fAnimAngle,      &b.fAnimScale,
            &b.fFlipH,             &b.fFlipV,    &b.fTargetBone,     &b.fAnimParent,
            &b.fIKLock,            &b.fIKParentTarget, &b.fIKGlobalAngle, &b.fBoneDynamics};
}

void PasteBones(ZavoLayer* source, ZavoLayer* target, int startFrame, int frame, bool relative)
{
    if (!source->IsBoneType() || !target->IsBoneType())
        return;
    M_Skeleton& from = static_cast<BoneLayer*>(source)->fSkeleton;
    M_Skeleton& to = static_cast<BoneLayer*>(target)->fSkeleton;
    std::vector<int> a, b;
    for (int i = 0; i < from.CountBones(); ++i) {
        if (from.Bone(i) && from.Bone(i)->HasSelectedKeys())
            a.push_back(i);
    }
    for (int i = 0; i < to.CountBones(); ++i) {
        if (to.Bone(i) && to.Bone(i)->fSelected)
            b.push_back(i);
    }
    bool byName = a.size() != b.size() || a.empty();
    if (!byName && a.size() != 1)
        byName = !OrderAsChain(from, a) || !OrderAsChain(to, b);
    std::vector<std::pair<M_Bone*, M_Bone*>> pairs;
    if (!byName) {
        for (size_t i = 0; i < a.size(); ++i)
            pairs.emplace_back(from.Bone(a[i]), to.Bone(b[i]));
    } else {
        for (int i = 0; i < from.CountBones(); ++i) {
            M_Bone* bone = from.Bone(i);
            if (!bone || bone->fName.IsEmpty())
                continue;
            for (int j = 0; j < to.CountBones(); ++j) {
                if (to.Bone(j) && std::strcmp(to.Bone(j)->fName.Buffer(), bone->fName.Buffer()) == 0) {
                    pairs.emplace_back(bone, to.Bone(j));
                    break;
                }
            }
        }
    }
    for (auto& [s, d] : pairs) {
        const std::vector<AnimChannel*> fromChannels = BoneChannels(*s);
        const std::vector<AnimChannel*> toChannels = BoneChannels(*d);
        for (size_t k = 0; k < fromChannels.size(); ++k) {
            if (fromChannels[k]->ChannelType() == toChannels[k]->ChannelType())
                PasteWhole(fromChannels[k], toChannels[k], startFrame, frame, relative);
        }
    }
}

// The document's camera and marker channels, in snapshot order.
struct DocumentChannels {
    AnimVec3 track;
    AnimVal zoom;
    AnimVal roll;
    AnimVec2 panTilt;
    AnimString markers;
    std::vector<std::pair<const char*, AnimChannel*>> Entries()
    {
        return {{"camera_track", &track}, {"camera_zoom", &zoom}, {"camera_roll", &roll},
                {"camera_pan_tilt", &panTilt}, {"timeline_markers", &markers}};
    }
};

std::vector<std::pair<const char*, AnimChannel*>> DocumentEntries(ZavoDoc* doc)
{
    return {{"camera_track", &doc->fCameraTrack}, {"camera_zoom", &doc->fCameraZoom},
            {"camera_roll", &doc->fCameraRoll}, {"camera_pan_tilt", &doc->fCameraPanTilt},
            {"timeline_markers", &doc->fTimelineMarkers}};
}

}  // namespace

namespace {

// The layers listed together on the timeline, in the order the clipboard
// keeps them (the current layer when no others are listed).
std::vector<ZavoLayer*> ClipboardLayers(ZavoDoc* doc)
{
    std::vector<ZavoLayer*> layers;
    const int count = doc->CountTimelineLayers(nullptr);
    const std::vector<ZavoLayer*>& listed = doc->fTimelineLayers;
    const std::vector<ZavoLayer*>& selected = doc->fSelectedLayers;
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = doc->SelLayer();
        if (listed.size() >= 2 && static_cast<size_t>(i) < listed.size())
            layer = listed[listed.size() - 1 - static_cast<size_t>(i)];
        else if (selected.size() >= 2 && static_cast<size_t>(i) < selected.size())
            layer = selected[selected.size() - 1 - static_cast<size_t>(i)];
        if (layer && std::find(layers.begin(), layers.end(), layer) == layers.end())
            layers.push_back(layer);
    }
    if (layers.empty() && doc->SelLayer())
        layers.push_back(doc->SelLayer());
    return layers;
}

// The name under which each listed layer other than `current` is kept in the
// snapshot: its UUID, with the layer's rank among those sharing it appended
// when a file gave several layers one UUID, so that each still gets its own keys.
std::vector<std::string> SnapshotNames(const std::vector<ZavoLayer*>& layers, ZavoLayer* current)
{
    std::vector<std::string> uuids, names;
    for (ZavoLayer* layer : layers) {
        if (layer == current) {
            names.emplace_back();
            continue;
        }
        const std::string uuid = layer->UUID();
        const auto rank = std::count(uuids.begin(), uuids.end(), uuid);
        uuids.push_back(uuid);
        names.push_back(rank == 0 ? uuid : uuid + "#" + std::to_string(rank + 1));
    }
    return names;
}

// The channels whose keys a user selects: a split vector's keys are those of
// its dimensions, as its rows show them.
std::vector<AnimChannel*> KeyedParts(AnimChannel* channel)
{
    const int type = channel->ChannelType();
    if ((type != CHANNEL_VEC2 && type != CHANNEL_VEC3) || !channel->AreDimensionsSplit())
        return {channel};
    std::vector<AnimChannel*> parts;
    for (int d = 0; d < (type == CHANNEL_VEC3 ? 3 : 2); ++d) {
        if (AnimVal* dimension = channel->DimensionChannel(d))
            parts.push_back(dimension);
    }
    return parts.empty() ? std::vector<AnimChannel*>{channel} : parts;
}

// The earliest selected key of a layer's channels, in the current layer's
// time; the document channels carry no layer offset. None when no key counts.
std::optional<int> EarliestSelected(ZavoLayer* layer, ZavoDoc* doc, int offset)
{
    std::optional<int> earliest;
    for (int c = layer->NumChannels() - 1; c >= 0; --c) {
        ZavoLayerChannel info;
        ZavoLayer::InitChannelInfo(&info);
        layer->GetChannelInfo(c, &info, false);
        const bool documentRow =
            info.channelID >= ZavoLayerChannel::kFirstDocumentID && info.channelID <= ZavoLayerChannel::kLastDocumentID;
        for (int sub = 0; sub < info.subChannelCount; ++sub) {
            AnimChannel* whole = layer->Channel(c, sub, doc, false);
            if (!whole)
                continue;
            for (AnimChannel* channel : KeyedParts(whole)) {
                for (int k = channel->CountKeys() - 1; k >= 0; --k) {
                    if (!channel->IsKeySelectedByID(k) || channel->GetKeyWhen(k) == ZavoDoc::kMarkerHiddenFrame)
                        continue;
                    const int frame = Saturated(static_cast<long long>(channel->GetKeyWhen(k)) +
                                                (documentRow ? offset : 0));
                    earliest = std::min(earliest.value_or(frame), frame);
                }
            }
        }
    }
    return earliest;
}

}  // namespace

void TimelineWnd::CopyKeys()
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current)
        return;
    DropRowsOfRemovedLayers();
    if (CountSelectedKeys() == 0)
        return;
    const int offset = LayerOffset(current);
    const std::vector<ZavoLayer*> layers = ClipboardLayers(fDoc);
    // The start is the earliest selected key of every listed layer, so that
    // a copy of other layers' keys alone still pastes at the current frame.
    // Keys at any frame count: the start is no placeholder that a late key
    // could be taken for.
    std::optional<int> start = EarliestSelected(current, fDoc, offset);
    for (ZavoLayer* layer : layers) {
        if (layer == current)
            continue;
        if (const std::optional<int> earliest = EarliestSelected(layer, fDoc, offset))
            start = std::min(start.value_or(*earliest), *earliest);
    }
    if (!start)
        return;  // nothing a paste could place: the previous snapshot stays
    fCopyStartFrame = *start;
    fKeyClipboard.write([&](ZavoDocWriter& w) {
        w.writeValue("version", kCopyVersion);
        w.writeValue("sel_type", current->LayerType());
        current->Save(w, "sel_layer");
        w.writeValue("pose", current->CurrentAction());
        for (const auto& [key, channel] : DocumentEntries(fDoc)) {
            w.writeKey(key);
            channel->Save(w, true, false);
        }
        const std::vector<std::string> names = SnapshotNames(layers, current);
        for (size_t i = 0; i < layers.size(); ++i) {
            if (layers[i] == current)
                continue;
            w.writeValue(("type_" + names[i]).c_str(), layers[i]->LayerType());
            layers[i]->Save(w, ("layer_" + names[i]).c_str());
        }
    });
}

// The rows show no more than the most timeline layers the settings allow,
// while a paste reaches every listed layer: the undo step holds them all.
void TimelineWnd::PrepPasteUndo(const std::vector<ZavoLayer*>& targets)
{
    std::vector<ZavoLayer*> layers;
    for (int r = 0; r < RowCount(); ++r) {
        if (ZavoLayer* owner = Row(r)->fOwner; owner && std::find(layers.begin(), layers.end(), owner) == layers.end())
            layers.push_back(owner);
    }
    for (ZavoLayer* target : targets) {
        if (std::find(layers.begin(), layers.end(), target) == layers.end())
            layers.push_back(target);
    }
    RecordTimelineUndo(layers);
}

void TimelineWnd::PasteKeys(bool relative)
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current || fKeyClipboard.isEmpty())
        return;
    DropRowsOfRemovedLayers();  // their owners take the undo step
    const std::vector<ZavoLayer*> targets = ClipboardLayers(fDoc);
    const std::vector<std::string> names = SnapshotNames(targets, current);
    DocumentChannels documentChannels;
    std::unique_ptr<ZavoLayer> sourceLayer;
    std::vector<std::unique_ptr<ZavoLayer>> others(targets.size());  // by target
    PF_String pose;
    const int F = fDoc->CurrentFrame();
    // The copies are read for their keys alone: a media file gone since the
    // copy is no question for the user at every paste.
    const ZavoGlobals::MissingMediaAlertsScope noQuestions(false);
    const bool read = fKeyClipboard.readKeys([&](const ZavoDocReader& r) {
        int type = 0;
        r.readValue("sel_type", type, false);
        r.readValue("pose", pose, false);
        sourceLayer.reset(ZavoLayer::CreateLayer(type));
        if (!sourceLayer)
            return false;
        bool loaded = true;
        r.readObject("sel_layer", false, [&] { loaded = sourceLayer->Load(r); });
        if (!loaded)
            return false;
        for (const auto& [key, channel] : documentChannels.Entries())
            r.readObject(key, false, [&r, channel = channel] { channel->Load(r, true, false); });
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i] == current)
                continue;
            r.readValue(("type_" + names[i]).c_str(), type, false);
            std::unique_ptr<ZavoLayer> layer(ZavoLayer::CreateLayer(type));
            bool found = false, ok = true;
            if (layer)
                found = r.readObject(("layer_" + names[i]).c_str(), false, [&] { ok = layer->Load(r); });
            if (layer && found && ok)
                others[i] = std::move(layer);
        }
        return true;
    });
    if (!read || !sourceLayer)
        return;
    if (!pose.IsEmpty())
        sourceLayer->ActivatePose(pose.Buffer(), true);
    PrepPasteUndo(targets);
    fDoc->SetDirty();
    const int o = LayerOffset(current);
    const int P = Saturated(static_cast<long long>(F) + o);
    for (size_t i = 0; i < targets.size(); ++i) {
        ZavoLayer* target = targets[i];
        ZavoLayer* source = target == current ? sourceLayer.get() : others[i].get();
        if (!source)
            continue;
        PasteChannelTables(source, target, fCopyStartFrame, P, relative);
        PasteBones(source, target, fCopyStartFrame, P, relative);
        if (target != current)
            continue;
        const auto from = documentChannels.Entries();
        const auto to = DocumentEntries(fDoc);
        for (size_t i = 0; i < from.size(); ++i)
            PasteWhole(from[i].second, to[i].second, Saturated(static_cast<long long>(fCopyStartFrame) - o), F,
                       relative, to[i].second == &fDoc->fTimelineMarkers ? Track::kMarkers : Track::kValues);
    }
    sourceLayer.reset();
    UpdatePalette(false);  // the waveform with it
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshMainLayer);
}
