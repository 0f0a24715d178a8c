#include "gvcoreaudiostream.h"

#include "bsound.h"

#include <algorithm>
#include <cstring>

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
    const long size = (lastFrame - firstFrame + 1) * frameBytes;
    std::memset(buffer, 0, size_t(size));
    const double perSample = double(fSound->FrameRate()) / fSound->SampleRate();
    const int first = static_cast<int>(double(firstFrame) * perSample);
    const int last = static_cast<int>(double(lastFrame) * perSample);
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
    fSound->ChangeLoop(static_cast<int>(firstFrame / samplesPerFrame + 1),
                       static_cast<int>((lastFrame + 1) / samplesPerFrame + 1));
    fSound->Play(0);
}

void GVCoreAudioStream::Stop()
{
    if (fSound)
        fSound->Stop();
}
