/*
 * Builds the animated GIF options dialog and carries its values between four public fields and the
 * controls. UpdateData(false) shows the fields and UpdateData(true) reads them back. The colour
 * count travels as a menu item id, converted both ways by the two helpers below. With an owner
 * set, messages go to it and not to the dialog's own handling.
 */
#include "animgifpopup.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kColorChoices = 8;  // 2, 4 ... 256 colours

// The order matters: entry i must be the label for 2 << i colours, because the item ids and both
// conversions count on it.
constexpr const char* kColorItems[kColorChoices] = {
    "/Popups/AnimGIFPopup/2Colors=2 Colors",     "/Popups/AnimGIFPopup/4Colors=4 Colors",
    "/Popups/AnimGIFPopup/8Colors=8 Colors",     "/Popups/AnimGIFPopup/16Colors=16 Colors",
    "/Popups/AnimGIFPopup/32Colors=32 Colors",   "/Popups/AnimGIFPopup/64Colors=64 Colors",
    "/Popups/AnimGIFPopup/128Colors=128 Colors", "/Popups/AnimGIFPopup/256Colors=256 Colors",
};

// The item of a colour count; counts the menu does not offer show as 256.
int ItemForColors(int colors)
{
    // For 16 colours, 2 << 3 matches at i = 3 and the id is -1000 + 3 = -997. The loop stops
    // before the last choice, which is the fallback anyway.
    for (int i = 0; i < kColorChoices - 1; ++i)
        if (colors == 2 << i)
            return AnimGIFPopup::kTwoColorsItem + i;
    return AnimGIFPopup::kTwoColorsItem + kColorChoices - 1;
}

int ColorsForItem(int item)
{
    const int index = item - AnimGIFPopup::kTwoColorsItem;
    // The id -997 gives index 3 and 2 << 3 = 16. An id outside the menu's range gives 256, and the
    // test also keeps the shift count from being negative or too large.
    return index >= 0 && index < kColorChoices ? 2 << index : 256;
}

}  // namespace

AnimGIFPopup::AnimGIFPopup(PF_Layer* owner)
    : PF_Dialog(DialogText("/Popups/AnimGIFPopup/Title=Animated GIF Options"), nullptr), fOwnerLayer(owner)
{
    // The controls are only created here; the field values reach them with UpdateData(false).
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fColorsPopup = new PF_PopupMenu(128, true, kFollow, nullptr);
    auto* colors = new PF_Menu("Num Colors");
    for (int i = 0; i < kColorChoices; ++i)
        colors->AddItem(DialogText(kColorItems[i]), 0, kTwoColorsItem + i, 0, nullptr);
    fColorsPopup->SetMenu(colors);
    column->AddChild(fColorsPopup);
    fDitheringBox = new PF_CheckBox(DialogText("/Popups/AnimGIFPopup/Dithering=Dithering"), 0, kFollow);
    column->AddChild(fDitheringBox);
    fTransparencyBox = new PF_CheckBox(DialogText("/Popups/AnimGIFPopup/Transparency=Transparency"), 0, kFollow);
    column->AddChild(fTransparencyBox);
    fDifferencingBox =
        new PF_CheckBox(DialogText("/Popups/AnimGIFPopup/FrameDifferencing=Frame differencing"), 0, kFollow);
    column->AddChild(fDifferencingBox);
    AddChild(column);
}

AnimGIFPopup::~AnimGIFPopup() = default;

void AnimGIFPopup::UpdateData(bool fromControls)
{
    PF_Menu* colors = fColorsPopup->Menu();
    if (fromControls) {
        fNumColors = ColorsForItem(colors->FirstCheckedMsg());
        fDithering = fDitheringBox->Value();
        fTransparency = fTransparencyBox->Value();
        fFrameDifferencing = fDifferencingBox->Value();
        return;
    }
    // Old marks are cleared first, as reading back takes the first checked item and an earlier,
    // lower choice would win over the new one.
    colors->UncheckAll();
    colors->SetChecked(ItemForColors(fNumColors), true);
    fColorsPopup->RedrawWidget();
    fDitheringBox->SetValue(fDithering, true, true);
    fTransparencyBox->SetValue(fTransparency, true, true);
    fDifferencingBox->SetValue(fFrameDifferencing, true, true);
}

// The owner follows every change of a control as it happens.
void AnimGIFPopup::HandleMessage(PF_Message* message)
{
    if (fOwnerLayer)
        fOwnerLayer->HandleMessage(message);
    else
        PF_Dialog::HandleMessage(message);
}
