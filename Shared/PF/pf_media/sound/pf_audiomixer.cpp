#include "pf_audiomixer.h"

#include "pf_audioextractor.h"
#include "pf_audiosession.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

constexpr float kSilentVolume = 0.001f;
constexpr float kNoPan = 0.000001f;

// A sample index lowered to a whole frame the way the indices have always been:
// as an unsigned 32-bit number, so that an index before the start stays negative.
// One beyond 32 bits (a time of many hours, a frame near the end of the frame
// range) is lowered as it is: wrapped round, it would land inside a sound and
// play it at a time it does not belong to.
int64_t LowerToFrame(int64_t index, int channels)
{
    if (index < INT32_MIN || index > INT32_MAX)
        return index - ((index % channels) + channels) % channels;
    uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(index));
    value -= value % static_cast<uint32_t>(channels);
    return static_cast<int32_t>(value);
}

// A sample position as a whole number: the far ends stay far and not a number
// (a speed or rate gone bad) counts as before the start, where nothing plays.
int64_t WholeSamples(double position)
{
    constexpr double kFar = 4.0e18;
    if (std::isnan(position))
        return -1;
    return static_cast<int64_t>(std::clamp(position, -kFar, kFar));
}

int Trampoline(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
               PaStreamCallbackFlags flags, void* user)
{
    return PF_AudioMixer::AudioCallback(input, output, frames, timeInfo, flags, user);
}

float Mix(float accumulator, float value)
{
    if (accumulator < 0 && value < 0)
        return accumulator + value + accumulator * value;
    if (accumulator > 0 && value > 0)
        return accumulator + value - accumulator * value;
    return accumulator + value;
}

}  // namespace

PF_AudioMixer::PF_AudioMixer() = default;

PF_AudioMixer::~PF_AudioMixer()
{
    if (fStream) {
        Pa_CloseStream(fStream);  // stops a running stream first
        fStream = nullptr;
    }
    delete fActive;
    delete fPending.exchange(nullptr);
    delete fRetired.exchange(nullptr);
}

int64_t PF_AudioMixer::MixerIndexOf(double seconds)
{
    const int64_t index = WholeSamples(std::round(double(kChannels) * kSampleRate * seconds));
    return index < 0 ? 0 : index - index % kChannels;
}

void PF_AudioMixer::PlaceTrack(Track& track, double seconds)
{
    const PF_AudioExtractor* source = track.source;
    if (!source || !source->fSamples || source->fChannels < 1) {
        track.sampleIndex = 0;
    } else {
        const double local = (seconds - track.startOffset) * track.speed;
        const int64_t index = WholeSamples(std::round(double(source->fChannels) * source->fSampleRate * local));
        track.sampleIndex = LowerToFrame(index, source->fChannels);
    }
    track.fractionalPosition = static_cast<double>(track.sampleIndex);
}

void PF_AudioMixer::ClearTracks()
{
    fStaged.tracks.clear();
}

bool PF_AudioMixer::AddTrack(const PF_AudioExtractor* source, double startOffset, float volume, float pan,
                             float speed, void* owner)
{
    if (static_cast<int>(fStaged.tracks.size()) >= kMaxTracks)
        return false;
    Track track;
    track.source = source;
    track.startOffset = startOffset;
    track.rateRatio = source ? double(source->fSampleRate) / kSampleRate : 1.0;
    track.volume = volume;
    track.pan = pan;
    track.speed = speed;
    track.owner = owner;
    fStaged.tracks.push_back(track);
    return true;
}

void PF_AudioMixer::CommitTracks()
{
    Publish(Adoption::kKeepTransport);
}

// The callback takes the new program at the start of its next buffer; until
// then the buffer it is in may still read the old program's sources, and is
// waited for however long it mixes. A stream that has stopped reads nothing,
// and one that no longer calls back (its device gone) is not waited for long.
void PF_AudioMixer::ReleaseTracks()
{
    ClearTracks();
    CommitTracks();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (fPending.load(std::memory_order_acquire) &&
           (fRendering.load() ||
            (fStream && Pa_IsStreamActive(fStream) == 1 && std::chrono::steady_clock::now() < giveUp))) {
        CollectRetired();  // the callback takes nothing new while a retired program waits here
        std::this_thread::yield();
    }
}

void PF_AudioMixer::CollectRetired()
{
    delete fRetired.exchange(nullptr, std::memory_order_acq_rel);
}

void PF_AudioMixer::Publish(Adoption adoption, bool stop)
{
    CollectRetired();
    auto* program = new Program(fStaged);
    program->adoption = adoption;
    program->stop = stop;
    // A program the callback has not taken yet is simply replaced.
    delete fPending.exchange(program, std::memory_order_acq_rel);
}

void PF_AudioMixer::Play()
{
    if (fStaged.tracks.empty())
        return;
    fStaged.segmentEnd = -1;
    fStaged.playing = true;
    fStaged.stopAtEnd = false;
    fStaged.position = fStaged.segmentStart = 0;
    fStaged.fractionalPosition = 0;
    for (Track& track : fStaged.tracks) {
        track.sampleIndex = 0;
        track.fractionalPosition = 0;
    }
    Publish(Adoption::kReplace);
    StartStream();
}

void PF_AudioMixer::SetCurTime(float seconds)
{
    if (fStaged.tracks.empty())
        return;
    fStaged.position = MixerIndexOf(seconds);
    fStaged.fractionalPosition = static_cast<double>(fStaged.position);
    for (Track& track : fStaged.tracks)
        PlaceTrack(track, seconds);
    Publish(Adoption::kKeepPlayState);
}

void PF_AudioMixer::PlaySegment(float start, float duration, float rate)
{
    if (fStaged.tracks.empty())
        return;
    fStaged.segmentStart = MixerIndexOf(start);
    fStaged.segmentEnd = MixerIndexOf(double(start) + duration);
    fStaged.playbackRate = rate;
    fStaged.playing = fStaged.stopAtEnd = true;
    fStaged.position = fStaged.segmentStart;
    fStaged.fractionalPosition = static_cast<double>(fStaged.position);
    for (Track& track : fStaged.tracks)
        PlaceTrack(track, start);
    Publish(Adoption::kReplace);
    StartStream();
}

void PF_AudioMixer::Stop()
{
    if (fStreamStarted && fStream && Pa_IsStreamActive(fStream) == 1)
        Pa_StopStream(fStream);
    fStreamStarted = false;
    fStaged.playing = false;
    Publish(Adoption::kKeepTransport, true);
}

void PF_AudioMixer::StartStream()
{
    if (!PF_AudioSession::Start())
        return;
    if (!fStream && Pa_OpenDefaultStream(&fStream, 0, kChannels, paFloat32, kSampleRate,
                                         paFramesPerBufferUnspecified, Trampoline, this) != paNoError) {
        fStream = nullptr;
        return;
    }
    if (fStreamStarted && Pa_IsStreamActive(fStream) == 1)
        return;
    if (Pa_IsStreamStopped(fStream) == 1)
        Pa_StartStream(fStream);
    fStreamStarted = true;
}

void PF_AudioMixer::AdoptPending()
{
    // Until the main thread has collected the last retired program there is no
    // place to put the active one: the new program waits one more buffer.
    if (fRetired.load(std::memory_order_acquire))
        return;
    Program* next = fPending.exchange(nullptr, std::memory_order_acq_rel);
    if (!next)
        return;
    if (fActive && next->adoption != Adoption::kReplace) {
        next->playing = fActive->playing;
        next->stopAtEnd = fActive->stopAtEnd;
        next->segmentStart = fActive->segmentStart;
        next->segmentEnd = fActive->segmentEnd;
        if (next->adoption == Adoption::kKeepTransport) {
            next->position = fActive->position;
            next->fractionalPosition = fActive->fractionalPosition;
            const double seconds = double(next->position) / (kChannels * kSampleRate);
            for (Track& track : next->tracks)
                PlaceTrack(track, seconds);
        }
    }
    if (next->stop)
        next->playing = next->stopAtEnd = false;
    fRetired.store(fActive, std::memory_order_release);
    fActive = next;
}

int PF_AudioMixer::AudioCallback(const void*, void* output, unsigned long frames, const void*, unsigned long,
                                 void* userData)
{
    auto* mixer = static_cast<PF_AudioMixer*>(userData);
    mixer->fRendering.store(true);
    mixer->Render(static_cast<float*>(output), frames);
    mixer->fRendering.store(false);
    return 0;
}

void PF_AudioMixer::Render(float* output, unsigned long frames)
{
    AdoptPending();
    Program* program = fActive;
    if (!program) {
        std::memset(output, 0, frames * kChannels * sizeof(float));
        return;
    }
    const bool mute = fMute.load(std::memory_order_relaxed);
    for (unsigned long frame = 0; frame < frames; ++frame, output += kChannels) {
        // A segment shorter than one sample ends where it starts, at 0 too: held
        // there unended, it would sound its first sample for ever.
        const bool atEnd = program->stopAtEnd && program->position >= program->segmentEnd;
        if (atEnd)
            program->playing = program->stopAtEnd = false;
        if (mute || !program->playing) {
            for (int c = 0; c < kChannels; ++c)
                output[c] = 0;
        } else {
            for (int c = 0; c < kChannels; ++c) {
                float accumulator = 0;
                for (const Track& track : program->tracks) {
                    const PF_AudioExtractor* source = track.source;
                    if (track.sampleIndex < 0 || !source || !source->fSamples ||
                        track.sampleIndex >= int64_t(source->fSampleCount) || track.volume < kSilentVolume ||
                        source->fChannels < 1)
                        continue;
                    const int64_t at = source->fChannels == kChannels ? track.sampleIndex + c : track.sampleIndex;
                    float x = at < int64_t(source->fSampleCount) ? source->fSamples[at] : 0.0f;
                    if (!std::isfinite(x))
                        x = 0;  // would spoil the whole mix and reach the sound card
                    const float pan = track.pan;
                    if (std::fabs(pan) > kNoPan) {
                        if (c == 0 && pan > 0)
                            x = pan > 2 ? 0 : x * (1 - 0.5f * pan);
                        else if (c == 1 && pan < 0)
                            x = pan < -2 ? 0 : x * (1 + 0.5f * pan);
                    }
                    accumulator = Mix(accumulator, track.volume * x);
                }
                output[c] = accumulator;
            }
        }
        if (program->stopAtEnd && program->position >= program->segmentEnd)
            continue;
        program->fractionalPosition += kChannels * program->playbackRate;
        if (program->fractionalPosition >= double(program->position + kChannels)) {
            const int64_t whole = WholeSamples(program->fractionalPosition);
            program->position = whole < 0 ? 0 : whole - whole % kChannels;
        }
        for (Track& track : program->tracks) {
            const int channels = track.source && track.source->fChannels > 0 ? track.source->fChannels : 1;
            track.fractionalPosition += channels * track.speed * track.rateRatio * program->playbackRate;
            if (track.fractionalPosition >= double(track.sampleIndex + channels))
                track.sampleIndex =
                    LowerToFrame(WholeSamples(std::floor(track.fractionalPosition)), channels);
        }
    }
    fPlayingShown.store(program->playing, std::memory_order_release);
    fPositionShown.store(program->position, std::memory_order_release);
}
