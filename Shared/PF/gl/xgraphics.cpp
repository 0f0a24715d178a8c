/*
 * Keeps the state that a drawing pass needs beyond its base class: half the target's size, a 3D
 * rasteriser, the current texture and its row table, and measures of the current transform.
 * AttachToImage must succeed before polygons are filled, since the fillers turn normalised
 * vertices into pixels with the half sizes recorded there. The rasteriser is created on demand and
 * bound again at each BeginDraw and each request, so it follows the image and the drawing mode in
 * use.
 */
#include "xgraphics.h"

#include "pf_raster3d.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

XGraphics::XGraphics()
{
    fRandom.Seed(static_cast<unsigned int>(std::clock()));
}

XGraphics::~XGraphics() = default;

int XGraphics::AttachToImage(const PF_image* image)
{
    const int result = PF_Graphics_OpenGL_Fixed::AttachToImage(image);
    if (result == 0) {
        fHalfWidth = static_cast<float>(image->fWidth) * 0.5f;
        fHalfHeight = static_cast<float>(image->fHeight) * 0.5f;
    }
    return result;
}

// Rebinds the rasteriser to the target; for image targets it starts from the
// farthest depth.
void XGraphics::BindDepthRaster()
{
    fDepthRaster->fSoftwareTarget = !fUseOpenGL;
    fDepthRaster->SetDest(&fImage, nullptr);
}

void XGraphics::BeginDraw()
{
    PF_Graphics_OpenGL_Fixed::BeginDraw();
    if (!fDepthRaster)
        return;
    BindDepthRaster();
    if (!fUseOpenGL)
        fDepthRaster->ClearDepth();
}

PF_Raster3D* XGraphics::Raster3D()
{
    if (fDepthRaster) {
        BindDepthRaster();
        return fDepthRaster.get();
    }
    fDepthRaster = std::make_unique<PF_Raster3D>();
    BindDepthRaster();
    if (!fUseOpenGL)
        fDepthRaster->ClearDepth();
    return fDepthRaster.get();
}

void XGraphics::DrawAsBandOf(const XGraphics& whole, int top, int bottom)
{
    // Set before BeginDraw, which reads it to choose between the software and OpenGL paths; the
    // settings of the other context are copied last, so no reset can undo them.
    fUseOpenGL = false;
    AttachToImage(&whole.fImage);
    ResetState();
    BeginDraw();
    SetColor(whole.fColor);
    fPenWidth = whole.fPenWidth;
    fSmoothing = whole.fSmoothing;
    fDrawMode = whole.fDrawMode;
    fBezierTolerance = whole.fBezierTolerance;
    fMaxBezierSegments = whole.fMaxBezierSegments;
    fNoisy = whole.fNoisy;
    fNoiseAmp = whole.fNoiseAmp;
    fNoiseScale = whole.fNoiseScale;
    fNoiseSeed = whole.fNoiseSeed;
    fNonZeroFill = whole.fNonZeroFill;
    fSegmentsAllowed = whole.fSegmentsAllowed;
    fAxisAligned = whole.fAxisAligned;
    fViewMode = whole.fViewMode;
    fViewOffset = whole.fViewOffset;
    fViewZoom = whole.fViewZoom;
    fViewPixelScaling = whole.fViewPixelScaling;
    fTargetPixelScaling = whole.fTargetPixelScaling;
    fViewRotation = whole.fViewRotation;
    fMatrixIndex = whole.fMatrixIndex;
    fMatrices = whole.fMatrices;
    fCenter = whole.fCenter;
    fFont = whole.fFont;
    fClipRect = whole.fClipRect;
    fClipImage = whole.fClipImage;
    // The band is the overlap with the other context's own: 10..50 there, asked for 0..30, gives
    // 10..30.
    fBandTop = std::max(whole.fBandTop, top);
    fBandBottom = std::min(whole.fBandBottom, bottom);
}

void XGraphics::SetTexture(const PF_image* texture)
{
    bool reuseRows = false;
    if (texture) {
        if (fTexture.fPixels && fTexture.fPixels == texture->fPixels && fTexture.fWidth == texture->fWidth &&
            fTexture.fHeight == texture->fHeight)
            return;
        // Decided before the next line overwrites fTexture, because the old height tells how many
        // entries the table is sure to have.
        reuseRows = fTexture.fPixels && fTextureRows && fTexture.fHeight >= texture->fHeight;
        fTexture = *texture;
    } else {
        fTexture.fPixels = nullptr;
    }
    if (!reuseRows)
        fTextureRows.reset();
    if (!fTexture.fPixels || fTexture.fHeight < 1)
        return;
    if (!fTextureRows)
        fTextureRows = std::make_unique<uint8_t*[]>(static_cast<size_t>(fTexture.fHeight));
    // The offset is computed in 64 bits, so row times row length cannot overflow an int on large
    // textures.
    for (int32_t i = 0; i < fTexture.fHeight; ++i)
        fTextureRows[static_cast<size_t>(i)] = fTexture.fPixels + static_cast<int64_t>(i) * fTexture.fRowBytes;
}

PF_Matrix XGraphics::Current3DTransform(bool withView) const
{
    const float width = static_cast<float>(fImage.fWidth), height = static_cast<float>(fImage.fHeight);
    PF_Matrix m;
    m.Translate(width * 0.5f, height * 0.5f, 0.0f);
    m.Scale(height * 0.5f, -height * 0.5f, 1.0f);
    if (withView) {
        m.Scale(fViewZoom, fViewZoom, 1.0f);
        m.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
    }
    // Until here m maps normalised coordinates to pixels: in a 200 x 100 target, (1, 1) lands on
    // (150, 0). Inverted, it takes away that mapping from the current transform.
    m.Invert();
    m.Multiply(fMatrices[fMatrixIndex]);
    return m;
}

bool XGraphics::DoesTransformHaveFlip() const
{
    const float* m = fMatrices[fMatrixIndex].m;
    auto map = [m](float x, float y) {
        float px = m[0] * x + m[4] * y + m[12];
        float py = m[1] * x + m[5] * y + m[13];
        const float w = m[3] * x + m[7] * y + m[15];
        // Near w = 0 the division would blow up, so the point is pushed outwards by a fixed factor
        // and stays finite.
        if (std::fabs(w) < 1e-6f) {
            px *= 10.0f;
            py *= 10.0f;
        } else {
            px /= w;
            py /= w;
        }
        return PF_Vector2(px, py);
    };
    const PF_Vector2 o = map(0.0f, 0.0f), x = map(1.0f, 0.0f), y = map(0.0f, 1.0f);
    const PF_Vector2 ox = x - o, oy = y - o;
    // The sign of the cross product gives the turn from the x to the y axis in pixels, where y
    // runs down. Axes (1, 0) and (0, -1) give -1, not mirrored; (1, 0) and (0, 1) give 1,
    // mirrored. A collapsed transform gives 0 and counts as mirrored.
    return ox.x * oy.y - ox.y * oy.x >= 0.0f;
}
