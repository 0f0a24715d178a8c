/*
 * Converts byte colours between RGB and two hue-based forms, and derives the interface palette
 * from a single lightness. The palette lives in static members that SetUILightness overwrites in
 * table order, after which two mixed colours are computed from the new values. The conversions
 * share no state with the palette; they store a full turn of hue as 0..255 and work in floats, so
 * a round trip can be off by a little.
 */
#include "pf_colorops.h"

#include <algorithm>
#include <cmath>

// These values hold until SetUILightness first runs, and no lightness reproduces them: a window
// grey of 207 needs t near 0.59 in the light half, where Text would be about 8 rather than 0.
rgb_color PF_ColorOps::WindowBackground{207, 207, 207, 255};
rgb_color PF_ColorOps::Text{0, 0, 0, 255};
rgb_color PF_ColorOps::DisabledText{137, 137, 137, 255};
rgb_color PF_ColorOps::EditableText{0, 0, 0, 255};
rgb_color PF_ColorOps::SelectedText{245, 248, 250, 255};
rgb_color PF_ColorOps::TextHighlight{181, 213, 255, 255};
rgb_color PF_ColorOps::WidgetOutline{123, 123, 123, 255};
rgb_color PF_ColorOps::WidgetFill{204, 204, 204, 255};
rgb_color PF_ColorOps::WidgetHighlight{228, 228, 228, 255};
rgb_color PF_ColorOps::WidgetShadow{163, 163, 163, 255};
rgb_color PF_ColorOps::WidgetMark{179, 5, 5, 255};
rgb_color PF_ColorOps::ButtonGradient1{223, 223, 223, 255};
rgb_color PF_ColorOps::ButtonGradient2{170, 170, 170, 255};
rgb_color PF_ColorOps::TextBackground{215, 214, 197, 255};
rgb_color PF_ColorOps::DisabledTextBackground{176, 176, 176, 255};
rgb_color PF_ColorOps::Selection{114, 121, 184, 255};
rgb_color PF_ColorOps::BoxOutline{150, 150, 150, 255};
rgb_color PF_ColorOps::BoxGradient1{207, 207, 207, 255};
rgb_color PF_ColorOps::BoxGradient2{186, 186, 186, 255};
rgb_color PF_ColorOps::TabBackground{197, 197, 197, 255};
rgb_color PF_ColorOps::TabGradient1{216, 216, 216, 255};
rgb_color PF_ColorOps::TabGradient2{144, 144, 144, 255};
rgb_color PF_ColorOps::ToolTipBackground{238, 238, 186, 255};
rgb_color PF_ColorOps::ButtonDownBackground{128, 128, 128, 255};
rgb_color PF_ColorOps::ProgressBackground1{241, 245, 247, 255};
rgb_color PF_ColorOps::ProgressBackground2{234, 204, 204, 255};
rgb_color PF_ColorOps::ProgressGradient1{239, 243, 245, 255};
rgb_color PF_ColorOps::ProgressGradient2{161, 184, 201, 255};
rgb_color PF_ColorOps::ThumbGradient1{203, 205, 225, 255};
rgb_color PF_ColorOps::ThumbGradient2{101, 126, 145, 255};
rgb_color PF_ColorOps::HighlightColor{255, 0, 0, 255};
rgb_color PF_ColorOps::Shadow1{128, 128, 128, 255};
rgb_color PF_ColorOps::ListSelectionText{255, 255, 255, 255};
// SetUILightness reads this colour and LightHighlight but never writes them. They feed the
// highlight and selection entries of the dark and light halves, so a change to either shows only
// after the next SetUILightness call.
rgb_color PF_ColorOps::DarkHighlight{105, 169, 161, 255};
rgb_color PF_ColorOps::LightHighlight{34, 124, 175, 255};
bool PF_ColorOps::ColorizeIcons = true;

namespace {

// Conversions divide by 255 by multiplying with this float.
constexpr float kInv255 = 0.003921569f;

// Takes a channel already scaled to 0..255, not 0..1.
uint8_t ToByte(float value)
{
    return PF_ColorVector::ChannelToByte(value);
}

// How one interface colour follows the lightness within one half of its range:
// either a blend between two colours, or a copy of another colour's new value.
struct LightnessRule {
    rgb_color from;
    rgb_color to;
    // An address rather than a value, so the copy sees what the colour holds when the rule is
    // applied.
    const rgb_color* sameAs;  // when set, from and to are unused
};

struct LightnessEntry {
    rgb_color* colour;
    LightnessRule dark;   // lightness 0 up to just below 0.5
    LightnessRule light;  // lightness 0.5 up to 1
};

constexpr rgb_color Grey(uint8_t n)
{
    return {n, n, n, 255};
}

constexpr LightnessRule Ramp(uint8_t from, uint8_t to)
{
    return {Grey(from), Grey(to), nullptr};
}

constexpr LightnessRule Ramp(rgb_color from, rgb_color to)
{
    return {from, to, nullptr};
}

// Both ends are equal, so t has no effect on the grey.
constexpr LightnessRule Fixed(uint8_t grey)
{
    return Ramp(grey, grey);
}

// Keeps the address of its argument, which must therefore be a static colour and not a temporary.
constexpr LightnessRule SameAs(const rgb_color& other)
{
    return {{}, {}, &other};
}

using C = PF_ColorOps;

// Entries are applied in this order, and a colour named by SameAs always comes
// earlier, so it already holds its new value when it is copied.
// ButtonDownBackground and Shadow1 mix two new colours and follow the table.
constexpr LightnessEntry kLightnessTable[] = {
    {&C::WindowBackground, Ramp(33, 129), Ramp(139, 255)},
    {&C::Text, Ramp(185, 218), Ramp(0, 14)},
    {&C::DisabledText, Ramp(110, 160), Ramp(96, 137)},
    {&C::EditableText, Fixed(0), SameAs(C::Text)},
    {&C::SelectedText, Fixed(0), SameAs(C::Text)},
    {&C::TextHighlight, SameAs(C::DarkHighlight), SameAs(C::LightHighlight)},
    {&C::WidgetOutline, Ramp(11, 64), Ramp(85, 128)},
    {&C::WidgetFill, Ramp(11, 117), Ramp(132, 235)},
    {&C::WidgetHighlight, SameAs(C::WidgetFill), SameAs(C::WidgetFill)},
    {&C::WidgetShadow, SameAs(C::WidgetFill), SameAs(C::WidgetFill)},
    {&C::WidgetMark, Ramp(96, 168), Ramp(96, 128)},
    {&C::ButtonGradient1, SameAs(C::WidgetFill), SameAs(C::WidgetFill)},
    {&C::ButtonGradient2, SameAs(C::WidgetFill), SameAs(C::WidgetFill)},
    {&C::TextBackground, SameAs(C::Text), Ramp({241, 245, 247, 255}, Grey(255))},
    {&C::DisabledTextBackground, Ramp(70, 142), Ramp(120, 192)},
    {&C::Selection, SameAs(C::DarkHighlight), SameAs(C::LightHighlight)},
    {&C::BoxOutline, SameAs(C::WidgetOutline), SameAs(C::WidgetOutline)},
    {&C::BoxGradient1, SameAs(C::WindowBackground), SameAs(C::WindowBackground)},
    {&C::BoxGradient2, SameAs(C::WindowBackground), SameAs(C::WindowBackground)},
    {&C::TabBackground, SameAs(C::WindowBackground), SameAs(C::WindowBackground)},
    {&C::TabGradient1, SameAs(C::WindowBackground), SameAs(C::WindowBackground)},
    {&C::TabGradient2, SameAs(C::WindowBackground), SameAs(C::WindowBackground)},
    {&C::ToolTipBackground, Ramp({238, 238, 186, 255}, {238, 238, 186, 255}),
     Ramp({238, 238, 186, 255}, {238, 238, 186, 255})},
    {&C::ProgressBackground1, SameAs(C::Text), SameAs(C::TextBackground)},
    {&C::ProgressBackground2, SameAs(C::WidgetOutline), Ramp(4, 64)},
    {&C::ProgressGradient1, Ramp(33, 83), Ramp(28, 83)},
    {&C::ProgressGradient2, SameAs(C::ProgressGradient1), SameAs(C::ProgressGradient1)},
    {&C::ThumbGradient1, SameAs(C::WindowBackground), Ramp(139, 235)},
    {&C::ThumbGradient2, SameAs(C::WindowBackground), Ramp(139, 235)},
    {&C::HighlightColor, SameAs(C::DarkHighlight), SameAs(C::LightHighlight)},
    {&C::ListSelectionText, Fixed(0), Fixed(255)},
};

// The blend runs in floats on the 0..1 scale (every end value is opaque), so
// the result is one rounding away from the exact mix of the two bytes.
rgb_color ApplyRule(const LightnessRule& rule, float t)
{
    // A copy takes all four channels as they are and ignores t.
    if (rule.sameAs)
        return *rule.sameAs;
    PF_ColorVector from;
    PF_ColorVector to;
    from.Set(rule.from);
    to.Set(rule.to);
    return (from * (1.0f - t) + to * t).AsColorStruct();
}

// One fifth highlight over four fifths window. With the dark highlight 105, 169, 161 and a window
// grey of 81 this gives about 86, 99, 97. The weights add up to one, so two opaque inputs stay
// opaque.
rgb_color MixButtonDownBackground()
{
    PF_ColorVector window;
    PF_ColorVector highlight;
    window.Set(C::WindowBackground);
    highlight.Set(C::HighlightColor);
    return (highlight * 0.19999999f + window * 0.8f).AsColorStruct();
}

}  // namespace

// Value is the largest channel, saturation the spread divided by it, and hue the position between
// the two strongest channels. For 200, 100, 50 the spread is 150, so s is 150 / 200 of 255, about
// 191; the sector is 50 / 150, which is 20 degrees, so h is about 14, and v is 200.
void PF_ColorOps::Rgb2Hsv(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* s, uint8_t* v)
{
    const uint8_t maximum = std::max({r, g, b});
    *v = maximum;
    // Black has no spread to measure, and the division by high below would be by zero.
    if (maximum == 0) {
        *s = 0;
        *h = 0;
        return;
    }
    const float red = r * kInv255;
    const float green = g * kInv255;
    const float blue = b * kInv255;
    const float high = std::max({red, green, blue});
    const float low = std::min({red, green, blue});
    const float delta = high - low;
    *s = ToByte(delta / high * 255.0f);
    // Equal bytes convert to equal floats, so the exact comparison catches every grey before delta
    // is used as a divisor.
    if (delta == 0.0f) {
        *h = 0;
        return;
    }
    float sector;
    // The bytes are compared, not the floats. On a tie red wins over green and green over blue;
    // both formulas give the same hue there.
    if (r == maximum)
        sector = (green - blue) / delta;
    else if (g == maximum)
        sector = (blue - red) / delta + 2.0f;
    else
        sector = (red - green) / delta + 4.0f;
    float degrees = 60.0f * sector;
    // With red largest and blue above green the sector lies between -1 and 0. For 255, 0, 128 it
    // is about -0.5, so -30 degrees becomes 330.
    if (degrees < 0.0f)
        degrees += 360.0f;
    *h = ToByte(degrees * 255.0f / 360.0f);
}

// Within a sector one channel stays at V, one stays at the floor p, and the third moves between
// them: t rises and q falls as f grows. For 14, 191, 200 the sector is 0.33, giving about 200,
// 99.5 and 50 before conversion to bytes.
void PF_ColorOps::Hsv2Rgb(uint8_t h, uint8_t s, uint8_t v, uint8_t* r, uint8_t* g, uint8_t* b)
{
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    const float sector = h * kInv255 * 360.0f / 60.0f;  // 0..6
    // Truncation selects the sector, and f is how far the hue has moved through it.
    const int i = static_cast<int>(sector);
    const float f = sector - i;
    const float V = v * kInv255;
    const float S = s * kInv255;
    const float p = (1.0f - S) * V;
    const float q = (1.0f - S * f) * V;
    const float t = (1.0f - S * (1.0f - f)) * V;
    float red;
    float green;
    float blue;
    switch (i) {
    case 0:
    case 6:  // h = 255 is a full turn: red again, not the start of a seventh sector
        red = V, green = t, blue = p;
        break;
    case 1:
        red = q, green = V, blue = p;
        break;
    case 2:
        red = p, green = V, blue = t;
        break;
    case 3:
        red = p, green = q, blue = V;
        break;
    case 4:
        red = t, green = p, blue = V;
        break;
    // Only sector 5 arrives here, since a byte hue cannot go beyond 6.
    default:
        red = V, green = p, blue = q;
        break;
    }
    *r = ToByte(red * 255.0f);
    *g = ToByte(green * 255.0f);
    *b = ToByte(blue * 255.0f);
}

// Hue is found as in Rgb2Hsv, but chroma is the plain spread of the bytes and l is a weighted luma
// instead of the maximum. For 200, 100, 50 that gives c = 150, l = 60 + 59 + 5.5 = 124.5 before
// conversion, and h about 14.
void PF_ColorOps::Rgb2Hcl(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* c, uint8_t* l)
{
    const uint8_t maximum = std::max({r, g, b});
    *c = static_cast<uint8_t>(maximum - std::min({r, g, b}));
    // The weights add up to one, so only float error near white could exceed 255.
    const float luma = 0.3f * r + 0.59f * g + 0.11f * b;
    *l = luma > 255.0f ? 255 : ToByte(luma);
    // Greys leave here because chroma divides the hue formulas below.
    if (*c == 0) {
        *h = 0;
        return;
    }
    const float chroma = *c * kInv255;
    float sector;
    // fmod keeps the sign of g - b, so hues just below red stay negative until a full turn is
    // added further down.
    if (r == maximum)
        sector = std::fmod((g - b) * kInv255 / chroma, 6.0f);
    else if (g == maximum)
        sector = (b - r) * kInv255 / chroma + 2.0f;
    else
        sector = (r - g) * kInv255 / chroma + 4.0f;
    float turn = sector * 60.0f / 360.0f;
    if (turn < 0.0f)
        turn += 1.0f;
    *h = ToByte(turn * 255.0f);
}

// Builds a colour of the right hue and chroma whose lowest channel is zero, then adds one offset
// to all channels to reach the luma. For 14, 150, 124, in byte units, C is 150 and X about 49.4,
// with a luma of 74.2; the offset of 49.8 gives about 200, 99 and 50.
void PF_ColorOps::Hcl2Rgb(uint8_t h, uint8_t c, uint8_t l, uint8_t* r, uint8_t* g, uint8_t* b)
{
    if (c == 0) {
        *r = *g = *b = l;
        return;
    }
    const float sector = h * kInv255 * 360.0f / 60.0f;
    const float C = c * kInv255;
    // X climbs from 0 to C through even sectors and falls back through odd ones, so neighbouring
    // cases meet at their borders.
    const float X = (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f)) * C;
    float red;
    float green;
    float blue;
    switch (static_cast<int>(sector)) {
    case 0:
        red = C, green = X, blue = 0.0f;
        break;
    case 1:
        red = X, green = C, blue = 0.0f;
        break;
    case 2:
        red = 0.0f, green = C, blue = X;
        break;
    case 3:
        red = 0.0f, green = X, blue = C;
        break;
    case 4:
        red = X, green = 0.0f, blue = C;
        break;
    // Takes sector 5 and also h = 255, where the sector is about 6 and X about 0, which gives red
    // again.
    default:
        red = C, green = 0.0f, blue = X;
        break;
    }
    // Shift all three so the luma matches; colours outside the gamut are limited
    // channel by channel rather than brought back in.
    const float m = l * kInv255 - (0.3f * red + 0.59f * green + 0.11f * blue);
    *r = ToByte((red + m) * 255.0f);
    *g = ToByte((green + m) * 255.0f);
    *b = ToByte((blue + m) * 255.0f);
}

// NaN fails the first comparison and so counts as 0, like a negative value.
void PF_ColorOps::SetUILightness(float lightness)
{
    // A stored preference may hold anything; the table is defined on 0..1.
    if (!(lightness > 0.0f))
        lightness = 0.0f;
    else if (lightness > 1.0f)
        lightness = 1.0f;
    // The two halves do not meet at 0.5: each has its own pair of end values.
    const bool dark = lightness < 0.5f;
    // Stretches the chosen half to 0..1. Lightness 0.25 gives t = 0.5 and a window grey of 33..129
    // at its middle, 81; 0.75 also gives 0.5, but between 139 and 255, so 197.
    const float t = dark ? 2.0f * lightness : 2.0f * (lightness - 0.5f);
    // Results are written straight into the palette, which is what lets later SameAs entries pick
    // up the new colours.
    for (const LightnessEntry& entry : kLightnessTable)
        *entry.colour = ApplyRule(dark ? entry.dark : entry.light, t);
    // Has to follow the loop, because it reads the new WindowBackground and HighlightColor.
    ButtonDownBackground = MixButtonDownBackground();
    FinalizeColors();
}

// Depends only on the current WindowBackground, so code that sets that colour directly must call
// this again to bring Shadow1 into line. A window grey of 207 gives about 155.
void PF_ColorOps::FinalizeColors()
{
    PF_ColorVector window;
    window.Set(WindowBackground);
    PF_ColorVector shadow = window * 0.75f;
    // The multiplication scaled alpha as well, which would leave the shadow three quarters opaque.
    shadow.a = 1.0f;
    Shadow1 = shadow.AsColorStruct();
}
