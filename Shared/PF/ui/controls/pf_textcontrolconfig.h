#pragma once
#include "pf_colorops.h"
#include "pf_rgbcolor.h"

class PF_Font;

// The record a text field is built from; every construction site starts from
// these values. A colour whose alpha is 0 counts as unset.
struct PF_TextControlConfig {
    int fWidth = 0;                 // minimum width; 0 or less: fit the text
    const char* fText = nullptr;    // null: empty
    int fMessage = 0;               // sent when the text changed
    unsigned int fFieldType = 0;    // PF_TextControl::FieldType
    PF_Font* fFont = nullptr;       // null: the regular interface font; not owned
    const char* fLabel = nullptr;   // drawn left of the box; null or empty: none
    int fLabelGap = 4;
    bool fEditable = true;
    bool fSelectable = false;       // a read-only text may be selected and copied
    bool fOutlined = false;         // a rounded outline around a field without a box
    rgb_color fTextColor = Unset(PF_ColorOps::EditableText);
    rgb_color fDisabledTextColor = Unset(PF_ColorOps::DisabledText);
    int fAlignment = 0;             // of a read-only, unframed text
    int fTruncation = 0;            // 0 never, 1 at the start, 2 in the middle, 3 at the end
    bool fEllipsis = true;
    bool fBordered = true;
    int fTextBlur = -1;             // drop shadow radius; 0 or less: none
    int fTextBlurOpacity = 128;

private:
    static rgb_color Unset(rgb_color colour)
    {
        colour.a = 0;
        return colour;
    }
};
