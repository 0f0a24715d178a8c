#include "gvavfoundationintermediateaudiofile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

GVAVFoundationIntermediateAudioFile::GVAVFoundationIntermediateAudioFile(uint32_t sampleRate, uint32_t channels,
                                                                         uint32_t bitSize)
    : fNumChannels(channels), fSampleRate(sampleRate), fSampleBitSize(bitSize)
{
}

GVAVFoundationIntermediateAudioFile::~GVAVFoundationIntermediateAudioFile()
{
    Close();
}

bool GVAVFoundationIntermediateAudioFile::Open(const std::string& path)
{
    Close();
    SF_INFO info{};
    info.samplerate = static_cast<int>(fSampleRate);
    info.channels = static_cast<int>(fNumChannels);
    info.format = SF_FORMAT_WAV | (fSampleBitSize == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
    if ((fSampleBitSize != 16 && fSampleBitSize != 8) || fSampleRate == 0 || fNumChannels == 0 || fNumChannels > 64 || !sf_format_check(&info) ||
        !(fAudioTrack = sf_open(path.c_str(), SFM_WRITE, &info))) {
        std::fprintf(stderr, "[GVIntermediateAudioFile open:]: Unable to create temporary audio file: %s\n",
                     path.c_str());
        return false;
    }
    fURL = path;
    fPosition = 0;
    fFailed = false;
    return true;
}

bool GVAVFoundationIntermediateAudioFile::WriteFrames(const void* samples, int64_t frames)
{
    const int64_t frameBytes = int64_t(fNumChannels) * (fSampleBitSize == 16 ? 2 : 1);
    // Raw writes keep the samples as given: 16-bit signed or 8-bit unsigned.
    const sf_count_t written = sf_write_raw(fAudioTrack, samples, frames * frameBytes);
    if (written != frames * frameBytes) {
        fFailed = true;
        return false;
    }
    fPosition += frames;
    return true;
}

bool GVAVFoundationIntermediateAudioFile::WriteSamples(const void* samples, double startTime, double,
                                                       long frameCount)
{
    if (!fAudioTrack || fFailed || frameCount < 0 || (!samples && frameCount > 0))
        return false;
    const double target = startTime * fSampleRate;
    // A WAVE file counts its sound in 32 bits: a time or a length beyond what it
    // can hold is refused rather than filled.
    const double frameBytes = double(fNumChannels) * (fSampleBitSize == 16 ? 2 : 1);
    constexpr double kMaxSoundBytes = 4294967295.0 - 64.0;
    if (!((std::max(target, double(fPosition)) + double(frameCount)) * frameBytes <= kMaxSoundBytes))
        return false;
    // A time before the start (down to minus infinity) appends, like any earlier time.
    const int64_t targetFrame = target > 0.0 ? static_cast<int64_t>(target) : 0;
    if (fPosition < targetFrame) {
        const uint8_t silence = fSampleBitSize == 16 ? 0 : 0x80;
        const std::vector<uint8_t> block(size_t(kSilenceBlockFrames) * fNumChannels * (fSampleBitSize == 16 ? 2 : 1),
                                         silence);
        while (fPosition < targetFrame) {
            const int64_t frames = std::min<int64_t>(kSilenceBlockFrames, targetFrame - fPosition);
            if (!WriteFrames(block.data(), frames))
                return false;
            ++fSilenceBlocks;
        }
    }
    return WriteFrames(samples, frameCount);
}

bool GVAVFoundationIntermediateAudioFile::Close()
{
    if (!fAudioTrack)
        return !fFailed;
    sf_write_sync(fAudioTrack);
    const bool closed = sf_close(fAudioTrack) == 0;
    fAudioTrack = nullptr;
    return closed && !fFailed;
}
