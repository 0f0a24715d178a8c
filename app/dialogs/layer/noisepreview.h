#pragma once
#include "pf_animatedwidget.h"

#include <vector>

class LayerDlog;

// The Vectors tab's animated sample: a disc with a noisy fill and its outline
// stroked once or several times with noisy lines, drawn from the tab's
// controls as they stand, before they are applied. It reads the controls at
// every tick and writes nothing. Main thread only.
class NoisePreview : public PF_AnimatedWidget {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 32;
    static constexpr int kCounterWrap = 1024;

    // What one frame draws with, read from the dialog's controls.
    struct Settings {
        bool noisyFills = false;
        bool noisyOutlines = false;
        float amplitude = 0.01f;  // pixels
        float scale = 0.01f;      // pixels
        int interval = 1;         // frames
        int passes = 1;
    };

    // `dialog` owns the widget through its view tree; ticks `framesPerSecond` times a second.
    NoisePreview(LayerDlog* dialog, float framesPerSecond);
    ~NoisePreview() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // One tick: skipped when the dialog's window is busy for 10 milliseconds.
    void DrawFrame(PF_Graphics* graphics, int frame, float seconds, float rate) override;

    Settings ReadSettings() const;
    int Counter() const { return fCounter; }
    // The noise phase of each outline pass of the last frame drawn.
    const std::vector<int>& LastOutlinePhases() const { return fLastPhases; }
    const PF_BaseImage& Picture() const { return fFrameImage; }

private:
    void AdvanceCounter();
    void Draw(PF_Graphics* graphics, const Settings& settings);

    LayerDlog* fDialog;  // not owned
    int fCounter = 0;
    std::vector<int> fLastPhases;
};
