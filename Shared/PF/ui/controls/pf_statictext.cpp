#include "pf_statictext.h"

#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <algorithm>
#include <cstring>

PF_StaticText::PF_StaticText(const char* text, PF_textAlignment alignment, unsigned int followFlags, PF_Font* font)
    : PF_BaseWidget(followFlags, false), fText(text), fAlignment(alignment)
{
    if (font)
        SetFont(font);
    const int width = (Font() ? Font()->StringWidth(fText, false) : 0) + 4;
    int height = StandardHeight();
    if (font)
        height = std::max(height, font->LineToLineHeight() + 8);
    SetShape(width, height);
}

PF_StaticText::~PF_StaticText() = default;

void PF_StaticText::SetText(const char* text)
{
    fText = text;
    SetShapeForced((Font() ? Font()->StringWidth(fText, false) : 0) + 4, Height());
}

const char* PF_StaticText::ClassName() const { return "PF_StaticText"; }

bool PF_StaticText::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_StaticText") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_StaticText::Clone()
{
    auto* clone = new PF_StaticText(fText, fAlignment, FollowFlags(), Font());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    return clone;
}

void PF_StaticText::RedrawMe(PF_Graphics* graphics)
{
    graphics->SetColor(PF_ColorOps::Text);
    if (graphics->fFont)
        graphics->DrawString(fText, Bounds(), fAlignment, TEXT_CENTER);
}
