// The construction lines of a vector layer on the editing canvas: its curves,
// its points as markers (coloured by their bones while points are being
// bound) and, for tool scripts, the bezier handles of its points.
#include "meshlayer.h"

#include "m_bone.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer_render_p.h"
#include "pf_colorops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kCorner = 0.000001f;  // curvature below it: a corner without handles

// Colours of the bone tags 1 to 6.
constexpr rgb_color kTagColours[] = {{220, 64, 64, 255}, {240, 160, 0, 255}, {240, 240, 0, 255},
                                     {64, 220, 64, 255},  {64, 64, 220, 255}, {192, 96, 240, 255}};

using meshlayer_render::ToolIs;

// A segment is drawn when neither of its end points is hidden.
bool SegmentVisible(const M_Curve* curve, int j)
{
    // For the last point of a closed curve, j + 1 wraps to point 0, so the closing segment is
    // tested against the first point. In an open curve, DrawnSegments ends the callers' loops one
    // segment earlier and the wrap is not reached.
    const M_Point* a = curve->Point(j);
    const M_Point* b = curve->Point((j + 1) % curve->CountPoints());
    return a && b && !a->fHidden && !b->fHidden;
}

// A closed curve has one segment per point, the last leading back to the start; an open one has
// one fewer. Five points give 5 segments closed and 4 open, and an open curve of a single point
// gives none.
int DrawnSegments(const M_Curve* curve)
{
    return curve->fClosed ? curve->CountPoints() : curve->CountPoints() - 1;
}

// The marker colour of points bound to `bone`; `tagged` tells whether it came from the bone.
rgb_color BoneColour(M_Skeleton* skeleton, int bone, bool bindTool, bool* tagged)
{
    M_Bone* b = skeleton->Bone(bone);
    *tagged = false;
    // An index without a bone falls back to the element colour and stays untagged, so the caller
    // draws no two-coloured marker for it.
    if (!b)
        return ZavoGlobals::ElemCol;
    const int tag = b->Tags();
    // The range test guards the table lookup: tag 1 takes entry 0, tag 6 entry 5, and other values
    // go on to the colours below.
    if (tag >= 1 && tag <= 6) {
        *tagged = true;
        return kTagColours[tag - 1];
    }
    if (!bindTool)
        return ZavoGlobals::ElemCol;
    *tagged = true;
    rgb_color c{0, 0, 0, 255};
    // The hue comes from the bone index in steps of 47, wrapping at 256: bone 0 gets 47, bone 1
    // gets 94, bone 4 gets 235 and bone 5 wraps to 26. Neighbouring bones thus differ clearly, and
    // a hue returns only after 256 bones.
    PF_ColorOps::Hsv2Rgb(static_cast<uint8_t>((bone * 47 + 47) % 256), 255, 255, &c.r, &c.g, &c.b);
    return c;
}

}  // namespace

void MeshLayer::DrawCurves(XGraphics* g, ZavoLayerDrawMode mode)
{
    // A triangulated layer whose warp mesh is up to date shows its triangles, not its curves.
    if (fContinuousTriangulation && fMesh.CountShapes() > 0 && fWarpCurveCount == fMesh.CountCurves() &&
        !fRenderOnly && fMesh.CountPoints() >= 4)
        return;
    g->SetPenWidth(1);
    rgb_color colour = ZavoGlobals::InacCol;
    if (mode == 2) {
        colour = ZavoGlobals::ElemCol;
    } else if (mode == 8 || mode == 9) {
        colour = ZavoGlobals::OnionSkinColor;
        // Clamping before the cast keeps an opacity outside 0 to 1 from wrapping in the 8-bit
        // alpha. An opacity of 0.5 gives 127.5, rounded to 128.
        colour.a = static_cast<uint8_t>(std::lround(std::clamp(ZavoGlobals::OnionSkinOpacity * 255.0f, 0.0f, 255.0f)));
        g->SetPenWidth(2);
    }
    g->SetColor(colour);
    for (int c = 0; c < fMesh.CountCurves(); ++c) {
        M_Curve* curve = fMesh.Curve(c);
        if (!curve || curve->CountPoints() < 1)
            continue;
        PF_CurvePath* profile = meshlayer_render::LookUpProfile(*this, curve, fDoc);
        if (profile) {
            for (int j = 0; j < DrawnSegments(curve); ++j) {
                if (!SegmentVisible(curve, j))
                    continue;
                float a = 0.0f, b = 1.0f;
                // The profile is drawn segment by segment, each with its own range along the
                // curve, so hidden segments can be left out without shifting the profile on the
                // others.
                curve->GetSegmentRange(j, &a, &b);
                g->DrawBezierWithProfile(curve, profile, curve->fProfileRepeat, a, b);
            }
            // With a profile drawn, the spine under it takes the inactive colour. The pass colour
            // is set again at the end of the loop body, or the next curve would inherit this one.
            g->SetColor(ZavoGlobals::InacCol);
        }
        // The spine: always in the overlay pass, else only without a profile.
        if (mode == 2 || !profile)
            for (int j = 0; j < DrawnSegments(curve); ++j) {
                if (!SegmentVisible(curve, j))
                    continue;
                PF_Vector2 p[4];
                curve->GetControlPoints(j, p, true, true);
                g->DrawBezier(p);
            }
        g->SetColor(colour);
    }
}

void MeshLayer::DrawPointMarkers(ZavoDoc* doc, XGraphics* g, ZavoLayerDrawMode mode, ZavoDrawStatus* status)
{
    // Markers are drawn unsmoothed. The caller's setting is kept here and has to be put back on
    // every way out, early returns included.
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(false);
    rgb_color c = ZavoGlobals::ElemCol;
    const bool bindTool = ToolIs(doc, "PF_BindPoints");
    // Bone colours need both the binding tool and a layer with fParentBone at -1. Otherwise the
    // skeleton stays null and the loop below draws plain markers.
    M_Skeleton* skeleton = fParentBone == -1 && bindTool ? ControllingSkeleton() : nullptr;
    const int drawStatus = status ? *status : 0;
    if (!doc || mode == 8 || mode == 9 || drawStatus == 2) {
        g->SetSmoothing(smoothing);
        return;
    }

    // While a freehand stroke grows, its own points get no markers.
    int n = fMesh.CountPoints();
    if (ToolIs(doc, "PF_Freehand") && drawStatus == 1) {
        // Zero means no count has been taken yet. The first draw of a stroke records the number of
        // points; once there are more, markers stop before the first point of the last curve. With
        // 12 points recorded and a last curve starting at index 12, points 0 to 11 keep their
        // markers. If that curve is empty, none are drawn.
        if (fFreehandFirstPoint == 0) {
            fFreehandFirstPoint = n;
        } else if (fMesh.CountCurves() > 0 && fFreehandFirstPoint < n) {
            const M_Curve* last = fMesh.Curve(fMesh.CountCurves() - 1);
            const int first = last && last->CountPoints() > 0 ? last->PointIndexAt(0) : -1;
            n = first >= 0 ? first : 0;
        }
    } else {
        // Clearing the count outside a stroke makes the next stroke record its own.
        fFreehandFirstPoint = 0;
    }

    // Outside the overlay pass all visible points look alike, whether selected or bound.
    if (mode != 2) {
        g->SetColor(ZavoGlobals::InacCol);
        for (int i = 0; i < n; ++i) {
            const M_Point* p = fMesh.Point(i);
            if (p && !p->fHidden)
                g->DrawMarker(p->fPos.x, p->fPos.y);
        }
        g->SetSmoothing(smoothing);
        return;
    }
    int lastBone = 0;
    bool first = true, tagged = false;
    for (int i = 0; i < n; ++i) {
        const M_Point* p = fMesh.Point(i);
        if (!p || p->fHidden)
            continue;
        const float x = p->fPos.x, y = p->fPos.y;
        if (!skeleton) {
            g->SetColor(p->fSelected ? ZavoGlobals::SelCol : c);
            if (p->fSelected)
                g->DrawFatMarker(x, y, 3.0f);
            else
                g->DrawMarker(x, y);
            continue;
        }
        // The colour is looked up again only when the bone changes from one drawn point to the
        // next. The flag forces the first lookup, since lastBone starts at 0, which a point's
        // fParent may also hold.
        if (first || p->fParent != lastBone) {
            c = BoneColour(skeleton, p->fParent, bindTool, &tagged);
            lastBone = p->fParent;
            first = false;
        }
        if (!p->fSelected) {
            if (p->fParent < 0) {
                g->SetColor(c);
                g->DrawMarker(x, y);
            } else if (tagged) {
                g->SetColor(ZavoGlobals::ElemCol);
                // The smaller marker on top leaves a rim of the element colour around the bone's
                // colour, so the order of the two fills matters.
                g->FillFatMarker(x, y, 4.0f);
                g->SetColor(c);
                g->FillFatMarker(x, y, 3.0f);
            } else {
                g->SetColor(c);
                g->FillFatMarker(x, y, 4.0f);
            }
        } else {
            g->SetColor(ZavoGlobals::SelCol);
            // A selected bound point shows its bone's colour as a core of size 3 inside a
            // selection-coloured marker of size 5; an unbound one is only the small
            // selection-coloured marker.
            if (p->fParent >= 0) {
                g->FillFatMarker(x, y, 5.0f);
                g->SetColor(c);
                g->FillFatMarker(x, y, 3.0f);
                g->SetColor(ZavoGlobals::SelCol);
            } else {
                g->FillFatMarker(x, y, 3.0f);
            }
        }
    }
    g->SetSmoothing(smoothing);
}

void MeshLayer::DrawHandles(PF_Graphics* g, bool selectedOnly)
{
    if (!g || !ConstructionCurvesOn(fDoc))
        return;
    for (int c = fMesh.CountCurves() - 1; c >= 0; --c) {
        M_Curve* curve = fMesh.Curve(c);
        if (!curve)
            continue;
        const int n = curve->CountPoints();
        for (int i = n - 1; i >= 0; --i) {
            const M_Point* point = curve->Point(i);
            if (!point || point->fHidden || (selectedOnly && !point->fSelected))
                continue;
            // The value the curve is drawn with, smart-bone blends included.
            if (std::fabs(curve->Curvature(i)->value) < kCorner)
                continue;
            // Incoming: from the segment ending here; outgoing: from the one starting here.
            PF_Vector2 a = point->fPos, b = point->fPos, p[4];
            // Both handle ends start at the point itself, so an end of an open curve, which lacks
            // a segment on one side, gets a zero-length handle there. On a closed curve, point 0
            // takes its incoming handle from segment n - 1.
            if (i > 0 || curve->fClosed) {
                curve->GetControlPoints(i > 0 ? i - 1 : n - 1, p, true, true);
                a = p[2];
            }
            if (curve->fClosed || i < n - 1) {
                curve->GetControlPoints(i, p, true, true);
                b = p[1];
            }
            g->SetColor(ZavoGlobals::HandleCol);
            g->DrawLine(point->fPos.x, point->fPos.y, a.x, a.y);
            g->DrawLine(point->fPos.x, point->fPos.y, b.x, b.y);
            if (point->fSelected) {
                g->SetColor(ZavoGlobals::SelCol);
                g->DrawFatMarker(a.x, a.y, 3.0f);
                g->DrawFatMarker(b.x, b.y, 3.0f);
            } else {
                g->DrawMarker(a.x, a.y);
                g->DrawMarker(b.x, b.y);
            }
        }
    }
}
