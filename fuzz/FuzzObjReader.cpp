// Fuzz harness for the OBJ reader: the input as an OBJ file, read into a mesh
// that is then drawn from (normals and edges rebuilt over every face).
#include "FuzzScratchFile.h"
#include "m_mesh3d.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile file(".obj", data, size);
    if (!file.IsWritten())
        return 0;
    M_Mesh3D mesh;
    if (!mesh.ImportOBJ(file.Path()))
        return 0;
    // Every face that stays names existing points.
    if (mesh.DropInvalidFaces() != 0)
        std::abort();
    mesh.RebuildNormals(true);
    mesh.RebuildEdgeList();
    return 0;
}
