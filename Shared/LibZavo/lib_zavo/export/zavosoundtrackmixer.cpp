#include "zavosoundtrackmixer.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_audioextractor.h"
#include "zavodoc.h"

#include <cmath>

namespace {

// Nearest integer, halves away from zero.
int64_t Nearest(double value)
{
    return std::llround(value);
}

// The largest multiple of `channels` that is not above `index`.
int64_t LowerToFrame(int64_t index, int channels)
{
    const int64_t rest = index % channels;
    return rest < 0 ? index - rest - channels : index - rest;
}

bool HiddenWithAncestors(const ZavoLayer* layer)
{
    for (const ZavoLayer* l = layer; l; l = l->Parent())
        if (!l->fVisible)
            return true;
    return false;
}

// The sum of two sounds that stays within full scale where both push the same way.
float SoftSum(float a, float v)
{
    if (a < 0.0f && v < 0.0f)
        return a + v + a * v;
    if (a > 0.0f && v > 0.0f)
        return a + v - a * v;
    return a + v;
}

constexpr float kPanEpsilon = 1e-6f;
constexpr double kResyncSeconds = 0.0001;

}  // namespace

struct ZavoSoundtrackMixer::Source {
    AudioLayer* layer = nullptr;  // not owned
    const float* samples = nullptr;
    int64_t count = 0;  // interleaved samples
    int channels = 1;
    int rate = 0;
    double start = 0;    // the sound's start in document seconds
    double step = 1;     // interleaved samples per output frame
    float gain = 1.0f;
    float pan = 0.0f;
    int64_t position = 0;    // interleaved index of the current source frame
    double fractional = 0;   // the exact position, of which `position` is the frame

    // This source's weighted sample for one output channel; 0 outside the sound.
    float Sample(int channel) const
    {
        if (position < 0 || position >= count)
            return 0.0f;
        float v = samples[position + (channel == 1 && channels == 2 ? 1 : 0)];
        if (channel == 0 && pan > kPanEpsilon)
            v = pan > 2.0f ? 0.0f : v * (1.0f - pan / 2.0f);
        else if (channel == 1 && pan < -kPanEpsilon)
            v = pan < -2.0f ? 0.0f : v * (1.0f + pan / 2.0f);
        return v * gain;
    }

    void Advance()
    {
        fractional += step;
        if (fractional >= static_cast<double>(position + channels))
            position = LowerToFrame(static_cast<int64_t>(fractional), channels);
    }

    void Seek(int64_t index)
    {
        position = LowerToFrame(index, channels);
        fractional = static_cast<double>(position);
    }
};

struct ZavoSoundtrackMixer::State {
    ZavoDoc* doc = nullptr;
    float fps = 24.0f;
    int sampleRate = 44100;
    double time = 0;        // mix time of the next output frame, in seconds
    float tick = 0;         // one output frame in seconds
    int64_t lastFrame = 0;  // the document frame the sources were last refreshed for
    std::vector<Source> sources;
};

ZavoSoundtrackMixer::ZavoSoundtrackMixer(ZavoDoc* doc, const std::vector<ZavoLayer*>& layers, int startFrame,
                                         int sampleRate)
    : fState(std::make_unique<State>())
{
    State& state = *fState;
    state.doc = doc;
    state.fps = doc->Fps();
    state.sampleRate = sampleRate;
    state.tick = 1.0f / static_cast<float>(sampleRate);
    state.lastFrame = startFrame;
    const float startTime = static_cast<float>(startFrame - 1) / state.fps;
    state.time = startTime;
    for (ZavoLayer* layer : layers) {
        if (static_cast<int>(state.sources.size()) >= kMaxSources)
            break;
        if (layer->LayerType() != LT_AUDIO && layer->LayerType() != LT_IMAGE)
            continue;
        auto* sound = static_cast<AudioLayer*>(layer);
        const PF_AudioExtractor* extractor = sound->Extractor();
        if (HiddenWithAncestors(layer) || sound->IsSilent() || !extractor || !extractor->fSamples ||
            extractor->fSampleCount == 0 || extractor->fChannels < 1 || extractor->fSampleRate < 1)
            continue;
        Source source;
        source.layer = sound;
        source.samples = extractor->fSamples;
        source.count = extractor->fSampleCount;
        source.channels = extractor->fChannels;
        source.rate = extractor->fSampleRate;
        source.start = -static_cast<float>(layer->TotalTimingOffset()) / state.fps;
        source.step = source.channels * (static_cast<double>(source.rate) / sampleRate);
        const float offset = startTime - static_cast<float>(source.start);
        source.Seek(Nearest(static_cast<float>(source.rate) * static_cast<float>(source.channels) * offset));
        state.sources.push_back(source);
    }
}

ZavoSoundtrackMixer::~ZavoSoundtrackMixer() = default;

int64_t ZavoSoundtrackMixer::FrameCount(int startFrame, int endFrame, float fps, int sampleRate)
{
    if (!(fps > 0.0f) || sampleRate < 1)
        return 0;
    const double frames = static_cast<double>(endFrame) - startFrame + 2;
    const double count = static_cast<double>(sampleRate) * frames / fps;
    // Beyond this no range is meant: the count would not even fit a file.
    constexpr double kLargest = 4.0e15;
    if (!(count >= 0.5) || count > kLargest)
        return 0;
    return Nearest(count);
}

int ZavoSoundtrackMixer::CountSources() const
{
    return static_cast<int>(fState->sources.size());
}

// Each output frame is mixed with the state of the document frame before it;
// the state follows the document frame once per frame, not per sample.
void ZavoSoundtrackMixer::Mix(float* out, int64_t frames)
{
    State& state = *fState;
    std::vector<Source>& sources = state.sources;
    for (int64_t i = 0; i < frames; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            float sum = 0.0f;
            for (const Source& source : sources)
                sum = SoftSum(sum, source.Sample(channel));
            out[2 * i + channel] = sum;
        }
        for (Source& source : sources)
            source.Advance();
        const int64_t frame = Nearest(state.time * state.fps);
        if (frame != state.lastFrame) {
            state.lastFrame = frame;
            RefreshSources(static_cast<int>(frame));
        }
        state.time += state.tick;
    }
}

void ZavoSoundtrackMixer::RefreshSources(int frame)
{
    State& state = *fState;
    const float frameLength = 1.0f / state.fps;
    for (Source& source : state.sources) {
        AudioLayer* layer = source.layer;
        source.gain = layer->GetAudioLevel(frame, true);
        source.pan = layer->GetStereoPosition(frame);
        const float soundTime = layer->FrameToAudioTime(frame, frameLength);
        const double start = state.time - soundTime;
        if (std::fabs(start - source.start) > kResyncSeconds) {
            source.start = start;
            source.Seek(Nearest(static_cast<double>(source.rate) * source.channels * soundTime));
        }
    }
}
