/*
 * Keeps one table of label names and colours and serves it in two ways: ColorAt reads the copy
 * that the shared instance takes on construction, while AddLabelColorsToMenu needs no instance and
 * fills a menu straight from the table. A row's position is its label number in both.
 */
#include "pf_labellayercolor.h"

#include "pf_app.h"
#include "pf_menu.h"

#include <cstring>

PF_LabelLayerColor* PF_LabelLayerColor::fSharedPF_LabelLayerColor = nullptr;

namespace {

struct Label {
    const char* text;  // key path = English default
    rgb_color color;
};

// Each text must hold an '=', which LabelText relies on when there is no application. A thirteenth
// row would not compile; a missing one would, with a null text.
constexpr Label kLabels[PF_LabelLayerColor::kLabelCount] = {
    {"/Menus/LayerColor/Plain=Plain", {128, 128, 128, 255}},
    {"/Menus/LayerColor/Red=Red", {235, 94, 88, 255}},
    {"/Menus/LayerColor/Orange=Orange", {243, 171, 46, 255}},
    {"/Menus/LayerColor/Yellow=Yellow", {241, 231, 48, 255}},
    {"/Menus/LayerColor/Green=Green", {129, 219, 80, 255}},
    {"/Menus/LayerColor/Blue=Blue", {87, 123, 236, 255}},
    {"/Menus/LayerColor/Purple=Purple", {197, 130, 232, 255}},
    {"/Menus/LayerColor/Tan=Tan", {210, 180, 140, 255}},
    {"/Menus/LayerColor/Pink=Pink", {255, 192, 203, 255}},
    {"/Menus/LayerColor/Turquoise=Turquoise", {64, 224, 208, 255}},
    {"/Menus/LayerColor/CadetBlue=Cadet Blue", {95, 158, 160, 255}},
    {"/Menus/LayerColor/Coral=Coral", {255, 127, 80, 255}},
};

// The localised text, or the English default without an application.
const char* LabelText(int label)
{
    const char* request = kLabels[label].text;
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    return std::strchr(request, '=') + 1;
}

}  // namespace

PF_LabelLayerColor::PF_LabelLayerColor()
{
    for (int i = 0; i < kLabelCount; ++i)
        fColors[i] = kLabels[i].color;
}

PF_LabelLayerColor* PF_LabelLayerColor::Shared()
{
    if (!fSharedPF_LabelLayerColor)
        fSharedPF_LabelLayerColor = new PF_LabelLayerColor;
    return fSharedPF_LabelLayerColor;
}

rgb_color PF_LabelLayerColor::ColorAt(int label) const
{
    return fColors[label >= 0 && label < kLabelCount ? label : 0];
}

void PF_LabelLayerColor::AddLabelColorsToMenu(PF_Menu* menu, int baseId)
{
    if (!menu)
        return;
    menu->RemoveAllItems();
    menu->AddItem(LabelText(1), 0, baseId + 1, 0, nullptr);
    for (int label = 2; label < kLabelCount; ++label)
        menu->AddItemAlphabetically(LabelText(label), 0, baseId + label, 0, nullptr);
    // Plain and the separator come after the sorting because they would disturb it: "Blue" would
    // land before a "Plain" already there. Both go in at 0, so the second insertion pushes the
    // separator to 1, above the sorted names.
    menu->InsertItem(0, "", 0, 0, 0, nullptr);
    menu->InsertItem(0, LabelText(0), 0, baseId, 0, nullptr);
    for (int i = 0; i < menu->CountItems(); ++i)
        menu->ItemAt(i)->fChecked = false;
}
