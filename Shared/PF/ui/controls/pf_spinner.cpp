#include "pf_spinner.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_vector2.h"

#include <cmath>
#include <cstring>

PF_Spinner::PF_Spinner(unsigned int size, bool startWhenAttached)
    : PF_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, true, 30, startWhenAttached),
      fColor(PF_ColorOps::WidgetOutline),
      fSize(size),
      fStepInterval(1000.0f / 2.0f / kSpokes),
      fPenWidth(2 * static_cast<int>(size))
{
    const float side = static_cast<float>(size) * static_cast<float>(StandardHeight());
    SetShape(static_cast<int>(side), static_cast<int>(side));
    fRadius = side / 2;
    fOuterRadius = 0.96133f * (side / 2 - 2);
    fInnerRadius = std::ceil((side / 2 - 2) * 0.58f);
    for (int i = 0; i < kSpokes; ++i) {
        const double angle = M_PI / 6 * i;  // clockwise from straight up, y down
        const auto s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
        fSpokes.push_back({fInnerRadius * s, -fInnerRadius * c, fOuterRadius * s, -fOuterRadius * c});
        fIntensities.push_back(0.18f + 0.82f * std::pow(static_cast<float>(i) / 11.0f, 1.8f));
    }
}

PF_Spinner::~PF_Spinner() = default;

const char* PF_Spinner::ClassName() const { return "PF_Spinner"; }

bool PF_Spinner::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Spinner") == 0) || PF_AnimatedWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_Spinner::Clone()
{
    auto* clone = new PF_Spinner(fSize, fStartWhenAttached);
    static_cast<PF_AnimatedWidget&>(*clone) = *this;
    clone->fColor = fColor;
    clone->fDrawWhenIdle = fDrawWhenIdle;
    // The geometry is this spinner's, not one worked out anew from the font of
    // now: the copy keeps this spinner's frame and must fill it the same way.
    clone->fTurnsPerSecond = fTurnsPerSecond;
    clone->fStepInterval = fStepInterval;
    clone->fPenWidth = fPenWidth;
    clone->fInnerRadius = fInnerRadius;
    clone->fOuterRadius = fOuterRadius;
    clone->fRadius = fRadius;
    clone->fSpokes = fSpokes;
    clone->fIntensities = fIntensities;
    return clone;
}

void PF_Spinner::BeginAnimation(PF_Graphics*)
{
    // Kept from the last run, it would hold the animation still until the new
    // clock passed it.
    fLastStepTime = 0;
}

void PF_Spinner::DrawFrame(PF_Graphics*, int, float seconds, float)
{
    if (fLastStepTime == 0) {
        fLastStepTime = seconds;
        return;
    }
    if ((seconds - fLastStepTime) * 1000 < fStepInterval)
        return;
    // The brightest spoke moves one place clockwise.
    const float last = fIntensities.back();
    for (int i = kSpokes - 1; i > 0; --i)
        fIntensities[static_cast<size_t>(i)] = fIntensities[static_cast<size_t>(i - 1)];
    fIntensities.front() = last;
    fLastStepTime = seconds;
}

void PF_Spinner::StopAnimation(PF_Graphics*)
{
    // Stopped, the spinner is drawn again by its layer, not erased by itself.
    // The layer starts from its plain background, as when it entered the
    // window: captured again over their own looks, the controls would keep
    // showing those looks behind every later change.
    if (PF_Layer* layer = Layer()) {
        PF_ImageOps::Clear(&layer->Image(), PF_ColorOps::WindowBackground);
        layer->InitBackground();
        const PF_Rect whole(0, 0, layer->Width() - 1, layer->Height() - 1);
        layer->Refresh(whole);
    }
}

void PF_Spinner::RedrawMe(PF_Graphics* graphics)
{
    if (!fDrawWhenIdle && !IsRunning())
        return;
    const float inset = static_cast<float>(static_cast<int>((static_cast<float>(Width()) - 2 * fRadius) * 0.5f));
    const float cx = inset + fRadius, cy = inset + fRadius;
    graphics->SetPenWidth(fPenWidth);
    graphics->SetSmoothing(true);
    for (int i = 0; i < kSpokes; ++i) {
        const Spoke& spoke = fSpokes[static_cast<size_t>(i)];
        rgb_color colour = fColor;
        colour.a = static_cast<uint8_t>(Round(fIntensities[static_cast<size_t>(i)] * 255));
        graphics->SetColor(colour);
        const PF_Vector2 from(cx + spoke.x0, cy + spoke.y0), to(cx + spoke.x1, cy + spoke.y1);
        const PF_Vector2 middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        PF_Vector2 curve[4] = {from, middle, middle, to};
        graphics->DrawBezier(curve);
    }
    graphics->SetPenWidth(1);
    graphics->SetSmoothing(false);
}
