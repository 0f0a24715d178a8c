// A vector layer's part in the document's exports: SVG paths for its shapes
// (with gradients, seam strokes, variable-width outlines and its group's clip
// path), and OBJ and POV-Ray through its inner 3D layer.
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "pf_iostream.h"
#include "pf_string.h"
#include "ss_gradient2.h"
#include "svgtext.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

enum ExportType { kExportOBJ = 1, kExportPOVRay = 2, kExportHTML5 = 3, kExportFBX = 6, kExportSVG = 7 };
enum SVGMode { kFillOnly = 0, kOutlineOnly = 1, kFillAndOutline = 2 };

// Map clamps both coordinates to plus or minus this, so a point thrown far out by the perspective
// divide still prints as a finite number in the path data.
constexpr float kLimit = 1e30f;

// Writes while the stream takes every byte; after a short write nothing more.
class SVGOut {
public:
    explicit SVGOut(PF_IoStream* stream) : fStream(stream) {}
    SVGOut& operator<<(const std::string& text)
    {
        if (!fFailed && !fStream->fReadOnly)
            fFailed = fStream->WriteBytes(text.data(), static_cast<int>(text.size())) != static_cast<int>(text.size());
        return *this;
    }
    SVGOut& operator<<(const PF_String& text) { return *this << std::string(text.Buffer()); }

private:
    PF_IoStream* fStream;
    bool fFailed = false;
};

// Maps a flat point (z = 0) through a 4 x 4 matrix whose translation sits in m[12] and m[13], then
// divides by w. A point with w = 2 lands at half its undivided coordinates.
PF_Vector2 Map(const PF_Matrix& matrix, PF_Vector2 p)
{
    const float* m = matrix.m;
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    // A w of zero or less, as for a point level with or behind the eye, would divide by zero or
    // mirror the point. The fixed large factor throws it far out on its own side instead.
    const float k = w < 1e-6f ? 1000000.0f : 1.0f / w;
    return PF_Vector2(std::clamp((m[0] * p.x + m[4] * p.y + m[12]) * k, -kLimit, kLimit),
                      std::clamp((m[1] * p.x + m[5] * p.y + m[13]) * k, -kLimit, kLimit));
}

// Alpha is left out, so callers write it apart as fill-opacity or stroke-opacity. The colour (255,
// 128, 0) gives #ff8000.
std::string Hex(rgb_color c)
{
    return PF_String::StringWithFormat("#%02x%02x%02x", c.r, c.g, c.b).Buffer();
}

std::string Point(const char* command, PF_Vector2 p)
{
    return PF_String::StringWithFormat("%s %0.3f %0.3f ", command, p.x, p.y).Buffer();
}

// Takes three points: the two control points and the end. An SVG curve starts at the current
// point, so callers pass fControlPoints + 1 and must have written an M or an earlier segment that
// ends at fControlPoints[0].
std::string Curve(const PF_Vector2* p)
{
    return PF_String::StringWithFormat("C %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f ", p[0].x, p[0].y, p[1].x, p[1].y,
                                       p[2].x, p[2].y)
        .Buffer();
}

// The first of the three styles that defines the value, else the shape's own.
template <typename Defines>
M_Style* Defining(M_Shape* shape, Defines defines)
{
    for (M_Style* s : {&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2})
        if (s && defines(*s))
            return s;
    // The fallback keeps the result from being null, so callers read the value straight from the
    // returned pointer.
    return &shape->fMyStyle;
}

// The unit normal (-dy, dx) of b - a; (0, 1) for a difference under 1e-6.
PF_Vector2 Normal(PF_Vector2 a, PF_Vector2 b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-6f)
        return PF_Vector2(0.0f, 1.0f);
    // For a = (0, 0) and b = (3, 4) the length is 5 and the normal is (-0.8, 0.6).
    return PF_Vector2(-dy / length, dx / length);
}

// A negative d goes to the other side of the line; SVGRibbons uses both signs to get the two
// borders of a band.
PF_Vector2 Offset(PF_Vector2 p, PF_Vector2 n, float d)
{
    return PF_Vector2(p.x + n.x * d, p.y + n.y * d);
}

// The group's own element has the plain id: a reference to that id would
// name the group, and viewers drop a clip path that names no clipPath.
std::string ClipPathId(GroupLayer* group)
{
    return SVGText::Id(group->Name(), group->UUID()) + "_clip";
}

}  // namespace

bool MeshLayer::SupportsExportType(int type)
{
    return type == kExportOBJ || type == kExportPOVRay || type == kExportHTML5 || type == kExportFBX ||
           type == kExportSVG;
}

void MeshLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    // The null test comes before the choice of type, so it stops the FBX export too, although that
    // call is not handed the stream.
    if (fEditOnly || !stream)
        return;
    if (type == kExportOBJ || type == kExportPOVRay) {
        if (f3DMode != 0) {
            // The inner 3D layer is brought up to date first and its pointer read afterwards. It
            // is still tested, and without a 3D layer nothing is written.
            Update3D(true, nullptr);
            if (f3DLayer)
                f3DLayer->Export(stream, type, message);
        }
        return;
    }
    if (type == kExportSVG)
        ExportSVG(stream, message);
    else if (type == kExportFBX)
        ExportFBXAsTexturedMesh(message);
}

// The clip path of the group this layer masks (its name), or null.
GroupLayer* MeshLayer::MaskedGroup() const
{
    GroupLayer* group = Parent();
    if (!group || group->GetGroupMask() != GroupLayer::GROUP_MASK_HIDE_ALL || group->CountDepthLayers() == 0)
        return nullptr;
    // The mask is the layer at depth 0 of a group that hides all, in one of the two add modes. For
    // that layer ClippingGroup returns null because the mask is the layer itself, so a layer is
    // not clipped by the path it defines.
    return group->LayerByDepth(0) == this && (fMasking == MM_ADD_MASK || fMasking == MM_ADD_MASK_INVIS) ? group
                                                                                                          : nullptr;
}

// The group whose mask (another of its layers) clips this layer, or null.
GroupLayer* MeshLayer::ClippingGroup() const
{
    GroupLayer* group = Parent();
    if (!group || group->GetGroupMask() != GroupLayer::GROUP_MASK_HIDE_ALL || group->CountDepthLayers() == 0)
        return nullptr;
    ZavoLayer* mask = group->LayerByDepth(0);
    // The clipPath element comes from ExportSVG of a vector layer, so a reference to it is made
    // just when the mask layer is one.
    if (mask == this || mask->LayerType() != LT_VECTOR)
        return nullptr;
    const int masking = mask->fMasking;
    return masking == MM_ADD_MASK || masking == MM_ADD_MASK_INVIS ? group : nullptr;
}

void MeshLayer::ExportSVG(PF_IoStream* stream, PF_Message& message)
{
    // These tests come before any output, so a hidden or empty layer leaves no empty g element
    // behind.
    if (!fDoc || fMesh.CountShapes() == 0 || !IsFullyVisible(fDoc, true, false, -1, false))
        return;
    SVGOut out(stream);
    // The same flag opens and closes the g element and raises and lowers the indent. Any new exit
    // between the two places would leave both unbalanced.
    const bool grouped = fDoc->Root() && fDoc->Root()->CountLayers() > 1;
    if (grouped) {
        out << "<g id=\"" + SVGText::Id(Name(), UUID()) + "\">\n";
        ++stream->fIndent;
    }
    PF_Matrix matrix;
    // Layer units become document pixels with y pointing down, both axes scaled by half the height
    // so that shapes keep their proportions. In a 1280 x 720 document with an identity layer
    // transform, (0, 0) lands at (640, 360) and (0, 1) at (640, 0).
    matrix.Translate(fDoc->Width() * 0.5f, fDoc->Height() * 0.5f, 0.0f);
    matrix.Scale(fDoc->Height() * 0.5f, -fDoc->Height() * 0.5f, 1.0f);
    PF_Matrix full;
    (fOwnerLayer ? fOwnerLayer : this)->GetFullTransform(fDoc->CurrentFrame(), &full, fDoc);
    matrix.Multiply(full);

    GroupLayer* masked = MaskedGroup();
    if (masked) {
        out << "<clipPath id=\"" + ClipPathId(masked) + "\">\n";
        // A clip path needs the area alone, so shapes without a fill are passed over and the
        // others go out fill-only, with the clip flag that drops their gradient and id.
        for (int i = 0; i < fMesh.CountShapes(); ++i)
            if (fMesh.fShapes[i]->fHasFill)
                ExportSVGShape(stream, kExportSVG, message, fMesh.fShapes[i], kFillOnly, matrix, true);
        out << std::string("</clipPath>\n");
    }
    // A mask in MM_ADD_MASK mode is also drawn as an ordinary layer, after its clip path. In
    // MM_ADD_MASK_INVIS mode the clip path is all that is written.
    if (!masked || fMasking == MM_ADD_MASK)
        for (int i = 0; i < fMesh.CountShapes(); ++i)
            ExportShapeInModes(stream, message, fMesh.fShapes[i], matrix);
    if (grouped) {
        stream->fIndent = std::max(stream->fIndent - 1, 0);
        out << std::string("</g>\n");
    }
}

// An outlined fill goes out as one path when every edge of it is drawn and its
// widths are even; otherwise as a fill and then an outline.
void MeshLayer::ExportShapeInModes(PF_IoStream* stream, PF_Message& message, M_Shape* shape, PF_Matrix& matrix)
{
    if (!shape->fHasFill && !shape->fHasOutline)
        return;
    if (!shape->fHasFill) {
        ExportSVGShape(stream, kExportSVG, message, shape, kOutlineOnly, matrix, false);
        return;
    }
    if (!shape->fHasOutline) {
        ExportSVGShape(stream, kExportSVG, message, shape, kFillOnly, matrix, false);
        return;
    }
    // The loop stops at the first edge that rules out a single path. If one side of a filled
    // square is switched off, the fill must still run along all four sides while the stroke covers
    // three, which one path element cannot express.
    bool whole = !shape->HasVariableWidths();
    for (int e = 0; whole && e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        M_Curve* curve = fMesh.Curve(c);
        // fEdgeFlags may be shorter than the edge list; an edge beyond its end counts as not
        // flagged.
        const bool flagged = e < static_cast<int>(shape->fEdgeFlags.size()) && (shape->fEdgeFlags[e] & 1);
        whole = curve && !flagged && s >= 0 && s < curve->CountPoints() && curve->IsSegmentOn(s) &&
                !curve->Point(s)->fDeadEnd && !curve->Point((s + 1) % curve->CountPoints())->fDeadEnd;
    }
    if (whole) {
        ExportSVGShape(stream, kExportSVG, message, shape, kFillAndOutline, matrix, false);
    } else {
        // SVG paints later elements over earlier ones, so the fill goes first and the outline
        // stays on top of it.
        ExportSVGShape(stream, kExportSVG, message, shape, kFillOnly, matrix, false);
        ExportSVGShape(stream, kExportSVG, message, shape, kOutlineOnly, matrix, false);
    }
}

void MeshLayer::ExportSVGShape(PF_IoStream* stream, int, PF_Message&, M_Shape* shape, int mode, PF_Matrix& matrix,
                               bool clip)
{
    if (!stream || !shape || !fDoc)
        return;
    SVGOut out(stream);
    const int shapeIndex = fMesh.ShapeID(shape);
    const float height = static_cast<float>(fDoc->Height());

    // Colours, the layer's opacity on both alphas: the owner's for a layer that
    // draws another's shapes (a text layer's), as it is the owner that fades.
    rgb_color fill = Defining(shape, [](M_Style& s) { return s.fDefineFillCol; })->fFillCol.value;
    rgb_color line = Defining(shape, [](M_Style& s) { return s.fDefineLineCol; })->fLineCol.value;
    const float opacity = (fOwnerLayer ? fOwnerLayer : this)->fAlpha.value;
    // From 0.99 up the alphas are left alone, so a nearly opaque layer keeps fill.a at 255 and
    // still gets its seam lines. At an opacity of 0.5 an alpha of 200 becomes 100.
    if (opacity < 0.99f) {
        fill.a = static_cast<uint8_t>(std::clamp(std::lround(fill.a * opacity), 0L, 255L));
        line.a = static_cast<uint8_t>(std::clamp(std::lround(line.a * opacity), 0L, 255L));
    }
    SS_Gradient2* gradient = nullptr;
    // A clip path uses the geometry of its shapes and not their paint, and an outline pass has no
    // fill, so neither looks for a gradient.
    if (!clip && mode != kOutlineOnly)
        for (M_Style* s : {&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2})
            if (s)
                for (M_ShapeStyle* e : {s->fFillStyle, s->fFillStyle2})
                    if (e && e->StyleID() == kShapeStyleGradient2)
                        gradient = static_cast<SS_Gradient2*>(e);
    GroupLayer* clipping = ClippingGroup();
    const std::string clipRef = clipping ? " clip-path=\"url(#" + ClipPathId(clipping) + ")\"" : "";

    int strokeWidth = 0;
    if (mode != kFillOnly)
        strokeWidth = SVGLineWidth(shape, matrix, height);

    std::vector<ShapeEdge> edges;
    CreateShapeEdgeList(shape, edges, mode != kOutlineOnly);
    // The control points are mapped in place. From here on the edges are in document pixels, and
    // the seams, the ribbons and the path below must not apply the matrix again. SVGGradient works
    // from the shape's own bounds and handles, so it still takes the matrix.
    for (ShapeEdge& e : edges)
        for (PF_Vector2& p : e.fControlPoints)
            p = Map(matrix, p);

    // Ends unlike any path id, which a shape named as its layer would otherwise repeat.
    const std::string gradientId =
        gradient ? SVGText::Id(Name(), UUID()) + "_" + std::to_string(shapeIndex) + "_gradient" : std::string();
    if (gradient)
        out << SVGGradient(gradient, shape, matrix, fill, gradientId);

    // The seam lines go out before the shape, whose own fill then covers their inner half. A
    // translucent fill gets none, as the overlap would show as a darker line.
    if (mode != kOutlineOnly && fill.a == 255)
        out << SVGSeams(shape, shapeIndex, edges, fill, clipRef);

    // The modulo wraps the last segment of a closed curve: with 4 points, segment 3 ends at point
    // 0. The segment must be below the point count, so the path loop tests that first.
    auto deadEnds = [&](const ShapeEdge& e) {
        const int n = e.fCurve->CountPoints();
        return e.fCurve->Point(e.fSegment)->fDeadEnd || e.fCurve->Point((e.fSegment + 1) % n)->fDeadEnd;
    };
    // An SVG stroke has one width along its whole length, so an outline of varying width is
    // written as filled bands and the stroked path below is skipped.
    if (mode == kOutlineOnly && shape->HasVariableWidths()) {
        out << SVGRibbons(shape, edges, line, strokeWidth, clipRef);
        return;
    }

    std::string element = "<path";
    // The clip path's copy of a shape goes without the id of the visible one.
    if (shape->Name()[0] && !clip)
        element += " id=\"" + SVGText::Id(shape->Name(), UUID()) + "_" + std::to_string(shapeIndex) + "\"";
    if (mode != kOutlineOnly) {
        // Under the even-odd rule a contour lying inside another contour of the same shape cuts a
        // hole, whichever way the two run.
        element += gradient ? " fill=\"url(#" + gradientId + ")\" fill-rule=\"evenodd\""
                            : " fill=\"" + Hex(fill) + "\" fill-rule=\"evenodd\"";
        if (fill.a != 255)
            element += PF_String::StringWithFormat(" fill-opacity=\"%f\"", fill.a / 255.0f).Buffer();
    } else {
        // SVG fills a path with black unless told otherwise, so an outline has to switch the fill
        // off.
        element += " fill=\"none\"";
    }
    if (mode != kFillOnly) {
        element += " stroke=\"" + Hex(line) + "\" stroke-width=\"" + std::to_string(strokeWidth) + "\"";
        if (line.a != 255)
            element += PF_String::StringWithFormat(" stroke-opacity=\"%f\"", line.a / 255.0f).Buffer();
        if (shape->fMyStyle.fLineCaps == 1)
            element += " stroke-linecap=\"round\"";
        element += " stroke-linejoin=\"round\"";
    } else {
        element += " stroke=\"none\"";
    }
    element += " d=\"";
    // Remembers a gap so that the next written edge starts with a move. With edges 0, 1 and 3
    // drawn and 2 left out, the data reads M C C M C. It also supplies the move when the left-out
    // edge was the one starting its contour.
    bool previousLeftOut = false;
    for (const ShapeEdge& e : edges) {
        const bool beyond = e.fSegment >= e.fCurve->CountPoints();
        const bool leftOut = beyond || (mode == kFillOnly && deadEnds(e)) ||
                             (mode == kOutlineOnly && !e.fCurve->IsSegmentOn(e.fSegment));
        if (leftOut) {
            previousLeftOut = true;
            continue;
        }
        // In kFillAndOutline mode gaps need no test, because ExportShapeInModes picks that mode
        // just when every edge is drawn.
        if (e.fStartsContour || (mode != kFillAndOutline && previousLeftOut))
            element += Point("M", e.fControlPoints[0]);
        element += Curve(e.fControlPoints + 1);
        previousLeftOut = false;
    }
    // Z would add a closing line to an open stroke, so a pure outline goes without it. For an
    // outlined fill it also joins the last corner to the first.
    if (mode != kOutlineOnly)
        element += "Z";
    element += "\"" + clipRef + "/>\n";
    out << element;
}

// Returns the stroke width in whole document pixels. A line width of 0.01, a mean point width of
// 0.5 and a height of 720 give 3.6, which is rounded to 4.
int MeshLayer::SVGLineWidth(M_Shape* shape, const PF_Matrix& matrix, float height)
{
    float width = Defining(shape, [](M_Style& s) { return s.fDefineLineWidth; })->fLineWidth;
    // With even widths the mean of the point widths scales the line. With variable widths they are
    // left out here, because SVGRibbons multiplies the result by the width of each end point and
    // would otherwise count them twice.
    if (!shape->HasVariableWidths()) {
        const int n = shape->GetNumPoints();
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            if (M_Point* p = fMesh.Point(shape->GetPoint(i)))
                sum += p->fWidth.value;
        width *= n > 0 ? sum / static_cast<float>(n) : 1.0f;
    }
    width *= height;
    if (fScaleCompensation) {
        // The local scale of the mapping at the layer's origin, as a drawing
        // context measures its own transform.
        const float* m = matrix.m;
        float image[2][3];
        bool behind = false;
        for (int k = 0; k < 2; ++k) {
            // The two probe points lie 0.02 layer units apart on a diagonal through the origin. At
            // a height of 720 an unscaled layer maps them 7.2 pixels apart, and 7.2 / (720 / 100)
            // gives a scale of 1; a layer scaled by two gives 2.
            const float d = k == 0 ? 0.00707107f : -0.00707107f;
            const float w = m[3] * d + m[7] * d + m[15];
            const float z = m[2] * d + m[6] * d + m[14];
            // A w close to zero gets a fixed factor in place of the division. Unlike in Map, a
            // clearly negative w is divided by as it is.
            const float f = std::fabs(w) < 1e-6f ? 10.0f : 1.0f / w;
            image[k][0] = (m[0] * d + m[4] * d + m[12]) * f;
            image[k][1] = (m[1] * d + m[5] * d + m[13]) * f;
            image[k][2] = z * f;
            behind = behind || w < z;
        }
        const float dx = image[0][0] - image[1][0], dy = image[0][1] - image[1][1], dz = image[0][2] - image[1][2];
        // The scale is capped at 10 if either probe point has w below z, where the divide can blow
        // it up, and at a million otherwise.
        const float scale = std::min(std::sqrt(dx * dx + dy * dy + dz * dz) / (height / 100.0f), behind ? 10.0f : 1e6f);
        width *= scale * fScaleNormalization;
    }
    return static_cast<int>(std::clamp<long>(std::lround(width), -1000000000L, 1000000000L));
}

std::string MeshLayer::SVGGradient(SS_Gradient2* gradient, M_Shape* shape, const PF_Matrix& matrix, rgb_color fill,
                                   const std::string& id)
{
    PF_Vector2 lo, hi;
    shape->ShapeBounds(&lo, &hi);
    PF_Vector2 b0(1000000.0f, 1000000.0f), b1(-1000000.0f, -1000000.0f);
    // All four corners are mapped, since under a rotation or perspective any of them can become
    // the outermost one.
    for (PF_Vector2 corner : {lo, hi, PF_Vector2(lo.x, hi.y), PF_Vector2(hi.x, lo.y)}) {
        const PF_Vector2 p = Map(matrix, corner);
        b0 = PF_Vector2(std::min(b0.x, p.x), std::min(b0.y, p.y));
        b1 = PF_Vector2(std::max(b1.x, p.x), std::max(b1.y, p.y));
    }
    // SVG reads gradient percentages against the bounding box of the painted element by default,
    // so handles are turned into shares of the mapped bounds. In a box from x = 100 to 300, a
    // handle at 150 is 25%.
    auto percent = [&](PF_Vector2 h) {
        const PF_Vector2 p = Map(matrix, h);
        return PF_Vector2((p.x - b0.x) * 100.0f / (b1.x - b0.x), (p.y - b0.y) * 100.0f / (b1.y - b0.y));
    };
    const PF_Vector2 h1 = percent(shape->EffectHandle1());
    const PF_Vector2 h2 = percent(shape->EffectHandle2());
    // SVG has no angle gradient, so that type is written as a radial one too; the remaining types
    // become linear.
    const bool radial = gradient->fGradientType == SS_Gradient2::kRadial || gradient->fGradientType == SS_Gradient2::kAngle;
    std::string text;
    if (radial)
        text = PF_String::StringWithFormat("<radialGradient id=\"%s\" cx=\"%0.2f%%\" cy=\"%0.2f%%\" r=\"%0.2f%%\">\n",
                                           id.c_str(), h1.x, h1.y,
                                           std::max(std::fabs(h2.x - h1.x), std::fabs(h2.y - h1.y)))
                   .Buffer();
    else
        text = PF_String::StringWithFormat(
                   "<linearGradient id=\"%s\" x1=\"%0.2f%%\" y1=\"%0.2f%%\" x2=\"%0.2f%%\" y2=\"%0.2f%%\">\n", id.c_str(),
                   h1.x, h1.y, h2.x, h2.y)
                   .Buffer();
    for (const auto& stop : gradient->fStops) {
        rgb_color c = stop->fColor.value;
        float opacity = 1.0f;
        if (c.a != 255) {
            // A translucent stop either lets the background through, keeping its alpha as stop
            // opacity, or is laid over the shape's fill colour. In the second case a red of 200
            // with alpha 51 over a fill red of 100 gives 200 * 0.2 + 100 * 0.8 = 120.
            if (gradient->fThroughAlpha) {
                opacity = c.a / 255.0f;
            } else {
                const float a = c.a / 255.0f;
                PF_ColorVector mixed{(c.r * a + fill.r * (1.0f - a)) / 255.0f, (c.g * a + fill.g * (1.0f - a)) / 255.0f,
                                     (c.b * a + fill.b * (1.0f - a)) / 255.0f, 1.0f};
                c = mixed.AsColorStruct();
                opacity = fill.a / 255.0f;
            }
        }
        text += PF_String::StringWithFormat(
                    "<stop offset=\"%0.2f%%\" style=\"stop-color:rgb(%d,%d,%d);stop-opacity:%0.2f\" />\n",
                    stop->fLocation.value * 100.0f, c.r, c.g, c.b, opacity)
                    .Buffer();
    }
    text += radial ? "</radialGradient>\n" : "</linearGradient>\n";
    return text;
}

// Hairlines in the fill colour along edges shared with lower filled shapes,
// hiding the antialiased seam between the two fills.
std::string MeshLayer::SVGSeams(M_Shape* shape, int shapeIndex, const std::vector<ShapeEdge>& edges, rgb_color fill,
                                const std::string& clipRef)
{
    std::string text;
    for (const ShapeEdge& e : edges) {
        const int n = e.fCurve->CountPoints();
        // The segment is checked against the point count before any point is fetched, and edges
        // with a dead end are skipped here as they are in the fill path.
        if (e.fSegment >= n || e.fCurve->Point(e.fSegment)->fDeadEnd || e.fCurve->Point((e.fSegment + 1) % n)->fDeadEnd)
            continue;
        // Just the shapes before this one in the mesh are searched: shape 3 looks at 0, 1 and 2.
        // So of two shapes sharing an edge, the later one writes the line and the earlier one does
        // not.
        for (int j = 0; j < shapeIndex && j < fMesh.CountShapes(); ++j) {
            M_Shape* lower = fMesh.fShapes[j];
            if (lower == shape || !lower->fHasFill || !lower->ContainsEdge(e.fCurveIndex, e.fSegment))
                continue;
            text += "<path fill=\"none\" stroke=\"" + Hex(fill) +
                    "\" stroke-width=\"1\" stroke-linecap=\"butt\" stroke-linejoin=\"round\" d=\"" +
                    Point("M", e.fControlPoints[0]) + Curve(e.fControlPoints + 1) + "\"" + clipRef + "/>\n";
        }
    }
    return text;
}

// A filled band per drawn segment, its half-width easing from the start
// point's width to the end point's, with hairline joints between opaque bands.
std::string MeshLayer::SVGRibbons(M_Shape*, const std::vector<ShapeEdge>& edges, rgb_color line, int width,
                                  const std::string& clipRef)
{
    std::string text;
    bool first = true;
    for (const ShapeEdge& e : edges) {
        const int n = e.fCurve->CountPoints();
        if (e.fSegment >= n || !e.fCurve->IsSegmentOn(e.fSegment))
            continue;
        const PF_Vector2* p = e.fControlPoints;
        if (std::fabs(p[0].x - p[3].x) < 1e-6f && std::fabs(p[0].y - p[3].y) < 1e-6f)
            continue;
        // The control points follow the shape's direction, while point indexes follow the curve's.
        // In segment 2 of a five-point curve run backwards, p[0] belongs to point 3 and p[3] to
        // point 2; without the swap the band would taper the wrong way.
        const int startIndex = e.fReversed ? (e.fSegment + 1) % n : e.fSegment;
        const int endIndex = e.fReversed ? e.fSegment : (e.fSegment + 1) % n;
        // Half the width at the start, with negative point widths taken as zero. A line width of
        // 12 and point widths of 1 and 0.5 give half-widths of 6 and 3.
        const float a = std::max(0.0f, e.fCurve->Point(startIndex)->fWidth.value * width) / 2.0f;
        const float b = std::max(0.0f, e.fCurve->Point(endIndex)->fWidth.value * width) / 2.0f;
        // End points use the direction to their neighbouring control point. Each inner control
        // point uses the line between the points on either side of it, so the offset curve bends
        // along with the original.
        const PF_Vector2 nA = Normal(p[0], p[1]), nB = Normal(p[0], p[2]), nC = Normal(p[1], p[3]),
                         nD = Normal(p[2], p[3]);
        text += "<path fill=\"" + Hex(line) + "\"";
        if (line.a != 255)
            text += PF_String::StringWithFormat(" fill-opacity=\"%f\"", line.a / 255.0f).Buffer();
        // One border runs from start to end, the other back from end to start. With the two
        // straight lines across the ends they form one closed outline, so the order of points in
        // back must stay reversed.
        const PF_Vector2 out1[3] = {Offset(p[1], nB, -a), Offset(p[2], nC, -b), Offset(p[3], nD, -b)};
        const PF_Vector2 back[3] = {Offset(p[2], nC, b), Offset(p[1], nB, a), Offset(p[0], nA, a)};
        text += " d=\"" + Point("M", Offset(p[0], nA, -a)) + Curve(out1) + Point("L", Offset(p[3], nD, b)) +
                Curve(back) + Point("L", Offset(p[0], nA, -a)) + "Z\"" + clipRef + "/>\n";
        // The joint lies across the start of a band, where it meets the one before, so the first
        // written band has none. Translucent bands get none either, as the overlap would show.
        if (line.a == 255 && !first)
            text += "<path fill=\"none\" stroke=\"" + Hex(line) +
                    "\" stroke-width=\"1\" stroke-linecap=\"butt\" stroke-linejoin=\"round\" d=\"" +
                    Point("M", Offset(p[0], nA, -a)) + Point("L", Offset(p[0], nA, a)) + "\"" + clipRef + "/>\n";
        first = false;
    }
    return text;
}
