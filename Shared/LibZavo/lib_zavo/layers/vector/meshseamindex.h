#pragma once
// For each edge of a mesh, the filled shapes that hold it, in shape order:
// a pass draws the seams a shape shares with the filled shapes below it, and
// searching every lower shape in every pass made a frame's seams cost the
// square of the shape count.
#include <cstdint>
#include <unordered_map>
#include <vector>

class M_Mesh;

class MeshSeamIndex {
public:
    // Indexes the mesh's shapes as they stand; earlier contents are dropped.
    void Build(const M_Mesh& mesh);
    // Whether the index was built for a mesh of that many shapes.
    bool Covers(int shapeCount) const { return fBuilt && fShapeCount == shapeCount; }
    // The indices of the filled shapes holding that edge, ascending, each once;
    // empty when none.
    const std::vector<int>& FilledShapesOn(int curve, int segment) const;

private:
    static uint64_t Key(int curve, int segment);
    std::unordered_map<uint64_t, std::vector<int>> fShapes;
    int fShapeCount = 0;
    bool fBuilt = false;
};
