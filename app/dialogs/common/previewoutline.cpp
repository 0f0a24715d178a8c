/*
 * Points a drawing context at a view's area and frames the view. Both go through PixelSpace, which
 * swaps in a one-to-one view and puts the old one back on destruction.
 */
#include "previewoutline.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_view.h"

namespace PreviewOutline {

PixelSpace::PixelSpace(PF_Graphics& g)
    : fGraphics(g), fMode(g.ViewMode()), fZoom(g.ViewZoom()), fOffsetX(g.ViewOffset().x), fOffsetY(g.ViewOffset().y)
{
    g.SetViewMode(1);
    g.SetViewZoom(1);
    g.SetViewOffset(0, 0);
    g.ResetTransformMatrix();
    g.BeginDraw();
}

PixelSpace::~PixelSpace()
{
    fGraphics.SetViewMode(fMode);
    fGraphics.SetViewZoom(fZoom);
    fGraphics.SetViewOffset(fOffsetX, fOffsetY);
    fGraphics.ResetTransformMatrix();
}

// The clip rectangle is given in world coordinates: it is set while the
// context maps them one to one onto target pixels, whatever view it keeps.
void Target(PF_Graphics& g, const PF_image* area)
{
    if (!area || !area->fPixels || g.AttachToImage(area) != 0) {
        g.fImage = PF_image();
        return;
    }
    const int scaling = g.ViewPixelScaling();
    PixelSpace pixels(g);
    // PixelSpace leaves the pixel scaling alone, so it is set to 1 here for the clip and restored
    // before the destructor resets the transform with it.
    g.SetViewPixelScaling(1);
    g.ResetTransformMatrix();
    g.SetClipRect(PF_Rect(0, 0, area->fWidth - 1, area->fHeight - 1));
    g.SetViewPixelScaling(scaling);
}

void Draw(PF_Graphics& g, const PF_View& view)
{
    PixelSpace pixels(g);
    g.SetColor(PF_ColorOps::WidgetOutline);
    // The last pixel is inside the view: a width of 100 puts the right line at x = 99.
    const float w = static_cast<float>(view.Width() - 1), h = static_cast<float>(view.Height() - 1);
    const float lines[4][4] = {{0, 0, w, 0}, {0, h, w, h}, {0, 0, 0, h}, {w, 0, w, h}};
    for (const auto& l : lines) {
        g.MoveTo(l[0], l[1]);
        g.LineTo(l[2], l[3]);
    }
}

}  // namespace PreviewOutline
