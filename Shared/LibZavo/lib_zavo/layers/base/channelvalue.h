#pragma once

#include "pf_string.h"

class AnimChannel;

// A channel value of any channel class: up to four numbers (value, 2D and 3D
// vectors, colours), or a boolean, or a text. Channels of other classes read as
// zeros and take no keys.
struct ChannelValue {
    float n[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool b = false;
    PF_String s;

    // The value at `frame`; colours through the 8-bit colour record when `quantised`.
    static ChannelValue At(AnimChannel* channel, int frame, bool quantised = false);
    // Sets the value as a key at `frame`.
    void KeyAt(AnimChannel* channel, int frame) const;
};
