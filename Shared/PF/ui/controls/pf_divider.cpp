/*
 * Draws a one-pixel line along a strip created 2 pixels thick, vertical or horizontal as chosen at
 * construction, and pulls the line in from both ends once the strip is long enough.
 */
#include "pf_divider.h"

#include "pf_colorops.h"
#include "pf_graphics.h"

#include <cstring>

namespace {

// Dividers of 19 pixels and more leave this much free at each end.
constexpr int kEndInset = 8;
constexpr int kInsetFromLength = 19;

}  // namespace

PF_Divider::PF_Divider(bool vertical, unsigned int) : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true), fVertical(vertical)
{
    const int length = StandardHeight();
    if (vertical)
        SetShape(2, length);
    else
        SetShape(length, 2);
}

PF_Divider::~PF_Divider() = default;

const char* PF_Divider::ClassName() const { return "PF_Divider"; }

bool PF_Divider::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Divider") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_Divider::Clone()
{
    auto* clone = new PF_Divider(fVertical, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    return clone;
}

void PF_Divider::RedrawMe(PF_Graphics* graphics)
{
    const int w = Width(), h = Height();
    graphics->SetPenWidth(1);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    if (fVertical) {
        // At height 19 the line runs from 8 to 10; at 18 there is no inset and it runs from 0 to
        // 17.
        const int inset = h >= kInsetFromLength ? kEndInset : 0;
        // A width of 2 gives x = 0, the first of the two columns.
        const float x = static_cast<float>(w / 2 - 1);
        graphics->DrawLine(x, static_cast<float>(inset), x, static_cast<float>(h - 1 - inset));
    } else {
        const int inset = w >= kInsetFromLength ? kEndInset : 0;
        const float y = static_cast<float>(h / 2 - 1);
        graphics->DrawLine(static_cast<float>(inset), y, static_cast<float>(w - 1 - inset), y);
    }
}
