/*
 * Draws a labelled round button and turns a parent's other buttons off when one goes on. A click
 * runs from PressBegan through PressEnded to SetValue, which orders the siblings off between
 * WillChangeValue and DidChangeValue. Such an order arrives in HandleMessage and ends in
 * SetValue(false), which orders nobody else, so the round can't loop. Observers and messages may
 * delete the button, so a PF_DeletionWatch guards the members used after them.
 */
#include "pf_radiobutton.h"

#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_messageids.h"

#include <algorithm>
#include <cstring>
#include <vector>

PF_RadioButton::PF_RadioButton(const char* label, int messageId, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true),
      fLabel(label),
      fMessageId(messageId),
      fBoxSize(PF_CheckBox::BoxSizeForHeight(StandardHeight()))
{
    // Without a font the label counts as 0 wide. A label 50 wide beside a box of 14 gives 50 + 14
    // + 8 = 72.
    const int labelWidth = Font() ? Font()->StringWidth(fLabel, false) : 0;
    SetShape(labelWidth + fBoxSize + 8, StandardHeight());
}

PF_RadioButton::~PF_RadioButton() = default;

const char* PF_RadioButton::ClassName() const { return "PF_RadioButton"; }

bool PF_RadioButton::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_RadioButton") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_RadioButton::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_RadioButton::ValueForKey(const char* key) { return IsValueKey(key) ? ValueMessage(fValue) : nullptr; }

PF_Message* PF_RadioButton::PreviousValueForKey(const char* key)
{
    // No earlier value is stored: with two states, the one before a change is the opposite of
    // fValue.
    return IsValueKey(key) ? ValueMessage(!fValue) : nullptr;
}

void PF_RadioButton::HandleMessage(PF_Message* message)
{
    if (message->fWhat == PF_MessageId::kRadioSiblingOff)
        SetValue(false, true, true);
    else
        PF_BaseWidget::HandleMessage(message);
}

PF_BaseWidget* PF_RadioButton::Clone()
{
    // The state goes straight into fValue, past SetValue, so cloning a button that is on turns no
    // sibling off and tells no observer. fPressed stays false in the clone.
    auto* clone = new PF_RadioButton(fLabel, fMessageId, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fValue = fValue;
    clone->fBoxSize = fBoxSize;
    return clone;
}

void PF_RadioButton::SetValue(bool value, bool redraw, bool notify)
{
    const bool announced = WillChangeValue(notify);
    fValue = value;
    if (redraw)
        RedrawWidget();
    // Made before the siblings' observers run: they may delete this button, and DidChangeValue
    // would then work on a dead object.
    const PF_DeletionWatch self(this);
    if (value)
        TurnSiblingsOff(self);
    if (!self.Gone())
        DidChangeValue(announced);
}

void PF_RadioButton::TurnSiblingsOff(const PF_DeletionWatch& self)
{
    if (!Parent())
        return;
    // The order goes to each sibling itself: through SendMessage a sibling
    // with a message target would pass it on and stay on. A sibling's
    // observers may change the group: a sibling taken out meanwhile is left
    // alone, and the round ends once this button has gone or left the group.
    PF_View* parent = Parent();
    // A copy, since an observer that adds or removes a child could change the parent's own list
    // under the loop.
    const std::vector<PF_View*> siblings = parent->Children();
    for (PF_View* sibling : siblings) {
        if (self.Gone() || Parent() != parent)
            return;
        const std::vector<PF_View*>& now = parent->Children();
        // The search compares pointers only and must come before IsSubClassOf, which would read a
        // sibling that may have been deleted.
        if (sibling == this || std::find(now.begin(), now.end(), sibling) == now.end() ||
            !sibling->IsSubClassOf("PF_RadioButton"))
            continue;
        static_cast<PF_RadioButton*>(sibling)->DeliverInternalCode(PF_MessageId::kRadioSiblingOff);
    }
}

void PF_RadioButton::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(BoolFromObject(value), redraw, notify);
}

void PF_RadioButton::OnMouseDown(PF_Point, int, unsigned int, PF_Message*) { PressBegan(fPressed); }

void PF_RadioButton::OnMouseMove(PF_Point where, unsigned int, PF_Message*) { PressMoved(fPressed, where); }

void PF_RadioButton::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (!PressEnded(fPressed, where))
        return;
    const PF_DeletionWatch self(this);
    SetValue(true, true, true);
    if (self.Gone())
        return;
    SetValueChanged(true);
    // Past the button's own HandleMessage: an id a script chose equal to the
    // order that turns a sibling off must not turn this button off again.
    SendOwnMessage(fMessageId);
}

void PF_RadioButton::RedrawMe(PF_Graphics* graphics)
{
    const PF_Rect box = PF_CheckBox::BoxRect(fBoxSize, Height());
    const bool shownPressed = fPressed && IsMouseButtonHeld();
    graphics->SetSmoothing(true);
    graphics->SetColor(PF_ColorOps::WidgetFill);
    graphics->FillOval(box);
    // Two offset rings give the circle its light and its shaded side.
    const PF_Rect ring(box.left, box.top, box.right - 2, box.bottom - 2);
    // Both rings are 2 smaller than the box and the second is shifted by 2: for a box from 0 to 14
    // they span 0 to 12 and 2 to 14. Exchanging the two colours makes the circle look pressed in.
    graphics->SetColor(shownPressed ? PF_ColorOps::WidgetHighlight : PF_ColorOps::WidgetShadow);
    graphics->FrameOval(ring);
    graphics->SetColor(shownPressed ? PF_ColorOps::WidgetShadow : PF_ColorOps::WidgetHighlight);
    graphics->FrameOval(PF_Rect(ring.left + 2, ring.top + 2, ring.right + 2, ring.bottom + 2));
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    if (IsEnabled())
        graphics->FrameOval(box);
    if (fValue) {
        rgb_color dot = PF_ColorOps::HighlightColor;
        if (!IsEnabled())
            dot.a = 128;
        graphics->SetColor(dot);
        graphics->FillOval(PF_Rect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3));
    }
    graphics->SetSmoothing(false);
    PF_CheckBox::DrawLabel(graphics, fLabel, fBoxSize, Height(), IsEnabled());
}
