#pragma once
#include <cstdint>
#include <string>

struct sf_private_tag;

// The sound of a movie being written, staged in a PCM WAVE file until the movie's
// video is finished and the two are merged.
class GVAVFoundationIntermediateAudioFile {
public:
    static constexpr int kSilenceBlockFrames = 1024;

    GVAVFoundationIntermediateAudioFile(uint32_t sampleRate, uint32_t channels, uint32_t bitSize);
    ~GVAVFoundationIntermediateAudioFile();  // closes the file
    GVAVFoundationIntermediateAudioFile(const GVAVFoundationIntermediateAudioFile&) = delete;
    GVAVFoundationIntermediateAudioFile& operator=(const GVAVFoundationIntermediateAudioFile&) = delete;

    // Creates the file (16-bit signed samples for a bit size of 16, 8-bit unsigned
    // for 8), replacing what is there; false for other sizes or when it cannot be made.
    [[nodiscard]] bool Open(const std::string& path);
    // Writes `frameCount` interleaved frames at `startTime` seconds: silence first
    // up to that time, in blocks of at most kSilenceBlockFrames; sound for an
    // earlier time goes at the end. `endTime` is not read.
    [[nodiscard]] bool WriteSamples(const void* samples, double startTime, double endTime, long frameCount);
    // Finishes the file once; false when its last writes failed.
    bool Close();

    uint32_t NumChannels() const { return fNumChannels; }
    uint32_t SampleRate() const { return fSampleRate; }
    uint32_t SampleBitSize() const { return fSampleBitSize; }
    const std::string& URL() const { return fURL; }
    // Frames written so far, and the silence blocks among the writes (for tests).
    int64_t Position() const { return fPosition; }
    int64_t SilenceBlocks() const { return fSilenceBlocks; }

private:
    bool WriteFrames(const void* samples, int64_t frames);

    std::string fURL;
    uint32_t fNumChannels;
    uint32_t fSampleRate;
    uint32_t fSampleBitSize;
    sf_private_tag* fAudioTrack = nullptr;
    int64_t fPosition = 0;
    int64_t fSilenceBlocks = 0;
    bool fFailed = false;
};
