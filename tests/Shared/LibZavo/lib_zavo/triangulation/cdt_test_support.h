#pragma once
// Independent checks of a triangulation's structure and geometry, with exact
// arithmetic, shared by the triangulation tests.
#include "cdt_triangulation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zavo_test {

struct IntPoint {
    std::int64_t x;
    std::int64_t y;
};

std::vector<CDT::V2d> ToV2d(const std::vector<IntPoint>& points);

// Random distinct points with integer coordinates in [-range, range].
std::vector<IntPoint> RandomGridPoints(std::mt19937& rng, std::size_t count, std::int64_t range);

// Corners counterclockwise and non-degenerate, neighbour links mutual across
// the same side, incident lists exactly the live triangles of each vertex.
// Returns an empty string when all holds, else the first broken rule.
std::string StructureProblem(const CDT::Triangulation& triangulation);

// No point strictly inside the circumcircle of a triangle across any side
// that is not a constraint edge (the local test implies the global one).
std::string LocalDelaunayProblem(const CDT::Triangulation& triangulation);

bool HasSide(const CDT::Triangulation& triangulation, CDT::Index a, CDT::Index b);

// Triangles as corner triples rotated to start at their smallest corner, sorted.
std::vector<std::array<CDT::Index, 3>> CanonicalTriangles(const CDT::Triangulation& triangulation);

// Twice the area covered by the triangles of integer points.
std::int64_t DoubledArea(const CDT::Triangulation& triangulation, const std::vector<IntPoint>& points);

// Number of points on the boundary of the convex hull, collinear ones included.
std::size_t HullBoundaryPointCount(const std::vector<IntPoint>& points);
std::int64_t DoubledHullArea(const std::vector<IntPoint>& points);

// Number of closed polygons (even-odd) that contain the point strictly.
int NestingDepth(const std::vector<std::vector<IntPoint>>& loops, std::int64_t x3, std::int64_t y3);

std::mt19937 SeededGenerator(unsigned seed);

// The text of the exception the action throws, or "(no failure)".
std::string FailureMessage(const std::function<void()>& action);

} // namespace zavo_test
