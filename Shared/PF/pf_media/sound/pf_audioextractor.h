#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A whole sound file, or the sound track of a movie, held as interleaved float
// samples, with loudness queries over time windows. Filled by its constructor and
// only read afterwards, so any number of threads may read it at once.
class PF_AudioExtractor {
public:
    static constexpr int64_t kMaxFrames = 53000000;  // about 20 minutes at 44100 Hz
    // As many samples as the longest stereo sound: more channels, fewer frames.
    static constexpr int64_t kMaxSamples = 2 * kMaxFrames;
    static constexpr int kFloatFormat = 6;            // the format recorded after an FFmpeg decode

    // Reads the file at once: through libsndfile, else through FFmpeg. A null or
    // unreadable path gives an extractor without samples. `reverse` turns the
    // sound around in time. Once `stop` (may be null) is set, the read ends and
    // leaves no samples.
    PF_AudioExtractor(const char* path, bool reverse, const std::atomic<bool>* stop = nullptr);
    ~PF_AudioExtractor();
    PF_AudioExtractor(const PF_AudioExtractor&) = delete;
    PF_AudioExtractor& operator=(const PF_AudioExtractor&) = delete;
    // Another extractor holding its own copy of these samples, without a decode:
    // several layers taking one sound decode it once.
    std::unique_ptr<PF_AudioExtractor> Copy() const;

    // Root mean square and largest absolute value over all channels of the
    // window; samples beyond 1.001 in size are glitches and left out.
    float GetRMSAmplitude(float start, float duration) const;
    float GetMaxAmplitude(float start, float duration) const;
    // The samples [first, end) those queries read: starts rounded to whole frames,
    // never past the last sample. False without samples or for a negative duration.
    bool Window(float start, float duration, uint32_t* first, uint32_t* end) const;
    // Writes a 16-bit PCM WAV file, replacing `path` only once it is complete.
    // `upsample` makes a sound below 44100 Hz stereo 44100 Hz, one twenty-fourth
    // of a second longer.
    [[nodiscard]] bool ExportWAVFile(const char* path, bool upsample) const;

    // Shows samples that another object keeps (the recorder's buffer); the
    // extractor never frees them. Null detaches them again.
    void LendSamples(float* samples, uint32_t count);

    // Told of each file as its decode starts, on the thread that decodes it,
    // so a caller can see how often and where sounds decode; returns the previous one.
    using DecodeObserver = void (*)(const char* path);
    static DecodeObserver SetDecodeObserver(DecodeObserver observer);

    // The sound's description, in libsndfile's terms.
    int64_t fFrames = 0;
    int fSampleRate = 0;
    int fChannels = 0;
    int fFormat = 0;
    int fSections = 0;
    int fSeekable = 0;

    uint32_t fSampleCount = 0;  // frames x channels
    int64_t fFramesRead = 0;
    float* fSamples = nullptr;  // interleaved; null when nothing could be read

private:
    static int64_t FrameLimit(int channels);
    bool ReadWithSndfile(const char* path, const std::atomic<bool>* stop);
    void ReadWithFFmpeg(const char* path, const std::atomic<bool>* stop);
    void DropSamples();
    void Reverse();
    bool WriteWAV(const char* path, int rate, int channels, const float* samples, size_t count) const;

    std::vector<float> fOwned;  // what fSamples shows unless lent
};
