/*
 * Draws a picture for a layer's visibility over a swatch in its label colour, and reports presses
 * to the panel. TakeObjectValueFrom stores the layer and picks the image, RedrawMe reads the label
 * and row colours afresh at each drawing, and OnMouseDown sends the stored layer with the command.
 */
#include "visibilitycontrol.h"

#include "layercellcolors.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_image.h"
#include "pf_labellayercolor.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "zavocommands.h"
#include "zavolayer.h"

#include <cstring>

VisibilityControl::VisibilityControl(const PF_image* blank, const PF_image* visibleImage, PF_Table* table)
    : PF_StaticPicture(blank, nullptr, 0, nullptr), fVisibleImage(visibleImage), fHiddenImage(blank), fTable(table)
{
}

const char* VisibilityControl::ClassName() const
{
    return "VisibilityControl";
}

bool VisibilityControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "VisibilityControl") == 0) || PF_StaticPicture::IsSubClassOf(name);
}

PF_BaseWidget* VisibilityControl::Clone()
{
    // The constructor takes the blank image first, and that is the one kept as fHiddenImage.
    auto* clone = new VisibilityControl(fHiddenImage, fVisibleImage, fTable);
    clone->PF_BaseWidget::operator=(*this);
    clone->SetShape(Width(), Height());
    return clone;
}

// The command goes out on the press, without waiting for the release, and the base class handler
// is not called.
void VisibilityControl::OnMouseDown(PF_Point, int, unsigned int modifiers, PF_Message*)
{
    PF_Message message((modifiers & PF_ModifierKeys::kOption) ? LayerCommand::kVisibilitySoloClick : LayerCommand::kVisibilityClick);
    message.SetPtr("layer", fLayer);
    SendMessage(&message);
}

void VisibilityControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (!value || !value->IsSubClassOf("PF_Message"))
        return;
    auto* message = static_cast<PF_Message*>(value);
    // A message without a layer clears the stored one but leaves the picture as it was; RedrawMe
    // then fills the swatch with the tab background.
    if (!message->HasKey("layer")) {
        fLayer = nullptr;
        return;
    }
    auto* layer = static_cast<ZavoLayer*>(message->GetPtr("layer"));
    PF_Message picture;
    picture.SetPtr(ImageKey.Buffer(),
                   const_cast<PF_image*>(layer && layer->IsVisible() ? fVisibleImage : fHiddenImage));
    SetValue(&picture, redraw, notify);
    fLayer = layer;
}

void VisibilityControl::_UpdateShape()
{
    // The extra 10 of width leaves room for the swatch, which reaches past the image on both
    // sides.
    if (const PF_image* image = ShownImage())
        SetShapeEventless(image->fWidth + 10, image->fHeight);
}

void VisibilityControl::RedrawMe(PF_Graphics* graphics)
{
    const PF_image* image = ShownImage();
    if (!image || !graphics)
        return;
    const PF_Rect picture = GetPictRect(image);
    // With the picture at 5 and an image 16 wide, the swatch runs from 4 to 22.
    const PF_Rect swatch{picture.left - 1, picture.top, picture.left + image->fWidth + 1, picture.bottom};
    rgb_color fill = PF_ColorOps::TabBackground;
    if (fLayer) {
        // An unknown label reads as plain, which the eye shows on the
        // disabled background.
        const int index = fLayer->LabelColor();
        // Real labels run from 1 to kLabelCount - 1.
        const bool plain = index <= 0 || index >= PF_LabelLayerColor::kLabelCount;
        rgb_color label = plain ? PF_ColorOps::DisabledTextBackground : LayerCellColors::Label(index);
        // Opaque, whatever alpha the label colour came with.
        label.a = 255;
        const bool black = label.r == 0 && label.g == 0 && label.b == 0;
        // Black is used as it stands; other colours are blended with the colour of the layer's
        // row.
        fill = black ? label : LayerCellColors::Mixed(label, LayerCellColors::RowColor(fTable, fLayer));
    }
    const int radius = LayerCellColors::CornerRadius();
    graphics->SetColor(fill);
    graphics->FillRoundedRect(swatch, radius);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->FrameRoundedRect(swatch, radius);
    // Drawn last, since the swatch would cover it otherwise.
    graphics->BlitAlpha(image, static_cast<float>(picture.left), static_cast<float>(picture.top), false);
}
