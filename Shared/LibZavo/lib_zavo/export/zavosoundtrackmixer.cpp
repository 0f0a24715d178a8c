#include "zavosoundtrackmixer.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_audioextractor.h"
#include "zavodoc.h"

#include <cmath>

namespace {

constexpr float kPanEpsilon = 1e-6f;
constexpr double kResyncSeconds = 0.0001;

// Nearest integer, halves away from zero.
int64_t Nearest(double value)
{
    return std::llround(value);
}

// The largest multiple of `channels` that is not above `index` (mono and stereo
// without a division: this runs for every source at every output frame).
int64_t LowerToFrame(int64_t index, int channels)
{
    if (channels == 1)
        return index;
    if (channels == 2)
        return index & ~int64_t{1};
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

// The sum of two sounds that stays within full scale where both push the same
// way: a + v - a v when both are positive, a + v + a v when both are negative,
// else a + v. Written without branches, since the signs of sounds follow no
// pattern a branch predictor could learn.
float SoftSum(float a, float v)
{
    const float same = static_cast<float>((a < 0.0f) & (v < 0.0f)) - static_cast<float>((a > 0.0f) & (v > 0.0f));
    return a + v + same * (a * v);
}

// The weight of the side a pan turns away from: 1 - pan / 2 (a pan of 1 halves
// it), silence past 2; a pan towards it leaves it whole.
float AwaySideWeight(float away)
{
    if (!(away > kPanEpsilon))
        return 1.0f;
    return away > 2.0f ? 0.0f : 1.0f - away / 2.0f;
}

}  // namespace

struct ZavoSoundtrackMixer::Source {
    AudioLayer* layer = nullptr;  // not owned
    const float* samples = nullptr;
    int64_t count = 0;  // interleaved samples
    int channels = 1;
    int rightOffset = 0;  // of the right channel's sample: 1 for stereo sources, else 0
    int rate = 0;
    double start = 0;  // the sound's start in document seconds
    double step = 1;   // interleaved samples per output frame
    float gain = 1.0f;
    float leftWeight = 1.0f;  // from the pan
    float rightWeight = 1.0f;
    int64_t position = 0;   // interleaved index of the current source frame
    double fractional = 0;  // the exact position, of which `position` is the frame

    void SetPan(float pan)
    {
        leftWeight = AwaySideWeight(pan);
        rightWeight = AwaySideWeight(-pan);
    }

    // Adds this source's current frame to the two sums; nothing outside the sound.
    void AddTo(float& left, float& right) const
    {
        if (position < 0 || position >= count)
            return;
        const float* frame = samples + position;
        left = SoftSum(left, frame[0] * leftWeight * gain);
        right = SoftSum(right, frame[rightOffset] * rightWeight * gain);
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
    int startFrame = 0;
    double startTime = 0;   // mix time of the first output frame: the start of `startFrame`
    int64_t mixed = 0;      // output frames mixed so far
    int64_t lastFrame = 0;  // the document frame the sources were last refreshed for
    std::vector<Source> sources;

    // Document frame f lasts from (f - 1) / fps to f / fps seconds, as the
    // mix's start time counts.
    double Now() const { return startTime + static_cast<double>(mixed) / sampleRate; }
    int64_t FrameNow() const
    {
        return startFrame + static_cast<int64_t>(std::floor(static_cast<double>(mixed) * fps / sampleRate));
    }
};

ZavoSoundtrackMixer::ZavoSoundtrackMixer(ZavoDoc* doc, const std::vector<ZavoLayer*>& layers, int startFrame,
                                         int sampleRate)
    : fState(std::make_unique<State>())
{
    State& state = *fState;
    state.doc = doc;
    state.fps = doc->Fps();
    state.sampleRate = sampleRate;
    state.startFrame = startFrame;
    state.lastFrame = startFrame;
    const float startTime = static_cast<float>(startFrame - 1) / state.fps;
    state.startTime = startTime;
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
        source.rightOffset = source.channels == 2 ? 1 : 0;
        source.rate = extractor->fSampleRate;
        source.start = -static_cast<float>(layer->TotalTimingOffset()) / state.fps;
        source.step = source.channels * (static_cast<double>(source.rate) / sampleRate);
        const float offset = startTime - static_cast<float>(source.start);
        source.Seek(Nearest(static_cast<float>(source.rate) * static_cast<float>(source.channels) * offset));
        state.sources.push_back(source);
    }
    // The first frame's level, pan and restarts hold from the first output frame on.
    RefreshSources(startFrame);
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

// Each output frame is mixed with the state of the document frame it lies in;
// the state follows the document frame once per frame, not per sample.
void ZavoSoundtrackMixer::Mix(float* out, int64_t frames)
{
    State& state = *fState;
    std::vector<Source>& sources = state.sources;
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t frame = state.FrameNow();
        if (frame != state.lastFrame) {
            state.lastFrame = frame;
            RefreshSources(static_cast<int>(frame));
        }
        float left = 0.0f, right = 0.0f;
        for (Source& source : sources) {
            source.AddTo(left, right);
            source.Advance();
        }
        out[2 * i] = left;
        out[2 * i + 1] = right;
        ++state.mixed;
    }
}

// A sound whose frame plays another place of it than the running sound has
// reached (a restart key, a cycle) jumps there; one that runs on is left alone.
void ZavoSoundtrackMixer::RefreshSources(int frame)
{
    State& state = *fState;
    const float frameLength = 1.0f / state.fps;
    const double frameStart = static_cast<double>(frame - 1) / state.fps;
    const double now = state.Now();
    for (Source& source : state.sources) {
        AudioLayer* layer = source.layer;
        source.gain = layer->GetAudioLevel(frame, true);
        source.SetPan(layer->GetStereoPosition(frame));
        const float soundTime = layer->FrameToAudioTime(frame, frameLength);
        const double start = frameStart - soundTime;
        if (std::fabs(start - source.start) > kResyncSeconds) {
            source.start = start;
            source.Seek(Nearest(static_cast<double>(source.rate) * source.channels * (now - start)));
        }
    }
}
