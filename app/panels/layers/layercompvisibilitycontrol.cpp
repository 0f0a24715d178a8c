/*
 * Shows a comp's visibility state as one of three icons on a rounded swatch, and turns clicks into
 * messages. TakeObjectValueFrom picks the icon and notes the row, and RedrawMe draws from both. A
 * click changes no state here; the icon changes only when a new value arrives.
 */
#include "layercompvisibilitycontrol.h"

#include "layercellcolors.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_image.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_table.h"

#include <cstring>

_LayerCompVisibilityControl::_LayerCompVisibilityControl(const PF_image* blank, const PF_image* semiVisible,
                                                         const PF_image* visible, PF_Table* table)
    : PF_StaticPicture(blank, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr),
      fVisibleIcon(visible),
      fSemiVisibleIcon(semiVisible),
      fBlankIcon(blank),
      fTable(table)
{
    _UpdateShape();
}

const char* _LayerCompVisibilityControl::ClassName() const
{
    return "_LayerCompVisibilityControl";
}

bool _LayerCompVisibilityControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "_LayerCompVisibilityControl") == 0) || PF_StaticPicture::IsSubClassOf(name);
}

PF_BaseWidget* _LayerCompVisibilityControl::Clone()
{
    // The clone shares the icons and the table by pointer. The qualified assignment copies only
    // the PF_BaseWidget part, and fRow is not carried over.
    auto* clone = new _LayerCompVisibilityControl(fBlankIcon, fSemiVisibleIcon, fVisibleIcon, fTable);
    clone->PF_BaseWidget::operator=(*this);
    clone->fState = fState;
    clone->SetShape(Width(), Height());
    return clone;
}

void _LayerCompVisibilityControl::OnMouseDown(PF_Point, int, unsigned int modifiers, PF_Message*)
{
    SendMessage((modifiers & PF_ModifierKeys::kOption) ? kExposeMessage : kToggleMessage);
}

void _LayerCompVisibilityControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (!value || !value->IsSubClassOf("PF_Message"))
        return;
    auto* message = static_cast<PF_Message*>(value);
    if (!message->HasKey("VisibilityState"))
        return;
    const int state = message->GetInt("VisibilityState");
    // State 1 means some layers are visible, so one visible layer out of three gives the
    // semi-visible icon. Anything but 1 or 2 falls back to blank.
    const PF_image* image = state == 2 ? fVisibleIcon : (state == 1 ? fSemiVisibleIcon : fBlankIcon);
    PF_Message picture;
    picture.SetPtr(ImageKey.Buffer(), const_cast<PF_image*>(image));
    SetValue(&picture, redraw, notify);
    fState = state;
    // A value without this key leaves the earlier row in place.
    if (message->HasKey("CompUUID"))
        fRow = static_cast<PF_Object*>(message->GetPtr("CompUUID"));
}

void _LayerCompVisibilityControl::_UpdateShape()
{
    // A 16 pixel wide icon makes the control 26 wide, leaving room for the swatch's edges.
    if (const PF_image* image = ShownImage())
        SetShapeEventless(image->fWidth + 10, image->fHeight);
}

void _LayerCompVisibilityControl::RedrawMe(PF_Graphics* graphics)
{
    const PF_image* image = ShownImage();
    if (!image || !graphics)
        return;
    const PF_Rect picture = GetPictRect(image);
    // One pixel wider than the icon on either side: left 20 and width 16 give 19 to 37.
    const PF_Rect swatch{picture.left - 1, picture.top, picture.left + image->fWidth + 1, picture.bottom};
    const rgb_color fill = fRow ? LayerCellColors::RowColor(fTable, fRow) : PF_ColorOps::TabBackground;
    const int radius = LayerCellColors::CornerRadius();
    graphics->SetColor(fill);
    graphics->FillRoundedRect(swatch, radius);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->FrameRoundedRect(swatch, radius);
    // The icon goes last, or the fill would cover it.
    graphics->BlitAlpha(image, static_cast<float>(picture.left), static_cast<float>(picture.top), false);
}
