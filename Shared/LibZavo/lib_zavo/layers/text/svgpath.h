#pragma once

#include "pf_vector2.h"

class TextObj;

// The path data of one SVG path element, run through the outline builder in
// SVG coordinates: every segment in handle mode, arcs as cubic pieces.
// Numbers before the first command letter are ignored; numbers beyond a
// command's arguments repeat it; unknown letters consume numbers without
// drawing.
class SVGPath {
public:
    static constexpr float kCornerThreshold = 0.866f;  // subpaths are closed with this corner test

    // The builder is not owned; the path stops once its mesh holds more than
    // `pointLimit` points.
    SVGPath(TextObj& builder, int pointLimit);
    SVGPath(const SVGPath&) = delete;
    SVGPath& operator=(const SVGPath&) = delete;

    void Run(const char* data);
    // A subpath was drawn or moved to and not closed since.
    bool SubpathOpen() const { return fSubpathOpen; }

private:
    static constexpr int kMaxArguments = 10;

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
    PF_Vector2 Reflected() const;

    TextObj& fBuilder;
    int fPointLimit;
    PF_Vector2 fCurrent;
    PF_Vector2 fSubpathStart;
    PF_Vector2 fControl;  // the smooth commands' remembered control point
    bool fHaveControl = false;
    float fArgs[kMaxArguments] = {};
    int fCount = 0;
    char fCommand = 0;  // none before the first letter
    int fNeeded = 0;
    bool fSubpathOpen = false;
    bool fMoveNext = true;  // the next pair of a move starts a contour
};
