#pragma once
#include "displaypopup.h"

#include <memory>

class MainLayer;

// The display quality pop-up's view of the main window layer: its current
// canvas view and whether a second one shows.
std::unique_ptr<DisplayPopup::Views> MakeMainLayerQualityViews(MainLayer* layer);
