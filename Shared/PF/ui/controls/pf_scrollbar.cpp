/*
 * Turns presses, drags and calls into a value between fMinimum and fMaximum, and draws the bar
 * that shows it. OnMouseDown records the pressed part in fTrackingPart and delivers one tick code;
 * HandleMessage makes the step, and a timer repeats the code until the release. A thumb drag goes
 * from OnMouseMove through ValueAtPointer instead, and both paths end in SetValueAndSend. Drawing,
 * hit test and drag share one geometry, so ThumbRect, PickTarget and ValueAtPointer must be
 * changed together.
 */
#include "pf_scrollbar.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_vector2.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kRepeatSeconds = 0.11f;

void Lines(PF_Graphics* graphics, const PF_Rect& r)
{
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    graphics->DrawLine(l, t, rt, t);
    graphics->DrawLine(l, b, rt, b);
    graphics->DrawLine(l, t, l, b);
    graphics->DrawLine(rt, t, rt, b);
}

void Triangle(PF_Graphics* graphics, const PF_Vector2 (&corners)[3])
{
    graphics->BeginShape();
    for (int i = 0; i < 3; ++i) {
        PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % 3]};
        graphics->AddLine(edge, -1, -1);
    }
    graphics->EndShape();
}

}  // namespace

PF_ScrollBar::PF_ScrollBar(int length, bool vertical, int messageId, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true), fVertical(vertical), fMessageId(messageId)
{
    const int thickness = Round(static_cast<float>(StandardHeight()) * 0.889f);
    if (vertical)
        SetShape(thickness, length);
    else
        SetShape(length, thickness);
}

PF_ScrollBar::~PF_ScrollBar() { StopTickTimer(fRepeatTimer); }

const char* PF_ScrollBar::ClassName() const { return "PF_ScrollBar"; }

bool PF_ScrollBar::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_ScrollBar") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_ScrollBar::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_ScrollBar::ValueForKey(const char* key) { return IsValueKey(key) ? ValueMessage(fValue) : nullptr; }

PF_Message* PF_ScrollBar::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousValue) : nullptr;
}

PF_BaseWidget* PF_ScrollBar::Clone()
{
    // The constructor takes the length along the bar and works out the thickness itself. The press
    // state and the timer id aren't copied: a running timer belongs to this bar, and the clone
    // starts unpressed.
    auto* clone = new PF_ScrollBar(fVertical ? Height() : Width(), fVertical, fMessageId, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fSquareEnds = fSquareEnds;
    clone->fMinimum = fMinimum;
    clone->fMaximum = fMaximum;
    clone->fValue = clone->fPreviousValue = fValue;
    clone->fLineStep = fLineStep;
    clone->fPageStep = fPageStep;
    return clone;
}

// --- Value ---

int PF_ScrollBar::Clamped(long long value) const
{
    // The argument is long long so that a value plus a step can be limited before it is narrowed:
    // in a range of 0 to 100, 95 + 20 gives 100. The minimum is tested first, so a maximum below
    // it still gives one of the two bounds.
    if (value < fMinimum)
        return fMinimum;
    return value > fMaximum ? fMaximum : static_cast<int>(value);
}

void PF_ScrollBar::SetValue(int value, bool redraw, bool notify)
{
    // Stored before WillChangeValue, so that an observer asking for the previous value during the
    // change gets the old one. A value equal to the present one goes the same way.
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = Clamped(value);
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_ScrollBar::SetValueWithMessage(int value, bool, bool)
{
    fPreviousValue = fValue;
    // Unlike SetValueAndSend, this sends the message inside the announced change: the receiver
    // already reads the new value, and DidChangeValue follows only afterwards.
    const bool announced = WillChangeValue(true);
    fValue = Clamped(value);
    RedrawWidget();
    const PF_DeletionWatch self(this);  // the message may close what holds the bar
    SendOwnMessage(fMessageId);
    if (!self.Gone())
        DidChangeValue(announced);
}

void PF_ScrollBar::SetValueAndSend(int value)
{
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    SetValue(value, true, true);
    if (!self.Gone())
        SendOwnMessage(fMessageId);
}

void PF_ScrollBar::SetRange(int minimum, int maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
    // With the value at 80, a new range of 0 to 50 leaves 50. fPreviousValue keeps what it was.
    fValue = Clamped(fValue);
    RedrawWidget();
}

void PF_ScrollBar::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(IntFromObject(value), redraw, notify);
}

// --- Geometry ---

PF_Rect PF_ScrollBar::DecrementArrow() const
{
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    return fVertical ? PF_Rect(0, 0, w, w) : PF_Rect(0, 0, h, h);
}

PF_Rect PF_ScrollBar::IncrementArrow() const
{
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    return fVertical ? PF_Rect(0, h - w, w, h) : PF_Rect(w - h, 0, w, h);
}

PF_Rect PF_ScrollBar::ThumbRect() const
{
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    // An empty range puts the thumb at the start instead of dividing by zero.
    const long long range = static_cast<long long>(fMaximum) - fMinimum;
    const float f =
        range > 0 ? std::clamp(static_cast<float>(static_cast<double>(static_cast<long long>(fValue) - fMinimum) /
                                                  static_cast<double>(range)),
                               0.0f, 1.0f)
                  : 0.0f;
    if (fVertical) {
        // The middle of the thumb. For a bar 16 wide and 200 high, f = 0 gives d = 34 and a thumb
        // from 17 to 50, and f = 1 gives d = 167 and a thumb from 150 to 183. The arrows take 0 to
        // 16 and 184 to 200, so the thumb stops just short of them.
        const int d = Round(f * static_cast<float>(h - 4 * w - 3) + static_cast<float>(2 * w + 2));
        return PF_Rect(0, d - w - 1, w, d + w);
    }
    const int d = Round(f * static_cast<float>(w - 4 * h - 3) + static_cast<float>(2 * h + 2));
    return PF_Rect(d - h - 1, 0, d + h, h);
}

int PF_ScrollBar::PickTarget(PF_Point p) const
{
    if (!IsInside(p))
        return kNoPart;
    // The arrows are tested before the thumb, so they win where a short bar makes them overlap.
    if (DecrementArrow().Contains(p))
        return kDecrement;
    if (IncrementArrow().Contains(p))
        return kIncrement;
    const PF_Rect thumb = ThumbRect();
    if (thumb.Contains(p))
        return kThumb;
    const int along = fVertical ? p.y : p.x;
    if (along < (fVertical ? thumb.top : thumb.left))
        return kPageBefore;
    if (along > (fVertical ? thumb.bottom : thumb.right))
        return kPageAfter;
    return kNoPart;
}

int PF_ScrollBar::ValueAtPointer(PF_Point p) const
{
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    const int thickness = fVertical ? w : h;
    const int length = fVertical ? h : w;
    const int along = fVertical ? p.y : p.x;
    // The reverse of ThumbRect, with the pointer as the thumb's middle. At 16 by 200 the travel is
    // 200 - 2 * 34 = 132, and in a range of 0 to 100, y = 34 gives 0 and y = 100 gives 50. The
    // grab point within the thumb isn't kept, so the first move brings its middle to the pointer.
    // A bar too short for any travel answers the minimum.
    const int travel = length - 2 * (2 * thickness + 2);
    if (travel <= 0)
        return fMinimum;
    const double v = (static_cast<double>(fMaximum) - fMinimum) * (along - (2 * thickness + 2)) / travel + fMinimum;
    // The half added away from zero makes the cast round to the nearest value, and the limits of
    // 1e15 keep it within long long. Clamped then handles a pointer dragged past either end.
    return Clamped(static_cast<long long>(std::clamp(v, -1e15, 1e15) + (v > 0 ? 0.5 : -0.5)));
}

// --- Pointer and repeat ---

void PF_ScrollBar::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    RemoveToolTip();
    if (!IsEnabled())
        return;
    const int part = PickTarget(where);
    fTrackingPart = fHoverPart = part;
    fLastPointer = where;
    // The first step, at once; its message may close what holds the bar.
    const PF_DeletionWatch self(this);
    DeliverInternalCode(kWidgetTickCode);
    // The thumb follows the pointer, not the clock, so only the arrows and page areas get a timer.
    if (self.Gone() || part == kNoPart || part == kThumb)
        return;
    StopTickTimer(fRepeatTimer);
    fRepeatTimer = StartTickTimer(kRepeatSeconds);
}

void PF_ScrollBar::HandleMessage(PF_Message* message)
{
    if (message->fWhat != kWidgetTickCode) {
        PF_BaseWidget::HandleMessage(message);
        return;
    }
    // The handler may ask a question, and the loop that waits for the answer
    // runs the repeat timer too: its ticks then do nothing, so that questions
    // do not pile up one per tick.
    if (!IsEnabled() || fStepping)
        return;  // disabled while held: the bar no longer steps
    // Looked up again on each tick, because the thumb moves under a resting pointer. On a bar 16
    // by 200 with a range of 0 to 100 and a page of 20, holding y = 100 steps from 0 to 20 and 40;
    // the thumb then covers 70 to 103, the pointer is on it and paging stops.
    const int part = PickTarget(fLastPointer);
    bool onPart;
    if (fTrackingPart != kThumb) {
        fHoverPart = part;
        onPart = part == fTrackingPart;
    } else {
        onPart = fHoverPart == kThumb;
    }
    if (!onPart) {
        RedrawWidget();  // the part looks released while the pointer is off it
        return;
    }
    // Wide enough that a step of INT_MIN can be turned round.
    long long step;
    switch (fTrackingPart) {
    case kDecrement:
        step = -static_cast<long long>(fLineStep);
        break;
    case kIncrement:
        step = fLineStep;
        break;
    case kPageBefore:
        step = -static_cast<long long>(fPageStep);
        break;
    case kPageAfter:
        step = fPageStep;
        break;
    default:
        return;
    }
    const PF_DeletionWatch self(this);
    fStepping = true;
    SetValueAndSend(Clamped(fValue + step));
    if (!self.Gone())
        fStepping = false;
}

void PF_ScrollBar::OnMouseMove(PF_Point where, unsigned int, PF_Message*)
{
    if (!IsEnabled())
        return;
    const int part = PickTarget(where);
    fLastPointer = where;
    // Without a thumb drag, a move only updates the part under the pointer; stepping is left to
    // the timer, so moving the mouse doesn't scroll faster.
    if (fTrackingPart != kThumb) {
        if (part != fHoverPart) {
            fHoverPart = part;
            RedrawWidget();
        }
        return;
    }
    fHoverPart = part;
    // The drag goes on wherever the pointer is, until the release. This call comes last, as its
    // message may delete the bar.
    SetValueAndSend(ValueAtPointer(where));
}

// A release ends the press even on a bar disabled while it was held, so that
// no part stays pressed once the bar is enabled again.
void PF_ScrollBar::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    StopTickTimer(fRepeatTimer);
    fTrackingPart = kNoPart;
    fLastPointer = where;
    RedrawWidget();
}

void PF_ScrollBar::DetachedFromWindow()
{
    // A bar taken out while a part is held may not see the release, so the repeat ends here too.
    StopTickTimer(fRepeatTimer);
    PF_BaseWidget::DetachedFromWindow();
}

// --- Look ---

void PF_ScrollBar::DrawArrow(PF_Graphics* graphics, const PF_Rect& arrow, bool increment) const
{
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    const int t = fVertical ? w : h;
    const int half = (t + 1) / 2;
    const int radius = fSquareEnds ? 0 : FontScaled(2 * gWidgetRoundness + 1);
    const bool pressed = ShownPressed(increment ? kIncrement : kDecrement);
    const rgb_color from = pressed ? PF_ColorOps::ButtonGradient2 : PF_ColorOps::ButtonGradient1;
    const rgb_color to = pressed ? PF_ColorOps::ButtonGradient1 : PF_ColorOps::ButtonGradient2;
    const PF_Rect whole = Bounds();
    // The outer piece rounded, the inner piece square, overlapping.
    PF_Rect outer, inner;
    // With a thickness of 16, half is 8: the first arrow's outer piece covers 0 to 8 and its inner
    // piece 6 to 16. The 2 pixels they share leave no gap at the seam.
    if (!increment) {
        outer = fVertical ? PF_Rect(0, 0, w, w - half) : PF_Rect(0, 0, h - half, h);
        inner = fVertical ? PF_Rect(0, half - 2, w, w) : PF_Rect(half - 2, 0, h, h);
    } else {
        outer = fVertical ? PF_Rect(0, arrow.top + half, w, h) : PF_Rect(arrow.left + half, 0, w, h);
        inner = fVertical ? PF_Rect(0, arrow.top, w, h - (half - 2)) : PF_Rect(arrow.left, 0, w - (half - 2), h);
    }
    graphics->SetClipRect(outer);
    graphics->RoundedGradientFill(arrow, radius, true, from, to);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->FrameRoundedRect(arrow, radius);
    graphics->SetSmoothing(false);
    graphics->SetClipRect(inner);
    graphics->RoundedGradientFill(arrow, 0, true, from, to);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    Lines(graphics, arrow);
    // The clip goes back to the whole bar, so that neither the mark nor what RedrawMe draws next
    // is cut off at the inner piece.
    graphics->SetClipRect(whole);
    graphics->SetSmoothing(true);

    graphics->SetColor(IsEnabled() ? PF_ColorOps::WidgetMark : PF_ColorOps::DisabledText);
    const float s = static_cast<float>(t + 1) * 0.5f, k = static_cast<float>(t + 1) / 7.0f;
    const float shift = pressed ? 1.0f : 0.0f;
    const float cx = static_cast<float>(arrow.left) + s - 0.5f + shift;
    const float cy = static_cast<float>(arrow.top) + s - 0.5f + shift;
    if (!increment && !fVertical)
        Triangle(graphics, {{cx + k, cy - k}, {cx - k, cy}, {cx + k, cy + k}});
    else if (!increment)
        Triangle(graphics, {{cx - k, cy + k}, {cx, cy - k}, {cx + k, cy + k}});
    else if (!fVertical)
        Triangle(graphics, {{cx - k, cy - k}, {cx + k, cy}, {cx - k, cy + k}});
    else
        Triangle(graphics, {{cx - k, cy - k}, {cx, cy + k}, {cx + k, cy - k}});
}

void PF_ScrollBar::RedrawMe(PF_Graphics* graphics)
{
    const int w = fFrame.right - fFrame.left, h = fFrame.bottom - fFrame.top;
    const int t = fVertical ? w : h;
    const int half = (t + 1) / 2;
    const int radius = FontScaled(2 * gWidgetRoundness + 1);
    const PF_Rect all = Bounds();
    graphics->RoundedGradientFill(all, radius, fVertical ? false : true, PF_ColorOps::ButtonGradient2,
                                  PF_ColorOps::ButtonGradient1);
    const PF_Rect thumb = ThumbRect();
    graphics->SetColor(PF_ColorOps::ThumbGradient1);
    // The pressed page area is filled from the middle of the arrow rather than from its edge; the
    // arrows are drawn later and cover the excess.
    if (ShownPressed(kPageBefore))
        graphics->FillRect(fVertical ? PF_Rect(0, half, w, thumb.top) : PF_Rect(half, 0, thumb.left, h));
    if (ShownPressed(kPageAfter))
        graphics->FillRect(fVertical ? PF_Rect(0, thumb.bottom, w, h - half) : PF_Rect(thumb.right, 0, w - half, h));
    graphics->SetSmoothing(true);
    DrawArrow(graphics, DecrementArrow(), false);
    DrawArrow(graphics, IncrementArrow(), true);
    if (IsEnabled()) {
        graphics->RoundedGradientFill(thumb, 0, fVertical ? false : true, PF_ColorOps::ThumbGradient1,
                                      PF_ColorOps::ThumbGradient2);
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        Lines(graphics, thumb);
    }
    graphics->SetSmoothing(false);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    if (fVertical) {
        // The long sides are lined only between the arrows, from 17 to 183 on a bar 16 by 200, as
        // DrawArrow frames the ends itself.
        graphics->DrawLine(0, static_cast<float>(w + 1), 0, static_cast<float>(h - w - 1));
        graphics->DrawLine(static_cast<float>(w), static_cast<float>(w + 1), static_cast<float>(w),
                           static_cast<float>(h - w - 1));
    } else {
        graphics->DrawLine(static_cast<float>(h + 1), 0, static_cast<float>(w - h - 1), 0);
        graphics->DrawLine(static_cast<float>(h + 1), static_cast<float>(h), static_cast<float>(w - h - 1),
                           static_cast<float>(h));
    }
}
