/*
 * Checks how SVG presentation values turn into style state, at two depths. The shallow tests call
 * the colour parser directly, or feed single attributes and style texts to a parser and read back
 * its current style record. The deeper ones import whole SVG texts and look at the fill, outline,
 * colour and width of the resulting shapes, in document order. Colours are held both to fixed
 * values and to what librsvg paints, so a misreading shared by the parser and the tables here
 * would still show.
 */
#include "svgstyle.h"

#include "m_mesh.h"
#include "m_shape.h"
#include "outlineimportsupport.h"
#include "svgparser.h"
#include "textobj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A parser over a bare mesh: the style functions act on its current record.
struct StyleBench {
    // Declaration order matters: members are built top to bottom, and builder is given the address
    // of mesh, then parser the address of builder. Moving one up would hand out a pointer to an
    // object not yet constructed.
    M_Mesh mesh;
    TextObj builder{&mesh, 0, 1.0f};
    SVGParser parser{&builder, {}};
    // Which record is current depends on PushStyle and PopStyle, so the tests call this again
    // after each step instead of keeping the reference.
    SVGStyle& style() { return parser.Current(); }
};

// Applies the six floats in SVG matrix order: t[0], t[1] are the first column, t[2], t[3] the
// second, t[4], t[5] the shift. With matrix(1 2 3 4 5 6) the point (1, 1) gives x = 1 + 3 + 5 = 9
// and y = 2 + 4 + 6 = 12.
PF_Vector2 Apply(const SVGStyle& style, PF_Vector2 p)
{
    const float* t = style.transform;
    return PF_Vector2(t[0] * p.x + t[2] * p.y + t[4], t[1] * p.x + t[3] * p.y + t[5]);
}

// The colour librsvg paints for a fill value: the outside reference.
uint32_t LibrsvgFill(const std::string& value)
{
    // The value goes into a single-quoted attribute as it is, so it must not contain an apostrophe
    // or other characters special to XML.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
                            "height='4' fill='" + value + "'/></svg>";
    const auto image = RenderWithLibrsvg(svg, 4, 4);
    // A failed rendering gives a value with its top byte set. The parsed colours expected here fit
    // in 24 bits, so the failure can't pass for a match.
    if (!image)
        return 0xFFFFFFFF;
    // Bytes run alpha, red, green, blue, and the alpha is left out of the result. Rows such as
    // #ff000080 therefore need colour bytes that are not scaled by alpha.
    const uint8_t* p = image->PixelAddress(1, 1);
    return static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

TEST(SVGStyle, ColourForms)
{
    // Edge cases pinned here: unknown names, empty text and an unclosed rgb( give black, while
    // url(...) gives white. Leading spaces are skipped but a trailing one spoils the name.
    // Components are clamped, so 300 becomes 255 and -5 becomes 0; 12.7 is cut to 12, yet 50%
    // (127.5) goes up to 0x80. Five hex digits are read as one plain number, and the alpha digits
    // of the four and eight digit forms are dropped.
    const struct {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"red", 0xFF0000},          {"#FF8000", 0xFF8000},       {"#f00", 0xFF0000},
        {"#0a7", 0x00AA77},         {"rgb(255, 128, 0)", 0xFF8000}, {"rgb(300,-5,0)", 0xFF0000},
        {"rgb(1,2,3", 0x000000},    {"url(#g1)", 0xFFFFFF},      {"indigo", 0x4B0082},
        {"None", 0x000000},         {"red ", 0x000000},          {"  blue", 0x0000FF},
        {"RGB(1,2,3)", 0x010203},   {"rgb(50%, 100%, 0%)", 0x80FF00}, {"rgb(12.7, 0, 0)", 0x0C0000},
        {"mediumpurple", 0x9370D8}, {"palevioletred", 0xD87093}, {"", 0x000000},
        {"#", 0x000000},            {"#12345", 0x012345},        {"#FF800040", 0xFF8000},
        {"#0a78", 0x00AA77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColor(c.text), c.colour);
    }
}

// Every keyword, and the numeric forms, against librsvg; only the two rows the
// stored documents were made with keep their own values.
TEST(SVGStyle, ColourKeywordsAgreeWithLibrsvg)
{
    const char* keywords[] = {
        "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond",
        "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral",
        "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray",
        "darkgrey", "darkgreen", "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange", "darkorchid",
        "darkred", "darksalmon", "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey",
        "darkturquoise", "darkviolet", "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick",
        "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "grey",
        "green", "greenyellow", "honeydew", "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender",
        "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral", "lightcyan",
        "lightgoldenrodyellow", "lightgray", "lightgrey", "lightgreen", "lightpink", "lightsalmon",
        "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue", "lightyellow",
        "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid",
        "mediumpurple", "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
        "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace",
        "olive", "olivedrab", "orange", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise",
        "palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple", "red",
        "rosybrown", "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna",
        "silver", "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen", "steelblue", "tan",
        "teal", "thistle", "tomato", "turquoise", "violet", "wheat", "white", "whitesmoke", "yellow",
        "yellowgreen",
    };
    // Guards the list itself: a name lost in an edit would otherwise just go untested.
    ASSERT_EQ(std::size(keywords), 147u);
    for (const char* name : keywords) {
        SCOPED_TRACE(name);
        const uint32_t reference = LibrsvgFill(name);
        // For these two names only the librsvg side is checked, which records the difference: it
        // paints 0x9370DB and 0xDB7093, where ColourForms expects 0x9370D8 and 0xD87093 from
        // parseColor.
        if (std::string(name) == "mediumpurple")
            EXPECT_EQ(reference, 0x9370DBu);
        else if (std::string(name) == "palevioletred")
            EXPECT_EQ(reference, 0xDB7093u);
        else
            EXPECT_EQ(parseColor(name), reference);
    }
    for (const char* value : {"#f00", "#0a7", "#1E90FF", "rgb(255, 128, 0)", "rgb(300,-5,0)", "rgb(50%, 100%, 0%)",
                              "rgb(20%,40%,60%)", "rgb(33.3%, 66.7%, 99%)", "#ff000080", "#0f08"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(parseColor(value), LibrsvgFill(value));
    }
    // A colour's own alpha reaches the shape, times the opacity.
    for (const char* value : {"#ff000080", "#0f08", "#00ff00"}) {
        SCOPED_TRACE(value);
        const std::string rect =
            std::string("<rect width=\"4\" height=\"4\" fill-opacity=\"0.5\" fill=\"") + value + "\"/>";
        const auto reference =
            RenderWithLibrsvg("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>" + rect + "</svg>", 4, 4);
        // Both this and the shape count must stop the test, since the line below dereferences the
        // image and the first shape.
        ASSERT_NE(reference, nullptr);
        const auto mesh = ImportSVGText("<svg>" + rect + "</svg>");
        ASSERT_EQ(mesh->CountShapes(), 1);
        // For #ff000080 the alpha is 128 / 255 * 0.5, about 64 on the byte scale; for #0f08 the
        // digit 8 doubles to 0x88, giving 68. The tolerance of one step covers rounding to a byte,
        // as #00ff00 lands on 127.5.
        EXPECT_NEAR(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0).a * 255.0f, reference->PixelAddress(1, 1)[0], 1.0f);
    }
}

TEST(SVGStyle, FillsStrokesWidthsAndOpacities)
{
    // One bench serves the whole test, so each step starts from the state the previous one left.
    StyleBench b;
    EXPECT_TRUE(svgParseAttr(&b.parser, "fill", "red"));
    EXPECT_TRUE(b.style().hasFill);
    EXPECT_EQ(b.style().fillColor, 0xFF0000u);
    EXPECT_TRUE(svgParseAttr(&b.parser, "fill", "none"));
    EXPECT_FALSE(b.style().hasFill);
    EXPECT_EQ(b.style().fillColor, 0xFF0000u);  // the colour stays
    // The keyword none is case sensitive. "None" is taken as a colour instead: the fill comes back
    // on, and the unknown name gives black.
    EXPECT_TRUE(svgParseAttr(&b.parser, "fill", "None"));
    EXPECT_TRUE(b.style().hasFill);
    EXPECT_EQ(b.style().fillColor, 0u);
    EXPECT_TRUE(svgParseAttr(&b.parser, "display", "none"));
    // The result tells whether the name is a style attribute. A geometry attribute such as x is
    // refused, and so is a null parser.
    EXPECT_FALSE(svgParseAttr(&b.parser, "x", "10"));
    EXPECT_FALSE(svgParseAttr(nullptr, "fill", "red"));

    // Units resolve at 90 to the inch: 2pt is 2 * 90 / 72 = 2.5, 1cm is 90 / 2.54 = 35.43307 and
    // 1pc is 90 / 6 = 15. Unit case and surrounding spaces don't matter, and text without a number
    // gives 0.
    const struct {
        const char* value;
        float width;
    } widths[] = {{"2pt", 2.5f}, {"1in", 90.0f}, {"3", 3.0f}, {"2PX", 2.0f}, {"1cm ", 35.43307f},
                  {"2mm", 7.086614f}, {"1pc", 15.0f}, {"  4", 4.0f}, {"x", 0.0f}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.value);
        ASSERT_TRUE(svgParseAttr(&b.parser, "stroke-width", w.value));
        EXPECT_NEAR(b.style().strokeWidth, w.width, 1e-5f);
    }

    // Opacity multiplies down the nested records, 0.5 * 0.5 = 0.25, and acts on fill and stroke
    // alike. The fill-opacity of 0.8 then scales the fill alone, 0.8 * 0.25 = 0.2, and popping
    // brings back the outer 0.5.
    b.parser.PushStyle();
    svgParseAttr(&b.parser, "opacity", "0.5");
    b.parser.PushStyle();
    svgParseAttr(&b.parser, "opacity", "0.5");
    EXPECT_FLOAT_EQ(b.style().fillOpacity, 0.25f);
    EXPECT_FLOAT_EQ(b.style().strokeOpacity, 0.25f);
    // A fill opacity given below them stays under them.
    svgParseAttr(&b.parser, "fill-opacity", "0.8");
    EXPECT_FLOAT_EQ(b.style().fillOpacity, 0.2f);
    EXPECT_FLOAT_EQ(b.style().strokeOpacity, 0.25f);
    b.parser.PopStyle();
    EXPECT_FLOAT_EQ(b.style().fillOpacity, 0.5f);
}

TEST(SVGStyle, StyleTexts)
{
    StyleBench b;
    // The style text has to be trimmed around names and values before the colour is parsed,
    // because parseColor turns a name with a trailing space into black.
    svgParseStyle(&b.parser, "fill: blue ; stroke:#00FF00;stroke-width:3");
    EXPECT_EQ(b.style().fillColor, 0x0000FFu);
    EXPECT_TRUE(b.style().hasStroke);
    EXPECT_EQ(b.style().strokeColor, 0x00FF00u);
    EXPECT_FLOAT_EQ(b.style().strokeWidth, 3.0f);
    // Empty declarations between or after semicolons are skipped, and those following them still
    // take effect.
    svgParseStyle(&b.parser, "  stroke : none;;fill:red  ;");
    EXPECT_FALSE(b.style().hasStroke);
    EXPECT_EQ(b.style().fillColor, 0xFF0000u);
    // A name or value past 511 characters is cut: the long colour name matches nothing.
    svgParseStyle(&b.parser, ("fill:" + std::string(600, 'a')).c_str());
    // The fill was red before this call, so black shows that the overlong value was applied as an
    // unknown colour and not ignored.
    EXPECT_EQ(b.style().fillColor, 0u);
}

TEST(SVGStyle, TransformLists)
{
    // The rightmost transform acts first: translate(10,0) scale(2) takes (1, 0) to (2, 0), then to
    // (12, 0). Numbers need no separator where a sign or a second point starts a new one, so 1.5.5
    // reads as 1.5 and 0.5. Missing arguments, a matrix of five numbers or an upper case name
    // leave the point where it was.
    const struct {
        const char* list;
        PF_Vector2 in, out;
    } cases[] = {
        {"translate(10)", {0, 0}, {10, 0}},
        {"scale(2)", {1, 1}, {2, 2}},
        {"scale(2, 3)", {1, 1}, {2, 3}},
        {"translate(10,0) scale(2)", {1, 0}, {12, 0}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90, 10, 10)", {10, 10}, {10, 10}},
        {"rotate(90 10 10)", {11, 10}, {10, 11}},
        {"skewX(30)", {1, 1}, {1.5773503f, 1}},
        {"skewY(45)", {1, 0}, {1, 1}},
        {"skewY()", {1, 1}, {1, 1}},
        {"matrix(1,0,0,1,5)", {1, 1}, {1, 1}},
        {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
        {"translate(10-5)", {0, 0}, {10, -5}},
        {"matrix(.5 0 0-.5 1-2)", {2, 2}, {2, -3}},
        {"scale(1.5.5)", {2, 2}, {3, 1}},
        {"translate(1e1, 2E0)", {0, 0}, {10, 2}},
        {"translate(", {1, 1}, {1, 1}},
        {"scale()", {1, 1}, {1, 1}},
        {"TRANSLATE(5)", {1, 1}, {1, 1}},
        {"skewY(10) translate(0 7)", {0, 0}, {0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // A fresh bench for each row keeps the matrix of an earlier row out of the result.
        StyleBench b;
        // Malformed lists also return true: the attribute is recognised even when its value
        // changes nothing.
        ASSERT_TRUE(svgParseAttr(&b.parser, "transform", c.list));
        const PF_Vector2 got = Apply(b.style(), c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-5f);
        EXPECT_NEAR(got.y, c.out.y, 1e-5f);
    }
}

// Entity declarations become named styles, applied by reference or by class;
// the first of two namesakes wins.
TEST(SVGStyle, NamedStyles)
{
    // The declarations stand inside the svg element, with no DOCTYPE around them, and must still
    // be picked up. The third rect's class has spaces and a semicolon around the name, which the
    // lookup has to ignore.
    const std::string doc = R"~(<svg>
<!ENTITY st0 "fill:#FF0000;stroke:#000000;">
<!ENTITY st1 "fill:#00FF00;">
<!ENTITY st0 "fill:#0000FF;">
<rect style="&st0;" x="0" y="0" width="1" height="1"/>
<rect class="st0" x="0" y="0" width="1" height="1"/>
<rect class=" st1; " fill="none" x="0" y="0" width="1" height="1"/>
<rect style="&nothing;" fill="#123456" x="0" y="0" width="1" height="1"/>
</svg>)~";
    const auto mesh = ImportSVGText(doc);
    ASSERT_EQ(mesh->CountShapes(), 4);
    // The first two shapes use st0 by entity reference and by class, and must come out the same.
    // Red, not blue, shows that the second st0 did not replace the first.
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        M_Shape* shape = mesh->Shape(s);
        EXPECT_TRUE(shape->fHasFill);
        EXPECT_TRUE(shape->fHasOutline);
        ExpectColour(shape->fMyStyle.fFillCol.GetValue(0), 1, 0, 0, 1);
        ExpectColour(shape->fMyStyle.fLineCol.GetValue(0), 0, 0, 0, 1);
    }
    // A named style's fill:none would not switch a fill off, and a colour
    // applied by class does not bring an outline of its own.
    EXPECT_FALSE(mesh->Shape(2)->fHasFill);
    EXPECT_FALSE(mesh->Shape(2)->fHasOutline);
    // The green from st1 stays stored although fill="none" turned the fill off.
    ExpectColour(mesh->Shape(2)->fMyStyle.fFillCol.GetValue(0), 0, 1, 0, 1);
    // A reference to an undeclared entity adds nothing and does not stop the rect's other
    // attributes from being read.
    EXPECT_NEAR(mesh->Shape(3)->fMyStyle.fFillCol.GetValue(0).r, 0x12 / 255.0f, 1e-6f);
}

// A named style changes the properties its text gives and no others: its
// fill:none switches a fill off, and what it leaves out stays inherited. An
// entity's value may be in either quote.
TEST(SVGStyle, NamedStylesSetOnlyTheirOwnProperties)
{
    // Shapes in order: a style with fill:none, a fill style under a group that sets the stroke, a
    // style built from two others, and a style giving only opacity and width under a group that
    // sets the fill.
    const auto mesh = ImportSVGText(R"~(<!DOCTYPE svg [
<!ENTITY outline "fill:none;stroke:#0000FF;"> <!ENTITY red 'fill:#FF0000;'> <!ENTITY both "&red;&outline;">
<!ENTITY faint "opacity:0.5;stroke-width:3;">]>
<svg><rect class="outline" width="1" height="1"/>
<g stroke="#00FF00" stroke-width="5" stroke-opacity="0.5"><rect class="red" width="1" height="1"/></g>
<rect style="&both;" width="1" height="1"/>
<g fill="#00FF00"><rect class="faint" width="1" height="1"/></g></svg>)~");
    ASSERT_EQ(mesh->CountShapes(), 4);
    EXPECT_FALSE(mesh->Shape(0)->fHasFill);
    EXPECT_TRUE(mesh->Shape(0)->fHasOutline);
    ExpectColour(mesh->Shape(0)->fMyStyle.fLineCol.GetValue(0), 0, 0, 1, 1);

    EXPECT_TRUE(mesh->Shape(1)->fHasFill);
    EXPECT_TRUE(mesh->Shape(1)->fHasOutline);
    ExpectColour(mesh->Shape(1)->fMyStyle.fFillCol.GetValue(0), 1, 0, 0, 1);
    // The stroke comes wholly from the group. Its opacity of 0.5 is held as a byte, 127.5 rounded
    // up to 128, hence 128 / 255 and not exactly a half.
    ExpectColour(mesh->Shape(1)->fMyStyle.fLineCol.GetValue(0), 0, 1, 0, 128 / 255.0f);
    EXPECT_FLOAT_EQ(mesh->Shape(1)->fMyStyle.fLineWidth, 5.0f / 480.0f);

    // A named style made of others holds theirs.
    EXPECT_FALSE(mesh->Shape(2)->fHasFill);
    // In "both" the red fill comes first and the outline style second, so the later fill:none wins
    // and its stroke is kept.
    EXPECT_TRUE(mesh->Shape(2)->fHasOutline);

    ExpectColour(mesh->Shape(3)->fMyStyle.fFillCol.GetValue(0), 0, 1, 0, 128 / 255.0f);
    // The width is stored even though neither the style nor the group gives this shape a stroke.
    EXPECT_FLOAT_EQ(mesh->Shape(3)->fMyStyle.fLineWidth, 3.0f / 480.0f);
}

// A document holds a bounded number of named styles: a file of nothing but
// declarations would otherwise take many times its own size in memory. Those
// past the bound are passed over; those within keep their colours.
TEST(SVGStyle, NamedStylesPastTheirBoundArePassedOver)
{
    std::string doc = "<svg>";
    // Declares one style fewer than the bound, so "last" takes the final place and "past" is the
    // first one over. Writing i + 1 on the left avoids subtracting from an unsigned bound.
    for (size_t i = 0; i + 1 < SVGParser::kMaxNamedStyles; ++i)
        doc += "<!ENTITY s" + std::to_string(i) + " \"fill:#0000FF;\">";
    doc += "<!ENTITY last \"fill:#00FF00;\"><!ENTITY past \"fill:#FF0000;\">";
    doc += "<rect class=\"last\" width=\"1\" height=\"1\"/><rect class=\"past\" width=\"1\" height=\"1\"/></svg>";
    const auto mesh = ImportSVGText(doc);
    ASSERT_EQ(mesh->CountShapes(), 2);
    ExpectColour(mesh->Shape(0)->fMyStyle.fFillCol.GetValue(0), 0, 1, 0, 1);
    // Black is the fill of a rect with no style applied. Red would mean that the bound was not
    // kept, and blue that the class had found one of the filler styles.
    ExpectColour(mesh->Shape(1)->fMyStyle.fFillCol.GetValue(0), 0, 0, 0, 1);
}
