#include "pf_box.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <algorithm>
#include <cstring>

namespace {

int CornerRadius()
{
    return PF_BaseWidget::FontScaled(PF_BaseWidget::gWidgetRoundness * 4 + 2);
}

}  // namespace

PF_Box::PF_Box(const char* title, unsigned int) : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false), fTitle(title)
{
    SetFont(PF_App::gBoldFont);
}

PF_Box::~PF_Box() = default;

const char* PF_Box::ClassName() const { return "PF_Box"; }

bool PF_Box::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Box") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_Box::Clone()
{
    auto* clone = new PF_Box(fTitle, FollowFlags());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->CloneChildrenFrom(*this);
    return clone;
}

int PF_Box::TitleFontHeight() const { return Font() ? Font()->FontHeight() : 0; }

int PF_Box::TitleWidth() const { return Font() ? Font()->StringWidth(fTitle, false) : 0; }

PF_Point PF_Box::PreferredSize()
{
    const int fh = TitleFontHeight();
    if (Children().size() != 1)
        return PF_Point(TitleWidth() + 16, fh + 16);
    const PF_Point child = Children().front()->PreferredSize();
    return PF_Point(std::max(child.x + 16, TitleWidth() + 32), child.y + fh + 16);
}

void PF_Box::DoLayout()
{
    if (Children().size() != 1) {
        PF_View::DoLayout();
        return;
    }
    PF_View* child = Children().front();
    child->DoLayout();
    const PF_Point childSize = child->PreferredSize();
    child->SetShape(childSize.x, childSize.y);
    const PF_Point own = PreferredSize();
    SetShape(own.x, own.y);
    child->MoveTo(8, TitleFontHeight() + 8);
    child->OnFrameChange();
}

void PF_Box::DoReLayout()
{
    if (Children().size() != 1) {
        PF_View::DoReLayout();
        return;
    }
    PF_View* child = Children().front();
    const int fh = TitleFontHeight();
    child->SetShape(Width() - 16, Height() - fh - 16);
    child->DoReLayout();
    child->MoveTo(8, fh + 8);
    child->OnFrameChange();
}

void PF_Box::RedrawMe(PF_Graphics* graphics)
{
    const int w = Width(), h = Height(), fh = TitleFontHeight(), r = CornerRadius();
    const PF_Rect frame(0, fh / 2, w - 1, h - 1);
    const int titleWidth = std::min(TitleWidth(), w - 16);
    const PF_Rect title(r + 6, 0, r + 8 + titleWidth, h - 1);
    graphics->SetSmoothing(true);
    graphics->RoundedGradientFill(frame, r, true, PF_ColorOps::BoxGradient1, PF_ColorOps::BoxGradient2);
    graphics->SetColor(PF_ColorOps::BoxOutline);
    if (fTitle.Length() == 0) {
        // Smoothed, a line on a pixel row is spread over it and the one beyond
        // the edge, which piles back onto it: the square outline is drawn plain.
        graphics->SetSmoothing(false);
        graphics->DrawLine(0, 0, w - 1, 0);
        graphics->DrawLine(0, h - 1, w - 1, h - 1);
        graphics->DrawLine(0, 0, 0, h - 1);
        graphics->DrawLine(w - 1, 0, w - 1, h - 1);
        return;
    }
    // The outline in three clipped pieces leaves a gap in its top edge for the title.
    const PF_Rect pieces[] = {
        {0, h / 2, w - 1, h - 1},
        {0, 0, title.left - 4, h / 2 - 1},
        {title.right + 4, 0, w - 1, h / 2 - 1},
    };
    for (const PF_Rect& piece : pieces) {
        graphics->SetClipRect(piece);
        graphics->FrameRoundedRect(frame, r);
    }
    const PF_Rect whole(0, 0, w - 1, h - 1);
    graphics->SetClipRect(title);
    graphics->SetColor(PF_ColorOps::Text);
    graphics->MoveTo(static_cast<float>(title.left), static_cast<float>(fh / 2));
    if (graphics->fFont)
        graphics->DrawString(fTitle, TEXT_RIGHT, TEXT_CENTER);
    graphics->SetClipRect(whole);
}
