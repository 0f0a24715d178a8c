// The cached picture of a layer: the layer rendered alone into an image it
// keeps, drawn later in the layer's place as one textured quad (or a 20 x 20
// grid when the layer is seen in perspective), so that a layer that is costly
// to draw costs one texture on the canvas. Also the distortion-mesh link.
#include "zavolayer.h"

#include "zavolayer_cache_p.h"

#include "grouplayer.h"
#include "pf_raster.h"
#include "pf_texturecache.h"
#include "pf_textureobject.h"
#include "saturatedframe.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorendersinglelayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kLargest = 20.0f;        // layer units: larger layers are not cached
constexpr float kMargin = 0.06666667f;   // layer units around the bounds
constexpr float kGrowth = 1.25f;         // about the centre
constexpr float kMinShorterSide = 128.0f;  // pixels
constexpr float kGridStep = 0.05f;       // 20 cells a side
constexpr float kGridEnd = 0.9999f;
constexpr unsigned char kPolyAlphaTest = 12;
constexpr unsigned char kPolyBlend = 14;

// The texture state of a software context, set for the picture and put back
// on leaving, since the context keeps it between passes.
class SoftwareTextureState {
public:
    SoftwareTextureState(XGraphics* g, const PF_image* picture)
        : fG(g), fWrap(g->fTextureWrap), fTint(g->fTint), fOwnColor(g->fTextureOwnColor),
          fMipMap(g->fTextureMipMap)
    {
        g->fTextureWrap = 0;
        g->fTint = false;
        g->fTextureOwnColor = false;
        g->fTextureMipMap = nullptr;
        g->SetTexture(picture);
    }
    ~SoftwareTextureState()
    {
        fG->SetTexture(nullptr);
        fG->fTextureWrap = fWrap;
        fG->fTint = fTint;
        fG->fTextureOwnColor = fOwnColor;
        fG->fTextureMipMap = fMipMap;
    }
    SoftwareTextureState(const SoftwareTextureState&) = delete;
    SoftwareTextureState& operator=(const SoftwareTextureState&) = delete;

private:
    XGraphics* fG;
    int32_t fWrap;
    bool fTint;
    bool fOwnColor;
    PF_MipMap* fMipMap;
};

void SetTextureFilters(const PF_TextureObject& texture)
{
    GLint minify = GL_NEAREST, magnify = GL_NEAREST;
    if (texture.fSmooth) {
        magnify = GL_LINEAR;
        const bool mipmaps = PF_TextureCache::Instance()->fMipmaps && texture.fMipmapped;
        minify = mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
}

PF_vertex Corner(float x, float y, float u, float v)
{
    PF_vertex p{};
    p.x = x;
    p.y = y;
    p.u = u;
    p.v = v;
    p.w = 1.0f;
    p.shade = p.r = p.g = p.b = p.a = 1.0f;
    return p;
}

float DepthAt(const PF_Matrix& m, float x, float y)
{
    return m.m[2] * x + m.m[6] * y + m.m[14];
}

// Corners in layer units to the float walker's normalised coordinates;
// false when one lies behind the viewer. That walker samples columns at whole
// x and rows at their middles: moved half a pixel to the left, the picture is
// sampled at the middles of the columns too, where OpenGL samples it.
bool Normalise(const XGraphics& g, PF_poly* poly)
{
    const float w = static_cast<float>(g.Width()), h = static_cast<float>(g.Height());
    const float* m = g.fMatrices[g.fMatrixIndex].m;
    for (int i = 0; i < poly->count; ++i) {
        PF_vertex& p = poly->pts[i];
        const float x = m[0] * p.x + m[4] * p.y + m[12], y = m[1] * p.x + m[5] * p.y + m[13];
        const float q = m[3] * p.x + m[7] * p.y + m[15];
        if (!(q > 0.0f))
            return false;
        p.x = (x / q - 0.5f - w * 0.5f) / (h * 0.5f);
        p.y = (h * 0.5f - y / q) / (h * 0.5f);
    }
    return true;
}

// The picture's polygons: where no mask is involved a software context
// samples the picture smoothly, as an OpenGL texture is filtered.
void FillPicturePoly(XGraphics* g, PF_poly* poly)
{
    const bool smoothSoftware = !g->OpenGLMode() && poly->type == kPolyBlend && (g->fDrawMode == 1 || g->fDrawMode == 2);
    if (!smoothSoftware) {
        (void)g->DrawPoly(poly, false);
        return;
    }
    // Its sampler puts texel i at coordinate i, OpenGL at i + 0.5; unclamped
    // coordinates keep the last texel its full width (the sampler stays inside).
    const float halfU = 0.5f / static_cast<float>(std::max(1, g->fTexture.fWidth));
    const float halfV = 0.5f / static_cast<float>(std::max(1, g->fTexture.fHeight));
    for (int i = 0; i < poly->count; ++i) {
        poly->pts[i].u -= halfU;
        poly->pts[i].v -= halfV;
    }
    const int32_t wrap = g->fTextureWrap;
    g->fTextureWrap = 2;
    if (Normalise(*g, poly))
        g->DrawPoly_f(poly, true);
    g->fTextureWrap = wrap;
}

}  // namespace

void ZavoLayer::CachedTextureRelease::operator()(PF_TextureObject* texture) const
{
    if (texture && PF_TextureCache::gTextureCache)
        PF_TextureCache::gTextureCache->ReleaseTexture(texture);
}

void ZavoLayer::ReleaseCachedTexture()
{
    fCachedTexture.reset();
}

void ZavoLayer::ReleaseGPUTextures()
{
    ReleaseCachedTexture();
}

void ZavoLayer::FreeCachedImage()
{
    ReleaseCachedTexture();
    fCachedImage.Free();
}

void ZavoLayer::CacheLayerImage(int frame, int minSize, int maxSize, bool releaseTexture)
{
    const PF_BBox bounds = Bounds(frame, true);
    const float w = bounds.fMax.x - bounds.fMin.x, h = bounds.fMax.y - bounds.fMin.y;
    // A side past the float range would size and place the picture by infinity.
    if (bounds.IsEmpty() || !std::isfinite(w) || !std::isfinite(h) || (w < kTiny && h < kTiny) ||
        (w > kLargest && h > kLargest))
        return;

    // The picture's size follows the bounds with a margin, grown about their centre.
    const float widest = std::max(w + 2.0f * kMargin, h + 2.0f * kMargin) * kGrowth;
    int pixels = maxSize;
    if (minSize < maxSize && fDoc) {
        const long matched = std::lround(static_cast<float>(fDoc->Height() / 2) * widest);
        pixels = static_cast<int>(std::clamp<long>(matched, minSize, maxSize));
    } else if (minSize < maxSize) {
        pixels = (minSize + maxSize) / 2;
    }

    if (fCachedTexture && releaseTexture)
        ReleaseCachedTexture();
    if (RenderSingleLayerToImage(this, frame, &fCachedImage, pixels, false, false, kMinShorterSide, false, 0.0f) !=
        0) {
        fCachedImage.Free();
        return;
    }
    // The area the renderer framed, so that the picture lands where the layer is.
    const PF_BBox framed = SingleLayerFramingBox(bounds);
    fCachedImageWidth = framed.fMax.x - framed.fMin.x;
    fCachedImageHeight = framed.fMax.y - framed.fMin.y;
    fCachedImageCenter = framed.Center2D();
}

void ZavoLayer::DrawMeWithCachedImage(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* mode,
                                      ZavoLayer*, ZavoDrawStatus* status, ZavoRenderOptions*)
{
    const int drawMode = mode ? *mode : 0;
    if (!g || !fCachedImage.HasPixels() || drawMode == 2 || drawMode == 8 || drawMode == 9)
        return;
    const int docFrame = doc ? doc->CurrentFrame() : 0;
    g->Push();
    ApplyCameraImmuneParentTransform(docFrame, g);
    PF_Matrix layer;
    GetLayerTransform(Saturated(static_cast<long long>(CurFrame()) - TotalTimingOffset()), &layer, doc);
    g->ApplyMatrix(layer);
    g->Translate(fCachedImageCenter.x, fCachedImageCenter.y);

    const int quality = fQualityFlags & ZavoGlobals::DrawingQuality();
    if (quality & LDQ_MASKING) {
        const bool parentMasks = fParent && fParent->GetGroupMask() == GroupLayer::GROUP_MASK_NONE;
        g->SetDrawMode(zavolayer_cache::DrawModeForMasking(parentMasks ? fParent->fMasking : fMasking, g));
    } else {
        g->SetDrawMode(1);
    }

    float alpha = fAlpha.value;
    if (alpha >= 0.999999f)
        alpha = 1.0f;
    const rgb_color savedColor = g->fColor;
    g->SetColor(255, 255, 255, static_cast<int>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)));

    const bool openGL = g->OpenGLMode();
    std::unique_ptr<SoftwareTextureState> software;
    bool textured = false;
    if (openGL) {
        PF_TextureCache* cache = PF_TextureCache::Instance();
        if (fCachedTexture && fCachedTexture->fOversized)
            ReleaseCachedTexture();
        if (!fCachedTexture)
            fCachedTexture.reset(cache->LoadTexture(&fCachedImage, true, false, false));
        if (fCachedTexture) {
            textured = true;
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, alpha == 1.0f ? GL_REPLACE : GL_MODULATE);
            glBindTexture(GL_TEXTURE_2D, fCachedTexture->fTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            SetTextureFilters(*fCachedTexture);
        }
    } else {
        ReleaseCachedTexture();
        software = std::make_unique<SoftwareTextureState>(g, &fCachedImage);
    }

    const bool smooth = (quality & LDQ_IMAGES_HQ) && (!status || *status == 0);
    const unsigned char type = smooth ? kPolyBlend : kPolyAlphaTest;
    const float W = fCachedImageWidth, H = fCachedImageHeight;
    const float left = -W / 2, top = H / 2;
    const PF_Matrix m = g->CurrentTransform();
    const float z = DepthAt(m, left, top);
    const bool flat = std::fabs(DepthAt(m, -left, top) - z) < kTiny &&
                      std::fabs(DepthAt(m, -left, -top) - z) < kTiny && std::fabs(DepthAt(m, left, -top) - z) < kTiny;
    if (flat) {
        PF_poly quad;
        quad.type = type;
        quad.count = 4;
        quad.pts[0] = Corner(left, top, 0.0f, 0.0f);
        quad.pts[1] = Corner(-left, top, 1.0f, 0.0f);
        quad.pts[2] = Corner(-left, -top, 1.0f, 1.0f);
        quad.pts[3] = Corner(left, -top, 0.0f, 1.0f);
        FillPicturePoly(g, &quad);
    } else {
        // In perspective one quad would bend the picture: small cells keep it straight.
        auto at = [&](float u, float v) { return Corner(left + u * W, top - v * H, u, v); };
        for (int row = 0; static_cast<float>(row) * kGridStep < kGridEnd; ++row) {
            const float v = static_cast<float>(row) * kGridStep;
            for (int column = 0; static_cast<float>(column) * kGridStep < kGridEnd; ++column) {
                const float u = static_cast<float>(column) * kGridStep;
                const float u1 = u + kGridStep, v1 = v + kGridStep;
                for (const PF_vertex& third : {at(u1, v), at(u, v1)}) {
                    PF_poly triangle;
                    triangle.type = type;
                    triangle.count = 3;
                    triangle.pts[0] = at(u, v);
                    triangle.pts[1] = at(u1, v1);
                    triangle.pts[2] = third;
                    FillPicturePoly(g, &triangle);
                }
            }
        }
    }

    if (textured)
        glDisable(GL_TEXTURE_2D);
    software.reset();
    g->SetColor(savedColor);
    g->SetDrawMode(1);
    g->Pop();
}

namespace zavolayer_cache {

unsigned int DrawModeForMasking(int masking, XGraphics* g)
{
    switch (masking) {
    case MM_NOTMASKED:
        return 1;
    case MM_ADD_MASK:
        return 12;
    case MM_SUB_MASK:
        return 20;
    case MM_ADD_MASK_INVIS:
        return 8;
    case MM_SUB_MASK_INVIS:
        return 16;
    case MM_CLEAR_ADD_MASK:
        g->ClearMask();
        return 12;
    case MM_CLEAR_ADD_MASK_INVIS:
        g->ClearMask();
        return 8;
    default:
        return 4;
    }
}

}  // namespace zavolayer_cache

ZavoLayer* ZavoLayer::GetDistortionMeshLayer()
{
    if (!fDoc || fDoc->fRestoringState)
        return fDistortionMeshLayer;
    if (fDistortionMeshLayer && !IsInDocument(fDistortionMeshLayer))
        fDistortionMeshLayer = nullptr;
    if (!fDistortionMeshLayer && !fDistortionLayerUUID.IsEmpty())
        fDistortionMeshLayer = fDoc->LayerByUUID(fDistortionLayerUUID.Buffer());
    if (fDistortionMeshLayer == this) {
        fDistortionLayerUUID = PF_String();
        fDistortionMeshLayer = nullptr;
    }
    return fDistortionMeshLayer;
}
