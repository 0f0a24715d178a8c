/*
 * Colours a shape by asking it for its colour at the corners of a grid and letting the rasteriser
 * fill the cells between them. The grid is drawn into the scratch image, which is then composited
 * into the context over the same area. The grid's density depends on the area's size in pixels and
 * on whether the pass is final.
 */
#include "ss_vertexgradient.h"

#include "effectgrid.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_imageops.h"
#include "pf_raster.h"
#include "xgraphics.h"

#include <algorithm>

namespace {

constexpr int kVertexColours = 3;  // the raster's fill type

// Cells across a side of w pixels: at least 50 in final passes so that small
// shapes still blend smoothly, fewer while the user works.
float Cells(float w, bool finalPass, bool coarse)
{
    // A side of 120 pixels gives 20 and is raised to 50, 1200 gives 200, and from 3000 on the
    // count stays at 500.
    if (finalPass)
        return std::min(std::max(w / 6.0f, 50.0f), 500.0f);
    // A side of 640 pixels gives 20 cells when coarse and 40 otherwise; both caps are reached at
    // 1600 pixels.
    return coarse ? std::min(w * 0.03125f, 50.0f) : std::min(w * 0.0625f, 100.0f);
}

}  // namespace

M_ShapeStyle* SS_VertexGradient::Clone() const
{
    // The copy starts from defaults, so a new field must be copied here by hand.
    SS_VertexGradient* copy = new SS_VertexGradient();
    copy->fCoarseGrid = fCoarseGrid;
    copy->fFillLeftOut = fFillLeftOut;
    return copy;
}

void SS_VertexGradient::Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds,
                                 const PF_image* scratch, ZavoDoc* doc, MeshLayer* layer, float, M_Shape* shape,
                                 bool finalPass, PF_BaseImage*)
{
    if (!g || !shapeImage || !shapeImage->HasPixels() || !scratch || !scratch->HasPixels() || !shape || !doc)
        return;
    area.Normalize();
    PF_image work;
    if (!EffectGrid::WorkView(*scratch, area, &work))
        return;
    if (layer)
        SetCurFrame(layer->CurFrame(), kMuteHonoured);
    PF_ImageOps::Clear(&work, rgb_color{0, 0, 0, 0});
    PF_Raster raster;
    raster.SetDest(scratch, nullptr);

    // Both edges belong to the area: left 10 and right 19 make 10 pixels.
    const float w = static_cast<float>(area.right - area.left + 1);
    const float h = static_cast<float>(area.bottom - area.top + 1);
    const EffectGrid grid(bounds, Cells(w, finalPass, fCoarseGrid), Cells(h, finalPass, fCoarseGrid));
    grid.Draw(
        *g, raster, kVertexColours,
        [shape, filled = shape->fHasFill && !fFillLeftOut](EffectGrid::Corner& c) {
            const rgb_color colour = shape->ColorAtPoint(c.point, filled);
            c.colour = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
        },
        nullptr);
    EffectGrid::Composite(*g, *scratch, area, finalPass ? EffectGrid::Blend::kMin : EffectGrid::Blend::kMask);
}
