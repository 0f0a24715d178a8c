#pragma once

namespace CDT {

// A point of the triangulation in single precision.
struct V2d {
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace CDT
