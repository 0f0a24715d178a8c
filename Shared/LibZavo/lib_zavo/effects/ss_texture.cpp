/*
 * Lays a still picture from a file over a shape, loading it on the first draw and keeping it in
 * fMedia for later ones. With a layer, a grid of corners is moved by the layer's deformation,
 * projected to pixels, drawn into the cleared scratch area and blended into the context's image.
 * Without one, the picture is blitted directly. The file reference is read, written and located by
 * the base class, and locating follows reading because it needs the stored reference.
 */
#include "ss_texture.h"

#include "griddeformation.h"
#include "pf_imagecache.h"
#include "pf_imageops.h"
#include "pf_iostream.h"
#include "pf_raster.h"
#include "pf_secureaccess.h"
#include "shapeeffectpixels.h"
#include "shapestyleio.h"
#include "ss_texturefile_p.h"
#include "xgraphics.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

M_ShapeStyle* SS_Texture::Clone() const
{
    SS_Texture* copy = new SS_Texture();
    copy->CopyFileOf(*this);
    return copy;
}

bool SS_Texture::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    SaveFile(stream);
    // Load makes the same version test, so older streams neither hold nor expect the bookmark.
    // Changing one side alone would misplace everything read after it.
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark)
        ShapeStyleIo::WriteEmptyBookmark(stream);
    return true;
}

bool SS_Texture::Load(PF_IoStream* stream, const char*, const char* path, ZavoDoc* doc)
{
    if (!LoadFile(stream))
        return false;
    if (stream->fVersion >= ShapeStyleIo::kVersionBookmark && !ShapeStyleIo::SkipBookmark(stream))
        return false;
    LocateFile(path, doc);
    return true;
}

void SS_Texture::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Texture");
    SaveFile(writer, "SS_TextureFileRef");
    writer.endObject();
}

bool SS_Texture::Load(const ZavoDocReader& reader, const char*, const char* path, ZavoDoc* doc)
{
    LoadFile(reader, "SS_TextureFileRef");
    LocateFile(path, doc);
    return true;
}

namespace {

constexpr int kGridCells = 40;
constexpr float kGridStep = 0.025f;
constexpr uint8_t kPolyBlendedTexels = 14;

// (-a) modulo 1, in 0 .. 1; a whole non-negative a gives 1.
float NegatedFraction(float a)
{
    // For a = 1.2 this is -1.2 + 2 = 0.8, and for a = -0.25 it is 0.25.
    const float f = -a - std::floor(-a);
    return f == 0.0f && a >= 0.0f ? 1.0f : f;
}

}  // namespace

bool SS_Texture::LoadPicture()
{
    if (fTexturePath.IsEmpty())
        return false;
    PF_CachedImage& picture = fMedia->image;
    // A failed load leaves no pixels behind, so the next draw tries the file again.
    if (!picture.HasPixels()) {
        // Declared outside the inner block so that access to the file lasts until the picture has
        // been read.
        std::unique_ptr<PF_SecureAccess> use;
        if (fTextureAccess) {
            use = std::make_unique<PF_SecureAccess>(*fTextureAccess);
            use->AddUser();
        }
        (void)PF_ImageCache::Instance()->LoadImage(fTexturePath.Buffer(), &picture, 0, false, nullptr, true);
    }
    // The size test also protects the tiling loops in Process, which step by the picture's width
    // and height and would not end with a step of 0.
    return picture.HasPixels() && picture.fWidth > 0 && picture.fHeight > 0;
}

void SS_Texture::Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc*, float)
{
    if (!shapeImage || !shapeImage->HasPixels() || !LoadPicture())
        return;
    const PF_image& picture = fMedia->image;
    // Any fill mode other than kTile counts as stretched.
    if (fFillMode != kTile) {
        if (!scratch || !scratch->HasPixels())
            return;
        // The area's right and bottom edges are inclusive, hence the added 1: 10 to 19 is 10
        // pixels wide.
        PF_ImageOps::StretchBlit(&picture, scratch, area.left, area.top, area.right - area.left + 1,
                                 area.bottom - area.top + 1, true);
        PF_ImageOps::BlitAlpha(scratch, shapeImage, 0, 0, false);
        return;
    }
    for (int y = 0; y < shapeImage->fHeight; y += picture.fHeight)
        for (int x = 0; x < shapeImage->fWidth; x += picture.fWidth)
            PF_ImageOps::BlitAlpha(&picture, shapeImage, x, y, false);
}

void SS_Texture::Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds,
                          const PF_image* scratch, ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape, bool,
                          PF_BaseImage*)
{
    if (!layer) {
        if (!scratch || !shapeImage)
            return;
        // A copy of the image header reduced to the shape's size, so that the blit in Process
        // covers no more than the shape; the caller's scratch header stays as it was.
        PF_image cut = *scratch;
        cut.fWidth = shapeImage->fWidth;
        cut.fHeight = shapeImage->fHeight;
        Process(shapeImage, area, &cut, doc, scale);
        return;
    }
    if (!g || !scratch || !scratch->HasPixels() || scratch->fDepth != 32 || !LoadPicture())
        return;
    const PF_image& picture = fMedia->image;
    // Only the area is drawn: the context's image and the scratch image share its pixels' places.
    if (!ShapeEffectPixels::ClipArea(&area, *scratch) || !ShapeEffectPixels::ClipArea(&area, g->fImage))
        return;
    PF_image dest, target;
    if (!ShapeEffectPixels::View(*scratch, area, &dest) || !ShapeEffectPixels::View(g->fImage, area, &target))
        return;
    // Parts of the area that no cell covers must stay transparent, or old scratch contents would
    // be blended into the shape.
    PF_ImageOps::Clear(&dest, rgb_color{0, 0, 0, 0});

    const PF_Vector3 centre = bounds.Center();
    // The grid is 5% larger than the bounds, which leaves a margin of 2.5% on each side.
    const float gw = (bounds.fMax.x - bounds.fMin.x) * 1.05f;
    const float gh = (bounds.fMax.y - bounds.fMin.y) * 1.05f;
    const float x0 = centre.x - 0.5f * gw;
    const float y1 = centre.y + 0.5f * gh;
    // Tiles are anchored at the layer's origin, one copy 2 tw / (height - 128) units across.
    const float k = (static_cast<float>(g->Height()) - 128.0f) / 2.0f;
    const float tw = static_cast<float>(picture.fWidth), th = static_cast<float>(picture.fHeight);
    // Only the fraction matters because the texture wraps. With k = 500, a picture 250 wide and x0
    // = -0.6, the start is 0.8 + 0.5 = 1.3; the layer's origin lies 1.2 copies further on, at 2.5,
    // the middle of a copy.
    const float ou = NegatedFraction(-x0 * k / tw) + 0.5f;
    const float ov = NegatedFraction(y1 * k / th) + 0.5f;

    const PF_Matrix transform = g->CurrentTransform();
    const float* m = transform.m;
    const int scaling = std::max(1, static_cast<int>(g->fViewPixelScaling));
    const float halfW = dest.fWidth * 0.5f, halfH = dest.fHeight * 0.5f;
    std::vector<TextureCorner> corners(static_cast<size_t>(kGridCells + 1) * (kGridCells + 1));
    {
        // The corners move with the bones (this older effect does not bend along a curve).
        const GridDeformation deformation(layer, doc, shape, false);
        for (int j = 0; j <= kGridCells; ++j)
            for (int i = 0; i <= kGridCells; ++i) {
                const float s = i * kGridStep, t = j * kGridStep;
                PF_Vector2 p(x0 + s * gw, y1 - t * gh);
                deformation.Apply(p);
                TextureCorner& c = corners[static_cast<size_t>(j) * (kGridCells + 1) + i];
                // A corner that projects to zero or negative w, or to NaN, is skipped before the
                // division and not marked usable.
                const float w = m[3] * p.x + m[7] * p.y + m[15];
                if (!(w > 0.0f))
                    continue;
                // Projected to whole context pixels, reduced to image pixels and then made
                // relative to the area: 301 at a scaling of 2 gives 150, and with area.left = 100
                // it becomes 50.
                const int px = ShapeEffectPixels::Round((m[0] * p.x + m[4] * p.y + m[12]) / w) / scaling - area.left;
                const int py = ShapeEffectPixels::Round((m[1] * p.x + m[5] * p.y + m[13]) / w) / scaling - area.top;
                // Both axes are divided by half the height, which keeps units square, and y is
                // flipped. In a 200 x 100 target the top right corner becomes (2, 1).
                c.px = (px - halfW) / halfH;
                c.py = (halfH - py) / halfH;
                // Texels follow s and t, the place before deformation, so the picture moves with
                // the layer instead of sliding over it.
                c.u = fFillMode == kTile ? s * (gw * k / tw) + ou : s;
                c.v = fFillMode == kTile ? t * (gh * k / th) + ov : t;
                c.usable = true;
            }
    }
    PF_Raster raster;
    raster.SetDest(&dest, nullptr);
    raster.SetTexture(&picture);
    raster.fTextureWrap = fFillMode == kTile ? 1 : 0;
    DrawTextureCells(raster, corners, kGridCells, kGridCells, kPolyBlendedTexels, true);
    PF_ImageOps::BlitAlpha(&dest, &target, 0, 0, false);
}
