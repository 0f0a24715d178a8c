/*
 * Renders a sample stroke with the dialog's current brush and stamping settings and shows it in
 * the view. Each repaint reads the settings from the dialog, draws into an offscreen image at the
 * screen's pixel scale, then fits that image to the view. The stroke is two Bezier curves that
 * meet in the middle, swelling from nothing to full width and tapering off again.
 */
#include "brushpreview.h"

#include "brushdlog.h"
#include "m_brush.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_vector2.h"
#include "xgraphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Holds a brush's images still while the stroke reads them.
class BrushImagesLock {
public:
    // A null brush is allowed and locks nothing. The destructor unlocks, so early returns also
    // release the brush.
    explicit BrushImagesLock(M_Brush* brush) : fBrush(brush)
    {
        if (fBrush)
            fBrush->fLock.Lock();
    }
    ~BrushImagesLock()
    {
        if (fBrush)
            fBrush->fLock.Unlock();
    }
    // A copy would unlock the same brush a second time.
    BrushImagesLock(const BrushImagesLock&) = delete;
    BrushImagesLock& operator=(const BrushImagesLock&) = delete;

private:
    M_Brush* fBrush;
};

// A white-on-black stroke becomes black on white; alpha stays. 255 - c is c
// with every bit flipped, so a pixel's three colour bytes (a, r, g, b in
// memory) flip together in one word.
void InvertColours(PF_BaseImage& image)
{
    // Opaque black reads as 0x000000FF and becomes 0xFFFFFFFF, opaque white.
    constexpr uint32_t kColourBits = 0xFFFFFF00u;  // little-endian: alpha is the low byte
    for (int y = 0; y < image.fHeight; ++y) {
        // Rows are stepped by the image's own row size, which need not be four times its width.
        uint8_t* row = image.fPixels + static_cast<size_t>(y) * image.fRowBytes;
        for (int x = 0; x < image.fWidth; ++x) {
            uint32_t word;
            std::memcpy(&word, row + 4 * x, 4);
            word ^= kColourBits;
            std::memcpy(row + 4 * x, &word, 4);
        }
    }
}

}  // namespace

BrushPreview::BrushPreview(BrushDlog* dialog)
    : PF_View(FOLLOW_LEFT | FOLLOW_TOP),
      fSeed(static_cast<int>(random())),
      fDialog(dialog),
      fGraphics(std::make_unique<XGraphics>())
{
}

BrushPreview::~BrushPreview() = default;

void BrushPreview::DrawSample(XGraphics& g, PF_BaseImage& image, M_Brush* brush, const Settings& settings,
                              int scale)
{
    // The colour inversion below steps four bytes per pixel, so other depths are turned away here.
    if (!image.fPixels || image.fDepth != 32)
        return;
    const float w = static_cast<float>(image.fWidth), h = static_cast<float>(image.fHeight);
    // The colour flag is known once the picture is loaded.
    if (brush)
        brush->UpdateImages();
    const bool ownColours = brush && brush->fIsColor;
    const PF_BaseImage* texture = brush ? (ownColours ? &brush->fImage : brush->MaskImage()) : nullptr;
    BrushImagesLock lock(brush);
    if (g.AttachToImage(&image) != 0)
        return;
    g.SetViewMode(1);
    g.BeginDraw();
    // A brush with its own colours is drawn straight onto white; a mask brush or plain stroke is
    // drawn white on black and inverted at the end.
    g.Clear(ownColours ? PF_ColorOps::White : PF_ColorOps::Black);
    const float stroke = 24.0f * static_cast<float>(scale);
    const float a = w / h;
    // Maps x from -a..a and y from -1..1 to the whole image. At 200 by 100 pixels a is 2, so (-a /
    // 2, -1) lands on (50, 0) and (0, 0) on (100, 50).
    auto at = [&](float x, float y) { return PF_Vector2((x / a + 1.0f) * 0.5f * w, (y + 1.0f) * 0.5f * h); };
    PF_Vector2 first[4] = {at(-a, 1), at(-a, -1), at(-a / 2, -1), at(0, 0)};
    // Starts where the first curve ends, and the control points on either side lie in line with
    // that point, so the join has no kink.
    PF_Vector2 second[4] = {at(0, 0), at(a / 2, 1), at(a, 1), at(a, -1)};
    g.SetColor(PF_ColorOps::White);
    g.SetSmoothing(true);
    if (brush) {
        g.SetTexture(texture);
        g.fTextureMipMap = ownColours ? brush->OriginalMipMap() : brush->MipMap();
        g.fTextureOwnColor = ownColours;
        g.BrushBezier(first, 0.0f, stroke, settings.align, settings.jitter, settings.angleDrift, settings.spacing,
                      settings.randomOrder, 0.0f, 0.5f, 0.0f, 1.0f);
        g.BrushBezier(second, stroke, 0.0f, settings.align, settings.jitter, settings.angleDrift, settings.spacing,
                      settings.randomOrder, 0.5f, 1.0f, 0.0f, 1.0f);
        // The graphics object is kept for later samples, so it must not hold on to pointers into
        // this brush.
        g.SetTexture(nullptr);
        g.fTextureMipMap = nullptr;
    } else {
        g.DrawBezierThick(first, 0.0f, stroke, 0.0f, 1.0f);
        g.DrawBezierThick(second, stroke, 0.0f, 0.0f, 1.0f);
    }
    g.EndDraw();
    if (!ownColours)
        InvertColours(image);
}

void BrushPreview::InitBackground()
{
    PF_Graphics* view = ViewGraphics();
    if (!view)
        return;
    const int scale = std::max(1, PixelScale());
    // The image is kept between repaints and made anew only when the size or scale changes: a 200
    // by 60 view at scale 2 needs 400 by 120 pixels.
    if (fImage.fWidth != Width() * scale || fImage.fHeight != Height() * scale || !fImage.fPixels)
        (void)fImage.Initialize(Width() * scale, Height() * scale, 32);
    Settings settings;
    M_Brush* brush = fDialog->Brush();
    fDialog->ReadStampSettings(&settings.align, &settings.jitter, &settings.angleDrift, &settings.spacing);
    settings.randomOrder = fDialog->RandomOrder();
    DrawSample(*fGraphics, fImage, brush, settings, scale);
    view->StretchBlit(&fImage, 0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height()), true);
    view->SetColor(PF_ColorOps::WidgetOutline);
    // The outline runs along the last column and row inside the view, hence the - 1.
    const float r = static_cast<float>(Width() - 1), b = static_cast<float>(Height() - 1);
    view->DrawLine(0, 0, r, 0);
    view->DrawLine(0, b, r, b);
    view->DrawLine(0, 0, 0, b);
    view->DrawLine(r, 0, r, b);
}
