// The shape a tool's selection would make, drawn over the canvas.
#include "zavoview.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_graphics.h"
#include "xgraphics.h"
#include "zavoglobals.h"

namespace {

constexpr unsigned int kHatchMode = 2;

// Segment s of the curve with both end points selected; for the fill also
// neither a dead end.
bool IsSelectedSegment(const M_Curve* curve, int s, bool forFill)
{
    const M_Point* a = curve->Point(s);
    const M_Point* b = curve->Point((s + 1) % curve->CountPoints());
    if (!a || !b || !a->fSelected || !b->fSelected)
        return false;
    return !forFill || (!a->fDeadEnd && !b->fDeadEnd);
}

template <typename Visit>
void ForSelectedSegments(M_Mesh* mesh, bool forFill, Visit visit)
{
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        const M_Curve* curve = mesh->Curve(c);
        const int segments = curve->fClosed ? curve->CountPoints() : curve->CountPoints() - 1;
        for (int s = 0; s < segments; ++s) {
            if (!IsSelectedSegment(curve, s, forFill))
                continue;
            PF_Vector2 p[4];
            curve->GetControlPoints(s, p, true, true);
            visit(p);
        }
    }
}

void BuildOutline(XGraphics* g, M_Mesh* mesh)
{
    g->BeginShape();
    ForSelectedSegments(mesh, true, [g](PF_Vector2* p) { g->AddBezier(p); });
}

}  // namespace

void ZavoView::DrawPreviewShape(bool fill, bool outline)
{
    MeshLayer* layer = DrawingVectorLayer();
    if (!layer)
        return;
    M_Mesh* mesh = layer->Mesh();
    XGraphics* g = fGraphics.get();
    g->SetColor(ZavoGlobals::SelCol);
    g->EnableOpenGLTesselation(true);
    g->SetDrawMode(kHatchMode);
    mesh->EvaluateDeadEnds(false);
    gBadSelectedShape = 0;
    if (fill) {
        if (g->OpenGLMode()) {
            // The software filler marks an outline a scan line crosses an odd
            // number of times; such an outline is not filled through OpenGL.
            g->fUseOpenGL = false;
            BuildOutline(g, mesh);
            (void)g->EndShape();
            g->fUseOpenGL = true;
            if (!gBadSelectedShape) {
                BuildOutline(g, mesh);
                (void)g->EndShape();
            }
        } else {
            BuildOutline(g, mesh);
            (void)g->EndShape();
        }
    }
    g->EnableOpenGLTesselation(false);
    g->SetDrawMode(1);
    if (outline) {
        g->SetPenWidth(g->fSmoothing ? 2 : 3);
        ForSelectedSegments(mesh, false, [g](PF_Vector2* p) { g->DrawBezier(p); });
        g->SetPenWidth(1);
    }
    mesh->EvaluateDeadEnds(false);
}
