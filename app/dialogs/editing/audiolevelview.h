#pragma once
#include "pf_basewidget.h"

// The level meter of the audio recording window: the peak level as a dark
// bar with the RMS level over it, on a logarithmic scale, red while
// recording and green while playing.
class AudioLevelView : public PF_BaseWidget {
public:
    AudioLevelView(int width, int height, unsigned int followFlags);
    ~AudioLevelView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void RedrawMe(PF_Graphics* graphics) override;

    // The right edge of a level's bar in a meter `width` wide: the full width
    // at 1 and above, nothing (negative) at 10^(-4/3) and below.
    static int BarEnd(float level, int width);

    float fRMSLevel = 0;
    float fPeakLevel = 0;
    bool fRecordingLook = false;
};
