// The shape a tool's selection would make, drawn over the canvas.
#include "zavoview.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "pf_graphics.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>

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

// Visits each selected segment with its curve, the profile curve the curve
// takes its shape from (null when none) and the segment's range along it.
template <typename Visit>
void ForSelectedSegments(const MeshLayer& layer, ZavoDoc* doc, bool forFill, Visit visit)
{
    const M_Mesh* mesh = &layer.fMesh;
    for (int c = 0; c < mesh->CountCurves(); ++c) {
        M_Curve* curve = mesh->Curve(c);
        PF_CurvePath* profile = layer.ProfileCurveOf(curve, doc);
        const int segments = curve->fClosed ? curve->CountPoints() : curve->CountPoints() - 1;
        for (int s = 0; s < segments; ++s) {
            if (!IsSelectedSegment(curve, s, forFill))
                continue;
            float start = 0.0f, end = 0.0f;
            curve->GetSegmentRange(s, &start, &end);
            visit(curve, s, profile, start, end);
        }
    }
}

void BuildOutline(XGraphics* g, const MeshLayer& layer, ZavoDoc* doc)
{
    g->BeginShape();
    ForSelectedSegments(layer, doc, true, [g](M_Curve* curve, int s, PF_CurvePath* profile, float start, float end) {
        if (profile) {
            g->AddBezierWithProfile(curve, profile, curve->fProfileRepeat, start, end);
            return;
        }
        PF_Vector2 p[4];
        curve->GetControlPoints(s, p, true, true);
        g->AddBezier(p);
    });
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
            BuildOutline(g, *layer, fDoc);
            (void)g->EndShape();
            g->fUseOpenGL = true;
            if (!gBadSelectedShape) {
                BuildOutline(g, *layer, fDoc);
                (void)g->EndShape();
            }
        } else {
            BuildOutline(g, *layer, fDoc);
            (void)g->EndShape();
        }
    }
    g->EnableOpenGLTesselation(false);
    g->SetDrawMode(1);
    if (outline) {
        g->SetPenWidth(g->fSmoothing ? 2 : 3);
        // A profiled segment is as wide as three pixels of the frame.
        const float width = 3.0f / static_cast<float>(std::max(fDoc ? fDoc->Height() : 1, 1));
        ForSelectedSegments(*layer, fDoc, false,
                            [g, width](M_Curve* curve, int s, PF_CurvePath* profile, float start, float end) {
                                if (profile) {
                                    g->DrawBezierThickWithProfile(curve, profile, curve->fProfileRepeat, start, end,
                                                                  width, width, -1.0f, 2.0f);
                                    return;
                                }
                                PF_Vector2 p[4];
                                curve->GetControlPoints(s, p, true, true);
                                g->DrawBezier(p);
                            });
        g->SetPenWidth(1);
    }
    mesh->EvaluateDeadEnds(false);
}
