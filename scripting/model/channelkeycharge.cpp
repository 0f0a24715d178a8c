#include "channelkeycharge.h"

#include "animchannel.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"

#include <vector>

namespace {

constexpr int kMostDimensions = 3;
// A dimension channel's key: its frame, its setting and its value.
constexpr std::size_t kDimensionKeyBytes = sizeof(int) + sizeof(InterpSetting) + sizeof(float);
// A key slot of any channel: its frame, its setting and the largest value, a colour.
constexpr std::size_t kSlotBytes = sizeof(int) + sizeof(InterpSetting) + 4 * sizeof(float);

// The dimension channels a vector channel keeps of its own, split or not.
std::vector<const AnimVal*> OwnDimensionsOf(const AnimChannel& channel)
{
    switch (channel.ChannelType()) {
    case CHANNEL_VEC2: {
        const auto& vector = static_cast<const AnimVec2&>(channel);
        return {vector.fDimX, vector.fDimY};
    }
    case CHANNEL_VEC3: {
        const auto& vector = static_cast<const AnimVec3&>(channel);
        return {vector.fDimX, vector.fDimY, vector.fDimZ};
    }
    default:
        return {};
    }
}

}  // namespace

ChannelKeyCharge::ChannelKeyCharge(AnimChannel* channel) : fChannel(channel)
{
    if (!channel)
        return;
    for (int d = 0; d < kMostDimensions; ++d)
        if (AnimVal* dimension = channel->DimensionChannel(d))
            fDimensionKeys += dimension->CountKeys();
    const long long keys = channel->CountKeys();
    fKeys = keys + fDimensionKeys;
    fActions = channel->CountActions();
    if (!channel->AreDimensionsSplit())
        fNewDimensionKeys = keys * static_cast<long long>(OwnDimensionsOf(*channel).size());
}

std::size_t ChannelKeyCharge::SplitBytes() const
{
    return static_cast<std::size_t>(fNewDimensionKeys) * kDimensionKeyBytes;
}

long long ChannelKeyCharge::PlaySteps() const
{
    long long slots = 0;
    for (int i = 0; fChannel && i < fChannel->CountActions(); ++i)
        slots += CopiedSlots(*fChannel->ActionAt(i));
    return 16 + slots;
}

std::size_t ChannelKeyCharge::CopyBytes(const AnimChannel& channel)
{
    return static_cast<std::size_t>(CopiedSlots(channel)) * kSlotBytes;
}

long long ChannelKeyCharge::CopiedSlots(const AnimChannel& channel)
{
    // A copy keeps a single key in itself, more in arrays as long as the room.
    long long slots = channel.fNumKeys > 1 ? channel.fMaxKeys : 1;
    for (int i = 0; i < channel.CountActions(); ++i)
        slots += CopiedSlots(*channel.ActionAt(i));
    for (const AnimVal* dimension : OwnDimensionsOf(channel))
        if (dimension)
            slots += CopiedSlots(*dimension);
    return slots;
}
