/*
 * Paints an animated sample of a noisy disc, one picture per tick. Under the window's lock,
 * DrawFrame steps the counter, turns the dialog's controls into a Settings value and passes it to
 * Draw. The counter divided by the interval is the noise phase, so a longer interval holds each
 * picture for more ticks. Noise is a state of the graphics object, switched on just before a shape
 * and off right after it, so that the background and the border stay plain.
 */
#include "noisepreview.h"

#include "layerdlog.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr float kRadius = 0.625f;
// The usual factor for a circle is about 0.5523. With 0.6 the middle of an arc lies at 0.453 on
// both axes, about 0.641 from the centre instead of 0.625.
constexpr float kHandle = 0.375f;  // 0.6 times the radius
constexpr int kPhaseStep = 7;
constexpr auto kLockWait = std::chrono::milliseconds(10);

// The four quarter arcs of the circle, in centred units.
void CircleSegments(PF_Vector2 segments[4][4])
{
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int q = 0; q < 4; ++q) {
        const float sx = signs[q][0], sy = signs[q][1];
        // The arcs must join end to end to make one closed shape for the fill: quarter 0 runs from
        // (0.625, 0) to (0, 0.625), and quarter 1 starts there and ends at (-0.625, 0).
        const bool startOnX = q % 2 == 0;  // arcs alternate between starting on the x and the y axis
        PF_Vector2 onX(sx * kRadius, 0), onY(0, sy * kRadius);
        PF_Vector2 nearX(sx * kRadius, sy * kHandle), nearY(sx * kHandle, sy * kRadius);
        segments[q][0] = startOnX ? onX : onY;
        segments[q][1] = startOnX ? nearX : nearY;
        segments[q][2] = startOnX ? nearY : nearX;
        segments[q][3] = startOnX ? onY : onX;
    }
}

// The window's lock, waited for at most 10 milliseconds.
std::unique_lock<std::recursive_mutex> LockWithin(PF_Wnd* window)
{
    if (!window || !window->fWndLock)
        return {};
    // The lock may come back without being owned, when the time runs out or there is no window, so
    // the caller has to test owns_lock() before it draws.
    std::unique_lock<std::recursive_mutex> lock(*window->fWndLock, std::try_to_lock);
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (!lock.owns_lock() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        (void)lock.try_lock();
    }
    return lock;
}

void NoiseOn(PF_Graphics* graphics, float amplitude, float scale, int phase)
{
    graphics->fNoisy = true;
    graphics->fNoiseAmp = amplitude;
    graphics->fNoiseScale = scale;
    graphics->fNoiseSeed = phase;
}

void NoiseOff(PF_Graphics* graphics)
{
    graphics->fNoisy = false;
    graphics->fNoiseOnCurve = false;
}

}  // namespace

NoisePreview::NoisePreview(LayerDlog* dialog, float framesPerSecond)
    : PF_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, false, framesPerSecond, true), fDialog(dialog)
{
    fUsesFrameImage = true;
    fFrameImageHasAlpha = false;
    SetShape(kWidth, kHeight);
    if (!fFrameImage.HasPixels())
        (void)fFrameImage.Initialize(kWidth, kHeight, 32);
}

NoisePreview::~NoisePreview() = default;

const char* NoisePreview::ClassName() const
{
    return "NoisePreview";
}

bool NoisePreview::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "NoisePreview") == 0) || PF_AnimatedWidget::IsSubClassOf(name);
}

NoisePreview::Settings NoisePreview::ReadSettings() const
{
    const LayerDlog::NoiseControls& c = fDialog->Noise();
    Settings s;
    // Without the controls the defaults hold: no noise and one plain outline.
    if (!c.outlines)
        return s;
    s.noisyFills = c.fills->Value();
    s.noisyOutlines = c.outlines->Value();
    float amplitude = 0, scale = 0;
    LayerDlog::ReadReal(c.offset->Value(), &amplitude);
    LayerDlog::ReadReal(c.scale->Value(), &scale);
    int interval = 0, lines = 0;
    // Draw divides by the interval, so it must be at least 1: a typed 0 becomes 1, 500 becomes
    // 300, and unreadable text keeps the default 1.
    if (LayerDlog::ReadInt(c.interval->Value(), &interval))
        s.interval = interval > 299 ? 300 : std::max(interval, 1);
    // Several passes make sense only with noisy outlines, as plain ones would cover each other.
    // Then 5 gives five passes, 40 gives 16, and 1, a negative number or unreadable text gives
    // one.
    const int lineCount = LayerDlog::ReadInt(c.lineCount->Value(), &lines) ? std::min(lines, 16) : 0;
    s.passes = s.noisyOutlines && lineCount >= 2 ? lineCount : 1;
    s.amplitude = std::clamp(amplitude, 0.01f, 1024.0f);
    s.scale = std::clamp(scale, 0.01f, 1024.0f);
    return s;
}

void NoisePreview::AdvanceCounter()
{
    const LayerDlog::NoiseControls& c = fDialog->Noise();
    // While animated, the counter runs from 0 to 1024 and starts over; otherwise it rests at 0,
    // which keeps the phase at 0 and the picture still.
    if (c.animated && c.animated->Value())
        fCounter = fCounter < kCounterWrap ? fCounter + 1 : 0;
    else
        fCounter = 0;
}

void NoisePreview::DrawFrame(PF_Graphics* graphics, int, float, float)
{
    PF_Wnd* window = fDialog->DialogWindow();
    std::unique_lock<std::recursive_mutex> lock = LockWithin(window);
    if (!window || !lock.owns_lock() || !graphics)
        return;
    // A tick that did not get the lock has returned before this, so the animation pauses there and
    // does not jump.
    AdvanceCounter();
    Draw(graphics, ReadSettings());
}

void NoisePreview::Draw(PF_Graphics* graphics, const Settings& s)
{
    const int w = fFrameImage.fWidth, h = fFrameImage.fHeight;
    graphics->SetColor(PF_ColorOps::TextBackground);
    graphics->FillRect(PF_Rect(0, 0, w - 1, h - 1));

    const int previousMode = graphics->ViewMode();
    graphics->SetViewMode(2);
    graphics->ResetTransformMatrix();
    graphics->SetBezierTolerance(2);
    graphics->SetSmoothing(true);
    PF_Vector2 segments[4][4];
    CircleSegments(segments);

    // With an interval of 4, counters 8 to 11 all give phase 2.
    const int phase = fCounter / s.interval;
    if (s.noisyFills)
        NoiseOn(graphics, s.amplitude, s.scale, phase);
    graphics->SetColor(PF_ColorOps::HighlightColor);
    graphics->BeginShape();
    for (auto& segment : segments)
        graphics->AddBezier(segment);
    (void)graphics->EndShape();
    NoiseOff(graphics);

    fLastPhases.clear();
    for (int k = 0; k < s.passes; ++k) {
        if (s.noisyOutlines) {
            // At phase 2, three passes use the seeds 2, 9 and 16, so the outlines differ from one
            // another within a frame.
            NoiseOn(graphics, s.amplitude, s.scale, phase + kPhaseStep * k);
            fLastPhases.push_back(phase + kPhaseStep * k);
        }
        graphics->SetColor(PF_ColorOps::EditableText);
        for (auto& segment : segments)
            graphics->DrawBezier(segment);
        NoiseOff(graphics);
    }

    graphics->SetSmoothing(false);
    graphics->SetViewMode(previousMode);
    // The border is given in pixels, not in the circle's centred units, so the mode and matrix are
    // put back first.
    graphics->ResetTransformMatrix();
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->DrawLine(0, 0, static_cast<float>(w - 1), 0);
    graphics->DrawLine(static_cast<float>(w - 1), 0, static_cast<float>(w - 1), static_cast<float>(h - 1));
    graphics->DrawLine(static_cast<float>(w - 1), static_cast<float>(h - 1), 0, static_cast<float>(h - 1));
    graphics->DrawLine(0, static_cast<float>(h - 1), 0, 0);
}
