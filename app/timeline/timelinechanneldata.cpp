#include "timelinechanneldata.h"

#include "animchannel.h"
#include "zavolayer.h"

namespace {

const char* const kDimensionSuffix[] = {" X", " Y", " Z"};

// The split dimension count of a vector channel that is split, else 0.
int SplitDimensions(AnimChannel* channel)
{
    if (!channel || !channel->AreDimensionsSplit())
        return 0;
    if (channel->ChannelType() == CHANNEL_VEC3)
        return 3;
    return channel->ChannelType() == CHANNEL_VEC2 ? 2 : 0;
}

}  // namespace

TimelineChannelData::TimelineChannelData()
{
    fVisibility.SetValue(0, false);
    fKeys.SetValue(0, 0.0f);
}

AnimChannel* TimelineChannelData::Channel(int sub, ZavoDoc* doc, bool includeDetail) const
{
    if (!fOwner || fChannelIndex < 0)
        return nullptr;
    AnimChannel* channel = fOwner->Channel(fChannelIndex, sub, doc, includeDetail);
    if (!channel || !fInfo.separableDimensions || !fSplit)
        return channel;
    const int type = channel->ChannelType();
    if (type != CHANNEL_VEC2 && type != CHANNEL_VEC3)
        return channel;
    if (!channel->AreDimensionsSplit())
        return channel;
    const int dimensions = type == CHANNEL_VEC3 ? 3 : 2;
    return fDimension >= 0 && fDimension < dimensions ? channel->DimensionChannel(fDimension) : nullptr;
}

void TimelineChannelData::GetChannelInfo(ZavoDoc* doc, bool includeDetail)
{
    if (!fOwner || fChannelIndex < 0)
        return;
    fOwner->GetChannelInfo(fChannelIndex, &fInfo, includeDetail);
    fSplit = false;
    if (fInfo.subChannelCount <= 0 || !fInfo.separableDimensions)
        return;
    const int dimensions = SplitDimensions(fOwner->Channel(fChannelIndex, 0, doc, includeDetail));
    if (dimensions == 0)
        return;
    fSplit = true;
    if (fDimension >= 0 && fDimension < dimensions)
        fInfo.name += kDimensionSuffix[fDimension];
}

void TimelineChannelData::ClearKeys()
{
    fKeys.Clear(kPlaceholderFrame);
}
