// The 3D layer on the canvas: draw modes, quality flags, thinning of large
// meshes, face picking, and the OpenGL path for polygons, strokes and edges.
// OpenGL drawing needs the canvas's context current (with a depth buffer);
// it uses the same depth convention as the software rasteriser: larger z is
// nearer, and z beyond -1..1 after the division by w is clipped.
#include "mesh3dlayer.h"

#include "mesh3dlayer_pipeline_p.h"
#include "canvasoverlay.h"
#include "pf_raster3d.h"
#include "pf_texturecache.h"
#include "pf_textureobject.h"
#include "grouplayer.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

float Toon(float shade)
{
    return shade < 0.5f ? 0.5f : (shade < 0.75f ? 0.75f : 1.0f);
}

// The list index mod 10 from which faces and edges are skipped: 10 keeps all.
int ThinningFrom(int status, int faces, int most)
{
    if (status == 0 || faces <= most)
        return 10;
    const int keep = static_cast<int>(std::lround(static_cast<double>(most) * 10.0 / faces));
    return std::clamp(keep, 1, 9);
}

// The drawing context's draw mode for a layer's masking mode.
unsigned int MaskDrawMode(int masking, bool* clearFirst)
{
    *clearFirst = masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS;
    switch (masking) {
    case MM_NOTMASKED: return 1;
    case MM_ADD_MASK:
    case MM_CLEAR_ADD_MASK: return 12;
    case MM_SUB_MASK: return 20;
    case MM_ADD_MASK_INVIS:
    case MM_CLEAR_ADD_MASK_INVIS: return 8;
    case MM_SUB_MASK_INVIS: return 16;
    default: return 4;
    }
}

}  // namespace

// Draw mode 2: the mesh points, and the origin marker where the overlay shows
// (the layer being edited, or a child of it while neither fills nor strokes show).
void Mesh3DLayer::DrawOverlay(const Pipeline& p, XGraphics* g, int quality)
{
    const bool smoothing = g->fSmoothing;
    if (quality & LDQ_WIREFRAME) {
        g->SetColor(ZavoGlobals::ElemCol);
        for (const PF_Vector3& point : fMesh.fPoints) {
            const PF_Vector3 q = p.bones.Apply(point);
            g->DrawMarker(q.x, q.y, q.z);
        }
    }
    if (CanvasOverlay::Shows(*this))
        CanvasOverlay::DrawOriginMarker(g, fOrigin);
    g->SetSmoothing(smoothing);
}

void Mesh3DLayer::BindFaceTexture(Pipeline& p)
{
    if (!p.g || !p.g->OpenGLMode())
        return;
    M_Material3D* m = const_cast<M_Material3D*>(p.material);
    if (!p.textured || !m) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    if (!m->textureObject)
        m->textureObject = PF_TextureCache::Instance()->LoadTexture(&m->textureImage, true, m->textureIsMovie, false);
    // Without a texture its faces keep their textured mode and show white: the
    // empty texture 0 is incomplete, which leaves OpenGL's texturing off.
    if (!m->textureObject || !m->textureObject->fTexture) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, m->textureObject->fTexture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const bool mip = m->textureObject->fSmooth && m->textureObject->fMipmapped;
    const GLint filter = m->textureObject->fSmooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Mesh3DLayer::DrawPolyGPU(XGraphics* g, PF_Raster3D* raster, PF_poly* poly)
{
    const float width = static_cast<float>(g->Width()), height = static_cast<float>(g->Height());
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < poly->count; ++i) {
        PF_vertex& v = poly->pts[i];
        if (!(v.w >= 0.0f))
            return;  // a corner behind the eye: no clipping on this path
        const float iw = 1.0f / v.w;
        v.x *= iw, v.y *= iw, v.z *= iw;
        v.w = iw;
        // Nor has a corner that is not a number or lies infinitely far a place on the screen.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return;
    }
    if (poly->count >= 3 && f3DOptions.fBackfaceRemoval) {
        const PF_vertex* c = poly->pts;
        const float cross = (c[0].x - c[1].x) * (c[2].y - c[1].y) - (c[2].x - c[1].x) * (c[0].y - c[1].y);
        if (fMesh.fClockwise ? !(cross > 0.0f) : !(cross < 0.0f))
            return;
    }
    for (int i = 0; i < poly->count; ++i) {
        PF_vertex& v = poly->pts[i];
        v.x = v.x * height / 2.0f + width / 2.0f;
        v.y = height / 2.0f - v.y * height / 2.0f;
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    if (minY >= height || maxY < 0.0f || maxX < 0.0f || minX >= width)
        return;
    const float r = raster->fColor.r / 255.0f, gr = raster->fColor.g / 255.0f, b = raster->fColor.b / 255.0f;
    if (poly->count == 2) {
        glDisable(GL_TEXTURE_2D);
        glLineWidth(static_cast<float>(PF_GL_PixelScaling * raster->fLineWidth));
        glBegin(GL_LINES);
        glColor3f(r, gr, b);
        for (int i = 0; i < 2; ++i)
            glVertex3f(poly->pts[i].x, poly->pts[i].y, poly->pts[i].z);
        glEnd();
        glLineWidth(static_cast<float>(PF_GL_PixelScaling));
        return;
    }
    const int mode = poly->type;
    const bool textured = mode == 7 || mode == 8 || mode == 9 || mode == 15;
    if (textured)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    glBegin(GL_POLYGON);
    for (int i = 0; i < poly->count; ++i) {
        const PF_vertex& v = poly->pts[i];
        switch (mode) {
        case 0: glColor3f(r, gr, b); break;
        case 4: glColor3f(r * Toon(v.shade), gr * Toon(v.shade), b * Toon(v.shade)); break;
        case 7: glColor3f(v.shade, v.shade, v.shade); break;
        case 8: glColor3f(Toon(v.shade), Toon(v.shade), Toon(v.shade)); break;
        case 9:
        case 15: glColor3f(1.0f, 1.0f, 1.0f); break;
        default: glColor3f(r * v.shade, gr * v.shade, b * v.shade); break;
        }
        if (textured)
            glTexCoord2f(v.u, v.v);
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
}

// Picking: after each face, a changed depth under the pick rectangle makes
// that face the picked one. With depth testing the last such face is the
// front-most there. In software the rectangle's depths are then all set to
// the new value, so that any later change shows.
void Mesh3DLayer::PickSoftware(Pipeline& p, XGraphics* g, int face)
{
    const int32_t* r = g->fPickRect3D;
    const int top = std::max(0, r[2]), bottom = std::min(r[3], p.raster->fDepthHeight - 1);
    const int left = std::max(0, r[0]), right = std::min(r[1], p.raster->fDepthWidth - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const float depth = static_cast<float>(p.raster->fDepthRows[static_cast<size_t>(y)][x]);
            if (depth == g->fPickDepth3D)
                continue;
            g->fPickDepth3D = depth;
            for (int fy = top; fy <= bottom; ++fy)
                std::fill(p.raster->fDepthRows[static_cast<size_t>(fy)] + left,
                          p.raster->fDepthRows[static_cast<size_t>(fy)] + right + 1, static_cast<int32_t>(depth));
            fPickedFace = face;
            return;
        }
}

// The OpenGL depths under the pick rectangle (window depth, smaller is nearer),
// row by row from the bottom; empty when the rectangle lies outside the view.
void Mesh3DLayer::ReadPickDepths(XGraphics* g, std::vector<float>* depths)
{
    const int32_t* r = g->fPickRect3D;
    const int w = g->Width(), h = g->Height(), s = std::max(1, static_cast<int>(PF_GL_PixelScaling));
    const int left = std::max(0, r[0]), right = std::min(r[1], w - 1);
    const int top = std::max(0, r[2]), bottom = std::min(r[3], h - 1);
    depths->clear();
    if (left > right || top > bottom)
        return;
    const int columns = (right - left + 1) * s, rows = (bottom - top + 1) * s;
    depths->resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(left * s, (h - 1 - bottom) * s, columns, rows, GL_DEPTH_COMPONENT, GL_FLOAT, depths->data());
    if (glGetError() != GL_NO_ERROR)
        depths->clear();  // a framebuffer whose depth cannot be read picks nothing
}

// OpenGL keeps its depths to itself: they are read back after every face that
// can reach the pick rectangle and compared with the last reading.
void Mesh3DLayer::PickOpenGL(Pipeline& p, XGraphics* g, int face)
{
    if (p.pickDepths.empty())
        return;
    const M_Face3D& f = fMesh.fFaces[static_cast<size_t>(face)];
    const float w = static_cast<float>(g->Width()), h = static_cast<float>(g->Height());
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int k = 0; k < f.numP; ++k) {
        const TransformedPoint& t = fTransformedPoints[static_cast<size_t>(f.Point(k))];
        if (!(t.w > 0.0f))
            return;  // not drawn on this path
        const float x = t.x / t.w * h / 2.0f + w / 2.0f, y = h / 2.0f - t.y / t.w * h / 2.0f;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int32_t* r = g->fPickRect3D;
    if (maxX < static_cast<float>(r[0]) || minX > static_cast<float>(r[1] + 1) || maxY < static_cast<float>(r[2]) ||
        minY > static_cast<float>(r[3] + 1))
        return;
    std::vector<float> now;
    ReadPickDepths(g, &now);
    if (now.size() != p.pickDepths.size())
        return;
    const auto changed = std::mismatch(now.begin(), now.end(), p.pickDepths.begin()).first;
    if (changed == now.end())
        return;
    g->fPickDepth3D = *changed;
    fPickedFace = face;
    p.pickDepths.swap(now);
}

void Mesh3DLayer::DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* mode, ZavoLayer* activeLayer,
                         ZavoDrawStatus* drawStatus, ZavoRenderOptions*)
{
    const int drawMode = mode ? *mode : 0;
    const int status = drawStatus ? *drawStatus : 0;
    if (doc)
        SetCurFrameFromDoc(doc);
    fPickedFace = -1;
    if (!g || (activeLayer != this && drawMode == kDrawInactive))
        return;
    const bool gpu = g->OpenGLMode();
    const int quality = fQualityFlags & ZavoGlobals::DrawingQuality();
    Pipeline p;
    p.g = g;
    p.raster = g->Raster3D();
    p.threshold = 0.3f;
    p.imagesAllowed = (quality & (LDQ_IMAGES | LDQ_IMAGES_HQ)) != 0;
    if (!p.raster)
        return;
    const int skipFrom = ThinningFrom(status, fMesh.CountFaces(), fMaxDrawFaces);
    PreparePipeline(p, doc, g->fImage.fDepth > 0 ? g->fImage.fDepth : 32);
    g->Push();
    if (!fOwner)
        g->ApplyMatrix(p.layer);
    g->fAxisAligned = false;
    const float docHeight = doc ? static_cast<float>(doc->Height()) : static_cast<float>(g->Height());
    p.docHeight = docHeight;
    const float lineFactor = fScaleCompensation ? g->CurrentScale(false, PF_Vector2(0.0f, 0.0f)) * fScaleNormalization
                                                : g->ViewZoom();
    p.lineScale = static_cast<float>(g->Height()) / docHeight * lineFactor;
    const bool drawsMesh = drawMode != kDrawOverlay && drawMode != kDrawNothing && drawMode != kDrawHidden &&
                           drawMode != kDrawInactive;
    if (drawMode == kDrawOverlay)
        DrawOverlay(p, g, quality);
    if (drawMode == kDrawHidden || drawMode == kDrawInactive)
        g->SetSmoothing(g->fSmoothing);  // hands the context's own setting to its backend again
    if (drawsMesh) {
        unsigned int mode = 1;
        if (quality & LDQ_MASKING) {
            bool clearFirst = false;
            mode = fParent && fParent->GetGroupMask() != 0 ? MaskDrawMode(fMasking, &clearFirst) : 4;
            if (clearFirst)
                g->ClearMask();
        }
        g->SetDrawMode(mode);
        if (gpu) {
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            // Pixels with y down; z as it is, nearer being larger, so OpenGL's
            // depth of -z keeps the software rasteriser's order.
            glOrtho(0.0, g->Width(), g->Height(), 0.0, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
        }
        if (f3DOptions.fResetZ) {
            if (gpu)
                glClear(GL_DEPTH_BUFFER_BIT);
            else
                p.raster->ClearDepth();
        }
        p.raster->fTextureWrap = 1;
        if ((quality & (LDQ_FILLS | LDQ_OUTLINES)) != 0) {
            p.view = ViewMatrix(g->Current3DTransform(false));
            TransformPoints(p);
            p.raster->SetColor(fMesh.DefaultColor().r, fMesh.DefaultColor().g, fMesh.DefaultColor().b);
            p.raster->fColor = fMesh.DefaultColor();
            p.raster->fLineWidth = 1;
            if (drawMode == kDrawPick && g->fPickPoint3D.x >= 0 && g->fPickPoint3D.y >= 0) {
                if (gpu) {
                    ReadPickDepths(g, &p.pickDepths);
                    p.pick = [this, &p, g](int face) { PickOpenGL(p, g, face); };
                } else {
                    p.pick = [this, &p, g](int face) { PickSoftware(p, g, face); };
                }
            }
            if (quality & LDQ_FILLS)
                DrawFaces(p, g, skipFrom, drawMode != kDrawPick && status == 0);
            if (quality & LDQ_OUTLINES)
                DrawEdges(p, g, skipFrom);
        }
        if (gpu) {
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
        g->SetDrawMode(1);
    }
    EndBoneDeformation(&p.bones);
    g->Pop();
    fMesh.fClockwise = p.savedClockwise;
    if (gpu) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
    }
}
