/*
 * Draws a layer's label colour as a small swatch and turns a click on it into a message. A cell
 * value stores the layer through TakeObjectValueFrom, and both the drawing and the click read that
 * pointer. OnMouseDown records whether the press landed inside, and OnMouseUp sends the message
 * when the release does too.
 */
#include "labelcontrol.h"

#include "layercellcolors.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "zavolayer.h"

#include <cstring>

namespace {

bool Inside(const PF_View& view, PF_Point where)
{
    // Both edges count: at a width of 12, x = 12 is still inside.
    return where.x >= 0 && where.y >= 0 && where.x <= view.Width() && where.y <= view.Height();
}

}  // namespace

LabelControl::LabelControl(PF_Table* table, int message)
    : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true), fTable(table), fMessage(message)
{
    SetShape(12, 12);
}

const char* LabelControl::ClassName() const
{
    return "LabelControl";
}

bool LabelControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "LabelControl") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* LabelControl::Clone()
{
    auto* clone = new LabelControl(fTable, fMessage);
    // The base assignment carries over the widget state; fPressed is not copied, so a clone starts
    // unpressed.
    clone->PF_BaseWidget::operator=(*this);
    clone->fLayer = fLayer;
    clone->SetShape(Width(), Height());
    return clone;
}

void LabelControl::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    fPressed = Inside(*this, where);
    PF_View::OnMouseDown(where, button, modifiers, details);
}

void LabelControl::OnMouseUp(PF_Point where, int, unsigned int, PF_Message*)
{
    if (!fPressed)
        return;
    fPressed = false;
    if (!IsEnabled() || !Inside(*this, where))
        return;
    // ViewToWnd converts a rectangle in place, so the point travels as one of zero size.
    PF_Rect inWindow(where.x, where.y, where.x, where.y);
    ViewToWnd(inWindow);
    PF_Message message(fMessage);
    message.Set("mouse", PF_Point(inWindow.left, inWindow.top));
    message.SetPtr("layer", fLayer);
    SendMessage(&message);
}

void LabelControl::TakeObjectValueFrom(PF_Object* value, bool, bool)
{
    if (!value || !value->IsSubClassOf("PF_Message"))
        return;
    auto* message = static_cast<PF_Message*>(value);
    // A message without the key leaves the earlier layer in place.
    if (message->HasKey("layer"))
        fLayer = static_cast<ZavoLayer*>(message->GetPtr("layer"));
}

void LabelControl::RedrawMe(PF_Graphics* graphics)
{
    if (!graphics)
        return;
    const PF_Rect swatch(0, 0, Width(), Height());
    rgb_color fill = PF_ColorOps::Clear;
    if (fLayer) {
        const rgb_color label = LayerCellColors::Label(fLayer->LabelColor());
        const rgb_color row = LayerCellColors::RowColor(fTable, fLayer);
        // A black label takes the row's colour, so just the outline shows.
        fill = label.r == 0 && label.g == 0 && label.b == 0 ? row : LayerCellColors::Mixed(label, row);
    }
    const int radius = LayerCellColors::CornerRadius();
    graphics->SetColor(fill);
    graphics->FillRoundedRect(swatch, radius);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->FrameRoundedRect(swatch, radius);
}
