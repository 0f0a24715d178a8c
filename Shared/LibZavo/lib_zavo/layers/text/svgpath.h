#pragma once

#include "pf_vector2.h"

class SVGParser;
class TextObj;

// The path data of one SVG path element, run through the outline builder:
// read in SVG coordinates, handed on in the mesh's through the current style's
// transform, so that every control point is mapped as the curve it shapes is.
// Every segment in handle mode, arcs as cubic pieces.
// Numbers before the first command letter are ignored; numbers beyond a
// command's arguments repeat it; unknown letters consume numbers without
// drawing.
class SVGPath {
public:
    static constexpr float kCornerThreshold = 0.866f;  // subpaths are closed with this corner test

    // The path stops once the builder's mesh holds more than the parser's
    // point limit.
    explicit SVGPath(SVGParser& parser);
    SVGPath(const SVGPath&) = delete;
    SVGPath& operator=(const SVGPath&) = delete;

    void Run(const char* data);
    // A subpath was drawn or moved to and not closed since.
    bool SubpathOpen() const { return fSubpathOpen; }
    // The open subpath has come back to its start after two segments at least.
    bool BackAtStart() const;

private:
    static constexpr int kMaxArguments = 10;
    // The kind of the last command: a smooth command mirrors the previous
    // control point only after a command of its own kind.
    enum class Smooth { kNone, kCubic, kQuadratic };

    const char* NextItem(const char* s, char* item) const;
    void Letter(char command);
    void Number(float value);
    void Execute();
    void MoveTo(PF_Vector2 p);
    void LineTo(PF_Vector2 p, bool plain);
    void Cubic(PF_Vector2 c1, PF_Vector2 c2, PF_Vector2 end);    // leaves the remembered control point
    void CurveTo(PF_Vector2 c1, PF_Vector2 c2, PF_Vector2 end);  // remembers c2
    void QuadTo(PF_Vector2 control, PF_Vector2 end);
    void ArcTo(float rx, float ry, float rotation, bool largeArc, bool sweep, PF_Vector2 end);
    void EnsureContour();
    PF_Vector2 Argument(int i, PF_Vector2 origin) const;
    PF_Vector2 Reflected(Smooth kind) const;
    PF_Vector2 ToMesh(PF_Vector2 p) const;

    SVGParser& fParser;
    TextObj& fBuilder;
    int fPointLimit;
    PF_Vector2 fCurrent;
    PF_Vector2 fSubpathStart;
    PF_Vector2 fControl;  // the smooth commands' remembered control point
    Smooth fLastCurve = Smooth::kNone;
    float fArgs[kMaxArguments] = {};
    int fCount = 0;
    char fCommand = 0;  // none before the first letter
    int fNeeded = 0;
    bool fSubpathOpen = false;
    bool fMoveNext = true;  // the next pair of a move starts a contour
};
