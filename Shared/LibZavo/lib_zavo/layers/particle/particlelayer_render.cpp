// The particle layer's final render: every live particle is its template
// child, evaluated at the particle's own time and drawn at its place.
#include "particlelayer.h"

#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Expects g to be in the layer's space or, when free floating, in the space left once RenderMe has
// cancelled the layer's full transform; the birth transform then places the particle where the
// emitter stood at its birth. The rest matches PlaceTemplate.
void ParticleLayer::ApplyPlacement(XGraphics* g, const Particle& p, const ZavoLayer* t) const
{
    if (fFreeFloating)
        g->ApplyMatrix(p.fBirthTransform);
    PF_Matrix m;
    m.Translate(0.0f, 0.0f, p.fPos.z);
    m.Translate(p.fPos.x, p.fPos.y, 0.0f);
    // Turns the template's +y axis along the velocity: for a velocity of (1, 0) the angle is
    // -pi/2, which takes the point (0, 1) to (1, 0).
    const float angle = fOrientParticles ? std::atan2(-p.fVel.x, p.fVel.y) : 0.0f;
    PF_Matrix rotation;
    rotation.m[0] = std::cos(angle);
    rotation.m[1] = std::sin(angle);
    rotation.m[4] = -std::sin(angle);
    rotation.m[5] = std::cos(angle);
    m.Multiply(rotation);
    // Applied to points first, so the template turns about its own origin, which lands on the
    // particle's position.
    m.Translate(-t->fOrigin.x, -t->fOrigin.y, 0.0f);
    g->ApplyMatrix(m);
}

// Shared by the count and the draw loop so that both judge a particle alike. Visibility is read at
// the particle's own time, not the document's.
bool ParticleLayer::RendersParticle(const Particle& p, const ZavoRenderOptions* options) const
{
    const ZavoLayer* t = p.fTemplate;
    return p.fActive && (p.fShown || !options->reducedParticles) && t && t->fVisible && !t->fEditOnly &&
           const_cast<ZavoLayer*>(t)->fVisibility.GetValue(p.fTime);
}

int ParticleLayer::CountRenderedParticles(const ZavoRenderOptions* options) const
{
    int count = 0;
    for (int i = 0; i < fNumParticles && i < ParticleCapacity(); ++i)
        count += RendersParticle(fParticles[static_cast<size_t>(i)], options) ? 1 : 0;
    return count;
}

void ParticleLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int,
                             ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc) {
        SetCurFrameFromDoc(doc);
        fFrameRate = doc->Fps();
    }
    const int unshifted = LayerToDocFrame(CurFrame());  // held within the int range
    const int docFrame = doc ? doc->CurrentFrame() : unshifted;
    PF_Matrix own;
    GetLayerTransform(unshifted, &own, doc);
    PF_Matrix inverse;
    if (fFreeFloating) {
        // Birth transforms are full transforms, so the layer's present one has to be undone before
        // they are applied.
        GetFullTransform(unshifted, &inverse, nullptr);
        inverse.Invert();
    }
    XGraphics* secondary = options->secondaryGraphics;
    for (XGraphics* context : {g, secondary}) {
        if (!context)
            continue;
        context->Push();
        ApplyCameraImmuneParentTransform(docFrame, context);
        context->ApplyMatrix(own);
        if (fFreeFloating) {
            context->Push();
            context->ApplyMatrix(inverse);
        }
    }
    PF_BaseImage buffer;
    const int enclosing = options->timesDrawn;
    // Nested draws multiply: 2 enclosing draws of 50 particles give 100. The product is taken in
    // 64 bits before the cap, and a count of 0 leaves the enclosing value as it is.
    options->timesDrawn = static_cast<int>(std::min<long long>(
        ZavoRenderOptions::kMaxNestedMotionBlurMoments, int64_t{enclosing} * std::max(1, CountRenderedParticles(options))));
    for (int i = 0; i < fNumParticles && i < ParticleCapacity(); ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        if (!RendersParticle(p, options))
            continue;
        // The tally lives in the options and is not reset here, so it carries on across layers
        // drawn with the same options. Leaving by break still restores timesDrawn and pops both
        // contexts.
        if (options->particlesDrawn >= ZavoRenderOptions::kMaxParticlesPerFrame)
            break;
        ++options->particlesDrawn;
        // Until this goes out of scope, TimesItsChildren answers with this particle's time.
        const PlacingScope placing(*this, p);
        RenderParticle(doc, g, target, scratch, options, i, &buffer);
    }
    options->timesDrawn = enclosing;
    for (XGraphics* context : {g, secondary}) {
        if (!context)
            continue;
        if (fFreeFloating)
            context->Pop();
        context->Pop();
    }
}

void ParticleLayer::RenderParticle(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch,
                                   ZavoRenderOptions* options, int index, PF_BaseImage* buffer)
{
    ZavoLayer* t = fParticles[static_cast<size_t>(index)].fTemplate;
    // At time 1 the saved bone dynamics may still be those of the record's previous life, so they
    // are not restored.
    EvaluateTemplate(index, t, fParticles[static_cast<size_t>(index)].fTime > 1);
    const bool own = t->PreRender(doc, g, target, scratch, buffer, options);
    const Particle& p = fParticles[static_cast<size_t>(index)];
    const PF_image* drawing = buffer->fPixels ? buffer : target;
    XGraphics* secondary = options->secondaryGraphics;
    g->Push();
    ApplyPlacement(g, p, t);
    if (own) {
        // Withheld only while the template draws, and put back before PostRender.
        options->secondaryGraphics = nullptr;
    } else if (secondary) {
        secondary->Push();
        ApplyPlacement(secondary, p, t);
    }
    for (int j = 0; j < t->CountRenderPasses(); ++j)
        t->RenderMe(doc, g, drawing, scratch, j, options);
    if (secondary && !own)
        secondary->Pop();
    options->secondaryGraphics = secondary;
    g->Pop();
    if (!buffer->fPixels)
        return;
    if (own)
        t->PostRender(doc, g, target, buffer, scratch, options);
    else
        UnpremultiplyImage(buffer);
    // A buffer of another size is taken to carry the padding on its left and top: with a padding
    // of 16 it is blitted at (-16, -16).
    const bool sameSize = buffer->fWidth == target->fWidth && buffer->fHeight == target->fHeight;
    const int offset = sameSize ? 0 : -options->bufferPadding;
    BlitByBlendMode(t->fBlendMode, buffer, target, offset, offset, true);
    // The next particle reuses this buffer, and leftover pixels would be blended a second time.
    PF_ImageOps::Clear(buffer, rgb_color{0, 0, 0, 0});
}
