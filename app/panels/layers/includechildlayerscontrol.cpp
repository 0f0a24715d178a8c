/*
 * A table cell picture that shows one of three icons for a layer's child rule and asks for a menu
 * when clicked. The rule and the row arrive together in a value message; a press and its release
 * then send out a menu message carrying that row, and a later value message changes the icon.
 */
#include "includechildlayerscontrol.h"

#include "pf_image.h"
#include "pf_message.h"

#include <cstring>

_IncludeChildLayersControl::_IncludeChildLayersControl(const PF_image* none, const PF_image* switchChildren,
                                                       const PF_image* groupChildren, PF_Table* table)
    : PF_StaticPicture(none, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr),
      fSwitchTypeIcon(switchChildren),
      fGroupTypeIcon(groupChildren),
      fNoneIcon(none),
      fTable(table)
{
    _UpdateShape();
}

const char* _IncludeChildLayersControl::ClassName() const
{
    return "_IncludeChildLayersControl";
}

bool _IncludeChildLayersControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "_IncludeChildLayersControl") == 0) || PF_StaticPicture::IsSubClassOf(name);
}

PF_BaseWidget* _IncludeChildLayersControl::Clone()
{
    auto* clone = new _IncludeChildLayersControl(fNoneIcon, fSwitchTypeIcon, fGroupTypeIcon, fTable);
    // The base assignment cannot copy this class's own fields, so the rule is copied by hand. The
    // row is not; the clone gets it from a value message with "CompUUID".
    clone->PF_BaseWidget::operator=(*this);
    clone->fValue = fValue;
    clone->SetShape(Width(), Height());
    return clone;
}

void _IncludeChildLayersControl::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // Both edges count: at width 26, x from 0 to 26 is inside. A press outside clears the flag.
    fPressed = where.x >= 0 && where.y >= 0 && where.x <= Width() && where.y <= Height();
    PF_View::OnMouseDown(where, button, modifiers, details);
}

// The menu opens where the button went up, in window coordinates.
void _IncludeChildLayersControl::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    // Only the press is tested for position, so a release dragged off the icon still opens the
    // menu.
    if (!fPressed)
        return;
    fPressed = false;
    PF_Rect inWindow(where.x, where.y, where.x, where.y);
    ViewToWnd(inWindow);
    PF_Message message(kChildrenMenuMessage);
    message.Set("mouse", PF_Point(inWindow.left, inWindow.top));
    message.SetPtr("CompUUID", fRow);
    SendMessage(&message);
}

void _IncludeChildLayersControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (!value || !value->IsSubClassOf("PF_Message"))
        return;
    auto* message = static_cast<PF_Message*>(value);
    if (!message->HasKey("IncludeChildrenVal"))
        return;
    const int rule = message->GetInt("IncludeChildrenVal");
    // Any rule but 1 or 2 shows the none icon, yet fValue keeps the number as it came.
    const PF_image* image = rule == 1 ? fSwitchTypeIcon : (rule == 2 ? fGroupTypeIcon : fNoneIcon);
    PF_Message picture;
    picture.SetPtr(ImageKey.Buffer(), const_cast<PF_image*>(image));
    SetValue(&picture, redraw, notify);
    fValue = rule;
    // Without a row in the message, the earlier one stays.
    if (message->HasKey("CompUUID"))
        fRow = static_cast<PF_Object*>(message->GetPtr("CompUUID"));
}

void _IncludeChildLayersControl::_UpdateShape()
{
    // A 16-wide icon gives a 26-wide control.
    if (const PF_image* image = ShownImage())
        SetShapeEventless(image->fWidth + 10, image->fHeight);
}
