/*
 * Paints two levels as bars that share a left edge. The owner sets the public levels and the look,
 * then asks for a redraw; RedrawMe turns each level into a pixel edge through BarEnd and keeps no
 * state of its own.
 */
#include "audiolevelview.h"

#include "pf_colorops.h"
#include "pf_graphics.h"

#include <cmath>
#include <cstring>

namespace {

int Nearest(double t)
{
    // The cast truncates towards zero, so the half is added away from zero: -57.8 gives -58.
    return t > 0 ? static_cast<int>(t + 0.5) : -static_cast<int>(0.5 - t);
}

}  // namespace

AudioLevelView::AudioLevelView(int width, int height, unsigned int followFlags) : PF_BaseWidget(followFlags, true)
{
    SetShape(width, height);
}

AudioLevelView::~AudioLevelView() = default;

const char* AudioLevelView::ClassName() const { return "AudioLevelView"; }

bool AudioLevelView::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "AudioLevelView") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

int AudioLevelView::BarEnd(float level, int width)
{
    // Written as a negation so that NaN is turned away along with zero and negatives, before the
    // logarithm.
    if (!(level > 0))
        return -1;
    // Full scale and beyond fill the meter; an input that delivers an
    // infinite sample must not reach the rounding below.
    if (level >= 1)
        return width;
    // Each tenfold drop costs three quarters of the width: at width 256, level 0.1 gives -192 and
    // ends at 64, while 0.01 gives -384 and ends at -128, which draws no bar.
    const int shortfall = Nearest(width * 0.75 * std::log10(level));
    return shortfall <= 0 ? width + shortfall : width;
}

void AudioLevelView::RedrawMe(PF_Graphics* graphics)
{
    if (!graphics)
        return;
    const PF_Rect& frame = Frame();
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    graphics->SetColor(PF_ColorOps::WidgetFill);
    graphics->FillRect(PF_Rect(0, 0, w, h));
    const auto bar = [&](float level, rgb_color colour) {
        const int end = BarEnd(level, w);
        if (end < 0)
            return;
        graphics->SetColor(colour);
        graphics->FillRect(PF_Rect(0, 0, end, h));
    };
    // The peak goes first, or it would cover a shorter RMS bar.
    bar(fPeakLevel, fRecordingLook ? rgb_color{192, 64, 64, 255} : rgb_color{64, 192, 64, 255});
    bar(fRMSLevel, fRecordingLook ? rgb_color{255, 64, 64, 255} : rgb_color{64, 255, 64, 255});
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->MoveTo(0, 0);
    graphics->LineTo(static_cast<float>(w), 0);
    graphics->MoveTo(0, static_cast<float>(h));
    graphics->LineTo(static_cast<float>(w), static_cast<float>(h));
    graphics->MoveTo(0, 0);
    graphics->LineTo(0, static_cast<float>(h));
    graphics->MoveTo(static_cast<float>(w), 0);
    graphics->LineTo(static_cast<float>(w), static_cast<float>(h));
}
