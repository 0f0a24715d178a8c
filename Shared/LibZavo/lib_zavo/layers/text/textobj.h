#pragma once

#include "pf_rgbcolor.h"
#include "pf_vector2.h"
#include "zavodoclimits.h"

#include <functional>
#include <memory>
#include <vector>

class M_Mesh;
class M_Shape;
class PF_Error;
class PF_IoStream;
struct InsertTextParams;
struct FT_Outline_;

// Turns outlines into vector geometry of a mesh: one closed curve per contour
// and shapes that fill or stroke ranges of those curves. Glyph outlines of a
// font (CreateTextObject), and the SVG and Illustrator imports, drive the same
// path operations: start a contour, add straight or cubic segments, close it.
// A short-lived working object for one build; it writes into a mesh it does
// not own, on the thread that owns that mesh.
class TextObj {
public:
    using Progress = std::function<void(bool done, float fraction)>;

    // A scale at or below 0.000001, or not a finite number, becomes 2^-12.
    TextObj(M_Mesh* mesh, int frame, float scale);

    // Lays out `params.Text` in `params.FontName` (the fallback of TextFont when
    // this machine lacks it), one shape per glyph (or one for all with OneFill),
    // lines justified. `progress` may be empty.
    // The characters whose outlines would take the text past `most` points
    // (ZavoDocLimits::kMostTextPoints unless a test sets fewer) are left out,
    // with an error line that says so.
    void CreateTextObject(const InsertTextParams& params, int docHeight, int startLine, const Progress& progress);
    void LimitTextPoints(int most) { fMostPoints = most; }

    // One glyph's outline (font units) as closed curves appended to the mesh,
    // at the offset set last. A contour that never leaves its start (a
    // one-point hinting anchor, which draws nothing) is left out.
    void BuildGlyph(FT_Outline_* outline);
    // The open contour has no segment yet and none of these points leaves its start.
    bool StaysAtContourStart(const PF_Vector2* points, int count) const;

    // Path operations; positions are in outline units.
    void StartContour(PF_Vector2 at);
    void IterateLineTo(PF_Vector2 to, bool plain);
    // A cubic from the last position; tags[0] with the bit of value 2 keeps
    // the handles, otherwise the segment is subdivided into plain points.
    void IterateBezierTo(const PF_Vector2* points, const char* tags);
    // Closes the open contour; the index of the mesh's last curve, or -1 when
    // nothing was closed. A negative threshold means 0.999.
    int IterateCloseCurve(float cornerThreshold);
    // Ends the open contour without closing it, its handles written; the index
    // of the mesh's last curve, or -1 when the contour had no segment.
    int EndContourOpen();
    void AddPoint(const PF_Vector2* points, bool append);
    void RefineInteriorControlPoints();
    // One shape over the curves firstCurve .. lastCurve; line width in pixels.
    void CreateShape(int firstCurve, int lastCurve, bool hasFill, bool hasOutline, rgb_color fillColor,
                     rgb_color lineColor, float lineWidth);
    // The same shape without adding it to the mesh; null when it has no edge.
    std::unique_ptr<M_Shape> BuildShape(int firstCurve, int lastCurve, bool hasFill, bool hasOutline,
                                        rgb_color fillColor, rgb_color lineColor, float lineWidth);
    // The same over the curves made since `firstCurve`, with the text's colours.
    int FirstCurve() const { return fFirstCurve; }
    // The next contour's curve becomes the first curve (after a shape took the
    // curves made so far).
    void ForgetFirstCurve() { fFirstCurve = -1; }
    // Adds shapes made aside to the mesh, in their order, named as the mesh
    // names a shape given without a name ("S" and the first free number from
    // one past its count) but against a set of the names taken: the mesh would
    // look through all its shapes for each. The importers keep their shapes
    // aside while they read, because every point welded into the mesh passes
    // every shape it holds.
    static void AddShapesToMesh(M_Mesh* mesh, std::vector<std::unique_ptr<M_Shape>>& shapes);
    float Scale() const { return fScale; }
    void SetOffset(PF_Vector2 offset) { fOffset = offset; }
    void SetDocHeight(int height) { fDocHeight = height; }

    // Illustrator-era PostScript outlines (Illustrator 8 and earlier, EPS) from
    // the stream's start, in the file's units; line widths are scaled by the
    // frame height in pixels. A PDF-based file is refused with an alert; at more
    // than 10000 points the import stops with an alert unless `noLimit`. The
    // alert comes once the mesh is whole again (its edges sorted, its strays
    // gone), so nothing drawn while it waits sees a half-built mesh.
    void ImportIllustrator(PF_IoStream& stream, int frameHeight, const Progress& progress, bool noLimit);
    // Why a read of outlines ended before its file did.
    enum class IllustratorStop { kEnded, kTooNew, kTooBig };
    // The same read without its alert, for a caller with more to do first:
    // the alert is then the caller's last act.
    IllustratorStop ReadIllustrator(PF_IoStream& stream, int frameHeight, const Progress& progress, bool noLimit);
    static void AlertIllustratorStop(IllustratorStop stop);
    // The outlines of an SVG document from the stream's position, in user
    // units with y negated. False, with the error when asked (owned by the
    // caller), when the stream cannot be read whole or holds more than
    // kMaxSVGBytes, or when the outlines pass `pointLimit` points, where the
    // import stops (each point takes a few kilobytes: a document that passes
    // kMaxSVGPoints would take more memory than a machine has); malformed
    // markup is never rejected.
    static constexpr long long kMaxSVGBytes = 256LL << 20;
    static constexpr int kMaxSVGPoints = 2000000;
    [[nodiscard]] bool ImportSVG(PF_IoStream& stream, int docHeight, const Progress& progress,
                                 PF_Error** error = nullptr, int pointLimit = kMaxSVGPoints);

    // A position read from an outside file, kept where the mesh's float
    // arithmetic (lengths, handle angles) stays finite: what is not a number
    // becomes 0 and larger magnitudes are clamped to kMaxImportCoordinate.
    static constexpr float kMaxImportCoordinate = 1e18f;
    static PF_Vector2 BoundedPosition(PF_Vector2 p);

    // The state of the open contour, for the importers.
    int StartPoint() const { return fStartPoint; }
    PF_Vector2 LastPos() const { return fLastPos; }
    PF_Vector2 ContourStart() const { return fContourStart; }
    int Frame() const { return fFrame; }
    M_Mesh* Mesh() const { return fMesh; }

    // FreeType's quadratic raised to a cubic: the two handles.
    static void ConicToCubic(PF_Vector2 start, PF_Vector2 control, PF_Vector2 end, PF_Vector2* handles);

private:
    PF_Vector2 MeshPosition(PF_Vector2 p) const;
    void AppendControl(PF_Vector2 meshPosition);
    void AppendPlain(PF_Vector2 to);
    void ReportTextLeftOut(const InsertTextParams& params, size_t from) const;
    void LayOutLines(const std::vector<std::pair<int, int>>& lines, int firstPoint, int justification);
    void MakeGlyphShape(const InsertTextParams& params, int firstCurve, std::vector<std::unique_ptr<M_Shape>>& shapes);

    float fScale;
    int fStartPoint = -1;
    int fFirstCurve = -1;
    PF_Vector2 fLastPos;
    PF_Vector2 fOffset;
    PF_Vector2 fContourStart;
    bool fNewContour = false;
    PF_Vector2 fStartDir;
    PF_Vector2 fLastDir;
    int fFrame;
    M_Mesh* fMesh;  // not owned
    int fDocHeight = 1;
    int fMostPoints = ZavoDocLimits::kMostTextPoints;
    std::vector<PF_Vector2> fControlPoints;  // three per point of the open contour, mesh units
};
