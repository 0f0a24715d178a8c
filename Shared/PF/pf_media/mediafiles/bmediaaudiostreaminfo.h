#pragma once
#include <cstdint>

// What an audio stream tells of itself.
class BMediaAudioStreamInfo {
public:
    virtual ~BMediaAudioStreamInfo() = default;

    int64_t fSampleFrameCount = 0;
    uint64_t fSampleRate = 0;      // whole samples per second
    uint64_t fBytesPerSecond = 0;  // bytes per sample × rate × channels
    int32_t fChannelCount = 0;
    int32_t fBytesPerSample = 0;
    int32_t fInterleavedChannelCount = 0;
    bool fSigned = false;
};
