// Inflation: every filled shape blown up into a cushion. Its outline is filled
// into a square raster, the raster's alpha blurred inwards into a height field,
// and a grid read from it becomes a front surface and its mirror behind, closed
// along the outline by points placed on it at pixel precision.
#include "meshlayer.h"

#include "m_curve.h"
#include "m_mesh3d.h"
#include "m_point.h"
#include "m_shape.h"
#include "mesh3dlayer.h"
#include "pf_baseimage.h"
#include "pf_graphics.h"
#include "pf_imageops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The square runs from -1 to 1 on each axis, so a longer side of 1.82 leaves 0.09 free at either
// end, about 5.8 pixels in a 128 raster. The outermost grid nodes thus fall outside the fill and
// the cushion closes within the grid.
constexpr float kOutlineSpan = 1.82f;  // of the raster's half width
constexpr float kHeightFactor = 1.5f;
// A marker rather than a height: with a thickness of zero or more, nodes on the fill have z >= 0,
// so the threshold of -0.1 below tells the two kinds apart by z alone.
constexpr float kOutsideHeight = -0.5f;
constexpr float kInsideAbove = -0.1f;
constexpr float kDamping = 0.7f;

// Ties three spaces together: layer units, the normalised square with y upwards, and the raster
// with rows downwards. The mask, the grid nodes and the outline points must all use the same frame
// or they drift apart.
struct InflateFrame {
    float cx, cy, k;  // layer point (x, y) -> normalised ((x - cx) k, (y - cy) k)
    int size;         // raster side S
    int grid;         // cells per side G
};

// The last node of a row maps to pixel S, one past the end: with S = 128 and G = 16, node 16 gives
// 128 and is held at 127.
int Clamp(long v, int size)
{
    return static_cast<int>(std::clamp(v, 0L, static_cast<long>(size - 1)));
}

// Byte 1 still holds the fill after the blur, whereas byte 0 carries the blurred heights and no
// longer shows where the outline ran.
bool Filled(const PF_image& raster, int x, int y)
{
    return raster.PixelAddress(x, y)[1] != 0;
}

// The first pixel from `from` towards `to` whose fill differs from the first's.
int ScanForOutline(const PF_image& raster, int from, int to, int fixed, bool alongX)
{
    // An empty range yields its start. If pixels 8 to 11 are filled and 12 is not, a scan from 8
    // to 16 returns 12; without a change before `to`, the answer is `to` itself, which is not
    // read.
    if (from >= to)
        return from;
    const bool first = alongX ? Filled(raster, from, fixed) : Filled(raster, fixed, from);
    for (int q = from + 1; q < to; ++q)
        if ((alongX ? Filled(raster, q, fixed) : Filled(raster, fixed, q)) != first)
            return q;
    return to;
}

}  // namespace

// Appends to fMesh3D without emptying it. One raster serves all filled shapes in turn, and the
// edge list is rebuilt once, after the last of them.
void MeshLayer::Update3DInflate(bool finalQuality, const PF_image* scratch)
{
    if (!fMesh3D || !f3DLayer)
        return;
    static_cast<Mesh3DLayer*>(f3DLayer.get())->f3DOptions.fCreaseEdges = false;
    // Each raster size goes with a grid size chosen in InflateShape: 512 with 64 cells, 128 with
    // 16. Both give 8 pixels per cell, the length of the scan that places an outline point.
    const int size = finalQuality ? 512 : 128;
    PF_BaseImage own;
    PF_image raster;
    if (scratch && scratch->HasPixels() && scratch->fDepth == 32 && scratch->fWidth >= size &&
        scratch->fHeight >= size) {
        raster = *scratch;  // its top-left corner, overwritten
        raster.fWidth = raster.fHeight = size;
        raster.fHiRes = nullptr;
    } else {
        if (own.Initialize(size, size, 32) != 0)
            return;
        raster = own;
    }
    for (int index = fMesh.CountShapes() - 1; index >= 0; --index) {
        M_Shape* shape = fMesh.fShapes[static_cast<size_t>(index)];
        if (shape->fHasFill)
            InflateShape(shape, index, raster, finalQuality);
    }
    fMesh3D->RebuildEdgeList();
}

// The steps depend on their order: bounds give the frame, the frame the mask, the blurred mask the
// node heights, the damped heights the mirror, and only then can faces refer to either side. An
// outline that is rejected adds no points or faces.
void MeshLayer::InflateShape(M_Shape* shape, int index, const PF_image& raster, bool finalQuality)
{
    M_Mesh3D& mesh = *fMesh3D;
    MaterialFromShape(shape, index, false, &fExtrudeMaterial);

    // The fill outline: the edges the drawing fills.
    std::vector<PF_Vector2> outline;  // four control points per edge
    // Starting inverted lets the first point set both corners. If no edge qualifies, extent comes
    // out at -2e6 and the test below returns.
    PF_Vector2 low(1e6f, 1e6f), high(-1e6f, -1e6f);
    for (int e = shape->CountEdges() - 1; e >= 0; --e) {
        int c = 0, s = 0;
        shape->GetEdge(e, c, s);
        M_Curve* curve = fMesh.Curve(c);
        if (!curve || (shape->fEdgeFlags[static_cast<size_t>(e)] & 1) || s < 0 || s >= curve->CountPoints())
            continue;
        const M_Point* a = curve->Point(s);
        const M_Point* b = curve->Point(s + 1);
        if ((a && a->fDeadEnd) || (b && b->fDeadEnd))
            continue;
        PF_Vector2 p[4];
        curve->GetControlPoints(s, p, true, true);
        for (const PF_Vector2& q : p) {
            // Bounds are taken over control points, handles included. A Bezier curve stays within
            // the hull of its control points, so the drawn outline cannot leave these bounds,
            // though it may fall short of them.
            outline.push_back(q);
            low = PF_Vector2(std::min(low.x, q.x), std::min(low.y, q.y));
            high = PF_Vector2(std::max(high.x, q.x), std::max(high.y, q.y));
        }
    }
    const float extent = std::max(high.x - low.x, high.y - low.y);
    // An outline without extent (or without a finite one) would scale by 1.82 / 0.
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return;
    // For an outline from x = 100 to 300 that is also its longer side, cx is 200 and k is 1.82 /
    // 200 = 0.0091, which puts x = 300 at 0.91.
    const InflateFrame frame{(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, kOutlineSpan / extent,
                             raster.fWidth, finalQuality ? 64 : 16};
    const int S = frame.size, G = frame.grid;

    // The mask: the outline filled white.
    PF_ImageOps::Clear(&raster, rgb_color{0, 0, 0, 0});
    PF_Graphics g(&raster);
    g.ResetTransformMatrix();
    // The calls act on a point in reverse: centre it, scale it with y flipped, then move it to the
    // raster's middle. With S = 128, a normalised x of 0.91 lands at 0.91 * 64 + 64 = 122.24.
    g.Translate(S / 2.0f, S / 2.0f);
    g.Scale(frame.k * S / 2.0f, -frame.k * S / 2.0f);
    g.Translate(-frame.cx, -frame.cy);
    g.SetColor(255, 255, 255, 255);
    g.BeginShape();
    for (size_t i = 0; i + 3 < outline.size(); i += 4)
        g.AddBezier(&outline[i]);
    (void)g.EndShape();

    // The heights: the alpha blurred inwards, at most three passes.
    int radius = S / 2;
    // The radius halves from pass to pass: 64, 32, 16 for a 128 raster and 256, 128, 64 for a 512
    // one. The wide passes round the whole body, the narrow ones shape the rim.
    for (int pass = 1; pass <= 3; ++pass) {
        PF_ImageOps::AlphaBlurQuick(&raster, radius);
        if (pass == 3 || radius < 4)
            break;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                uint8_t* p = raster.PixelAddress(x, y);
                // Clearing what bled over the outline makes the next pass start from inside values
                // only, so the height keeps falling towards the rim. After the final pass this is
                // not needed, as heights are read only where byte 1 is set.
                if (p[1] == 0)
                    p[0] = 0;
            }
        radius /= 2;
    }

    const int row = G + 1;
    // Points of earlier shapes stay in front of this index, so each node is addressed as pShape +
    // i * row + j.
    const int pShape = static_cast<int>(mesh.fPoints.size());
    const float thickness = shape->f3DThickness.value;
    for (int i = 0; i <= G; ++i)
        for (int j = 0; j <= G; ++j) {
            const int px = Clamp(std::lround(static_cast<double>(j) * S / G), S);
            const int py = Clamp(std::lround(static_cast<double>(i) * S / G), S);
            const uint8_t* p = raster.PixelAddress(px, py);
            // A blurred value of 204 with thickness 2 gives 204 / 255 * 1.5 * 2 = 2.4.
            const float h = p[1] != 0 ? p[0] / 255.0f * kHeightFactor * thickness : kOutsideHeight;
            // Row 0 is the top of the raster and therefore v = 1; dividing by k and adding the
            // centre undoes the frame.
            const float u = 2.0f * j / G - 1.0f, v = 1.0f - 2.0f * i / G;
            mesh.fPoints.emplace_back(u / frame.k + frame.cx, v / frame.k + frame.cy, h);
        }
    // The reference points into fPoints and may dangle once a point is appended, so code that
    // appends copies the node first.
    auto front = [&](int i, int j) -> PF_Vector3& { return mesh.fPoints[static_cast<size_t>(pShape + i * row + j)]; };
    if (finalQuality)
        for (int i = 1; i < G; ++i)
            for (int j = 1; j < G; ++j) {
                // Border nodes are left out of the loops so that all eight neighbours exist.
                // Damping scales a height without changing its sign, so doing it in place does not
                // disturb the inside tests of later nodes.
                if (!(front(i, j).z > kInsideAbove))
                    continue;
                // The factor applies once per outside neighbour: three of them leave 0.7 * 0.7 *
                // 0.7 = 0.343 of the height, which steepens the fall at the rim.
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj)
                        if ((di || dj) && front(i + di, j + dj).z < kInsideAbove)
                            front(i, j).z *= kDamping;
            }
    // Mirroring follows the damping so both sides match, and keeps the node order so a back node
    // is its front index plus row * row. Outside nodes become +0.5 here, which is why inside()
    // looks at the front only.
    for (int n = 0; n < row * row; ++n) {
        const PF_Vector3 p = mesh.fPoints[static_cast<size_t>(pShape + n)];
        mesh.fPoints.emplace_back(p.x, p.y, -p.z);
    }
    if (fExtrudeMaterial >= 0 && fExtrudeMaterial < mesh.CountMaterials())
        mesh.SetCurMaterial(fExtrudeMaterial);

    const size_t facesFrom = mesh.fFaces.size();
    const int backOffset = row * row;
    auto frontIndex = [&](int i, int j) { return pShape + i * row + j; };
    auto inside = [&](int i, int j) { return front(i, j).z > kInsideAbove; };
    // A side's outline point, shared with the neighbouring cell.
    auto sidePoint = [&](int i0, int j0, int i1, int j1) {
        const PF_Vector3 a = front(i0, j0);
        if (i0 == i1) {  // top or bottom side: along x
            const int py = Clamp(std::lround(static_cast<double>(i0) * S / G), S);
            const int from = Clamp(std::lround(static_cast<double>(j0) * S / G), S);
            const int to = Clamp(std::lround(static_cast<double>(j1) * S / G), S);
            const int q = ScanForOutline(raster, from, to, py, true);
            // The fill changes between pixels q - 1 and q, hence the half pixel: q = 72 of 128
            // gives 2 * 71.5 / 128 - 1 = 0.117. Height 0 lets front and back use the same point.
            const float x = (2.0f * (q - 0.5f) / raster.fWidth - 1.0f) / frame.k + frame.cx;
            return mesh.AddUniquePoint(PF_Vector3(x, a.y, 0.0f));
        }
        const int px = Clamp(std::lround(static_cast<double>(j0) * S / G), S);
        const int from = Clamp(std::lround(static_cast<double>(i0) * S / G), S);
        const int to = Clamp(std::lround(static_cast<double>(i1) * S / G), S);
        const int q = ScanForOutline(raster, from, to, px, false);
        const float y = (1.0f - 2.0f * (q - 0.5f) / raster.fHeight) / frame.k + frame.cy;
        return mesh.AddUniquePoint(PF_Vector3(a.x, y, 0.0f));
    };
    for (int i = 0; i < G; ++i)
        for (int j = 0; j < G; ++j) {
            const bool ia = inside(i, j), ib = inside(i, j + 1), ic = inside(i + 1, j + 1), id = inside(i + 1, j);
            // One bit per corner, a top left, b top right, c bottom right, d bottom left. Kind 9
            // has a and d inside, so the outline crosses the bottom and top sides and the polygon
            // has four vertices.
            const int kind = 8 * ia + 4 * ib + 2 * ic + id;
            if (kind == 0)
                continue;
            const int a = frontIndex(i, j), b = frontIndex(i, j + 1), c = frontIndex(i + 1, j + 1),
                      d = frontIndex(i + 1, j);
            if (kind == 15) {
                // The front triangles run counterclockwise seen from +z; the back ones take the
                // reversed order so that they face the other way.
                mesh.AddFace(a, c, b);
                mesh.AddFace(a, d, c);
                mesh.AddFace(b + backOffset, c + backOffset, a + backOffset);
                mesh.AddFace(c + backOffset, d + backOffset, a + backOffset);
                continue;
            }
            // Two opposite corners are inside and every side is crossed, so the cell becomes one
            // polygon of six vertices that joins both corners through its centre.
            const bool crossAll = kind == 5 || kind == 10;
            // Counterclockwise: a, left side, d, bottom side, c, right side, b, top side.
            struct Vertex {
                int index;
                bool onOutline;
            };
            std::vector<Vertex> polygon;
            if (ia)
                polygon.push_back({a, false});
            if (crossAll || ia != id)
                polygon.push_back({sidePoint(i, j, i + 1, j), true});
            if (id)
                polygon.push_back({d, false});
            if (crossAll || id != ic)
                polygon.push_back({sidePoint(i + 1, j, i + 1, j + 1), true});
            if (ic)
                polygon.push_back({c, false});
            if (crossAll || ic != ib)
                polygon.push_back({sidePoint(i, j + 1, i + 1, j + 1), true});
            if (ib)
                polygon.push_back({b, false});
            if (crossAll || ib != ia)
                polygon.push_back({sidePoint(i, j, i, j + 1), true});
            // Outline points lie at height 0 and belong to both surfaces; only grid nodes have a
            // separate back copy.
            auto mirror = [&](const Vertex& v) { return v.onOutline ? v.index : v.index + backOffset; };
            if (polygon.size() == 3) {
                mesh.AddFace(polygon[0].index, polygon[1].index, polygon[2].index);
                mesh.AddFace(mirror(polygon[2]), mirror(polygon[1]), mirror(polygon[0]));
                continue;
            }
            PF_Vector3 centre(0.0f, 0.0f, 0.0f);
            for (const Vertex& v : polygon) {
                const PF_Vector3 p = mesh.fPoints[static_cast<size_t>(v.index)];
                // Outline points pull the centre down: heights 2 and 1 with two outline points
                // average to 0.75.
                centre = PF_Vector3(centre.x + p.x, centre.y + p.y, centre.z + (v.onOutline ? 0.0f : p.z));
            }
            const float n = static_cast<float>(polygon.size());
            centre = PF_Vector3(centre.x / n, centre.y / n, centre.z / n);
            mesh.fPoints.push_back(centre);
            const int cf = static_cast<int>(mesh.fPoints.size()) - 1;
            mesh.fPoints.emplace_back(centre.x, centre.y, -centre.z);
            // Holds only while the two centre points are appended directly after each other.
            const int cb = cf + 1;
            for (size_t k = 0; k < polygon.size(); ++k) {
                const Vertex& p = polygon[k];
                const Vertex& q = polygon[(k + 1) % polygon.size()];
                mesh.AddFace(cf, p.index, q.index);
                mesh.AddFace(mirror(q), mirror(p), cb);
            }
        }

    // Texture points over the shape's points, parallel to them.
    PF_Vector2 tlow(1e6f, 1e6f), thigh(-1e6f, -1e6f);
    // The range includes the nodes outside the fill, so it is the whole grid square of side 2 / k.
    // The outline's longer side therefore covers 0.91 of the -0.5 to 0.5 texture range.
    for (size_t i = static_cast<size_t>(pShape); i < mesh.fPoints.size(); ++i) {
        tlow = PF_Vector2(std::min(tlow.x, mesh.fPoints[i].x), std::min(tlow.y, mesh.fPoints[i].y));
        thigh = PF_Vector2(std::max(thigh.x, mesh.fPoints[i].x), std::max(thigh.y, mesh.fPoints[i].y));
    }
    const float w = thigh.x - tlow.x, h = thigh.y - tlow.y;
    for (size_t i = static_cast<size_t>(pShape); i < mesh.fPoints.size(); ++i) {
        const float s = w > 0.0f ? (mesh.fPoints[i].x - tlow.x) / w - 0.5f : 0.0f;
        const float t = h > 0.0f ? (thigh.y - mesh.fPoints[i].y) / h - 0.5f : 0.0f;
        mesh.fTexturePoints.push_back(EffectTexturePoint(shape, s, t));
    }
    // Point indices can double as texture indices because one texture point was added per point in
    // the same order; this needs both lists to be equally long on entry.
    for (size_t f = facesFrom; f < mesh.fFaces.size(); ++f) {
        M_Face3D& face = mesh.fFaces[f];
        face.t1 = face.p1;
        face.t2 = face.p2;
        face.t3 = face.p3;
        face.t4 = face.p4;
    }
}
