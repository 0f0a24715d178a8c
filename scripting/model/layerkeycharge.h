#pragma once

#include <cstddef>

class ZavoLayer;

// What a layer-wide key or action call of a script makes: a key, a new action
// or a copy of an action's keys in every channel of the layer, and of the
// layers below it where the call reaches them. An untrusted script is charged
// for it before the call, as the channel calls charge for one channel.
class LayerKeyCharge {
public:
    // `action` names the action whose keys an insertion copies, or none.
    LayerKeyCharge(ZavoLayer* layer, bool childLayers, const char* action = nullptr);

    // Each channel's actions are looked up by name, and its keys moved.
    long long Steps() const { return 16 + 16 * fChannels + fActions + fKeys / 4 + 16 * fActionKeys; }
    // A key on each channel.
    std::size_t KeyBytes() const;
    // A new action, with its first key and its name, on each channel.
    std::size_t NewActionBytes(const char* name) const;
    // The keys an insertion of the action adds: a copy of its keys, or the
    // three keys at most that refer to it.
    std::size_t InsertionBytes(bool byReference) const;

private:
    void Add(ZavoLayer* layer, bool childLayers, const char* action);

    long long fChannels = 0;
    long long fKeys = 0;
    long long fActions = 0;
    long long fActionKeys = 0;
    long long fChannelsWithAction = 0;
};
