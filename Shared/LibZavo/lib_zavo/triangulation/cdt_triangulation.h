#pragma once
// Constrained Delaunay triangulation of single-precision points. Points are
// inserted into an enclosing super-triangle with Delaunay flips, constraint
// edges are then forced in as triangle sides, and one of the two erasures
// removes the triangles outside the constraint loops (even-odd nesting) or
// outside the convex hull, leaving triangles that index the caller's points.
//
// Failures throw std::runtime_error with a fixed message; the triangulation is
// not used after one. A triangulation object belongs to one thread at a time.
#include "cdt_edge.h"
#include "cdt_index.h"
#include "cdt_triangle.h"
#include "cdt_v2d.h"
#include "cdt_vertex.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace CDT {

class Triangulation {
public:
    // randomSampleCount: how many extra random vertices the search for a
    // point-location start samples when no vertex of the batch lies near the
    // point yet.
    explicit Triangulation(Index randomSampleCount = 10);

    // Inserts a batch of points; the k-th point of the first batch becomes
    // vertex k after an erasure. The first batch also builds the super-triangle.
    // A point equal to an earlier one gets a vertex of its own that is a corner
    // of no triangle. Every finite coordinate is decided exactly. Throws
    // std::invalid_argument, with nothing inserted, for a non-finite coordinate
    // or a first batch spread so wide (near the largest float) that no enclosing
    // triangle fits, and std::logic_error after an erasure.
    void insertVertices(const std::vector<V2d>& points);

    // Forces each edge, given in the caller's point numbering, in as triangle
    // sides (split at points it runs through) and records it in constraintEdges.
    // Throws std::out_of_range, before any change, for an edge to a point that
    // does not exist.
    void insertConstraintEdges(const std::vector<Edge>& edges);

    // Forces one edge given in the triangulation's own numbering (super-triangle
    // corners first); std::out_of_range for a vertex that does not exist.
    void insertEdge(Edge edge);

    // Triangulates the pseudo-polygon on the base a-b with the given vertices
    // (all left of a->b, in boundary order); returns the triangle on the base,
    // or for an empty list the live triangle already sharing a-b.
    Index triangulatePseudopolygon(Index a, Index b, const std::vector<Index>& polygon);

    // Keeps the triangles at odd constraint-loop nesting depth, then removes
    // the super-triangle.
    void eraseOuterTrianglesAndHoles();

    // Keeps the triangles inside the convex hull of the points, then removes
    // the super-triangle.
    void keepConvexHull();

    // Renumbers vertices to the caller's numbering once no triangle has a
    // super-triangle corner.
    void eraseSuperTriangleVertices();

    // Slot management. addTriangle reuses the last detached slot, else appends.
    Index addTriangle();
    Index addTriangle(const Triangle& triangle);
    void addAdjacentTriangle(Index vertex, Index triangle);
    void makeDummy(Index triangle);
    void eraseDummies();

    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::unordered_set<Edge, EdgeHash> constraintEdges;
    std::vector<Index> dummyTriangles; // detached slots, reused from the back
    Index randomSampleCount;
    Index vertexIndexOffset = 0; // 3 while the super-triangle exists

private:
    void createSuperTriangle(const std::vector<V2d>& points);
    void insertVertex(const V2d& point);
    Index startVertex(const V2d& point) const;
    void buildStartGrid(const std::vector<V2d>& points);
    std::size_t startCell(const V2d& point, int level) const;
    void recordStart(const V2d& point, Index vertex);
    Index walkToTriangle(Index startVertex, const V2d& point);
    void splitSharedSide(Index t, Index u, Index v, std::vector<Index>& flipStack);
    void splitInside(Index t, Index v, std::vector<Index>& flipStack);
    void restoreDelaunay(Index v, std::vector<Index>& flipStack);
    bool isFlipNeeded(Index v, Index o, Index cw, Index ccw) const;
    void flipSharedSide(Index t, Index u);
    void replaceNeighbour(Index t, Index oldNeighbour, Index newNeighbour);
    void removeAdjacentTriangle(Index vertex, Index triangle);

    // One step of insertEdge: returns true and sets rest when a remaining part
    // of the edge still has to be forced.
    bool insertEdgePart(Edge edge, Edge& rest);
    Index sharedTriangle(Index a, Index b) const;
    Index chooseApex(Index a, Index b, const std::vector<Index>& polygon, std::size_t begin, std::size_t end) const;
    Index storePseudopolygonTriangle(Index a, Index b, Index c, Index t1, bool t1Outside, Index t2, bool t2Outside);
    void linkToSide(Index outside, Index a, Index c, Index inside);
    void linkFirstFreeSide(Index t, Index neighbour);

    void completeConvexHull();
    std::vector<Index> hullCorners() const;
    void flipToDelaunayInside();

    double orient(Index a, Index b, const V2d& p) const;

    std::vector<unsigned> m_walkVisit; // per-triangle mark of the walk in progress
    unsigned m_walkStamp = 0;

    // Where walks start: grids over the batch's bounding box at every
    // resolution from one cell to about one cell per point (level l has
    // 2^l x 2^l cells), each cell holding the latest vertex inserted in it. A
    // walk starts from the finest cell around the point that holds one, so it
    // crosses few triangles whatever the size of the mesh.
    struct StartGrid {
        double lowX = 0.0, lowY = 0.0;
        double cellsPerUnitX = 0.0, cellsPerUnitY = 0.0; // at the finest level
        int finestLevel = -1;                            // -1: no grid
        std::vector<std::vector<Index>> cells;           // per level; noNeighbour when empty
    };
    StartGrid m_startGrid;
};

} // namespace CDT
