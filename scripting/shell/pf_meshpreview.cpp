#include "pf_meshpreview.h"

#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_mainthreadhandoff.h"
#include "pf_matrix.h"
#include "workersettings.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPreviewQuality = 0x5EC;
constexpr float kLargest = 1e30f;
constexpr int kDrawingViewMode = 2;  // origin at the centre of the view, y up
constexpr float kCurveTolerance = 2.0f;

bool SegmentSelected(const M_Curve* curve, int s)
{
    const M_Point* a = curve->Point(s);
    const M_Point* b = curve->Point((s + 1) % curve->CountPoints());
    return a && b && a->fSelected && b->fSelected;
}

bool DeadEnd(const M_Curve* curve, int k)
{
    const M_Point* p = curve->Point(k % curve->CountPoints());
    return p && p->fDeadEnd;
}

// Runs `draw` while the context maps world coordinates onto target pixels,
// `scale` of them to a unit, then gives it back its view (pan, zoom, rotation,
// pixel scale): the clip rectangle (in target pixels) and the outline (in view
// pixels) stay where they are however the drawing is zoomed and moved.
template <typename Draw>
void InPixels(XGraphics& g, int scale, Draw draw)
{
    const int mode = g.ViewMode(), scaling = g.ViewPixelScaling();
    const float zoom = g.ViewZoom(), rotation = g.ViewRotation();
    const PF_Vector2 offset = g.ViewOffset();
    g.SetViewMode(1);
    g.SetViewPixelScaling(scale);
    g.SetViewZoom(1);
    g.SetViewRotation(0);
    g.SetViewOffset(0, 0);
    g.BeginDraw();
    draw();
    g.EndDraw();
    g.SetViewMode(mode);
    g.SetViewPixelScaling(scaling);
    g.SetViewZoom(zoom);
    g.SetViewRotation(rotation);
    g.SetViewOffset(offset.x, offset.y);
    g.ResetTransformMatrix();
}

}  // namespace

PF_MeshPreview::PF_MeshPreview(int width, int height)
    : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fDoc(std::make_unique<ZavoDoc>()), fGraphics(std::make_unique<XGraphics>())
{
    // The user's sources are the main thread's, which changes them unlocked:
    // a preview a render worker's script makes, and no dialog shows, goes
    // without them.
    if (PF_MainThreadHandoff::IsMainThread())
        fDoc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    fGraphics->SetViewMode(kDrawingViewMode);
    SetShape(width, height);
    fDoc->SetShape(width, height);
    if (fLayerImage.Initialize(std::max(width, 1), std::max(height, 1), 32) != PF_BaseImage::kOK)
        fLayerImage.Free();
    fLayer = new MeshLayer;
    // Scripts reach the layer's mesh through Mesh(): when the preview goes
    // with its dialog, the mesh they hold must go from their hands too.
    fLayer->MarkHandedToScripts();
    fLayer->SetDoc(fDoc.get());
    fDoc->Root()->AddLayer(fLayer, false);
    fLayer->SetParent(nullptr);
    fDoc->FullDepthSort();
    fLayer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
}

PF_MeshPreview::~PF_MeshPreview() = default;

std::size_t PF_MeshPreview::BytesHeld(int width, int height)
{
    const auto side = [](int length) { return static_cast<std::size_t>(std::max(length, 1)); };
    return sizeof(PF_MeshPreview) + sizeof(ZavoDoc) + sizeof(MeshLayer) + sizeof(XGraphics) +
           side(width) * side(height) * 4;
}

M_Mesh* PF_MeshPreview::Mesh() const
{
    return fLayer->Mesh();
}

bool PF_MeshPreview::CreateShape(bool filled)
{
    M_Mesh* mesh = Mesh();
    gBadSelectedShape = 0;
    mesh->EvaluateDeadEnds(true);
    int candidates = 0;
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        for (int s = 0; s < curve->CountSegments(); ++s)
            if (SegmentSelected(curve, s) && (!filled || (!DeadEnd(curve, s) && !DeadEnd(curve, s + 1))))
                ++candidates;
    }
    if (candidates == 0 || (filled && candidates == 1)) {
        mesh->EvaluateDeadEnds(false);
        return false;
    }
    auto* shape = new M_Shape(0);
    // A render worker's script gets its job's look: the application's
    // template is the main thread's, which replaces or frees it unlocked.
    if (M_Shape* style = WorkerSettings::NewShapeTemplate())
        shape->CopyStyleProperties(style, false, false, fDoc->Path().Buffer(), nullptr);
    shape->SetCurFrame(0, false, kMuteHonoured);
    shape->fHasFill = filled;
    shape->fHasOutline = true;
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        for (int s = 0; s < curve->CountSegments(); ++s) {
            if (!SegmentSelected(curve, s))
                continue;
            // Outside a mesh the shape keeps its edges in the order added,
            // so the new one is the last: no search over the others.
            shape->AddEdge(c, s);
            shape->fEdgeFlags[shape->CountEdges() - 1] = DeadEnd(curve, s) ? 1 : 0;
        }
    }
    if (shape->CountEdges() == 0) {
        delete shape;
        mesh->EvaluateDeadEnds(false);
        return false;
    }
    for (int i = 0; i < mesh->CountShapes(); ++i)
        mesh->Shape(i)->fSelected = false;
    mesh->AddShape(shape);
    // The look of new shapes may inherit styles of the user's document, which
    // can close while the preview lives: the shape keeps their names only.
    shape->UnlinkStylesOfOtherDocuments();
    mesh->EvaluateDeadEnds(false);
    return true;
}

void PF_MeshPreview::AutoZoom()
{
    if (!fGraphics->fImage.fPixels)
        return;
    fGraphics->SetViewRotation(0);
    const M_Mesh* mesh = Mesh();
    float minX, minY, maxX, maxY;
    if (mesh->CountPoints() < 2) {
        const float aspect = static_cast<float>(fDoc->Width()) / static_cast<float>(std::max(fDoc->Height(), 1));
        minX = -aspect, maxX = aspect, minY = -1, maxY = 1;
    } else {
        PF_Matrix m;
        m.Identity();
        fLayer->GetFullTransform(fDoc->CurrentFrame(), &m, fDoc.get());
        minX = minY = kLargest;
        maxX = maxY = -kLargest;
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            PF_Vector2 p = mesh->Point(i)->fPos;
            m.Transform(p);
            // A point far out (or at infinity) still gives a finite frame.
            p.x = std::clamp(p.x, -kLargest, kLargest);
            p.y = std::clamp(p.y, -kLargest, kLargest);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    fGraphics->SetViewOffset(-(minX + maxX) / 2, -(minY + maxY) / 2);
    const float halfWidth = (maxX - minX) / 2, halfHeight = (maxY - minY) / 2;
    float zoom = 0.9f;
    if (halfWidth > 0 && halfHeight > 0) {
        const float aspect = static_cast<float>(Width()) / static_cast<float>(std::max(Height(), 1));
        zoom = std::max(0.01f, 0.9f * std::min(aspect / halfWidth, 1.0f / halfHeight));
    }
    fGraphics->SetViewZoom(zoom);
}

void PF_MeshPreview::Refresh()
{
    DrawMe();
    if (PF_Layer* layer = Layer())
        layer->Refresh(LayerFrame());
}

void PF_MeshPreview::InitBackground()
{
    PF_image* area = ViewImage();
    if (area && area->fPixels && fGraphics->AttachToImage(area) == 0)
        InPixels(*fGraphics, 1, [&] { fGraphics->SetClipRect(PF_Rect(0, 0, area->fWidth - 1, area->fHeight - 1)); });
    else
        fGraphics->AttachToImage(nullptr);  // no area, no target: never the pixels of a former one
    const int width = area && area->fPixels ? area->fWidth : Width();
    const int height = area && area->fPixels ? area->fHeight : Height();
    fLayerImage.Free();
    if (fLayerImage.Initialize(std::max(width, 1), std::max(height, 1), 32) != PF_BaseImage::kOK)
        fLayerImage.Free();
    DrawMe();
}

void PF_MeshPreview::DrawMe()
{
    if (!fGraphics->fImage.fPixels)
        return;
    fGraphics->Clear(ZavoGlobals::BackCol);
    const int saved = ZavoGlobals::QualityFlags;
    ZavoGlobals::QualityFlags = kPreviewQuality;
    fGraphics->SetBezierTolerance(kCurveTolerance);
    fGraphics->BeginDraw();
    ZavoLayerDrawMode mode = 4;
    ZavoDrawStatus status = 0;
    fLayer->DrawMe(fDoc.get(), fGraphics.get(), &fLayerImage, &mode, nullptr, &status, nullptr);
    fGraphics->EndDraw();
    ZavoGlobals::QualityFlags = saved;
    // The view's pixels: a window at backing scale 2 holds twice as many of its own.
    const float w = static_cast<float>(Width() - 1), h = static_cast<float>(Height() - 1);
    InPixels(*fGraphics, std::max(1, PixelScale()), [&] {
        fGraphics->SetColor(PF_ColorOps::WidgetOutline);
        const float lines[4][4] = {{0, 0, w, 0}, {0, h, w, h}, {0, 0, 0, h}, {w, 0, w, h}};
        for (const auto& l : lines) {
            fGraphics->MoveTo(l[0], l[1]);
            fGraphics->LineTo(l[2], l[3]);
        }
    });
}
