/*
 * Keeps a caption and the one before it, hands out both as messages under the value key, and draws
 * the current one over a plain fill. TakeObjectValueFrom replaces the caption between the base
 * widget's change notices. The constructor measures the first caption for the shape, and later
 * captions do not resize it.
 */
#include "pf_placard.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"

#include <cstring>

PF_Placard::PF_Placard(const char* text, PF_textAlignment alignment, unsigned int followFlags,
                       const PF_PlacardColors* colors, PF_Font* font)
    : PF_BaseWidget(followFlags, false),
      fText(text),
      fPreviousText(fText),
      fAlignment(alignment),
      fColors(colors ? *colors
                     : PF_PlacardColors {PF_ColorOps::TabGradient1, PF_ColorOps::TabGradient2, PF_ColorOps::Text})
{
    SetFont(font ? font : PF_App::gBoldLargeFont);
    // Measured after SetFont, since the width depends on the font: a caption 100 wide gives a
    // shape 112 wide, no font gives 12.
    const int textWidth = Font() ? Font()->StringWidth(fText, false) : 0;
    SetShape(textWidth + 4 + 8, StandardHeight() + 8);
}

PF_Placard::~PF_Placard() = default;

const char* PF_Placard::ClassName() const { return "PF_Placard"; }

bool PF_Placard::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Placard") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

bool PF_Placard::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_Placard::ValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fText.Buffer()) : nullptr;
}

PF_Message* PF_Placard::PreviousValueForKey(const char* key)
{
    return IsValueKey(key) ? ValueMessage(fPreviousText.Buffer()) : nullptr;
}

PF_BaseWidget* PF_Placard::Clone()
{
    // The clone's previous value starts as the current caption; the original's earlier text is not
    // carried over.
    auto* clone = new PF_Placard(fText, fAlignment, FollowFlags(), &fColors, Font());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    clone->fFlag = fFlag;
    return clone;
}

void PF_Placard::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    // Unlike the other controls, a message gives no caption: only texts and numbers do.
    PF_String text;
    // Null or any other kind of object leaves the text empty, which clears the caption.
    if (value && (value->IsSubClassOf("PF_String") || value->IsSubClassOf("PF_Number")))
        text = TextFromObject(value);
    // Saved before the overwrite; setting the same caption twice makes both values equal.
    fPreviousText = fText;
    const bool announced = WillChangeValue(notify);
    fText = text;
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

void PF_Placard::RedrawMe(PF_Graphics* graphics)
{
    graphics->SetColor(PF_ColorOps::WidgetFill);
    const PF_Rect all = Bounds();
    graphics->FillRect(all);
    graphics->SetColor(PF_ColorOps::Text);
    if (graphics->fFont)
        graphics->DrawString(fText, PF_Rect(all.left + 8, all.top + 8, all.right - 8, all.bottom - 8), fAlignment,
                             TEXT_CENTER);
}
