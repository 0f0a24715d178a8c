// The image layer on the editing canvas: the picture as textured polygons
// (one quad, nine mirrored ones when unwrapped, the warp mesh when bones or a
// perspective view bend it, or the shapes of a smart-warp layer), through
// OpenGL with the canvas's context current or into the context's image; and,
// in the overlay pass, its box, origin marker and tracking points.
#include "imagelayer.h"

#include "bonelayer.h"
#include "canvasoverlay.h"
#include "grouplayer.h"
#include "imagelayer_render_p.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_cachedimage.h"
#include "pf_moviereader.h"
#include "pf_raster.h"
#include "pf_texturecache.h"
#include "pf_textureobject.h"
#include "xgraphics.h"
#include "zavolayer_cache_p.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kNothingMode = 5;
constexpr int kOnionMode = 8;
constexpr int kOnionCurrentMode = 9;
constexpr int kCanvasMeshDivisions = 20;
constexpr unsigned char kPolyAlphaTest = 12;
constexpr unsigned char kPolyBlend = 14;
constexpr int kFadeAlpha = 192;
constexpr int kMaxQuadDivisions = 64;
constexpr float kPixelsPerCell = 24.0f;
constexpr int kNothingOutside = 2;
// A file or a script may give a picture any number of tracking points: the
// overlay marks this many of them, each drawn through eight curves, so that
// a canvas redraw stays quick.
constexpr int kMostMarkedTrackingPoints = 256;

bool IsOnion(int mode)
{
    return mode == kOnionMode || mode == kOnionCurrentMode;
}

uint8_t AlphaByte(float opacity)
{
    return static_cast<uint8_t>(RoundHalfAway(std::clamp(opacity * 255.0f, 0.0f, 255.0f)));
}

// Pass k of an unwrapped picture: its position mirrored about the crop's edges.
PF_Vector2 Mirrored(int pass, PF_Vector2 p, float lx, float rx, float ty, float by)
{
    static constexpr int kX[9] = {0, 1, 0, 2, 1, 2, 1, 0, 2};  // 0 kept, 1 about the left, 2 about the right
    static constexpr int kY[9] = {0, 1, 1, 1, 0, 0, 2, 2, 2};  // 0 kept, 1 about the top, 2 about the bottom
    if (kX[pass] != 0)
        p.x = 2.0f * (kX[pass] == 1 ? lx : rx) - p.x;
    if (kY[pass] != 0)
        p.y = 2.0f * (kY[pass] == 1 ? ty : by) - p.y;
    return p;
}

void SetVertex(PF_vertex& v, PF_Vector2 p, float u, float t)
{
    v.x = p.x;
    v.y = p.y;
    v.u = u;
    v.v = t;
    v.z = 0.0f;
    v.w = 1.0f;
}

// The drawing context rewrites the vertices it is given: each call gets a copy.
void DrawCopy(XGraphics* g, const PF_poly& record)
{
    PF_poly copy = record;
    g->DrawPoly(&copy, false);
}

// A smart-warp quad's grid: one cell per 24 screen pixels of its larger side,
// a power of two from 2 to 64.
int QuadDivisions(const PF_Matrix& screen, M_Point* const* corners)
{
    PF_BBox box;
    for (int i = 0; i < 4; ++i)
        box.AccumulatePoint(ProjectPoint(screen, corners[i]->fPos));
    const float side = std::max(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y);
    const int n = std::max(1, RoundHalfAway(side / kPixelsPerCell));
    int g = 2;
    while (g < n && g < kMaxQuadDivisions)
        g *= 2;
    return g;
}

PF_Vector2 Lerp(PF_Vector2 a, PF_Vector2 b, float t)
{
    return PF_Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// The texture of a picture as one layer shows it. The texture cache shares one
// texture per picture record, made with the flags of its first holder, and the
// image cache gives every layer showing one file the same record: a layer that
// shows it otherwise than that holder (a duplicate faded while the original is
// current, or sampled smoothly beside it) takes a texture of its own record.
PF_TextureObject* TextureShowing(PF_TextureCache& cache, const PF_CachedImage& image, bool smooth, bool movie,
                                 bool faded)
{
    if (const PF_image* shared = image.fSource) {
        PF_TextureObject* texture = cache.LoadTexture(shared, smooth, movie, faded);
        if (!texture || (texture->fGrey == faded && texture->fSmooth == smooth))
            return texture;
        cache.ReleaseTexture(texture);
    }
    return cache.LoadTexture(&image, smooth, movie, faded);
}

}  // namespace

// --- Texture ---------------------------------------------------------------------------------

void ImageLayer::ReleaseTexture()
{
    if (!fTexture)
        return;
    PF_TextureCache::Instance()->ReleaseTexture(fTexture);
    fTexture = nullptr;
}

// Only the texture: the pixels stay, and the next OpenGL drawing makes it again.
void ImageLayer::ReleaseGPUTextures()
{
    ZavoLayer::ReleaseGPUTextures();
    ReleaseTexture();
}

// Faded: the "fade unselected layers" quality is on and neither the layer nor
// an ancestor is the current layer or secondarily selected.
bool ImageLayer::IsFadedOnCanvas(ZavoDoc* doc) const
{
    if (!doc || !(ZavoGlobals::DrawingQuality() & LDQ_GRAY_UNSELECTED) || fSecondarySelection)
        return false;
    for (const ZavoLayer* layer = this; layer; layer = layer->Parent())
        if (layer == doc->SelLayer() || layer->fSecondarySelection)
            return false;
    return true;
}

// Binds the picture's texture with the filters, blending and wrapping the
// layer asks for; false when no texture could be made.
bool ImageLayer::PrepareCanvasTexture(ZavoDoc* doc, int mode, bool warped)
{
    const bool faded = IsFadedOnCanvas(doc);
    if (fTexture && (fTexture->fOversized || fTexture->fGrey != faded))
        ReleaseTexture();
    PF_TextureCache* cache = PF_TextureCache::Instance();
    if (!fTexture)
        fTexture = TextureShowing(*cache, *fImage, fSamplingMode != 0, fIsMovie, faded);
    if (!fTexture)
        return false;
    float opacity = fAlpha.value * (IsOnion(mode) ? ZavoGlobals::OnionSkinOpacity : 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, fTexture->fTexture);
    if (!fTexture->fSmooth) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    } else {
        const bool mipmaps = cache->fMipmaps && fTexture->fMipmapped;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    if (opacity < 0.999999f) {
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        opacity = 1.0f;
    }
    glColor4f(1.0f, 1.0f, 1.0f, opacity);
    GLint wrap = fUnwrapped ? GL_REPEAT : GL_CLAMP;
    if (warped) {
        const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        wrap = GL_CLAMP_TO_BORDER;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return true;
}

// --- The call --------------------------------------------------------------------------------

void ImageLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* modeArg, ZavoLayer* current,
                        ZavoDrawStatus* statusArg, ZavoRenderOptions*)
{
    const int mode = modeArg ? *modeArg : 1;
    const int status = statusArg ? *statusArg : 0;
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    if (!g || (mode == kOnionCurrentMode && current != this))
        return;
    RunLayerScript();
    LoadImage(g->fImage.fDepth > 0 ? g->fImage.fDepth : 32, doc);
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : fCurFrame, g);
    PF_Matrix transform;
    GetLayerTransform(LayerToDocFrame(fCurFrame), &transform, doc);
    g->ApplyMatrix(transform);
    g->fAxisAligned = false;

    const bool outline = mode == kOverlayMode || (IsOnion(mode) && !(ZavoGlobals::DrawingQuality() & LDQ_IMAGES));
    const bool picture = !outline && mode != kNothingMode;
    if (outline)
        DrawOutlineAndOverlay(g, mode);
    if (picture && !DrawPicture(doc, g, mode, status))
        return;  // a movie frame outside the movie: the context is already given back
    if (picture) {
        if (g->OpenGLMode())
            glDisable(GL_TEXTURE_2D);
        g->SetDrawMode(1);
    }
    g->Pop();
    g->fTint = false;
}

// --- Box, origin and tracking points ---------------------------------------------------------

void ImageLayer::DrawOutlineAndOverlay(XGraphics* g, int mode)
{
    if (!CanvasOverlay::Shows(*this))
        return;
    const bool smoothing = g->fSmoothing;
    if (IsOnion(mode)) {
        g->SetPenWidth(2);
        rgb_color c = ZavoGlobals::OnionSkinColor;
        c.a = AlphaByte(ZavoGlobals::OnionSkinOpacity);
        g->SetColor(c);
        g->SetSmoothing(true);
    } else {
        g->SetSmoothing((fQualityFlags & ZavoGlobals::DrawingQuality() & LDQ_ANTIALIASING) != 0);
        g->SetPenWidth(1);
        g->SetColor(ZavoGlobals::ElemCol);
    }
    const PF_BBox box = Bounds(fCurFrame, false);
    const float x0 = box.fMin.x, y0 = box.fMin.y, x1 = box.fMax.x, y1 = box.fMax.y;
    g->DrawLine(x0, y0, x1, y0);
    g->DrawLine(x0, y1, x1, y1);
    g->DrawLine(x0, y0, x0, y1);
    g->DrawLine(x1, y0, x1, y1);
    if (mode == kOverlayMode) {
        g->SetPenWidth(2);
        CanvasOverlay::DrawOriginMarker(g, fOrigin);
        g->SetSmoothing(true);
        DrawTrackingPoints(g);
    }
    g->SetSmoothing(smoothing);
}

void ImageLayer::DrawTrackingPoints(XGraphics* g)
{
    const float wp = static_cast<float>(fImage->fWidth), hp = static_cast<float>(fImage->fHeight);
    const bool pixels = fImage->fPixels && wp > 0.0f && hp > 0.0f;
    auto toLayer = [&](PF_Vector2 p) {
        if (!pixels)
            return p;
        return PF_Vector2((p.x - wp / 2.0f) / (wp / 2.0f) * (fWidth / 2.0f),
                          -(p.y - hp / 2.0f) / (hp / 2.0f) * (fHeight / 2.0f));
    };
    auto distance = [](PF_Vector2 a, PF_Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    bool first = true;
    int marked = 0;
    for (const auto& owned : fTrackingPoints) {
        const TrackingPoint& point = *owned;
        if (point.fStartFrame > fCurFrame || fCurFrame > point.fLastFrame)
            continue;
        if (++marked > kMostMarkedTrackingPoints)
            break;
        const PF_Vector2 at = point.fAnimPos.value;
        const PF_Vector2 c = toLayer(at);
        const float rc = distance(c, toLayer(PF_Vector2(at.x + static_cast<float>(point.fCompareRadius), at.y)));
        const float rs = distance(c, toLayer(PF_Vector2(at.x + static_cast<float>(point.fSearchRadius), at.y)));
        const rgb_color colour = point.fSelected ? ZavoGlobals::SelCol : rgb_color{0, 0, 0, 255};
        g->SetColor(255, 255, 255, 64);
        g->FillCircle(c, rc);
        g->SetColor(0, 0, 0, 64);
        g->FillCircle(c, rs);
        if (!first)
            g->SetPenWidth(1);
        g->SetColor(colour);
        g->DrawLine(c.x - rs, c.y, c.x + rs, c.y);
        g->DrawLine(c.x, c.y - rs, c.x, c.y + rs);
        g->SetPenWidth(2);
        g->SetColor(255, 255, 255, 255);
        g->FrameCircle(c, rc);
        g->FrameCircle(c, rs);
        g->SetPenWidth(1);
        g->SetColor(colour);
        g->FrameCircle(c, rc);
        g->FrameCircle(c, rs);
        first = false;
    }
}

// --- The picture -----------------------------------------------------------------------------

// False only when a movie frame outside the movie left nothing to draw; the
// matrix is popped and the draw mode set back then.
bool ImageLayer::DrawPicture(ZavoDoc* doc, XGraphics* g, int mode, int status)
{
    MeshLayer* warp = SmartWarpLayer();
    if (warp) {
        // The crop is left out while the shapes pick the pieces and kept for
        // later: the document still stores it.
        warp->AddDistortedLayer(this);
        if (doc)
            warp->SetCurFrameFromDoc(doc);
    }
    const bool warped = warp && doc && (doc->CurrentFrame() != 0 || IsBoneToolName(doc->fCurrentTool));
    const int own = fQualityFlags & ZavoGlobals::DrawingQuality();

    unsigned int drawMode = 1;
    if (own & LDQ_MASKING) {
        const bool fromParent = fParent && fParent->GetGroupMask() == GroupLayer::GROUP_MASK_NONE;
        drawMode = zavolayer_cache::DrawModeForMasking(fromParent ? fParent->fMasking : fMasking, g);
    }
    g->SetDrawMode(drawMode);
    if (!fImage->fPixels || !(own & (LDQ_IMAGES | LDQ_IMAGES_HQ)))
        return true;

    const bool cropped = fImageCropped && !warped;
    const float crop[4] = {cropped ? fCroppingBounds.fMin.x : 0.0f, cropped ? fCroppingBounds.fMin.y : 0.0f,
                           cropped ? fCroppingBounds.fMax.x : 1.0f, cropped ? fCroppingBounds.fMax.y : 1.0f};
    if (fIsMovie) {
        const int index = CurMovieFrame();
        const int count = MovieFrameCount();
        // The groups' offsets count too: the render leaves out the same frames.
        const bool timeMoved = (doc && doc->CurrentFrame() != 0) || TotalTimingOffset() != 0;
        if (count < 1 || index >= count || (index < 0 && timeMoved)) {
            g->SetDrawMode(1);
            g->Pop();
            return false;
        }
        if (index != fLoadedMovieFrame) {
            fLoadedMovieFrame = index;
            ReadMovieFrame(std::max(index, 0), true);
            fImageChanged = true;
        }
        if (fImageChanged && g->OpenGLMode() && fTexture)
            PF_TextureCache::Instance()->UpdateTexturePixels(fTexture);
        fImageChanged = false;
    }

    if (g->OpenGLMode()) {
        if (!PrepareCanvasTexture(doc, mode, warped))
            return true;
    } else {
        const float opacity = fAlpha.value * (IsOnion(mode) ? ZavoGlobals::OnionSkinOpacity : 1.0f);
        g->SetColor(255, 255, 255, AlphaByte(opacity));
        ReleaseTexture();
        g->SetTexture(fImage.get());
    }
    g->fTint = IsFadedOnCanvas(doc);
    if (g->fTint) {
        g->fTintColor = ZavoGlobals::BackCol;
        g->fTintColor.a = kFadeAlpha;
    }

    PF_poly record;
    record.type = (own & LDQ_IMAGES_HQ) && status == 0 ? kPolyBlend : kPolyAlphaTest;
    if (warped)
        DrawCanvasSmartWarp(doc, g, *warp, record);
    else if (NeedsCanvasWarpMesh(g))
        DrawCanvasWarpMesh(g, record, crop);
    else
        DrawCanvasQuad(g, record, crop);
    return true;
}

// Bones bend the picture, or the view sees it in perspective (not inside a
// particle layer, whose copies stay flat).
bool ImageLayer::NeedsCanvasWarpMesh(const XGraphics* g)
{
    const bool boneBound = fParentBone == -3 || (fParentBone == -2 && ZavoGlobals::FBXPreviewMode);
    if (boneBound && ControllingBoneLayer(true))
        return true;
    for (const GroupLayer* a = fParent; a; a = a->Parent())
        if (a->LayerType() == LT_PARTICLE)
            return false;
    const PF_Matrix current = g->CurrentTransform();
    const float* m = current.m;
    const float w = fWidth / 2.0f, h = fHeight / 2.0f;
    const PF_Vector2 corners[4] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    auto depth = [m](PF_Vector2 p) { return m[2] * p.x + m[6] * p.y + m[14]; };
    const float first = depth(corners[0]);
    for (int i = 1; i < 4; ++i)
        if (std::fabs(depth(corners[i]) - first) > 1e-6f)
            return true;
    return false;
}

void ImageLayer::DrawCanvasWarpMesh(XGraphics* g, PF_poly& record, const float* crop)
{
    auto* bones = static_cast<BoneLayer*>(ControllingBoneLayer(true));
    M_Skeleton* skeleton = bones ? &bones->fSkeleton : nullptr;
    fWarpMeshActive = true;
    // Built again on every draw: bones move, and the canvas redraws without
    // evaluating the document after the picture got another size or crop. A
    // playback's coarser grid stays while no bones bend it.
    GenerateWarpMesh(skeleton || fWarpMeshDivisions < 1 ? kCanvasMeshDivisions : fWarpMeshDivisions);
    const int n = fWarpMeshDivisions;
    const size_t needed = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
    if (n >= 1 && fWarpMeshVertices.size() >= needed) {
        // The copies of an unwrapped picture mirror its flat grid about the
        // crop's edges before the bones bend it, as the final render does.
        const int passes = fUnwrapped ? 9 : 1;
        const BoneBend bend = passes > 1 ? BeginBoneBend(fDoc, LayerToDocFrame(fCurFrame)) : BoneBend();
        const float lx = fWidth * (crop[0] - 0.5f), rx = fWidth * (crop[2] - 0.5f);
        const float ty = fHeight * (0.5f - crop[1]), by = fHeight * (0.5f - crop[3]);
        std::vector<PF_Vector2> at(needed);
        record.count = 3;
        auto put = [&](int slot, int r, int c) {
            const size_t i = static_cast<size_t>(r * (n + 1) + c);
            SetVertex(record.pts[slot], at[i], fWarpMeshVertices[i].u, fWarpMeshVertices[i].v);
        };
        for (int pass = 0; pass < passes; ++pass) {
            for (size_t i = 0; i < needed; ++i) {
                const WarpMeshVertex& v = fWarpMeshVertices[i];
                const PF_Vector2 flat =
                    Mirrored(pass, PF_Vector2(fWidth * (v.u - 0.5f), fHeight * (0.5f - v.v)), lx, rx, ty, by);
                at[i] = pass == 0 ? PF_Vector2(v.x, v.y) : bend.Apply(flat.x, flat.y);
            }
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    put(0, r, c);
                    put(1, r + 1, c + 1);
                    put(2, r, c + 1);
                    DrawCopy(g, record);
                    put(2, r + 1, c);
                    DrawCopy(g, record);
                }
        }
        if (passes > 1)
            EndBoneBend(bend);
    }
    if (skeleton)
        skeleton->EnableFlexiBoneSet(nullptr, false);
}

void ImageLayer::DrawCanvasQuad(XGraphics* g, PF_poly& record, const float* crop)
{
    fWarpMeshVertices.clear();
    fWarpMeshVertices.shrink_to_fit();
    fWarpMeshDivisions = 0;
    const float cminx = crop[0], cminy = crop[1], cmaxx = crop[2], cmaxy = crop[3];
    const float lx = fWidth * (cminx - 0.5f), rx = fWidth * (cmaxx - 0.5f);
    const float ty = fHeight * (0.5f - cminy), by = fHeight * (0.5f - cmaxy);
    const PF_Vector2 corners[4] = {{lx, ty}, {rx, ty}, {rx, by}, {lx, by}};
    const float u[4] = {cminx, cmaxx, cmaxx, cminx};
    const float v[4] = {cminy, cminy, cmaxy, cmaxy};
    record.count = 4;
    const int passes = fUnwrapped ? 9 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < 4; ++i)
            SetVertex(record.pts[i], Mirrored(pass, corners[i], lx, rx, ty, by), u[i], v[i]);
        DrawCopy(g, record);
    }
}

// The picture through the filled triangles and quads of the smart-warp layer:
// rest positions pick the texture, current positions place it.
void ImageLayer::DrawCanvasSmartWarp(ZavoDoc* doc, XGraphics* g, MeshLayer& warp, PF_poly& record)
{
    const bool moved = warp.ApplyBoneWarp(doc, false);
    M_Mesh& mesh = warp.fMesh;
    PF_Matrix toImage, vector;
    GetFullTransformUpToCommonParent(0, &toImage, doc, &warp);
    warp.GetFullTransformUpToCommonParent(0, &vector, doc, this);
    toImage.Invert();
    toImage.Multiply(vector);
    const PF_Matrix screen = g->CurrentTransform();
    const float w = SmartWarpExtent(fWidth), h = SmartWarpExtent(fHeight);
    const float minX = -fWidth / 2.0f, minY = -fHeight / 2.0f;
    auto put = [&](int slot, PF_Vector2 rest, PF_Vector2 now) {
        const PF_Vector2 texture = ProjectPoint(toImage, rest);
        SetVertex(record.pts[slot], ProjectPoint(toImage, now), (texture.x - minX) / w, 1.0f - (texture.y - minY) / h);
    };
    g->fTextureWrap = kNothingOutside;
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        M_Shape* shape = mesh.fShapes[static_cast<size_t>(s)];
        if (!shape->fHasFill)
            continue;
        if (shape->GetNumPoints() == 3) {
            record.count = 3;
            for (int i = 0; i < 3; ++i) {
                M_Point* p = mesh.Point(shape->GetPoint(i));
                put(i, p->fAnimPos.GetValue(0), p->fPos);
            }
            DrawCopy(g, record);
            continue;
        }
        if (shape->GetNumPoints() != 4 || shape->CountEdges() != 4)
            continue;
        M_Point* c[4] = {};
        shape->GetCornersForQuadWarp(c);
        if (std::find(std::begin(c), std::end(c), nullptr) != std::end(c))
            continue;
        if (!shape->fWarpCornerShared && !shape->fWarpMatrixValid)
            continue;
        const int n = QuadDivisions(screen, c);
        PF_Vector2 rest[4], now[4];
        for (int i = 0; i < 4; ++i) {
            rest[i] = c[i]->fAnimPos.GetValue(0);
            now[i] = c[i]->fPos;
        }
        auto gridPoint = [&](int i, int j, PF_Vector2* r, PF_Vector2* p) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            const float sx = static_cast<float>(j) / static_cast<float>(n);
            *r = Lerp(Lerp(rest[0], rest[1], t), Lerp(rest[3], rest[2], t), sx);
            *p = shape->fWarpCornerShared ? Lerp(Lerp(now[0], now[1], t), Lerp(now[3], now[2], t), sx)
                                          : ThroughWarpMatrix(shape->fWarpMatrix, *r);
        };
        record.count = 4;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int corner[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                for (int k = 0; k < 4; ++k) {
                    PF_Vector2 r, p;
                    gridPoint(corner[k][0], corner[k][1], &r, &p);
                    put(k, r, p);
                }
                DrawCopy(g, record);
            }
    }
    g->fTextureWrap = 0;
    if (moved)
        for (int i = 0; i < mesh.CountPoints(); ++i)
            mesh.Point(i)->fPos = mesh.Point(i)->fTempPos;
}
