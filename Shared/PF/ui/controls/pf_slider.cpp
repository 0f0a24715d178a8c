#include "pf_slider.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_imageops.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

PF_String PF_Slider::SliderMinValueKey("SliderMinValueKey");
PF_String PF_Slider::SliderMaxValueKey("SliderMaxValueKey");

namespace {

constexpr unsigned int kOptionKey = 4;
constexpr int kTrackThickness = 4;

// Draws into `out` (width x height, 32 bits) what `draw` paints, over
// transparency with straight alpha, as the widget redraw sequence would
// paint it: drawn once over black and once over white, the difference gives
// each pixel's opacity and the black one its colour.
template <typename Draw>
void DrawOverTransparency(PF_BaseImage* out, int width, int height, Draw draw)
{
    PF_BaseImage black, white;
    out->Free();
    if (black.Initialize(width, height, 32) != PF_BaseImage::kOK ||
        white.Initialize(width, height, 32) != PF_BaseImage::kOK ||
        out->Initialize(width, height, 32) != PF_BaseImage::kOK)
        return;
    PF_ImageOps::Clear(&black, PF_ColorOps::Black);
    PF_ImageOps::Clear(&white, PF_ColorOps::White);
    for (PF_BaseImage* under : {&black, &white}) {
        PF_Graphics graphics(under);
        graphics.BeginDraw();
        graphics.SetBezierTolerance(2);
        graphics.EnableExternalRaster(true);
        draw(&graphics);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* b = black.PixelAddress(x, y);
            const uint8_t* w = white.PixelAddress(x, y);
            uint8_t* o = out->PixelAddress(x, y);
            const int shown = 255 * 3 - ((w[1] - b[1]) + (w[2] - b[2]) + (w[3] - b[3]));
            const int alpha = std::clamp((shown + 1) / 3, 0, 255);
            o[0] = static_cast<uint8_t>(alpha);
            for (int k = 1; k < 4; ++k)
                o[k] = alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (b[k] * 255 + alpha / 2) / alpha));
        }
    }
}

int ScanInt(const char* text)
{
    return PF_NumberText::ReadTypedInt(text).value_or(0);
}

}  // namespace

PF_Slider::PF_Slider(int length, bool vertical, bool showTicks, int messageId, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true),
      fVertical(vertical),
      fShowTicks(showTicks),
      fThumbLength(StandardHeight() - 4),
      fMessageId(messageId)
{
    const int height = StandardHeight();
    if (vertical)
        SetShape(height, length);
    else
        SetShape(length, height);
}

PF_Slider::~PF_Slider() = default;

const char* PF_Slider::ClassName() const { return "PF_Slider"; }

bool PF_Slider::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Slider") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_Slider::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_Slider::ValueForKey(const char* key) { return IsValueKey(key) ? ValueMessage(fValue) : nullptr; }

PF_Message* PF_Slider::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousValue) : nullptr;
}

PF_BaseWidget* PF_Slider::Clone()
{
    auto* clone = new PF_Slider(fVertical ? Height() : Width(), fVertical, fShowTicks, fMessageId, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fConstantMessages = fConstantMessages;
    clone->fFatSlider = fFatSlider;
    clone->fSnapToTicks = fSnapToTicks;
    clone->fPreviousValue = fValue;
    clone->fThumbLength = fThumbLength;
    clone->fMinimum = fMinimum;
    clone->fMaximum = fMaximum;
    clone->fValue = fValue;
    clone->fNumTicks = fNumTicks;
    return clone;
}

// --- Value ---

int PF_Slider::Clamped(long long value) const
{
    if (value < fMinimum)
        return fMinimum;
    return value > fMaximum ? fMaximum : static_cast<int>(value);
}

bool PF_Slider::OptionHeld() const
{
    const PF_Wnd* window = Window();
    return window && (window->LastModifiers() & kOptionKey);
}

int PF_Slider::SnappedValue(int value) const
{
    const long long range = Range();
    // An empty or inverted range has no ticks; clamping again would flip a
    // value at one end of an inverted range to the other.
    if (range <= 0)
        return value;
    const long long intervals = fNumTicks > 0 && fNumTicks <= range ? fNumTicks : range;
    const double step = static_cast<double>(range) / static_cast<double>(intervals);
    const double steps = std::round(static_cast<double>(static_cast<long long>(value) - fMinimum) / step);
    // Counted from the minimum: a range that does not start at 0 snaps to its own ticks.
    return Clamped(fMinimum + static_cast<long long>(step * steps));
}

void PF_Slider::SetValue(int value, bool redraw, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = Clamped(value);
    if (fShowTicks && (fSnapToTicks || OptionHeld()))
        fValue = SnappedValue(fValue);
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_Slider::SetRange(int minimum, int maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
    fValue = Clamped(fValue);
    RedrawWidget();
}

void PF_Slider::SetShowTicks(bool show)
{
    fShowTicks = show;
    RedrawWidget();
}

void PF_Slider::SetSnapToTicks(bool snap)
{
    fSnapToTicks = snap;
    SetValue(fValue, true, true);
}

void PF_Slider::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (!value || !value->IsSubClassOf("PF_Message")) {
        SetValue(IntFromObject(value), redraw, notify);
        return;
    }
    const auto* message = static_cast<PF_Message*>(value);
    const bool newRange = message->HasKey(SliderMinValueKey) && message->HasKey(SliderMaxValueKey);
    if (newRange) {
        fMinimum = ScanInt(message->FindText(SliderMinValueKey));
        fMaximum = ScanInt(message->FindText(SliderMaxValueKey));
        fValue = Clamped(fValue);
        if (redraw)
            RedrawWidget();
    }
    // A message that only moves the range keeps the value, clamped into it;
    // one with neither gives 0, as any other object does, so that a table
    // drawing its rows with one slider never shows one row's value in the next.
    if (message->HasKey(WidgetValueKey))
        SetValue(ScanInt(message->FindText(WidgetValueKey)), redraw, notify);
    else if (!newRange)
        SetValue(0, redraw, notify);
}

// --- Pointer ---

int PF_Slider::ValueAtPoint(PF_Point where) const
{
    const int half = fThumbLength / 2;
    const int travel = (fVertical ? fFrame.bottom - fFrame.top : fFrame.right - fFrame.left) - 2 * half;
    const int along = fVertical ? where.y : where.x;
    const float fraction = travel > 0 ? static_cast<float>(along - half) / static_cast<float>(travel) : 0.0f;
    const double v = static_cast<double>(Range()) * fraction + fMinimum;
    return Clamped(static_cast<long long>(std::clamp(v, -1e15, 1e15) + (v > 0 ? 0.5 : -0.5)));
}

void PF_Slider::TrackFromPointer(PF_Point where)
{
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    SetValue(ValueAtPoint(where), true, true);
    if (self.Gone())
        return;
    SetValueChanged(true);
    if (fConstantMessages)
        SendMessage(fMessageId);
}

void PF_Slider::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    RemoveToolTip();
    if (IsEnabled())
        TrackFromPointer(where);
}

void PF_Slider::OnMouseMove(PF_Point where, unsigned int, PF_Message*)
{
    if (IsEnabled() && IsMouseButtonHeld())
        TrackFromPointer(where);
}

void PF_Slider::OnMouseUp(PF_Point, int, unsigned int, PF_Message*)
{
    if (!IsEnabled())
        return;
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    SetValue(fValue, true, true);
    if (self.Gone())
        return;
    SetValueChanged(true);
    SendMessage(fMessageId);
}

// --- Look ---

PF_Rect PF_Slider::TrackRect() const
{
    const int half = fThumbLength / 2;
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    if (fVertical)
        return PF_Rect(w / 2 - 1, half, w / 2 + 2, h - half);
    return PF_Rect(half, h / 2 - 1, w - half, h / 2 + 2);
}

void PF_Slider::DrawTicks(PF_Graphics* graphics, const PF_Rect& track) const
{
    if (!fShowTicks || fMinimum > fMaximum)
        return;
    const long long range = Range();
    long long spacing = 1;
    if (fNumTicks > 0 && range > 0 && fNumTicks < range)
        spacing = std::max(1LL, std::llround(static_cast<double>(range) / fNumTicks));
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    // At most a tick a pixel: a huge range must not draw for ever.
    const long long pixels = std::max(1, fVertical ? track.bottom - track.top : track.right - track.left);
    spacing = std::max(spacing, (range + pixels - 1) / pixels);
    for (long long i = fMinimum; i <= fMaximum; i += spacing) {
        const float f = range > 0 ? static_cast<float>(i - fMinimum) / static_cast<float>(range) : 0.0f;
        if (fVertical) {
            const float y = static_cast<float>(
                Round(static_cast<float>(track.top) + static_cast<float>(track.bottom - 1 - track.top) * f));
            if (IsEnabled()) {
                graphics->SetColor(PF_ColorOps::WidgetOutline);
                graphics->DrawLine(static_cast<float>(track.left), y, static_cast<float>(w), y);
            }
            graphics->SetColor(PF_ColorOps::WidgetShadow);
            graphics->DrawLine(static_cast<float>(track.left), y + 1, static_cast<float>(w), y + 1);
        } else {
            const float x = static_cast<float>(
                Round(static_cast<float>(track.left) + static_cast<float>(track.right - 1 - track.left) * f));
            if (IsEnabled()) {
                graphics->SetColor(PF_ColorOps::WidgetOutline);
                graphics->DrawLine(x, static_cast<float>(track.top), x, static_cast<float>(h));
            }
            graphics->SetColor(PF_ColorOps::WidgetShadow);
            graphics->DrawLine(x + 1, static_cast<float>(track.top), x + 1, static_cast<float>(h));
        }
    }
}

void PF_Slider::DrawTrack(PF_Graphics* graphics, PF_Rect track) const
{
    if (!fFatSlider) {
        const int radius = FontScaled(2 * gWidgetRoundness + 1);
        graphics->SetColor(PF_ColorOps::WidgetFill);
        graphics->FillRoundedRect(track, radius);
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FrameRoundedRect(track, radius);
        return;
    }
    if (fVertical)
        track.right += 2;
    else
        track.bottom += 2;
    graphics->RoundedGradientFill(track, 2, !fVertical, PF_ColorOps::WidgetHighlight, PF_ColorOps::Shadow1);
    graphics->SetColor(PF_ColorOps::BlendColors(0.5f, PF_ColorOps::TextBackground, PF_ColorOps::WidgetFill));
    if (fVertical) {
        const float x = static_cast<float>(track.left + (track.right - track.left + 1) / 2 - 1);
        graphics->DrawLine(x, static_cast<float>(track.top + 3), x, static_cast<float>(track.bottom - 3));
    } else {
        const float y = static_cast<float>(track.top + (track.bottom - track.top + 1) / 2 - 1);
        graphics->DrawLine(static_cast<float>(track.left + 3), y, static_cast<float>(track.right - 3), y);
    }
}

PF_Rect PF_Slider::ThumbRect() const
{
    const int half = fThumbLength / 2;
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    const long long range = Range();
    const float f = range != 0 ? static_cast<float>(static_cast<double>(static_cast<long long>(fValue) - fMinimum) /
                                                    static_cast<double>(range))
                               : 0.0f;
    int cx = w / 2, cy = h / 2;
    if (fVertical)
        cy = Round(f * static_cast<float>(h - 2 * half) + static_cast<float>(half));
    else
        cx = Round(f * static_cast<float>(w - 2 * half) + static_cast<float>(half));
    return PF_Rect(cx - half, cy - half, cx + half, cy + half);
}

void PF_Slider::DrawThumb(PF_Graphics* graphics, const PF_Rect& thumb) const
{
    graphics->SetSmoothing(true);
    graphics->SetBezierTolerance(1);
    graphics->SetColor(PF_ColorOps::WidgetFill);
    graphics->FillOval(thumb);
    if (IsEnabled()) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FrameOval(thumb);
    }
    graphics->SetSmoothing(false);
}

void PF_Slider::DrawFace(PF_Graphics* graphics) const
{
    const PF_Rect track = TrackRect();
    DrawTicks(graphics, track);
    graphics->SetSmoothing(true);
    DrawTrack(graphics, track);
    graphics->SetSmoothing(false);
}

std::vector<int> PF_Slider::FaceKey() const
{
    std::vector<int> key {Width(), Height(), fMinimum, fMaximum, fNumTicks, fShowTicks, fFatSlider, fVertical,
                          IsEnabled(), fThumbLength, RegularFontHeight(), Round(gWidgetRoundness * 1000)};
    for (const rgb_color& c : {PF_ColorOps::WidgetOutline, PF_ColorOps::WidgetShadow, PF_ColorOps::WidgetFill,
                               PF_ColorOps::WidgetHighlight, PF_ColorOps::Shadow1, PF_ColorOps::TextBackground})
        key.push_back(static_cast<int>(PF_image::PixelValue32(c)));
    return key;
}

std::vector<int> PF_Slider::ThumbKey() const
{
    return {fThumbLength, IsEnabled(), static_cast<int>(PF_image::PixelValue32(PF_ColorOps::WidgetFill)),
            static_cast<int>(PF_image::PixelValue32(PF_ColorOps::WidgetOutline))};
}

void PF_Slider::RedrawMe(PF_Graphics* graphics)
{
    const PF_Rect thumb = ThumbRect();
    if (graphics->ViewPixelScaling() != 1) {
        DrawFace(graphics);
        DrawThumb(graphics, thumb);
        return;
    }
    // A value change moves only the thumb: the face and the thumb are drawn
    // again only when what they show changes.
    if (std::vector<int> key = FaceKey(); key != fFaceKey || !fFaceImage.HasPixels()) {
        DrawOverTransparency(&fFaceImage, Width(), Height(), [this](PF_Graphics* g) { DrawFace(g); });
        fFaceKey = std::move(key);
    }
    const int margin = 1;  // room for the smoothed edge
    if (std::vector<int> key = ThumbKey(); key != fThumbKey || !fThumbImage.HasPixels()) {
        const int side = thumb.right - thumb.left + 1 + 2 * margin;
        DrawOverTransparency(&fThumbImage, side, side, [this, side](PF_Graphics* g) {
            DrawThumb(g, PF_Rect(margin, margin, side - 1 - margin, side - 1 - margin));
        });
        fThumbKey = std::move(key);
    }
    graphics->BlitAlpha(&fFaceImage, 0, 0, false);
    graphics->BlitAlpha(&fThumbImage, static_cast<float>(thumb.left - margin), static_cast<float>(thumb.top - margin),
                        false);
}
