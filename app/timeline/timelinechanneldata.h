#pragma once
#include "animbool.h"
#include "animval.h"
#include "pf_rect.h"
#include "zavolayerchannel.h"

#include <vector>

class AnimChannel;
class ZavoDoc;
class ZavoLayer;

// One timeline row: a channel of a layer's channel table, one dimension of a
// split vector channel, or a bundle of sub-channels whose keys it gathers into
// one combined key track. The track's keys are in timeline frames and carry
// display values: val1 the key's display duration, val2 a pose key's end frame
// or a cycle key's target, tags & 15 the label, flag bit 1 the selection.
class TimelineChannelData {
public:
    static constexpr int kPlaceholderFrame = -1000000;

    TimelineChannelData();

    // The channel that sub-channel `sub` of the row shows, or null.
    AnimChannel* Channel(int sub, ZavoDoc* doc, bool includeDetail) const;
    // Refills fInfo from the owner and decides fSplit (adding " X", " Y" or
    // " Z" to the name of a split row).
    void GetChannelInfo(ZavoDoc* doc, bool includeDetail);
    int ChannelID() const { return fInfo.channelID; }
    bool IsDocumentRow() const
    {
        return fInfo.channelID >= ZavoLayerChannel::kFirstDocumentID &&
               fInfo.channelID <= ZavoLayerChannel::kLastDocumentID;
    }
    // The key track cleared to its single placeholder key.
    void ClearKeys();

    ZavoLayer* fOwner = nullptr;  // not owned
    int fTimeOffset = 0;
    AnimBool fVisibility;  // in document frames; filled on a layer's first row only
    int fChannelIndex = -1;
    ZavoLayerChannel fInfo;
    AnimVal fKeys;
    bool fShowCurve = false;
    int fMuteState = 0;  // 1 muted, 0 not, -1 some sub-channels muted
    bool fSplit = false;
    int fDimension = 0;
    PF_Rect fRect{0, 0, -1, -1};  // hit rectangle of the layer header, when drawn
    int fHoldExtent = 0;
    std::vector<int> fScratchFrames;
};
