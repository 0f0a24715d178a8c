/*
 * Files each edge's filled shapes under a 64-bit key made from curve and segment, so a lookup
 * costs one hash search. The lists are a snapshot, so Build has to run again after shapes, edges
 * or fills change.
 */
#include "meshseamindex.h"

#include "m_mesh.h"
#include "m_shape.h"

void MeshSeamIndex::Build(const M_Mesh& mesh)
{
    fShapes.clear();
    fShapeCount = mesh.CountShapes();
    fBuilt = true;
    for (int i = 0; i < fShapeCount; ++i) {
        const M_Shape* shape = mesh.fShapes[static_cast<size_t>(i)];
        if (!shape || !shape->fHasFill)
            continue;
        for (int e = 0; e < shape->CountEdges(); ++e) {
            int curve = 0, segment = 0;
            shape->GetEdge(e, curve, segment);
            std::vector<int>& holders = fShapes[Key(curve, segment)];
            // Shapes come in ascending order, so a repeat of shape i can only be the last entry.
            if (holders.empty() || holders.back() != i)
                holders.push_back(i);
        }
    }
}

const std::vector<int>& MeshSeamIndex::FilledShapesOn(int curve, int segment) const
{
    static const std::vector<int> kNone;
    const auto found = fShapes.find(Key(curve, segment));
    return found == fShapes.end() ? kNone : found->second;
}

uint64_t MeshSeamIndex::Key(int curve, int segment)
{
    // The inner 32-bit casts stop a negative number from spreading its sign into the other half.
    // Curve 1, segment 2 gives 0x100000002.
    return (static_cast<uint64_t>(static_cast<uint32_t>(curve)) << 32) | static_cast<uint32_t>(segment);
}
