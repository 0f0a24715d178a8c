/*
 * Decodes a sound file into memory, trying libsndfile first and FFmpeg next, and plays ranges of
 * it. Both decoders feed float pieces to a Converter, which resamples, mixes down and enforces the
 * length limit. Play copies the loop range into a buffer of its own and starts an output, which
 * then takes samples through Pull and reports its end through Finished. These callbacks share two
 * atomics with the owner and release nothing; a finished output stays until Stop runs, directly or
 * through Play or StopIfSoundFinished.
 */
#include "bsoundcoreaudio.h"

#include "ffmpegreader.h"
#include "gvsoundoutput.h"
#include "pf_soundfile.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kChunkFrames = 65536;

// The most channels the resampler's matrix holds; it does not check a matrix
// it is given against it.
constexpr int kMaxMatrixChannels = 64;

// Sound is mixed down by the standard layout of its channel count; a count
// without one (9 to 15, for instance) gives nothing to mix down by, so the
// first channels are kept as they are.
bool KeepFirstChannelsWithoutALayout(SwrContext* resampler, const AVChannelLayout& input, int outputChannels)
{
    const int inputChannels = input.nb_channels;
    // A channel count without a standard layout comes out of av_channel_layout_default with
    // unspecified order. Other inputs keep the resampler's own mixing.
    if (input.order != AV_CHANNEL_ORDER_UNSPEC || inputChannels <= outputChannels)
        return true;
    if (inputChannels > kMaxMatrixChannels)
        return false;
    // One row for each output, one column for each input: 9 channels into 2 give 18 entries, with
    // ones at 0 and 10.
    std::vector<double> matrix(size_t(outputChannels) * size_t(inputChannels), 0.0);
    for (int channel = 0; channel < outputChannels; ++channel)
        matrix[size_t(channel) * size_t(inputChannels) + size_t(channel)] = 1.0;
    // The resampler takes a matrix only before swr_init, so this runs between allocation and
    // initialisation.
    return swr_set_matrix(resampler, matrix.data(), inputChannels) == 0;
}

// Float samples of any rate and channel count into 16-bit samples at 44100 Hz
// with at most two channels, kept below the sound's length limit.
class Converter {
public:
    Converter(int channels, int rate) : fOutputChannels(std::min(channels, 2))
    {
        AVChannelLayout input, output;
        av_channel_layout_default(&input, channels);
        av_channel_layout_default(&output, fOutputChannels);
        // When a step fails, the resampler is freed and its pointer becomes null, which is what
        // IsReady() tests.
        if (swr_alloc_set_opts2(&fResampler, &output, AV_SAMPLE_FMT_S16, BSoundCoreAudio::kSampleRate, &input,
                                AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0 ||
            !KeepFirstChannelsWithoutALayout(fResampler, input, fOutputChannels) || swr_init(fResampler) < 0)
            swr_free(&fResampler);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
    }
    ~Converter() { swr_free(&fResampler); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsReady() const { return fResampler != nullptr; }
    int OutputChannels() const { return fOutputChannels; }

    // Null input drains the resampler. False once the limit is reached.
    bool Add(const float* samples, int frames, std::vector<int16_t>& out)
    {
        // Counted in sample frames, not single samples: the limit is 79380000 frames whether the
        // output is mono or stereo.
        const int room = BSoundCoreAudio::kMaxSampleFrames - static_cast<int>(out.size() / size_t(fOutputChannels));
        if (room <= 0)
            return false;
        // The resampler's estimate is an upper bound that includes what it has buffered. Capping
        // the capacity at the room left keeps the output from growing past the limit.
        const int64_t wanted = swr_get_out_samples(fResampler, frames);
        const int capacity = static_cast<int>(std::min<int64_t>(std::max<int64_t>(wanted, 0) + 32, room));
        const size_t start = out.size();
        out.resize(start + size_t(capacity) * size_t(fOutputChannels));
        uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(samples);
        const int made = swr_convert(fResampler, &target, capacity, samples ? &source : nullptr, samples ? frames : 0);
        // Cuts off the unused part of the estimate; a failed conversion adds nothing.
        out.resize(start + size_t(std::max(made, 0)) * size_t(fOutputChannels));
        // Filling the room exactly already counts as reaching the limit, and a failed conversion
        // also ends the adding.
        return made >= 0 && made < room;
    }

private:
    SwrContext* fResampler = nullptr;
    int fOutputChannels;
};

bool DecodeWithSndfile(const char* path, std::vector<int16_t>& out, int* channels)
{
    SF_INFO info{};
    SNDFILE* file = PF_SoundFile::OpenForReading(path, &info);
    if (!file)
        return false;
    // A file refused here is still closed below, and the false result sends Decode on to FFmpeg.
    bool ok = info.channels >= 1 && info.channels <= 64 && info.samplerate >= 1;
    if (ok) {
        Converter converter(info.channels, info.samplerate);
        ok = converter.IsReady();
        *channels = converter.OutputChannels();
        std::vector<float> chunk(size_t(kChunkFrames) * size_t(info.channels));
        sf_count_t read = 0;
        // Leaving the loop at the limit keeps ok true: a sound that is too long is cut, not
        // rejected.
        while (ok && (read = sf_readf_float(file, chunk.data(), kChunkFrames)) > 0)
            if (!converter.Add(chunk.data(), static_cast<int>(read), out))
                break;
        // The resampler holds back its last samples until it is drained. At the limit this call
        // returns at once.
        if (ok)
            converter.Add(nullptr, 0, out);
    }
    sf_close(file);
    return ok;
}

// Converted a piece at a time, so that what the file decodes to is never held
// whole, only what the converter keeps.
bool DecodeWithFFmpeg(const char* path, std::vector<int16_t>& out, int* channels)
{
    FFMPEGReader reader;
    if (!reader.Open(path, false, true))
        return false;
    const int inputChannels = reader.AudioChannels();
    const int rate = reader.AudioSampleRate();
    if (inputChannels < 1 || rate < 1)
        return false;
    Converter converter(inputChannels, rate);
    if (!converter.IsReady())
        return false;
    *channels = converter.OutputChannels();
    while (reader.ReadAudio(kChunkFrames)) {
        const std::vector<float> samples = reader.TakeAudio();
        const int64_t frames = static_cast<int64_t>(samples.size()) / inputChannels;
        // However much TakeAudio returns, Add gets at most one chunk at a time: 100000 frames go
        // in as 65536 and 34464.
        for (int64_t at = 0; at < frames; at += kChunkFrames) {
            const int count = static_cast<int>(std::min<int64_t>(kChunkFrames, frames - at));
            if (!converter.Add(samples.data() + at * inputChannels, count, out))
                return true;
        }
    }
    converter.Add(nullptr, 0, out);
    return true;
}

}  // namespace

BSoundCoreAudio::BSoundCoreAudio(const char* path)
{
    fPath = path ? path : "";
    if (path)
        fValid = Decode(path);
}

std::unique_ptr<BSoundCoreAudio> BSoundCoreAudio::SharingSamplesOf(const BSoundCoreAudio& decoded)
{
    // The default constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<BSoundCoreAudio> sound(new BSoundCoreAudio());
    sound->fPath = decoded.fPath;
    // Both sounds own the same vector. It is const, so neither can change it under the other, and
    // it lives until the last of them is gone.
    sound->fSamples = decoded.fSamples;
    sound->fSampleRate = decoded.fSampleRate;
    sound->fChannels = decoded.fChannels;
    sound->fBytesPerSample = decoded.fBytesPerSample;
    // Recounted from the samples, because the other sound's total may have been changed since
    // decoding. An undecoded sound has 0 channels, hence the lower bound of 1.
    sound->fTotalSampleFrames = static_cast<int32_t>(decoded.fSamples->size() / size_t(std::max<int>(decoded.fChannels, 1)));
    sound->fLoopStart = 1;
    sound->fLoopEnd = sound->fTotalSampleFrames;
    sound->fPeakMagnitude = decoded.fPeakMagnitude;
    sound->fSigned = decoded.fSigned;
    sound->fValid = decoded.fValid;
    return sound;
}

BSoundCoreAudio::~BSoundCoreAudio()
{
    // Members are destroyed in reverse order, so without this call the play buffer and the atomics
    // would go before the output whose callbacks use them.
    Stop();
}

bool BSoundCoreAudio::Decode(const char* path)
{
    int channels = 0;
    auto samples = std::make_shared<std::vector<int16_t>>();
    if (!DecodeWithSndfile(path, *samples, &channels)) {
        samples->clear();
        if (!DecodeWithFFmpeg(path, *samples, &channels))
            return false;
    }
    // Set only after a decoder succeeds. On failure fSamples remains the empty vector it began as,
    // never null, so Samples() can still return a reference.
    fSamples = std::move(samples);
    fSampleRate = static_cast<float>(kSampleRate);
    fChannels = static_cast<int16_t>(channels);
    fBytesPerSample = 2;
    fTotalSampleFrames = static_cast<int32_t>(fSamples->size() / size_t(channels));
    fLoopStart = 1;
    fLoopEnd = fTotalSampleFrames;
    fStartOffset = 0;
    fPeakMagnitude = 32768.0f;
    fSigned = 1;
    return true;
}

// Counts what is held rather than using fTotalSampleFrames, which callers can change.
const uint8_t* BSoundCoreAudio::SampleFrames(int* frames) const
{
    *frames = fChannels > 0 ? static_cast<int>(fSamples->size() / size_t(fChannels)) : 0;
    return *frames > 0 ? reinterpret_cast<const uint8_t*>(fSamples->data()) : nullptr;
}

void BSoundCoreAudio::Play(int extraSamples)
{
    // A range that has played out leaves its output behind until someone looks.
    StopIfSoundFinished();
    // A range still playing is not interrupted: the call does nothing, so a caller who wants a new
    // range must call Stop first.
    if (fSilenced || fQueue || !fValid || fChannels < 1)
        return;
    const long first = std::max(fLoopStart - 1, 0);
    // The total may have been set past the decoded sound: only what is held plays.
    const long held = static_cast<long>(fSamples->size() / size_t(fChannels));
    // The loop end itself is not played: a loop from 1 to 2941 with 1470 extra samples gives first
    // 0 and end 4410, which is 4410 frames.
    const long end = std::min({long(extraSamples) + fLoopEnd - 1, long(fTotalSampleFrames), held});
    if (end <= first)
        return;
    fPlayBuffer.assign(fSamples->begin() + first * fChannels, fSamples->begin() + end * fChannels);
    fPlayStart = first;
    // The buffer and both atomics must be ready before Start, as the output's thread may call Pull
    // before Start returns.
    fPlayed.store(0, std::memory_order_release);
    fFinished.store(false, std::memory_order_release);
    fQueue = GVSoundOutput::Make();
    if (!fQueue || !fQueue->Start(fChannels, kSampleRate, &BSoundCoreAudio::Pull, &BSoundCoreAudio::Finished, this)) {
        fQueue.reset();
        fPlayBuffer.clear();
        return;
    }
    // The trace of the range handed to the output, written here rather than from
    // the output's own thread, which must not wait on a stream.
    std::fprintf(stderr, "%s: %ld/%ld\n", "AudioOutputCallback", CurrentPacket(), EndPacket());
}

void BSoundCoreAudio::Stop()
{
    // The output stops first, because Pull reads the buffer from the output's thread and the
    // buffer may be freed only when no callback can still run.
    if (fQueue)
        fQueue->Stop();
    fQueue.reset();
    fPlayBuffer.clear();
    // Clearing alone keeps the memory, which for half an hour of stereo is about 317 MB.
    fPlayBuffer.shrink_to_fit();
    fPlayStart = 0;
    fPlayed.store(0, std::memory_order_release);
    // Reset once the output is gone, so that a Finished call made during stopping leaves no trace
    // for the next range.
    fFinished.store(false, std::memory_order_release);
}

bool BSoundCoreAudio::StopIfSoundFinished()
{
    if (!fQueue || !fFinished.load(std::memory_order_acquire))
        return false;
    Stop();
    return true;
}

// Runs on the output's thread. Returning fewer frames than asked tells the output that the range
// is over.
long BSoundCoreAudio::Pull(void* owner, int16_t* samples, unsigned long frames)
{
    auto* self = static_cast<BSoundCoreAudio*>(owner);
    const long channels = self->fChannels;
    const long total = static_cast<long>(self->fPlayBuffer.size()) / channels;
    // Relaxed is enough, since during playback only this thread writes the count; the release
    // below is for readers on other threads.
    const long played = self->fPlayed.load(std::memory_order_relaxed);
    // With 4410 frames loaded and 4096 played, a request for 512 gets 314, and the next would get
    // 0.
    const long given = std::min<long>(static_cast<long>(frames), total - played);
    if (given <= 0)
        return 0;
    std::memcpy(samples, self->fPlayBuffer.data() + played * channels, size_t(given * channels) * sizeof(int16_t));
    self->fPlayed.store(played + given, std::memory_order_release);
    return given;
}

void BSoundCoreAudio::Finished(void* owner)
{
    // Only raises the flag: calling Stop here would close the stream from inside its own callback.
    static_cast<BSoundCoreAudio*>(owner)->fFinished.store(true, std::memory_order_release);
}
