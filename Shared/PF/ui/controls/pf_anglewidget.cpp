#include "pf_anglewidget.h"

#include "pf_angleknob.h"
#include "pf_deletionwatch.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Hundredths of a degree, halves away from zero.
float RoundedDegrees(float radians)
{
    return static_cast<float>(std::round(static_cast<double>(radians) * 180.0 / kPi * 100.0) / 100.0);
}

// Whether `text` is one number, nothing after it, of the value `degrees`.
bool TypedTextReadsAs(const char* text, float degrees)
{
    if (!text || !*text)
        return false;
    const char* end = nullptr;
    const float value = PF_NumberText::ParseFloat(text, &end);
    return end && *end == '\0' && value == degrees;
}

}  // namespace

PF_AngleWidget::PF_AngleWidget(int messageId, bool horizontal, unsigned int, bool)
    : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false), fHorizontal(horizontal), fMessageId(messageId)
{
    auto* layout = new PF_LayoutView(horizontal ? 0 : 1, 0, PF_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
    fKnob = new PF_AngleKnob();
    fKnob->fGuides = true;
    layout->AddChildWithOptions(fKnob, ALIGN_CENTER, 0);
    fField = new PF_TextControl(2 * fKnob->Width(), "0.00", kFieldMessage, PF_TextControl::FIELD_UFLOAT,
                                FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChildWithOptions(fField, ALIGN_CENTER, 0);
    fField->SetWheelInc(5);
    fField->SetConstantMessages(true);
    AddChild(layout);
}

const char* PF_AngleWidget::ClassName() const { return "PF_AngleWidget"; }

bool PF_AngleWidget::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_AngleWidget") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

bool PF_AngleWidget::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_AngleWidget::ValueForKey(const char* key)
{
    return IsValueKey(key) ? fKnob->ValueForKey(key) : nullptr;
}

PF_Message* PF_AngleWidget::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? fKnob->PreviousValueForKey(key) : nullptr;
}

float PF_AngleWidget::Value() const { return fKnob->WrappedValue(); }

void PF_AngleWidget::SetValue(float radians, bool redraw, bool notify)
{
    SetAngle(radians, redraw, notify, nullptr);
}

// `typed` is the field's text when the field made the change. The field is
// rewritten as the user types, so that 450 becomes 90, but not where the text
// already reads as the angle shown: "12." must stay for "12.5" to be typed.
void PF_AngleWidget::SetAngle(float radians, bool redraw, bool notify, const char* typed)
{
    const bool announced = WillChangeValue(notify);
    const float angle = fMultiTurn ? radians : PF_AngleKnob::WrapAngle(radians);
    fKnob->SetValue(angle, redraw, true);
    const float degrees = RoundedDegrees(fKnob->Value());
    if (!TypedTextReadsAs(typed, degrees))
        fField->SetValue(degrees, redraw, notify);
    DidChangeValue(announced);
}

void PF_AngleWidget::HandleMessage(PF_Message* message)
{
    if (!message || (message->fWhat != kFieldMessage && message->fWhat != kKnobMessage)) {
        PF_BaseWidget::HandleMessage(message);
        return;
    }
    float angle = fKnob->WrappedValue();
    PF_String typed;
    const bool fromField = message->fWhat == kFieldMessage;
    if (fromField) {
        // Typed text is read in the C locale, as the field writes it.
        typed = fField->Value();
        float degrees = PF_NumberText::ParseFloat(typed.Buffer(), nullptr);
        // Too many digits read as infinity, which the limit keeps to a million.
        if (std::isnan(degrees))
            degrees = 0;
        degrees = std::clamp(degrees, -PF_TextControl::kValueLimit, PF_TextControl::kValueLimit);
        angle = static_cast<float>(static_cast<double>(degrees) * kPi / 180.0);
    }
    const PF_DeletionWatch self(this);  // an observer of the angle may rebuild the panel
    SetAngle(angle, true, true, fromField ? typed.Buffer() : nullptr);
    if (!self.Gone())
        SendOwnMessage(fMessageId);
}

PF_BaseWidget* PF_AngleWidget::Clone()
{
    auto* clone = new PF_AngleWidget(fMessageId, fHorizontal);
    *clone = *this;
    return clone;
}

// The knob and field are cloned rather than built afresh, so that a copy of a
// disabled widget is disabled all through.
PF_AngleWidget& PF_AngleWidget::operator=(const PF_AngleWidget& other)
{
    if (&other == this)
        return *this;
    const bool announced = WillChangeValue(true);
    PF_BaseWidget::operator=(other);
    CloneChildrenFrom(other);
    fMultiTurn = other.fMultiTurn;
    fHorizontal = other.fHorizontal;
    fMessageId = other.fMessageId;
    const std::vector<PF_View*>& parts = Children().front()->Children();
    fKnob = static_cast<PF_AngleKnob*>(parts[0]);
    fField = static_cast<PF_TextControl*>(parts[1]);
    DidChangeValue(announced);
    return *this;
}

void PF_AngleWidget::SetValueChanged(bool changed)
{
    fKnob->SetValueChanged(changed);
    fField->SetValueChanged(changed);
}

bool PF_AngleWidget::HasValueChanged()
{
    return fKnob->HasValueChanged() || fField->HasValueChanged();
}

void PF_AngleWidget::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(PF_AngleKnob::NumberFromObject(value), redraw, notify);
}
