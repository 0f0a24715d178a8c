#include "pf_audioextractor.h"

#include "ffmpegreader.h"
#include "pf_siblingtemporaryfile_p.h"
#include "pf_soundfile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr float kGlitch = 1.001f;
constexpr float kNoMaximum = -1000000.0f;
constexpr int kExportRate = 44100;
constexpr sf_count_t kReadChunkFrames = 65536;

std::atomic<PF_AudioExtractor::DecodeObserver> sDecodeObserver{nullptr};

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

int64_t RoundHalfAway(double value)
{
    return static_cast<int64_t>(std::llround(value));
}

}  // namespace

PF_AudioExtractor::PF_AudioExtractor(const char* path, bool reverse, const std::atomic<bool>* stop)
{
    if (!path)
        return;
    if (const DecodeObserver observer = sDecodeObserver.load(); observer && *path)
        observer(path);
    if (!ReadWithSndfile(path, stop) && *path)
        ReadWithFFmpeg(path, stop);
    if (stop && stop->load()) {
        DropSamples();
        return;
    }
    if (reverse && fFrames >= 2 && fChannels >= 1)
        Reverse();
}

PF_AudioExtractor::~PF_AudioExtractor() = default;

std::unique_ptr<PF_AudioExtractor> PF_AudioExtractor::Copy() const
{
    auto copy = std::make_unique<PF_AudioExtractor>(nullptr, false);
    copy->fFrames = fFrames;
    copy->fSampleRate = fSampleRate;
    copy->fChannels = fChannels;
    copy->fFormat = fFormat;
    copy->fSections = fSections;
    copy->fSeekable = fSeekable;
    copy->fFramesRead = fFramesRead;
    copy->fOwned.assign(fSamples, fSamples + fSampleCount);
    copy->fSampleCount = fSampleCount;
    copy->fSamples = copy->fOwned.empty() ? nullptr : copy->fOwned.data();
    return copy;
}

PF_AudioExtractor::DecodeObserver PF_AudioExtractor::SetDecodeObserver(DecodeObserver observer)
{
    return sDecodeObserver.exchange(observer);
}

int64_t PF_AudioExtractor::FrameLimit(int channels)
{
    return std::min(kMaxFrames, kMaxSamples / std::max(channels, 1));
}

// Reads in pieces, so that a header that promises more frames than the file holds
// costs no memory, and counts the frames that really came. A file that gives no
// frame here is left to FFmpeg: a WAV whose recorder stopped before it wrote the
// header's sizes claims none, while FFmpeg reads its samples to the file's end.
// So is an MPEG stream that ends before the length it was measured at: libsndfile
// stops where an MP3 changes its channels or rate, FFmpeg converts every part.
bool PF_AudioExtractor::ReadWithSndfile(const char* path, const std::atomic<bool>* stop)
{
    SF_INFO info{};
    Sndfile file(PF_SoundFile::OpenForReading(path, &info));
    if (!file || info.channels < 1)
        return false;
    const int64_t wanted = std::min<int64_t>(info.frames, FrameLimit(info.channels));
    int64_t read = 0;
    while (read < wanted && !(stop && stop->load())) {
        const sf_count_t chunk = std::min<sf_count_t>(kReadChunkFrames, wanted - read);
        fOwned.resize(static_cast<size_t>((read + chunk) * info.channels));
        const sf_count_t got = sf_readf_float(file.get(), fOwned.data() + read * info.channels, chunk);
        read += std::max<sf_count_t>(got, 0);
        if (got < chunk)
            break;
    }
    fOwned.resize(static_cast<size_t>(read * info.channels));
    fFrames = read;
    fFramesRead = read;
    fSampleRate = info.samplerate;
    fChannels = info.channels;
    fFormat = info.format;
    fSections = info.sections;
    fSeekable = info.seekable;
    fSampleCount = static_cast<uint32_t>(fOwned.size());
    fSamples = fOwned.empty() ? nullptr : fOwned.data();
    const bool mpegEndedEarly = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && read < wanted;
    return (read > 0 && !mpegEndedEarly) || (stop && stop->load());
}

void PF_AudioExtractor::ReadWithFFmpeg(const char* path, const std::atomic<bool>* stop)
{
    FFMPEGReader reader;
    if (!reader.Open(path, false, true))
        return;
    reader.ReadAllAudio(FrameLimit(reader.AudioChannels()), stop);
    fOwned = reader.TakeAudio();
    fChannels = reader.AudioChannels();
    fSampleRate = reader.AudioSampleRate();
    fFormat = kFloatFormat;
    fSections = fSeekable = 0;
    fSampleCount = static_cast<uint32_t>(fOwned.size());
    fFrames = fChannels > 0 ? fSampleCount / fChannels : 0;
    fFramesRead = fFrames;
    fSamples = fOwned.empty() ? nullptr : fOwned.data();
}

void PF_AudioExtractor::DropSamples()
{
    fOwned = {};
    fSamples = nullptr;
    fSampleCount = 0;
    fFrames = fFramesRead = 0;
}

void PF_AudioExtractor::Reverse()
{
    const int64_t frames = std::min<int64_t>(fFrames, fSampleCount / fChannels);
    for (int64_t i = 0; i < frames / 2; ++i)
        std::swap_ranges(fSamples + i * fChannels, fSamples + (i + 1) * fChannels,
                         fSamples + (frames - 1 - i) * fChannels);
}

void PF_AudioExtractor::LendSamples(float* samples, uint32_t count)
{
    fSamples = samples;
    fSampleCount = samples ? count : 0;
}

// The window's first sample and the sample after it: whole frames from the start,
// the last sample of the sound never included.
bool PF_AudioExtractor::Window(float start, float duration, uint32_t* first, uint32_t* end) const
{
    if (duration < 0 || !fSamples || fSampleCount == 0)
        return false;
    const float rate = static_cast<float>(fChannels) * static_cast<float>(fSampleRate);
    // Times from scripts can be anything: the sample is clamped before it becomes
    // an index, and not a number counts as the start. The index goes back to a
    // frame's start before the end is applied, so that a window to the end keeps
    // the last frame but for its very last sample.
    auto index = [&](float seconds) {
        const double at = std::round(double(rate * seconds));
        uint32_t i = at > 0 ? static_cast<uint32_t>(std::min(at, double(UINT32_MAX))) : 0;
        if (fChannels >= 1)
            i -= i % static_cast<uint32_t>(fChannels);
        return std::min(i, fSampleCount - 1);
    };
    *first = index(start);
    *end = index(start + duration);
    return true;
}

float PF_AudioExtractor::GetRMSAmplitude(float start, float duration) const
{
    uint32_t first = 0, end = 0;
    if (!Window(start, duration, &first, &end) || end <= first)
        return 0.0f;
    double sum = 0;
    for (uint32_t i = first; i < end; ++i) {
        if (std::fabs(fSamples[i]) <= kGlitch)
            sum += double(fSamples[i]) * fSamples[i];
    }
    return static_cast<float>(std::sqrt(sum / (end - first)));
}

float PF_AudioExtractor::GetMaxAmplitude(float start, float duration) const
{
    uint32_t first = 0, end = 0;
    if (!Window(start, duration, &first, &end) || end == first)
        return 0.0f;
    float largest = kNoMaximum;
    for (uint32_t i = first; i < end; ++i) {
        const float size = std::fabs(fSamples[i]);
        if (size <= kGlitch)
            largest = std::max(largest, size);
    }
    return largest;
}

bool PF_AudioExtractor::ExportWAVFile(const char* path, bool upsample) const
{
    // A rate of 0 (a recording whose device gave none) would time no output frame.
    if (!fSamples || fSampleCount == 0 || !path || fSampleRate < 1 || fChannels < 1)
        return false;
    if (!upsample || fSampleRate >= kExportRate)
        return WriteWAV(path, fSampleRate, fChannels, fSamples, fSampleCount);
    // Held samples, no interpolation: each output frame repeats the latest source
    // frame that is due, and the padding after the sound is silent.
    const int64_t frames = RoundHalfAway((double(fFrames) / fSampleRate + 1.0 / 24.0) * kExportRate);
    if (frames < 1 || frames > kMaxFrames * 4)
        return false;
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    const double step = double(fChannels) * fSampleRate / kExportRate;
    double position = 0;
    uint32_t k = 0;
    for (int64_t i = 0; i < frames; ++i) {
        if (k < fSampleCount) {
            out[size_t(i) * 2] = fSamples[k];
            out[size_t(i) * 2 + 1] = fChannels == 2 && k + 1 < fSampleCount ? fSamples[k + 1] : fSamples[k];
        }
        position += step;
        if (position >= double(k) + fChannels) {
            const uint32_t whole = static_cast<uint32_t>(position);
            k = whole - whole % static_cast<uint32_t>(fChannels);
        }
    }
    return WriteWAV(path, kExportRate, 2, out.data(), out.size());
}

bool PF_AudioExtractor::WriteWAV(const char* path, int rate, int channels, const float* samples, size_t count) const
{
    const std::string target = PFi_SiblingTemporaryFile::ResolvedTarget(path);
    PFi_SiblingTemporaryFile temporary(target);
    FILE* stream = temporary.IsOpen() ? temporary.OpenStream("w+b") : nullptr;
    if (!stream)
        return false;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open_fd(fileno(stream), SFM_WRITE, &info, SF_FALSE);
    if (!file)
        return false;
    // Samples beyond full scale saturate instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t written = sf_write_float(file, samples, static_cast<sf_count_t>(count));
    const bool closed = sf_close(file) == 0;
    return written == static_cast<sf_count_t>(count) && closed && temporary.TakeModeOf(target) &&
           temporary.FlushAndClose() && temporary.MoveOver(target, true);
}
