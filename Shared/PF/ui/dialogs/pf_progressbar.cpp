/*
 * Keeps a value and paints it as a rounded bar built up in layers. A value arrives directly or is
 * converted from a number or text object, and is stored as given beside its predecessor, so that
 * key-value observers can ask for both. Limiting it to the range 0 to 1 happens only while
 * drawing, when the fill edge is worked out. DrawFrame only changes the background colour, which
 * RedrawMe then paints beneath the fill.
 */
#include "pf_progressbar.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_number.h"
#include "pf_numbertext.h"

#include <cmath>
#include <cstring>

namespace {

// The colour at the start of each pulse, held in unit channels so that it can be mixed with the
// theme colour before rounding to bytes.
constexpr float kPulseBlue[3] = {94.0f / 255.0f, 143.0f / 255.0f, 1.0f};

uint8_t Channel(float unit)
{
    // Clamping comes before scaling so that the cast to a byte cannot wrap: 1.2 gives 255, -0.1
    // gives 0, and 0.5 gives 127.5, rounded to 128.
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(unit, 0.0f), 1.0f) * 255.0f));
}

} // namespace

PF_ProgressBar::PF_ProgressBar(int width, unsigned int followFlags)
    : PF_AnimatedWidget(followFlags, true, 30, true), fBackground(PF_ColorOps::ProgressBackground1)
{
    SetShape(width, StandardHeight());
}

PF_ProgressBar::~PF_ProgressBar() = default;

const char* PF_ProgressBar::ClassName() const { return "PF_ProgressBar"; }

bool PF_ProgressBar::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_ProgressBar") == 0) || PF_AnimatedWidget::IsSubClassOf(name);
}

bool PF_ProgressBar::SupportsKVOForKey(const char* key)
{
    return IsValueKey(key);
}

PF_Message* PF_ProgressBar::ValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, fValue);
    return message;
}

PF_Message* PF_ProgressBar::PreviousValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, fPreviousValue);
    return message;
}

PF_BaseWidget* PF_ProgressBar::Clone()
{
    auto* clone = new PF_ProgressBar(Width(), FollowFlags());
    // This assignment covers only the PF_AnimatedWidget part, so a member added to this class
    // needs its own line below.
    static_cast<PF_AnimatedWidget&>(*clone) = *this;
    // The clone starts with both values equal; the original's previous value is not carried over.
    clone->fValue = clone->fPreviousValue = fValue;
    clone->fBackground = fBackground;
    clone->fBarLabel = fBarLabel;
    return clone;
}

void PF_ProgressBar::SetValue(float value, bool)
{
    // The old value is saved before the change is announced, so an observer that asks for the
    // previous value during either call gets the one being replaced.
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(true);
    fValue = value;
    DidChangeValue(announced);
}

void PF_ProgressBar::TakeObjectValueFrom(PF_Object* value, bool, bool)
{
    // Null, an object of another kind and text that does not read as a number all set the bar to 0
    // instead of leaving it as it was.
    float number = 0;
    if (value && value->IsSubClassOf("PF_Number"))
        number = static_cast<PF_Number*>(value)->FloatValue();
    else if (value && (value->IsSubClassOf("PF_String") || value->IsSubClassOf("PF_Message")))
        number = PF_NumberText::ReadTypedFloat(TextFromObject(value).Buffer()).value_or(0.0f);
    SetValue(number, false);
}

int PF_ProgressBar::FillEdge(float value, int width)
{
    // The edge is a pixel index, so a full bar 101 pixels wide ends at 100, and 0.25 ends at 25.
    const int right = width - 1;
    if (value <= 0)
        return 0;
    if (value >= 1)
        return right;
    return Round(value * static_cast<float>(right));
}

void PF_ProgressBar::RedrawMe(PF_Graphics* graphics)
{
    if (!graphics)
        return;
    const PF_Rect r(0, 0, Width() - 1, Height() - 1);
    const int k = FontScaled(2 * gWidgetRoundness + 1);
    graphics->SetColor(fBackground);
    graphics->FillRoundedRect(PF_Rect(r.left + 1, r.top, r.right - 1, r.bottom), k);
    const PF_Rect filled(r.left, r.top, FillEdge(fValue, Width()), r.bottom);
    // The clip is a rectangle and the image drawn through it: both go back.
    const PF_Rect savedClip = graphics->fClipRect;
    const PF_image savedClipImage = graphics->fClipImage;
    // The clip keeps the fill and its outlines off the two outermost columns at either side.
    graphics->SetClipRect(PF_Rect(r.left + 2, r.top, r.right - 2, r.bottom));
    if (fValue > 0) {
        graphics->RoundedGradientFill(filled, k, true, PF_ColorOps::ProgressGradient1, PF_ColorOps::ProgressGradient2);
        graphics->SetSmoothing(true);
        graphics->SetColor(PF_ColorOps::WidgetShadow);
        graphics->FrameRoundedRect(PF_Rect(filled.left + 1, filled.top, filled.right - 1, filled.bottom), k);
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FrameRoundedRect(PF_Rect(filled.left, filled.top + 1, filled.right, filled.bottom - 1), k);
    }
    // The clip must be restored before the frames below are drawn, because they reach the columns
    // it cut off.
    graphics->fClipRect = savedClip;
    graphics->fClipImage = savedClipImage;
    // At value 0 the branch above is skipped, so smoothing is turned on here as well for the outer
    // frames.
    graphics->SetSmoothing(true);
    if (!fBarLabel.IsEmpty()) {
        graphics->SetColor(PF_ColorOps::Text);
        graphics->DrawString(fBarLabel.Buffer(), r, TEXT_CENTER, TEXT_CENTER);
    }
    graphics->SetColor(PF_ColorOps::WidgetShadow);
    graphics->FrameRoundedRect(PF_Rect(r.left + 1, r.top, r.right - 1, r.bottom), k);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->FrameRoundedRect(PF_Rect(r.left, r.top + 1, r.right, r.bottom - 1), k);
    graphics->SetSmoothing(false);
}

void PF_ProgressBar::DrawFrame(PF_Graphics*, int, float seconds, float)
{
    // A triangle wave with a period of two seconds: p is 0 (blue) at 0 s, 0.5 at 0.5 s, 1 (theme
    // colour) at 1 s and 0.5 again at 1.5 s.
    const float u = seconds * 0.5f;
    const float f = u - std::floor(u);
    const float p = f < 0.5f ? 2 * f : 1 - 2 * (f - 0.5f);
    // The theme colour is read anew on each call, so a changed theme shows from the next frame on.
    const rgb_color theme = PF_ColorOps::ProgressBackground1;
    fBackground = {Channel((1 - p) * kPulseBlue[0] + p * theme.r / 255.0f),
                   Channel((1 - p) * kPulseBlue[1] + p * theme.g / 255.0f),
                   Channel((1 - p) * kPulseBlue[2] + p * theme.b / 255.0f), theme.a};
}
