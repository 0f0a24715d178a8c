#pragma once
#include "pf_colorvector.h"
#include "pf_hsvcolor.h"
#include "pf_rgbcolor.h"

#include <cstdint>

// Colour conversions between RGB and the hue-based models, and the interface
// colours every control draws with.
//
// The conversions are pure functions and safe on any thread. The interface colours
// are plain globals, written and read on the interface thread only.
class PF_ColorOps {
public:
    static constexpr rgb_color Black{0, 0, 0, 255};
    static constexpr rgb_color White{255, 255, 255, 255};
    static constexpr rgb_color Red{255, 0, 0, 255};
    static constexpr rgb_color Green{0, 255, 0, 255};
    static constexpr rgb_color Blue{0, 0, 255, 255};
    static constexpr rgb_color Cyan{0, 255, 255, 255};
    static constexpr rgb_color Magenta{255, 0, 255, 255};
    static constexpr rgb_color Yellow{255, 255, 0, 255};
    static constexpr rgb_color Clear{0, 0, 0, 0};

    // Interface colours. Their names are also the keys they are stored under.
    static rgb_color WindowBackground;
    static rgb_color Text;
    static rgb_color DisabledText;
    static rgb_color EditableText;
    static rgb_color SelectedText;
    static rgb_color TextHighlight;
    static rgb_color WidgetOutline;
    static rgb_color WidgetFill;
    static rgb_color WidgetHighlight;
    static rgb_color WidgetShadow;
    static rgb_color WidgetMark;
    static rgb_color ButtonGradient1;
    static rgb_color ButtonGradient2;
    static rgb_color TextBackground;
    static rgb_color DisabledTextBackground;
    static rgb_color Selection;
    static rgb_color BoxOutline;
    static rgb_color BoxGradient1;
    static rgb_color BoxGradient2;
    static rgb_color TabBackground;
    static rgb_color TabGradient1;
    static rgb_color TabGradient2;
    static rgb_color ToolTipBackground;
    static rgb_color ButtonDownBackground;
    static rgb_color ProgressBackground1;
    static rgb_color ProgressBackground2;
    static rgb_color ProgressGradient1;
    static rgb_color ProgressGradient2;
    static rgb_color ThumbGradient1;
    static rgb_color ThumbGradient2;
    static rgb_color HighlightColor;
    static rgb_color Shadow1;
    static rgb_color ListSelectionText;
    static rgb_color DarkHighlight;   // chosen by the user; SetUILightness keeps it
    static rgb_color LightHighlight;  // chosen by the user; SetUILightness keeps it
    // When true, grey interface images are tinted between two interface colours.
    static bool ColorizeIcons;

    static void Rgb2Hsv(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* s, uint8_t* v);
    static void Hsv2Rgb(uint8_t h, uint8_t s, uint8_t v, uint8_t* r, uint8_t* g, uint8_t* b);
    // Hue, chroma and luma (0.3 r + 0.59 g + 0.11 b).
    static void Rgb2Hcl(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* c, uint8_t* l);
    static void Hcl2Rgb(uint8_t h, uint8_t c, uint8_t l, uint8_t* r, uint8_t* g, uint8_t* b);

    // Recomputes the interface colours (all but DarkHighlight and LightHighlight)
    // for a lightness from 0 (darkest) to 1 (lightest); values outside are limited.
    static void SetUILightness(float lightness);
    // Derives Shadow1 from WindowBackground.
    static void FinalizeColors();

    // Each number is truncated to its low 8 bits.
    static rgb_color RgbColor(int r, int g, int b, int a = 255)
    {
        return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                static_cast<uint8_t>(a)};
    }
    static hsv_color HsvColor(int h, int s, int v, int a = 255)
    {
        return {static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v),
                static_cast<uint8_t>(a)};
    }
    static rgb_color InvertColor(int r, int g, int b, int a = 255)
    {
        // Only the low byte counts, as in RgbColor; taking it first keeps any
        // int a script gives from overflowing.
        return RgbColor(255 - (r & 0xFF), 255 - (g & 0xFF), 255 - (b & 0xFF), a);
    }
    static hsv_color Rgb2Hsv(rgb_color color)
    {
        hsv_color result{0, 0, 0, color.a};
        Rgb2Hsv(color.r, color.g, color.b, &result.h, &result.s, &result.v);
        return result;
    }
    static rgb_color Hsv2Rgb(hsv_color color)
    {
        rgb_color result{0, 0, 0, color.a};
        Hsv2Rgb(color.h, color.s, color.v, &result.r, &result.g, &result.b);
        return result;
    }
    // c1 × (1 − t) + c2 × t in r, g and b; the alpha is c1's.
    static rgb_color BlendColors(float t, rgb_color c1, rgb_color c2)
    {
        PF_ColorVector v1;
        PF_ColorVector v2;
        v1.Set(c1);
        v2.Set(c2);
        return (v1 * (1.0f - t) + v2 * t).AsColorStruct();
    }
    static bool SameColor(rgb_color c1, rgb_color c2) { return c1 == c2; }
};
