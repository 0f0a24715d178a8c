#pragma once
#include <cstdint>
#include <memory>

// Where a sound plays: an output stream of interleaved 16-bit samples that pulls
// them from its owner. The owner's pull runs on the output's own thread and must
// not lock or allocate; `finished` runs once after the pull has given fewer
// frames than asked for and the output has played them.
class GVSoundOutput {
public:
    // Fills `samples` with up to `frames` frames; the frames given.
    using PullFunction = long (*)(void* owner, int16_t* samples, unsigned long frames);
    using FinishedFunction = void (*)(void* owner);
    using Factory = std::unique_ptr<GVSoundOutput> (*)();

    virtual ~GVSoundOutput() = default;
    // Starts playing at once; false when no output could be opened.
    [[nodiscard]] virtual bool Start(int channels, int sampleRate, PullFunction pull, FinishedFunction finished,
                                     void* owner) = 0;
    // Stops at once; no call reaches the owner afterwards.
    virtual void Stop() = 0;

    // A new output of the sound system (PortAudio's default device), or of the
    // factory tests installed.
    static std::unique_ptr<GVSoundOutput> Make();
    // Null restores the sound system's outputs.
    static void SetFactoryForTesting(Factory factory);
};
