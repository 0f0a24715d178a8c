// TimelineWnd: the rows, rebuilt from the document, and which of them show.
#include "timelinewnd.h"

#include "animchannel.h"
#include "animstring.h"
#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_audioextractor.h"
#include "pf_message.h"
#include "saturatedframe.h"
#include "switchlayer.h"
#include "timelinechannelshow.h"
#include "timelinetext.h"
#include "timelinetoolbarview.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr int kLayerMarkersID = 10025;
constexpr int kDocumentMarkersID = 10130;
constexpr int kAudioLevelID = 10119;
constexpr int kRestartMediaID = 10120;
constexpr int kKestrianConsolidatedID = 10107;
constexpr int kSelectedKestrianConsolidatedID = 10109;
constexpr int kSwitchID = 10113;

bool DefaultShowsCurve(int id) { return id == 10000 || id == 10001 || id == 10002 || id == 10054; }

bool IsEditingAction(const ZavoLayer* layer) { return layer && layer->CurrentAction()[0] != '\0'; }

// The number of rows a channel index gives: one per dimension of a vector channel.
int DimensionRows(ZavoLayer* layer, int index, const ZavoLayerChannel& info, ZavoDoc* doc)
{
    if (info.subChannelCount < 1)
        return 1;
    AnimChannel* channel = layer->Channel(index, 0, doc, true);
    if (!channel)
        return 1;
    if (channel->ChannelType() == CHANNEL_VEC3)
        return 3;
    return channel->ChannelType() == CHANNEL_VEC2 ? 2 : 1;
}

// A switch key shows the label colour of the child it selects.
int SwitchChildLabel(SwitchLayer* layer, AnimChannel* channel, int frame)
{
    if (channel->ChannelType() != CHANNEL_STRING)
        return 0;
    const ZavoLayer* child = layer->LayerByName(static_cast<AnimString*>(channel)->GetValue(frame));
    const int label = child ? child->LabelColor() : 0;
    return label >= 1 && label <= 11 ? label : 0;
}

bool PlaysSound(ZavoLayer* layer)
{
    if (layer->LayerType() != LT_AUDIO && layer->LayerType() != LT_IMAGE)
        return false;
    const auto* extractor = static_cast<AudioLayer*>(layer)->Extractor();
    return extractor && extractor->fSamples && extractor->fSampleCount > 0;
}

}  // namespace

std::vector<ZavoLayer*> TimelineWnd::TimelineLayers()
{
    std::vector<ZavoLayer*> layers;
    const int count = fDoc->CountTimelineLayers(nullptr);
    if (count == 1 && fDoc->SelLayer())
        layers.push_back(fDoc->SelLayer());
    if (count < 2)
        return layers;
    fMultiLayer = true;
    if (ZavoGlobals::MaxTimelineLayers < 2)
        ZavoGlobals::MaxTimelineLayers = 2;
    const int n = std::min(count, ZavoGlobals::MaxTimelineLayers);
    const std::vector<ZavoLayer*>& listed = fDoc->fTimelineLayers;
    const std::vector<ZavoLayer*>& selected = fDoc->fSelectedLayers;
    const std::vector<ZavoLayer*>* source = listed.size() > 1 ? &listed : (selected.size() >= 2 ? &selected : nullptr);
    for (int i = 0; i < n; ++i) {
        ZavoLayer* layer = fDoc->SelLayer();
        if (source && static_cast<size_t>(i) < source->size())
            layer = (*source)[source->size() - 1 - static_cast<size_t>(i)];
        if (layer)
            layers.push_back(layer);
    }
    return layers;
}

void TimelineWnd::UpdatePalette(bool keepTitle)
{
    if (fRebuilding || !fDoc)
        return;
    fRebuilding = true;
    const bool editingAction = IsEditingAction(fDoc->SelLayer());
    const int end = fDoc->EndFrame();
    fEndFrame = end >= 1 ? end : fDoc->AnimDuration();
    if (!keepTitle)
        ShowActionInTitle(editingAction ? fDoc->SelLayer()->CurrentAction() : nullptr);
    fMultiLayer = false;
    fRows.clear();
    for (ZavoLayer* layer : TimelineLayers())
        AddLayerRows(layer, editingAction);
    UpdateAudioWaveform();
    FixupScrollbars();
    if (fToolbarView)
        fToolbarView->UpdateState();
    fRebuilding = false;
}

// While an action is edited the title names it, in the floating window's
// title bar or the docked tab.
void TimelineWnd::ShowActionInTitle(const char* action)
{
    std::string title = TimelineText("/Windows/Timeline/Title=Timeline");
    if (action) {
        title += " : ";
        title += action;
    }
    SetTitle(title.c_str());
}

void TimelineWnd::AddLayerRows(ZavoLayer* layer, bool editingAction)
{
    const int channels = layer->NumChannels();
    for (int c = 0; c < channels; ++c) {
        ZavoLayerChannel scratch;
        ZavoLayer::InitChannelInfo(&scratch);
        layer->GetChannelInfo(c, &scratch, true);
        const int dimensions = DimensionRows(layer, c, scratch, fDoc);
        for (int k = 0; k < dimensions; ++k) {
            auto row = std::make_unique<TimelineChannelData>();
            row->fOwner = layer;
            row->fTimeOffset = layer->TotalTimingOffset();
            row->fChannelIndex = c;
            row->fDimension = k;
            row->GetChannelInfo(fDoc, true);
            const int id = row->ChannelID();
            row->fShowCurve = DefaultShowsCurve(id);
            const std::string key = "g_" + std::to_string(id);
            if (layer->Metadata()->HasKey(key.c_str()))
                row->fShowCurve = layer->Metadata()->GetBool(key.c_str());
            row->ClearKeys();
            const bool firstOfLayer = fRows.empty() || fRows.back()->fOwner != layer;
            TimelineChannelData* added = row.get();
            fRows.push_back(std::move(row));
            if (firstOfLayer)
                FillVisibilityTrack(added);
            const bool unconsolidatedAll = id == ZavoLayerChannel::kAllChannelsID &&
                                           !ZavoGlobals::UseMasterAnimChannel && !layer->AreChannelsConsolidated();
            if (!unconsolidatedAll && !(added->IsDocumentRow() && editingAction))
                GatherRowKeys(added, RowCount() - 1);
            if (!(added->fInfo.separableDimensions && added->fSplit && added->fInfo.subChannelCount > 0))
                break;
        }
    }
}

namespace {

// Document frames (below `limit`) at which a channel the visibility depends
// on may change it: its keys, and every frame after a key whose value moves
// on (cycles, noise, poses, or, for the opacity, a change towards the next
// key or a Bezier curve, whose handles may leave the line between two equal keys).
void AddChangeFrames(AnimChannel& channel, int offset, bool continuous, int limit, std::vector<int>* frames)
{
    const int count = channel.CountKeys();
    for (int i = 0; i < count; ++i) {
        const int frame = Saturated(static_cast<long long>(channel.GetKeyWhen(i)) - offset);
        frames->push_back(frame);
        const int mode = channel.GetKeyInterpModeByID(i);
        const bool last = i + 1 == count;
        const int next = last ? limit : Saturated(static_cast<long long>(channel.GetKeyWhen(i + 1)) - offset);
        bool moves = mode == INTERP_CYCLE || mode == INTERP_NOISY || mode == INTERP_POSE;
        if (continuous && !last) {
            AnimVal& values = static_cast<AnimVal&>(channel);
            moves = moves || mode == INTERP_BEZIER || values.GetValueByID(i) != values.GetValueByID(i + 1);
        }
        for (int f = std::max(Saturated(frame + 1LL), 1); moves && f < std::min(next, limit); ++f)
            frames->push_back(f);
    }
}

std::vector<int> VisibilityChangeFrames(ZavoLayer* layer, int limit)
{
    std::vector<int> frames;
    for (ZavoLayer* l = layer; l; l = l->Parent()) {
        const int offset = l->TotalTimingOffset();
        AddChangeFrames(l->fVisibility, offset, false, limit, &frames);
        AddChangeFrames(l->fAlpha, offset, true, limit, &frames);
        GroupLayer* parent = l->Parent();
        if (parent && parent->LayerType() == LT_SWITCH)
            AddChangeFrames(*static_cast<SwitchLayer*>(parent)->SwitchValues(), parent->TotalTimingOffset(), false,
                            limit, &frames);
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

}  // namespace

// The visibility is evaluated only where it may change (the keys of the
// channels it depends on), not at every frame of the frame array.
void TimelineWnd::FillVisibilityTrack(TimelineChannelData* row)
{
    ZavoLayer* layer = row->fOwner;
    const bool editOnly = layer->IsEditOnly();
    layer->SetEditOnly(false);
    bool previous = layer->IsFullyVisible(fDoc, false, false, 0, true);
    row->fVisibility.Clear(0);
    row->fVisibility.SetValue(0, previous);
    for (int f : VisibilityChangeFrames(layer, fWaveformLen)) {
        if (f < 1 || f >= fWaveformLen)
            continue;
        const bool visible = layer->IsFullyVisible(fDoc, false, false, f, true);
        if (visible != previous)
            row->fVisibility.SetValue(f, visible);
        previous = visible;
    }
    layer->SetEditOnly(editOnly);
}

void TimelineWnd::GatherRowKeys(TimelineChannelData* row, int rowIndex)
{
    int muted = 0, unmuted = 0;
    for (int s = 0; s < row->fInfo.subChannelCount; ++s) {
        AnimChannel* channel = row->Channel(s, fDoc, true);
        if (!channel)
            continue;
        UpdateChannel(rowIndex, channel);
        (channel->IsMuted() ? muted : unmuted)++;
    }
    const int id = row->ChannelID();
    if (muted > 0 && unmuted > 0 && id != kKestrianConsolidatedID && id != kSelectedKestrianConsolidatedID)
        row->fMuteState = -1;
    if (row->fKeys.CountKeys() > 1 && row->fKeys.HasKey(TimelineChannelData::kPlaceholderFrame))
        row->fKeys.DeleteKey(TimelineChannelData::kPlaceholderFrame);
    ClipHoldDurations(rowIndex);
}

namespace {

// The row frame of key `index` of `count` at `frame`: an offset may push keys
// beyond the int range, where plain saturation would pile them onto one row
// key; each keeps a frame of its own at the edge, in its order.
int RowFrame(long long frame, int index, int count)
{
    const long long lowest = static_cast<long long>(std::numeric_limits<int>::min()) + index;
    const long long highest = static_cast<long long>(std::numeric_limits<int>::max()) - (count - 1 - index);
    return static_cast<int>(std::clamp(frame, lowest, highest));
}

}  // namespace

// Merges one sub-channel's keys into the row's combined track, in timeline
// frames, with the display values the drawing reads.
void TimelineWnd::UpdateChannel(int rowIndex, AnimChannel* channel)
{
    if (rowIndex < 0 || rowIndex >= RowCount() || !channel)
        return;
    TimelineChannelData& row = *Row(rowIndex);
    if (channel->IsMuted())
        row.fMuteState = 1;
    // Key frames and offsets may lie anywhere in the int range.
    const long long offset = row.IsDocumentRow() ? 0 : -static_cast<long long>(row.fTimeOffset);
    const int count = channel->CountKeys();
    AnimVal& track = row.fKeys;
    for (int i = 0; i < count; ++i) {
        const int u = RowFrame(channel->GetKeyWhen(i) + offset, i, count);
        InterpSetting source;
        channel->GetKeyInterpByID(i, source);
        // The track's values are never shown: a new key holds 0 without the
        // evaluation AddKey would make, and its setting is edited in place.
        int k = track.CountKeys() > 0 ? track.FindKey(u) : -1;
        const bool existed = k >= 0 && track.GetKeyWhen(k) == u;
        if (!existed) {
            track.SetValue(u, 0.0f);
            k = track.FindKey(u);
        }
        InterpSetting& s = track.fInterp[k];
        // A row key is selected while all its keys are; during a move or a
        // scale a moved key that meets an unselected one keeps its row key
        // selected, so that the next step still moves it.
        const bool sourceSelected = (source.flags & KEY_SELECTED) != 0;
        const bool dragging = fMovingKeys || fScalingKeys;
        if (!existed)
            s.flags = sourceSelected ? (s.flags | KEY_SELECTED) : (s.flags & ~KEY_SELECTED);
        else if (sourceSelected && dragging)
            s.flags |= KEY_SELECTED;
        else if (!sourceSelected && !dragging)
            s.flags &= ~KEY_SELECTED;
        s.interpMode = existed && s.interpMode != source.interpMode ? INTERP_SMOOTH : source.interpMode;
        s.hold = source.hold;
        int d = source.hold;
        const bool last = i == count - 1;
        const int next = last ? u : RowFrame(channel->GetKeyWhen(i + 1) + offset, i + 1, count);
        if (!last && d > 0) {
            d = static_cast<int>(std::min<long long>(d, static_cast<long long>(next) - u - 1));
            if (d >= 1)
                row.fHoldExtent = std::max(row.fHoldExtent, next);
        }
        const int id = row.ChannelID();
        auto* switchLayer = id == kSwitchID && row.fOwner->LayerType() == LT_SWITCH
                                ? static_cast<SwitchLayer*>(row.fOwner)
                                : nullptr;
        if (d < 1 && (id == 10052 || id == 10114 || (switchLayer && !switchLayer->InterpMode())))
            d = last ? (fLastVisible - fFirstVisible) + 12 : Saturated(static_cast<long long>(next) - u - 1);
        s.val1 = static_cast<float>(d);
        s.tags = (source.tags & 15) != 0 ? source.tags : 0;
        if (s.tags == 0 && switchLayer)
            s.tags = SwitchChildLabel(switchLayer, channel,
                                      u == 0 ? 0 : Saturated(static_cast<long long>(u) + row.fTimeOffset));
        s.stagger = source.stagger;
        if (source.interpMode == INTERP_POSE) {
            s.interpMode = INTERP_POSE;
            AnimChannel* pose = channel->ActionAt(InterpSetting::Nearest(source.val1));
            s.val2 = static_cast<float>(pose ? static_cast<double>(u) - 1 + pose->Duration() : u);
        }
        if (source.interpMode == INTERP_CYCLE) {
            s.interpMode = INTERP_CYCLE;
            // A relative start at -10000 or before would read as an absolute
            // target: it lies far off every view, so it stops just short.
            const double target = source.val2 >= 0.0f
                                      ? -10000.0 - InterpSetting::Nearest(source.val2)
                                      : std::max(-9999.0, static_cast<double>(u) - InterpSetting::Nearest(source.val1));
            s.val2 = static_cast<float>(target);
        }
    }
    if (count == 2 && track.CountKeys() != 3 && track.GetKeyWhen(0) == RowFrame(channel->GetKeyWhen(1) + offset, 1, count))
        track.AddKey(-999000);
}

// A combined row's holds stop one frame before the next key.
void TimelineWnd::ClipHoldDurations(int rowIndex)
{
    TimelineChannelData& row = *Row(rowIndex);
    if (row.fInfo.subChannelCount < 2 || row.fKeys.CountKeys() < 2 || row.fHoldExtent <= 0)
        return;
    int limit = fWaveformLen;
    const int b = std::min(row.fHoldExtent, fWaveformLen - 1);
    for (int i = row.fKeys.FindKey(b); i >= 0; --i) {
        const int d = row.fKeys.GetKeyWhen(i);
        InterpSetting s;
        row.fKeys.GetKeyInterpByID(i, s);
        if (s.hold > 0 && static_cast<long long>(d) + s.hold >= limit) {
            s.hold = Saturated(static_cast<long long>(limit) - d - 1);
            s.val1 = static_cast<float>(s.hold);
            row.fKeys.SetKeyInterpByID(i, s);
        }
        limit = d;
    }
}

bool TimelineWnd::IsChannelVisible(int rowIndex) const
{
    if (!fDoc || rowIndex < 0 || rowIndex >= RowCount())
        return false;
    const TimelineChannelData& row = *Row(rowIndex);
    const int id = row.ChannelID();
    if (ZavoGlobals::UseMasterAnimChannel)
        return id == ZavoLayerChannel::kAllChannelsID;
    if (row.fOwner->AreChannelsConsolidated()) {
        if (id == ZavoLayerChannel::kAllChannelsID)
            return true;
        if (!row.IsDocumentRow())
            return false;
    } else if (id == ZavoLayerChannel::kAllChannelsID) {
        return false;
    }
    const int show = TimelineChannelShow::ForChannel(id);
    if (show == TimelineChannelShow::kNever)
        return false;
    if (show == TimelineChannelShow::kAlways)
        return true;
    if (fMultiLayer) {
        if (id == kDocumentMarkersID && row.fOwner != Row(0)->fOwner)
            return false;
        if (row.IsDocumentRow() && id != kDocumentMarkersID && row.fOwner != Row(RowCount() - 1)->fOwner)
            return false;
    }
    if (row.fInfo.subChannelCount < 1)
        return false;
    if (id == kRestartMediaID && row.fOwner->LayerType() == LT_AUDIO)
        return true;
    if (id == kAudioLevelID && PlaysSound(row.fOwner))
        return true;
    const AnimVal& keys = row.fKeys;
    if (id == kDocumentMarkersID || id == kLayerMarkersID) {
        const int placeholder = Saturated(static_cast<long long>(TimelineChannelData::kPlaceholderFrame) -
                                          (id == kLayerMarkersID ? row.fTimeOffset : 0));
        return keys.CountKeys() > 0 && !(keys.CountKeys() == 1 && keys.GetKeyWhen(0) == placeholder);
    }
    if (keys.CountKeys() > 1)
        return true;
    if (keys.CountKeys() < 1)
        return false;
    if (row.fOwner->IsReferencedLayer() && !IsEditingAction(row.fOwner) && !row.IsDocumentRow()) {
        AnimChannel* channel = row.Channel(0, fDoc, false);
        if (channel && !channel->fRefClean)
            return true;
    }
    return const_cast<AnimVal&>(keys).GetKeyInterpModeByID(0) == INTERP_NOISY;
}

void TimelineWnd::UpdateSelChannels()
{
    // A script or an undo may have taken away a layer the rows hold before
    // any refresh came: the rows are then made anew rather than asked.
    bool rebuilt = HoldsRemovedLayer();
    for (size_t i = 0; !rebuilt && i < fRows.size(); ++i) {
        TimelineChannelData* row = fRows[i].get();
        if (!row->fInfo.selectionBased)
            continue;
        if (row->fInfo.separableDimensions) {
            const bool wasSplit = row->fSplit;
            row->GetChannelInfo(fDoc, false);
            rebuilt = row->fSplit != wasSplit;
        }
        if (!rebuilt)
            row->ClearKeys();
    }
    if (rebuilt) {
        UpdatePalette(false);
    } else {
        for (int i = 0; i < RowCount(); ++i) {
            TimelineChannelData* row = Row(i);
            if (!row->fInfo.selectionBased)
                continue;
            // The mute state is that of the channels gathered now: the
            // selection may hold none of the ones gathered before.
            row->fHoldExtent = 0;
            row->fMuteState = 0;
            row->GetChannelInfo(fDoc, true);
            GatherRowKeys(row, i);
        }
    }
    DrawMe(false);
    ShowOnScreen(PF_Rect(0, 0, PF_View::Width() - 1, PF_View::Height() - 1));
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
}
