#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

class M_Curve;
class M_Mesh;
class M_Point;

// Checks that a mesh's objects agree with each other: every slot below a count
// holds an object owned by this mesh, every curve's points exist and list the
// curve at that position (and nothing else), every shape edge names an existing
// curve segment, and every group holds exactly its counted indices.
::testing::AssertionResult MeshIsConsistent(const M_Mesh& mesh);

// MeshIsConsistent plus what the repair pass guarantees: every point lies on a
// curve, every curve has two points or more, every shape edge is a segment its
// curve really has, every shape has the edges it needs and a distinct id, and
// every group holds valid point indices.
::testing::AssertionResult MeshIsClean(const M_Mesh& mesh);

// A point at (x, y) appended to the mesh, positioned at frame 0.
M_Point* AddTestPoint(M_Mesh& mesh, float x, float y);
// A curve through the given mesh points, in order, appended to the mesh.
M_Curve* AddTestCurve(M_Mesh& mesh, std::initializer_list<int> points, bool closed);

// Collects the script console's error lines while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    const std::vector<std::string>& Lines() const;
};
