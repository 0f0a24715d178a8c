#include "svgparser.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "svgpath.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr float kRadiusEpsilon = 0.000001f;
constexpr float kProgressStep = 0.02f;
constexpr int kItemRoom = 64;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool IsDocumentTypeTag(const char* element) { return strncasecmp(element, "!doctype", 8) == 0; }

PF_Vector2 Sub(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2(a.x - b.x, a.y - b.y); }
PF_Vector2 Add(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2(a.x + b.x, a.y + b.y); }
PF_Vector2 Mul(PF_Vector2 a, float k) { return PF_Vector2(a.x * k, a.y * k); }
float Length(PF_Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The unit direction times `factor` of the vector's length; (0, 1) stands for
// the direction of a vector too short to have one.
PF_Vector2 ScaledAlong(PF_Vector2 v, float factor)
{
    const float length = Length(v);
    const PF_Vector2 unit = length < kRadiusEpsilon ? PF_Vector2(0.0f, 1.0f) : Mul(v, 1.0f / length);
    return Mul(unit, length * factor);
}

// Opacity 0..1 as an alpha byte, halves rounded away from zero. Group
// opacities beyond every float multiply into one that is not a number (an
// infinite one times 0): as opacities are clamped to 0..1 first, that is 0.
uint8_t AlphaOf(float opacity)
{
    if (std::isnan(opacity))
        return 0;
    const float x = std::clamp(opacity * 255.0f, -1.0f, 256.0f);
    const int a = x > 0.0f ? static_cast<int>(x + 0.5f) : -static_cast<int>(0.5f - x);
    return static_cast<uint8_t>(std::clamp(a, 0, 255));
}

// A stroke width is given in the element's own units, which its transform
// scales: by the root of the area scale, the mean of its scales along the two
// axes (a drawing under a scaled group keeps its outlines in proportion).
float StrokeWidthInMesh(const SVGStyle& style)
{
    const float* t = style.transform;
    const double areaScale = std::fabs(static_cast<double>(t[0]) * t[3] - static_cast<double>(t[1]) * t[2]);
    const double width = style.strokeWidth * std::sqrt(areaScale);
    if (std::isnan(width))
        return 0.0f;
    return static_cast<float>(std::min(width, static_cast<double>(TextObj::kMaxImportCoordinate)));
}

rgb_color ShapeColour(uint32_t colour, float opacity)
{
    return rgb_color{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                     static_cast<uint8_t>(colour), AlphaOf(opacity)};
}

// The geometry attributes of a basic shape, in the order `names` gives; a
// missing one is 0, and not `given` when that is asked. Style attributes go
// to the style first. False when the shape is not displayed.
bool ReadGeometry(SVGParser& parser, const char** attributes, const char* const* names, int count, float* values,
                  bool* given = nullptr)
{
    std::fill(values, values + count, 0.0f);
    if (given)
        std::fill(given, given + count, false);
    for (const char** a = attributes; a[0]; a += 2) {
        if (svgParseAttr(&parser, a[0], a[1]))
            continue;
        for (int i = 0; i < count; ++i) {
            if (!Is(a[0], names[i]))
                continue;
            values[i] = svgNumber(a[1]);
            if (given)
                given[i] = true;
        }
    }
    return parser.Current().displayed;
}

// A shape over the one curve `curve`, when there is one.
void ShapeOfCurve(SVGParser& parser, int curve, bool hasFill)
{
    if (curve >= 0)
        parser.MakeShape(curve, curve, hasFill);
}

// A corner's radii: one given alone (or the other negative) stands for both;
// each is at most half the side it rounds. Square corners are (0, 0).
PF_Vector2 CornerRadii(float rx, float ry, bool rxGiven, bool ryGiven, float width, float height)
{
    rxGiven = rxGiven && rx >= 0.0f;
    ryGiven = ryGiven && ry >= 0.0f;
    if (!rxGiven)
        rx = ryGiven ? ry : 0.0f;
    if (!ryGiven)
        ry = rx;
    rx = std::min(rx, std::fabs(width) / 2.0f);
    ry = std::min(ry, std::fabs(height) / 2.0f);
    if (rx <= kRadiusEpsilon || ry <= kRadiusEpsilon)
        return PF_Vector2(0.0f, 0.0f);
    return PF_Vector2(rx, ry);
}

// A quarter ellipse from `from` to `to` around the box corner `corner`, in SVG
// coordinates, with the handles of a cubic that follows it.
void RoundCorner(SVGParser& parser, PF_Vector2 from, PF_Vector2 corner, PF_Vector2 to)
{
    constexpr float kQuarter = 0.5522848f;  // handle over radius
    const PF_Vector2 points[3] = {parser.ToMesh(Add(from, Mul(Sub(corner, from), kQuarter))),
                                  parser.ToMesh(Add(to, Mul(Sub(corner, to), kQuarter))), parser.ToMesh(to)};
    const char tags[3] = {2, 2, 1};
    parser.Builder().IterateBezierTo(points, tags);
}

void BuildRect(SVGParser& parser, const char** attributes)
{
    static const char* const kNames[] = {"x", "y", "width", "height", "rx", "ry"};
    float v[6];
    bool given[6];
    const bool displayed = ReadGeometry(parser, attributes, kNames, 6, v, given);
    const float x = v[0], y = v[1], w = v[2], h = v[3];
    if (!displayed || w == 0.0f || h == 0.0f)
        return;
    const PF_Vector2 radii = CornerRadii(v[4], v[5], given[4], given[5], w, h);
    // Insets along each side, signed as the side runs.
    const float ix = std::copysign(radii.x, w), iy = std::copysign(radii.y, h);
    const PF_Vector2 corners[4] = {PF_Vector2(x + w, y), PF_Vector2(x + w, y + h), PF_Vector2(x, y + h), PF_Vector2(x, y)};
    // Each corner's way in and way out, going round from the top left.
    const PF_Vector2 in[4] = {PF_Vector2(x + w - ix, y), PF_Vector2(x + w, y + h - iy), PF_Vector2(x + ix, y + h),
                              PF_Vector2(x, y + iy)};
    const PF_Vector2 out[4] = {PF_Vector2(x + w, y + iy), PF_Vector2(x + w - ix, y + h), PF_Vector2(x, y + h - iy),
                               PF_Vector2(x + ix, y)};
    TextObj& builder = parser.Builder();
    const bool rounded = radii.x > 0.0f;
    builder.StartContour(parser.ToMesh(rounded ? out[3] : corners[3]));
    for (int i = 0; i < 4; ++i) {
        if (!rounded) {
            builder.IterateLineTo(parser.ToMesh(corners[i]), false);
            continue;
        }
        const PF_Vector2 from = out[(i + 3) % 4];
        if (from.x != in[i].x || from.y != in[i].y)  // a side longer than its two corners
            builder.IterateLineTo(parser.ToMesh(in[i]), false);
        RoundCorner(parser, in[i], corners[i], out[i]);
    }
    ShapeOfCurve(parser, builder.IterateCloseCurve(-1.0f), parser.Current().hasFill);
}

// Four cubic quarters with handles of 9/16 of the transformed radius.
void BuildEllipse(SVGParser& parser, float cx, float cy, float rx, float ry)
{
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx <= kRadiusEpsilon || ry <= kRadiusEpsilon)
        return;
    const PF_Vector2 e = parser.ToMesh(PF_Vector2(cx + rx, cy)), w = parser.ToMesh(PF_Vector2(cx - rx, cy));
    const PF_Vector2 n = parser.ToMesh(PF_Vector2(cx, cy + ry)), s = parser.ToMesh(PF_Vector2(cx, cy - ry));
    constexpr float kHandle = 0.5f * 9.0f * 2.0f * 0.03125f;
    const PF_Vector2 hx = ScaledAlong(Sub(e, w), kHandle), hy = ScaledAlong(Sub(n, s), kHandle);
    TextObj& builder = parser.Builder();
    builder.StartContour(n);
    const PF_Vector2 quarters[4][3] = {{Add(n, hx), Add(e, hy), e},
                                       {Sub(e, hy), Add(s, hx), s},
                                       {Sub(s, hx), Sub(w, hy), w},
                                       {Add(w, hy), Sub(n, hx), n}};
    const char tags[3] = {2, 2, 1};
    for (const auto& quarter : quarters)
        builder.IterateBezierTo(quarter, tags);
    ShapeOfCurve(parser, builder.IterateCloseCurve(-1.0f), parser.Current().hasFill);
}

void BuildCircle(SVGParser& parser, const char** attributes)
{
    static const char* const kNames[] = {"cx", "cy", "r"};
    float v[3];
    if (ReadGeometry(parser, attributes, kNames, 3, v))
        BuildEllipse(parser, v[0], v[1], v[2], v[2]);
}

void BuildEllipseElement(SVGParser& parser, const char** attributes)
{
    static const char* const kNames[] = {"cx", "cy", "rx", "ry"};
    float v[4];
    if (ReadGeometry(parser, attributes, kNames, 4, v))
        BuildEllipse(parser, v[0], v[1], v[2], v[3]);
}

void BuildLine(SVGParser& parser, const char** attributes)
{
    static const char* const kNames[] = {"x1", "y1", "x2", "y2"};
    float v[4];
    if (!ReadGeometry(parser, attributes, kNames, 4, v))
        return;
    TextObj& builder = parser.Builder();
    builder.StartContour(parser.ToMesh(PF_Vector2(v[0], v[1])));
    builder.IterateLineTo(parser.ToMesh(PF_Vector2(v[2], v[3])), false);
    ShapeOfCurve(parser, builder.EndContourOpen(), false);
}

// A path's style, which may follow its data, is read first: the data goes
// into the mesh through the transform.
void BuildPath(SVGParser& parser, const char** attributes)
{
    TextObj& builder = parser.Builder();
    M_Mesh* mesh = builder.Mesh();
    const int firstCurve = mesh->CountCurves();
    for (const char** a = attributes; a[0]; a += 2) {
        if (Is(a[0], "style"))
            svgParseStyle(&parser, a[1]);
        else if (!Is(a[0], "d"))
            svgParseAttr(&parser, a[0], a[1]);
    }
    if (!parser.Current().displayed)
        return;
    SVGPath path(parser);
    for (const char** a = attributes; a[0]; a += 2)
        if (Is(a[0], "d") && *a[1])
            path.Run(a[1]);
    const bool hasFill = parser.Current().hasFill;
    if (path.SubpathOpen()) {
        // A filled subpath is closed for the fill while its outline keeps the
        // gap; one back at its start has no gap, and all its segments are drawn.
        if (!hasFill) {
            (void)builder.EndContourOpen();
        } else if (path.BackAtStart()) {
            builder.IterateCloseCurve(SVGPath::kCornerThreshold);
        } else if (builder.IterateCloseCurve(SVGPath::kCornerThreshold) >= 0) {
            M_Curve* last = mesh->Curve(mesh->CountCurves() - 1);
            last->SetSegmentOn(last->CountPoints() + (last->fClosed ? 1 : 0) - 2, false);
        }
    }
    parser.MakeShape(firstCurve, mesh->CountCurves() - 1, hasFill);
}

}  // namespace

// ---- The parser ----

SVGParser::SVGParser(TextObj* builder, TextObj::Progress progress, int pointLimit)
    : fBuilder(builder), fPointLimit(pointLimit), fProgress(std::move(progress))
{
}

bool SVGParser::Full() const
{
    return fBuilder->Mesh()->CountPoints() > fPointLimit;
}

SVGParser::~SVGParser() = default;

void SVGParser::PushStyle()
{
    if (StyleStackFull()) {
        ++fLevelsPastLimit;
        return;
    }
    fStyles[static_cast<size_t>(fStyleTop) + 1] = fStyles[static_cast<size_t>(fStyleTop)];
    ++fStyleTop;
}

void SVGParser::PopStyle()
{
    if (fLevelsPastLimit > 0)
        --fLevelsPastLimit;
    else if (fStyleTop > 0)
        --fStyleTop;
}

SVGElementStyle::SVGElementStyle(SVGParser& parser) : fParser(parser)
{
    if (parser.StyleStackFull())
        fLent = std::make_unique<SVGStyle>(parser.Current());
    else
        parser.PushStyle();
}

SVGElementStyle::~SVGElementStyle()
{
    if (fLent)
        fParser.Current() = *fLent;
    else
        fParser.PopStyle();
}

void SVGParser::AddNamedStyle(std::unique_ptr<SVGStyle> style)
{
    if (fNamedStyles.size() < kMaxNamedStyles)
        fNamedStyles.try_emplace(std::string(style->styleName.Buffer()), std::move(style));
}

const SVGStyle* SVGParser::NamedStyle(const std::string& name) const
{
    const auto found = fNamedStyles.find(name);
    return found == fNamedStyles.end() ? nullptr : found->second.get();
}

PF_Vector2 SVGParser::ToMesh(PF_Vector2 p)
{
    const float* t = Current().transform;
    return TextObj::BoundedPosition(PF_Vector2(t[0] * p.x + t[2] * p.y + t[4], -(t[1] * p.x + t[3] * p.y + t[5])));
}

void SVGParser::MakeShape(int firstCurve, int lastCurve, bool hasFill)
{
    const SVGStyle& style = Current();
    const float width = StrokeWidthInMesh(style);
    const rgb_color fill = ShapeColour(style.fillColor, style.fillOpacity * style.fillColorAlpha);
    const rgb_color line = ShapeColour(style.strokeColor, style.strokeOpacity * style.strokeColorAlpha);
    std::unique_ptr<M_Shape> shape =
        fBuilder->BuildShape(firstCurve, lastCurve, hasFill, style.hasStroke, fill, line, width);
    if (shape)
        fShapes.push_back(std::move(shape));
}

void SVGParser::AddShapesToMesh()
{
    TextObj::AddShapesToMesh(fBuilder->Mesh(), fShapes);
}

void SVGParser::ReportProgress(size_t position)
{
    if (!fProgress || position < fNextCheck)
        return;
    const float fraction = static_cast<float>(position) / static_cast<float>(fLength);
    if (fraction > fReported + kProgressStep) {
        fProgress(false, fraction);
        fReported = fraction;
        // A lower bound of the next position that can report.
        fNextCheck = static_cast<size_t>(std::max(0.0f, (fReported + kProgressStep) * static_cast<float>(fLength) - 2.0f));
    } else {
        ++fNextCheck;
    }
}

void SVGParser::Scan(char* text, size_t length)
{
    fLength = std::max<size_t>(length, 1);
    bool inTag = false;
    char* element = nullptr;
    for (size_t i = 0; i < length && text[i]; ++i) {
        if (!inTag && text[i] == '<') {
            text[i] = 0;
            element = text + i + 1;
            inTag = true;
        } else if (inTag && (text[i] == '>' || (text[i] == '[' && IsDocumentTypeTag(element)))) {
            // A document type's internal subset ends its tag, so that the
            // entity declarations inside it are read, the first one too.
            text[i] = 0;
            HandleElement(element);
            inTag = false;
            if (Full())
                break;
        }
        ReportProgress(i);
    }
}

namespace {

// An entity declaration ("!ENTITY st0 "fill:red;"") as the named_style element
// it stands for; the entity's closing quote (either quote) ends the attribute
// value, which opens with the same one.
std::string NamedStyleElement(const char* declaration)
{
    std::string rest(declaration);
    const auto notSpace = [](char c) { return !IsSpace(c); };
    rest.erase(rest.begin(), std::find_if(rest.begin(), rest.end(), notSpace));
    rest.erase(std::find_if(rest.rbegin(), rest.rend(), notSpace).base(), rest.end());
    const size_t quote = rest.find_first_of("\"'");
    std::string name = quote == std::string::npos ? std::string() : rest.substr(0, quote);
    while (!name.empty() && IsSpace(name.back()))
        name.pop_back();
    const std::string value = quote == std::string::npos ? rest : rest.substr(quote + 1);
    const char opening = quote == std::string::npos ? '"' : rest[quote];
    return std::string("named_style style=") + opening + "style_name:" + name + ";" + value;
}

}  // namespace

void SVGParser::HandleElement(char* text)
{
    while (IsSpace(*text))
        ++text;
    const bool endTag = *text == '/';
    if (endTag)
        ++text;
    std::string entity;
    if (strncasecmp(text, "!entity", 7) == 0) {
        entity = NamedStyleElement(text + 7);
        text = entity.data();
    }
    if (*text == 0 || *text == '!' || *text == '?')
        return;
    char* name = text;
    while (*text && !IsSpace(*text))
        ++text;
    if (*text)
        *text++ = 0;
    if (endTag) {
        EndElement(name);
        return;
    }
    const char* attributes[2 * kMaxAttributes + 1];
    int count = 0;
    bool selfClosing = false;
    while (count < kMaxAttributes) {
        while (IsSpace(*text))
            ++text;
        if (*text == 0)
            break;
        if (*text == '/') {
            selfClosing = true;
            break;
        }
        char* attributeName = text;
        while (*text && !IsSpace(*text) && *text != '=')
            ++text;
        // A value is quoted with either quote, and ends at the same one.
        char* open = *text ? std::strpbrk(text + 1, "\"'") : nullptr;
        if (*text)
            *text = 0;
        if (!open)
            break;  // no value: this attribute and the rest of the tag are dropped
        char* value = open + 1;
        char* close = std::strchr(value, *open);
        if (close)
            *close = 0;
        text = close ? close + 1 : value + std::strlen(value);
        attributes[2 * count] = attributeName;
        attributes[2 * count + 1] = value;
        ++count;
    }
    attributes[2 * count] = nullptr;
    svgStartElement(this, name, attributes);
    if (selfClosing)
        EndElement(name);
}

namespace {

bool IsTemplate(const char* name)
{
    for (const char* kind : {"symbol", "clipPath", "mask", "marker", "pattern"})
        if (Is(name, kind))
            return true;
    return false;
}

}  // namespace

void SVGParser::EndElement(const char* name)
{
    if (Is(name, "defs")) {
        inDefs = false;
        return;
    }
    if (inDefs)
        return;
    if (IsTemplate(name)) {
        templateDepth = std::max(0, templateDepth - 1);
        return;
    }
    if (templateDepth > 0)
        return;
    if (Is(name, "g"))
        PopStyle();
    else if (Is(name, "path"))
        inPath = false;
}

// ---- Elements ----

void svgStartElement(void* parser, const char* name, const char** attributes)
{
    SVGParser& p = *static_cast<SVGParser*>(parser);
    if (p.inDefs)
        return;
    if (IsTemplate(name)) {
        ++p.templateDepth;
        return;
    }
    if (p.templateDepth > 0)
        return;
    if (Is(name, "g")) {
        p.PushStyle();
        for (const char** a = attributes; a[0]; a += 2) {
            if (Is(a[0], "style"))
                svgParseStyle(&p, a[1]);
            else
                svgParseAttr(&p, a[0], a[1]);
        }
    } else if (Is(name, "defs")) {
        p.inDefs = true;
    } else if (Is(name, "named_style")) {
        svgStartNamedStyle(&p, attributes);
    } else if (Is(name, "path")) {
        if (p.inPath)
            return;
        {
            const SVGElementStyle own(p);
            BuildPath(p, attributes);
        }
        p.inPath = true;
    } else {
        using Builder = void (*)(SVGParser&, const char**);
        static constexpr struct {
            const char* name;
            Builder build;
        } kShapes[] = {{"rect", BuildRect},
                       {"circle", BuildCircle},
                       {"ellipse", BuildEllipseElement},
                       {"line", BuildLine},
                       {"polyline", [](SVGParser& q, const char** a) { svgParsePoly(&q, a, 0); }},
                       {"polygon", [](SVGParser& q, const char** a) { svgParsePoly(&q, a, 1); }}};
        for (const auto& shape : kShapes) {
            if (!Is(name, shape.name))
                continue;
            const SVGElementStyle own(p);
            shape.build(p, attributes);
            return;
        }
    }
}

// The style is read first, as for a path: the points go into the mesh through
// the transform.
void svgParsePoly(SVGParser* parser, const char** attributes, int closed)
{
    TextObj& builder = parser->Builder();
    std::vector<const char*> pointLists;
    for (const char** a = attributes; a[0]; a += 2)
        if (!svgParseAttr(parser, a[0], a[1]) && Is(a[0], "points") && *a[1])
            pointLists.push_back(a[1]);
    if (!parser->Current().displayed)
        return;
    bool moveNext = true;
    for (const char* points : pointLists) {
        char item[kItemRoom];
        float pending = 0.0f;
        bool paired = false;
        for (const char* s = points; *s && !parser->Full();) {
            s = getNextPathItem(s, item);
            const float value = svgNumber(item);
            if (!paired) {
                pending = value;
                paired = true;
                continue;
            }
            paired = false;
            const PF_Vector2 p = parser->ToMesh(PF_Vector2(pending, value));
            if (moveNext) {
                builder.StartContour(p);
                moveNext = false;
            } else {
                builder.IterateLineTo(p, false);
            }
        }
    }
    const int curve = closed ? builder.IterateCloseCurve(-1.0f) : builder.EndContourOpen();
    ShapeOfCurve(*parser, curve, parser->Current().hasFill);
}

const char* getNextPathItem(const char* s, char* item)
{
    int length = 0;
    const auto put = [&](char c) {
        if (length < kItemRoom - 1)
            item[length++] = c;
    };
    item[0] = 0;
    while (*s && (IsSpace(*s) || *s == ','))
        ++s;
    if (!*s)
        return s;
    if (!svgIsNumberChar(*s)) {
        item[0] = *s;
        item[1] = 0;
        return s + 1;
    }
    while (*s == '+' || *s == '-')
        put(*s++);
    // A sign belongs to the number only as an exponent's sign; any other
    // starts the next number. So does a second '.', or one in the exponent:
    // "M.5.5" is the point (0.5, 0.5), as minified documents write it.
    bool point = false, exponent = false;
    for (char previous = 0; svgIsNumberChar(*s); previous = *s++) {
        if ((*s == '+' || *s == '-') && previous != 'e' && previous != 'E')
            break;
        if (*s == '.' && (point || exponent))
            break;
        point = point || *s == '.';
        exponent = exponent || *s == 'e' || *s == 'E';
        put(*s);
    }
    item[length] = 0;
    return s;
}

bool svgIsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// strtod's reading in the C locale (leading white space, one optional '+'),
// through from_chars, which needs no locale and no allocation.
float svgNumber(const char* text)
{
    while (IsSpace(*text))
        ++text;
    if (*text == '+' && (text[1] == '.' || (text[1] >= '0' && text[1] <= '9')))
        ++text;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(text, text + std::strlen(text), value);
    if (read.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > 3.0e38)
        return 0.0f;
    return static_cast<float>(value);
}
