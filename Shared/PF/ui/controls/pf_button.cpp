#include "pf_button.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

PF_String PF_Button::ImageKey("PF_ButtonImageKey");

namespace {

constexpr unsigned int kOptionKey = 4;
constexpr auto kSimulatedPress = std::chrono::milliseconds(200);

int FaceHeight() { return PF_BaseWidget::Round(1.222f * static_cast<float>(PF_BaseWidget::StandardHeight())); }

int TextWidth(const PF_Font* font, const char* text) { return font ? font->StringWidth(text, false) : 0; }

}  // namespace

PF_Button::PF_Button(const char* label, int messageId, int minWidth, bool isDefault, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true),
      fDefaultButton(isDefault),
      fLabel(label),
      fMessageId(messageId),
      fAlternateMessageId(messageId),
      fHorizontalMargin(4),
      fVerticalMargin(4)
{
    SetFont(PF_App::gBoldFont);
    ReloadColors();
    int width = TextWidth(Font(), fLabel) + FaceHeight();
    if (minWidth > 0 && minWidth > width)
        width = minWidth;
    const int lineHeight = Font() ? Font()->LineToLineHeight() : 0;
    SetShape(width, std::max(FaceHeight(), lineHeight + 2 * fVerticalMargin));
}

PF_Button::PF_Button(const PF_image* image, const char* toolTip, bool toggle, int messageId, bool,
                     unsigned int followFlags)
    : PF_BaseWidget(followFlags, true),
      fToggle(toggle),
      fImage(image),
      fMessageId(messageId),
      fAlternateMessageId(messageId),
      fHorizontalMargin(0),
      fVerticalMargin(0)
{
    SetFont(PF_App::gBoldFont);
    ReloadColors();
    SetToolTip(toolTip);
    AdjustSize();
}

PF_Button::~PF_Button() { StopTickTimer(fRepeatTimer); }

const PF_image* PF_Button::ShippedImage(const char* name)
{
    // Probed first: the application's own lookup answers a missing image with
    // an alert and a placeholder.
    PF_BaseImage probe;
    if (!PF_App::gApp || !name || !PF_App::gApp->LoadResourceImage(name, false, &probe, nullptr))
        return nullptr;
    return PF_App::gApp->ResourceImage(name, true, nullptr);
}

PF_Button* PF_Button::WithShippedImage(const char* name, const char* toolTip, const char* text, int messageId,
                                       unsigned int followFlags)
{
    if (const PF_image* image = ShippedImage(name))
        return new PF_Button(image, toolTip, false, messageId, false, followFlags);
    auto* button = new PF_Button(text, messageId, 0, false, followFlags);
    button->SetToolTip(toolTip);
    return button;
}

const char* PF_Button::ClassName() const { return "PF_Button"; }

bool PF_Button::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Button") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_Button::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_Button::ValueForKey(const char* key) { return IsValueKey(key) ? ValueMessage(fValue) : nullptr; }

PF_Message* PF_Button::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(!fValue) : nullptr;
}

void PF_Button::ReloadColors()
{
    fGradientTop = PF_ColorOps::ButtonGradient1;
    fGradientBottom = PF_ColorOps::ButtonGradient2;
    fShadow = PF_ColorOps::WidgetShadow;
    fMark = PF_ColorOps::WidgetMark;
    fOutline = PF_ColorOps::WidgetOutline;
    fTextColor = PF_ColorOps::Text;
    fDisabledTextColor = PF_ColorOps::DisabledText;
}

PF_BaseWidget* PF_Button::Clone()
{
    auto* clone = new PF_Button(fLabel, fMessageId, 0, fDefaultButton, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fToggle = fToggle;
    clone->fAlternateMessageId = fAlternateMessageId;
    clone->fValue = fValue;
    clone->fContinuousInterval = fContinuousInterval;
    clone->fHorizontalMargin = fHorizontalMargin;
    clone->fVerticalMargin = fVerticalMargin;
    clone->fFlat = fFlat;
    clone->fGradientTop = fGradientTop;
    clone->fGradientBottom = fGradientBottom;
    clone->fShadow = fShadow;
    clone->fMark = fMark;
    clone->fOutline = fOutline;
    clone->fTextColor = fTextColor;
    clone->fDisabledTextColor = fDisabledTextColor;
    if (fImage == &fOwnImage) {
        clone->KeepCopyOf(&fOwnImage);
        clone->fOwnImageScaled = fOwnImageScaled;
    } else {
        clone->fImage = fImage;
    }
    return clone;
}

void PF_Button::AdjustSize()
{
    int width = fImage ? fImage->fWidth : 0;
    int height = fImage ? fImage->fHeight : 0;
    if (fLabel.Length() > 0) {
        width += TextWidth(Font(), fLabel);
        height = FaceHeight();
        if (fImage) {
            height = std::max(height, fImage->fHeight);
            width += 4;
        }
    }
    width += 2 * fHorizontalMargin;
    height += 2 * fVerticalMargin;
    fPreferredSize = PF_Point(width, height);
    SetShape(width, height);
}

void PF_Button::SetImage(const PF_image* image, int width, int height, bool redraw)
{
    const bool reuseSize = width == 0 && height == 0 && fOwnImageScaled && fOwnImage.HasPixels();
    if (reuseSize) {
        width = fOwnImage.fWidth;
        height = fOwnImage.fHeight;
    }
    if (image && image->HasPixels() && width >= 1 && height >= 1) {
        PF_BaseImage scaled;
        if (scaled.Initialize(width, height, image->fDepth) == PF_BaseImage::kOK) {
            PF_ImageOps::StretchBlit(image, &scaled, 0, 0, width, height, true);
            fOwnImage.Free();
            fOwnImage = scaled;
            fOwnImageScaled = true;
            fImage = &fOwnImage;
        } else {
            fImage = image;
        }
    } else {
        fImage = image;
    }
    if (!reuseSize)
        AdjustSize();
    if (redraw)
        RedrawWidget();
}

void PF_Button::SetLabel(const char* label, bool resize)
{
    fLabel = label;
    if (resize)
        AdjustSize();
    RedrawWidget();
}

void PF_Button::SetValue(bool value, bool redraw, bool notify)
{
    const bool announced = WillChangeValue(notify);
    fValue = value;
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_Button::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    auto* message = value && value->IsSubClassOf("PF_Message") ? static_cast<PF_Message*>(value) : nullptr;
    if (message && !message->HasKey(WidgetValueKey) && message->HasKey(ImageKey)) {
        long long address = 0;
        message->Get(ImageKey, &address);
        KeepCopyOf(reinterpret_cast<const PF_image*>(address));
        if (redraw)
            RedrawWidget();
        SetValue(false, redraw, notify);
        return;
    }
    SetValue(BoolFromObject(value), redraw, notify);
}

void PF_Button::KeepCopyOf(const PF_image* image)
{
    fOwnImageScaled = false;
    if (!image || !image->HasPixels()) {
        fImage = nullptr;
        return;
    }
    fOwnImage = *image;
    std::unique_ptr<PF_BaseImage> hiRes;
    if (image->fHiRes && image->fHiRes->HasPixels()) {
        hiRes = std::make_unique<PF_BaseImage>();
        *hiRes = *image->fHiRes;
    }
    fOwnImage.AttachHiRes(std::move(hiRes));
    fImage = fOwnImage.HasPixels() ? &fOwnImage : nullptr;
}

void PF_Button::SimulateMouseDownInButton(bool wait)
{
    // The press takes the focus from a field, whose commit may rebuild or
    // close the panel: a button gone or taken out meanwhile is not released.
    const PF_Layer* layer = Layer();
    const PF_DeletionWatch self(this);
    _OnMouseDown(PF_Point(1, 1), 1, 0, nullptr);
    if (self.Gone() || Layer() != layer)
        return;
    RefreshNow();
    std::this_thread::sleep_for(kSimulatedPress);
    _OnMouseUp(PF_Point(1, 1), 1, 0, nullptr);
    if (wait)
        std::this_thread::sleep_for(kSimulatedPress);
}

// --- Press tracking ---

void PF_Button::OnMouseDown(PF_Point, int, unsigned int, PF_Message*)
{
    PressBegan(fPressed);
    if (IsEnabled() && fContinuousInterval > 0) {
        StopTickTimer(fRepeatTimer);
        fRepeatTimer = StartTickTimer(fContinuousInterval);
    }
}

void PF_Button::OnMouseMove(PF_Point where, unsigned int, PF_Message*) { PressMoved(fPressed, where); }

void PF_Button::HandleMessage(PF_Message* message)
{
    if (message->fWhat != kWidgetTickCode) {
        PF_BaseWidget::HandleMessage(message);
        return;
    }
    // The handler may ask a question, and the loop that waits for the answer
    // runs this timer too: its ticks then send nothing, so that questions do
    // not pile up one per interval.
    if (fSendingRepeat || !IsEnabled() || !IsMouseButtonHeld() || !fPressed || !(fContinuousInterval > 0))
        return;
    const PF_DeletionWatch self(this);
    fSendingRepeat = true;
    SendOwnMessage(fMessageId);
    if (!self.Gone())
        fSendingRepeat = false;
}

// A release ends the press even on a button disabled while it was held, so
// that it is not left drawn pressed.
void PF_Button::OnMouseUp(PF_Point where, int, unsigned int modifiers, PF_Message*)
{
    StopTickTimer(fRepeatTimer);
    fPressed = false;
    if (!IsEnabled() || !IsInside(where)) {
        RedrawWidget();
        return;
    }
    if (fToggle) {
        const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
        SetValue(!fValue, true, true);
        if (self.Gone())
            return;
    } else {
        RedrawWidget();
    }
    SetValueChanged(true);
    SendOwnMessage((modifiers & kOptionKey) ? fAlternateMessageId : fMessageId);
}

void PF_Button::DetachedFromWindow()
{
    StopTickTimer(fRepeatTimer);
    PF_BaseWidget::DetachedFromWindow();
}

// --- Look ---

bool PF_Button::LooksDown() const
{
    const bool toggleOn = fToggle && fValue;
    if (IsMouseButtonHeld() && fPressed)
        return !toggleOn;  // shows the state the release will give
    return toggleOn;
}

void PF_Button::RedrawMe(PF_Graphics* graphics)
{
    ReloadColors();
    const float roundness = gWidgetRoundness;
    const int radius = FontScaled(fImage ? 2 * roundness + 1 : 4 * roundness + 1);
    graphics->SetSmoothing(true);
    PF_Rect rect = Bounds();
    const bool down = LooksDown();
    if (!fFlat) {
        const rgb_color top = down ? PF_ColorOps::ButtonDownBackground : fGradientTop;
        const rgb_color bottom = down ? PF_ColorOps::ButtonDownBackground : fGradientBottom;
        graphics->RoundedGradientFill(rect, radius, true, top, bottom);
        if (IsEnabled()) {
            graphics->SetColor(down || fDefaultButton ? PF_ColorOps::HighlightColor : fOutline);
            graphics->FrameRoundedRect(rect, radius);
        }
    }
    if (down)
        rect.Set(rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1);
    if (fImage) {
        const int y = rect.top + (rect.bottom - rect.top + 1) / 2 - fImage->fHeight / 2;
        const int room = rect.right - rect.left + 1;
        int x = rect.left + fHorizontalMargin;
        // Centred on the face itself: a pressed image sinks but stays put sideways.
        if (fLabel.Length() == 0 && fImage->fWidth <= room)
            x = room / 2 - fImage->fWidth / 2;
        if (IsEnabled())
            graphics->BlitAlpha(fImage, static_cast<float>(x), static_cast<float>(y), false);
        else
            graphics->BlitAlphaMod(fImage, static_cast<float>(x), static_cast<float>(y), -160);
        rect.left += fImage->fWidth + fHorizontalMargin + 4;
    }
    if (fLabel.Length() == 0)
        return;
    graphics->SetColor(IsEnabled() ? fTextColor : fDisabledTextColor);
    if (graphics->fFont)
        graphics->DrawString(fLabel, rect, fImage ? TEXT_LEFT : TEXT_CENTER, TEXT_CENTER);
}
