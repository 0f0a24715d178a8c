// The effects a style makes for itself: soft edges, shading, shadows and halos.
#include "m_style.h"

#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "ss_soft.h"

#include <memory>

namespace {

// The softness becomes the blur radius at frame 0. Callers release() the result into a raw pointer
// of the style, which owns it from then on.
std::unique_ptr<M_ShapeStyle> SoftEdge(float softness)
{
    auto soft = std::make_unique<SS_Soft>();
    soft->fBlurRadius.SetValue(0, softness);
    return soft;
}

}  // namespace

// The first empty fill-effect place; null when both hold an effect.
M_ShapeStyle** M_Style::FreeFillPlace()
{
    if (!fFillStyle)
        return &fFillStyle;
    // Fill effects are never replaced here: with both places taken the setters do nothing.
    // SetShading, SetShadow and SetHalo called in turn on an empty style keep the shading and the
    // shadow, and no halo is built.
    return fFillStyle2 ? nullptr : &fFillStyle2;
}

void M_Style::SetSoftEdge(float softness)
{
    if (M_ShapeStyle** place = FreeFillPlace())
        *place = SoftEdge(softness).release();
}

void M_Style::SetShading(float angle, float offset, float blur, rgb_color colour)
{
    if (M_ShapeStyle** place = FreeFillPlace())
        *place = new SS_Shaded(angle, offset, blur, colour);
}

void M_Style::SetShadow(float angle, float offset, float blur, rgb_color colour)
{
    if (M_ShapeStyle** place = FreeFillPlace())
        *place = new SS_Shadow(angle, offset, blur, colour);
}

void M_Style::SetHalo(float haloRadius, float blurRadius, rgb_color colour, bool haloOnly)
{
    if (M_ShapeStyle** place = FreeFillPlace())
        *place = new SS_Halo(haloRadius, blurRadius, colour, haloOnly);
}

void M_Style::SetStrokeSoftEdge(float softness)
{
    // The stroke has one place, so a new effect replaces the old one, which must be deleted first
    // or it would leak. Deleting null is harmless.
    delete fLineStyle;
    fLineStyle = SoftEdge(softness).release();
}

void M_Style::SetStrokeHalo(float haloRadius, float blurRadius, rgb_color colour, bool haloOnly)
{
    delete fLineStyle;
    fLineStyle = new SS_Halo(haloRadius, blurRadius, colour, haloOnly);
}
