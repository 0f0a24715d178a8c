#pragma once

#include "pf_vector2.h"
#include "svgstyle.h"  // the style stack, held by value
#include "textobj.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class M_Shape;

// The working state of one SVG import. It reads a fixed subset of SVG with a
// scanner of its own that splits the text at '<' and '>' only: the elements
// g, path, rect, circle, ellipse, line, polyline, polygon and defs, and entity
// declarations, which become named styles. Everything else, character content
// included, is passed over; malformed markup is never rejected. Coordinates are
// user units, y negated into the mesh. The geometry goes to the outline builder.
class SVGParser {
public:
    static constexpr int kStyleLevels = 128;
    static constexpr int kMaxAttributes = 127;

    // The builder is not owned. The scan stops once the mesh holds more than
    // `pointLimit` points.
    SVGParser(TextObj* builder, TextObj::Progress progress, int pointLimit = TextObj::kMaxSVGPoints);
    ~SVGParser();
    SVGParser(const SVGParser&) = delete;
    SVGParser& operator=(const SVGParser&) = delete;

    // Scans a whole document of `length` bytes followed by a zero byte, in
    // place: tags, names and values are cut out by writing zero bytes into it.
    // The scan stops at the first zero byte.
    void Scan(char* text, size_t length);

    // The style stack: at most 128 levels; deeper groups are styled in the
    // innermost record. Every pop undoes one push, also past the limit.
    SVGStyle& Current() { return fStyles[static_cast<size_t>(fStyleTop)]; }
    int StyleDepth() const { return fStyleTop; }
    bool StyleStackFull() const { return fStyleTop >= kStyleLevels - 1; }
    void PushStyle();
    void PopStyle();

    // Of two named styles with one name the first is found, so only the first
    // is kept; past kMaxNamedStyles names further styles are passed over.
    static constexpr size_t kMaxNamedStyles = 65536;
    void AddNamedStyle(std::unique_ptr<SVGStyle> style);
    const SVGStyle* NamedStyle(const std::string& name) const;

    TextObj& Builder() const { return *fBuilder; }
    int PointLimit() const { return fPointLimit; }
    // The mesh passed the point limit: nothing more is built.
    bool Full() const;
    // The current record's transform, then y negated: a position in the mesh.
    PF_Vector2 ToMesh(PF_Vector2 p);
    // One shape over the builder's curves first..last in the current colours.
    // The shapes join the mesh, in the order they were made, at AddShapesToMesh:
    // while the document is read, every point added to the mesh would otherwise
    // pass every shape made so far.
    void MakeShape(int firstCurve, int lastCurve, bool hasFill);
    void AddShapesToMesh();

    bool inPath = false;  // a path was built and its end tag has not come yet
    bool inDefs = false;  // inside defs: only its own end tag counts
    // How deep inside symbol, clipPath, mask, marker and pattern elements the
    // scan is: what they hold is drawn only where it is used or applied, never
    // where it stands, so nothing inside them is built.
    int templateDepth = 0;

private:
    void HandleElement(char* text);
    void EndElement(const char* name);
    void ReportProgress(size_t position);

    std::array<SVGStyle, kStyleLevels> fStyles;
    int fStyleTop = 0;
    int fLevelsPastLimit = 0;  // pushes that found the stack full
    TextObj* fBuilder;  // not owned
    int fPointLimit;
    std::vector<std::unique_ptr<M_Shape>> fShapes;  // made, not yet in the mesh
    // The first named style of each name: references are looked up here, so a
    // document of many entities and references stays linear. A file of
    // nothing but declarations would otherwise hold many times its own size.
    std::unordered_map<std::string, std::unique_ptr<SVGStyle>> fNamedStyles;
    TextObj::Progress fProgress;
    size_t fLength = 0;
    float fReported = -1.0f;  // the fraction last reported
    size_t fNextCheck = 0;    // no report is due before this position
};

// The style level of one element's start, popped at its end. Past the stack's
// limit the innermost record is lent to the element and given back as it was,
// so that the element's own style stays its own.
class SVGElementStyle {
public:
    explicit SVGElementStyle(SVGParser& parser);
    ~SVGElementStyle();
    SVGElementStyle(const SVGElementStyle&) = delete;
    SVGElementStyle& operator=(const SVGElementStyle&) = delete;

private:
    SVGParser& fParser;
    std::unique_ptr<SVGStyle> fLent;
};

// Handles the start of one element; attributes are name and value strings
// alternating, ended by a null name.
void svgStartElement(void* parser, const char* name, const char** attributes);
// A polyline (closed 0) or polygon (closed 1).
void svgParsePoly(SVGParser* parser, const char** attributes, int closed);
// The next item of path data or of a point list (a number or a command letter)
// into `item` (room for 64 bytes); the position after it. At the end the item
// is empty.
const char* getNextPathItem(const char* s, char* item);
// A number as the C library's atof reads it in the C locale; what is no number,
// and what is not finite, reads as 0.
float svgNumber(const char* text);
// One of the characters numbers are made of: digits, signs, '.', 'e' and 'E'.
bool svgIsNumberChar(char c);
