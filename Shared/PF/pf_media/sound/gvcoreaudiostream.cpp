#include "gvcoreaudiostream.h"

#include "bsound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// A position past the int range of the sound's video frames stops at its end.
int VideoFrameAt(double frame)
{
    if (!(frame == frame))
        return 0;
    return static_cast<int>(std::clamp(frame, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

GVCoreAudioStream::GVCoreAudioStream() = default;

GVCoreAudioStream::~GVCoreAudioStream() = default;

void GVCoreAudioStream::SetSound(std::unique_ptr<BSound> sound)
{
    fSound = std::move(sound);
}

long GVCoreAudioStream::ReadAudioSamples(long firstFrame, long lastFrame, void* buffer)
{
    if (!fSound || !buffer || lastFrame < firstFrame || fSound->SampleRate() <= 0.0f)
        return 0;
    const long frameBytes = long(fSound->Channels()) * fSound->BytesPerSample();
    // A range no buffer can hold is refused before its size wraps.
    long frames = 0;
    long size = 0;
    if (__builtin_sub_overflow(lastFrame, firstFrame, &frames) || __builtin_add_overflow(frames, 1L, &frames) ||
        __builtin_mul_overflow(frames, frameBytes, &size))
        return 0;
    std::memset(buffer, 0, size_t(size));
    const double perSample = double(fSound->FrameRate()) / fSound->SampleRate();
    // Rounded down, so that the video frames hold the whole range; one that
    // begins before the sound is silence up to the sound's start.
    const int first = std::max(VideoFrameAt(std::floor(double(firstFrame) * perSample)), 0);
    const int last = VideoFrameAt(std::floor(double(lastFrame) * perSample));
    const int prepared = fSound->PrepareSamples(first, last);
    if (prepared <= 0 || !fSound->PreparedSamples())
        return 0;
    // The prepared samples start with the video frame's first sample: the
    // requested ones begin further in, and only what fits the range is copied.
    long skip = 0;
    if (__builtin_sub_overflow(firstFrame, long(fSound->PreparedSamplesFrame()), &skip))
        return 0;
    const long from = std::max(skip, 0L);
    const long to = std::max(-skip, 0L);
    const long count = std::min(long(prepared) - from, frames - to);
    if (count <= 0)
        return 0;
    std::memcpy(static_cast<uint8_t*>(buffer) + to * frameBytes, fSound->PreparedSamples() + from * frameBytes,
                size_t(count * frameBytes));
    return (to + count) * frameBytes;
}

void GVCoreAudioStream::Play(unsigned long firstFrame, unsigned long lastFrame)
{
    if (!fSound || fSound->FrameRate() <= 0)
        return;
    const int samplesPerFrame = static_cast<int>(fSound->SampleRate() / float(fSound->FrameRate()));
    if (samplesPerFrame <= 0)
        return;
    fSound->Stop();
    // (lastFrame + 1) / samplesPerFrame, without wrapping at the end of the range.
    const unsigned long spf = static_cast<unsigned long>(samplesPerFrame);
    const unsigned long lastVideoFrame = lastFrame / spf + (lastFrame % spf + 1) / spf;
    fSound->ChangeLoop(VideoFrameAt(double(firstFrame / spf) + 1), VideoFrameAt(double(lastVideoFrame) + 1));
    fSound->Play(0);
}

void GVCoreAudioStream::Stop()
{
    if (fSound)
        fSound->Stop();
}
