/*
 * Paints a borrowed image over the window background straight into the layer's pixels; after
 * changing the image, the owner calls Refresh to show it.
 */
#include "imagepreview.h"

#include "pf_colorops.h"
#include "pf_layer.h"
#include "pf_platformimage.h"
#include "previewoutline.h"

ImagePreview::ImagePreview() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) {}

ImagePreview::~ImagePreview() = default;

void ImagePreview::Refresh()
{
    DrawMe();
    if (PF_Layer* layer = Layer())
        layer->Refresh(LayerFrame());
}

void ImagePreview::InitBackground()
{
    PreviewOutline::Target(fGraphics, ViewImage());
    DrawMe();
}

void ImagePreview::DrawMe()
{
    // A Refresh that comes before the context has pixels draws nothing.
    if (!fGraphics.fImage.fPixels)
        return;
    fGraphics.SetViewPixelScaling(PixelScale());
    fGraphics.ResetTransformMatrix();
    fGraphics.BeginDraw();
    fGraphics.Clear(PF_ColorOps::WindowBackground);
    if (fImage)
        fGraphics.BlitAlpha(fImage, 0, 0, false);
    // Drawn last, so that the image cannot cover the outline.
    PreviewOutline::Draw(fGraphics, *this);
}
