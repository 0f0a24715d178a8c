/*
 * Shows an icon in the table row of the document's selected layer and a blank picture in the
 * others, and turns a full click on the icon into a command message. TakeObjectValueFrom receives
 * the row's layer, remembers it and picks the image. OnMouseDown then accepts a press only while
 * the icon is the image shown, and OnMouseUp sends the message if the release also lands inside.
 */
#include "quicksettingscontrol.h"

#include "pf_message.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <cstring>

namespace {

// The far edges count as inside: a view 16 wide accepts x from 0 to 16.
bool Inside(const PF_View& view, PF_Point where)
{
    return where.x >= 0 && where.y >= 0 && where.x <= view.Width() && where.y <= view.Height();
}

}  // namespace

QuickSettingsControl::QuickSettingsControl(const PF_image* icon, const PF_image* blank, PF_Table* table)
    : PF_StaticPicture(icon, nullptr, 0, nullptr), fIcon(icon), fBlankImage(blank), fTable(table)
{
}

const char* QuickSettingsControl::ClassName() const
{
    return "QuickSettingsControl";
}

bool QuickSettingsControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "QuickSettingsControl") == 0) || PF_StaticPicture::IsSubClassOf(name);
}

PF_BaseWidget* QuickSettingsControl::Clone()
{
    auto* clone = new QuickSettingsControl(fIcon, fBlankImage, fTable);
    // This assigns the base widget's part only; the clone has no layer until it is given a value.
    clone->PF_BaseWidget::operator=(*this);
    clone->SetShape(Width(), Height());
    return clone;
}

void QuickSettingsControl::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    fPressed = ShownImage() == fIcon && Inside(*this, where);
    PF_View::OnMouseDown(where, button, modifiers, details);
}

void QuickSettingsControl::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (!fPressed)
        return;
    // Cleared before the other checks, so that a release outside also ends the press and no later
    // release can reuse it.
    fPressed = false;
    if (!IsEnabled() || !Inside(*this, where) || !fLayer)
        return;
    PF_Rect inWindow(where.x, where.y, where.x, where.y);
    ViewToWnd(inWindow);
    PF_Message message(LayerCommand::kQuickSettingsForLayer);
    message.Set("mouse", PF_Point(inWindow.left, inWindow.top));
    message.SetPtr("layer", fLayer);
    SendMessage(&message);
}

void QuickSettingsControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (!value || !value->IsSubClassOf("PF_Message"))
        return;
    auto* layer = static_cast<ZavoLayer*>(static_cast<PF_Message*>(value)->GetPtr("layer"));
    fLayer = layer;
    const bool current = layer && layer->Doc() && layer->Doc()->SelLayer() == layer;
    PF_Message picture;
    picture.SetPtr(ImageKey.Buffer(), const_cast<PF_image*>(current ? fIcon : fBlankImage));
    SetValue(&picture, redraw, notify);
}
