// The final render of a vector layer: one pass per shape. A pass resolves the
// shape's style, draws its fill (with seam strokes against the shapes below)
// and its outline as white coverage into the layer context's image, colours
// that coverage, runs the shape effects, applies opacity and texture, and
// composites the result into the target. Opaque plain shapes skip the coverage
// and draw straight into the final image.
#include "meshlayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_brush.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer_render_p.h"
#include "pf_arraylist.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_secureaccess.h"
#include "ss_vertexgradient.h"
#include "xgraphics.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Outline widths at or below this count as no outline, and CompositeRegion leaves its boxes
// unscaled when the growth factor is smaller.
constexpr float kTiny = 1e-6f;
// Least margin, in pixels, put round the tracked bounds before compositing. It applies even when
// shape effects are switched off.
constexpr int kMinPixelPadding = 4;
// A context whose fMatrixIndex has reached this gets no Push. RenderShape keeps the outcome in a
// flag, so that a skipped Push is not answered by a Pop.
constexpr int kMaxPushedTransforms = 31;
// The layer settings offer 16 noisy lines at most; a script or a file may ask
// for millions, each one more stroke of every edge.
constexpr int kMostExtraLines = 15;
const rgb_color kWhite{255, 255, 255, 255};

bool IsFinite(const PF_Vector2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Restores a context's rasteriser and smoothing switches on leaving.
class RasterSwitches {
public:
    explicit RasterSwitches(XGraphics* g) : fG(g), fRaster(g->fExternalRaster), fSmoothing(g->fSmoothing) {}
    // Turns back on what was on at entry and is off now. A switch that was off at entry is left as
    // it is, so this never turns one off.
    ~RasterSwitches()
    {
        if (fRaster && !fG->fExternalRaster)
            fG->EnableExternalRaster(true);
        if (fSmoothing && !fG->fSmoothing)
            fG->SetSmoothing(true);
    }
    RasterSwitches(const RasterSwitches&) = delete;
    RasterSwitches& operator=(const RasterSwitches&) = delete;

private:
    XGraphics* fG;
    bool fRaster;
    bool fSmoothing;
};

// A started use of a texture file's sandbox access, given back on leaving.
std::unique_ptr<PF_SecureAccess> StartAccess(const std::unique_ptr<PF_SecureAccess>& access)
{
    if (!access)
        return nullptr;
    // The caller owns this copy, so it lasts for the whole render even if the layer replaces its
    // own access object in the meantime.
    auto use = std::make_unique<PF_SecureAccess>(*access);
    (void)use->AddUser();  // a failed start still renders; the copy goes at the end
    return use;
}

// Own style first, then inherited style 1, then 2 (each may be null).
struct StyleSet {
    // Must not be null: ResolveDefined reads it without a test. The callers here pass the address
    // of the shape's own fMyStyle member.
    M_Style* own;
    M_Style* first;
    M_Style* second;
};

// Overrides a value the caller has already loaded from the own style. Nothing happens if the own
// style defines it. Otherwise both inherited styles are asked in turn, so the second wins: with
// widths 0.01 and 0.02 both defined, 0.02 stays. If no style defines it, the own value remains.
template <typename Get>
void ResolveDefined(const StyleSet& styles, bool M_Style::*defined, Get get)
{
    if (styles.own->*defined)
        return;
    for (M_Style* s : {styles.first, styles.second})
        if (s && s->*defined)
            get(*s);
}

MeshLayerBrushSettings BrushSettingsOf(const M_Style& s)
{
    MeshLayerBrushSettings b;
    b.isColor = s.fBrushIsColor;
    b.align = s.fBrushAlign;
    b.jitter = s.fBrushJitter;
    // Spacing gets a floor: a stored 0, 0.05 or negative number becomes 0.1, while 0.3 passes
    // unchanged.
    b.spacing = std::max(0.1f, s.fBrushSpacing);
    b.drift = s.fBrushAngleDrift;
    b.randomize = s.fBrushRandomize;
    b.tint = s.fBrushTint;
    b.randomOrder = s.fBrushRandomOrder;
    b.mergedAlpha = s.fBrushMergedAlpha;
    return b;
}

bool HasFillEffect(const M_Style* s)
{
    return s && (s->fFillStyle || s->fFillStyle2);
}

bool HasLineEffect(const M_Style* s)
{
    return s && s->fLineStyle;
}

// Whether nothing of the pass needs the shape's coverage, so it may go
// straight into the final image.
bool CanDrawDirectly(const MeshLayer& layer, const MeshLayer::RenderPass& rp, const StyleSet& styles)
{
    // A direct pass draws through secondaryGraphics, so without that context there is nothing to
    // draw into. A crayon style works on the coverage and needs the indirect way too.
    if (!rp.options->secondaryGraphics || rp.crayonStyle)
        return false;
    // Seam strokes overlap the fill, so a translucent colour drawn straight would build up where
    // they meet. Through coverage the alpha is applied once, at the end.
    if (rp.hasFill && rp.fillCol.a != 255)
        return false;
    // The outline has a say only if it will be drawn: a translucent line colour on a shape without
    // an outline does not prevent direct drawing.
    if (rp.shape->fHasOutline && rp.lineWidth > kTiny && (rp.lineCol.a != 255 || rp.brush))
        return false;
    if (!layer.fFillTexturePath.IsEmpty())
        return false;
    // With effects off, CompositeRegion runs neither the vertex gradient nor the style effects, so
    // the tests below have no bearing.
    if (!rp.options->shapeEffects)
        return true;
    if (rp.vertexColored)
        return false;
    // An effect on any of the three styles is enough to need coverage, because CompositeRegion
    // runs the effects of all three and not just those of the style that wins.
    for (const M_Style* s : {static_cast<const M_Style*>(styles.first), static_cast<const M_Style*>(styles.second),
                              static_cast<const M_Style*>(styles.own)}) {
        if (rp.hasFill && HasFillEffect(s))
            return false;
        if (rp.shape->fHasOutline && HasLineEffect(s))
            return false;
    }
    return true;
}

// One coloured point is enough to make the whole shape vertex coloured; indices that yield no
// point are passed over.
bool ShapeIsVertexColored(M_Mesh& mesh, M_Shape* shape)
{
    const int n = shape->GetNumPoints();
    for (int i = 0; i < n; ++i) {
        const M_Point* p = mesh.Point(shape->GetPoint(i));
        if (p && p->fColored)
            return true;
    }
    return false;
}

void ResetBounds(XGraphics* g)
{
    // Starts with the box inside out, least edges at 1000000 and greatest at -1000000. If nothing
    // is drawn, left stays greater than right, which is how CompositeRegion recognises an empty
    // pass.
    g->fTrackBounds = true;
    g->fBounds[0] = g->fBounds[1] = 1000000.0f;
    g->fBounds[2] = g->fBounds[3] = -1000000.0f;
}

// Clears the part of a 32-bit image inside `rect` (left, top, right, bottom).
void ClearRect(const PF_image& image, const PF_Rect& rect)
{
    // The rectangle includes its right and bottom edges and is cut to the image first. The empty
    // rectangle (0, 0, -1, -1) gives left 0 and right -1, so nothing is cleared.
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int right = std::min(rect.right, image.fWidth - 1), bottom = std::min(rect.bottom, image.fHeight - 1);
    if (left > right || top > bottom)
        return;
    // Columns 10 to 12 are three pixels, hence 12 bytes per row.
    const size_t bytes = static_cast<size_t>(right - left + 1) * 4;
    for (int y = top; y <= bottom; ++y)
        std::memset(image.PixelAddress(left, y), 0, bytes);
}

// The 8-bit texture of a texture file: the red byte of each pixel.
bool LoadTexture(const PF_Path& path, PF_BaseImage* texture)
{
    // An image that already has pixels is used as it stands, without looking at the path. Whoever
    // changes the path must therefore empty the image, or the former texture stays in use. A
    // failed load leaves no pixels, so the next call tries again.
    if (texture->HasPixels())
        return true;
    PF_BaseImage loaded;
    if (PF_ImageIo::LoadImage(path.Buffer(), &loaded, 0, true, nullptr, true) != 0 || !loaded.HasPixels() ||
        loaded.fDepth != 32)
        return false;
    if (texture->Initialize(loaded.fWidth, loaded.fHeight, 8) != 0)
        return false;
    for (int y = 0; y < loaded.fHeight; ++y)
        for (int x = 0; x < loaded.fWidth; ++x)
            *texture->PixelAddress(x, y) = loaded.PixelAddress(x, y)[1];
    return true;
}

}  // namespace

namespace meshlayer_render {

// Compares names exactly, case included, and returns the first match. The brush still belongs to
// the global list, so the caller must not delete it.
M_Brush* FindBrush(const char* name)
{
    for (int i = 0; i < ZavoGlobals::BrushList.Count(); ++i) {
        auto* brush = static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
        if (brush && std::strcmp(brush->fName.Buffer(), name) == 0)
            return brush;
    }
    return nullptr;
}

// Looks at both ends of the segment; a missing point counts as no dead end. Callers check first
// that the segment index lies within the curve.
bool SegmentTouchesDeadEnd(const M_Curve* curve, int segment)
{
    const M_Point* a = curve->Point(segment);
    const M_Point* b = curve->Point(segment + 1);
    return (a && a->fDeadEnd) || (b && b->fDeadEnd);
}

// A single NaN or infinite coordinate rejects the whole shape, and RenderShape then leaves before
// it has touched any context. Edges with a bad curve or segment index do not reject it, since the
// drawing loops skip them as well.
bool ShapeIsFinite(const M_Mesh& mesh, const M_Shape* shape)
{
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        const M_Curve* curve = c >= 0 && c < mesh.CountCurves() ? mesh.fCurves[c] : nullptr;
        if (!curve || s < 0 || s >= curve->CountPoints())
            continue;
        // Both the current control points and those of frame 0 are tested, because the noise is
        // laid along the frame 0 curve.
        PF_Vector2 now[4], rest[4];
        curve->GetControlPoints(s, now, true, true);
        curve->GetControlPointsUntransformed(s, rest, 0, true);
        for (int i = 0; i < 4; ++i)
            if (!IsFinite(now[i]) || !IsFinite(rest[i]))
                return false;
    }
    return true;
}

// Adds one edge to the path that is open in the context and returns whether a profile shaped it.
// The caller opens the path with BeginShape and closes it with EndShape.
bool AddFillSegment(XGraphics* g, M_Curve* curve, int s, PF_CurvePath* profile, bool noisy, int frame,
                    PF_BBox* untransformed, PF_BBox* transformed)
{
    if (noisy) {
        curve->GetControlPointsUntransformed(s, g->fNoiseCurve, 0, true);
        // Stays on after this call; DrawFill switches it off once the shape has been ended.
        g->fNoiseOnCurve = true;
    }
    PF_Vector2 p[4];
    curve->GetControlPoints(s, p, true, true);
    if (profile) {
        float a = 0.0f, b = 0.0f;
        curve->GetSegmentRange(s, &a, &b);
        g->AddBezierWithProfile(curve, profile, curve->fProfileRepeat, a, b);
    } else {
        g->AddBezier(p);
    }
    // The boxes take in control points rather than the drawn curve. A plain Bezier stays within
    // the hull of its control points, but a profiled edge can leave it, which is why
    // CompositeRegion doubles its growth factor when a profile was used.
    if (untransformed) {
        PF_Vector2 u[4];
        curve->GetControlPointsUntransformed(s, u, frame, true);
        for (const PF_Vector2& q : u)
            untransformed->AccumulatePoint(q);
    }
    if (transformed)
        for (const PF_Vector2& q : p)
            transformed->AccumulatePoint(q);
    return profile != nullptr;
}

namespace {
std::atomic<long> gProfileLookUps{0};
}

long ProfileLookUps()
{
    return gProfileLookUps.load();
}

PF_CurvePath* LookUpProfile(const MeshLayer& layer, const M_Curve* curve, ZavoDoc* doc)
{
    // Counted before any test, so look-ups that find no profile are included.
    ++gProfileLookUps;
    const int id = curve->ProfileCurveID();
    if (id < 0)
        return nullptr;
    const M_Mesh* mesh = &layer.fMesh;
    // A profile in another layer is found by UUID if one is stored and by ID otherwise. With no
    // document, no such layer, or a layer that is not a vector layer, the curve has no profile.
    if (!curve->ProfileInSameMesh()) {
        ZavoLayer* other = nullptr;
        if (doc && curve->ProfileLayerUUID().Length() > 0)
            other = doc->LayerByUUID(curve->ProfileLayerUUID().Buffer());
        else if (doc)
            other = doc->LayerByAbsoluteID(curve->ProfileLayerID());
        if (!other || other->LayerType() != LT_VECTOR)
            return nullptr;
        mesh = &static_cast<MeshLayer*>(other)->fMesh;
    }
    // A closed curve has no progress from its first point to its last to lay
    // along the line, and one whose points are all gone has no shape: neither
    // profiles anything, and the line is drawn plain.
    if (id >= mesh->CountCurves() || mesh->fCurves[id] == curve)
        return nullptr;
    const M_Curve* profile = mesh->fCurves[id];
    if (profile->fClosed || profile->CountPoints() < 1)
        return nullptr;
    return mesh->fCurves[id];
}

void ResolveStyle(MeshLayer::RenderPass& rp)
{
    M_Shape* shape = rp.shape;
    const StyleSet styles{&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2};
    // Brushes are refreshed before anything is read, since the brush choice further down depends
    // on each style's fBrush.
    for (M_Style* s : {styles.own, styles.first, styles.second})
        if (s)
            s->UpdateBrush(false);
    rp.fillCol = styles.own->fFillCol.value;
    ResolveDefined(styles, &M_Style::fDefineFillCol, [&](M_Style& s) { rp.fillCol = s.fFillCol.value; });
    rp.lineWidth = styles.own->fLineWidth;
    ResolveDefined(styles, &M_Style::fDefineLineWidth, [&](M_Style& s) { rp.lineWidth = s.fLineWidth; });
    // A width of 0 is how the rest of the pass learns that there is no outline: RenderIteration
    // draws one only above kTiny, and RenderShape then drops its second iteration.
    if (!shape->fHasOutline)
        rp.lineWidth = 0.0f;
    rp.lineCol = styles.own->fLineCol.value;
    ResolveDefined(styles, &M_Style::fDefineLineCol, [&](M_Style& s) { rp.lineCol = s.fLineCol.value; });
    // Caps come from the shape's own style alone; the inherited styles are not consulted.
    rp.lineCaps = styles.own->fLineCaps;

    const M_Style* brushStyle = nullptr;
    // The own brush wins. Failing that, the loop overwrites the first style's brush with the
    // second's, the same precedence that ResolveDefined gives.
    if (styles.own->fBrush) {
        brushStyle = styles.own;
    } else {
        for (M_Style* s : {styles.first, styles.second})
            if (s && s->fBrush)
                brushStyle = s;
    }
    rp.brush = brushStyle ? brushStyle->fBrush : nullptr;
    rp.brushMip = nullptr;
    if (!rp.brush)
        return;
    // Settings are taken from the style that supplied the brush, never mixed from several styles.
    rp.brushSettings = BrushSettingsOf(*brushStyle);
    // An untinted colour brush keeps its own colours and so uses the original mip map.
    // CompositeRegion makes the same distinction when it turns strokes into colour.
    if (rp.brushSettings.isColor && !rp.brushSettings.tint) {
        rp.brushMip = rp.brush->OriginalMipMap();
    } else {
        rp.brushMip = rp.brush->MipMap();
    }
}

}  // namespace meshlayer_render

// Looks a profile up at most once per curve and pass. The separate known flag is needed because
// null is a valid answer: a shape with four edges on one unprofiled curve does one look-up, not
// one for each edge and loop. Both vectors are sized from the curve count when the pass starts,
// and an index beyond them gives null.
PF_CurvePath* MeshLayer::RenderPass::ProfileOf(int curve)
{
    if (curve < 0 || curve >= static_cast<int>(profiles.size()))
        return nullptr;
    const auto c = static_cast<size_t>(curve);
    if (!profileKnown[c]) {
        profiles[c] = meshlayer_render::LookUpProfile(*layer, layer->fMesh.fCurves[c], doc);
        profileKnown[c] = true;
    }
    return profiles[c];
}

// Answers outside a render pass, so each call is a fresh look-up that bypasses the pass's cache.
PF_CurvePath* MeshLayer::ProfileCurveOf(const M_Curve* curve, ZavoDoc* doc) const
{
    return curve ? meshlayer_render::LookUpProfile(*this, curve, doc) : nullptr;
}

void MeshLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                         ZavoRenderOptions* options)
{
    // Scratch is not among the tested pointers; it is handed on as it came, null included.
    if (!doc || !g || !target || !options)
        return;
    // The pass number is also the index of the shape to draw, so an empty mesh has no valid pass.
    if (pass < 0 || pass >= fMesh.CountShapes()) {
        ZavoConsole::PrintError("M_Mesh:Shape - out of range");
        return;
    }
    std::unique_ptr<PF_SecureAccess> fillUse, lineUse;
    {
        // A script may set another texture meanwhile, dropping the grant.
        const std::lock_guard<std::recursive_mutex> hold(fLock);
        fillUse = StartAccess(fFillTextureAccess);
        lineUse = StartAccess(fLineTextureAccess);
    }
    (void)UpdateReferencedLayer(nullptr);

    const RasterSwitches switches(g);
    if (!fAntialiasing) {
        g->EnableExternalRaster(false);
        g->SetSmoothing(false);
    }
    // Every random draw of the pass comes from here: the same frame renders alike.
    const int layerID = doc->LayerAbsoluteID(this);
    // Frame 12, pass 3 and layer 5 give the seed 20. The parts are added as unsigned numbers, so a
    // large sum wraps round rather than overflowing.
    g->fRandom.Seed(static_cast<uint32_t>(doc->CurrentFrame()) + static_cast<uint32_t>(pass) +
                    static_cast<uint32_t>(layerID));
    fRendering = true;

    RenderPass rp;
    rp.doc = doc;
    rp.g = g;
    rp.dc = g;
    rp.target = target;
    rp.scratch = scratch;
    rp.options = options;
    rp.pass = pass;
    rp.layer = this;
    rp.profiles.assign(static_cast<size_t>(fMesh.CountCurves()), nullptr);
    rp.profileKnown.assign(static_cast<size_t>(fMesh.CountCurves()), false);

    // Must come before the drawing, which reads CurFrame for the noise seed and the untransformed
    // boxes.
    SetCurFrameFromDoc(doc);
    // Shapes are drawn one pass each from the first on, and their edges and
    // fills hold still meanwhile.
    if (pass == 0 || !fSeamIndex.Covers(fMesh.CountShapes()))
        fSeamIndex.Build(fMesh);

    rp.noisyShapes = fNoisyShapes;
    rp.noisyLines = fNoisyLines;
    rp.animatedNoise = fAnimatedNoise;
    rp.extraSketchy = fExtraSketchy;
    rp.noiseAmp = fNoiseAmp;
    rp.noiseScale = fNoiseScale;
    // A document may hold an interval of 0: the noise frame divides by it.
    rp.noiseInterval = std::max(1, fNoiseInterval);
    rp.extraLines = std::clamp(fExtraLines, 0, kMostExtraLines);
    rp.scaleCompensation = fScaleCompensation;
    const ZavoRenderStyle* style = options->renderStyle;
    // Line styles other than normal and black switch scale compensation off for this pass. That it
    // had been on is remembered, because RenderShape still works out the crayon zoom from the
    // compensated scale.
    if (style && style->fLineStyle != ZavoRenderStyle::RS_LINE_NORMAL &&
        style->fLineStyle != ZavoRenderStyle::RS_LINE_BLACK) {
        rp.renderStyleCompensationOff = rp.scaleCompensation;
        rp.scaleCompensation = false;
    }
    if (pass == 0)
        fLastRenderColor = rgb_color{0, 0, 0, 255};

    // Moves the mesh's points in place, so it has to precede both the 3D update and the drawing.
    const bool moved = DeformForRender(doc);
    {
        // Held from the test on: a script may purge the 3D form or set another
        // texture meanwhile.
        const std::lock_guard<std::recursive_mutex> hold(fLock);
        // The 3D form is built once per frame, not once per shape.
        if (pass == 0 || !f3DLayer)
            Update3D(true, scratch);
        if (f3DLayer)
            f3DLayer->RenderMe(doc, g, target, scratch, pass, options);  // in place of the flat shapes
        else
            RenderShape(rp);
    }
    // Puts the points back where they were. A return added anywhere between the deformation and
    // this loop would leave the mesh bent for whatever reads it next.
    if (moved)
        for (M_Point* point : fMesh.fPoints)
            if (point)
                point->fPos = point->fTempPos;

    fRendering = false;
    // Drops the context's pointer to a mip map, so that it does not outlast the pass. A direct
    // pass drew through a second context, which needs the same.
    g->fTextureMipMap = nullptr;
    if (rp.dc != g)
        rp.dc->fTextureMipMap = nullptr;
}

// The bone and bend previews of frame 0 for the render; true when points moved
// (their own positions are then in fTempPos).
bool MeshLayer::DeformForRender(ZavoDoc* doc)
{
    bool moved = ApplyBoneWarp(doc, true);
    // The smart-bone preview does not count as a move: the result stays false, and RenderMe copies
    // no positions back on its account.
    if (!moved && doc->CurrentFrame() == 0)
        PreviewSmartBones(doc);
    if (doc->CurrentFrame() == 0 && std::strcmp(doc->fCurrentTool.Buffer(), "PF_FollowCurve") == 0) {
        // Positions are saved only if the bone warp has not moved the points. After a warp
        // fTempPos already holds the originals, and saving again would replace them with warped
        // ones.
        if (!moved)
            for (int i = 0; i < fMesh.CountPoints(); ++i)
                fMesh.fPoints[i]->fTempPos = fMesh.fPoints[i]->fPos;
        // Set even if no bending follows; the restore then copies back equal positions.
        moved = true;
        fBendingWithCurve = false;
        UpdateFollowingCurve();
        fBendingWithCurve = PrepareToBendWithCurve();
        if (fBendingWithCurve && !ZavoGlobals::FBXPreviewActive())
            for (int i = 0; i < fMesh.CountPoints(); ++i)
                fMesh.fPoints[i]->fPos = BendPointWithCurve(fMesh.fPoints[i]->fPos);
    }
    return moved;
}

// While a bone tool is active at frame 0, the smart-bone actions of the
// skeleton that moves this layer show in the render.
void MeshLayer::PreviewSmartBones(ZavoDoc* doc)
{
    const char* tool = doc->fCurrentTool.Buffer();
    const bool boneTool = std::strcmp(tool, "PF_ManipulateBones") == 0 || std::strcmp(tool, "PF_OffsetBone") == 0 ||
                          std::strcmp(tool, "PF_BoneStrength") == 0;
    if (!boneTool || f3DMode == 2)
        return;
    const ZavoLayer* child = this;
    // Climbs from the parent outwards, with child one step behind so that a particle group can
    // tell which of its layers the climb came from.
    for (GroupLayer* a = Parent(); a; child = a, a = a->Parent()) {
        if (a->LayerType() == LT_PARTICLE) {
            // The climb passes through a particle group only from its first layer, and only if the
            // group uses that layer as its source. From any other layer the preview ends here.
            if (!a->UsesBaseAsSource() || a->CountLayers() == 0 || a->Layer(0) != child)
                return;
            continue;
        }
        const auto* bones = a->LayerType() == LT_BONE || a->LayerType() == LT_SWITCH
                                ? dynamic_cast<const BoneLayer*>(a)
                                : nullptr;
        // A group without bones is passed over and the climb goes on. The first skeleton that has
        // bones decides the matter, one way or the other.
        if (!bones || bones->fSkeleton.CountBones() == 0)
            continue;
        // A skeleton further out than the direct parent moves this layer only if its fGrandpaBone
        // is set.
        if (a != Parent() && !bones->fGrandpaBone)
            return;
        (void)BlendSmartBoneActions(0, 3);
        // The blended actions can have changed the shape order, so it is sorted again before the
        // shape is fetched by pass number.
        if (fMesh.AnimatedShapeOrder())
            fMesh.SortShapes();
        return;
    }
}

void MeshLayer::RenderShape(RenderPass& rp)
{
    M_Shape* shape = fMesh.Shape(rp.pass);
    if (!shape || !meshlayer_render::ShapeIsFinite(fMesh, shape))
        return;
    rp.shape = shape;
    rp.vertexColored = ShapeIsVertexColored(fMesh, shape);
    // A render style without fills draws the shape as one without a fill; the
    // shape itself, which other renders read meanwhile, stays as it is.
    const ZavoRenderStyle* style = rp.options->renderStyle;
    rp.hasFill = shape->fHasFill && !(style && style->fFillStyle == ZavoRenderStyle::RS_FILL_NONE);
    // Growth factor for the effect boxes; CompositeRegion applies it when colours depend on
    // position within the box.
    rp.growth = IsShapeStaticBound(shape) ? 2.0f : 1.25f;
    rp.g->fTextureMipMap = nullptr;

    const StyleSet styles{&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2};
    meshlayer_render::ResolveStyle(rp);

    // The scales come from the layer's context, which a direct pass shares its
    // transform with.
    XGraphics* g = rp.g;
    // Kept at 1 or more because it is used as a divisor, here and in DrawSeams.
    rp.frameHeight = static_cast<float>(std::max(1, rp.doc->Height()));
    // Ratio of the context's height to the document's: a 1080 pixel context for a document 540
    // high gives 2.
    rp.r = static_cast<float>(g->Height()) / rp.frameHeight;
    rp.normalization = fScaleNormalization;

    // The render style may forbid direct drawing (a temporary crayon effect, a
    // brush or a translucent line), so it is applied before the choice.
    const bool pushed = g->fMatrixIndex < kMaxPushedTransforms;
    if (pushed)
        g->Push();
    // Worked out once and applied to the layer's context and, in a direct pass, to the second one
    // too, so that both place the shape alike.
    PF_Matrix m;
    if (fOwnerLayer) {
        fOwnerLayer->GetLayerTransform(rp.doc->CurrentFrame(), &m, rp.doc);
    } else {
        ApplyCameraImmuneParentTransform(rp.doc->CurrentFrame(), g);
        GetLayerTransform(rp.doc->CurrentFrame(), &m, rp.doc);
    }
    g->ApplyMatrix(m);
    // Read after ApplyMatrix, since CurrentScale measures the transform now in force. Without
    // compensation the layer's own scaling leaves the line width alone and only the view zoom
    // counts.
    rp.lineScale = rp.scaleCompensation ? g->CurrentScale(false, PF_Vector2(0, 0)) * rp.normalization * rp.r
                                        : g->ViewZoom() * rp.r;
    rp.crayonZoom = rp.renderStyleCompensationOff ? g->CurrentScale(false, PF_Vector2(0, 0)) * rp.normalization
                                                  : g->ViewZoom();
    ApplyRenderStyle(rp);

    rp.direct = CanDrawDirectly(*this, rp, styles);
    bool directPushed = false;
    if (rp.direct) {
        rp.dc = rp.options->secondaryGraphics;
        directPushed = rp.dc->fMatrixIndex < kMaxPushedTransforms;
        if (directPushed)
            rp.dc->Push();
        if (!fOwnerLayer)
            ApplyCameraImmuneParentTransform(rp.doc->CurrentFrame(), rp.dc);
        rp.dc->ApplyMatrix(m);
    }

    // Fill and outline are composited separately, so each gets its own effects and opacity, with
    // the outline on top. A filled shape with a line takes both iterations. A shape with only a
    // line draws it in iteration 0, and one with only a fill stops after iteration 0.
    for (int iteration = 0; iteration < 2; ++iteration) {
        if (iteration == 1 && (!rp.hasFill || rp.lineWidth < kTiny))
            break;
        // With fills left out the outline was drawn in iteration 0 already.
        if (iteration == 1 && rp.options->excludeFills)
            break;
        RenderIteration(rp, iteration);
    }

    if (directPushed)
        rp.dc->Pop();
    if (pushed)
        g->Pop();
}

void MeshLayer::RenderIteration(RenderPass& rp, int iteration)
{
    XGraphics* dc = rp.dc;
    // The coverage image comes clear, and goes back clear: whoever draws
    // coverage into it clears what it drew once composited, so no pass touches
    // pixels beyond its own shape's.
    if (!rp.direct)
        dc->SetColor(kWhite);
    // Started afresh for each iteration, so that the outline's region is not widened by the
    // fill's.
    ResetBounds(dc);
    rp.untransformedBounds.Clear();
    rp.transformedBounds.Clear();
    rp.profileUsed = false;
    rp.strokesCarryAlpha = false;
    rp.vertexColoredThisIteration = rp.vertexColored;

    bool drewFill = false;
    // An fPatchPass of 1 leaves the fill out and 0 leaves the outline out; any other value lets
    // both through.
    if (iteration == 0 && rp.hasFill && !rp.options->excludeFills && fPatchPass != 1) {
        DrawFill(rp);
        drewFill = true;
        rp.passColor = rp.fillCol;
    }
    // True in the one iteration that owns the outline: iteration 1 for a filled shape, iteration 0
    // if there is no fill or fills are excluded.
    const bool lineWanted = !rp.hasFill || iteration == 1 || rp.options->excludeFills;
    bool drewLine = false;
    if (rp.lineWidth > kTiny && fPatchPass != 0 && lineWanted) {
        DrawOutline(rp);
        drewLine = true;
    }
    // CompositeRegion runs first, as the argument, and returns the area it used; only then is the
    // coverage wiped. A direct pass has no coverage to composite or clear.
    if (!rp.direct && (drewFill || drewLine))
        ClearRect(rp.g->fImage, CompositeRegion(rp, iteration, drewFill));
    // Switched off only now because effects may draw through the context during compositing, and
    // that drawing must be part of the area cleared.
    dc->fTrackBounds = false;
}

void MeshLayer::DrawFill(RenderPass& rp)
{
    XGraphics* dc = rp.dc;
    dc->SetColor(rp.direct ? rp.fillCol : kWhite);
    M_Shape* shape = rp.shape;
    bool rasterOff = false;
    if (dc->fExternalRaster) {
        // One profiled edge is enough to take the whole fill off the external rasteriser, so the
        // search stops at the first.
        for (int e = 0; e < shape->CountEdges() && !rasterOff; ++e) {
            int c = 0, s = 0;
            shape->GetEdge(e, c, s);
            rasterOff = rp.ProfileOf(c) != nullptr;
        }
        if (rasterOff)
            dc->EnableExternalRaster(false);
    }
    if (rp.noisyShapes) {
        dc->fNoisy = true;
        // Turns the amplitude into a whole number at the render's scale: 0.01 at height 1080 and
        // line scale 1 is 10.8, so 11.
        dc->fNoiseAmp = static_cast<float>(std::lround(rp.noiseAmp * rp.frameHeight * rp.lineScale));
        dc->fNoiseScale = rp.noiseScale;
        dc->fNoiseSeed = rp.NoiseFrame(CurFrame());
    }
    // The first shape has none below it. For the others the seams come before the fill and share
    // its colour and noise settings.
    if (rp.pass > 0)
        DrawSeams(rp);

    const bool effects = rp.options->shapeEffects;
    dc->BeginShape();
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        M_Curve* curve = fMesh.Curve(c);
        // Leaves out edges with flag bit 1 set, edges whose curve or segment does not exist, and
        // edges that touch a dead end.
        if (!curve || (shape->fEdgeFlags[static_cast<size_t>(e)] & 1) || s < 0 || s >= curve->CountPoints() ||
            meshlayer_render::SegmentTouchesDeadEnd(curve, s))
            continue;
        PF_BBox* transformed = effects && rp.vertexColoredThisIteration ? &rp.transformedBounds : nullptr;
        if (meshlayer_render::AddFillSegment(dc, curve, s, rp.ProfileOf(c), rp.noisyShapes, CurFrame(),
                                             effects ? &rp.untransformedBounds : nullptr, transformed))
            rp.profileUsed = true;
    }
    (void)dc->EndShape();
    // The noise settings belong to the fill alone; left on, they would carry over into whatever is
    // drawn next in this context.
    dc->fNoisy = false;
    dc->fNoiseOnCurve = false;
    if (rasterOff)
        dc->EnableExternalRaster(true);
}

// Two smoothed edges along one line each cover the border pixels only in part, so the background
// would shine through. A thin stroke over each edge shared with a filled shape below closes that
// gap.
void MeshLayer::DrawSeams(RenderPass& rp)
{
    XGraphics* dc = rp.dc;
    M_Shape* shape = rp.shape;
    for (int e = 0; e < shape->CountEdges(); ++e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        M_Curve* curve = c >= 0 && c < fMesh.CountCurves() ? fMesh.fCurves[c] : nullptr;
        if (!curve || s < 0 || s >= curve->CountPoints() || meshlayer_render::SegmentTouchesDeadEnd(curve, s))
            continue;
        for (const int lower : fSeamIndex.FilledShapesOn(c, s)) {
            // Relies on the index listing shapes in ascending order. In pass 5 a list of 1, 3, 7
            // gives strokes for 1 and 3 and ends at 7.
            if (lower >= rp.pass)
                break;
            if (rp.noisyShapes) {
                curve->GetControlPointsUntransformed(s, dc->fNoiseCurve, 0, true);
                dc->fNoiseOnCurve = true;
            }
            PF_CurvePath* profile = rp.ProfileOf(c);
            if (!profile) {
                PF_Vector2 p[4];
                curve->GetControlPoints(s, p, true, true);
                dc->DrawBezierThick(p, 1.75f, 1.75f, -1.0f, 2.0f);
                continue;
            }
            // The pen width is changed for this stroke only and put back, because the context is
            // shared with the rest of the pass.
            const int pen = dc->fPenWidth;
            dc->SetPenWidth(2);
            float a = 0.0f, b = 0.0f;
            curve->GetSegmentRange(s, &a, &b);
            const float w = 1.75f * rp.r * rp.lineScale / rp.frameHeight;
            dc->DrawBezierThickWithProfile(curve, profile, curve->fProfileRepeat, a, b, w, w, 0.0f, 1.0f);
            dc->SetPenWidth(pen);
        }
    }
}

PF_Rect MeshLayer::CompositeRegion(RenderPass& rp, int iteration, bool drewFill)
{
    // Right and bottom lie before left and top, so ClearRect does nothing with it.
    const PF_Rect nothing(0, 0, -1, -1);
    XGraphics* g = rp.g;
    const PF_image& image = g->fImage;
    if (!image.HasPixels() || image.fDepth != 32)
        return nothing;
    const bool effects = rp.options->shapeEffects;
    const bool fillIteration = iteration == 0 && rp.hasFill;
    const StyleSet styles{&rp.shape->fMyStyle, rp.shape->fInheritedStyle, rp.shape->fInheritedStyle2};

    // The effects this iteration may run, for their padding.
    std::vector<M_ShapeStyle*> applicable;
    for (M_Style* s : {styles.first, styles.second, styles.own}) {
        if (!s)
            continue;
        if (fillIteration) {
            for (M_ShapeStyle* effect : {s->fFillStyle, s->fFillStyle2})
                if (effect)
                    applicable.push_back(effect);
        } else if (s->fLineStyle) {
            applicable.push_back(s->fLineStyle);
        }
    }
    if (iteration == 0 && rp.crayon)
        applicable.push_back(rp.crayon.get());

    int pixelPadding = kMinPixelPadding;
    if (effects) {
        float padding = 0.0f;
        bool positional = rp.vertexColoredThisIteration;
        for (M_ShapeStyle* effect : applicable) {
            // Paddings add up because the effects run one after another, each on the result of the
            // last, so their reach accumulates.
            padding += effect->Padding();
            positional |= effect->StyleID() == kShapeStyleGradient2 || effect->StyleID() == kShapeStyleTexture2;
        }
        // Without a positional effect this is 0 and the boxes keep their size. With one, a growth
        // of 1.25 stays 1.25, or becomes 2.5 if a profile shaped an edge.
        const float grow = (positional ? 1.0f : 0.0f) * rp.growth * (rp.profileUsed ? 2.0f : 1.0f);
        for (PF_BBox* box : {&rp.untransformedBounds, &rp.transformedBounds}) {
            if (box->IsEmpty())
                continue;
            if (grow >= kTiny) {
                // Scales about the centre, which is taken before either corner changes. A span of
                // 0 to 10 grown by 1.25 has centre 5 and becomes -1.25 to 11.25.
                const PF_Vector3 c = box->Center();
                box->fMin = PF_Vector3(c.x + (box->fMin.x - c.x) * grow, c.y + (box->fMin.y - c.y) * grow, box->fMin.z);
                box->fMax = PF_Vector3(c.x + (box->fMax.x - c.x) * grow, c.y + (box->fMax.y - c.y) * grow, box->fMax.z);
            }
            box->fMin.x -= padding;
            box->fMin.y -= padding;
            box->fMax.x += padding;
            box->fMax.y += padding;
        }
        // The same padding in pixels: 0.02 at height 1080 and line scale 1 is 21.6, so 22.
        pixelPadding = std::max(kMinPixelPadding,
                                static_cast<int>(std::lround(rp.frameHeight * rp.lineScale * padding)));
    }

    // Points at the context's live bounds, not a copy; they are read again at the end, when
    // effects may have widened them.
    const float* b = g->fBounds;
    if (b[0] > b[2] || b[1] > b[3])
        return nothing;
    // Clamping keeps the area inside the image even for a shape wholly outside it: bounds from -50
    // to -20 shrink to column 0.
    auto clampX = [&](float v) { return std::clamp(meshlayer_render::FloorPixel(v), 0, image.fWidth - 1); };
    auto clampY = [&](float v) { return std::clamp(meshlayer_render::FloorPixel(v), 0, image.fHeight - 1); };
    PF_Rect area(clampX(b[0] - pixelPadding), clampY(b[1] - pixelPadding), clampX(b[2] + pixelPadding + 1),
                 clampY(b[3] + pixelPadding + 1));
    // A view into the coverage image, not a copy: whatever is written to the region changes the
    // context's own pixels, which is why they need clearing afterwards.
    PF_image region = image;
    region.fPixels = image.PixelAddress(area.left, area.top);
    region.fWidth = area.right - area.left + 1;
    region.fHeight = area.bottom - area.top + 1;
    region.fHiRes = nullptr;

    // Coverage to colour: the white coverage's red byte becomes the alpha.
    const bool untintedColourStrokes = !drewFill && rp.brush && effects && rp.brushSettings.isColor &&
                                       !rp.brushSettings.tint;
    const rgb_color colour = rp.passColor;
    for (int y = 0; y < region.fHeight; ++y) {
        uint8_t* p = region.PixelAddress(0, y);
        for (int x = 0; x < region.fWidth; ++x, p += 4) {
            if (untintedColourStrokes) {
                for (int k = 1; k < 4; ++k)
                    p[k] = PF_ImageOps::gAlphaBlack[p[0]][p[k]];
            } else {
                // The coverage must be saved into the alpha byte before red is overwritten. White
                // at half coverage has 128 in its red byte; with the colour (200, 10, 10) the
                // pixel becomes alpha 128 and that colour. The colour's own alpha is applied
                // further down.
                p[0] = p[1];
                p[1] = colour.r;
                p[2] = colour.g;
                p[3] = colour.b;
            }
        }
    }

    if (effects) {
        PF_BaseImage* quality = rp.options->extraImageQuality ? rp.options->qualityImage : nullptr;
        PF_Rect normalised = area;
        normalised.Normalize();
        if (rp.vertexColoredThisIteration) {
            SS_VertexGradient gradient;
            gradient.fFillLeftOut = !rp.hasFill;
            gradient.Process2(rp.dc, &region, normalised, rp.transformedBounds, rp.scratch, rp.doc, this,
                              rp.lineScale, rp.shape, true, quality);
        }
        const ZavoRenderStyle* style = rp.options->renderStyle;
        // A crayon is itself the fill's render style, so it is exempt from the suppression that
        // hides the shape's own fill effects.
        const bool fillSuppressed = style && style->fFillStyle != ZavoRenderStyle::RS_FILL_NORMAL && !rp.crayon;
        const bool lineSuppressed = style && style->fLineStyle != ZavoRenderStyle::RS_LINE_NORMAL;
        // A shape without a fill loses its line effects if either the fill or the line style is
        // special; otherwise each iteration heeds its own.
        const bool suppressed = !rp.hasFill ? (fillSuppressed || lineSuppressed)
                                            : (fillIteration ? fillSuppressed : lineSuppressed);
        if (!suppressed) {
            auto run = [&](M_ShapeStyle* effect) {
                if (effect)
                    effect->Process2(rp.dc, &region, normalised, rp.untransformedBounds, rp.scratch, rp.doc, this,
                                     rp.lineScale, rp.shape, true, quality);
            };
            if (fillIteration && rp.crayon) {
                run(rp.crayon.get());
            } else {
                // Inherited effects run first and the shape's own last, so the own effect works on
                // the result of the others.
                for (M_Style* s : {styles.first, styles.second, styles.own}) {
                    if (!s)
                        continue;
                    if (fillIteration) {
                        run(s->fFillStyle);
                        run(s->fFillStyle2);
                    } else {
                        run(s->fLineStyle);
                    }
                }
            }
        }
    }

    // Opacity, unless the strokes carried the line alpha already.
    int opacity = 255;
    // A fill takes the fill colour's alpha and an outline the line colour's, unless its strokes
    // carried that alpha already; applying it twice would fade the line too far.
    if (fillIteration && drewFill)
        opacity = rp.fillCol.a;
    else if (!drewFill && !rp.strokesCarryAlpha)
        opacity = rp.lineCol.a;
    if (opacity < 255) {
        // One entry per alpha value spares a division per pixel. With opacity 128, alpha 255
        // becomes 128 and 100 becomes 50.
        uint8_t table[256];
        for (int a = 0; a < 256; ++a)
            table[a] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(a * opacity / 255.0)), 0, opacity));
        for (int y = 0; y < region.fHeight; ++y) {
            uint8_t* p = region.PixelAddress(0, y);
            for (int x = 0; x < region.fWidth; ++x, p += 4)
                p[0] = table[p[0]];
        }
    }

    // Texture: its offsets come from the pass's seeded generator, and an empty
    // region (nothing to offset into) takes none.
    if (effects && region.fWidth > 0 && region.fHeight > 0) {
        const PF_Path& path = drewFill ? fFillTexturePath : fLineTexturePath;
        PF_BaseImage& texture = drewFill ? fFillTextureImage : fLineTextureImage;
        if (!path.IsEmpty() && LoadTexture(path, &texture)) {
            // The horizontal offset is drawn before the vertical one; swapping them, or adding a
            // draw earlier in the pass, would shift the texture.
            const int ox = static_cast<int>(g->fRandom.genrand_int32() % static_cast<uint32_t>(region.fWidth));
            const int oy = static_cast<int>(g->fRandom.genrand_int32() % static_cast<uint32_t>(region.fHeight));
            PF_ImageOps::TileImageAlphaScale(&texture, &region, ox, oy);
        }
    }

    // If the sizes differ, the coverage image has a margin the target lacks: with a padding of 50,
    // column 60 of the coverage lands on column 10.
    const int offset =
        image.fWidth == rp.target->fWidth && image.fHeight == rp.target->fHeight ? 0 : rp.options->bufferPadding;
    // Excluded lines are not just left out: their coverage is taken away from what the target
    // already holds.
    if (rp.options->excludeLines && !drewFill)
        EraseUnder(region, *rp.target, area.left - offset, area.top - offset);
    else
        PF_ImageOps::BlitAlpha(&region, rp.target, area.left - offset, area.top - offset, true);

    // What was drawn: the region and anything the effects drew through the
    // context beyond it.
    PF_Rect drawn = area;
    // Adds two pixels round the drawn bounds. The result may reach past the image, which is fine
    // for ClearRect because it clamps.
    if (b[0] <= b[2] && b[1] <= b[3]) {
        drawn.left = std::min(drawn.left, meshlayer_render::FloorPixel(b[0]) - 2);
        drawn.top = std::min(drawn.top, meshlayer_render::FloorPixel(b[1]) - 2);
        drawn.right = std::max(drawn.right, meshlayer_render::CeilPixel(b[2]) + 2);
        drawn.bottom = std::max(drawn.bottom, meshlayer_render::CeilPixel(b[3]) + 2);
    }
    return drawn;
}

// Lowers the target's alpha by the region's and leaves its colour bytes alone: 200 less 80 leaves
// 120, and 50 less 80 stops at 0.
void MeshLayer::EraseUnder(const PF_image& region, const PF_image& target, int x0, int y0)
{
    if (target.fDepth != 32 || !target.HasPixels())
        return;
    for (int y = 0; y < region.fHeight; ++y) {
        // The region may hang over any side of the target, since its origin can be negative; rows
        // and columns outside are skipped.
        const int ty = y0 + y;
        if (ty < 0 || ty >= target.fHeight)
            continue;
        const uint8_t* s = region.PixelAddress(0, y);
        for (int x = 0; x < region.fWidth; ++x, s += 4) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= target.fWidth)
                continue;
            uint8_t* d = target.PixelAddress(tx, ty);
            if (d[0] != 0)
                d[0] = static_cast<uint8_t>(std::max(0, d[0] - s[0]));
        }
    }
}
