// TimelineWnd: the per-frame audio levels drawn behind the rows, reduced from
// the sound layers' samples when the rows are rebuilt.
#include "timelinewnd.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_audioextractor.h"
#include "zavodoc.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

bool HasSamples(const PF_AudioExtractor* extractor)
{
    return extractor && extractor->fSamples && extractor->fSampleCount > 0 && extractor->fSampleRate > 0;
}

bool IsSoundLayer(ZavoLayer* layer)
{
    if (!layer)
        return false;
    if (layer->LayerType() == LT_AUDIO)
        return true;
    return layer->LayerType() == LT_IMAGE && HasSamples(static_cast<AudioLayer*>(layer)->Extractor());
}

bool ShownWithAncestors(const ZavoLayer* layer)
{
    for (const ZavoLayer* l = layer; l; l = l->Parent()) {
        if (!l->IsVisible())
            return false;
    }
    return true;
}

// A cycling sound plays the same windows of samples again and again, up to a
// million frames of them: each window's level is worked out once. The table
// stops growing at a size that a sound playing straight through never needs
// to come back to.
class WindowLevels {
public:
    explicit WindowLevels(const PF_AudioExtractor& sound) : fSound(sound) {}

    float Level(float start, float duration)
    {
        uint32_t first = 0, end = 0;
        if (!fSound.Window(start, duration, &first, &end))
            return 0.0f;
        const uint64_t key = (uint64_t{first} << 32) | end;
        if (const auto found = fLevels.find(key); found != fLevels.end())
            return found->second;
        const float level = fSound.GetRMSAmplitude(start, duration);
        if (fLevels.size() < kMostRemembered)
            fLevels.emplace(key, level);
        return level;
    }

private:
    static constexpr size_t kMostRemembered = 65536;
    const PF_AudioExtractor& fSound;
    std::unordered_map<uint64_t, float> fLevels;
};

}  // namespace

void TimelineWnd::UpdateAudioWaveform()
{
    if (!fDoc)
        return;
    fHasWaveform = false;
    std::fill(fWaveform.begin(), fWaveform.end(), 0.0f);
    ZavoLayer* current = fDoc->SelLayer();
    if (IsSoundLayer(current)) {
        UpdateAudioWaveform(static_cast<AudioLayer*>(current));
    } else {
        std::vector<ZavoLayer*> layers;
        fDoc->GatherAudioLayers(layers, nullptr);
        for (ZavoLayer* layer : layers)
            UpdateAudioWaveform(static_cast<AudioLayer*>(layer));
    }
    if (!fHasWaveform || fWaveform.empty())
        return;
    const float loudest = *std::max_element(fWaveform.begin(), fWaveform.end());
    if (loudest <= 0.0f)
        return;
    // In double: the loudest level may be near the largest float.
    const double scale = static_cast<double>(loudest) * 1.1;
    for (float& level : fWaveform)
        level = static_cast<float>(static_cast<double>(level) / scale);
}

void TimelineWnd::UpdateAudioWaveform(AudioLayer* layer)
{
    const PF_AudioExtractor* extractor = layer->Extractor();
    if (!HasSamples(extractor) || !ShownWithAncestors(layer))
        return;
    if (layer->fAudioLevel.CountKeys() == 1 && layer->fAudioLevel.GetValue(0) < 0.000001f)
        return;
    const int o = layer->TotalTimingOffset();
    fHasWaveform = true;
    const float fps = fDoc->Fps();
    const float dur = static_cast<float>(extractor->fFrames) / static_cast<float>(extractor->fSampleRate);
    const float rate = layer->PlaybackRate();
    const float dt = 1.0f / fps;
    const int d = layer->fJumpToFrame.Duration();
    // A frame rate near the largest float makes the sound's length in frames
    // overflow: past any cache it is as good as endless.
    const double soundFrames = static_cast<double>(dur) * static_cast<double>(fps);
    const long long length = soundFrames < 1e18 ? static_cast<long long>(soundFrames) : 1000000000000000000LL;
    const long long e = layer->fJumpToFrame.GetKeyInterpMode(d) == INTERP_CYCLE
                            ? static_cast<long long>(fWaveformLen) + o
                            : d + length;
    // The layer's frames before the document's frame 0 are not drawn: the walk
    // starts at the first one shown, however far on the layer is offset.
    const long long first = std::max(0, o);
    if (-static_cast<long long>(o) >= fWaveformLen - 1 || first > e)
        return;
    WindowLevels levels(*extractor);
    for (long long r = first; r <= std::numeric_limits<int>::max(); ++r) {
        const int j = static_cast<int>(r - o);
        const float t = layer->FrameToAudioTime(j, dt) * rate;
        if (t >= 0.0f && t < dur) {
            const float v = layer->fAudioLevel.GetValue(static_cast<int>(r));
            if (v > 0.0f) {
                // A volume no dialog would set still adds up to a finite level.
                float& level = fWaveform[static_cast<size_t>(j)];
                const double sum = static_cast<double>(level) +
                                   static_cast<double>(v) * levels.Level(t, dt * rate);
                level = static_cast<float>(std::min(sum, static_cast<double>(std::numeric_limits<float>::max())));
            }
        }
        if (r > e || j + 1 >= fWaveformLen - 1)
            break;
    }
}
