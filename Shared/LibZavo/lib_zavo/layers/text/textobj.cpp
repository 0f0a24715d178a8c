/*
 * Outlines arrive here as contours, either from FreeType's decomposition of a glyph or from an
 * importer's calls, and leave as mesh curves and shapes. A contour runs from StartContour through
 * line and cubic steps to IterateCloseCurve or EndContourOpen; meanwhile fControlPoints gathers
 * handle positions, which RefineInteriorControlPoints writes to the mesh's last curve at the end.
 * CreateTextObject walks the characters with a pen in font units, builds glyphs through
 * BuildGlyph, keeps their shapes aside, then adds them and justifies the lines. fStartPoint is
 * negative while no contour is open, and fFirstCurve marks where the next shape's curves begin.
 */
#include "textobj.h"

#include "inserttextparams.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_convertutf.h"
#include "pf_font.h"
#include "textfont.h"
#include "zavoconsole.h"
#include "zavoglobals.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

constexpr float kMinScale = 0.000001f;
// CreateTextObject uses the same 4096 when it turns tracking into font units, so at this scale the
// tracking factor is also the gap in mesh units.
constexpr float kDefaultScale = 1.0f / 4096.0f;
constexpr float kZeroLength = 0.000001f;
// The cosine of about 2.6 degrees: two unit directions whose dot product falls below it meet in a
// corner.
constexpr float kCornerDot = 0.999f;
constexpr float kTwoThirds = 0.6666667f;
constexpr float kRefinedCurvature = 0.3f;
constexpr size_t kInitialControls = 128;

PF_Vector2 Sub(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2(a.x - b.x, a.y - b.y); }
PF_Vector2 Add(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2(a.x + b.x, a.y + b.y); }
PF_Vector2 Mul(PF_Vector2 a, float k) { return PF_Vector2(a.x * k, a.y * k); }
float Dot(PF_Vector2 a, PF_Vector2 b) { return a.x * b.x + a.y * b.y; }
PF_Vector2 Mid(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); }

// A vector too short to have a direction gives (0, 1), so the division never yields NaN and later
// dot products stay usable.
PF_Vector2 UnitOf(PF_Vector2 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length < kZeroLength ? PF_Vector2(0.0f, 1.0f) : PF_Vector2(v.x / length, v.y / length);
}

// The nearest integer, halves away from zero.
long Nearest(double x)
{
    // The cast drops the fraction towards zero, so the half is added to the magnitude: 2.5 becomes
    // 3 and -2.5 becomes -3.
    return x > 0 ? static_cast<long>(x + 0.5) : -static_cast<long>(0.5 - x);
}

// Glyphs are loaded with FT_LOAD_NO_SCALE, so the coordinates are whole font units and need no
// division by 64.
PF_Vector2 FromFT(const FT_Vector* v)
{
    return PF_Vector2(static_cast<float>(v->x), static_cast<float>(v->y));
}

// --- FreeType outline callbacks; the user pointer is the TextObj ---

int MoveTo(const FT_Vector* to, void* user)
{
    static_cast<TextObj*>(user)->StartContour(FromFT(to));
    // FreeType goes on decomposing as long as a callback returns 0.
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* self = static_cast<TextObj*>(user);
    const PF_Vector2 end = FromFT(to);
    // Leading segments that go nowhere are skipped, so the contour's start direction comes from
    // one that moves.
    if (!self->StaysAtContourStart(&end, 1))
        self->IterateLineTo(end, false);
    return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* self = static_cast<TextObj*>(user);
    const PF_Vector2 points[3] = {FromFT(control1), FromFT(control2), FromFT(to)};
    // IterateBezierTo tests the bit of value 2 in the first tag; with it set, both handles are
    // kept exactly.
    const char tags[3] = {2, 2, 1};
    if (!self->StaysAtContourStart(points, 3))
        self->IterateBezierTo(points, tags);
    return 0;
}

// The code points of a UTF-8 text; false for an illegal sequence. A sequence
// cut short at the end keeps what came before it.
bool DecodeText(const char* text, size_t length, std::vector<UTF32>& codes)
{
    // UTF-8 never holds more code points than bytes, so this room suffices; the extra entry keeps
    // the buffer non-empty for an empty text.
    codes.assign(length + 1, 0);
    const UTF8* source = reinterpret_cast<const UTF8*>(text);
    UTF32* target = codes.data();
    const ConversionResult result = ConvertUTF8toUTF32(&source, source + length, &target, codes.data() + codes.size());
    if (result == sourceIllegal)
        return false;
    codes.resize(static_cast<size_t>(target - codes.data()));
    return true;
}

}  // namespace

// A scale that is not a finite number would put every point at NaN or at infinity.
TextObj::TextObj(M_Mesh* mesh, int frame, float scale)
    : fScale(scale > kMinScale && std::isfinite(scale) ? scale : kDefaultScale), fFrame(frame), fMesh(mesh)
{
    fControlPoints.reserve(kInitialControls);
}

// The scale applies to the point alone: the offset must already be in mesh units. With a scale of
// 1/4096 and an offset of 0.25, x = 2048 lands on 0.75.
PF_Vector2 TextObj::MeshPosition(PF_Vector2 p) const
{
    return PF_Vector2(p.x * fScale + fOffset.x, p.y * fScale + fOffset.y);
}

void TextObj::AppendControl(PF_Vector2 meshPosition)
{
    fControlPoints.push_back(meshPosition);
}

// Raising the degree leaves the curve unchanged: each handle lies two thirds of the way from its
// end to the control. Start (0, 0), control (3, 3) and end (6, 0) give the handles (2, 2) and (4,
// 2).
void TextObj::ConicToCubic(PF_Vector2 start, PF_Vector2 control, PF_Vector2 end, PF_Vector2* handles)
{
    handles[0] = Add(start, Mul(Sub(control, start), kTwoThirds));
    handles[1] = Add(end, Mul(Sub(control, end), kTwoThirds));
}

PF_Vector2 TextObj::BoundedPosition(PF_Vector2 p)
{
    const auto bounded = [](float v) {
        // NaN is caught first because its comparisons are all false and the clamp would pass it
        // on. At the limit of 1e18 a squared coordinate is 1e36, still within a float's range.
        return std::isnan(v) ? 0.0f : std::clamp(v, -kMaxImportCoordinate, kMaxImportCoordinate);
    };
    return PF_Vector2(bounded(p.x), bounded(p.y));
}

// --- Path operations ---

bool TextObj::StaysAtContourStart(const PF_Vector2* points, int count) const
{
    if (!fNewContour)
        return false;
    for (int i = 0; i < count; ++i) {
        const PF_Vector2 d = Sub(points[i], fContourStart);
        // One point away from the start is enough, so a loop that ends where it began is still
        // drawn if a handle leaves the start.
        if (std::sqrt(Dot(d, d)) >= kZeroLength)
            return false;
    }
    return true;
}

void TextObj::StartContour(PF_Vector2 at)
{
    // A move implies the end of the contour before it. Without an open contour this returns at
    // once.
    IterateCloseCurve(-1.0f);
    fNewContour = true;
    // Taken before AddPoint, so that it is the index the start point is about to get. In the same
    // way fFirstCurve takes the index of the curve to come, and keeps it over further contours
    // until it is reset.
    fStartPoint = fMesh->CountPoints();
    if (fFirstCurve < 0)
        fFirstCurve = fMesh->CountCurves();
    fContourStart = at;
    // The start fills a whole triple of the control list, so that point i of the curve owns the
    // entries from 3i on.
    const PF_Vector2 points[3] = {at, at, at};
    AddPoint(points, false);
}

// Without `append` a new list and a lone point begin; with it the point extends the contour under
// way. fLastPos stays in outline units, while the list holds mesh units.
void TextObj::AddPoint(const PF_Vector2* points, bool append)
{
    if (!append)
        fControlPoints.clear();
    fLastPos = points[2];
    for (int i = 0; i < 3; ++i)
        AppendControl(MeshPosition(points[i]));
    PF_Vector2 end = MeshPosition(points[2]);
    if (append)
        fMesh->AppendPoint(end, fFrame);
    else
        fMesh->AddLonePoint(end, fFrame);
}

// Adds no triple to the control list. The list then falls short of the curve's points, which is
// how RefineInteriorControlPoints knows to leave such a curve alone.
void TextObj::AppendPlain(PF_Vector2 to)
{
    fLastPos = to;
    PF_Vector2 end = MeshPosition(to);
    fMesh->AppendPoint(end, fFrame);
}

void TextObj::IterateLineTo(PF_Vector2 to, bool plain)
{
    const PF_Vector2 d = Sub(to, fLastPos);
    // A repeated point inside a contour is dropped and leaves fLastDir as it was, so the next
    // corner test compares directions of real segments. The first segment passes even without
    // length.
    if (!fNewContour && std::sqrt(Dot(d, d)) < kZeroLength)
        return;
    const PF_Vector2 dir = UnitOf(d);
    if (fNewContour) {
        // Kept until the contour closes, where it is compared with the last direction to find out
        // whether the start is a corner.
        fStartDir = UnitOf(Sub(to, fContourStart));
        fNewContour = false;
    }
    fLastDir = dir;
    if (plain) {
        AppendPlain(to);
        return;
    }
    const PF_Vector2 last = fLastPos;
    // Handles at about one and two thirds make the cubic a straight line: from 0 to 3 they lie
    // near 1 and 2.
    const PF_Vector2 points[3] = {Add(Mul(last, 0.66666f), Mul(to, 0.33333f)),
                                  Add(Mul(last, 0.33333f), Mul(to, 0.66666f)), to};
    AddPoint(points, true);
}

void TextObj::IterateBezierTo(const PF_Vector2* points, const char* tags)
{
    const PF_Vector2 p0 = fLastPos, c1 = points[0], c2 = points[1], p3 = points[2];
    // The direction in which the cubic leaves; compared with that of the segment before, it tells
    // whether the joint is a corner.
    const PF_Vector2 dir0 = UnitOf(Sub(c1, p0));
    bool corner = false;
    if (fNewContour) {
        fStartDir = UnitOf(Sub(c1, fContourStart));
        fNewContour = false;
    } else {
        corner = Dot(dir0, fLastDir) < kCornerDot;
    }
    fLastDir = UnitOf(Sub(p3, c2));
    if (tags[0] & 2) {
        AddPoint(points, true);
        return;
    }
    // The second step of halving a cubic by midpoints; the middle of a and b lies on the curve.
    // With 0, 4, 8 and 12 on one axis, a is 4 and b is 8.
    const PF_Vector2 a = Mid(Mid(p0, c1), Mid(c1, c2));
    const PF_Vector2 b = Mid(Mid(c1, c2), Mid(c2, p3));
    // The joint is the mesh's last point until `a` is appended, so its index has to be taken
    // first.
    const int before = fMesh->CountPoints() - 1;
    AppendPlain(a);
    if (corner && before >= 0) {
        int index = 0;
        M_Point* point = fMesh->Point(before);
        if (M_Curve* curve = point->CountCurves() > 0 ? point->Curve(0, &index) : nullptr)
            curve->SetCurvature(index, 0.0f, fFrame);
    }
    AppendPlain(b);
    AppendPlain(p3);
}

// Closing twice is harmless: the first call sets fStartPoint to -1 and the second returns -1.
int TextObj::IterateCloseCurve(float cornerThreshold)
{
    if (fStartPoint < 0 || fMesh->CountPoints() == 0)
        return -1;
    if (fStartPoint >= fMesh->CountPoints()) {
        fStartPoint = -1;  // a contour without segments
        return -1;
    }
    const float threshold = cornerThreshold < 0.0f ? kCornerDot : cornerThreshold;
    const PF_Vector2 gap = Sub(fLastPos, fContourStart);
    // A contour that stops short of its start gets a closing line, so that its last point lies on
    // the start when the two are welded.
    if (std::sqrt(Dot(gap, gap)) > kZeroLength)
        IterateLineTo(fContourStart, false);
    (void)fMesh->WeldPoints(fMesh->CountPoints() - 1, fStartPoint, fFrame);
    // The weld may change the number of points, so the start index is tested again before use.
    M_Point* start = fStartPoint < fMesh->CountPoints() ? fMesh->Point(fStartPoint) : nullptr;
    int index = 0;
    M_Curve* curve = start && start->CountCurves() > 0 ? start->Curve(0, &index) : nullptr;
    if (curve) {
        // Must be set before the handles are refined, since the refinement reads it to decide
        // whether the handles wrap round the start.
        curve->fClosed = true;
        // A square's start has perpendicular directions, a dot product of 0 and thus a corner; a
        // circle's is close to 1 and stays smooth.
        if (threshold > Dot(fStartDir, fLastDir))
            curve->SetCurvature(index, 0.0f, fFrame);
    }
    RefineInteriorControlPoints();
    fStartPoint = -1;
    return fMesh->CountCurves() - 1;
}

// Nothing is welded and fClosed is not set, so the refinement writes no incoming handle at the
// first point and no outgoing one at the last.
int TextObj::EndContourOpen()
{
    if (fStartPoint < 0)
        return -1;
    const bool drawn = fStartPoint < fMesh->CountPoints();
    fStartPoint = -1;
    if (!drawn)
        return -1;  // a contour without segments
    RefineInteriorControlPoints();
    return fMesh->CountCurves() - 1;
}

// Works on the mesh's last curve with the list of the current contour, so it has to run before
// another contour begins. A list too short for the curve leaves it untouched.
void TextObj::RefineInteriorControlPoints()
{
    if (fMesh->CountCurves() == 0)
        return;
    M_Curve* curve = fMesh->Curve(fMesh->CountCurves() - 1);
    const int n = static_cast<int>(fControlPoints.size());
    const int pc = curve->CountPoints();
    const int closed = curve->fClosed ? 1 : 0;
    // An open curve's last point takes its handle from entry 3 pc - 2: a list one
    // triple short (a plain segment on the way) does not cover it.
    const int covering = closed ? 3 * pc : 3 * pc - 1;
    if (n < 1 || pc < 1 || n < 3 * (pc + closed) - 3 || (pc > 1 && n < covering))
        return;
    const auto entry = [&](int i) { return fControlPoints[static_cast<size_t>(i)]; };
    for (int i = 0; i < pc; ++i) {
        curve->Curvature(i)->SetCurFrame(fFrame, kMuteHonoured);
        for (int side = 0; side < 2; ++side) {
            // Weights and offsets hold two entries per point, 2i and 2i + 1, one for each side.
            curve->fWeights[2 * static_cast<size_t>(i) + side]->SetCurFrame(fFrame, kMuteHonoured);
            curve->fOffsets[2 * static_cast<size_t>(i) + side]->SetCurFrame(fFrame, kMuteHonoured);
        }
        // This replaces the 0 set at a corner on closing; that 0 lasts where the checks above
        // return early.
        curve->SetCurvature(i, kRefinedCurvature, fFrame);
        const bool first = i == 0, last = i == pc - 1;
        // Entry 3i + 1 is the second handle of the segment arriving at point i, and 3i + 3 the
        // first of the one leaving it. In a closed triangle of 12 entries, point 0 takes its
        // incoming handle from entry 10 and point 2 its outgoing one from entry 9, both of the
        // closing segment.
        if (!first)
            curve->SetControlHandle(i, entry(3 * i + 1), fFrame, true, false);
        else if (closed)
            curve->SetControlHandle(i, entry(n - 2), fFrame, true, false);
        if (!last)
            curve->SetControlHandle(i, entry(3 * i + 3), fFrame, false, false);
        else if (closed)
            curve->SetControlHandle(i, entry(n - 3), fFrame, false, false);
    }
}

// --- Shapes ---

void TextObj::CreateShape(int firstCurve, int lastCurve, bool hasFill, bool hasOutline, rgb_color fillColor,
                          rgb_color lineColor, float lineWidth)
{
    if (std::unique_ptr<M_Shape> shape = BuildShape(firstCurve, lastCurve, hasFill, hasOutline, fillColor, lineColor,
                                                    lineWidth))
        fMesh->AddShape(shape.release());
}

// Both ends of the range count. A range whose last curve is before its first, as a space produces,
// has no edge and gives null.
std::unique_ptr<M_Shape> TextObj::BuildShape(int firstCurve, int lastCurve, bool hasFill, bool hasOutline,
                                             rgb_color fillColor, rgb_color lineColor, float lineWidth)
{
    auto shape = std::make_unique<M_Shape>(fFrame);
    shape->fMyStyle.fFillCol.SetValue(fFrame, fillColor);
    shape->fMyStyle.fLineCol.SetValue(fFrame, lineColor);
    // From pixels to a fraction of the document height: 2 pixels at a height of 720 become 1/360.
    // A height of 0 counts as 1.
    shape->fMyStyle.fLineWidth = lineWidth / static_cast<float>(std::max(fDocHeight, 1));
    shape->fHasFill = hasFill;
    shape->fHasOutline = hasOutline;
    for (int c = firstCurve; c <= lastCurve; ++c) {
        // A single index outside the mesh gives up the whole shape, while a curve too small to use
        // is merely passed over below.
        if (c < 0 || c >= fMesh->CountCurves()) {
            (void)fMesh->Curve(c);  // prints the out-of-range line
            return nullptr;
        }
        const M_Curve* curve = fMesh->Curve(c);
        const int segments = curve->CountSegments();
        if ((hasFill && curve->CountPoints() < 2) || segments <= 0)
            continue;
        for (int s = 0; s < segments; ++s)
            shape->AddEdge(c, s);
    }
    if (shape->CountEdges() == 0)
        return nullptr;
    shape->SortEdges();  // once for the shape: the order does not depend on when it is sorted
    return shape;
}

void TextObj::AddShapesToMesh(M_Mesh* mesh, std::vector<std::unique_ptr<M_Shape>>& shapes)
{
    std::unordered_set<std::string> taken;
    if (ZavoGlobals::AutoNaming)
        for (int i = 0; i < mesh->CountShapes(); ++i)
            taken.emplace(mesh->Shape(i)->Name());
    for (std::unique_ptr<M_Shape>& shape : shapes) {
        if (ZavoGlobals::AutoNaming) {
            if (shape->fName.Length() == 0) {
                // With two shapes in the mesh and S3 taken, the search starts at S3 and settles on
                // S4. The count grows with each shape added, so later searches start further on.
                for (int k = mesh->CountShapes() + 1;; ++k) {
                    std::string name = "S" + std::to_string(k);
                    if (taken.find(name) == taken.end()) {
                        shape->fName = name.c_str();
                        break;
                    }
                }
            }
            // Given names are recorded too, so a name generated later in the same batch cannot
            // repeat one.
            taken.emplace(shape->Name());
        }
        mesh->AddShape(shape.release());
    }
    shapes.clear();
}

// Takes the curves from firstCurve to the mesh's last, so for a single glyph it must run before
// the next one is built.
void TextObj::MakeGlyphShape(const InsertTextParams& params, int firstCurve,
                             std::vector<std::unique_ptr<M_Shape>>& shapes)
{
    if (std::unique_ptr<M_Shape> shape = BuildShape(firstCurve, fMesh->CountCurves() - 1, params.Fill, params.Stroke,
                                                    params.FillCol, params.LineCol, 1.0f))
        shapes.push_back(std::move(shape));
}

// A glyph is built in a mesh of its own and then appended: the relinking and
// the cleanup of strays it needs then look at its own points and curves only,
// so that a long text builds in a time that grows with its length.
void TextObj::BuildGlyph(FT_Outline_* outline)
{
    M_Mesh* target = fMesh;
    M_Mesh glyph;
    glyph.fCurveInterpretation = target->fCurveInterpretation;
    // Saved and cleared because contours now number their curves from 0 within the glyph's own
    // mesh.
    const int firstCurve = fFirstCurve;
    fFirstCurve = -1;
    fStartPoint = -1;
    // The path operations write wherever fMesh points. It must go back to the target before this
    // method ends, as the glyph mesh is a local.
    fMesh = &glyph;
    FT_Outline_Funcs funcs = {MoveTo, LineTo, nullptr, CubicTo, 0, 0};
    // A lambda without captures converts to the C function pointer FreeType wants; the builder
    // comes through the user pointer.
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* self = static_cast<TextObj*>(user);
        PF_Vector2 handles[2];
        ConicToCubic(self->fLastPos, FromFT(control), FromFT(to), handles);
        const PF_Vector2 points[3] = {handles[0], handles[1], FromFT(to)};
        const char tags[3] = {2, 2, 1};
        if (!self->StaysAtContourStart(points, 3))
            self->IterateBezierTo(points, tags);
        return 0;
    };
    // Strays are cleaned up once for the glyph rather than as each contour is welded.
    glyph.fCleanupEnabled = false;
    (void)FT_Outline_Decompose(outline, &funcs, this);
    glyph.fCleanupEnabled = target->fCleanupEnabled;
    glyph.RelinkCurvesAndPoints();
    glyph.CleanupStrays();
    // FreeType does not announce the end of a contour, so the last one is still open here. It has
    // to be closed while fMesh is still the glyph.
    IterateCloseCurve(-1.0f);
    fMesh = target;
    // Read before the append: if the target had 5 curves, the glyph's curve 0 becomes curve 5. An
    // earlier first curve is kept, so that OneFill covers the text from its first glyph.
    const int curveBase = target->CountCurves();
    target->AppendCopyOf(glyph);
    if (firstCurve >= 0)
        fFirstCurve = firstCurve;
    else if (fFirstCurve >= 0)
        fFirstCurve += curveBase;
}

// --- Text ---

void TextObj::CreateTextObject(const InsertTextParams& params, int docHeight, int startLine, const Progress& progress)
{
    const auto report = [&](bool done, float fraction) {
        if (progress)
            progress(done, fraction);
    };
    fDocHeight = docHeight;
    std::unique_ptr<PF_Font> font(TextFont::Open(params.FontName.Buffer()));
    if (!font) {
        report(true, 1.0f);
        return;
    }
    // A Kerning of 100 gives 0.25: 1024 font units of tracking after a glyph, and pair kerning
    // widened by a quarter.
    const float kerningFactor = static_cast<float>(params.Kerning) * 0.01f * 0.25f;
    const long tracking = Nearest(4096.0 * kerningFactor);
    const double leading = params.Leading * 0.01;
    report(false, 0.0f);
    // Clears the old selection, so that the points LayOutLines selects are those of the new text.
    for (int i = 0; i < fMesh->CountPoints(); ++i)
        fMesh->Point(i)->fSelected = false;
    FT_Face face = font->fFace.get();
    std::vector<UTF32> codes;
    const char* text = params.Text.Buffer() ? params.Text.Buffer() : "";
    if (!DecodeText(text, std::strlen(text), codes)) {
        report(true, 1.0f);
        return;
    }
    // Held until the loop is over. The early returns lie before it and the loop is left by
    // `break`, so a return added in between would keep the font locked.
    font->fLock.Lock();
    const long height = face->height;
    long penX = 0, penY = startLine > 0 ? -static_cast<long>(startLine) * height : 0;
    FT_UInt previous = 0;
    const int p0 = fMesh->CountPoints();
    // First point and number of points of each line; the count is filled in when the line ends.
    std::vector<std::pair<int, int>> lines{{p0, 0}};
    const size_t n = codes.size();
    std::vector<std::unique_ptr<M_Shape>> glyphShapes;  // into the mesh once all glyphs are built
    for (size_t i = 0; i < n; ++i) {
        const UTF32 c = codes[i];
        if (c == '\r' || c == '\n') {
            lines.back().second = fMesh->CountPoints() - lines.back().first;
            // A carriage return followed by a line feed is one line break.
            if (c == '\r' && i + 1 < n && codes[i + 1] == '\n')
                ++i;
            // With a height of 1200 and a Leading of 20, the pen goes down by 1200 + 240 units.
            penY -= height + Nearest(static_cast<double>(height) * leading);
            penX = 0;
            lines.push_back({fMesh->CountPoints(), 0});
            continue;
        }
        // Tested between glyphs, so no glyph is cut in half.
        if (fMesh->CountPoints() - p0 >= fMostPoints) {
            ReportTextLeftOut(params, i);
            break;
        }
        // Index 0 is the font's missing glyph; it takes no part in pair kerning.
        const FT_UInt glyph = face->charmap ? FT_Get_Char_Index(face, c) : 0;
        if (FT_HAS_KERNING(face) && previous && glyph) {
            FT_Vector k{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0)
                penX += k.x + Nearest(static_cast<double>(k.x) * kerningFactor);
        }
        // A glyph that cannot be loaded is skipped without moving the pen.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            continue;
        FT_Glyph copy = nullptr;
        if (FT_Get_Glyph(face->glyph, &copy) != 0)
            continue;
        const int curvesBefore = fMesh->CountCurves();
        if (copy->format == FT_GLYPH_FORMAT_OUTLINE) {
            // The pen is in font units and MeshPosition adds the offset unscaled, hence the
            // scaling here.
            fOffset = PF_Vector2(static_cast<float>(penX) * fScale, static_cast<float>(penY) * fScale);
            FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(copy)->outline;
            if (outline->n_points >= 2)
                BuildGlyph(outline);
        }
        FT_Done_Glyph(copy);
        // Read from the slot, where it is in font units like the pen; the copy's own advance is in
        // 16.16 fixed point. Glyphs without an outline, such as spaces, advance too.
        penX += face->glyph->advance.x;
        if (!params.OneFill)
            MakeGlyphShape(params, curvesBefore, glyphShapes);
        penX += tracking;
        report(false, static_cast<float>(i + 1) / static_cast<float>(n));
        previous = glyph;
    }
    font->fLock.Unlock();
    lines.back().second = fMesh->CountPoints() - lines.back().first;
    if (params.OneFill && fFirstCurve >= 0)
        MakeGlyphShape(params, fFirstCurve, glyphShapes);
    AddShapesToMesh(fMesh, glyphShapes);
    LayOutLines(lines, p0, params.Justification);
    report(true, 1.0f);
}

void TextObj::ReportTextLeftOut(const InsertTextParams& params, size_t from) const
{
    // The text's start names it, cut at a character boundary, on one line.
    std::string start = params.Text.Buffer() ? params.Text.Buffer() : "";
    size_t cut = std::min<size_t>(start.size(), 40);
    // A byte of the form 10xxxxxx continues a character. If a two-byte character occupies bytes 39
    // and 40, the cut moves back from 40 to 39 and leaves it out whole.
    while (cut > 0 && cut < start.size() && (static_cast<unsigned char>(start[cut]) & 0xC0) == 0x80)
        --cut;
    start.resize(cut);
    std::replace_if(start.begin(), start.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');  // one line
    const PF_String line = PF_String::StringWithFormat(
        "Text \"%s...\" is drawn up to its character %zu: its outlines would make more than %d points",
        start.c_str(), from, fMostPoints);
    ZavoConsole::PrintError(line.Buffer());
}

// Justification: 0 aligns left edges to -W/2, 1 centres each line on x = 0,
// any other value aligns right edges to W/2.
void TextObj::LayOutLines(const std::vector<std::pair<int, int>>& lines, int firstPoint, int justification)
{
    const int total = fMesh->CountPoints();
    if (total <= firstPoint)
        return;
    // Widths come from the drawn points rather than the pen, so spaces at the end of a line do not
    // shift it.
    float lo = 1e30f, hi = -1e30f;
    for (int i = firstPoint; i < total; ++i) {
        lo = std::min(lo, fMesh->Point(i)->fPos.x);
        hi = std::max(hi, fMesh->Point(i)->fPos.x);
    }
    const float w = hi - lo;
    for (const auto& [first, count] : lines) {
        // An empty line has no extremes, and the starting values of 1e30 would enter the
        // arithmetic.
        if (count <= 0)
            continue;
        float a = 1e30f, b = -1e30f;
        for (int i = first; i < first + count && i < total; ++i) {
            a = std::min(a, fMesh->Point(i)->fPos.x);
            b = std::max(b, fMesh->Point(i)->fPos.x);
        }
        const float c = (a + b) * 0.5f;
        // Half the room the line leaves within the widest one. For a width of 10 and a line from 2
        // to 6, the centre is 4 and dx is 3: the line ends up at -5 to -1 for 0, at -2 to 2 for 1,
        // and at 1 to 5 otherwise.
        float dx = justification == 1 ? 0.0f : (w - (b - a)) * 0.5f;
        if (justification == 0)
            dx = -dx;
        for (int i = first; i < first + count && i < total; ++i) {
            M_Point* p = fMesh->Point(i);
            p->fSelected = true;
            p->fPos.x += dx - c;
            // The animation channel has to follow the moved position, or the two would disagree at
            // this frame.
            p->fAnimPos.SetValue(fFrame, p->fPos);
        }
    }
}
