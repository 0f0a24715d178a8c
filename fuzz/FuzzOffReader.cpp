// Fuzz harness for the OFF reader: the input as an OFF file, read into a mesh
// whose faces are then checked and used.
#include "FuzzScratchFile.h"
#include "m_mesh3d.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile file(".off", data, size);
    if (!file.IsWritten())
        return 0;
    M_Mesh3D mesh;
    if (!mesh.ImportOFF(file.Path()))
        return 0;
    if (mesh.DropInvalidFaces() != 0)
        std::abort();
    mesh.ScaleToRadius(1.0f);
    mesh.RebuildNormals(true);
    return 0;
}
