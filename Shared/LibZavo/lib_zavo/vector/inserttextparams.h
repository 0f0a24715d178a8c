#pragma once

#include "pf_rgbcolor.h"
#include "pf_string.h"

// The record of one text insertion, as the text layer, the text tools and the
// scripts fill it. For now it holds the word-balloon choices only; the text's
// own settings join it with the text layer.
struct InsertTextParams {
    PF_String BalloonStyle;  // the balloon's name; empty means no balloon
    PF_String BalloonPoses;  // pose name, tab, percentage, tab, ... (each field ends in a tab)
    bool BalloonFlipH = false;
    bool BalloonFlipV = false;
    bool BalloonFill = false;  // recolour the balloon's fills with BalloonFillCol
    rgb_color BalloonFillCol{255, 255, 255, 255};
    bool BalloonStroke = false;  // recolour the balloon's lines with BalloonLineCol
    rgb_color BalloonLineCol{0, 0, 0, 255};
    float BalloonLineWidth = 0.0f;
    int BalloonSize = 100;  // percent of the size fitted to the text
    bool BalloonSizeProportional = false;
};
