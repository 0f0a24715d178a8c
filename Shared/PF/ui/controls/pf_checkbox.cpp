#include "pf_checkbox.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_vector2.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Disabled controls draw their marks half transparent.
constexpr uint8_t kDisabledMarkAlpha = 128;
// Half the width of the tick's arms, as a share of the box and at least.
constexpr float kTickHalfWidth = 0.1f;
constexpr float kTickMinHalfWidth = 0.9f;
constexpr int kTickCorners = 6;

// The outline of the tick in a box of side `s` at `origin`: a stroke along two
// arms laid out in shares of the box, so that both arms keep a width of their
// own in the small boxes of small fonts instead of thinning to slivers once
// their corners are rounded to whole pixels.
std::array<PF_Vector2, kTickCorners> TickOutline(PF_Vector2 origin, float s)
{
    const PF_Vector2 start = origin + PF_Vector2(0.22f, 0.5f) * s;
    const PF_Vector2 bend = origin + PF_Vector2(0.42f, 0.74f) * s;
    const PF_Vector2 end = origin + PF_Vector2(0.76f, 0.26f) * s;
    const float half = std::max(kTickMinHalfWidth, kTickHalfWidth * s);
    const PF_Vector2 d1 = (bend - start).Norm(), d2 = (end - bend).Norm();
    const PF_Vector2 n1(-d1.y, d1.x), n2(-d2.y, d2.x);
    // The bend's corners lie where the arms' edges meet.
    const PF_Vector2 miter = (n1 + n2).Norm();
    const float reach = half / miter.Dot(n1);
    return {start + n1 * half, bend + miter * reach, end + n2 * half,
            end - n2 * half,   bend - miter * reach, start - n1 * half};
}

}  // namespace

PF_CheckBox::PF_CheckBox(const char* label, int messageId, unsigned int followFlags, const char* toolTip)
    : PF_BaseWidget(followFlags, true),
      fLabel(label),
      fMessageId(messageId),
      fBoxSize(BoxSizeForHeight(StandardHeight()))
{
    const int labelWidth = Font() ? Font()->StringWidth(fLabel, false) : 0;
    SetShape(labelWidth + fBoxSize + 8, StandardHeight());
    if (toolTip)
        SetToolTip(toolTip);
}

PF_CheckBox::~PF_CheckBox() = default;

const char* PF_CheckBox::ClassName() const { return "PF_CheckBox"; }

bool PF_CheckBox::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_CheckBox") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_CheckBox::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_CheckBox::ValueForKey(const char* key) { return IsValueKey(key) ? ValueMessage(fValue) : nullptr; }

PF_Message* PF_CheckBox::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(!fValue) : nullptr;
}

PF_BaseWidget* PF_CheckBox::Clone()
{
    auto* clone = new PF_CheckBox(fLabel, fMessageId, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fValue = fValue;
    clone->fBoxSize = fBoxSize;
    clone->fUsesCustomMarkColor = fUsesCustomMarkColor;
    clone->fCustomMarkColor = fCustomMarkColor;
    return clone;
}

void PF_CheckBox::SetValue(bool value, bool redraw, bool notify)
{
    const bool announced = WillChangeValue(notify);
    fValue = value;
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_CheckBox::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(BoolFromObject(value), redraw, notify);
}

void PF_CheckBox::OnMouseDown(PF_Point, int, unsigned int, PF_Message*) { PressBegan(fPressed); }

void PF_CheckBox::OnMouseMove(PF_Point where, unsigned int, PF_Message*) { PressMoved(fPressed, where); }

void PF_CheckBox::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (!PressEnded(fPressed, where))
        return;
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    SetValue(!fValue, true, true);
    if (self.Gone())
        return;
    SetValueChanged(true);
    SendMessage(fMessageId);
}

void PF_CheckBox::RedrawMe(PF_Graphics* graphics)
{
    const PF_Rect box = BoxRect(fBoxSize, Height());
    DrawSquareBox(graphics, box, fPressed && IsMouseButtonHeld(), IsEnabled());
    if (fValue)
        DrawTick(graphics, box, fBoxSize, fUsesCustomMarkColor ? fCustomMarkColor : PF_ColorOps::HighlightColor,
                 IsEnabled());
    DrawLabel(graphics, fLabel, fBoxSize, Height(), IsEnabled());
}

// --- Shared drawing ---

int PF_CheckBox::BoxSizeForHeight(int height) { return height / 2 + height / 6; }

PF_Rect PF_CheckBox::BoxRect(int boxSize, int controlHeight)
{
    const int mid = controlHeight / 2;  // (bottom - top + 1) / 2
    const int top = mid - boxSize / 2;
    return PF_Rect(0, top, boxSize - 1, top + boxSize - 1);
}

void PF_CheckBox::DrawSquareBox(PF_Graphics* graphics, PF_Rect box, bool shownPressed, bool enabled)
{
    graphics->SetColor(PF_ColorOps::WidgetFill);
    graphics->FillRect(box);
    const float l = static_cast<float>(box.left), t = static_cast<float>(box.top);
    const float r = static_cast<float>(box.right), b = static_cast<float>(box.bottom);
    if (enabled) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->DrawLine(l, t, r, t);
        graphics->DrawLine(l, b, r, b);
        graphics->DrawLine(l, t, l, b);
        graphics->DrawLine(r, t, r, b);
    }
    // The bevel: light on the top and left, shade below and right; the other way while pressed.
    const rgb_color first = shownPressed ? PF_ColorOps::WidgetHighlight : PF_ColorOps::WidgetShadow;
    const rgb_color second = shownPressed ? PF_ColorOps::WidgetShadow : PF_ColorOps::WidgetHighlight;
    graphics->SetColor(first);
    graphics->DrawLine(l + 1, b - 1, r - 1, b - 1);
    graphics->DrawLine(r - 1, b - 1, r - 1, t + 1);
    graphics->SetColor(second);
    graphics->DrawLine(l + 1, b - 1, l + 1, t + 1);
    graphics->DrawLine(l + 1, t + 1, r - 1, t + 1);
}

void PF_CheckBox::DrawTick(PF_Graphics* graphics, PF_Rect box, int boxSize, rgb_color color, bool enabled)
{
    if (!enabled)
        color.a = kDisabledMarkAlpha;
    const std::array<PF_Vector2, kTickCorners> corners =
        TickOutline(PF_Vector2(static_cast<float>(box.left), static_cast<float>(box.top)), static_cast<float>(boxSize));
    graphics->SetColor(color);
    graphics->SetSmoothing(true);
    // The cell rasteriser weighs each pixel's coverage once, so a half
    // transparent tick stays half transparent along its edges too.
    graphics->EnableExternalRaster(true);
    graphics->BeginShape();
    for (int i = 0; i < kTickCorners; ++i) {
        PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % kTickCorners]};
        graphics->AddLine(edge, -1, -1);
    }
    graphics->EndShape();
    graphics->EnableExternalRaster(false);
    graphics->SetSmoothing(false);
}

void PF_CheckBox::DrawLabel(PF_Graphics* graphics, const char* label, int boxSize, int controlHeight, bool enabled)
{
    graphics->SetColor(enabled ? PF_ColorOps::Text : PF_ColorOps::DisabledText);
    graphics->MoveTo(static_cast<float>(boxSize + 4), static_cast<float>(controlHeight / 2));
    if (graphics->fFont)
        graphics->DrawString(label, TEXT_RIGHT, TEXT_CENTER);
}
