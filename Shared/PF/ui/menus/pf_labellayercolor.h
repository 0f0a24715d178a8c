#pragma once
#include "pf_rgbcolor.h"

class PF_Menu;

// The twelve label colours layers can carry, and menus of their names.
class PF_LabelLayerColor {
public:
    static constexpr int kLabelCount = 12;

    // The shared instance, made by its first user and kept for the process.
    static PF_LabelLayerColor* Shared();
    static PF_LabelLayerColor* fSharedPF_LabelLayerColor;

    // Label 0 is "Plain"; out of range gives the plain colour.
    rgb_color ColorAt(int label) const;
    // Replaces the menu's items by Plain, a separator and the other eleven
    // names in byte order of their localised texts; label k has command
    // `baseId` + k. No item is checked: the caller checks the current label.
    static void AddLabelColorsToMenu(PF_Menu* menu, int baseId);

private:
    PF_LabelLayerColor();
    rgb_color fColors[kLabelCount];
};
