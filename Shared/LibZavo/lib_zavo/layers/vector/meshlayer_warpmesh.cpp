// The smart warp mesh: a vector layer that keeps its drawing a constrained
// Delaunay triangulation of its points, one filled triangle shape per triangle
// and one outline shape holding the drawn curves as constraint edges.
#include "meshlayer.h"

#include "cdt_triangulation.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_randomnumbergenerator.h"
#include "saturatedframe.h"
#include "zavodoc.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kTriangleColourSeed = 789;
// Line widths are fractions of the document height: at 720 pixels this is 2 pixels and the
// outline's 1/240 is 3.
constexpr float kTriangleLineWidth = 1.0f / 360.0f;
constexpr float kOutlineLineWidth = 1.0f / 240.0f;
constexpr rgb_color kOutlineColour = {80, 80, 220, 255};
constexpr float kTiny = 1e-6f;

// A vertex has the same index as its mesh point, which lets the triangles be turned back into
// shapes without a lookup. Edges and pairs hold the same segments; pairs keep the drawn direction,
// which CDT::Edge does not.
struct WarpInput {
    std::vector<CDT::V2d> vertices;
    std::vector<CDT::Edge> edges;
    std::vector<std::pair<int, int>> pairs;  // the outline segments as drawn, in order
};

// The segments of every outlined shape, as mesh point pairs.
WarpInput GatherInput(M_Mesh& mesh)
{
    WarpInput input;
    input.vertices.reserve(mesh.CountPoints());
    // Points on no curve are included as well; skipping one would shift the indexes of all that
    // follow.
    for (int p = 0; p < mesh.CountPoints(); ++p)
        input.vertices.push_back({mesh.fPoints[p]->fPos.x, mesh.fPoints[p]->fPos.y});
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        const M_Shape& shape = *mesh.fShapes[s];
        if (!shape.fHasOutline)
            continue;
        for (int e = 0; e < shape.CountEdges(); ++e) {
            int curveID = 0, segment = 0;
            shape.GetEdge(e, curveID, segment);
            if (curveID < 0 || curveID >= mesh.CountCurves())
                continue;
            const M_Curve& curve = *mesh.fCurves[curveID];
            const int a = curve.PointIndexAt(segment), b = curve.PointIndexAt(segment + 1);
            // A segment that returns to its own point has no length and cannot serve as a
            // constraint.
            if (a == b)
                continue;
            input.pairs.emplace_back(a, b);
            input.edges.emplace_back(static_cast<CDT::Index>(a), static_cast<CDT::Index>(b));
        }
    }
    return input;
}

std::vector<CDT::Triangle> TriangulateInside(const WarpInput& input, const std::vector<CDT::Edge>& edges)
{
    CDT::Triangulation cdt;
    cdt.insertVertices(input.vertices);
    // Constraints name vertices by index, so the vertices must be inserted first. The outer
    // triangles can be told from the inner ones just after the constraints are in.
    cdt.insertConstraintEdges(edges);
    cdt.eraseDummies();
    cdt.eraseOuterTrianglesAndHoles();
    return cdt.triangles;
}

bool EveryPointUsed(const std::vector<CDT::Triangle>& triangles, size_t points)
{
    // A point outside the drawn outlines loses its triangles in the erasing step. Four corners of
    // a square outline plus a fifth point outside give false, and Triangulate then tries again
    // with the hull edges.
    std::vector<bool> used(points, false);
    for (const CDT::Triangle& t : triangles)
        for (CDT::Index v : t.vertexIndices)
            if (v < points)
                used[v] = true;
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

// The edges of the convex hull join the constraints, so that points outside
// every drawn outline are still triangulated.
std::vector<CDT::Edge> WithHullEdges(const WarpInput& input)
{
    CDT::Triangulation hull;
    hull.insertVertices(input.vertices);
    hull.insertConstraintEdges(input.edges);
    hull.eraseDummies();
    hull.keepConvexHull();
    std::vector<CDT::Edge> edges = input.edges;
    for (const CDT::Triangle& t : hull.triangles)
        for (int i = 0; i < 3; ++i) {
            // A side without a neighbour lies on the border of the hull. Neighbour i is the one
            // across the side from vertex i to vertex i + 1, wrapping after the third. Sides
            // already drawn as constraints are not added twice.
            if (t.neighbourIndices[i] != CDT::noNeighbour)
                continue;
            const CDT::Edge edge(t.vertexIndices[i], t.vertexIndices[(i + 1) % 3]);
            if (std::find(edges.begin(), edges.end(), edge) == edges.end())
                edges.push_back(edge);
        }
    return edges;
}

std::vector<CDT::Triangle> Triangulate(const WarpInput& input)
{
    std::vector<CDT::Triangle> result = TriangulateInside(input, input.edges);
    if (EveryPointUsed(result, input.vertices.size()))
        return result;
    return TriangulateInside(input, WithHullEdges(input));
}

}  // namespace

// After the rebuild has deleted every curve, the only two-point curves are the
// ones made here: a map finds them again without searching the mesh.
int MeshLayer::TriangleEdges::CurveJoining(M_Mesh& mesh, int a, int b)
{
    // Ordering the two points makes both directions share a key: (7, 3) and (3, 7) both put 3 in
    // the high half and 7 in the low half. The common side of two neighbouring triangles is
    // therefore one curve.
    const auto key = std::minmax(a, b);
    const auto [at, made] = curves.try_emplace(uint64_t(uint32_t(key.first)) << 32 | uint32_t(key.second), 0);
    if (made)
        at->second = mesh.AddTwoPointCurve(a, b);
    return at->second;
}

// UpdateWarpMesh compares these counts with the mesh to notice new drawing. They must be stored
// after its own changes, or the curves it has just made would pass for newly drawn ones.
void MeshLayer::StoreWarpCounts()
{
    fWarpPointCount = fMesh.CountPoints();
    fWarpCurveCount = fMesh.CountCurves();
    fWarpShapeCount = fMesh.CountShapes();
}

long long MeshLayer::WarpMeshWork() const
{
    long long work = static_cast<long long>(fMesh.CountPoints()) + fMesh.CountCurves();
    for (int s = 0; s < fMesh.CountShapes(); ++s)
        work += fMesh.fShapes[s]->CountEdges();
    return work;
}

void MeshLayer::SetContinuousTriangulation(bool on)
{
    const bool wasOn = fContinuousTriangulation;
    fContinuousTriangulation = on;
    fMesh.fContinuousTriangulation = on;
    if (!on)
        return;
    fScaleCompensation = false;
    fNeedsWarpMeshUpdate = true;
    // If the mode was on already, the present curves count as known. On a first switch the zeros
    // make every curve count as newly drawn and give every point a width of 1. Either way the
    // counts must be set before the update below.
    if (wasOn)
        StoreWarpCounts();
    else
        fWarpPointCount = fWarpCurveCount = fWarpShapeCount = 0;
    UpdateWarpMesh(true);
}

// The look of the outline shape: a drawn outline keeps that of the last drawn shape.
MeshLayer::OutlineLook MeshLayer::OutlineLookAt(int colourFrame)
{
    OutlineLook look;
    look.colour.r = kOutlineColour.r / 255.0f;
    look.colour.g = kOutlineColour.g / 255.0f;
    look.colour.b = kOutlineColour.b / 255.0f;
    look.colour.a = kOutlineColour.a / 255.0f;
    look.width = kOutlineLineWidth;
    const int shapes = fMesh.CountShapes();
    // The rebuild adds the outline shape last, so the last shape carries the look from one rebuild
    // to the next. If it is a triangle, which has no outline, the default look stands.
    if (fContinuousTriangulation && shapes > 0 && fMesh.CountCurves() > 0 && fMesh.CountPoints() >= 2) {
        M_Shape& last = *fMesh.fShapes[shapes - 1];
        M_Style& style = last.fMyStyle;
        if (last.fHasOutline && style.fLineWidth >= kTiny && style.fLineCol.value.a != 0) {
            look.colour = style.fLineCol.GetValue(colourFrame);
            look.width = style.fLineWidth;
        }
    }
    return look;
}

// The new shape belongs to the caller until it is passed to AddShape.
M_Shape* MeshLayer::NewOutlineShape(int frame, const OutlineLook& look)
{
    auto* shape = new M_Shape(frame);
    shape->fHasFill = false;
    shape->fHasOutline = true;
    shape->fFillAllowed = false;
    shape->fMyStyle.fFillCol.SetValue(frame, PF_ColorVector{1.0f, 1.0f, 1.0f, 1.0f});
    shape->fMyStyle.fLineCol.SetValue(frame, look.colour);
    shape->fMyStyle.fLineWidth = look.width;
    return shape;
}

M_Shape* MeshLayer::NewTriangleShape(int a, int b, int c, uint32_t draw, TriangleEdges& edges)
{
    auto* shape = new M_Shape(0);
    shape->fHasFill = true;
    shape->fHasOutline = false;
    // The draw picks a grey from 128 to 191: a draw of 11 gives 128 + 5 = 133.
    const auto grey = static_cast<uint8_t>(128 + ((draw >> 1) & 63));
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color{grey, grey, grey, 64});
    shape->fMyStyle.fLineCol.SetValue(0, PF_ColorVector{0.0f, 0.0f, 0.0f, 1.0f});
    shape->fMyStyle.fLineWidth = kTriangleLineWidth;
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
        shape->AddEdge(edges.CurveJoining(fMesh, from, to), 0);
    return shape;
}

void MeshLayer::UpdateWarpMesh(bool force)
{
    // Without force, work is done at frame 0 alone. A request made elsewhere is dropped, but the
    // stored counts stay, so added points or curves are still noticed at frame 0.
    if (!fDoc || (fDoc->CurrentFrame() != 0 && !force) || (!fContinuousTriangulation && !fUsedAsDistortionMesh)) {
        fNeedsWarpMeshUpdate = false;
        return;
    }
    if (!fNeedsWarpMeshUpdate && fMesh.CountPoints() == fWarpPointCount && fMesh.CountCurves() == fWarpCurveCount &&
        fMesh.CountShapes() == fWarpShapeCount)
        return;
    fMesh.fContinuousTriangulation = fContinuousTriangulation;
    // The sum is formed in 64 bits, as frame plus offset could overflow an int.
    const int layerFrame = Saturated(static_cast<long long>(fDoc->CurrentFrame()) + TotalTimingOffset());
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        M_Point& point = *fMesh.fPoints[p];
        // The triangulation joins points by straight lines, so the drawn segments are straightened
        // to match it. Points known from before keep their widths.
        point.SetCurvature(0.0f, layerFrame);
        point.ResetControlHandles(layerFrame);
        if (p >= fWarpPointCount)
            point.fWidth.SetValue(layerFrame, 1.0f);
    }
    // With fewer than four points all curves are taken as new, so the outline below covers the
    // whole drawing.
    if (fMesh.CountPoints() < 4 || fWarpCurveCount < 0)
        fWarpCurveCount = 0;
    // Curves drawn since the last rebuild become constraint edges.
    if (fWarpCurveCount < fMesh.CountCurves()) {
        // With 5 curves known and 7 present, curves 5 and 6 go into this shape. GatherInput reads
        // outlined shapes alone, so curves left out of one would not constrain the triangles.
        M_Shape* outline = NewOutlineShape(layerFrame, OutlineLookAt(layerFrame));
        for (int c = fWarpCurveCount; c < fMesh.CountCurves(); ++c)
            for (int s = 0; s < fMesh.fCurves[c]->CountSegments(); ++s)
                outline->AddEdge(c, s);
        fMesh.AddShape(outline);
    }
    if (fMesh.CountPoints() <= 2) {
        StoreWarpCounts();
        return;
    }
    // A mesh used just for distortion gets its outline shape but no triangles.
    if (!fContinuousTriangulation) {
        fNeedsWarpMeshUpdate = false;
        StoreWarpCounts();
        return;
    }
    RebuildWarpMesh();
    StoreWarpCounts();
}

void MeshLayer::RebuildWarpMesh()
{
    // The outline segments and their look are read first, since the shapes and curves holding them
    // are deleted below. The triangulation also runs before any deletion, so a failure leaves the
    // mesh untouched.
    const WarpInput input = GatherInput(fMesh);
    const OutlineLook look = OutlineLookAt(0);
    std::vector<CDT::Triangle> triangles;
    try {
        triangles = Triangulate(input);
    } catch (const std::exception&) {
        // Points the triangulation cannot take (not finite, or spread beyond the
        // float range) leave the drawing as it is.
        fNeedsWarpMeshUpdate = false;
        return;
    }
    // Cleanup is held off while the points have no curves, because the triangles refer to those
    // points by index. It is switched on again and caught up at the end, so no exit may be added
    // in between.
    fMesh.fCleanupEnabled = false;
    for (int s = fMesh.CountShapes() - 1; s >= 0; --s)
        fMesh.DeleteShape(s);
    for (int c = fMesh.CountCurves() - 1; c >= 0; --c)
        fMesh.DeleteCurve(c);
    for (int p = 0; p < fMesh.CountPoints(); ++p) {
        fMesh.fPoints[p]->SetCurvature(0.0f, 0);
        fMesh.fPoints[p]->ResetControlHandles(0);
    }
    // One generator per rebuild, always seeded alike: the same mesh gets the same greys.
    PF_RandomNumberGenerator random;
    random.Seed(kTriangleColourSeed);
    TriangleEdges edges;
    for (const CDT::Triangle& t : triangles) {
        const auto& v = t.vertexIndices;
        fMesh.AddShape(NewTriangleShape(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                        random.genrand_int32(), edges));
    }
    if (!input.pairs.empty()) {
        M_Shape* outline = NewOutlineShape(0, look);
        for (const auto& [a, b] : input.pairs) {
            int curve = -1, segment = -1;
            // An outline segment that is also a triangle side reuses that curve; otherwise a new
            // one is made. The ContainsEdge test keeps a segment drawn twice from being added
            // twice.
            fMesh.GetSegmentFromPointPair(a, b, &curve, &segment);
            if (curve < 0 || segment < 0) {
                outline->AddEdge(edges.CurveJoining(fMesh, a, b), 0);
            } else if (!outline->ContainsEdge(curve, segment)) {
                outline->AddEdge(curve, segment);
            }
        }
        // Added after the triangles, the outline is the last shape, where OutlineLookAt looks for
        // it. An empty one was not handed to the mesh, so it is deleted here.
        if (outline->CountEdges() > 0)
            fMesh.AddShape(outline);
        else
            delete outline;
    }
    fMesh.fCleanupEnabled = true;
    fMesh.RepairDeferredCleanup();
    fNeedsWarpMeshUpdate = false;
}
