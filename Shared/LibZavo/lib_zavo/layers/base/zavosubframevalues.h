#pragma once

#include <unordered_map>

class AnimChannel;

// The values of a layer's channels at two neighbouring frames, between which
// motion blur places the layer. Numbers, 2D and 3D vectors and colours (as four
// floats from 0 to 1) are kept; booleans and texts keep their current value.
class ZavoSubFrameValues {
public:
    // The channel's current value becomes its start (or end) value.
    void Store(AnimChannel* channel, bool start);
    // The current value becomes start + (end - start) x t per component; a colour
    // keeps the start value's alpha. Channels without stored values are left alone.
    void Interpolate(AnimChannel* channel, float t) const;

private:
    struct Values {
        float start[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float end[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    std::unordered_map<const AnimChannel*, Values> fValues;
};
