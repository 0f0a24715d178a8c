#pragma once

#include "pf_rgbcolor.h"
#include "pf_string.h"

// The record of one text insertion, as the text layer, the text tools and the
// scripts fill it: the text and its font and colours, and the word-balloon
// choices.
struct InsertTextParams {
    int Font = 0;  // index in the text dialog's font list; not stored by layers
    PF_String FontName;
    PF_String Text{"Text"};  // UTF-8, line breaks as LF
    int Justification = 1;   // 0 left, 1 centre, other values right
    bool Fill = true;
    bool Stroke = false;
    bool OneFill = true;  // one shape for the whole text
    bool CenterH = true;
    rgb_color LineCol{255, 255, 255, 255};
    rgb_color FillCol{0, 0, 0, 255};
    float LineWidth = 0.004115226f;  // of the frame height
    int Leading = 0;                 // percent of the line height
    int Kerning = 0;                 // percent
    bool MakeLayer = false;
    int TextSize = 60;  // percent; 100 is font units x 2^-12
    PF_String InheritedStyle1;
    PF_String InheritedStyle2;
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
    bool CenterOnOrigin = false;  // the inserted points' box is centred on the origin; not stored by layers
};
