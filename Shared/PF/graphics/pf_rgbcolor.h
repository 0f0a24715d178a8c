#pragma once
#include <cstdint>

// The colour of shapes, styles, widgets, messages and preferences: four straight
// (not alpha-multiplied) bytes in this order. a = 255 is opaque.
struct rgb_color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    friend bool operator==(const rgb_color&, const rgb_color&) = default;
};
