// TimelineWnd: operations on whole rows: the channel menu, muting, clearing
// the key selection and deleting the selected keys.
#include "timelinewnd.h"

#include "animchannel.h"
#include "pf_app.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "timelinetext.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerchannel.h"

#include <cstring>
#include <string>

namespace {

constexpr int kKestrianConsolidatedID = 10107;
constexpr int kSelectedKestrianConsolidatedID = 10109;
constexpr int kDocumentMarkersID = 10130;

// The split flag of a vector channel, read from the end of its reference chain.
bool RootSplit(AnimChannel* channel) { return channel && channel->AreDimensionsSplit(); }

}  // namespace

TimelineWnd::RowKey TimelineWnd::KeyOfRow(int row) const
{
    RowKey key;
    if (row < 0 || row >= RowCount())
        return key;
    const TimelineChannelData& data = *Row(row);
    key.doc = fDoc;
    key.layerUUID = data.fOwner ? data.fOwner->UUID() : "";
    key.channelID = data.ChannelID();
    key.dimension = data.fDimension;
    return key;
}

// The rows are rebuilt after most edits: a remembered row is found again by
// its layer, channel and dimension, not by its old index; in its own document
// only, which another document shown since may copy, UUIDs and all.
int TimelineWnd::FindRow(const RowKey& key, int hint) const
{
    const auto matches = [&](int i) {
        const TimelineChannelData& data = *Row(i);
        return data.fOwner && key.layerUUID == data.fOwner->UUID() && data.ChannelID() == key.channelID &&
               data.fDimension == key.dimension;
    };
    if (hint < 0 || key.channelID == 0 || key.doc != fDoc)
        return -1;
    if (hint < RowCount() && matches(hint))
        return hint;
    for (int i = 0; i < RowCount(); ++i) {
        if (matches(i))
            return i;
    }
    return -1;
}

// A script, an undo or a closing tab may take a layer away while a menu is
// up or before the refresh that follows reaches the panel: an operation over
// the rows, and every drawing of them, rebuilds them first, so that none
// reaches the layer that went. True when the rows were made anew.
bool TimelineWnd::DropRowsOfRemovedLayers()
{
    if (!RowsHoldRemovedLayer())
        return false;
    UpdatePalette(false);
    return true;
}

int TimelineWnd::KeyMenuRow() const { return FindRow(fKeyMenuTarget, fKeyMenuRow); }

int TimelineWnd::MenuRow() const { return FindRow(fMenuTarget, fMenuRow); }

void TimelineWnd::ChannelRightClick(PF_Point where, int row)
{
    if (!fDoc || row < 0 || row >= RowCount() || !Row(row)->Channel(0, fDoc, false))
        return;
    fMenuRow = row;
    fMenuTarget = KeyOfRow(row);
    TimelineChannelData& data = *Row(row);
    fChannelMenu->RemoveAllItems();
    const int id = data.ChannelID();
    if (id != kKestrianConsolidatedID && id != kSelectedKestrianConsolidatedID) {
        fChannelMenu->AddItem(TimelineText(data.fMuteState != 0 ? "/Windows/Timeline/UnMuteChannel=Un-Mute Channel"
                                                                : "/Windows/Timeline/MuteChannel=Mute Channel")
                                  .c_str(),
                              0, TimelineCommand::kMuteChannel, 0, nullptr);
    }
    fChannelMenu->AddItem(
        TimelineText(data.fOwner->AreChannelsConsolidated()
                         ? "/Windows/Timeline/UnConsolidateLayerChannels=Un-Consolidate Layer Channels"
                         : "/Windows/Timeline/ConsolidateLayerChannels=Consolidate Layer Channels")
            .c_str(),
        0, TimelineCommand::kConsolidateChannels, 0, nullptr);
    AnimChannel* first = data.Channel(0, fDoc, false);
    if (data.fOwner->IsReferencedLayer() && !data.IsDocumentRow() && first && !first->fRefClean)
        fChannelMenu->AddItem(TimelineText("/Windows/Timeline/SyncChannelToOriginal=Sync Channel To Original").c_str(),
                              0, TimelineCommand::kSyncChannelToOriginal, 0, nullptr);
    AnimChannel* whole = data.fOwner->Channel(data.fChannelIndex, 0, fDoc, false);
    const int type = whole ? whole->ChannelType() : CHANNEL_UNKNOWN;
    if (data.fInfo.separableDimensions && data.fInfo.subChannelCount > 0 &&
        (type == CHANNEL_VEC3 || type == CHANNEL_VEC2))
        fChannelMenu->AddItem(TimelineText(RootSplit(whole)
                                               ? "/Windows/Timeline/RejoinDimensions=Rejoin Dimensions"
                                               : "/Windows/Timeline/SeparateDimensions=Separate Dimensions")
                                  .c_str(),
                              0, TimelineCommand::kSeparateDimensions, 0, nullptr);
    for (int i = 0; i < fChannelMenu->CountItems(); ++i)
        fChannelMenu->ItemAt(i)->fEnabled = true;
    fChannelMenu->Go(PF_View::Layer() ? PF_View::Layer()->Window() : nullptr, WindowPoint(where), 0);
}

void TimelineWnd::MuteChannel(int row, bool mute)
{
    if (row < 0 || row >= RowCount())
        return;
    TimelineChannelData& data = *Row(row);
    if (data.ChannelID() == kKestrianConsolidatedID || data.ChannelID() == kSelectedKestrianConsolidatedID)
        return;
    // The mute flags are saved and change what plays.
    if (fDoc && data.fOwner) {
        fDoc->PrepUndo(nullptr, data.fOwner, true);
        fDoc->SetDirty();
    }
    data.GetChannelInfo(fDoc, false);
    for (int sub = 0; sub < data.fInfo.subChannelCount; ++sub) {
        if (AnimChannel* channel = data.Channel(sub, fDoc, false))
            channel->Mute(mute);
    }
    data.GetChannelInfo(fDoc, true);
    data.fMuteState = mute ? 1 : 0;
}

void TimelineWnd::DeselectAllKeys()
{
    if (!fDoc)
        return;
    DropRowsOfRemovedLayers();
    for (int r = 0; r < RowCount(); ++r) {
        AnimVal& track = Row(r)->fKeys;
        for (int i = track.CountKeys() - 1; i >= 0; --i)
            SelectKey(r, track.GetKeyWhen(i), false, true);
    }
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
}

void TimelineWnd::DeleteSel()
{
    if (!fDoc || !fDoc->SelLayer())
        return;
    DropRowsOfRemovedLayers();
    PrepTimelineUndo(true);
    fDoc->SetDirty();
    for (int r = 0; r < RowCount(); ++r) {
        TimelineChannelData& row = *Row(r);
        if (row.ChannelID() == ZavoLayerChannel::kAllChannelsID && !ZavoGlobals::UseMasterAnimChannel &&
            !row.fOwner->AreChannelsConsolidated())
            continue;
        std::vector<int> selected;
        AnimVal& track = row.fKeys;
        for (int i = 0; i < track.CountKeys(); ++i) {
            InterpSetting s;
            track.GetKeyInterpByID(i, s);
            if (s.flags & KEY_SELECTED)
                selected.push_back(track.GetKeyWhen(i));
        }
        for (int sub = 0; sub < row.fInfo.subChannelCount; ++sub) {
            AnimChannel* channel = row.Channel(sub, fDoc, true);
            if (!channel)
                continue;
            for (int k : selected) {
                if (channel->EditedChannel()->CountKeys() < 2)
                    break;
                const int at = k + RowOffset(r);
                const bool frameZero = row.IsDocumentRow() ? k == 0 && row.ChannelID() != kDocumentMarkersID
                                                           : at == 0;
                if (!frameZero && channel->HasKey(at))
                    channel->DeleteKey(at);
            }
        }
    }
    DeselectAllKeys();
    JiggleLayerTime();
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshMainLayer);
}
