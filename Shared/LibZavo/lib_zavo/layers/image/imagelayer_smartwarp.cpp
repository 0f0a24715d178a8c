// The image layer drawn through the filled triangles and quads of a vector
// layer: where a shape's points stood at rest they pick a piece of the picture,
// where they stand now that piece is drawn.
#include "imagelayer.h"

#include "imagelayer_render_p.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "zavodoclimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

constexpr int kMaxDivisions = 256;
PF_Vector2 Mix(PF_Vector2 a, PF_Vector2 b, float t)
{
    return PF_Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// A shape's corner in both poses.
struct WarpPoint {
    PF_Vector2 rest;
    PF_Vector2 now;
};

// Draws pieces of the picture: the rest pose picks the texture, the current
// pose places it on screen.
struct WarpPainter {
    ImageGridRun& run;
    ImageTriangleFiller& filler;
    PF_Matrix toImage;  // vector-layer units to image-layer units
    PF_BBox bounds;     // the whole picture, in image-layer units
    float width, height;

    // False for a corner whose place or texture position is not a number (a
    // damaged point, or one that a bone warp of such weights moved): the pieces
    // it belongs to are left out rather than stretched to the frame's corner.
    bool Corner(const WarpPoint& p, ImageTriangleFiller::Corner& corner) const
    {
        const PF_Vector2 texture = ProjectPoint(toImage, p.rest);
        const PF_Vector2 place = ProjectPoint(toImage, p.now);
        const float u = (texture.x - bounds.fMin.x) / width;
        const float v = 1.0f - (texture.y - bounds.fMin.y) / height;
        if (std::isnan(u) || std::isnan(v) || std::isnan(place.x) || std::isnan(place.y))
            return false;
        corner = ImageTriangleFiller::Corner{-10, -10, u, v};
        run.Place(place, u, v, corner);  // behind the camera: stays at (-10, -10)
        return true;
    }

    void Triangle(const WarpPoint& a, const WarpPoint& b, const WarpPoint& c)
    {
        ImageTriangleFiller::Corner ca{}, cb{}, cc{};
        if (Corner(a, ca) && Corner(b, cb) && Corner(c, cc))
            run.Triangle(filler, ca, cb, cc);
    }

    void Quad(const WarpPoint& a, const WarpPoint& b, const WarpPoint& c, const WarpPoint& d)
    {
        ImageTriangleFiller::Corner ca{}, cb{}, cc{}, cd{};
        if (!Corner(a, ca) || !Corner(b, cb) || !Corner(c, cc) || !Corner(d, cd))
            return;
        run.Triangle(filler, ca, cb, cc);
        run.Triangle(filler, ca, cc, cd);
    }
};

// Triangle A, B, C cut into G² small triangles by rows parallel to AB.
void SubdividedTriangle(WarpPainter& painter, const WarpPoint* corners, int g)
{
    const WarpPoint& a = corners[0];
    const WarpPoint& b = corners[1];
    const WarpPoint& c = corners[2];
    std::vector<WarpPoint> upper, lower;
    auto row = [&](int i, std::vector<WarpPoint>& out) {
        const float t = static_cast<float>(i) / static_cast<float>(g);
        const WarpPoint left{Mix(a.rest, c.rest, t), Mix(a.now, c.now, t)};
        const WarpPoint right{Mix(b.rest, c.rest, t), Mix(b.now, c.now, t)};
        const int count = g + 1 - i;
        out.resize(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j) {
            const float s = count == 1 ? 0.0f : static_cast<float>(j) / static_cast<float>(count - 1);
            out[static_cast<size_t>(j)] = WarpPoint{Mix(left.rest, right.rest, s), Mix(left.now, right.now, s)};
        }
    };
    row(0, upper);
    for (int i = 1; i <= g; ++i) {
        row(i, lower);
        for (size_t j = 0; j < lower.size(); ++j) {
            painter.Triangle(upper[j], upper[j + 1], lower[j]);
            if (j >= 1)
                painter.Triangle(lower[j - 1], lower[j], upper[j]);
        }
        std::swap(upper, lower);
    }
}

// The quad on a G x G grid: rest positions from the rest corners, current ones
// from the current corners or, with `perspective`, through the warp matrix.
void QuadGrid(WarpPainter& painter, const WarpPoint* c, int g, const PF_Matrix* perspective)
{
    const size_t side = static_cast<size_t>(g + 1);
    std::vector<WarpPoint> grid(side * side);
    for (int i = 0; i <= g; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(g);
        const WarpPoint left{Mix(c[0].rest, c[1].rest, t), Mix(c[0].now, c[1].now, t)};
        const WarpPoint right{Mix(c[3].rest, c[2].rest, t), Mix(c[3].now, c[2].now, t)};
        for (int j = 0; j <= g; ++j) {
            const float s = static_cast<float>(j) / static_cast<float>(g);
            WarpPoint p{Mix(left.rest, right.rest, s), Mix(left.now, right.now, s)};
            if (perspective)
                p.now = ThroughWarpMatrix(*perspective, p.rest);
            grid[static_cast<size_t>(i) * side + static_cast<size_t>(j)] = p;
        }
    }
    for (size_t i = 0; i < side - 1; ++i)
        for (size_t j = 0; j < side - 1; ++j)
            painter.Quad(grid[i * side + j], grid[(i + 1) * side + j], grid[(i + 1) * side + j + 1],
                         grid[i * side + j + 1]);
}

bool IsQuad(M_Shape& shape)
{
    return shape.fHasFill && shape.GetNumPoints() == 4 && shape.CountEdges() == 4;
}

bool IsTriangle(M_Shape& shape)
{
    return shape.fHasFill && shape.GetNumPoints() == 3;
}

// One cell per 8 screen pixels of the largest quad's larger side, as a power of two from 2 to 256.
int Divisions(M_Mesh& mesh, const PF_Matrix& top)
{
    int largest = 2;
    for (int i = 0; i < mesh.CountShapes(); ++i) {
        M_Shape* shape = mesh.fShapes[static_cast<size_t>(i)];
        if (!IsQuad(*shape))
            continue;
        M_Point* corners[4] = {};
        shape->GetCornersForQuadWarp(corners);
        PF_BBox box;
        for (M_Point* point : corners)
            if (point)
                box.AccumulatePoint(ProjectPoint(top, point->fPos));
        const float side = std::max(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y);
        largest = std::max(largest, RoundHalfAway(side * 0.125f));
    }
    int g = 2;
    while (g < largest && g < kMaxDivisions)
        g *= 2;
    return g;
}

// Every quad, and beside a quad every triangle, is cut into g x g cells: one
// large quad must not make a mesh of many shapes cost a frame g² times each,
// so past a bound on the cells of a frame the whole mesh is cut coarser alike
// (neighbouring shapes keep their shared edges cut the same).
int BoundedDivisions(const M_Mesh& mesh, int g, bool anyQuad)
{
    int64_t cut = 0;
    for (int i = 0; i < mesh.CountShapes(); ++i) {
        M_Shape& shape = *mesh.fShapes[static_cast<size_t>(i)];
        cut += IsQuad(shape) || (anyQuad && IsTriangle(shape));
    }
    while (g > 2 && cut * g * g > ZavoDocLimits::kMostSmartWarpCells)
        g /= 2;
    return g;
}

// Every filled triangle and quad of the warp mesh through the painter.
void DrawWarpShapes(M_Mesh& mesh, WarpPainter& painter, int g, bool anyQuad)
{
    auto corner = [&](M_Point* point) { return WarpPoint{point->fAnimPos.GetValue(0), point->fPos}; };
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        M_Shape* shape = mesh.fShapes[static_cast<size_t>(s)];
        if (IsTriangle(*shape)) {
            bool subdivide = false;
            if (anyQuad) {
                shape->UpdateMeshWarpMatrix();
                subdivide = shape->fWarpCornerShared;
            }
            WarpPoint corners[3];
            for (int i = 0; i < 3; ++i)
                corners[i] = corner(mesh.Point(shape->GetPoint(i)));
            if (subdivide)
                SubdividedTriangle(painter, corners, g);
            else
                painter.Triangle(corners[0], corners[1], corners[2]);
        } else if (IsQuad(*shape)) {
            shape->UpdateMeshWarpMatrix();
            M_Point* points[4] = {};
            shape->GetCornersForQuadWarp(points);
            if (std::find(std::begin(points), std::end(points), nullptr) != std::end(points))
                continue;
            WarpPoint corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = corner(points[i]);
            if (shape->fWarpCornerShared)
                QuadGrid(painter, corners, g, nullptr);
            else if (shape->fWarpMatrixValid)
                QuadGrid(painter, corners, g, &shape->fWarpMatrix);
        }
    }
}

}  // namespace

// Looked up afresh on every draw: the canvas may draw again at the same frame
// after the layer was deleted, with no evaluation in between to forget it.
MeshLayer* ImageLayer::SmartWarpLayer()
{
    ZavoLayer* layer = GetDistortionMeshLayer();
    return layer && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer) : nullptr;
}

void ImageLayer::DrawSmartWarp(ZavoDoc* doc, MeshLayer& warp, ImageGridRun& run, ImageTriangleFiller& filler)
{
    const bool moved = warp.ApplyBoneWarp(doc, true);
    M_Mesh& mesh = warp.fMesh;
    WarpPainter painter{run, filler, PF_Matrix(), PF_BBox(), SmartWarpExtent(fWidth), SmartWarpExtent(fHeight)};
    // The whole picture, whatever the crop says.
    painter.bounds.fMin = PF_Vector3(-fWidth / 2.0f, -fHeight / 2.0f, 0.0f);
    painter.bounds.fMax = PF_Vector3(fWidth / 2.0f, fHeight / 2.0f, 0.0f);
    PF_Matrix image, vector;
    GetFullTransformUpToCommonParent(0, &image, doc, &warp);
    warp.GetFullTransformUpToCommonParent(0, &vector, doc, this);
    image.Invert();
    image.Multiply(vector);
    painter.toImage = image;
    bool anyQuad = false;
    for (int i = 0; i < mesh.CountShapes(); ++i)
        anyQuad |= IsQuad(*mesh.fShapes[static_cast<size_t>(i)]);
    const int g = BoundedDivisions(mesh, Divisions(mesh, run.top), anyQuad);
    DrawWarpShapes(mesh, painter, g, anyQuad);
    if (moved)
        for (int i = 0; i < mesh.CountPoints(); ++i)
            mesh.Point(i)->fPos = mesh.Point(i)->fTempPos;
}
