#pragma once
#include <cstddef>
#include <cstdint>

// What a document file may build, in either of its formats: a layer tree beyond
// either bound is refused before its first layer is made. Every layer costs
// memory, and the walks of the layer tree recurse once per level of groups.
struct ZavoDocLimits {
    static constexpr size_t kMaxLayers = 20000;
    static constexpr size_t kMaxLayerDepth = 1000;
    // Metadata nests as deep as layers in the JSON form; the legacy text reads
    // sub-messages only 200 levels below a message.
    static constexpr size_t kMaxMetadataDepth = kMaxLayerDepth;
    static constexpr size_t kMaxLegacyMetadataDepth = 201;
    // Larger frames and rates reach divisions and image allocations.
    static constexpr int kLargestFrameSide = 32768;
    static constexpr float kHighestFps = 1.0e6f;
    // The pixels one load of a picture lets its masking points change in all
    // (each point changes each pixel at most once, and only points that undo
    // earlier ones change a pixel again): four times the picture, and at least
    // about a second's work.
    static constexpr int64_t kLeastMaskedPixelBound = int64_t(1) << 28;
    static constexpr int64_t kMaskedPicturePasses = 4;
    // The pixel pairs the motion tracking of one image layer compares in one
    // frame, about a second's work: the default searches of 906 points, or one
    // search comparing windows of radius 32 over a square of radius 64.
    static constexpr int64_t kMostTrackedPixelPairs = int64_t(1) << 28;
    // The cells a smart warp cuts its shapes into in one frame, under a second's
    // work: 256 shapes at the finest cut of 256 x 256, more shapes coarser.
    static constexpr int64_t kMostSmartWarpCells = int64_t(1) << 24;
    // The outline points one text builds, a few hundred megabytes of points:
    // some twenty thousand letters of a Latin font. A text made of more stops
    // at the letter that reaches the bound.
    static constexpr int kMostTextPoints = 1 << 18;
    static constexpr int64_t MostMaskedPixels(int64_t picturePixels)
    {
        return picturePixels > kLeastMaskedPixelBound / kMaskedPicturePasses ? picturePixels * kMaskedPicturePasses
                                                                              : kLeastMaskedPixelBound;
    }

    static constexpr bool FrameSideFits(int side) { return side >= 1 && side <= kLargestFrameSide; }
    static constexpr bool FpsFits(float fps) { return fps > 0.0f && fps <= kHighestFps; }
};
