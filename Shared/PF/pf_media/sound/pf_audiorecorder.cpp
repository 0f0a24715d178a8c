/*
 * Records microphone input through PortAudio into one preallocated float buffer and shows the take
 * through an extractor that borrows that buffer. StartRecording starts the sound system, opens and
 * starts the stream if needed, then calls BeginCapture; from there PortAudio's callback reaches
 * Capture through Trampoline and AudioCallback. The callback shares two atomics with the other
 * code: fRecording gates the capture, and fRecordedCount publishes how many samples are readable.
 * StopRecording ends the take and closes the stream only if the device was lost.
 */
#include "pf_audiorecorder.h"

#include "pf_audioextractor.h"
#include "pf_audiosession.h"

#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

int Trampoline(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
               PaStreamCallbackFlags flags, void* user)
{
    return PF_AudioRecorder::AudioCallback(input, output, frames, timeInfo, flags, user);
}

}  // namespace

PF_AudioRecorder::PF_AudioRecorder(int inputDevice)
    : fInputDevice(inputDevice), fExtractor(std::make_unique<PF_AudioExtractor>(nullptr, false))
{
    Allocate(kDefaultSampleRate);
}

PF_AudioRecorder::~PF_AudioRecorder()
{
    // The stream goes first: once it is closed no callback can run, so the buffer can then be
    // freed with the members.
    if (fStream) {
        if (fStreamStarted && Pa_IsStreamStopped(fStream) == 0)
            Pa_StopStream(fStream);
        Pa_CloseStream(fStream);
    }
    fRecording.store(false);
    fExtractor->LendSamples(nullptr, 0);
}

bool PF_AudioRecorder::Allocate(int sampleRate)
{
    // Worked out in 64 bits; at 44100 Hz mono it is 44100 * 1 * 320 = 14112000 samples.
    const int64_t capacity = int64_t(sampleRate) * fChannels * kMaxSeconds;
    if (fBuffer && capacity == fCapacity)
        return true;
    // Zeroed here so every page is mapped before the first callback: a page
    // fault taken inside the callback (a whole huge page zeroed at once) can
    // outlast the sound card's buffer.
    fBuffer.reset(new (std::nothrow) float[static_cast<size_t>(capacity)]());
    fCapacity = fBuffer ? static_cast<int>(capacity) : 0;
    fSampleRate = sampleRate;
    return fBuffer != nullptr;
}

void PF_AudioRecorder::BeginCapture()
{
    // The count is cleared before the flag is released, so a callback that sees the flag set also
    // sees 0 and writes from the start of the buffer.
    fRecordedCount.store(0, std::memory_order_release);
    fRecording.store(fCapacity > 0, std::memory_order_release);
}

bool PF_AudioRecorder::StartRecording()
{
    if (!PF_AudioSession::Start())
        return false;
    if (!fStream) {
        const PaDeviceIndex device = fInputDevice >= 0 ? fInputDevice : Pa_GetDefaultInputDevice();
        const PaDeviceInfo* info = device >= 0 ? Pa_GetDeviceInfo(device) : nullptr;
        // Allocation comes before the stream opens because the buffer's size depends on the
        // device's own rate, at which the stream is then opened.
        if (!info || !Allocate(static_cast<int>(std::lround(info->defaultSampleRate))))
            return false;
        PaStreamParameters input{};
        input.device = device;
        input.channelCount = fChannels;
        input.sampleFormat = paFloat32;
        input.suggestedLatency = info->defaultHighInputLatency;  // a take must not drop input
        if (Pa_OpenStream(&fStream, &input, nullptr, fSampleRate, paFramesPerBufferUnspecified, paNoFlag, Trampoline,
                          this) != paNoError) {
            fStream = nullptr;
            return false;
        }
    }
    if (!fStreamStarted && Pa_IsStreamStopped(fStream) == 1) {
        if (Pa_StartStream(fStream) != paNoError) {
            CloseInput();
            return false;
        }
        fStreamStarted = true;
    }
    BeginCapture();
    return true;
}

void PF_AudioRecorder::StopRecording()
{
    // Asked before the stop below, since a stream stopped on purpose is inactive too and would
    // look lost.
    const bool lost = IsInputLost();
    fRecording.store(false, std::memory_order_release);
    if (fStream && fStreamStarted && Pa_IsStreamStopped(fStream) == 0)
        Pa_StopStream(fStream);
    fStreamStarted = false;
    // A device that went away is opened afresh for the next take, which
    // then says whether it is back.
    if (lost)
        CloseInput();
}

void PF_AudioRecorder::CloseInput()
{
    if (fStream)
        Pa_CloseStream(fStream);
    fStream = nullptr;
    fStreamStarted = false;
}

bool PF_AudioRecorder::IsInputRunning() const
{
    return fStream && Pa_IsStreamActive(fStream) == 1;
}

bool PF_AudioRecorder::IsInputLost() const
{
    // Anything but 1 counts as lost: 0 is an inactive stream, a negative value a PortAudio error.
    return fStream && fStreamStarted && Pa_IsStreamActive(fStream) != 1;
}

PF_AudioExtractor* PF_AudioRecorder::ShowRecording()
{
    const int count = RecordedCount();
    fExtractor->fSampleRate = fSampleRate;
    fExtractor->fChannels = fChannels;
    fExtractor->fFrames = fExtractor->fFramesRead = count / fChannels;
    fExtractor->LendSamples(count > 0 ? fBuffer.get() : nullptr, static_cast<uint32_t>(count));
    return fExtractor.get();
}

int PF_AudioRecorder::AudioCallback(const void* input, void*, unsigned long frames, const void*, unsigned long,
                                    void* userData)
{
    static_cast<PF_AudioRecorder*>(userData)->Capture(static_cast<const float*>(input), frames);
    return 0;
}

// Appends what fits; past 320 seconds the input is dropped (IsFull).
void PF_AudioRecorder::Capture(const float* input, unsigned long frames)
{
    if (!input || !fRecording.load(std::memory_order_acquire))
        return;
    const int count = fRecordedCount.load(std::memory_order_relaxed);
    const int room = fCapacity - count;
    // With room for 100 samples and 256 mono frames arriving, 100 are taken; a full buffer takes
    // 0.
    const int taken = static_cast<int>(std::min<unsigned long>(frames * fChannels, static_cast<unsigned long>(std::max(room, 0))));
    std::copy_n(input, taken, fBuffer.get() + count);
    // Released after the copy, so a reader that acquires the count finds the samples below it
    // already written.
    fRecordedCount.store(count + taken, std::memory_order_release);
}
