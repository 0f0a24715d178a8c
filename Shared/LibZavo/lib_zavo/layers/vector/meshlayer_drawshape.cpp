// One shape of a vector layer on the editing canvas: its fill and its stroke
// (plain, with a width profile or stamped with a brush), noise, onion-skin
// tints, the fading of unselected layers, the selection checkerboard and the
// highlight pass, and on a software context the effects that show live.
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_brush.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer_render_p.h"
#include "pf_imageops.h"
#include "ss_gradient2.h"
#include "ss_texture2.h"
#include "ss_vertexgradient.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// DrawShape strokes a shape when its resolved line width exceeds this, so a width of zero draws no
// stroke at all.
constexpr float kTiny = 0.000001f;
// Takes the place of the canvas's fMaxBezierSegments while StrokeShapeEdge stamps one segment with
// a brush. The previous value is put back afterwards.
constexpr int kBrushSubdivisions = 2048;
constexpr int kEffectMargin = 32;  // pixels cleared around what effects paint over
constexpr unsigned int kCheckerboard = 2;
constexpr unsigned int kLinesOutsideMask = 17;

using meshlayer_render::DrawingLayer;
using meshlayer_render::ToolIs;

int Unit255(float v)
{
    // Rounding comes before the clamp: 0.5 gives 127.5 and so 128, and 1.2 gives 306 and so 255.
    // The result fits a byte and can index a 256-entry table row.
    return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255);
}

bool ThroughAlpha(const M_ShapeStyle* effect)
{
    // The style ID decides which cast is valid, so it has to be tested before the cast. Effects of
    // other kinds have no such flag and count as false.
    if (effect->StyleID() == kShapeStyleGradient2)
        return static_cast<const SS_Gradient2*>(effect)->fThroughAlpha;
    if (effect->StyleID() == kShapeStyleTexture2)
        return static_cast<const SS_Texture2*>(effect)->fThroughAlpha;
    return false;
}

// The shape's effects of one kind that show on the canvas, in drawing order:
// the first inherited style's, the second's, then the shape's own.
std::vector<M_ShapeStyle*> CanvasEffects(M_Shape* shape, bool fills)
{
    std::vector<M_ShapeStyle*> effects;
    // An inherited style may be null, but the shape's own style is a member whose address never
    // is. DrawShape calls this to set its flags, and the fill and stroke passes call it again to
    // run the effects in the same order.
    for (M_Style* s : {shape->fInheritedStyle, shape->fInheritedStyle2, &shape->fMyStyle}) {
        if (!s)
            continue;
        const auto candidates = fills ? std::vector<M_ShapeStyle*>{s->fFillStyle, s->fFillStyle2}
                                      : std::vector<M_ShapeStyle*>{s->fLineStyle};
        for (M_ShapeStyle* effect : candidates)
            if (effect && effect->CanDisplayOnCanvas())
                effects.push_back(effect);
    }
    return effects;
}

// Grey of the colour mixed three quarters with a quarter of the background.
rgb_color Faded(rgb_color c)
{
    // With the colour (200, 100, 0) the grey is 100. On a white background each channel becomes
    // 100 * 0.75 + 255 * 0.25 = 138.75, which rounds to 139. Alpha is kept, so fading changes the
    // colour and not the coverage.
    const float grey = std::clamp(std::round((c.r + c.g + c.b) / 3.0f), 0.0f, 255.0f) / 255.0f;
    const rgb_color back = ZavoGlobals::BackCol;
    auto mix = [&](int b) { return static_cast<uint8_t>(Unit255(grey * 0.75f + b / 255.0f * 0.25f)); };
    return rgb_color{mix(back.r), mix(back.g), mix(back.b), c.a};
}

// The onion-skin colour scaled by the colour's brightness (at least a quarter).
rgb_color OnionTint(rgb_color c)
{
    // White gives k = 1 and returns the onion colour unchanged. Black is lifted to 64/255, so an
    // onion channel of 200 becomes 50 and black shapes keep some of the tint.
    const float k = std::max(64.0f, (c.r + c.g + c.b) / 3.0f) / 255.0f;
    const rgb_color onion = ZavoGlobals::OnionSkinColor;
    return rgb_color{static_cast<uint8_t>(Unit255(onion.r / 255.0f * k)),
                     static_cast<uint8_t>(Unit255(onion.g / 255.0f * k)),
                     static_cast<uint8_t>(Unit255(onion.b / 255.0f * k)), c.a};
}

bool SelfOrAncestorIs(const ZavoLayer* layer, const ZavoLayer* wanted)
{
    // The walk starts at the layer itself, so a layer inside the wanted group matches as well as
    // the group itself. A null layer gives false.
    for (const ZavoLayer* l = layer; l; l = l->Parent())
        if (l == wanted)
            return true;
    return false;
}

bool SelfOrAncestorSecondarilySelected(const ZavoLayer* layer)
{
    for (const ZavoLayer* l = layer; l; l = l->Parent())
        if (l->fSecondarySelection)
            return true;
    return false;
}

// The sign of every non-zero turn of the control polygon agrees.
bool ControlPolygonIsConvex(const std::vector<PF_Vector2>& points)
{
    // The indices wrap, so the last two turns close the polygon. For (0,0), (1,0), (1,1) the cross
    // product is 1, a positive turn. Zero cross products neither set nor contradict the sign, and
    // an empty list returns true.
    const size_t n = points.size();
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const PF_Vector2& a = points[i];
        const PF_Vector2& b = points[(i + 1) % n];
        const PF_Vector2& c = points[(i + 2) % n];
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (cross == 0.0f)
            continue;
        const int s = cross > 0.0f ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

void ResetDrawnArea(XGraphics* g)
{
    // The limits start inverted, minimum above maximum. DrawnRect takes limits that are still
    // inverted to mean that nothing was drawn. Tracking stays on until the fill or stroke pass
    // switches it off at its end.
    g->fTrackBounds = true;
    g->fBounds[0] = g->fBounds[1] = 1000000.0f;
    g->fBounds[2] = g->fBounds[3] = -1000000.0f;
}

// The drawn area widened by `grow` pixels, or the whole image when nothing was drawn.
PF_Rect DrawnRect(const XGraphics* g, int grow)
{
    const float* b = g->fBounds;
    // The limits are left, top, right, bottom. Rectangle edges are inclusive, hence the width and
    // height minus 1.
    if (b[0] > b[2] || b[1] > b[3])
        return PF_Rect(0, 0, g->Width() - 1, g->Height() - 1);
    // A document's line widths can ask for any growth: half the pixel bound is plenty.
    grow = std::clamp(grow, 0, 1 << 29);
    using meshlayer_render::CeilPixel;
    using meshlayer_render::FloorPixel;
    return PF_Rect(FloorPixel(b[0]) - grow, FloorPixel(b[1]) - grow, CeilPixel(b[2]) + grow, CeilPixel(b[3]) + grow);
}

void ClearAlphaAround(const PF_image& image, const PF_Rect& r)
{
    // Pictures without four bytes per pixel have no alpha byte to clear.
    if (image.fBytesPerPixel != 4 || !image.fPixels)
        return;
    // Clipping to the image keeps the pixel addresses valid for a rectangle that reaches outside
    // it. A left edge of 10 becomes 0, since 10 - 32 is negative. A rectangle far outside leaves
    // the loops empty.
    const int left = std::max(0, r.left - kEffectMargin), top = std::max(0, r.top - kEffectMargin);
    const int right = std::min(image.fWidth - 1, r.right + kEffectMargin);
    const int bottom = std::min(image.fHeight - 1, r.bottom + kEffectMargin);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            image.PixelAddress(x, y)[0] = 0;
}

void GrowAboutCentre(PF_BBox* box, float factor)
{
    // An empty box has no meaningful centre. For a side from 0 to 10 and a factor of 1.25 the
    // centre is 5 and the side becomes -1.25 to 11.25; z is left alone.
    if (box->IsEmpty())
        return;
    const PF_Vector3 c = box->Center();
    box->fMin = PF_Vector3(c.x + (box->fMin.x - c.x) * factor, c.y + (box->fMin.y - c.y) * factor, box->fMin.z);
    box->fMax = PF_Vector3(c.x + (box->fMax.x - c.x) * factor, c.y + (box->fMax.y - c.y) * factor, box->fMax.z);
}

// The vertex colours of the editing view: on the coarser grid while the canvas
// draws in one of its busy states (a draw status other than 0).
std::unique_ptr<SS_VertexGradient> CanvasVertexGradient(const ZavoDrawStatus* status)
{
    auto gradient = std::make_unique<SS_VertexGradient>();
    gradient->fCoarseGrid = status && *status != 0;
    return gradient;
}

}  // namespace

// The working state of one DrawShape call. DrawShape fills in the flags and the resolved style,
// MeasureScales the scales, and the two passes read them and collect the bounding boxes. The
// pointers are borrowed for the call. ShapeRows builds a partly filled one just to measure.
struct MeshLayer::ShapeLook {
    ZavoDoc* doc = nullptr;
    XGraphics* g = nullptr;
    const PF_image* image = nullptr;
    ZavoLayerDrawMode mode = 0;
    bool highlight = false;
    ZavoDrawStatus* status = nullptr;
    ZavoRenderOptions* options = nullptr;
    int index = 0;
    int quality = 0;  // the bits shown by both the canvas and the layer
    RenderPass style;  // the resolved style of the shape
    bool vertexColours = false;
    bool fillEffect = false;
    bool fillThroughAlpha = false;
    bool lineEffect = false;
    bool lineThroughAlpha = false;
    float frameHeight = 1.0f;
    float r = 1.0f;  // render ratio
    float L = 1.0f;  // line scale
    float boundsFactor = 1.25f;
    PF_BBox untransformed;
    PF_BBox transformed;
    // Set by either pass once a width profile has shaped the outline. It doubles the growth of the
    // effect boxes, because a profile can carry the outline past the control points. What the fill
    // pass sets still holds in the stroke pass.
    bool profileUsed = false;
    bool linesOutsideMask = false;  // the whole stroke in draw mode 17
    int pen = 1;                    // pixels of each stroked segment
    // The canvas is given a pointer to this picture while the stroke is drawn, so it must stay
    // alive and unchanged until DrawShapeStroke clears the texture.
    PF_BaseImage tintedBrush;       // the brush's mask in the line colour

    bool Shows(int bit) const { return (quality & bit) != 0; }
    int Status() const { return status ? *status : 0; }
    // A missing status counts as 0, so it does not rule out the selected look.
    bool SelectedInMode1() const { return mode == 1 && style.shape->fSelected && Status() != 2; }
};

// Works out what may show, resolves and adjusts the style, then draws the fill before the stroke
// so that the stroke lies on top. MeasureScales must run before both passes, since they read
// frameHeight and L. Changes to the colours also come first, because an alpha reduced to 0 skips
// its pass.
void MeshLayer::DrawShape(int index, ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode mode,
                          bool highlight, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    M_Shape* shape = index >= 0 && index < fMesh.CountShapes() ? fMesh.Shape(index) : nullptr;
    if (!shape) {
        ZavoConsole::PrintError("M_Mesh:Shape - out of range");
        return;
    }
    // A damaged document's non-finite points never reach the rasteriser or GLU.
    if (shape->fHidden || !meshlayer_render::ShapeIsFinite(fMesh, shape))
        return;
    // Kept because the quality settings change smoothing below, and the canvas gets its own value
    // back after the two passes.
    const bool smoothing = g->fSmoothing;
    ShapeLook look;
    look.doc = doc;
    look.g = g;
    look.image = image;
    look.mode = mode;
    look.highlight = highlight;
    look.status = status;
    look.options = options;
    look.index = index;
    // A bit must be set in both places, so a layer can take features away from the canvas's
    // quality but cannot add to it.
    look.quality = ZavoGlobals::DrawingQuality() & fQualityFlags;
    look.style.shape = shape;
    look.style.doc = doc;

    // Effects and vertex colours show only in 32-bit software pictures.
    if (g->fImage.fBytesPerPixel == 4) {
        // One coloured point is enough, so the scan stops at the first.
        for (int i = 0; i < shape->GetNumPoints() && !look.vertexColours; ++i) {
            const M_Point* p = fMesh.Point(shape->GetPoint(i));
            look.vertexColours = p && p->fColored;
        }
        // The through-alpha flag is gathered over the whole list: a single such effect makes the
        // fill pass draw the base fill at alpha 1.
        for (const M_ShapeStyle* effect : CanvasEffects(shape, true)) {
            look.fillEffect = true;
            look.fillThroughAlpha |= ThroughAlpha(effect);
        }
        for (const M_ShapeStyle* effect : CanvasEffects(shape, false)) {
            look.lineEffect = true;
            look.lineThroughAlpha |= ThroughAlpha(effect);
        }
    }
    const bool drawingLayer = DrawingLayer(doc) == this;
    const bool eyedropper = ToolIs(doc, "PF_Eyedropper");
    const bool selectTool = drawingLayer && ToolIs(doc, "PF_SelectShape");
    // With effects switched off, vertex colours go in any case, but the eyedropper, and the select
    // tool on the layer being drawn on, keep the fill and line effects.
    if (!look.Shows(LDQ_SHAPE_EFFECTS)) {
        look.vertexColours = false;
        if (!selectTool && !eyedropper)
            look.fillEffect = look.lineEffect = false;
    } else {
        // A status other than 0 drops the effects except under those two tools.
        if (!selectTool && !eyedropper && status && *status != 0)
            look.fillEffect = look.lineEffect = false;
        // Vertex colours follow a different rule from the effects: they also go when there is no
        // status at all, and at status 1 they remain on the layer being drawn on.
        if (!status || *status == 2 || (*status == 1 && !drawingLayer))
            look.vertexColours = false;
    }
    // An effect needs a fill or an outline to paint on; without one it must not trigger the
    // clearing and tracking of the effect path.
    look.fillEffect = look.fillEffect && shape->fHasFill && shape->fFillAllowed;
    look.lineEffect = look.lineEffect && shape->fHasOutline;
    // This has to come before the effects are dropped for OpenGL just below. After that step an
    // OpenGL context would have no effects left to report.
    if (look.fillEffect || look.lineEffect)
        ZavoGlobals::OpenGLDrawingFailed = true;
    if (g->OpenGLMode())
        look.fillEffect = look.lineEffect = false;

    // The highlight pass leaves out shapes that show effects or vertex colours. The tessellation
    // reset at the end still runs for them.
    if (!(highlight && (look.vertexColours || look.fillEffect || look.lineEffect))) {
        meshlayer_render::ResolveStyle(look.style);
        RenderPass& st = look.style;
        // Without a brush the stroke falls back to a plain or profiled line. A selected shape in
        // mode 1 keeps its brush whatever the quality.
        if (!look.Shows(LDQ_BRUSHES) && !look.SelectedInMode1())
            st.brush = nullptr;
        // This reads the global quality directly, so the layer's own flags cannot turn fading off.
        // Children of the selected layer or of a secondarily selected one stay unfaded.
        const bool fades = doc && (ZavoGlobals::DrawingQuality() & LDQ_GRAY_UNSELECTED) &&
                           !SelfOrAncestorSecondarilySelected(this) && !SelfOrAncestorIs(this, doc->SelLayer());
        if (fades) {
            st.fillCol = Faded(st.fillCol);
            st.lineCol = Faded(st.lineCol);
            // A coloured brush paints its own colours and would ignore the faded line colour.
            // Turning its tint on sends it through the tinted mask below, which uses that colour.
            st.brushSettings.tint = st.brushSettings.tint || st.brushSettings.isColor;
        }
        if (st.brush) {
            st.brush->UpdateImages();
            // The brush is shared with every other drawing thread: the tint goes
            // into a copy of its mask that this drawing owns.
            if (!st.brushSettings.isColor || st.brushSettings.tint) {
                look.tintedBrush = *st.brush->MaskImage();
                // The tint is opaque because the line's alpha is applied separately, through the
                // colour that DrawShapeStroke sets.
                PF_ImageOps::TintImage(&look.tintedBrush, rgb_color{st.lineCol.r, st.lineCol.g, st.lineCol.b, 255});
            }
        }
        g->SetSmoothing(look.Shows(LDQ_ANTIALIASING) && fAntialiasing);
        MeasureScales(look);
        // These two modes draw onion skins. With an opacity of 0.25 an alpha of 200 becomes 50.
        // Opacity applies whether or not the onions are coloured.
        if (mode == 8 || mode == 9) {
            const float o = ZavoGlobals::OnionSkinOpacity;
            st.fillCol.a = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(st.fillCol.a * o)), 0, 255));
            st.lineCol.a = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(st.lineCol.a * o)), 0, 255));
            if (doc && doc->fOnionsColored) {
                st.fillCol = OnionTint(st.fillCol);
                st.lineCol = OnionTint(st.lineCol);
            }
        }
        look.boundsFactor = (look.fillEffect || look.lineEffect || look.vertexColours) && IsShapeStaticBound(shape)
                                ? 2.0f
                                : 1.25f;
        // fPatchPass 1 leaves out the fill and 0 leaves out the stroke; other values let both
        // through.
        if (fPatchPass != 1 && look.Shows(LDQ_FILLS) && st.fillCol.a != 0 && shape->fHasFill)
            DrawShapeFill(look);
        if (st.lineCol.a != 0 && st.lineWidth > kTiny && fPatchPass != 0 && look.Shows(LDQ_OUTLINES))
            DrawShapeStroke(look);
        g->SetSmoothing(smoothing);
    }
    // DrawShapeFill may have turned tessellation on, and it must not carry over to the next shape.
    g->EnableOpenGLTesselation(false);
    if (g->OpenGLMode())
        g->fTessVertexIndex = 0;
}

void MeshLayer::DrawShapeFill(ShapeLook& look)
{
    XGraphics* g = look.g;
    RenderPass& st = look.style;
    M_Shape* shape = st.shape;
    const bool effectsPreview = look.Shows(LDQ_SHAPE_EFFECTS) && look.Status() == 0;
    const bool noisy = fNoisyShapes && effectsPreview;
    if (noisy) {
        g->fNoisy = true;
        // The amplitude is a fraction of the frame height, turned into whole target pixels: 0.01 *
        // 720 * 1.5 = 10.8 becomes 11.
        g->fNoiseAmp = static_cast<float>(std::lround(fNoiseAmp * look.frameHeight * look.L));
        g->fNoiseScale = fNoiseScale;
        // A document may hold an interval of 0.
        g->fNoiseSeed = fAnimatedNoise ? CurFrame() / std::max(1, fNoiseInterval) : 0;
    }
    // The fill's alpha and the layer's are combined by table. Unit255 keeps the second index
    // within 0 to 255 even if the layer's alpha value strays outside 0 to 1.
    int alpha = PF_ImageOps::gAlphaMask[st.fillCol.a][Unit255(fAlpha.value)];
    // At alpha 1 the base fill is almost invisible, which leaves the look to the effect or the
    // vertex colours that run after it.
    if ((look.fillEffect && look.fillThroughAlpha) || look.vertexColours)
        alpha = 1;
    // Comes last so that switching transparency off overrides both the combined alpha and the
    // faint one.
    if (!look.Shows(LDQ_TRANSPARENCY))
        alpha = 255;
    g->SetColor(st.fillCol.r, st.fillCol.g, st.fillCol.b, alpha);
    g->SetDrawMode(static_cast<unsigned int>(fShapeDrawMode));
    // Later settings win: the checkerboard replaces the layer's draw mode, and the highlight
    // replaces both with mode 1 and the fill colour at about a quarter of full alpha.
    if (look.SelectedInMode1()) {
        if (ZavoGlobals::HighlightSelectedShapes && ZavoGlobals::SelectedShapeCheckerboard)
            g->SetDrawMode(kCheckerboard);
        if (look.highlight) {
            g->SetDrawMode(1);
            g->SetColor(st.fillCol.r, st.fillCol.g, st.fillCol.b, 64);
        }
    }
    const bool effects = look.fillEffect || look.vertexColours;
    if (effects) {
        // Boxes and drawn area must start afresh here, before the segments are added and widen
        // them.
        look.untransformed.Clear();
        look.transformed.Clear();
        ResetDrawnArea(g);
    }
    if (g->OpenGLMode()) {
        // Collects the four control points of each usable segment, in edge order, for the
        // convexity test below.
        std::vector<PF_Vector2> polygon;
        for (int e = 0; e < shape->CountEdges(); ++e) {
            int c = 0, s = 0;
            shape->GetEdge(e, c, s);
            const M_Curve* curve = fMesh.Curve(c);
            if (!curve || s < 0 || s >= curve->CountPoints())
                continue;
            PF_Vector2 p[4];
            curve->GetControlPoints(s, p, true, true);
            polygon.insert(polygon.end(), p, p + 4);
        }
        // One outline that turns one way throughout fills as a single polygon; others go through GLU.
        g->EnableOpenGLTesselation(!shape->fSingleCurve || !ControlPolygonIsConvex(polygon));
    }

    g->BeginShape();
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        M_Curve* curve = fMesh.Curve(c);
        // fEdgeFlags is read by edge number, so it needs an entry for each edge. An edge is left
        // out of the fill when its flag bit 1 is set, its segment number is out of range or its
        // segment touches a dead end.
        if (!curve || (shape->fEdgeFlags[static_cast<size_t>(e)] & 1) || s < 0 || s >= curve->CountPoints() ||
            meshlayer_render::SegmentTouchesDeadEnd(curve, s))
            continue;
        const int n = curve->CountPoints();
        // The end point wraps round: on a curve of 4 points, segment 3 ends at point 0.
        if (curve->GetCurvature(s, CurFrame()) < 0.0f || curve->GetCurvature((s + 1) % n, CurFrame()) < 0.0f)
            ZavoGlobals::OpenGLDrawingFailed = true;
        // A null box means that its bounds are not collected. The untransformed box serves the
        // effects, the transformed one the vertex colours.
        if (meshlayer_render::AddFillSegment(g, curve, s, meshlayer_render::LookUpProfile(*this, curve, look.doc),
                                             noisy, CurFrame(), effects ? &look.untransformed : nullptr,
                                             effects && look.vertexColours ? &look.transformed : nullptr))
            look.profileUsed = true;
    }
    PF_Rect area;
    if (effects) {
        // With the usual factor of 1.25 a profile raises the growth to 2.5.
        const float factor = look.boundsFactor * (look.profileUsed ? 2.0f : 1.0f);
        GrowAboutCentre(&look.untransformed, factor);
        GrowAboutCentre(&look.transformed, factor);
        // The effects paint the alpha byte afresh where the fill goes.
        area = DrawnRect(g, 1);
        // The place matters: the segments added above have supplied the drawn area, and EndShape
        // has yet to fill. Cleared any later, the alpha just painted by the fill would be lost.
        ClearAlphaAround(g->fImage, area);
    }
    (void)g->EndShape();
    // Noise settings live on the shared canvas, so they are switched off before the early return
    // for shapes without effects.
    g->fNoisy = false;
    g->fNoiseOnCurve = false;
    if (!effects)
        return;
    // Vertex colours go on first and the fill effects follow in list order, each working on what
    // the earlier ones left in the picture.
    if (look.vertexColours)
        CanvasVertexGradient(look.status)->Process2(g, &g->fImage, area, look.transformed, look.image, look.doc, this,
                                                    look.L, shape, false, nullptr);
    if (look.fillEffect)
        for (M_ShapeStyle* effect : CanvasEffects(shape, true)) {
            effect->Process2(g, &g->fImage, area, look.untransformed, look.image, look.doc, this, look.L, shape,
                             false, nullptr);
            ZavoGlobals::OpenGLDrawingFailed = true;
        }
    g->fTrackBounds = false;
}

void MeshLayer::DrawShapeStroke(ShapeLook& look)
{
    XGraphics* g = look.g;
    RenderPass& st = look.style;
    M_Shape* shape = st.shape;
    const bool maskedMode = fMasking == MM_ADD_MASK || fMasking == MM_ADD_MASK_INVIS ||
                            fMasking == MM_CLEAR_ADD_MASK || fMasking == MM_CLEAR_ADD_MASK_INVIS;
    // The separate draw mode applies when lines are excluded from the mask, the layer adds to a
    // mask and its own draw mode is not 1. StrokeShapeEdge reads this flag so as not to set the
    // layer's mode again.
    look.linesOutsideMask = fExcludeLinesFromMask && fShapeDrawMode != 1 && maskedMode;
    if (look.linesOutsideMask)
        g->SetDrawMode(kLinesOutsideMask);
    // The width is rounded in document pixels before scaling. On a frame 720 high, 0.0005 gives
    // 0.36, rounds to 0 and is raised to 1, so a hairline still scales with the zoom.
    int framePen = static_cast<int>(std::lround(look.frameHeight * st.lineWidth));
    if (framePen == 0)
        framePen = 1;
    const float P = static_cast<float>(framePen) * look.L;
    g->SetPenWidth(static_cast<int>(std::lround(P)));
    // Kept at 1 or more, since zooming out can round the scaled width to 0. StrokeShapeEdge sets
    // this value again for each segment it draws.
    look.pen = std::max(1, static_cast<int>(std::lround(P)));

    int alpha = PF_ImageOps::gAlphaMask[st.lineCol.a][Unit255(fAlpha.value)];
    // On a filled shape the vertex colours were already painted by the fill pass, so here they
    // count just for shapes without a fill.
    const bool effects = look.lineEffect || (look.vertexColours && !shape->fHasFill);
    if ((look.vertexColours && !shape->fHasFill) || (look.lineEffect && look.lineThroughAlpha))
        alpha = st.brush ? 8 : 1;
    if (!look.Shows(LDQ_TRANSPARENCY))
        alpha = 255;
    // The combined alpha is stored back, so from here on lineCol holds the layer's alpha as well
    // and must not be combined with it again.
    st.lineCol.a = static_cast<uint8_t>(alpha);
    g->SetColor(st.lineCol);

    PF_Rect area;
    if (effects) {
        look.untransformed.Clear();
        look.transformed.Clear();
        ResetDrawnArea(g);
        // This pass only measures: the segments widen the tracked bounds, and no EndShape follows
        // to fill them.
        g->BeginShape();
        const bool uniform = look.options && !look.options->variableWidths;
        float widest = uniform ? st.lineWidth : 0.0f;
        for (int e = 0; e < shape->CountEdges(); ++e) {
            int c = 0, s = 0;
            shape->GetEdge(e, c, s);
            M_Curve* curve = fMesh.Curve(c);
            if (!curve || s < 0 || s >= curve->CountPoints())
                continue;
            PF_Vector2 p[4];
            curve->GetControlPoints(s, p, true, true);
            g->AddBezier(p);
            if (uniform)
                continue;
            for (const M_Point* end : {curve->Point(s), curve->Point((s + 1) % curve->CountPoints())})
                widest = std::max(widest, std::max(0.0f, (end ? end->fWidth.value : 1.0f) * st.lineWidth));
        }
        // The whole widest width is added, though a stroke reaches half of it to each side. At 720
        // high, with a scale of 1 and a width of 0.02, that is 14 pixels plus 1.
        area = DrawnRect(g, 1 + static_cast<int>(std::lround(look.frameHeight * look.L * widest)));
        ClearAlphaAround(g->fImage, area);
        // The measuring pass has done its work and its result is held in area; the real stroke
        // starts with fresh limits.
        ResetDrawnArea(g);
    }

    const bool brushTexture = st.brush && g->OpenGLMode();
    if (brushTexture) {
        // Modulation multiplies the texture by the current colour. A brush in its own colours is
        // therefore drawn with white, so that just the alpha has an effect.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (st.brushSettings.isColor && !st.brushSettings.tint)
            glColor4f(1.0f, 1.0f, 1.0f, static_cast<float>(alpha) / 255.0f);
        glEnable(GL_TEXTURE_2D);
        // Clamping keeps the filtering at a stamp's border from picking up pixels from the
        // opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (st.brush) {
        const bool untinted = st.brushSettings.isColor && !st.brushSettings.tint;
        // Picture and mip map must be chosen by the same test, or the stamps would mix the brush's
        // own colours with its mask.
        g->SetTexture(untinted ? &st.brush->fImage : &look.tintedBrush);
        g->fTextureMipMap = untinted ? st.brush->OriginalMipMap() : st.brush->MipMap();
    }
    const bool noisy = fNoisyLines && look.Shows(LDQ_SHAPE_EFFECTS) && look.Status() == 0;
    if (noisy) {
        g->fNoisy = true;
        g->fNoiseAmp = static_cast<float>(std::lround(fNoiseAmp * look.frameHeight * look.L));
        g->fNoiseScale = fNoiseScale;
        // The seed changes once per interval: with an interval of 4, frames 0 to 3 share seed 0
        // and frames 4 to 7 share seed 1. Without animation it stays 0, so the noise holds still.
        g->fNoiseSeed = fAnimatedNoise ? CurFrame() / std::max(1, fNoiseInterval) : 0;
    }
    st.noisyLines = noisy;
    const meshlayer_render::ShapeEdgeSet edges(*shape);
    // The set is local to this function while the style outlives it, so the pointer is valid just
    // for the loop and is cleared straight after.
    st.shapeEdges = &edges;
    for (int e = 0; e < shape->CountEdges(); ++e)
        StrokeShapeEdge(look, e);
    st.shapeEdges = nullptr;
    g->SetPenWidth(1);
    g->fNoisy = false;
    g->fNoiseOnCurve = false;
    // The texture may point into this drawing's own tinted mask, so the canvas has to let go of it
    // before the look is destroyed.
    if (st.brush) {
        g->SetTexture(nullptr);
        g->fTextureMipMap = nullptr;
    }
    if (brushTexture)
        glDisable(GL_TEXTURE_2D);

    if (effects) {
        const float factor = look.boundsFactor * (look.profileUsed ? 2.0f : 1.0f);
        for (PF_BBox* box : {&look.untransformed, &look.transformed}) {
            if (box->IsEmpty())
                continue;
            // The boxes hold control points, so the widest end width is added before they grow. A
            // side from 0 to 1 with a width of 0.1 becomes -0.1 to 1.1, and a factor of 1.25 then
            // makes it -0.25 to 1.25.
            box->fMin.x -= st.maxEndWidth;
            box->fMin.y -= st.maxEndWidth;
            box->fMax.x += st.maxEndWidth;
            box->fMax.y += st.maxEndWidth;
            GrowAboutCentre(box, factor);
        }
        if (look.vertexColours && !shape->fHasFill)
            CanvasVertexGradient(look.status)->Process2(g, &g->fImage, area, look.transformed, look.image, look.doc,
                                                        this, look.L, shape, false, nullptr);
        if (look.lineEffect)
            for (M_ShapeStyle* effect : CanvasEffects(shape, false)) {
                effect->Process2(g, &g->fImage, area, look.untransformed, look.image, look.doc, this, look.L, shape,
                                 false, nullptr);
                ZavoGlobals::OpenGLDrawingFailed = true;
            }
        g->fTrackBounds = false;
    }
    // In this case the edges left the special mode in place, so the layer's own is restored here.
    if (look.linesOutsideMask)
        g->SetDrawMode(static_cast<unsigned int>(fShapeDrawMode));
}

void MeshLayer::MeasureScales(ShapeLook& look) const
{
    const XGraphics* g = look.g;
    // At least 1, because the ratio below divides by it. Without a document the target's own
    // height is used and the ratio is 1. A document 720 high drawn 1440 high has a ratio of 2.
    look.frameHeight = static_cast<float>(std::max(1, look.doc ? look.doc->Height() : g->Height()));
    look.r = static_cast<float>(g->Height()) / look.frameHeight;
    // With scale compensation the lines follow the canvas's transform, measured here at the
    // origin; without it they follow the view's zoom alone.
    look.L = look.r * (fScaleCompensation ? g->CurrentScale(false, PF_Vector2(0.0f, 0.0f)) * fScaleNormalization
                                          : g->ViewZoom());
}

// Target pixels across a stroke w frame heights wide at `at`.
float MeshLayer::StrokePixels(const ShapeLook& look, float w, PF_Vector2 at, bool profiled) const
{
    const XGraphics* g = look.g;
    const float N = fScaleNormalization;
    if (profiled) {
        const float W = 2.0f * w * look.r;
        return fScaleCompensation ? W : W / (N * g->CurrentScale(true, at));
    }
    // With compensation the scale is taken at the given point, so the two ends of a segment may
    // get different widths. Without it, a width of 0.02 at 720 high and a line scale of 2 gives
    // 28.8 pixels.
    return fScaleCompensation ? w * static_cast<float>(g->Height()) * N * g->CurrentScale(false, at)
                              : w * look.frameHeight * look.L;
}

// The fill keeps within the control points of the shape's edges and the
// stroke within half its widest width beyond them (its round ends and
// corners too); a width profile may carry it anywhere.
bool MeshLayer::ShapeRows(int index, ZavoDoc* doc, XGraphics& g, const ZavoRenderOptions* options, float* top,
                          float* bottom)
{
    M_Shape* shape = fMesh.Shape(index);
    if (!shape)
        return false;
    // Measuring needs just the document, the canvas and the shape. MeasureScales has to run before
    // StrokePixels, which reads its results.
    ShapeLook look;
    look.doc = doc;
    look.g = &g;
    MeasureScales(look);
    look.style.shape = shape;
    meshlayer_render::ResolveStyle(look.style);
    const float lineWidth = look.style.lineWidth;
    const bool uniform = options && !options->variableWidths;
    std::vector<PF_Vector2> corners;
    float widest = 0.0f;
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        const M_Curve* curve = fMesh.Curve(c);
        if (!curve || s < 0 || s >= curve->CountPoints())
            continue;
        // A profile breaks the bound by control points, so no rows can be promised and the answer
        // is false.
        if (meshlayer_render::LookUpProfile(*this, curve, doc))
            return false;
        PF_Vector2 p[4];
        curve->GetControlPoints(s, p, true, true);
        corners.insert(corners.end(), p, p + 4);
        for (int end = 0; end < 2; ++end) {
            const M_Point* point = curve->Point((s + end) % curve->CountPoints());
            const float w = std::max(0.0f, (uniform || !point ? 1.0f : point->fWidth.value) * lineWidth);
            // The index 3 * end picks control point 0 or 3, the two ends of the segment, so each
            // width is measured where it applies.
            widest = std::max(widest, StrokePixels(look, w, p[3 * end], false));
        }
    }
    if (!g.RowsOf(corners.data(), static_cast<int>(corners.size()), top, bottom))
        return false;
    // Strokes count as at least 1.5 pixels wide, so the rows widen by 0.75 or more even when the
    // width is zero. A widest stroke of 28.8 pixels adds 14.4 above and below.
    const float reach = std::max(widest, 1.5f) * 0.5f;
    *top -= reach;
    *bottom += reach;
    return true;
}

// Draws one edge using the colour, texture, noise and edge set that DrawShapeStroke prepared, so
// it cannot be called without that setup. Edges whose segment is switched off draw nothing and add
// nothing to the boxes.
void MeshLayer::StrokeShapeEdge(ShapeLook& look, int edge)
{
    XGraphics* g = look.g;
    RenderPass& st = look.style;
    M_Shape* shape = st.shape;
    int c = 0, seg = 0;
    shape->GetEdge(edge, c, seg);
    M_Curve* curve = fMesh.Curve(c);
    if (!curve || seg < 0 || seg >= curve->CountPoints() || !curve->IsSegmentOn(seg))
        return;
    if (st.noisyLines) {
        // The noise is tied to the segment's untransformed control points at frame 0, so its
        // reference curve does not shift as the shape is animated.
        curve->GetControlPointsUntransformed(seg, g->fNoiseCurve, 0, true);
        g->fNoiseOnCurve = true;
    }
    PF_Vector2 p[4];
    curve->GetControlPoints(seg, p, true, true);
    g->SetPenWidth(look.pen);

    float w0 = st.lineWidth, w1 = st.lineWidth;
    const bool uniform = look.options && !look.options->variableWidths;
    // When the options turn variable widths off, both ends keep the line width. Otherwise each
    // point scales it, a missing point counts as 1 and negative results become 0.
    if (!uniform) {
        const M_Point* first = curve->Point(seg);
        const M_Point* second = curve->Point((seg + 1) % curve->CountPoints());
        w0 = std::max(0.0f, (first ? first->fWidth.value : 1.0f) * st.lineWidth);
        w1 = std::max(0.0f, (second ? second->fWidth.value : 1.0f) * st.lineWidth);
    }
    // Set again for each edge, because the selection cases below may have changed the mode during
    // an earlier one.
    if (!look.linesOutsideMask)
        g->SetDrawMode(static_cast<unsigned int>(fShapeDrawMode));
    if (look.SelectedInMode1()) {
        if (ZavoGlobals::HighlightSelectedShapes && ZavoGlobals::SelectedShapeCheckerboard)
            g->SetDrawMode(kCheckerboard);
        if (look.highlight && !st.brush) {
            g->SetDrawMode(1);
            g->SetColor(st.lineCol.r, st.lineCol.g, st.lineCol.b, 64);
        }
    }

    PF_CurvePath* profile = meshlayer_render::LookUpProfile(*this, curve, look.doc);
    // A brushed stroke is measured like a plain one even along a profile; the profiled measure is
    // for the unbrushed case.
    const bool q = profile && !st.brush;
    const float W0 = StrokePixels(look, w0, p[0], q), W1 = StrokePixels(look, w1, p[3], q);

    float a = 0.0f, b = 1.0f;
    meshlayer_render::SegmentRange(curve, seg, &a, &b);
    // The starting values form an empty range, since 2 is not less than -1. If they are left as
    // they are, the segment is skipped.
    float tS = 2.0f, tE = -1.0f;
    meshlayer_render::VisibleFractions(curve->fStartPercent.value, curve->fEndPercent.value, a, b,
                                       profile != nullptr, &tS, &tE);
    if (tS < tE) {
        if (st.brush) {
            // The canvas's own limit is saved here and restored after the stamps, to no less than
            // 2.
            const int saved = g->fMaxBezierSegments;
            g->fMaxBezierSegments = kBrushSubdivisions;
            // The same stamps on every redraw, different ones per edge and shape.
            g->fRandom.Seed(static_cast<uint32_t>(edge + look.index));
            const MeshLayerBrushSettings& brush = st.brushSettings;
            if (profile)
                g->BrushBezierWithProfile(curve, profile, curve->fProfileRepeat, a, b, W0, W1, brush.align,
                                          brush.jitter, brush.drift, brush.spacing, brush.randomOrder, tS, tE);
            else
                g->BrushBezier(p, W0, W1, brush.align, brush.jitter, brush.drift, brush.spacing, brush.randomOrder, a,
                               b, tS, tE);
            g->fMaxBezierSegments = std::max(2, saved);
        } else if (profile) {
            g->DrawBezierThickWithProfile(curve, profile, curve->fProfileRepeat, a, b, W0, W1, tS, tE);
            look.profileUsed = true;
        } else {
            meshlayer_render::StrokeWithCaps(g, *st.shapeEdges, curve, c, seg, p, W0, W1, tS, tE, st.lineCaps == 1);
        }
    }
    // Runs even when the visible range is empty, so the boxes cover the whole segment and not just
    // its drawn part. DrawShapeStroke pads and grows them once all edges are done.
    if (look.lineEffect || (look.vertexColours && !shape->fHasFill)) {
        st.maxEndWidth = std::max({st.maxEndWidth, w0, w1});
        PF_Vector2 u[4];
        // Effects work from the shape before the layer's transform, at the current frame. Vertex
        // colours also need the transformed points in p, gathered below.
        curve->GetControlPointsUntransformed(seg, u, CurFrame(), true);
        for (const PF_Vector2& point : u)
            look.untransformed.AccumulatePoint(point);
        if (look.vertexColours && !shape->fHasFill)
            for (const PF_Vector2& point : p)
                look.transformed.AccumulatePoint(point);
    }
}
