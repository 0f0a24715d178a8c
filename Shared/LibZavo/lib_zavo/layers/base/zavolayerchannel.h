#pragma once

#include "pf_string.h"

#include <cstdint>

// One entry of a layer's channel table, as GetChannelInfo fills it: a single
// channel or a bundle of sub-channels, with what the timeline needs to show it.
struct ZavoLayerChannel {
    static constexpr int kAllChannelsID = 10026;
    static constexpr int kFirstDocumentID = 10130;  // document markers and camera
    static constexpr int kLastDocumentID = 10134;

    int32_t channelID = 0;     // stable across layer classes
    const char* icon = nullptr;  // resource image name; not owned
    bool iconInKeySelectionColour = false;  // the icon is tinted like selected keys
    PF_String name;              // display name
    PF_String groupName;         // display name of the entry's group
    bool lastInGroup = false;
    int32_t subChannelCount = 1;
    bool selectionBased = false;
    bool showsOnOff = false;
    bool highlightOnOff = false;
    bool clickEditable = true;
    bool singleChannel = true;
    bool isAngle = false;
    bool isMarkers = false;
    bool separableDimensions = false;
    bool graphable = true;  // listed in the motion-graph mode
    bool noTotal = false;   // input: leave the "All Channels" total uncounted
    bool infoOnly = false;  // input: no icon and no names

    // The outputs as GetChannelInfo starts them; the inputs and
    // separableDimensions are kept.
    void ResetOutputs();
    // Neither selection-based nor "All Channels": walks over all channels visit it.
    bool TakesPartInWalks() const;
    // The localised text of a "key path=English default" request, from the
    // application's string tables once it has them.
    static PF_String Text(const char* keyAndDefault);
};
