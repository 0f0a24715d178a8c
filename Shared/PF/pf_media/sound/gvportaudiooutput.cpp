/*
 * Plays 16-bit samples on the default output device through PortAudio, unless a factory supplies
 * another output. PortAudio calls back on its own thread, where the owner's pull function fills
 * the buffer; the first short answer is padded with silence and completes the stream, after which
 * the owner's finished function is called. The stream stays open until Stop closes it.
 */
#include "gvportaudiooutput.h"

#include "pf_audiosession.h"

#include <portaudio.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<GVSoundOutput::Factory> gFactory{nullptr};

// Has PortAudio's exact callback signature, while Callback takes the time info as a plain pointer.
int Trampoline(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
               PaStreamCallbackFlags flags, void* user)
{
    return GVPortAudioOutput::Callback(input, output, frames, timeInfo, flags, user);
}

}  // namespace

std::unique_ptr<GVSoundOutput> GVSoundOutput::Make()
{
    if (const Factory factory = gFactory.load())
        return factory();
    return std::make_unique<GVPortAudioOutput>();
}

void GVSoundOutput::SetFactoryForTesting(Factory factory)
{
    gFactory.store(factory);
}

GVPortAudioOutput::~GVPortAudioOutput()
{
    Stop();
}

bool GVPortAudioOutput::Start(int channels, int sampleRate, PullFunction pull, FinishedFunction finished, void* owner)
{
    Stop();
    if (!PF_AudioSession::Start() || channels < 1 || sampleRate < 1 || !pull)
        return false;
    fChannels = channels;
    fPull = pull;
    fFinished = finished;
    fOwner = owner;
    PaStream* stream = nullptr;
    if (Pa_OpenDefaultStream(&stream, 0, channels, paInt16, sampleRate, paFramesPerBufferUnspecified, Trampoline,
                             this) != paNoError)
        return false;
    // Stored before the next steps, so that Stop can close the stream if one of them fails.
    fStream = stream;
    // PortAudio accepts a finished callback only while the stream is stopped, so it is set before
    // starting.
    if (Pa_SetStreamFinishedCallback(stream, &GVPortAudioOutput::Finished) != paNoError ||
        Pa_StartStream(stream) != paNoError) {
        Stop();
        return false;
    }
    return true;
}

void GVPortAudioOutput::Stop()
{
    if (!fStream)
        return;
    // Closing an active stream aborts it first; no callback runs after it returns.
    Pa_CloseStream(static_cast<PaStream*>(fStream));
    fStream = nullptr;
}

int GVPortAudioOutput::Callback(const void*, void* output, unsigned long frames, const void*, unsigned long,
                                void* user)
{
    auto* self = static_cast<GVPortAudioOutput*>(user);
    auto* samples = static_cast<int16_t*>(output);
    const long given = self->fPull(self->fOwner, samples, frames);
    const unsigned long filled = given > 0 ? static_cast<unsigned long>(given) : 0;
    // With 314 of 512 stereo frames given, silence starts at sample 628 and fills 792 bytes.
    if (filled < frames)
        std::memset(samples + filled * self->fChannels, 0, (frames - filled) * self->fChannels * sizeof(int16_t));
    // PortAudio still plays out the buffers it has after paComplete. A range ending exactly with a
    // buffer takes one more, silent, call to finish.
    return filled < frames ? paComplete : paContinue;
}

void GVPortAudioOutput::Finished(void* user)
{
    auto* self = static_cast<GVPortAudioOutput*>(user);
    if (self->fFinished)
        self->fFinished(self->fOwner);
}
