// The particle layer on the editing canvas: the preview particles, each its
// template drawn at the particle's place and time; the template being edited
// alone in its own place; and, while the layer is current, its emitter.
#include "particlelayer.h"

#include "meshlayer.h"

#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

namespace {

constexpr int kOnionSkin = 8;
constexpr int kOnionSkinCurrent = 9;
constexpr float kQuarterHandle = 9.0f / 32.0f;  // of the full width or height

bool IsPreviewMode(int mode)
{
    return mode == 4 || mode == 5;
}

// Whether a child shows on the canvas by its flags: render-only children only
// while current outside the preview modes, edit-only ones never in them.
bool TemplateShows(const ZavoLayer* t, const ZavoLayer* current, int mode)
{
    if (!t || !t->fVisible)
        return false;
    if (t->fRenderOnly && !IsPreviewMode(mode) && t != current)
        return false;
    return !(t->fEditOnly && IsPreviewMode(mode));
}

// The source ellipse around the origin: four quarters mirrored from the first.
void DrawSourceEllipse(XGraphics* g, float w, float h)
{
    g->SetColor(ZavoGlobals::ElemCol);
    const float mirrors[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (const auto& s : mirrors) {
        PF_Vector2 quarter[4] = {{s[0] * -w / 2, 0.0f},
                                 {s[0] * -w / 2, s[1] * kQuarterHandle * h},
                                 {s[0] * -kQuarterHandle * w, s[1] * h / 2},
                                 {0.0f, s[1] * h / 2}};
        g->DrawBezier(quarter);
    }
}

}  // namespace

void ParticleLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                           ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc) {
        if (!fPreview)  // a preview shows the particles where it ran them
            SetCurFrameFromDoc(doc);
        fFrameRate = doc->Fps();
    }
    const int tto = TotalTimingOffset();
    const int entry = *mode;
    if (current == this && *mode == kOnionSkinCurrent)
        *mode = kOnionSkin;
    RunLayerScript();
    PushCanvasTransform(doc, g, tto);
    ZavoLayer* edited = nullptr;
    for (int i = 0; i < CountLayers() && !edited && current; ++i)
        if (Layer(i) == current || Layer(i)->IsMyChild(current))
            edited = Layer(i);
    if (*mode == 2 && current == this) {
        DrawEmitter(doc, g, target, mode, status);
    } else if (*mode == 2) {
        for (int i = 0; i < CountLayers(); ++i)
            if (Layer(i) == current || Layer(i)->IsGroupType())
                Layer(i)->DrawMe(doc, g, target, mode, current, status, options);
    } else if (edited) {
        DrawEditedTemplate(edited, doc, g, target, mode, current, status, options);
    } else {
        DrawParticles(doc, g, target, mode, current, status, options);
    }
    if (edited || *mode != 1)
        DrawBaseOutline(doc, g, *mode, current);
    g->Pop();
    if (*mode == kOnionSkin)
        *mode = entry;
}

// The base child's curves, as a vector layer shows them outside editing: in
// onion skins, or with paths shown when the base child or its stand-in is
// being worked on (a current frame-by-frame switch layer stands for the child
// it shows).
void ParticleLayer::DrawBaseOutline(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode mode, ZavoLayer* current)
{
    if (current == this || !SourceConditionsHold())
        return;
    auto* base = static_cast<MeshLayer*>(Layer(0));
    const int quality = ZavoGlobals::DrawingQuality();
    const ZavoLayer* docCurrent = CanvasSelectedLayer(doc);
    const bool worked = (base->fQualityFlags & LDQ_WIREFRAME) != 0 || base == current || base == docCurrent ||
                        ((quality & (LDQ_FILLS | LDQ_OUTLINES)) == 0 && docCurrent && base->Parent() == docCurrent);
    const bool shown = ((quality & LDQ_WIREFRAME) != 0 && worked) || mode == kOnionSkin || mode == kOnionSkinCurrent;
    if (!shown)
        return;
    DrawBaseCurves(doc, g, mode, (quality & fQualityFlags & LDQ_ANTIALIASING) != 0);
}

// In the base layer's own place, where its shapes emit the particles.
void ParticleLayer::DrawBaseCurves(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode mode, bool smooth)
{
    auto* base = static_cast<MeshLayer*>(Layer(0));
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(smooth);
    g->Push();
    base->ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : 0, g);
    PF_Matrix own;
    base->GetLayerTransform(base->LayerToDocFrame(base->CurFrame()), &own, doc);
    g->ApplyMatrix(own);
    base->DrawCurves(g, mode);
    g->Pop();
    g->SetSmoothing(smoothing);
}

void ParticleLayer::DrawEmitter(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                                ZavoDrawStatus* status)
{
    if (!IsOriginCrossShown(doc))
        return;
    if (SourceConditionsHold()) {
        auto* base = static_cast<MeshLayer*>(Layer(0));
        base->DrawMe(doc, g, target, mode, base, status, nullptr);  // drawn as the current layer
        // A vector layer with its paths hidden shows them only while it is the
        // document's current layer, and the particle layer is: the source
        // outline is drawn here all the same.
        if (!base->ConstructionCurvesOn(doc))
            DrawBaseCurves(doc, g, *mode, (ZavoGlobals::DrawingQuality() & base->fQualityFlags & LDQ_ANTIALIASING) != 0);
    } else {
        DrawSourceEllipse(g, fSourceDimensions.x, fSourceDimensions.y);
    }
    DrawOriginCross(g, fOrigin);
}

void ParticleLayer::DrawEditedTemplate(ZavoLayer* child, ZavoDoc* doc, XGraphics* g, const PF_image* target,
                                       ZavoLayerDrawMode* mode, ZavoLayer* current, ZavoDrawStatus* status,
                                       ZavoRenderOptions* options)
{
    const int frame = LayerToDocFrame(CurFrame());
    if (child->CurFrame() != frame)
        child->SetCurFrame(frame, false, kMuteHonoured);
    child->fPlacementMatrix.Identity();  // in its own place, not a particle's
    const bool onionSkin = *mode == kOnionSkin || *mode == kOnionSkinCurrent;
    if (child == current && !onionSkin && !child->IsGroupType() && *mode != 4)
        *mode = 1;
    child->UpdateReferencedLayer(nullptr);
    if (TemplateShows(child, current, *mode))
        child->DrawMe(doc, g, target, mode, current, status, options);
    if (child == current && *mode != 4 && !onionSkin)
        *mode = 3;
}

void ParticleLayer::DrawParticles(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode,
                                  ZavoLayer* current, ZavoDrawStatus* status, ZavoRenderOptions* options)
{
    if (fFreeFloating) {
        // Each particle's birth transform places it; the layer's own no longer moves it.
        PF_Matrix inverse;
        GetFullTransform(LayerToDocFrame(CurFrame()), &inverse, nullptr);
        inverse.Invert();
        g->Push();
        g->ApplyMatrix(inverse);
    }
    const bool atStart = doc && !fPreview && doc->CurrentFrame() == 0;  // a preview runs past the start
    const int startFrame = doc ? doc->StartFrame() : 1;
    ParticleLayer* painting = PaintingAncestor();
    long long& drawn = (painting ? painting : this)->fCanvasParticlesDrawn;
    if (!painting)
        drawn = 0;  // a paint of its own
    fDrawingParticles = true;
    for (int i = 0; i < fNumParticles && i < ParticleCapacity(); ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        ZavoLayer* t = p.fTemplate;
        if (!(p.fActive || atStart) || !p.fShown || !TemplateShows(t, current, *mode))
            continue;
        if (drawn >= kMaxCanvasParticles)
            break;
        ++drawn;
        g->Push();
        ApplyPlacement(g, p, t);
        if (t->fVisibility.GetValue(p.fTime)) {
            const PlacingScope placing(*this, p);
            EvaluateTemplate(i, t, p.fTime > startFrame);
            t->DrawMe(doc, g, target, mode, current, status, options);
        }
        g->Pop();
    }
    fDrawingParticles = false;
    if (fFreeFloating)
        g->Pop();
}

ParticleLayer* ParticleLayer::PaintingAncestor() const
{
    ParticleLayer* painting = nullptr;
    for (GroupLayer* up = Parent(); up; up = up->Parent())
        if (up->LayerType() == LT_PARTICLE && static_cast<ParticleLayer*>(up)->fDrawingParticles)
            painting = static_cast<ParticleLayer*>(up);
    return painting;
}
