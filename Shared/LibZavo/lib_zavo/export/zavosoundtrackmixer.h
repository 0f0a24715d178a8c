#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class ZavoDoc;
class ZavoLayer;

// Mixes the sound of audio layers into interleaved stereo floats, block after
// block from the start of a range, so that a range of any length needs no more
// memory than one block. Each source follows its layer's level, visibility,
// screen position (when the layer pans) and restart keys, evaluated once per
// document frame; the sources are summed softly, so that loud sounds together
// approach full scale instead of clipping.
//
// Reads the document and its layers without a lock: the caller owns both for
// the length of the mix.
class ZavoSoundtrackMixer {
public:
    static constexpr int kMaxSources = 512;

    // `layers` are sound layers (GatherAudioLayers); the ones that are hidden,
    // silent for good or without samples are left out, as are those past
    // kMaxSources. The mix starts at document frame `startFrame`.
    ZavoSoundtrackMixer(ZavoDoc* doc, const std::vector<ZavoLayer*>& layers, int startFrame, int sampleRate);
    ~ZavoSoundtrackMixer();
    ZavoSoundtrackMixer(const ZavoSoundtrackMixer&) = delete;
    ZavoSoundtrackMixer& operator=(const ZavoSoundtrackMixer&) = delete;

    // Output frames of the range `startFrame` to `endFrame`: its frames and one
    // more, at the sample rate; 0 when the range holds none.
    static int64_t FrameCount(int startFrame, int endFrame, float fps, int sampleRate);

    int CountSources() const;
    // Mixes the next `frames` output frames into `out` (2 x `frames` floats,
    // left then right).
    void Mix(float* out, int64_t frames);

private:
    struct Source;
    struct State;

    void RefreshSources(int frame);

    std::unique_ptr<State> fState;
};
