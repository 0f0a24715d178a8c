// What lies under a view point: candidates are drawn one at a time in white
// into the view's scratch picture with the current view transform, and the
// drawing context says whether the pick square changed. Square picks clip
// every drawing to the square, and always draw in software: one picture per
// pick, never a read-back of the OpenGL view per candidate.
#include "zavoview.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_deletionwatch.h"
#include "pf_math.h"
#include "pf_matrix.h"
#include "pf_raster3d.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr int kPickPen = 10;
constexpr float kPickBezierStep = 10.0f;
constexpr int kShapePickQuality = 12;  // fills and strokes
constexpr int kFacePickQuality = 20;   // fills and images
constexpr int kMaxPushedTransforms = 31;
constexpr float kSkipNearEnds = 10.0f;  // pixels

bool IsContainer(const ZavoLayer* layer)
{
    return layer->IsGroupType();
}

// Whether `layer` lies in the tree under `group`, by address alone: a layer
// deleted meanwhile is compared, never reached.
bool HoldsLayer(const GroupLayer* group, const ZavoLayer* layer)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        const ZavoLayer* child = group->Layer(i);
        if (child == layer || (IsContainer(child) && HoldsLayer(static_cast<const GroupLayer*>(child), layer)))
            return true;
    }
    return false;
}

bool IsPickable(ZavoLayer* layer, ZavoDoc* doc)
{
    return layer && layer->IsFullyVisible(doc, false, false, -1, false) && !layer->IsIgnoredByLayerPicker();
}

enum class Wins { kFirst, kLast };

// The pick of every pickable layer of a list, in depth order: the first hit
// ends the walk, or every hit replaces the one before (the one drawn on top).
template <typename LayerAt, typename Pick>
auto PickAmong(ZavoDoc* doc, int count, LayerAt layerAt, Wins wins, Pick pick) -> decltype(pick(nullptr))
{
    decltype(pick(nullptr)) result = nullptr;
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = layerAt(i);
        if (!IsPickable(layer, doc))
            continue;
        if (auto hit = pick(layer)) {
            result = hit;
            if (wins == Wins::kFirst)
                break;
        }
    }
    return result;
}

// The document's top-level layers, back to front.
template <typename Pick>
auto PickAmongTopLayers(ZavoDoc* doc, Wins wins, Pick pick)
{
    const int count = std::min(doc->CountLayers(), doc->CountSortedLayers());
    return PickAmong(doc, count, [doc](int i) { return doc->SortedLayer(i); }, wins, pick);
}

// A group's children in its depth order.
template <typename Pick>
auto PickAmongChildren(ZavoDoc* doc, ZavoLayer* group, Wins wins, Pick pick)
{
    auto* layers = static_cast<GroupLayer*>(group);
    return PickAmong(doc, layers->CountLayers(), [layers](int i) { return layers->LayerByDepth(i); }, wins, pick);
}

// A segment shows on the canvas only when neither of its end points is hidden.
bool SegmentShows(const M_Curve* curve, int segment)
{
    const int n = curve->CountPoints();
    const M_Point* a = curve->Point(segment);
    const M_Point* b = curve->Point((segment + 1) % n);
    return a && b && !a->fHidden && !b->fHidden;
}

int SegmentCount(const M_Curve* curve)
{
    return curve->fClosed ? curve->CountPoints() : curve->CountPoints() - 1;
}

// Leaves out the whole curve (segment and range all -1), or the segment and
// the range on it.
bool IsExcluded(int curve, int segment, int excludedCurve, int excludedSegment, int lo, int hi)
{
    if (curve != excludedCurve)
        return false;
    if (excludedSegment == -1 && lo == -1 && hi == -1)
        return true;
    return segment == excludedSegment || (lo <= segment && segment <= hi);
}

int RoundHalfAway(float v)
{
    return static_cast<int>(std::round(v));
}

// A cubic in view pixels, in double: the pieces a split of a curve many
// times the view's size leaves near the view must keep their places.
struct Cubic {
    double x[4], y[4];
};

// The control polygon's length, which a cubic never exceeds.
double PolygonLength(const Cubic& c)
{
    double length = 0.0;
    for (int i = 0; i < 3; ++i)
        length += std::hypot(c.x[i + 1] - c.x[i], c.y[i + 1] - c.y[i]);
    return length;
}

bool NearTheView(const Cubic& c, double width, double height)
{
    const auto [left, right] = std::minmax({c.x[0], c.x[1], c.x[2], c.x[3]});
    const auto [top, bottom] = std::minmax({c.y[0], c.y[1], c.y[2], c.y[3]});
    return right >= -2.0 && bottom >= -2.0 && left <= width + 2.0 && top <= height + 2.0;
}

void SplitInHalves(const Cubic& c, Cubic* first, Cubic* second)
{
    for (const auto axis : {&Cubic::x, &Cubic::y}) {
        const double* p = c.*axis;
        const double a = (p[0] + p[1]) / 2, b = (p[1] + p[2]) / 2, d = (p[2] + p[3]) / 2;
        const double e = (a + b) / 2, f = (b + d) / 2, m = (e + f) / 2;
        double* l = (*first).*axis;
        double* r = (*second).*axis;
        l[0] = p[0], l[1] = a, l[2] = e, l[3] = m;
        r[0] = m, r[1] = f, r[2] = d, r[3] = p[3];
    }
}

constexpr double kShortPiece = 64.0;  // pixels
constexpr int kMostSplits = 48;

// Visits samples of a curve longer than the view can show, three to a pixel,
// in order from its start, but only on the pieces that come near the view:
// the curve is halved until those are short. True once `visit` is.
template <typename Visit>
bool WalkNearTheView(const Cubic& c, double width, double height, int depth, Visit& visit)
{
    if (!NearTheView(c, width, height))
        return false;
    const double length = PolygonLength(c);
    if (length > kShortPiece && depth < kMostSplits) {
        Cubic first, second;
        SplitInHalves(c, &first, &second);
        return WalkNearTheView(first, width, height, depth + 1, visit) ||
               WalkNearTheView(second, width, height, depth + 1, visit);
    }
    const int steps = static_cast<int>(std::round(std::min(length, kShortPiece) * 3.0));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps, u = 1.0 - t;
        const double w[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
        const double bx = w[0] * c.x[0] + w[1] * c.x[1] + w[2] * c.x[2] + w[3] * c.x[3];
        const double by = w[0] * c.y[0] + w[1] * c.y[1] + w[2] * c.y[2] + w[3] * c.y[3];
        if (visit(PF_Vector2(static_cast<float>(bx), static_cast<float>(by))))
            return true;
    }
    return false;
}

// The line width a shape is stroked with: its own style's, else that of the
// later of its inherited styles that defines one.
float EffectiveLineWidth(const M_Shape& shape)
{
    float width = shape.fMyStyle.fLineWidth;
    if (!shape.fMyStyle.fDefineLineWidth) {
        for (const M_Style* inherited : {shape.fInheritedStyle, shape.fInheritedStyle2}) {
            if (inherited && inherited->fDefineLineWidth)
                width = inherited->fLineWidth;
        }
    }
    return width;
}

// A box in target pixels or document units.
struct Box {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    void Take(float x, float y)
    {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

// Edge `e` of `shape`: its curve and the segment's first point, or null.
const M_Curve* EdgeCurve(const M_Mesh& mesh, const M_Shape& shape, int e, int* segment)
{
    int c = 0;
    shape.GetEdge(e, c, *segment);
    const M_Curve* curve = c >= 0 && c < mesh.CountCurves() ? mesh.Curve(c) : nullptr;
    return curve && *segment >= 0 && *segment < curve->CountPoints() ? curve : nullptr;
}

// Whether a shape drawn through the context can reach the pick square: the
// box of its edges' control points (a curve stays inside it), widened by its
// stroke, meets the square. Shapes that cannot are not drawn at all; points
// behind the eye leave the answer to the drawing. Most shapes lie far from
// the square, and a box found from the points alone, before their handles'
// tangents are worked out, rules those out.
class SquareTest {
public:
    explicit SquareTest(const XGraphics& g)
        : fTransform(g.CurrentTransform()),
          fStrokeScale(static_cast<float>(g.Height()) *
                       std::max(g.ViewZoom(), g.CurrentScale(false, PF_Vector2(0.0f, 0.0f)))),
          fInside(g.fPickPoint.x >= 0)
    {
        std::copy(g.fPickRect, g.fPickRect + 4, fRect);
    }
    bool MayTouch(const M_Mesh& mesh, const M_Shape& shape) const
    {
        if (!fInside)
            return false;
        float widest = 1.0f;  // the points' widths scale the stroke at its ends
        const Box reach = HandlesReach(mesh, shape, &widest);
        // The stroke in target pixels, as the shape drawing sizes it, with room to spare.
        const float pad = EffectiveLineWidth(shape) * widest * fStrokeScale + static_cast<float>(kPickPen) + 4.0f;
        Box pixels;
        if (Projected(reach, &pixels) && !Meets(pixels, pad))
            return false;
        return ControlPointsMeet(mesh, shape, pad);
    }

private:
    // The ends of each edge, widened by as far as its handles can reach.
    static Box HandlesReach(const M_Mesh& mesh, const M_Shape& shape, float* widest)
    {
        Box box;
        for (int e = 0; e < shape.CountEdges(); ++e) {
            int s = 0;
            const M_Curve* curve = EdgeCurve(mesh, shape, e, &s);
            if (!curve)
                continue;
            for (const M_Point* end : {curve->Point(s), curve->Point((s + 1) % curve->CountPoints())})
                *widest = std::max(*widest, end ? end->fWidth.value : 1.0f);
            PF_Vector2 a, b;
            const float handle = curve->HandleReach(s, &a, &b);
            box.Take(std::min(a.x, b.x) - handle, std::min(a.y, b.y) - handle);
            box.Take(std::max(a.x, b.x) + handle, std::max(a.y, b.y) + handle);
        }
        return box;
    }

    // The box in target pixels of a box in document units, its corners all in
    // front of the eye; false where one is not, or where it holds no number.
    bool Projected(const Box& box, Box* pixels) const
    {
        const float* m = fTransform.m;
        for (const PF_Vector2 v : {PF_Vector2(box.left, box.top), PF_Vector2(box.right, box.top),
                                   PF_Vector2(box.left, box.bottom), PF_Vector2(box.right, box.bottom)}) {
            const float w = m[3] * v.x + m[7] * v.y + m[15];
            if (!(w > 1e-6f) || !std::isfinite(v.x) || !std::isfinite(v.y))
                return false;
            pixels->Take((m[0] * v.x + m[4] * v.y + m[12]) / w, (m[1] * v.x + m[5] * v.y + m[13]) / w);
        }
        return true;
    }

    bool Meets(const Box& pixels, float pad) const
    {
        return pixels.left - pad <= static_cast<float>(fRect[1]) && pixels.right + pad >= static_cast<float>(fRect[0]) &&
               pixels.top - pad <= static_cast<float>(fRect[3]) && pixels.bottom + pad >= static_cast<float>(fRect[2]);
    }

    bool ControlPointsMeet(const M_Mesh& mesh, const M_Shape& shape, float pad) const
    {
        const float* m = fTransform.m;
        Box pixels;
        for (int e = 0; e < shape.CountEdges(); ++e) {
            int s = 0;
            const M_Curve* curve = EdgeCurve(mesh, shape, e, &s);
            if (!curve)
                continue;
            PF_Vector2 p[4];
            curve->GetControlPoints(s, p, true, true);
            for (const PF_Vector2& v : p) {
                const float w = m[3] * v.x + m[7] * v.y + m[15];
                if (w <= 1e-6f)
                    return true;
                pixels.Take((m[0] * v.x + m[4] * v.y + m[12]) / w, (m[1] * v.x + m[5] * v.y + m[13]) / w);
            }
        }
        return Meets(pixels, pad);
    }

    PF_Matrix fTransform;
    float fStrokeScale;
    bool fInside;
    int32_t fRect[4];
};

// A shape drawn white, filled and outlined, unselected and without effects
// for the length of one pick; everything is put back after.
class WhiteShape {
public:
    WhiteShape(M_Shape* shape, bool detachStyles) : fShape(shape), fStyle(shape->fMyStyle)
    {
        M_Style& own = shape->fMyStyle;
        const float width = EffectiveLineWidth(*shape);
        shape->fSelected = false;
        shape->fHasFill = shape->fFillAllowed = shape->fHasOutline = true;
        own.fDefineFillCol = own.fDefineLineCol = own.fDefineLineWidth = true;
        own.fFillCol.value = kWhite;
        own.fLineCol.value = kWhite;
        own.fLineWidth = width;
        if (detachStyles) {
            shape->fInheritedStyle = shape->fInheritedStyle2 = nullptr;
            own.fFillStyle = own.fFillStyle2 = own.fLineStyle = nullptr;
        }
    }
    ~WhiteShape()
    {
        M_Style& own = fShape->fMyStyle;
        fShape->fSelected = fSaved.selected;
        fShape->fHasFill = fSaved.hasFill;
        fShape->fFillAllowed = fSaved.fillAllowed;
        fShape->fHasOutline = fSaved.hasOutline;
        fShape->fInheritedStyle = fSaved.inherited;
        fShape->fInheritedStyle2 = fSaved.inherited2;
        own.fDefineFillCol = fStyle.defineFill;
        own.fDefineLineCol = fStyle.defineLine;
        own.fDefineLineWidth = fStyle.defineWidth;
        own.fFillCol.value = fStyle.fill;
        own.fLineCol.value = fStyle.line;
        own.fLineWidth = fStyle.width;
        own.fFillStyle = fStyle.fillStyle;
        own.fFillStyle2 = fStyle.fillStyle2;
        own.fLineStyle = fStyle.lineStyle;
    }
    WhiteShape(const WhiteShape&) = delete;
    WhiteShape& operator=(const WhiteShape&) = delete;

private:
    struct SavedShape {
        explicit SavedShape(const M_Shape* s)
            : selected(s->fSelected), hasFill(s->fHasFill), fillAllowed(s->fFillAllowed), hasOutline(s->fHasOutline),
              inherited(s->fInheritedStyle), inherited2(s->fInheritedStyle2)
        {
        }
        bool selected, hasFill, fillAllowed, hasOutline;
        M_Style* inherited;
        M_Style* inherited2;
    };
    struct SavedStyle {
        explicit SavedStyle(const M_Style& s)
            : defineFill(s.fDefineFillCol), defineLine(s.fDefineLineCol), defineWidth(s.fDefineLineWidth),
              fill(s.fFillCol.value), line(s.fLineCol.value), width(s.fLineWidth), fillStyle(s.fFillStyle),
              fillStyle2(s.fFillStyle2), lineStyle(s.fLineStyle)
        {
        }
        bool defineFill, defineLine, defineWidth;
        rgb_color fill, line;
        float width;
        M_ShapeStyle* fillStyle;
        M_ShapeStyle* fillStyle2;
        M_ShapeStyle* lineStyle;
    };
    M_Shape* fShape;
    SavedShape fSaved{fShape};
    SavedStyle fStyle;
};

// The application-wide display quality for the length of one pick.
class QualityScope {
public:
    explicit QualityScope(int flags) : fSaved(ZavoGlobals::QualityFlags) { ZavoGlobals::QualityFlags = flags; }
    ~QualityScope() { ZavoGlobals::QualityFlags = fSaved; }
    QualityScope(const QualityScope&) = delete;
    QualityScope& operator=(const QualityScope&) = delete;

private:
    int fSaved;
};

}  // namespace

// The drawing context on the scratch picture for one pick: software drawing,
// white, a wide pen, coarse curves, no smoothing; with a square, drawing is
// clipped to it and only it is cleared. The view's own picture is left alone.
class ZavoView::PickScope {
public:
    enum Clear { kSquare, kTransparent, kOpaqueBlack };

    PickScope(ZavoView* view, Clear clear, PF_Point pt = PF_Point(), int size = 0)
        : fView(view), fG(view->fGraphics.get()), fOpenGL(fG->fUseOpenGL)
    {
        if (!view->PassDrawnForPick()) {
            fView = nullptr;
            fReady = false;
            return;
        }
        fG->fUseOpenGL = false;
        view->PrepGraphicsObject();  // the geometry of the view's picture
        PF_BaseImage& scratch = view->fScratchImage;
        const int width = fG->Width(), height = fG->Height();
        if (scratch.fWidth != width || scratch.fHeight != height || scratch.fDepth != 32 || !scratch.fPixels)
            fReady = scratch.Initialize(width, height, 32) == PF_BaseImage::kOK;
        fReady = fReady && fG->AttachToImage(&scratch) == 0;
        if (!fReady)
            return;
        if (clear == kSquare) {
            fG->BeginPicking(pt, std::max(size, 0));  // a negative size would turn the square inside out
            ClipToSquare();
        } else {
            fG->Clear(clear == kOpaqueBlack ? rgb_color{0, 0, 0, 255} : rgb_color{0, 0, 0, 0});
        }
        fG->BeginDraw();
        fG->SetColor(kWhite);
        fG->SetPenWidth(kPickPen);
        fG->SetSmoothing(false);
        fG->SetBezierTolerance(kPickBezierStep);
    }
    ~PickScope()
    {
        if (!fView)
            return;
        fG->EndDraw();
        fG->SetBezierTolerance(5.0f);
        fG->fUseOpenGL = fOpenGL;
        fView->PrepGraphicsObject();  // back on the view's picture, which also resets the clip
    }
    PickScope(const PickScope&) = delete;
    PickScope& operator=(const PickScope&) = delete;

    bool Ready() const { return fReady; }
    // Draws through `m` (a layer's full transform) while `draw` runs.
    template <typename Draw>
    void Through(const PF_Matrix& m, Draw draw)
    {
        const bool pushed = fG->fMatrixIndex < kMaxPushedTransforms;
        if (pushed)
            fG->Push();
        fG->ApplyMatrix(m);
        draw();
        if (pushed)
            fG->Pop();
    }

private:
    // Drawing is clipped to the square widened by the pen, since a wide pen
    // keeps its line's centre a half pen inside the clip; only that area is
    // ever drawn into, so only it needs clearing.
    void ClipToSquare()
    {
        if (fG->fPickPoint.x < 0)
            return;
        PF_image& image = fG->fImage;
        const int32_t* square = fG->fPickRect;
        const int left = std::max(0, square[0] - kPickPen), right = std::min(image.fWidth - 1, square[1] + kPickPen);
        const int top = std::max(0, square[2] - kPickPen), bottom = std::min(image.fHeight - 1, square[3] + kPickPen);
        const size_t bytes = static_cast<size_t>(image.fBytesPerPixel);
        for (int y = top; y <= bottom; ++y)
            std::memset(image.fPixels + static_cast<size_t>(y) * image.fRowBytes + static_cast<size_t>(left) * bytes, 0,
                        static_cast<size_t>(right - left + 1) * bytes);
        fG->fPickValue32 = 0;
        fG->fClipRect.Set(left, top, right, bottom);
        fG->fClipImage = image;
        fG->fClipImage.fPixels = image.fPixels + static_cast<size_t>(top) * image.fRowBytes + static_cast<size_t>(left) * bytes;
        fG->fClipImage.fWidth = right - left + 1;
        fG->fClipImage.fHeight = bottom - top + 1;
    }

    ZavoView* fView;
    XGraphics* fG;
    bool fOpenGL;
    bool fReady = true;
};

bool ZavoView::PassDrawnForPick()
{
    // A pick draws into the drawing context: asked for during the pass (by
    // the tool's overlay), it would take the pass's target, colour and pen.
    if (fDrawing)
        return false;
    const PF_DeletionWatch self(this);
    DrawPendingPass();
    return !self.Gone();
}

// --- Layers ---

// The picks that go through several layers draw the waiting pass before the
// first: a view closed by it has no layers left to go through.
ZavoLayer* ZavoView::PickGlobalLayer(PF_Point pt, int size)
{
    if (!fDoc || fDoc->CountLayers() == 0 || !PassDrawnForPick())
        return nullptr;
    return PickAmongTopLayers(fDoc, Wins::kLast, [&](ZavoLayer* layer) { return PickGlobalLayer(pt, layer, size); });
}

ZavoLayer* ZavoView::PickGlobalLayer(PF_Point pt, ZavoLayer* layer, int size)
{
    if (!fDoc || !layer || !PassDrawnForPick())
        return nullptr;
    if (IsContainer(layer))
        return PickAmongChildren(fDoc, layer, Wins::kLast, [&](ZavoLayer* child) { return PickGlobalLayer(pt, child, size); });
    if (layer->LayerType() == LT_TEXT) {
        MeshLayer* inner = static_cast<TextLayer*>(layer)->InnerLayer();
        return inner && PickVectorLayer(pt, inner, size, layer) ? layer : nullptr;
    }
    if (layer->LayerType() == LT_VECTOR)
        return PickVectorLayer(pt, static_cast<MeshLayer*>(layer), size, layer) ? layer : nullptr;
    return PickOtherLayer(pt, layer, size) ? layer : nullptr;
}

bool ZavoView::PickVectorLayer(PF_Point pt, MeshLayer* layer, int size, ZavoLayer* placed)
{
    M_Mesh* mesh = layer->Mesh();
    if (mesh->CountShapes() == 0)
        return false;
    const QualityScope quality(kShapePickQuality);
    PickScope scope(this, PickScope::kSquare, pt, size);
    if (!scope.Ready())
        return false;
    PF_Matrix m;
    placed->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    bool hit = false;
    scope.Through(m, [&] {
        const SquareTest square(*fGraphics);
        for (int i = 0; i < mesh->CountShapes() && !hit; ++i) {
            if (!square.MayTouch(*mesh, *mesh->Shape(i)))
                continue;
            const WhiteShape white(mesh->Shape(i), false);
            layer->DrawShape(i, fDoc, fGraphics.get(), &fScratchImage, 1, false, nullptr, nullptr);
            hit = fGraphics->Pick();
        }
    });
    return hit;
}

bool ZavoView::PickOtherLayer(PF_Point pt, ZavoLayer* layer, int size)
{
    PickScope scope(this, PickScope::kSquare, pt, size);
    if (!scope.Ready())
        return false;
    PF_Matrix m;  // the layer applies its own transform while drawing
    if (GroupLayer* parent = layer->Parent())
        parent->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    scope.Through(m, [&] {
        ZavoLayerDrawMode mode = 1;
        ZavoDrawStatus status = fInteraction;
        layer->DrawMe(fDoc, fGraphics.get(), &fScratchImage, &mode, nullptr, &status, nullptr);
    });
    return fGraphics->Pick();
}

// --- Edges ---

void ZavoView::PickEdge(PF_Point pt, ZavoLayer* layer, int* curveID, int* segID, int size, int firstSkipped,
                        int lastSkipped)
{
    if (!fDoc || !layer || layer->LayerType() != LT_VECTOR || !curveID || !segID)
        return;
    auto* vector = static_cast<MeshLayer*>(layer);
    M_Mesh* mesh = vector->Mesh();
    // With continuous triangulation only the outlined last shape's edges are candidates.
    M_Shape* only = nullptr;
    if (vector->ContinuousTriangulation() && mesh->CountShapes() > 0 && mesh->CountCurves() > 0 &&
        mesh->CountPoints() >= 2) {
        M_Shape* last = mesh->Shape(mesh->CountShapes() - 1);
        if (last->fHasOutline && last->fMyStyle.fLineWidth >= 1e-6f && last->fMyStyle.fLineCol.value.a != 0)
            only = last;
    }
    const int excludedCurve = *curveID, excludedSegment = *segID;
    *curveID = *segID = -1;
    PickScope scope(this, PickScope::kSquare, pt, size);
    if (!scope.Ready())
        return;
    PF_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    scope.Through(m, [&] {
        for (int c = 0; c < mesh->CountCurves(); ++c) {
            const M_Curve* curve = mesh->Curve(c);
            for (int s = 0; s < SegmentCount(curve); ++s) {
                if (IsExcluded(c, s, excludedCurve, excludedSegment, firstSkipped, lastSkipped) ||
                    !SegmentShows(curve, s) || (only && !only->ContainsEdge(c, s)))
                    continue;
                PF_Vector2 p[4];
                curve->GetControlPoints(s, p, true, true);
                fGraphics->DrawBezier(p);
                if (fGraphics->Pick()) {
                    *curveID = c;
                    *segID = s;
                    return;
                }
            }
        }
    });
}

ZavoLayer* ZavoView::PickGlobalEdge(PF_Point pt, ZavoLayer* layer, int* curveID, int* segID, int size)
{
    if (!fDoc || !layer || !PassDrawnForPick())
        return nullptr;
    if (IsContainer(layer))
        return PickAmongChildren(fDoc, layer, Wins::kFirst,
                                 [&](ZavoLayer* child) { return PickGlobalEdge(pt, child, curveID, segID, size); });
    if (layer->LayerType() != LT_VECTOR)
        return nullptr;
    PickEdge(pt, layer, curveID, segID, size, -1, -1);
    return *curveID >= 0 && *segID >= 0 ? layer : nullptr;
}

// --- Shapes ---

M_Shape* ZavoView::PickGlobalShape(PF_Point pt, ZavoLayer* layer, int lastShape, int size)
{
    if (!fDoc || !layer || !PassDrawnForPick())
        return nullptr;
    if (IsContainer(layer))
        return PickAmongChildren(fDoc, layer, Wins::kLast,
                                 [&](ZavoLayer* child) { return PickGlobalShape(pt, child, lastShape, size); });
    if (layer->LayerType() != LT_VECTOR)
        return nullptr;
    const int index = PickShapeIndex(pt, static_cast<MeshLayer*>(layer), lastShape, size, false);
    return index >= 0 ? static_cast<MeshLayer*>(layer)->Mesh()->Shape(index) : nullptr;
}

int ZavoView::PickShapeIndex(PF_Point pt, MeshLayer* layer, int lastShape, int size, bool detachStyles)
{
    M_Mesh* mesh = layer->Mesh();
    const int count = mesh->CountShapes();
    const int last = lastShape >= 0 && lastShape < count - 1 ? lastShape : count - 1;
    if (last < 0)
        return -1;
    const QualityScope quality(kShapePickQuality);
    PickScope scope(this, PickScope::kSquare, pt, size);
    if (!scope.Ready())
        return -1;
    PF_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    int result = -1;
    scope.Through(m, [&] {
        const SquareTest square(*fGraphics);
        for (int i = 0; i <= last; ++i) {
            if (!square.MayTouch(*mesh, *mesh->Shape(i)))
                continue;
            const WhiteShape white(mesh->Shape(i), detachStyles);
            layer->DrawShape(i, fDoc, fGraphics.get(), &fScratchImage, 1, false, nullptr, nullptr);
            if (fGraphics->Pick())
                result = i;
        }
    });
    return result;
}

// --- What tools ask through their view ---

MeshLayer* ZavoView::DrawingVectorLayer() const
{
    ZavoLayer* layer = DrawingLayer();
    return layer && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer) : nullptr;
}

// The pass a pick waits for runs the tool's script, which may delete layers:
// the drawing layer is taken once that pass is drawn. Null when it closed the view.
MeshLayer* ZavoView::VectorLayerToPick()
{
    return PassDrawnForPick() ? DrawingVectorLayer() : nullptr;
}

int ZavoView::PickPoint(PF_Point pt, int size)
{
    MeshLayer* layer = VectorLayerToPick();
    if (!layer)
        return -1;
    M_Mesh* mesh = layer->Mesh();
    PickScope scope(this, PickScope::kSquare, pt, size);
    if (!scope.Ready())
        return -1;
    PF_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    int result = -1;
    scope.Through(m, [&] {
        for (int i = 0; i < mesh->CountPoints() && result < 0; ++i) {
            const M_Point* point = mesh->Point(i);
            if (point->fHidden)
                continue;
            fGraphics->DrawMarker(point->fPos.x, point->fPos.y);
            if (fGraphics->Pick())
                result = i;
        }
    });
    return result;
}

void ZavoView::ScriptPickEdge(PF_Point pt, int* curveID, int* segID, int size)
{
    if (MeshLayer* layer = VectorLayerToPick())
        PickEdge(pt, layer, curveID, segID, size, -1, -1);
}

// The whole layer's visible, not excluded segments in white on black, a
// point wide: the walk reads one pixel of the picture per point, so an edge
// thinner than that could fall between the pixels it reads.
bool ZavoView::DrawEdgesForWalk(MeshLayer* layer, int curveID, int segID, int lo, int hi)
{
    PickScope scope(this, PickScope::kOpaqueBlack);
    if (!scope.Ready())
        return false;
    fGraphics->SetPenWidth(std::max(1, fGraphics->ViewPixelScaling()));
    M_Mesh* mesh = layer->Mesh();
    PF_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    scope.Through(m, [&] {
        for (int c = 0; c < mesh->CountCurves(); ++c) {
            const M_Curve* curve = mesh->Curve(c);
            for (int s = 0; s < SegmentCount(curve); ++s) {
                if (IsExcluded(c, s, curveID, segID, lo, hi) || !SegmentShows(curve, s))
                    continue;
                PF_Vector2 p[4];
                curve->GetControlPoints(s, p, true, true);
                fGraphics->DrawBezier(p);
            }
        }
    });
    return true;
}

// A white pixel of the walk picture among the nine around `p`; they are read
// from the scratch picture, which keeps the walk drawing until the next pick.
bool ZavoView::WalkHit(PF_Vector2 p, PF_Point* hit) const
{
    // A curve's samples may lie anywhere: far ones are no pixel of the view.
    if (!(p.x >= -2.0f && p.y >= -2.0f && p.x <= static_cast<float>(Width()) + 2.0f &&
          p.y <= static_cast<float>(Height()) + 2.0f))
        return false;
    const PF_image& image = fScratchImage;
    const int scale = std::max(1, fGraphics->ViewPixelScaling());
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = RoundHalfAway(p.x + static_cast<float>(dx)), y = RoundHalfAway(p.y + static_cast<float>(dy));
            const int sx = x * scale, sy = y * scale;
            if (sx < 0 || sy < 0 || sx >= image.fWidth || sy >= image.fHeight)
                continue;
            const uint8_t* pixel = image.fPixels + static_cast<size_t>(sy) * image.fRowBytes + static_cast<size_t>(sx) * 4;
            if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255 && pixel[3] == 255) {
                *hit = PF_Point(x, y);
                return true;
            }
        }
    }
    return false;
}

PF_Point ZavoView::PickEdgeAlongLine(PF_Point start, PF_Point end, int* curveID, int* segID, int lo, int hi)
{
    MeshLayer* layer = VectorLayerToPick();
    if (!layer || !DrawEdgesForWalk(layer, *curveID, *segID, lo, hi))
        return start;
    const double ax = start.x, ay = start.y, dx = static_cast<double>(end.x) - ax, dy = static_cast<double>(end.y) - ay;
    // Three samples a pixel, but only where the line comes near the view: a
    // far end point must not make the walk go on for ever outside it.
    const double steps = std::round(std::sqrt(dx * dx + dy * dy) * 3.0);
    double from = 0.0, to = 1.0;
    if (!ClipWalk(ax, ay, dx, dy, &from, &to))
        return WalkMissed(start, curveID, segID);
    const long long first = std::max(0LL, static_cast<long long>(std::floor(from * steps)) - 1);
    const long long last = std::min(static_cast<long long>(steps), static_cast<long long>(std::ceil(to * steps)) + 1);
    for (long long i = first; i <= last; ++i) {
        const double t = steps == 0.0 ? 0.0 : static_cast<double>(i) / steps;
        PF_Point hit;
        if (WalkHit(PF_Vector2(static_cast<float>(ax + dx * t), static_cast<float>(ay + dy * t)), &hit))
            return WalkFound(hit, layer, curveID, segID, lo, hi);
    }
    return WalkMissed(start, curveID, segID);
}

PF_Point ZavoView::PickEdgeAlongCurve(PF_Point p0, PF_Point p1, PF_Point p2, PF_Point p3, int* curveID, int* segID,
                                      int lo, int hi, bool skipNearStart, bool skipNearEnd)
{
    MeshLayer* layer = VectorLayerToPick();
    if (!layer || !DrawEdgesForWalk(layer, *curveID, *segID, lo, hi))
        return p0;
    PF_Vector2 c[4];
    const PF_Point points[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i)
        c[i] = PF_Vector2(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
    PF_CurveSpacing* spacing = PF_Math::ComputeCurveSpacing(100, c);
    const float length = spacing ? spacing->fTotal : 0.0f;
    if (spacing) {
        delete[] spacing->fTValues;
        delete[] spacing->fLengths;
        delete spacing;
    }
    PF_Point hit;
    auto examine = [&](PF_Vector2 b) {
        if ((skipNearStart && (b - c[0]).Mag() < kSkipNearEnds) || (skipNearEnd && (b - c[3]).Mag() < kSkipNearEnds))
            return false;
        return WalkHit(b, &hit);
    };
    const float room = static_cast<float>(Width() + Height()) * 4.0f;
    if (length <= room) {
        const int steps = RoundHalfAway(length * 3.0f);
        for (int i = 0; i <= steps; ++i) {
            const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps), u = 1.0f - t;
            const PF_Vector2 b =
                c[0] * (u * u * u) + c[1] * (3.0f * t * u * u) + c[2] * (3.0f * t * t * u) + c[3] * (t * t * t);
            if (examine(b))
                return WalkFound(hit, layer, curveID, segID, lo, hi);
        }
        return WalkMissed(p0, curveID, segID);
    }
    // Three samples a pixel along the whole of a curve far larger than the
    // view would keep the window waiting: only what comes near it is walked.
    Cubic whole;
    for (int i = 0; i < 4; ++i)
        whole.x[i] = points[i].x, whole.y[i] = points[i].y;
    if (WalkNearTheView(whole, Width(), Height(), 0, examine))
        return WalkFound(hit, layer, curveID, segID, lo, hi);
    return WalkMissed(p0, curveID, segID);
}

// The part [from, to] of the walk a + t d, t in 0..1, that comes within two
// pixels of the view; false when none does.
bool ZavoView::ClipWalk(double ax, double ay, double dx, double dy, double* from, double* to) const
{
    const double start[2] = {ax, ay}, delta[2] = {dx, dy};
    const double limit[2] = {static_cast<double>(Width()) + 2.0, static_cast<double>(Height()) + 2.0};
    for (int axis = 0; axis < 2; ++axis) {
        if (delta[axis] == 0.0) {
            if (start[axis] < -2.0 || start[axis] > limit[axis])
                return false;
            continue;
        }
        double t0 = (-2.0 - start[axis]) / delta[axis], t1 = (limit[axis] - start[axis]) / delta[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        *from = std::max(*from, t0);
        *to = std::min(*to, t1);
    }
    return *from <= *to;
}

PF_Point ZavoView::WalkFound(PF_Point hit, MeshLayer* layer, int* curveID, int* segID, int lo, int hi)
{
    PickEdge(hit, layer, curveID, segID, 2, lo, hi);
    return hit;
}

PF_Point ZavoView::WalkMissed(PF_Point start, int* curveID, int* segID)
{
    *curveID = *segID = -1;
    return start;
}

ZavoLayer* ZavoView::ScriptPickGlobalEdge(PF_Point pt, int* curveID, int* segID, int size)
{
    if (!fDoc)
        return nullptr;
    // The ids the script gave are not an exclusion here: the walk starts afresh.
    *curveID = *segID = -1;
    if (!PassDrawnForPick())
        return nullptr;
    return PickAmongTopLayers(fDoc, Wins::kFirst,
                              [&](ZavoLayer* layer) { return PickGlobalEdge(pt, layer, curveID, segID, size); });
}

int ZavoView::PickShape(PF_Point pt, int maxID, int size)
{
    MeshLayer* layer = VectorLayerToPick();
    return layer ? PickShapeIndex(pt, layer, maxID, size, true) : -1;
}

M_Shape* ZavoView::ScriptPickGlobalShape(PF_Point pt, int maxID, int size)
{
    if (!fDoc || !PassDrawnForPick())
        return nullptr;
    return PickAmongTopLayers(fDoc, Wins::kLast,
                              [&](ZavoLayer* layer) { return PickGlobalShape(pt, layer, maxID, size); });
}

// --- Bones, faces, flood selection, colour ---

int ZavoView::PickBone(PF_Point pt, PF_Vector2 vec, ZavoLayer* layer, bool exact, int size, int excludeBone)
{
    // The pass the pick waits for runs the tool's script, which may delete the layer.
    if (!PassDrawnForPick() || !fDoc || !layer || !HoldsLayer(fDoc->Root(), layer) || !layer->IsBoneType())
        return -1;
    M_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    PickScope scope(this, PickScope::kSquare, pt, size);
    if (!scope.Ready())
        return -1;
    const int frame = fDoc->CurrentFrame();
    const PF_String& tool = fDoc->fCurrentTool;
    const bool restPose = frame <= 0 && tool != "PF_ManipulateBones" && tool != "PF_OffsetBone" &&
                          tool != "PF_BoneStrength";
    PF_Matrix m;
    layer->GetFullTransform(frame, &m, fDoc);
    int picked = -1, nearest = -1;
    float best = 1000000.0f;
    scope.Through(m, [&] {
        const float c = fGraphics->CurrentScale(false, PF_Vector2(0.0f, 0.0f)) * static_cast<float>(fGraphics->Height());
        for (int i = 0; i < skeleton->CountBones(); ++i) {
            M_Bone* bone = skeleton->Bone(i);
            if (!bone || bone->fHidden || i == excludeBone || !bone->IsGroupVisible(false))
                continue;
            if (frame > 0 && ZavoGlobals::HideControlledBones &&
                (bone->fAngleControlParent >= 0 || bone->fPosControlParent >= 0 || bone->fBoneDynamics.value))
                continue;
            const PF_Matrix& placement = restPose ? bone->fRestMatrix : bone->fMovedMatrix;
            DrawBoneForPick(placement, bone->fLength, c);
            if (fGraphics->Pick())
                picked = i;
            const float distance = BoneDistance(placement, bone->fLength, vec);
            if (distance < best) {
                best = distance;
                nearest = i;
            }
        }
    });
    if (picked >= 0)
        return picked;
    return exact ? -1 : nearest;
}

void ZavoView::DrawBoneForPick(const PF_Matrix& placement, float length, float c)
{
    auto at = [&](float x, float y) {
        PF_Vector2 p(x, y);
        placement.Transform(p);
        return p;
    };
    auto line = [&](PF_Vector2 a, PF_Vector2 b) { fGraphics->DrawLine(a.x, a.y, b.x, b.y); };
    const float scale = c > 0.0f ? c : 1.0f;
    if (std::fabs(length) >= 0.00001f) {
        const float unit = 200.0f / scale;
        const float w = 10.0f * std::min(length, unit) / unit / scale;
        const PF_Vector2 base = at(0, 0), tip = at(length, 0), side1 = at(w, w), side2 = at(w, -w);
        line(base, tip);
        line(base, side1);
        line(side1, tip);
        line(base, side2);
        line(side2, tip);
        line(side1, side2);
        return;
    }
    const float r = 16.0f / scale;
    const PF_Vector2 base = at(0, 0);
    fGraphics->FrameCircle(base, (at(-r, 0) - base).Mag());
    line(at(-r, 0), at(r, 0));
    line(at(0, -r), at(0, r));
}

float ZavoView::BoneDistance(const PF_Matrix& placement, float length, PF_Vector2 vec)
{
    PF_Vector2 base(0, 0), tip(length, 0);
    placement.Transform(base);
    placement.Transform(tip);
    if (std::fabs(length) < 0.00001f)
        return (vec - base).Mag();
    const PF_Vector2 along = tip - base;
    const float t = ((vec - base).x * along.x + (vec - base).y * along.y) / std::max(along.SquaredMag(), 1e-12f);
    if (t <= 0.0f)
        return (vec - base).Mag();
    if (t >= 1.0f)
        return (vec - tip).Mag();
    return (vec - (base + along * t)).Mag();
}

int ZavoView::PickFace(PF_Point pt, int size)
{
    if (!PassDrawnForPick())
        return -1;
    ZavoLayer* layer = DrawingLayer();
    if (!fDoc || !layer || layer->LayerType() != LT_3D)
        return -1;
    const QualityScope quality(kFacePickQuality);
    PickScope scope(this, PickScope::kOpaqueBlack);
    if (!scope.Ready())
        return -1;
    XGraphics* g = fGraphics.get();
    g->Raster3D();
    // The rasteriser works in the picture's pixels, which are finer than the
    // view's on a canvas of more than one pixel to the point. In 64 bits: a
    // point or a size a script names may reach past the int range.
    const long long scale = std::max(1, g->ViewPixelScaling());
    const long long x = pt.x * scale, y = pt.y * scale, reach = size * scale;
    if (x >= 0 && y >= 0 && x < g->Width() && y < g->Height()) {
        g->fPickPoint3D = PF_Point(static_cast<int>(x), static_cast<int>(y));
        const auto clampTo = [](long long v, int extent) {
            return static_cast<int>(std::clamp<long long>(v, 0, extent - 1));
        };
        g->fPickRect3D[0] = clampTo(x - reach, g->Width());
        g->fPickRect3D[1] = clampTo(x + reach, g->Width());
        g->fPickRect3D[2] = clampTo(y - reach, g->Height());
        g->fPickRect3D[3] = clampTo(y + reach, g->Height());
        g->fPickDepth3D = static_cast<float>(PF_Raster3D::kFarthestDepth);
    } else {
        g->fPickPoint3D = PF_Point(-1, -1);
    }
    fDoc->fCurView = this;
    fDoc->fStereoEye = 0;
    ZavoLayerDrawMode mode = Mesh3DLayer::kDrawPick;
    ZavoDrawStatus status = 0;  // no thinning of a large mesh: every face can be picked
    PF_Matrix m;                // the layer applies its own transform, its groups' come first
    if (GroupLayer* parent = layer->Parent())
        parent->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    scope.Through(m, [&] { layer->DrawMe(fDoc, g, &fScratchImage, &mode, layer, &status, nullptr); });
    g->fPickPoint3D = PF_Point(-1, -1);
    return static_cast<Mesh3DLayer*>(layer)->fPickedFace;
}

void ZavoView::FloodSelect(PF_Point pt, int searchRadius, bool abortIfLeaking, int gapSize)
{
    MeshLayer* layer = VectorLayerToPick();
    if (!layer)
        return;
    M_Mesh* mesh = layer->Mesh();
    mesh->SelectNone();
    PickScope scope(this, PickScope::kTransparent);
    if (!scope.Ready())
        return;
    PF_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc);
    scope.Through(m, [&] {
        fGraphics->SetColor(rgb_color{255, 0, 0, 255});
        fGraphics->SetPenWidth(1);
        // The gap is in view pixels, the picture's pixels are finer on a
        // canvas of more than one pixel to the point.
        const float perUnit = fGraphics->CurrentScale(false, PF_Vector2(0.0f, 0.0f)) * static_cast<float>(fGraphics->Height());
        const float pixels = static_cast<float>(gapSize) * static_cast<float>(std::max(1, fGraphics->ViewPixelScaling()));
        const float gap = gapSize > 0 && perUnit > 0.0f ? pixels / perUnit : 0.0f;
        DrawFloodOutlines(mesh, gap);
        if (!FloodFromPoint(pt, abortIfLeaking))
            return;
        SelectEnclosingSegments(mesh, searchRadius);
    });
}

void ZavoView::DrawFloodOutlines(M_Mesh* mesh, float gap)
{
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        const int segments = SegmentCount(curve);
        for (int s = 0; s < segments; ++s) {
            PF_Vector2 p[4];
            curve->GetControlPoints(s, p, true, true);
            fGraphics->DrawBezier(p);
        }
        if (gap <= 0.0f || curve->fClosed || segments < 1)
            continue;
        // Open ends reach on by the gap, so small gaps still close the region.
        PF_Vector2 first[4], last[4];
        curve->GetControlPoints(0, first, true, true);
        curve->GetControlPoints(segments - 1, last, true, true);
        const PF_Vector2 startFrom = (first[1] - first[0]).Mag() < 0.000001f ? first[3] : first[1];
        const PF_Vector2 endFrom = (last[2] - last[3]).Mag() < 0.000001f ? last[0] : last[2];
        for (const auto& [from, end] : {std::pair{startFrom, first[0]}, std::pair{endFrom, last[3]}}) {
            PF_Vector2 dir = end - from;
            const float length = dir.Mag();
            if (length <= 0.0f)
                continue;
            dir = dir * (gap / length);
            fGraphics->DrawLine(end.x, end.y, end.x + dir.x, end.y + dir.y);
        }
    }
}

bool ZavoView::FloodFromPoint(PF_Point pt, bool abortIfLeaking)
{
    PF_image& image = fScratchImage;
    const int scale = std::max(1, fGraphics->ViewPixelScaling());
    const long long x = static_cast<long long>(pt.x) * scale, y = static_cast<long long>(pt.y) * scale;
    bool filled = false;
    if (x >= 0 && y >= 0 && x < image.fWidth && y < image.fHeight) {
        const uint32_t word = fGraphics->PixelColor(static_cast<int>(x), static_cast<int>(y), true);
        const rgb_color seed{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                             static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        fGraphics->SetColor(kWhite);
        filled = !(seed.r == 255 && seed.g == 255 && seed.b == 255 && seed.a == 255);
        if (filled)
            fGraphics->FloodFillScanline(static_cast<int>(x), static_cast<int>(y), seed);
    }
    if (!abortIfLeaking)
        return true;
    if (!filled)
        return false;
    auto white = [&](int px, int py) {
        const uint8_t* p = image.fPixels + static_cast<size_t>(py) * image.fRowBytes + static_cast<size_t>(px) * 4;
        return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    };
    for (int px = 0; px < image.fWidth; ++px) {
        if (white(px, 0) || white(px, image.fHeight - 1))
            return false;
    }
    for (int py = 0; py < image.fHeight; ++py) {
        if (white(0, py) || white(image.fWidth - 1, py))
            return false;
    }
    return true;
}

void ZavoView::SelectEnclosingSegments(M_Mesh* mesh, int searchRadius)
{
    const PF_Matrix transform = fGraphics->CurrentTransform();
    const float* t = transform.m;
    const float behindTheEye = -10.0f * static_cast<float>(std::max(1, fGraphics->ViewPixelScaling()));
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        M_Curve* curve = mesh->Curve(c);
        for (int s = 0; s < SegmentCount(curve); ++s) {
            PF_Vector2 p[4];
            curve->GetControlPoints(s, p, true, true);
            const PF_Vector2 mid = (p[0] + p[1] * 3.0f + p[2] * 3.0f + p[3]) / 8.0f;
            const float w = t[3] * mid.x + t[7] * mid.y + t[15];
            PF_Vector2 centre(behindTheEye, behindTheEye);
            if (w > 0.0f)
                centre = PF_Vector2((t[0] * mid.x + t[4] * mid.y + t[12]) / w, (t[1] * mid.x + t[5] * mid.y + t[13]) / w);
            if (!FilledNear(centre, searchRadius))
                continue;
            curve->Point(s)->fSelected = true;
            if (!(curve->fClosed && s == curve->CountPoints() - 1))
                curve->Point(s + 1)->fSelected = true;
        }
    }
}

// Whether a filled pixel lies in the square of `radius` view pixels about a
// point of the scratch picture (in its own pixels). Only the part of the
// square inside the view is searched, however far the point or the radius
// reach.
bool ZavoView::FilledNear(PF_Vector2 scaled, int radius) const
{
    const PF_image& image = fScratchImage;
    const int scale = std::max(1, fGraphics->ViewPixelScaling());
    if (!std::isfinite(scaled.x) || !std::isfinite(scaled.y) || radius < 0 || image.fWidth <= 0 ||
        image.fHeight <= 0)
        return false;
    // The rounded point in view pixels, held to a range that keeps the sums
    // below in 64 bits; beyond it no square can reach the view anyway.
    const auto viewPixel = [scale](float v) {
        return static_cast<long long>(std::clamp(static_cast<double>(std::round(v)), -4e9, 4e9)) / scale;
    };
    const long long cx = viewPixel(scaled.x), cy = viewPixel(scaled.y);
    const long long lastX = (image.fWidth - 1) / scale, lastY = (image.fHeight - 1) / scale;
    const long long left = std::max(0LL, cx - radius), right = std::min(lastX, cx + radius);
    const long long top = std::max(0LL, cy - radius), bottom = std::min(lastY, cy + radius);
    for (long long y = top; y <= bottom; ++y) {
        const uint8_t* row = image.fPixels + static_cast<size_t>(y * scale) * image.fRowBytes;
        for (long long x = left; x <= right; ++x) {
            // Byte 2 is green (a, r, g, b): the fill, not the red curves.
            if (row[static_cast<size_t>(x * scale) * 4 + 2] != 0)
                return true;
        }
    }
    return false;
}

rgb_color ZavoView::SampleColor(PF_Point pt)
{
    if (pt.x < 0 || pt.y < 0 || pt.x >= Width() || pt.y >= Height())
        return kWhite;
    if (!PassDrawnForPick())
        return kWhite;
    if (fGPUMode) {
        // OpenGL draws the canvas into its own surface: the view's picture
        // holds an older software pass, or nothing.
        MakeCurrentContext();
        if (NativeView() && IsContextCurrent()) {
            const PF_DeletionWatch self(this);  // the read-back draws, and runs the tool's script
            PF_BaseImage shown;
            const bool read = GrabFramebuffer(shown, Width(), Height());
            if (self.Gone() || !read)
                return kWhite;
            const uint8_t* p = shown.fPixels + static_cast<size_t>(pt.y) * shown.fRowBytes + static_cast<size_t>(pt.x) * 4;
            return rgb_color{p[1], p[2], p[3], 255};
        }
    }
    PrepGraphicsObject();
    const uint32_t word = fGraphics->PixelColor(pt.x, pt.y, false);
    return rgb_color{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16), 255};
}
