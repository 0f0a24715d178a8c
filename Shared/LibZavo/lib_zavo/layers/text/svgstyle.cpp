/*
 * Turns SVG presentation attributes and style texts into changes on the parser's current style
 * record. svgParseAttr dispatches on the attribute name, and svgParseStyle splits a style text
 * into declarations and feeds them back through svgParseAttr, so both notations end in the same
 * code. Colours, lengths and transform lists are read by helpers that give a default or skip what
 * they don't recognise. The givenProperties flags tie the named styles together: parsing sets
 * them, svgStartNamedStyle clears them before reading a style's own text, and ApplyNamedStyle
 * copies just the flagged properties. A named style therefore has to be registered before an
 * element refers to it.
 */
#include "svgstyle.h"

#include "pf_numbertext.h"
#include "svgparser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr float kPi = 3.1415927f;
// Longest property name or value, in characters, that svgParseStyle hands on; Cut drops the rest.
constexpr size_t kMaxDeclarationPart = 511;
// A rotation centre with both coordinates this close to zero counts as the origin, which saves two
// matrix products.
constexpr float kCentreEpsilon = 0.000001f;
constexpr int kItemRoom = 64;  // as getNextPathItem asks

struct NamedColour {
    const char* name;
    uint32_t colour;
};

// The colour keywords, searched in order. mediumpurple and palevioletred keep
// the values stored documents were made with (9370d8, d87093).
constexpr NamedColour kColourNames[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgrey", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3}, {"lightgreen", 0x90ee90}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370d8}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6},
    {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500},
    {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xd87093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee}, {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};
// Adding or removing a keyword stops the build until this count is changed too, so a lost row
// can't go unnoticed.
static_assert(std::size(kColourNames) == 147);

// The cast matters: std::isspace is undefined for negative values, which a plain char holds for
// bytes above 127 where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Passes over the space character alone, not tabs or line breaks as IsSpace does.
const char* SkipSpaces(const char* s)
{
    while (*s == ' ')
        ++s;
    return s;
}

std::string Lowered(const char* text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TrimmedSpaces(std::string s)
{
    const auto notSpace = [](char c) { return !IsSpace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // Searching backwards gives a reverse iterator whose base() is the position just after the
    // last character kept. A string of nothing but white space is already empty here, and the
    // erase does nothing.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// The value of one hexadecimal digit in either case, or -1. The terminating zero gives -1 as well,
// which is what stops HexDigits at the end of the string.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number of hexadecimal digits before the first other character. The callers choose the
// colour's form by this count, so text after the digits doesn't change how they are read.
int HexDigits(const char* digits)
{
    int count = 0;
    while (HexValue(digits[count]) >= 0)
        ++count;
    return count;
}

// Each of the first `count` digits doubled ("f0a" as "ff00aa").
uint32_t DoubledDigits(const char* digits, int count)
{
    uint32_t expanded = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t nibble = static_cast<uint32_t>(HexValue(digits[i]));
        // Each digit fills one byte with itself twice: 8 becomes 0x88, the same as 8 times 17.
        // Earlier digits move up a byte, so the first digit ends in the highest one.
        expanded = (expanded << 8) | (nibble << 4) | nibble;
    }
    return expanded;
}

// "#RGB" stands for "#RRGGBB"; "#RRGGBBAA" and "#RGBA" carry an alpha after
// the colour. Other lengths are read as one hexadecimal number.
uint32_t HexColour(const char* digits)
{
    const int count = HexDigits(digits);
    // With four digits the last one is alpha and is left to HexAlpha, so three are expanded in
    // both cases.
    if (count == 3 || count == 4)
        return DoubledDigits(digits, 3);
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 4) | static_cast<uint32_t>(HexValue(digits[i]));
    // Eight digits carry the alpha in the lowest byte, which the shift removes: 11223344 gives
    // 0x112233.
    return count == 8 ? value >> 8 : value;
}

// Counterpart of HexColour for the alpha digits, scaled from 0..255 to 0..1. "#f008" doubles its
// last digit to 0x88, giving 136/255 or about 0.53; "#ff000080" gives 128/255, about 0.50.
float HexAlpha(const char* digits)
{
    const int count = HexDigits(digits);
    if (count == 4)
        return static_cast<float>(DoubledDigits(digits + 3, 1)) / 255.0f;
    if (count == 8)
        return static_cast<float>(HexValue(digits[6]) * 16 + HexValue(digits[7])) / 255.0f;
    return 1.0f;
}

// One field of rgb(): an integer, or a percentage of 255 (rounded).
uint32_t ColourChannel(const std::string& field)
{
    const char* end = nullptr;
    const double number = PF_NumberText::ParseDouble(field.c_str(), &end);
    long value = 0;
    // The percent sign has to follow the number directly. Clamping comes before rounding, so a
    // huge percentage can't overflow the long: 50% gives 127.5, rounded to 128, and 120% gives
    // 255.
    if (end != field.c_str() && *end == '%' && std::isfinite(number))
        value = std::lround(std::clamp(number, 0.0, 100.0) * 255.0 / 100.0);
    else
        value = PF_NumberText::ParseInt(field.c_str(), nullptr);
    // Plain integers are limited here, so 300 becomes 255 and -5 becomes 0. Without this a channel
    // would spill into its neighbours when RGBColour packs the three together.
    return static_cast<uint32_t>(std::clamp(value, 0L, 255L));
}

// Reads the comma-separated fields between the last '(' and the next ')'. A text starting with
// "rgba" is handled here too, since parseColor tests three letters, and fields after the third
// aren't read.
uint32_t RGBColour(const std::string& lowered)
{
    const size_t open = lowered.rfind('(');
    const size_t close = open == std::string::npos ? std::string::npos : lowered.find(')', open);
    const std::string inside = close == std::string::npos ? std::string() : lowered.substr(open + 1, close - open - 1);
    uint32_t channels[3] = {0, 0, 0};
    size_t start = 0;
    // The bound on start keeps substr from throwing once the fields run out. For "10,20" the
    // second field ends at 5, start becomes 6, past the size of 5, and blue stays 0.
    for (int i = 0; i < 3 && start <= inside.size(); ++i) {
        const size_t comma = std::min(inside.find(',', start), inside.size());
        channels[i] = ColourChannel(inside.substr(start, comma - start));
        start = comma + 1;
    }
    return channels[0] << 16 | channels[1] << 8 | channels[2];
}

float NumberValue(const char* value) { return svgNumber(SkipSpaces(value)); }

// User units per unit, at 90 units to the inch.
float UnitFactor(const char* value)
{
    // Just the last two letters decide, in either case and with trailing white space removed.
    // "2in" gives 90, which the caller multiplies to 180; "px", a bare number and unknown units
    // give 1.
    std::string unit = Lowered(value);
    while (!unit.empty() && IsSpace(unit.back()))
        unit.pop_back();
    const std::string last = unit.size() >= 2 ? unit.substr(unit.size() - 2) : std::string();
    // A point is 1/72 inch, so 90/72 = 1.25; the factors below follow likewise from 6 picas or
    // 25.4 millimetres to the inch.
    if (last == "pt")
        return 1.25f;
    if (last == "pc")
        return 15.0f;
    if (last == "mm")
        return 3.543307f;
    if (last == "cm")
        return 35.43307f;
    if (last == "in")
        return 90.0f;
    return 1.0f;
}

// The numbers between a function's parentheses, at most `limit`, split as
// path data is: a sign, or a second decimal point, starts the next number
// ("translate(10-5)", "matrix(.5 0 0-.5 10 20)", as minified files write them).
int ReadArguments(const char* from, const char* to, int limit, float* out)
{
    // The copy ends the text at the closing parenthesis, because getNextPathItem takes a
    // zero-terminated string and would otherwise read on into the next function.
    const std::string inside(from, to);
    char item[kItemRoom];
    int count = 0;
    // An empty item marks the end of the text. Items that aren't numbers are dropped without using
    // up the limit, and out must have room for limit values.
    for (const char* s = getNextPathItem(inside.c_str(), item); item[0] && count < limit; s = getNextPathItem(s, item))
        if (svgIsNumberChar(item[0]))
            out[count++] = svgNumber(item);
    return count;
}

// Scales all three opacities together, so the result doesn't depend on attribute order. From 1,
// opacity 0.5 and fill-opacity 0.4 give a fill opacity of 0.2 whichever is read first.
void MultiplyOpacity(SVGStyle& style, float opacity)
{
    style.opacity *= opacity;
    style.fillOpacity *= opacity;
    style.strokeOpacity *= opacity;
}

// Lays a named style over the current one, property by property. The reference may be an entity
// such as "&st0;" or a bare class name, as '&' and ';' are removed before the lookup; an unknown
// name changes nothing.
void ApplyNamedStyle(SVGParser& parser, const char* reference)
{
    std::string key;
    for (const char* c = reference; *c; ++c)
        if (*c != '&' && *c != ';')
            key += *c;
    const SVGStyle* named = parser.NamedStyle(TrimmedSpaces(key));
    if (!named)
        return;
    SVGStyle& current = parser.Current();
    // Only flagged properties are taken over. The transform and the style name have no flag, so a
    // named style never passes those on.
    const unsigned given = named->givenProperties;
    // Must be read before MultiplyOpacity changes current.opacity. The named fill opacity already
    // includes the named style's own opacity: with 0.5 on the element and 0.5 and fill-opacity 0.4
    // in the style, it is 0.2 and the result 0.1. Using the updated opacity would count the
    // style's 0.5 twice and give 0.05.
    const float inherited = current.opacity;
    if (given & SVGStyle::kFill) {
        current.hasFill = named->hasFill;
        current.fillColor = named->fillColor;
        current.fillColorAlpha = named->fillColorAlpha;
    }
    if (given & SVGStyle::kStroke) {
        current.hasStroke = named->hasStroke;
        current.strokeColor = named->strokeColor;
        current.strokeColorAlpha = named->strokeColorAlpha;
    }
    // A named style's opacities are its own (made from an opacity of 1), and
    // go under the opacity the element has so far.
    if (given & SVGStyle::kOpacity)
        MultiplyOpacity(current, named->opacity);
    if (given & SVGStyle::kFillOpacity)
        current.fillOpacity = named->fillOpacity * inherited;
    if (given & SVGStyle::kStrokeOpacity)
        current.strokeOpacity = named->strokeOpacity * inherited;
    if (given & SVGStyle::kStrokeWidth)
        current.strokeWidth = named->strokeWidth;
    // Hiding works in one direction: a named style can switch display off but not on again.
    if (given & SVGStyle::kHidden)
        current.displayed = false;
    // Merging the flags lets a named style that refers to another one pass on the other's
    // properties as its own.
    current.givenProperties |= given;
}

std::string Cut(std::string s)
{
    if (s.size() > kMaxDeclarationPart)
        s.resize(kMaxDeclarationPart);
    return s;
}

}  // namespace

// ---- Transforms ----

void SVGStyle::MultiplyTransform(const float* f)
{
    const float* m = transform;
    // Built in a separate array because every entry needs the old values of m, which is the
    // transform being replaced. The last column also adds m[4] and m[5], the translation already
    // present.
    const float product[6] = {m[0] * f[0] + m[2] * f[1],        m[1] * f[0] + m[3] * f[1],
                              m[0] * f[2] + m[2] * f[3],        m[1] * f[2] + m[3] * f[3],
                              m[0] * f[4] + m[2] * f[5] + m[4], m[1] * f[4] + m[3] * f[5] + m[5]};
    std::copy(product, product + 6, transform);
}

// Functions are multiplied on from left to right, so the last one written acts on a point first.
// "translate(10) scale(2)" on the identity gives {2, 0, 0, 2, 10, 0} and takes x = 3 to 16.
void SVGStyle::ApplyTransformList(const char* text)
{
    static constexpr struct {
        const char* name;
        int limit;
    } kFunctions[] = {{"matrix", 6}, {"translate", 2}, {"scale", 2}, {"rotate", 3}, {"skewX", 1}, {"skewY", 1}};
    for (const char* p = text; *p;) {
        int which = -1;
        // Compares case-sensitively at the current position. No name is the beginning of another,
        // so the table's order doesn't affect the match, but the branches below rely on it through
        // the index.
        for (int k = 0; k < static_cast<int>(std::size(kFunctions)) && which < 0; ++k)
            if (std::strncmp(p, kFunctions[k].name, std::strlen(kFunctions[k].name)) == 0)
                which = k;
        if (which < 0) {
            // Moves on a single character, which is how spaces, commas and unknown names are
            // passed over.
            ++p;
            continue;
        }
        // Without a ')' from here on no later function can have one either.
        const char* open = std::strchr(p, '(');
        const char* close = open ? std::strchr(open, ')') : nullptr;
        if (!close)
            break;
        // The zeros stand in for arguments not given; "rotate(90)" reads v[1] and v[2] as a centre
        // at the origin.
        float v[6] = {0, 0, 0, 0, 0, 0};
        const int n = ReadArguments(open + 1, close, kFunctions[which].limit, v);
        // A matrix with fewer than six numbers is ignored as a whole, not filled up with zeros.
        if (which == 0 && n == 6) {
            MultiplyTransform(v);
        } else if (which == 1 && n > 0) {
            const float f[6] = {1, 0, 0, 1, v[0], n > 1 ? v[1] : 0.0f};
            MultiplyTransform(f);
        } else if (which == 2 && n > 0) {
            // A single scale factor applies to both axes, whereas a single translate value above
            // moves x alone.
            const float f[6] = {v[0], 0, 0, n > 1 ? v[1] : v[0], 0, 0};
            MultiplyTransform(f);
        } else if (which == 3 && n > 0) {
            const float theta = v[0] * kPi / 180.0f;
            const float c = std::cos(theta), s = std::sin(theta);
            const float rotation[6] = {c, s, -s, c, 0, 0};
            const bool centred = std::fabs(v[1]) > kCentreEpsilon || std::fabs(v[2]) > kCentreEpsilon;
            const float to[6] = {1, 0, 0, 1, v[1], v[2]};
            const float back[6] = {1, 0, 0, 1, -v[1], -v[2]};
            // Around a centre the product is to × rotation × back, so a point is first shifted by
            // minus the centre, then turned, then shifted back. rotate(90 10 0) leaves (10, 0) in
            // place and takes (20, 0) to (10, 10).
            if (centred)
                MultiplyTransform(to);
            MultiplyTransform(rotation);
            if (centred)
                MultiplyTransform(back);
        } else if (which >= 4 && n > 0) {
            const float t = std::tan(v[0] * kPi / 180.0f);
            // skewX puts the tangent where y adds to x, skewY where x adds to y. skewX(45) takes
            // (0, 10) to (10, 10).
            const float skew[6] = {1, which == 5 ? t : 0.0f, which == 4 ? t : 0.0f, 1, 0, 0};
            MultiplyTransform(skew);
        }
        // Continues at the ')' itself, which starts no function name, so the next pass steps over
        // it.
        p = close;
    }
}

// ---- Attributes and style texts ----

bool svgParseAttr(SVGParser* parser, const char* name, const char* value)
{
    if (!parser || !name)
        return false;
    value = value ? value : "";
    SVGStyle& style = parser->Current();
    if (std::strcmp(name, "style") == 0) {
        svgParseStyle(parser, value);
    } else if (std::strcmp(name, "display") == 0) {
        // Any other value is accepted without effect, so a child can't undo an inherited
        // display:none.
        if (std::strcmp(value, "none") == 0) {
            style.displayed = false;
            style.givenProperties |= SVGStyle::kHidden;
        }
    } else if (std::strcmp(name, "fill") == 0) {
        style.givenProperties |= SVGStyle::kFill;
        // With "none" the stored colour and its alpha stay as they were; hasFill alone turns the
        // fill off. Stroke works the same way.
        style.hasFill = std::strcmp(value, "none") != 0;
        if (style.hasFill) {
            style.fillColor = parseColor(value);
            style.fillColorAlpha = parseColorAlpha(value);
        }
    } else if (std::strcmp(name, "fill-opacity") == 0) {
        // Replaces the inherited fill opacity instead of multiplying it, then brings in the
        // opacity gathered so far, which MultiplyOpacity keeps for this purpose.
        style.fillOpacity = NumberValue(value) * style.opacity;
        style.givenProperties |= SVGStyle::kFillOpacity;
    } else if (std::strcmp(name, "stroke") == 0) {
        style.givenProperties |= SVGStyle::kStroke;
        style.hasStroke = std::strcmp(value, "none") != 0;
        if (style.hasStroke) {
            style.strokeColor = parseColor(value);
            style.strokeColorAlpha = parseColorAlpha(value);
        }
    } else if (std::strcmp(name, "stroke-width") == 0) {
        // The unit is converted here, so strokeWidth is in user units: "2pt" is stored as 2.5.
        style.strokeWidth = NumberValue(value) * UnitFactor(value);
        style.givenProperties |= SVGStyle::kStrokeWidth;
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
        style.strokeOpacity = NumberValue(value) * style.opacity;
        style.givenProperties |= SVGStyle::kStrokeOpacity;
    } else if (std::strcmp(name, "opacity") == 0) {
        MultiplyOpacity(style, NumberValue(value));
        style.givenProperties |= SVGStyle::kOpacity;
    } else if (std::strcmp(name, "transform") == 0) {
        style.ApplyTransformList(value);
    } else if (std::strcmp(name, "style_name") == 0) {
        style.styleName = value;
    } else if (name[0] == '&') {
        // A reference inside a style text has no colon and arrives as a name with an empty value,
        // so the name itself is the reference.
        ApplyNamedStyle(*parser, name);
    } else if (std::strcmp(name, "class") == 0) {
        ApplyNamedStyle(*parser, value);
    } else {
        return false;
    }
    return true;
}

void svgParseStyle(SVGParser* parser, const char* text)
{
    const char* p = text ? text : "";
    while (*p) {
        while (IsSpace(*p))
            ++p;
        const char* end = std::strchr(p, ';');
        if (!end)
            end = p + std::strlen(p);
        std::string declaration(p, end);
        while (!declaration.empty() && (IsSpace(declaration.back()) || declaration.back() == ';'))
            declaration.pop_back();
        // The first colon separates name from value, and later ones stay in the value. Without a
        // colon the whole declaration is the name, since substr accepts npos as a length.
        const size_t colon = declaration.find(':');
        std::string name = declaration.substr(0, colon);
        while (!name.empty() && (IsSpace(name.back()) || name.back() == ':'))
            name.pop_back();
        std::string value;
        if (colon != std::string::npos) {
            size_t start = colon;
            while (start < declaration.size() && (declaration[start] == ':' || IsSpace(declaration[start])))
                ++start;
            value = declaration.substr(start);
        }
        // Skips the empty declarations left by doubled semicolons or trailing white space.
        if (!name.empty() || !value.empty())
            svgParseAttr(parser, Cut(name).c_str(), Cut(value).c_str());
        // Steps past the semicolon, but stays on the terminating zero so that the loop ends.
        p = *end ? end + 1 : end;
    }
}

uint32_t parseColor(const char* text)
{
    text = SkipSpaces(text ? text : "");
    if (*text == '#')
        return HexColour(text + 1);
    const std::string lowered = Lowered(text);
    if (lowered.compare(0, 3, "rgb") == 0)
        return RGBColour(lowered);
    if (lowered.compare(0, 3, "url") == 0)
        return 0xFFFFFF;
    // The whole remaining text has to equal a keyword, in any case. svgParseStyle has already
    // trimmed trailing white space from values that come through it.
    for (const NamedColour& row : kColourNames)
        if (lowered == row.name)
            return row.colour;
    return 0;
}

float parseColorAlpha(const char* text)
{
    text = SkipSpaces(text ? text : "");
    return *text == '#' ? HexAlpha(text + 1) : 1.0f;
}

// ---- Named styles ----

// A named style holds the properties its own style text gives (those of the
// named styles it refers to included): a style without a stroke leaves the
// outline as it was, and its fill:none switches the fill off.
void svgStartNamedStyle(SVGParser* parser, const char** attributes)
{
    std::unique_ptr<SVGStyle> named;
    {
        // The inner block ends own's lifetime before the style is registered, so the result has to
        // be copied out of Current() inside it.
        const SVGElementStyle own(*parser);
        // Clears the inherited flags, so that afterwards they show just what this style's text
        // gave. Opacity restarts at 1 for the same reason: ApplyNamedStyle multiplies in the
        // element's own.
        parser->Current().givenProperties = 0;
        parser->Current().opacity = 1.0f;
        // Attributes alternate name and value, so index 1 is the first attribute's value; the name
        // in front of it isn't checked.
        if (attributes && attributes[0])
            svgParseStyle(parser, attributes[1]);
        named = std::make_unique<SVGStyle>(parser->Current());
    }
    parser->AddNamedStyle(std::move(named));
}
