// The vector layer on the editing canvas: DrawMe brings the points into their
// displayed state (bone warp, smart bones, bending preview, script, 3D form),
// draws shapes directly or from the cached picture, then decorations, curves,
// points and the origin as the draw mode asks, and puts everything back.
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer_render_p.h"
#include "switchlayer.h"
#include "xgraphics.h"
#include "xgraphicsbands.h"
#include "zavolayer_cache_p.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayerchannel.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kLastDrawingRow = 22;  // channel rows of the drawing that animation shows in
constexpr float kSharpPictureTolerance = 0.98f;  // a picture a shade coarser than the screen still serves

using meshlayer_render::DrawingLayer;
using meshlayer_render::ToolIs;

bool BoneToolActive(const ZavoDoc* doc)
{
    return ToolIs(doc, "PF_ManipulateBones") || ToolIs(doc, "PF_OffsetBone") || ToolIs(doc, "PF_BoneStrength");
}

bool AnyEffectOnCanvas(const M_Style* s)
{
    if (!s)
        return false;
    for (const M_ShapeStyle* effect : {s->fFillStyle, s->fFillStyle2, s->fLineStyle})
        if (effect && effect->CanDisplayOnCanvas())
            return true;
    return false;
}

// Restores the context's smoothing on leaving.
class SmoothingScope {
public:
    explicit SmoothingScope(XGraphics* g) : fG(g), fSmoothing(g->fSmoothing) {}
    ~SmoothingScope() { fG->SetSmoothing(fSmoothing); }
    SmoothingScope(const SmoothingScope&) = delete;
    SmoothingScope& operator=(const SmoothingScope&) = delete;

private:
    XGraphics* fG;
    bool fSmoothing;
};

}  // namespace

namespace meshlayer_render {

bool ToolIs(const ZavoDoc* doc, const char* name)
{
    return doc && std::strcmp(doc->fCurrentTool.Buffer(), name) == 0;
}

ZavoLayer* DrawingLayer(ZavoDoc* doc)
{
    ZavoLayer* current = doc ? doc->SelLayer() : nullptr;
    if (!current || current->LayerType() != LT_SWITCH)
        return current;
    auto* sw = static_cast<SwitchLayer*>(current);
    if (!sw->IsFBFLayer())
        return current;
    ZavoLayer* child = sw->ActiveChild(doc->CurrentFrame());
    return child ? child : current;
}

}  // namespace meshlayer_render

bool MeshLayer::ConstructionCurvesOn(ZavoDoc* doc)
{
    const int global = ZavoGlobals::DrawingQuality();
    if (!(global & LDQ_WIREFRAME))
        return false;
    if (fQualityFlags & LDQ_WIREFRAME)
        return true;
    if (doc && DrawingLayer(doc) == this)
        return true;
    return !(global & (LDQ_FILLS | LDQ_OUTLINES)) && doc && Parent() && doc->SelLayer() == Parent();
}

void MeshLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode* modeRef,
                       ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    if (!g || (f3DMode != 0 && fRendering))
        return;
    const ZavoLayerDrawMode mode = modeRef ? *modeRef : 0;
    for (M_Curve* curve : fMesh.fCurves)
        if (curve)
            curve->InvalidateLength();
    if (doc)
        SetCurFrameFromDoc(doc);
    const SmoothingScope smoothing(g);
    if (this != current && mode == 9)
        return;

    const bool referenceChanged = UpdateReferencedLayer(nullptr);
    const int docFrame = doc ? doc->CurrentFrame() : 0;
    const bool warped = ApplyBoneWarp(doc, false);
    M_Skeleton* warpSkeleton = warped ? ControllingSkeleton() : nullptr;
    bool smartBones = false;
    if (!warped && docFrame == 0 && ControllingSkeleton() && BoneToolActive(doc) && f3DMode != 2) {
        smartBones = BlendSmartBoneActions(0, 3) == 1;
        fSmartBonesActive = smartBones;
    }
    bool bent = false;
    if (docFrame == 0 && ToolIs(doc, "PF_FollowCurve")) {
        if (!warpSkeleton)
            for (M_Point* p : fMesh.fPoints)
                if (p)
                    p->fTempPos = p->fPos;
        fBendingWithCurve = false;
        UpdateFollowingCurve();
        fBendingWithCurve = PrepareToBendWithCurve();
        if (fBendingWithCurve && !ZavoGlobals::FBXPreviewMode)
            for (M_Point* p : fMesh.fPoints)
                if (p)
                    p->fPos = BendPointWithCurve(p->fPos);
        bent = true;
    }
    if (smartBones && CurFrame() == 0 && fMesh.AnimatedShapeOrder())
        fMesh.SortShapes();
    RunLayerScript();
    Update3D(false, image);
    if (referenceChanged)
        FreeCachedImage();

    const bool direct = DrawDirectlyOrFromPicture(doc, g, modeRef, current, status);

    g->Push();
    if (!fOwnerLayer) {
        ApplyCameraImmuneParentTransform(docFrame, g);
        PF_Matrix m;
        GetLayerTransform(LayerToDocFrame(CurFrame()), &m, doc);
        g->ApplyMatrix(m);
    }
    const int global = ZavoGlobals::DrawingQuality();
    if (mode == 4) {
        if (direct)
            DrawShapes(doc, g, image, 4, status, options);
    } else if (mode != 5) {
        const bool shapeMode = mode != 2 && mode != 8 && mode != 9;
        if (shapeMode && direct && doc) {
            // A rebuild on a render thread or a script's purge replaces the
            // inner layer only under the lock.
            const std::lock_guard<std::recursive_mutex> hold(fLock);
            if (f3DLayer)
                f3DLayer->DrawMe(doc, g, image, modeRef, current, status, options);
            if (this == current || !f3DLayer)
                DrawShapes(doc, g, image, mode, status, options);
        }
        if (shapeMode && doc)
            DrawSelectionDecorations(doc, g, image, mode, status, options);
        if (mode != 1) {
            const bool curves = ConstructionCurvesOn(doc) || mode == 8 || mode == 9 || ToolIs(doc, "PF_FollowCurve") ||
                                ToolIs(doc, "PF_CurveProfile");
            if (curves) {
                g->SetSmoothing((global & fQualityFlags & LDQ_ANTIALIASING) != 0);
                if ((mode == 8 || mode == 9) && (global & fQualityFlags & LDQ_FILLS))
                    DrawShapes(doc, g, image, mode, status, options);
                else
                    DrawCurves(g, mode);
            }
            const bool paths = (global & LDQ_WIREFRAME) && ConstructionCurvesOn(doc);
            const bool parentCurrent = doc && Parent() && Parent() == current && docFrame == 0;
            if (paths && (mode == 2 || parentCurrent))
                DrawPointMarkers(doc, g, mode, status);
            if (paths && mode == 2 && doc && doc->SelLayer() == this)
                DrawOrigin(g);
        }
    }
    g->Pop();

    if (warped || bent || smartBones) {
        for (M_Point* p : fMesh.fPoints)
            if (p)
                p->fPos = p->fTempPos;
        if (smartBones && docFrame == 0)
            SetCurFrame(0, false, kMuteHonoured);
    }
}

// Chooses between the shapes and the cached picture; draws the picture when
// it is chosen. True when the shapes are to be drawn.
bool MeshLayer::DrawDirectlyOrFromPicture(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode* mode, ZavoLayer* current,
                                          ZavoDrawStatus* status)
{
    const bool edited = this == current || (doc && DrawingLayer(doc) == this);
    if (!g->OpenGLMode()) {
        if (edited)
            FreeCachedImage();
        ReleaseCachedTexture();
        return true;
    }
    if (edited || fSecondarySelection) {
        fAnimatedChannelsCache = -1;
        FreeCachedImage();
        return true;
    }
    if (!OptimizedForGPU()) {
        FreeCachedImage();
        return true;
    }
    const int m = mode ? *mode : 0;
    if (m == 8 || m == 9)
        return true;
    if (!HasCachedImage()) {
        const bool wasDirty = doc && doc->fDirty;
        CacheLayerImage(0, 32, 512, true);
        if (doc && !wasDirty)
            doc->fDirty = false;
    }
    if (!HasCachedImage() || !PictureIsSharpOnScreen(doc, g))
        return true;
    DrawMeWithCachedImage(doc, g, nullptr, mode, current, status, nullptr);
    return false;
}

// The picture is made at the document's resolution and no larger than 512
// pixels: shown larger than that, its outlines would come out thinner and
// fainter than the shapes drawn themselves. It stands in for them only while
// it has at least as many pixels per layer unit as the screen shows.
bool MeshLayer::PictureIsSharpOnScreen(ZavoDoc* doc, XGraphics* g)
{
    if (!(fCachedImageWidth > 0.0f) || !(fCachedImageHeight > 0.0f))
        return false;
    const float pictureDensity = std::min(static_cast<float>(fCachedImage.fWidth) / fCachedImageWidth,
                                          static_cast<float>(fCachedImage.fHeight) / fCachedImageHeight);
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : 0, g);
    PF_Matrix m;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &m, doc);
    g->ApplyMatrix(m);
    // CurrentScale counts hundredths of the target's height per 0.02 units.
    const float screenDensity = g->CurrentScale(false, fCachedImageCenter) * static_cast<float>(g->Height()) * 0.5f;
    g->Pop();
    return pictureDensity >= screenDensity * kSharpPictureTolerance;
}

void MeshLayer::DrawShapes(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode mode,
                           ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    if (std::fabs(g->CurrentScale(false, PF_Vector2(0.0f, 0.0f))) < 0.000001f)
        return;
    const bool masking = (ZavoGlobals::DrawingQuality() & fQualityFlags & LDQ_MASKING) != 0;
    int masked = fMasking;
    if (masking && fPatchPass == 2 && Parent() && Parent()->GetGroupMask() == GroupLayer::GROUP_MASK_NONE)
        masked = Parent()->fMasking;
    const unsigned int drawMode = !masking && fPatchPass == 2 ? 1u : zavolayer_cache::DrawModeForMasking(masked, g);
    fShapeDrawMode = static_cast<int>(drawMode);
    g->SetDrawMode(drawMode);
    const int count = fMesh.CountShapes();
    auto drawn = [&](int i) {
        const M_Shape* shape = fMesh.Shape(i);
        return !f3DLayer || (shape && shape->fSelected);
    };
    if (g->fBands && ReadyForBands(*g)) {
        // The bands share out the measuring of the shapes, then each draws the
        // shapes that reach its rows.
        struct Rows {
            bool known = false;
            float top = 0.0f, bottom = 0.0f;
        };
        std::vector<Rows> rows(static_cast<size_t>(count));
        std::atomic<int> next = 0;
        g->fBands->Draw(*g, [&](XGraphics& band) {
            for (int i = next++; i < count; i = next++) {
                Rows& r = rows[static_cast<size_t>(i)];
                r.known = ShapeRows(i, doc, band, options, &r.top, &r.bottom);
            }
        });
        g->fBands->Draw(*g, [&](XGraphics& band) {
            for (int i = 0; i < count; ++i) {
                const Rows& r = rows[static_cast<size_t>(i)];
                if (drawn(i) && !(r.known && band.BeyondBand(r.top, r.bottom, 0.0f)))
                    DrawShape(i, doc, &band, image, mode, false, status, options);
            }
        });
    } else {
        for (int i = 0; i < count; ++i)
            if (drawn(i))
                DrawShape(i, doc, g, image, mode, false, status, options);
    }
    g->SetDrawMode(1);
}

// Plain fills and strokes paint each pixel from the outlines alone, so every
// band paints what the whole target would; masks, brushes (random jitter, and
// a style looks its brush up while drawing), noise, effects and vertex
// colours (which read and write the target around the shape), the
// selection's marks and inner 3D layers draw on one thread. The bands read
// the shapes' point lists, which a shape gathers when first asked: they are
// gathered here, before the bands start.
bool MeshLayer::ReadyForBands(const XGraphics& g)
{
    // Handing a layer to the bands wakes every band thread twice: a layer of
    // a few shapes draws sooner on its own, and documents of many such
    // layers would spend their frame waking threads.
    constexpr int kShapesWorthBands = 16;
    if (fMesh.CountShapes() < kShapesWorthBands)
        return false;
    if (g.OpenGLMode() || g.fImage.fBytesPerPixel != 4 || g.fMaskDepth != 0 || g.fDrawMode != 1 ||
        g.fExternalRaster || g.fTrackBounds || f3DLayer || fNoisyShapes || fNoisyLines)
        return false;
    auto plain = [](const M_Style* s) {
        return !s || (s->fBrushName.Length() == 0 && !s->fBrush && !AnyEffectOnCanvas(s));
    };
    for (int i = 0; i < fMesh.CountShapes(); ++i) {
        M_Shape* shape = fMesh.Shape(i);
        if (!shape || shape->fSelected || !plain(&shape->fMyStyle) || !plain(shape->fInheritedStyle) ||
            !plain(shape->fInheritedStyle2))
            return false;
        if (shape->GetNumPoints() <= 0)  // gathered afresh on every call
            return false;
    }
    for (const M_Point* p : fMesh.fPoints)
        if (p && p->fColored)
            return false;
    return true;
}

void MeshLayer::DrawSelectionDecorations(ZavoDoc* doc, XGraphics* g, const PF_image* image, ZavoLayerDrawMode mode,
                                         ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    if (this != doc->SelLayer() && DrawingLayer(doc) != this)
        return;
    if (status && *status == 2)
        return;
    int first = -1;
    for (int i = 0; i < fMesh.CountShapes() && first < 0; ++i)
        if (fMesh.Shape(i)->fSelected)
            first = i;
    if (first < 0 || !ZavoGlobals::HighlightSelectedShapes)
        return;
    const M_Shape* shape = fMesh.Shape(first);
    const bool effectsShown = (ZavoGlobals::DrawingQuality() & fQualityFlags & LDQ_SHAPE_EFFECTS) != 0;
    const bool effectOnCanvas = AnyEffectOnCanvas(&shape->fMyStyle) || AnyEffectOnCanvas(shape->fInheritedStyle) ||
                                AnyEffectOnCanvas(shape->fInheritedStyle2);
    if (!effectsShown || !effectOnCanvas)
        DrawShape(first, doc, g, image, mode, true, status, options);
    if (ZavoGlobals::SelectedShapeCheckerboard)
        return;
    const SmoothingScope smoothing(g);
    g->SetSmoothing(true);
    g->SetPenWidth(1);
    g->SetColor(ZavoGlobals::SelCol);
    for (int i = 0; i < fMesh.CountShapes(); ++i) {
        const M_Shape* selected = fMesh.Shape(i);
        if (!selected->fSelected)
            continue;
        PF_Vector2 lo, hi;
        selected->ShapeBounds(&lo, &hi);
        g->DrawLine(lo.x, lo.y, hi.x, lo.y);
        g->DrawLine(hi.x, lo.y, hi.x, hi.y);
        g->DrawLine(hi.x, hi.y, lo.x, hi.y);
        g->DrawLine(lo.x, hi.y, lo.x, lo.y);
    }
}

void MeshLayer::DrawOrigin(XGraphics* g)
{
    g->SetSmoothing(true);
    g->SetColor(ZavoGlobals::InacCol);
    const float x = fOrigin.x, y = fOrigin.y;
    g->DrawLine(x - 0.1f, y, x + 0.1f, y);
    g->DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
    g->DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
    g->DrawLine(x, y - 0.1f, x, y + 0.1f);
    g->DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
    g->DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
}

bool MeshLayer::OptimizedForGPU()
{
    if (fOptimizedForGPUCache != -1 && fDoc && fDoc->fPlaying)
        return fOptimizedForGPUCache != 0;
    fOptimizedForGPUCache = 0;
    if (!fDoc)
        return false;
    if (DrawingLayer(fDoc) == this) {
        fAnimatedChannelsCache = -1;
        return false;
    }
    if (!StaticForPicture(fDoc) || ChannelsAnimated())
        return false;
    fOptimizedForGPUCache = 1;
    return true;
}

// Nothing edits, deforms or reshapes the layer from outside its own channels.
bool MeshLayer::StaticForPicture(ZavoDoc* doc)
{
    if (fCameraImmune || fSmartBonesActive || f3DLayer || fPatchPass != 2 || f3DMode != 0)
        return false;
    if (fFollowingLayer && fFollowingCurve && fFollowBending)
        return false;
    if (!fDistortionLayerUUID.IsEmpty() || ToolIs(doc, "PF_FollowCurve") || ToolIs(doc, "PF_CurveProfile"))
        return false;
    if ((ZavoGlobals::DrawingQuality() & LDQ_GRAY_UNSELECTED) || doc->IsOutsideViewEnabled() ||
        (fQualityFlags & LDQ_WIREFRAME))
        return false;
    if (fMasking >= MM_ADD_MASK && Parent() && Parent()->GetGroupMask() != GroupLayer::GROUP_MASK_NONE)
        return false;
    // A style being edited in the style panel changes the shapes of every layer that uses it.
    if (gSelectedStyle)
        return false;
    for (const GroupLayer* a = Parent(); a; a = a->Parent()) {
        if (a->LayerType() == LT_SWITCH && static_cast<const SwitchLayer*>(a)->InterpMode())
            return false;
        if (a->LayerType() == LT_PARTICLE)
            return false;
    }
    if (PointsBoundOneByOne())
        return false;
    if (fLayerRef.fSameDoc && !fLayerRef.fLayerUUID.IsEmpty() &&
        doc->LayerByUUID(fLayerRef.fLayerUUID.Buffer()) == doc->SelLayer() && doc->SelLayer())
        return false;
    return !(fMesh.AnimatedShapeOrder() && fMesh.fShapeOrder.CountKeys() > 1);
}

// Whether a channel of the drawing has more than one key (cached).
bool MeshLayer::ChannelsAnimated()
{
    if (fAnimatedChannelsCache != -1)
        return fAnimatedChannelsCache == 1;
    fAnimatedChannelsCache = 1;
    for (int row = 0; row <= kLastDrawingRow; ++row) {
        ZavoLayerChannel info;
        info.infoOnly = true;
        GetChannelInfo(row, &info, false);
        if (info.selectionBased)
            continue;
        for (int sub = 0; sub < info.subChannelCount; ++sub) {
            const AnimChannel* channel = Channel(row, sub, fDoc, false);
            if (channel && channel->CountKeys() > 1)
                return true;
        }
    }
    fAnimatedChannelsCache = 0;
    return false;
}
