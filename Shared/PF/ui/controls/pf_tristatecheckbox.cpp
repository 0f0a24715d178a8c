#include "pf_tristatecheckbox.h"

#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <algorithm>
#include <cstring>

PF_TriStateCheckbox::PF_TriStateCheckbox(const char* label, int messageId, unsigned int followFlags,
                                         const char* toolTip)
    : PF_BaseWidget(followFlags, true),
      fLabel(label),
      fMessageId(messageId),
      fBoxSize(PF_CheckBox::BoxSizeForHeight(StandardHeight()))
{
    const int labelWidth = Font() ? Font()->StringWidth(fLabel, false) : 0;
    SetShape(labelWidth + fBoxSize + 8, StandardHeight());
    if (toolTip)
        SetToolTip(toolTip);
}

PF_TriStateCheckbox::~PF_TriStateCheckbox() = default;

const char* PF_TriStateCheckbox::ClassName() const { return "PF_TriStateCheckbox"; }

bool PF_TriStateCheckbox::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_TriStateCheckbox") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_TriStateCheckbox::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_TriStateCheckbox::ValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fValue) : nullptr;
}

PF_Message* PF_TriStateCheckbox::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousValue) : nullptr;
}

PF_BaseWidget* PF_TriStateCheckbox::Clone()
{
    auto* clone = new PF_TriStateCheckbox(fLabel, fMessageId, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fValue = clone->fPreviousValue = fValue;
    clone->fBoxSize = fBoxSize;
    return clone;
}

void PF_TriStateCheckbox::SetValue(int value, bool redraw, bool notify)
{
    fPreviousValue = fValue;
    const bool announced = WillChangeValue(notify);
    fValue = std::clamp(value, 0, 2);
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_TriStateCheckbox::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    SetValue(IntFromObject(value), redraw, notify);
}

void PF_TriStateCheckbox::OnMouseDown(PF_Point, int, unsigned int, PF_Message*) { PressBegan(fPressed); }

void PF_TriStateCheckbox::OnMouseMove(PF_Point where, unsigned int, PF_Message*) { PressMoved(fPressed, where); }

void PF_TriStateCheckbox::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (!PressEnded(fPressed, where))
        return;
    const PF_DeletionWatch self(this);  // an observer of the value may rebuild the panel
    SetValue(fValue == 2 ? 0 : 2, true, true);
    if (self.Gone())
        return;
    SetValueChanged(true);
    SendMessage(fMessageId);
}

void PF_TriStateCheckbox::RedrawMe(PF_Graphics* graphics)
{
    const PF_Rect box = PF_CheckBox::BoxRect(fBoxSize, Height());
    PF_CheckBox::DrawSquareBox(graphics, box, fPressed && IsMouseButtonHeld(), IsEnabled());
    if (fValue == 2) {
        PF_CheckBox::DrawTick(graphics, box, fBoxSize, PF_ColorOps::HighlightColor, IsEnabled());
    } else if (fValue == 1) {
        rgb_color dash = PF_ColorOps::HighlightColor;
        if (!IsEnabled())
            dash.a = 128;
        graphics->SetColor(dash);
        // The pixels a two-pixel pen covers from (left + 3, y) to (right - 3, y),
        // filled rather than stroked: a plain line stores its colour as it is, so
        // a half transparent dash would show at full strength, not dimmed.
        const int y = box.top + (box.bottom - box.top + 1) / 2;
        graphics->FillRect(PF_Rect(box.left + 2, y - 1, box.right - 3, y));
    }
    PF_CheckBox::DrawLabel(graphics, fLabel, fBoxSize, Height(), IsEnabled());
}
