#pragma once
#include <cstddef>

// What a document file may build, in either of its formats: a layer tree beyond
// either bound is refused before its first layer is made. Every layer costs
// memory, and the walks of the layer tree recurse once per level of groups.
struct ZavoDocLimits {
    static constexpr size_t kMaxLayers = 20000;
    static constexpr size_t kMaxLayerDepth = 1000;
    // Larger frames and rates reach divisions and image allocations.
    static constexpr int kLargestFrameSide = 32768;
    static constexpr float kHighestFps = 1.0e6f;

    static constexpr bool FrameSideFits(int side) { return side >= 1 && side <= kLargestFrameSide; }
    static constexpr bool FpsFits(float fps) { return fps > 0.0f && fps <= kHighestFps; }
};
