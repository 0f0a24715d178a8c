// Reading back what the canvas view drew: the OpenGL surface or the drawing
// target, cropped to the camera frame when all of it is in view, made opaque.
#include "zavoview.h"

#include "pf_deletionwatch.h"
#include "pf_imageops.h"
#include "pf_matrix.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBlankSize = 32;

// A world point of the frame through the drawing context's base transform to
// view pixels; false behind the eye, and false far outside any view, where
// the pixel would not fit an int (a view zoomed in closely on a wide frame).
bool FramePixel(const PF_Matrix& m, float x, float y, int scale, PF_Point* out)
{
    constexpr float kFarOutside = 1e9f;
    const float* q = m.m;
    const float w = q[3] * x + q[7] * y + q[15];
    if (!(w > 0.0f))
        return false;
    const float px = (q[0] * x + q[4] * y + q[12]) / w, py = (q[1] * x + q[5] * y + q[13]) / w;
    if (!(std::fabs(px) < kFarOutside && std::fabs(py) < kFarOutside))
        return false;
    out->x = static_cast<int>(std::lround(px)) / scale;
    out->y = static_cast<int>(std::lround(py)) / scale;
    return true;
}

// The part of `image` inside `r` (edges inclusive, within the image).
bool CopyRect(PF_BaseImage& image, PF_Rect r)
{
    PF_image part = image;
    part.fPixels = image.fPixels + static_cast<ptrdiff_t>(r.top) * image.fRowBytes +
                   static_cast<ptrdiff_t>(r.left) * image.fBytesPerPixel;
    part.fWidth = r.right - r.left + 1;
    part.fHeight = r.bottom - r.top + 1;
    PF_BaseImage copy;
    if (copy.Initialize(part.fWidth, part.fHeight, 32) != PF_BaseImage::kOK)
        return false;
    PF_ImageOps::Blit(&part, &copy, 0, 0);
    if (image.Initialize(part.fWidth, part.fHeight, 32) != PF_BaseImage::kOK)
        return false;
    PF_ImageOps::Blit(&copy, &image, 0, 0);
    return true;
}

void MakeOpaque(PF_BaseImage& image)
{
    if (image.fBytesPerPixel != 4 || !image.fPixels)
        return;
    for (int y = 0; y < image.fHeight; ++y) {
        uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes;
        for (int x = 0; x < image.fWidth; ++x)
            p[4 * x] = 255;
    }
}

}  // namespace

void ZavoView::CapturePixels(PF_BaseImage& image, bool)
{
    // The tool's script runs in the waiting pass, and in the pass the native
    // view draws to be read back, and may rebuild the canvas (a new document
    // made): this view is then gone and gives no picture.
    const PF_DeletionWatch self(this);
    DrawPendingPass();
    if (self.Gone()) {
        image.Free();
        return;
    }
    bool read = false;
    if (fGPUMode) {
        MakeCurrentContext();
        if (NativeView() && IsContextCurrent()) {
            fCaptureImage.Free();
            read = GrabFramebuffer(image, Width(), Height());
            if (self.Gone()) {
                image.Free();
                return;
            }
        }
    }
    if (!read) {
        fCaptureImage.Free();
        const PF_image* target = fLastTarget == Target::kOffscreen ? &fOffscreenImage : &fGraphics->fImage;
        const int width = std::max(1, Width()), height = std::max(1, Height());
        if (fPassDrawn && target->fPixels && image.Initialize(width, height, 32) == PF_BaseImage::kOK) {
            // A target of device pixels comes back in view pixels.
            if (target->fWidth == width && target->fHeight == height)
                PF_ImageOps::Blit(target, &image, 0, 0);
            else
                PF_ImageOps::StretchBlit(target, &image, 0, 0, width, height, true);
        } else if (image.Initialize(kBlankSize, kBlankSize, 32) == PF_BaseImage::kOK) {
            // An image of that size keeps its pixels through Initialize.
            PF_ImageOps::Clear(&image, rgb_color{0, 0, 0, 0});
        } else {
            return;
        }
    }
    if (fPassDrawn && fDoc && !InOutsideView() && image.fPixels) {
        const float aspect = fDoc->AspectRatio();
        const bool software = !fGraphics->OpenGLMode();
        if (software)
            fGraphics->BeginDraw();
        const PF_Matrix m = fGraphics->CurrentTransform();
        const int scale = std::max(1, fGraphics->ViewPixelScaling());
        PF_Point a, b;
        if (FramePixel(m, -aspect, 1.0f, scale, &a) && FramePixel(m, aspect, -1.0f, scale, &b)) {
            const PF_Rect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
            if (r.left >= 0 && r.top >= 0 && r.right < image.fWidth && r.bottom < image.fHeight)
                CopyRect(image, r);
        }
    }
    MakeOpaque(image);
}
