#pragma once
#include <cstdint>

// A colour by hue, saturation and value. h spans the whole hue circle in 0..255
// (0 to 360 degrees); s and v run 0..255; a is carried along unchanged.
struct hsv_color {
    uint8_t h;
    uint8_t s;
    uint8_t v;
    uint8_t a;

    friend bool operator==(const hsv_color&, const hsv_color&) = default;
};
