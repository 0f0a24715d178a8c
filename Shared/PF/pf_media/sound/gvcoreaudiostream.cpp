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
    // Rounded down: a sample before the sound lies in a video frame before it,
    // which holds silence, not the sound's first frame.
    const int first = VideoFrameAt(std::floor(double(firstFrame) * perSample));
    const int last = VideoFrameAt(std::floor(double(lastFrame) * perSample));
    const int prepared = fSound->PrepareSamples(first, last);
    if (prepared <= 0 || !fSound->PreparedSamples())
        return 0;
    // The prepared range may be longer than the buffer: it starts at the video
    // frame's first sample. Only what fits is copied, and only that is counted.
    const long copied = std::min(long(prepared) * frameBytes, size);
    std::memcpy(buffer, fSound->PreparedSamples(), size_t(copied));
    return copied;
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
