#pragma once

#include "pf_string.h"

#include <cstdint>

class SVGParser;

// One level of the SVG import's style stack, and the form of a named style
// (an entity declaration of the document). A child level starts as a copy of
// its parent, so every field is inherited; the defaults are those of the stack's
// first record.
struct SVGStyle {
    // Maps (x, y) to (a·x + c·y + e, b·x + d·y + f), in SVG user units.
    float transform[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    uint32_t fillColor = 0;    // 0xRRGGBB
    uint32_t strokeColor = 0;  // 0xRRGGBB
    // The fill and stroke opacities drawn: those given, times `opacity`.
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    // The product of the element's and its groups' opacity: a fill or stroke
    // opacity given below a translucent group stays as translucent.
    float opacity = 1.0f;
    // The alpha of the colour values themselves ("#RRGGBBAA"), 0 to 1.
    float fillColorAlpha = 1.0f;
    float strokeColorAlpha = 1.0f;
    float strokeWidth = 1.0f;  // user units, taken as pixels
    bool hasFill = true;
    bool hasStroke = false;
    // False from a display:none down: nothing below it is drawn, whatever it
    // says of its own display.
    bool displayed = true;
    PF_String styleName;  // the name a named style is found by
    // The properties a style text has given since the flags were cleared: a
    // named style applies those and no others.
    enum Property : unsigned {
        kFill = 1,
        kStroke = 2,
        kFillOpacity = 4,
        kStrokeOpacity = 8,
        kStrokeWidth = 16,
        kOpacity = 32,
        kHidden = 64
    };
    unsigned givenProperties = 0;

    // M becomes M × F: F acts on points first.
    void MultiplyTransform(const float* f);
    // Applies a transform list ("translate(10) scale(2)"); functions it does
    // not know, and malformed ones, are passed over.
    void ApplyTransformList(const char* text);
};

// One presentation attribute or style property on the parser's current style.
// True when the name is a style attribute (also when its value changed
// nothing); false for every other name, which the caller takes as geometry.
bool svgParseAttr(SVGParser* parser, const char* name, const char* value);
// A style text: declarations "name: value" separated by semicolons.
void svgParseStyle(SVGParser* parser, const char* text);
// "#RRGGBB", "#RGB", "#RRGGBBAA", "#RGBA", "rgb(r, g, b)" (numbers or
// percentages), "url(...)" (white) or a colour keyword; 0xRRGGBB, black for
// anything else.
uint32_t parseColor(const char* text);
// The alpha a colour value gives, 0 to 1: that of "#RRGGBBAA" and "#RGBA",
// 1 for every other form.
float parseColorAlpha(const char* text);
// The start of a `named_style` element: its first attribute's value is a style
// text naming the style ("style_name:st0;fill:red").
void svgStartNamedStyle(SVGParser* parser, const char** attributes);
