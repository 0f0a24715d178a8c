/*
 * Walks a layer, and on request the layers below it, totalling channels, keys and actions. The
 * costs are worked out from those totals alone, so one object can price a key, a new action or an
 * insertion.
 */
#include "layerkeycharge.h"

#include "animchannel.h"
#include "grouplayer.h"
#include "pf_vector3.h"
#include "zavolayer.h"

#include <cstring>

namespace {

constexpr std::size_t kKeyBytes = sizeof(InterpSetting) + 2 * sizeof(PF_Vector3);

}  // namespace

LayerKeyCharge::LayerKeyCharge(ZavoLayer* layer, bool childLayers, const char* action)
{
    // An empty action name counts as none, which spares each channel the lookup and leaves the
    // insertion totals at zero.
    if (layer)
        Add(layer, childLayers, action && *action ? action : nullptr);
}

void LayerKeyCharge::Add(ZavoLayer* layer, bool childLayers, const char* action)
{
    layer->ForEachChannel(layer->Doc(), true, [&](AnimChannel* channel, const ZavoLayerChannel&, int) {
        ++fChannels;
        fKeys += channel->EditedChannel()->CountKeys();
        fActions += channel->CountActions();
        if (const AnimChannel* held = action ? channel->ActionByName(action) : nullptr) {
            ++fChannelsWithAction;
            fActionKeys += held->CountKeys();
        }
    });
    if (!childLayers || !layer->IsGroupType())
        return;
    // The cast is valid only because the group check above has passed.
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        Add(group->Layer(i), true, action);
}

std::size_t LayerKeyCharge::KeyBytes() const
{
    return static_cast<std::size_t>(fChannels) * kKeyBytes;
}

std::size_t LayerKeyCharge::NewActionBytes(const char* name) const
{
    const std::size_t perChannel = sizeof(AnimVec3) + kKeyBytes + (name ? std::strlen(name) : 0);
    return static_cast<std::size_t>(fChannels) * perChannel;
}

std::size_t LayerKeyCharge::InsertionBytes(bool byReference) const
{
    // If 4 channels hold the action with 50 keys between them, an insertion by reference counts 3
    // * 4 = 12 keys and a copy counts 50.
    const long long keys = byReference ? 3 * fChannelsWithAction : fActionKeys;
    return static_cast<std::size_t>(keys) * kKeyBytes;
}
