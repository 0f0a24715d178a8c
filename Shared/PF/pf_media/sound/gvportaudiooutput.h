#pragma once
#include "gvsoundoutput.h"  // the base

// A sound output on PortAudio's default output device.
class GVPortAudioOutput : public GVSoundOutput {
public:
    GVPortAudioOutput() = default;
    ~GVPortAudioOutput() override;  // stops and closes the stream
    GVPortAudioOutput(const GVPortAudioOutput&) = delete;
    GVPortAudioOutput& operator=(const GVPortAudioOutput&) = delete;

    bool Start(int channels, int sampleRate, PullFunction pull, FinishedFunction finished, void* owner) override;
    void Stop() override;

    // PortAudio's stream callback and finished callback (user data: the output).
    static int Callback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                        unsigned long statusFlags, void* user);
    static void Finished(void* user);

private:

    void* fStream = nullptr;  // PaStream
    int fChannels = 0;
    PullFunction fPull = nullptr;
    FinishedFunction fFinished = nullptr;
    void* fOwner = nullptr;
};
