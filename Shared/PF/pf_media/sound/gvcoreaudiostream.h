#pragma once
#include "gvmediaaudiostream.h"  // the base

#include <memory>

class BSound;

// An audio stream played and read through a sound. Positions are sample frames.
class GVCoreAudioStream : public GVMediaAudioStream {
public:
    GVCoreAudioStream();
    ~GVCoreAudioStream() override;

    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    void PrepareForRender(void*) override {}
    // Zeroes the buffer for the range, then copies the samples from the first sample
    // of the video frame holding `firstFrame` on; the bytes copied.
    long ReadAudioSamples(long firstFrame, long lastFrame, void* buffer) override;
    void Play(unsigned long firstFrame, unsigned long lastFrame) override;
    void Stop() override;

    BSound* Sound() const { return fSound.get(); }
    // Takes the sound over; null leaves the stream without one.
    void SetSound(std::unique_ptr<BSound> sound);

private:
    std::unique_ptr<BSound> fSound;
};
