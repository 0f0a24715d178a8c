#pragma once
#include <cstdint>

// What a video stream tells of itself.
class BMediaVideoStreamInfo {
public:
    virtual ~BMediaVideoStreamInfo() = default;

    uint64_t fWidth = 0;
    uint64_t fHeight = 0;
    uint64_t fDepth = 0;  // bits per pixel
    uint64_t fFrameCount = 0;
    double fFrameRate = 0.0;
    bool fHasSize = false;    // set when the stream is made
    bool fHasTiming = false;  // set once frame count and rate are known
};
