/*
 * Turns pointer and wheel input into an angle in radians, stores it and paints a dial with a
 * pointer. Press, drag and release share one path: TrackPointer has CalcNewAngle find the angle,
 * SetValue stores it and tells observers, and UserChanged then marks the change and sends the
 * message. The wheel adds to the stored value instead, and scripts or copies come in through
 * SetValue directly. fMultiTurn decides in SetValue whether an angle is wrapped into one turn or
 * kept as it is, so it must be set before the value. Observers may delete the knob during
 * SetValue, so the input paths check for that before they touch it again.
 */
#include "pf_angleknob.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_number.h"
#include "pf_numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPiExact = 2 * kPi;  // the float 2 pi is off by 1.7e-7, which large angles multiply

void Line(PF_Graphics* g, float x1, float y1, float x2, float y2)
{
    g->DrawLine(x1, y1, x2, y2);
}

}  // namespace

// The back image is kept (the `true`) because the pointer moves: each redraw first restores what
// lies behind, or old pointer positions would stay visible.
PF_AngleKnob::PF_AngleKnob() : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
{
    const int side = FontScaled(30);
    SetShape(side, side);
}

const char* PF_AngleKnob::ClassName() const { return "PF_AngleKnob"; }

bool PF_AngleKnob::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_AngleKnob") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

// Adding 2 pi until a value fits never ends for 1e30 or an infinity (from a
// script or a document); the remainder does it in one step.
float PF_AngleKnob::WrapAngle(float radians)
{
    if (!std::isfinite(radians))
        return 0;
    // fmod keeps the sign of its first operand, so a negative angle needs one turn added: -1 stays
    // -1 and becomes about 5.283.
    double wrapped = std::fmod(static_cast<double>(radians), kTwoPiExact);
    if (wrapped < 0)
        wrapped += kTwoPiExact;
    const auto result = static_cast<float>(wrapped);
    // The cast to float can round up to a full turn: -1e-9 wraps to just under 2 pi, whose nearest
    // float is kTwoPi itself. It becomes 0 here, so that the upper end stays excluded.
    return result >= kTwoPi ? 0.0f : result;
}

// Numbers are read directly, without a detour through text; the rest goes through TextFromObject,
// where a null or unknown object ends as empty text.
float PF_AngleKnob::NumberFromObject(PF_Object* value)
{
    if (value && value->IsSubClassOf("PF_Number"))
        return static_cast<PF_Number*>(value)->FloatValue();
    const PF_String text = TextFromObject(value);
    return PF_NumberText::ParseFloat(text.Buffer(), nullptr);
}

float PF_AngleKnob::WrappedValue() const
{
    // Wraps again on reading, because fMultiTurn is a public field: a value of 7 stored while it
    // was on is still 7 after it is turned off, and reads as about 0.717.
    return fMultiTurn ? fValue : std::clamp(WrapAngle(fValue), 0.0f, kTwoPi);
}

bool PF_AngleKnob::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_AngleKnob::ValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    auto* message = new PF_Message;
    message->Set(WidgetValueKey, WrappedValue());
    return message;
}

PF_Message* PF_AngleKnob::PreviousValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    auto* message = new PF_Message;
    // The earlier value goes out as it was stored, without the wrapping that ValueForKey applies.
    message->Set(WidgetValueKey, fPreviousValue);
    return message;
}

PF_BaseWidget* PF_AngleKnob::Clone()
{
    auto* clone = new PF_AngleKnob();
    clone->fPreviousValue = fValue;
    *clone = *this;
    return clone;
}

PF_AngleKnob& PF_AngleKnob::operator=(const PF_AngleKnob& other)
{
    if (&other == this)
        return *this;
    PF_BaseWidget::operator=(other);
    fGuides = other.fGuides;
    // Must come before SetValue, which wraps by this flag: with the old flag off, a multi-turn
    // value of 7 would be copied as about 0.717.
    fMultiTurn = other.fMultiTurn;
    fMessageId = other.fMessageId;
    // Going through SetValue rather than copying the field redraws the knob and tells the
    // observers of the assigned-to knob.
    SetValue(other.fValue, true, true);
    return *this;
}

// There is no early return for an unchanged value: it is still announced, and fPreviousValue then
// equals fValue. The notification that closes the change comes last, after the redraw, since an
// observer may delete the knob and no member may be touched afterwards.
void PF_AngleKnob::SetValue(float radians, bool redraw, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = fMultiTurn ? (std::isfinite(radians) ? radians : 0.0f) : WrapAngle(radians);
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_AngleKnob::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(NumberFromObject(value), redraw, notify);
}

// --- Pointer ---

void PF_AngleKnob::CalcNewAngle(PF_Point where, unsigned int modifiers)
{
    // The centre is taken from the shorter side, so in a knob that is not square it is the middle
    // of the square at the top left.
    const float half = static_cast<float>(std::min(Width(), Height())) / 2.0f;
    // y grows downwards, so it is subtracted from the centre to make anticlockwise positive. In a
    // 30 by 30 knob the point (15, 0) gives atan2(15, 0), a quarter turn. Angles below the centre
    // come out negative and are wrapped by SetValue unless the knob is multi-turn.
    float a = std::atan2(half - static_cast<float>(where.y), static_cast<float>(where.x) - half);
    if (modifiers & PF_ModifierKeys::kShift) {
        const double degrees = static_cast<double>(a) * 180.0 / kPi;
        // Rounds to the nearest eighth of a turn: 50 degrees is 1.11 steps and becomes 45, 70 is
        // 1.56 steps and becomes 90. It happens before whole turns are added, which leave the
        // snapped direction as it is.
        a = static_cast<float>(std::round(degrees / 45.0) * 45.0 * kPi / 180.0);
    }
    if (fMultiTurn && std::isfinite(fValue)) {
        // The whole turns in one step: adding 2 pi to a float far from the
        // value (1e30 from a script) would change nothing and never end.
        const double turns = std::round((static_cast<double>(fValue) - a) / kTwoPiExact);
        a = static_cast<float>(a + turns * kTwoPiExact);
    }
    SetValue(a, true, true);
}

void PF_AngleKnob::TrackPointer(PF_Point where, unsigned int modifiers)
{
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    CalcNewAngle(where, modifiers);
    if (!self.Gone())
        UserChanged();
}

void PF_AngleKnob::UserChanged()
{
    RedrawWidget();
    SetValueChanged(true);
    // Sent last, so that nothing here uses the knob after its receiver has run.
    SendMessage(fMessageId);
}

void PF_AngleKnob::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseDown(where, button, modifiers, details);
    if (!IsEnabled())
        return;
    TrackPointer(where, modifiers);
}

void PF_AngleKnob::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseMove(where, modifiers, details);
    if (!IsEnabled() || !IsMouseButtonHeld())
        return;
    TrackPointer(where, modifiers);
}

void PF_AngleKnob::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseUp(where, button, modifiers, details);
    if (!IsEnabled())
        return;
    TrackPointer(where, modifiers);
}

// 5 degrees a step; with Command 2.5, with Command and Shift 10.
void PF_AngleKnob::OnMouseWheel(float distance, PF_Point, unsigned int modifiers, PF_Message*)
{
    if (!IsEnabled())
        return;
    float step = static_cast<float>(kPi / 36.0);
    // Shift alone does not change the step; it counts only together with Command.
    if (modifiers & PF_ModifierKeys::kCommand)
        step = static_cast<float>((modifiers & PF_ModifierKeys::kShift) ? kPi / 18.0 : kPi / 72.0);
    const PF_DeletionWatch self(this);
    // Unless multi-turn, SetValue wraps the sum, so one step down from 0 gives 355 degrees.
    SetValue(fValue + step * distance, true, true);
    if (self.Gone())
        return;
    SetValueChanged(true);
    SendMessage(fMessageId);
}

// --- Drawing ---

void PF_AngleKnob::RedrawMe(PF_Graphics* g)
{
    // The margin around the dial is an eighth of the width, and the guide marks show in it. They
    // are drawn first because the filled dial is painted over their middle.
    const int w = Width(), h = Height(), e = w / 8;
    const auto f = [](int v) { return static_cast<float>(v); };
    if (fGuides) {
        const int m = h / 2;
        g->SetSmoothing(false);
        if (IsEnabled()) {
            g->SetColor(PF_ColorOps::WidgetOutline);
            Line(g, 0, f(m - 1), f(w - 1), f(m - 1));
            Line(g, f(m - 1), 0, f(m - 1), f(h - 1));
        }
        g->SetColor(PF_ColorOps::WidgetShadow);
        Line(g, 0, f(m), f(w - 1), f(m));
        Line(g, f(m), 0, f(m), f(h - 1));
        g->SetSmoothing(true);
        Line(g, f(e), f(e + 1), f(w - 1 - e), f(h - e));
        Line(g, f(w - 1 - e), f(e + 1), f(e), f(h - e));
        if (IsEnabled()) {
            g->SetColor(PF_ColorOps::WidgetOutline);
            Line(g, f(e), f(e), f(w - 1 - e), f(h - 1 - e));
            Line(g, f(w - 1 - e), f(e), f(e), f(h - 1 - e));
        }
    }
    g->SetSmoothing(true);
    const PF_Rect dial(e, e, w - 1 - e, h - 1 - e);
    g->SetColor(PF_ColorOps::WidgetFill);
    g->FillOval(dial);
    g->SetColor(PF_ColorOps::WidgetShadow);
    g->FrameOval(PF_Rect(e, e, w - 3 - e, h - 3 - e));
    g->SetColor(PF_ColorOps::WidgetHighlight);
    g->FrameOval(PF_Rect(e + 2, e + 2, w - 1 - e, h - 1 - e));
    if (IsEnabled()) {
        g->SetColor(PF_ColorOps::WidgetOutline);
        g->FrameOval(dial);
    }
    g->SetPenWidth(2);
    g->SetColor(IsEnabled() ? PF_ColorOps::HighlightColor : PF_ColorOps::WidgetShadow);
    // The pointer ends one pixel short of the margin: a width of 30 gives e = 3 and a length of 15
    // - 3 - 1 = 11.
    const float cx = f(w) / 2.0f, cy = f(h) / 2.0f, length = f(w) / 2.0f - f(e) - 1.0f;
    // The sine is subtracted because y grows downwards. Whole turns need no removal here, as sine
    // and cosine repeat.
    Line(g, cx, cy, cx + std::cos(fValue) * length, cy - std::sin(fValue) * length);
    g->SetPenWidth(1);
}
