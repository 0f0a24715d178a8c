/*
 * Draws a triangle that turns with a boolean and flips that boolean when the mouse is released
 * inside it. Clicks and values taken from other objects both go through SetValue, which brackets
 * the change with WillChangeValue and DidChangeValue so that observers hear of it. RedrawMe picks
 * the triangle from the same field.
 */
#include "pf_disclosure.h"

#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_vector2.h"

#include <cstring>

PF_Disclosure::PF_Disclosure(unsigned int followFlags) : PF_BaseWidget(followFlags, true)
{
    SetShape(StandardHeight(), StandardHeight());
}

PF_Disclosure::~PF_Disclosure() = default;

const char* PF_Disclosure::ClassName() const { return "PF_Disclosure"; }

bool PF_Disclosure::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Disclosure") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_Disclosure::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_Disclosure::ValueForKey(const char* key) { return IsValueKey(key) ? ValueMessage(fValue) : nullptr; }

PF_Message* PF_Disclosure::PreviousValueForKey(const char* key)
{
    // The value has two states, so the earlier one is derived by negation and needs no field.
    return IsValueKey(key) ? ValueMessage(!fValue) : nullptr;
}

PF_BaseWidget* PF_Disclosure::Clone()
{
    auto* clone = new PF_Disclosure(FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    // Set as a field and not through SetValue, so copying the value announces nothing to
    // observers.
    clone->fValue = fValue;
    clone->fMessageId = fMessageId;
    return clone;
}

void PF_Disclosure::SetValue(bool expanded, bool redraw, bool notify)
{
    const bool announced = WillChangeValue(notify);
    fValue = expanded;
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_Disclosure::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(BoolFromObject(value), redraw, notify);
}

void PF_Disclosure::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (!IsEnabled())
        return;
    // A release outside cancels the click: the value stays and only a redraw follows.
    if (!IsInside(where)) {
        RedrawWidget();
        return;
    }
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    SetValue(!fValue, true, true);
    // The lines below use members again, so a widget deleted during SetValue must leave here.
    if (self.Gone())
        return;
    SetValueChanged(true);
    SendMessage(fMessageId);
}

void PF_Disclosure::RedrawMe(PF_Graphics* graphics)
{
    graphics->SetColor(PF_ColorOps::Text);
    const float half = static_cast<float>(Width()) * 0.5f;
    // At width and height 20, side is 9, h is 4 and both origins are 6: right gets the corners
    // (7,15), (15,10), (7,6) and down gets (15,7), (10,15), (6,7).
    const int side = static_cast<int>(half - 1);
    const int h = static_cast<int>(static_cast<float>(side) * 0.5f);
    const float x0 = static_cast<float>(static_cast<int>(half - static_cast<float>(h)));
    const float y0 = static_cast<float>(static_cast<int>(static_cast<float>(Height()) * 0.5f - static_cast<float>(h)));
    const float l = static_cast<float>(side), m = static_cast<float>(h);
    const PF_Vector2 right[] = {{x0 + 1, y0 + l}, {x0 + l, y0 + m}, {x0 + 1, y0}};
    const PF_Vector2 down[] = {{x0 + l, y0 + 1}, {x0 + m, y0 + l}, {x0, y0 + 1}};
    const PF_Vector2* corners = fValue ? down : right;
    graphics->SetSmoothing(true);
    graphics->BeginShape();
    for (int i = 0; i < 3; ++i) {
        PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % 3]};
        graphics->AddLine(edge, -1, -1);
    }
    graphics->EndShape();
    graphics->SetSmoothing(false);
}
