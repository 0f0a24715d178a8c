#pragma once
#include "bsound.h"  // the base

#include <atomic>
#include <memory>
#include <vector>

class GVSoundOutput;

// A sound file decoded once into 16-bit signed samples at 44100 Hz with at most two
// channels (libsndfile, and FFmpeg for what it cannot read), extracted from memory
// and played through a sound output. Extraction and playback keep positions of
// their own, so reading samples never moves what plays.
class BSoundCoreAudio : public BSound {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kMaxChannels = 2;
    // The longest sound kept, in sample frames: half an hour.
    static constexpr int kMaxSampleFrames = kSampleRate * 60 * 30;

    explicit BSoundCoreAudio(const char* path);
    // Another sound of the file `decoded` was made from, sharing its decoded
    // samples: the tracks of one movie all decode to the same sound.
    static std::unique_ptr<BSoundCoreAudio> SharingSamplesOf(const BSoundCoreAudio& decoded);
    ~BSoundCoreAudio() override;

    void Play(int extraSamples) override;
    void Stop() override;

    // The output while a range is loaded for playing; null when idle.
    GVSoundOutput* Queue() const { return fQueue.get(); }
    // The samples loaded for playing.
    const std::vector<int16_t>& Buffer() const { return fPlayBuffer; }
    // Stops when the range has played out; true when it did.
    bool StopIfSoundFinished();
    bool IsPlaying() const { return fQueue && !fFinished.load(std::memory_order_acquire); }
    // The played range in sample frames: where playing has come to and where it ends.
    long CurrentPacket() const { return fPlayStart + fPlayed.load(std::memory_order_acquire); }
    long EndPacket() const { return fPlayStart + static_cast<long>(fPlayBuffer.size() / size_t(Channels())); }

    // The sound's samples, interleaved.
    const std::vector<int16_t>& Samples() const { return *fSamples; }

protected:
    // The decoded samples, which a movie's tracks share.
    const uint8_t* SampleFrames(int* frames) const override;

private:
    BSoundCoreAudio() = default;
    bool Decode(const char* path);
    static long Pull(void* owner, int16_t* samples, unsigned long frames);
    static void Finished(void* owner);

    std::shared_ptr<const std::vector<int16_t>> fSamples = std::make_shared<const std::vector<int16_t>>();
    std::unique_ptr<GVSoundOutput> fQueue;
    std::vector<int16_t> fPlayBuffer;  // the range being played, filled once by Play
    long fPlayStart = 0;               // sample frame of the buffer's first frame
    std::atomic<long> fPlayed{0};      // frames handed to the output; the output's thread writes it
    std::atomic<bool> fFinished{false};
};
