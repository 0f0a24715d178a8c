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
    // Zeroes the buffer for the range, then copies the range's own samples into it
    // (silence where it lies before the sound); the bytes up to the last one copied.
    long ReadAudioSamples(long firstFrame, long lastFrame, void* buffer) override;
    void Play(unsigned long firstFrame, unsigned long lastFrame) override;
    void Stop() override;

    BSound* Sound() const { return fSound.get(); }
    // Takes the sound over; null leaves the stream without one.
    void SetSound(std::unique_ptr<BSound> sound);

private:
    std::unique_ptr<BSound> fSound;
};
