#include "pf_shortbutton.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <cstring>

PF_ShortButton::PF_ShortButton(const char* label, int messageId, int, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true), fLabel(label), fMessageId(messageId)
{
    SetFont(PF_App::gBoldFont);
    const int height = StandardHeight();
    SetShape(height + (Font() ? Font()->StringWidth(fLabel, false) : 0), height);
}

PF_ShortButton::~PF_ShortButton() = default;

const char* PF_ShortButton::ClassName() const { return "PF_ShortButton"; }

bool PF_ShortButton::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_ShortButton") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_ShortButton::Clone()
{
    auto* clone = new PF_ShortButton(fLabel, fMessageId, 0, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    return clone;
}

void PF_ShortButton::OnMouseDown(PF_Point, int, unsigned int, PF_Message*) { PressBegan(fPressed); }

void PF_ShortButton::OnMouseMove(PF_Point where, unsigned int, PF_Message*) { PressMoved(fPressed, where); }

void PF_ShortButton::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    fPressed = false;
    RedrawWidget();  // also on a button disabled while it was held
    if (IsEnabled() && IsInside(where))
        SendMessage(fMessageId);
}

void PF_ShortButton::RedrawMe(PF_Graphics* graphics)
{
    const int radius = FontScaled(2 * gWidgetRoundness + 1);
    graphics->SetSmoothing(true);
    PF_Rect rect = Bounds();
    const bool down = IsMouseButtonHeld() && fPressed;
    const rgb_color top = down ? PF_ColorOps::ButtonDownBackground : PF_ColorOps::ButtonGradient1;
    const rgb_color bottom = down ? PF_ColorOps::ButtonDownBackground : PF_ColorOps::ButtonGradient2;
    graphics->RoundedGradientFill(rect, radius, true, top, bottom);
    if (IsEnabled()) {
        graphics->SetColor(down ? PF_ColorOps::HighlightColor : PF_ColorOps::WidgetOutline);
        graphics->FrameRoundedRect(rect, radius);
    }
    if (down)
        rect.Set(rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1);
    graphics->SetColor(IsEnabled() ? PF_ColorOps::Text : PF_ColorOps::DisabledText);
    if (graphics->fFont)
        graphics->DrawString(fLabel, PF_Rect(rect.left, rect.top - 1, rect.right, rect.bottom - 1), TEXT_CENTER,
                             TEXT_CENTER);
}
