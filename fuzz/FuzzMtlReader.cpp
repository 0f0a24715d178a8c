// Fuzz harness for the MTL reader: the input as a material library that a
// small OBJ file names and uses.
#include "FuzzScratchFile.h"
#include "m_mesh3d.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile library(".mtl", data, size);
    if (!library.IsWritten())
        return 0;
    const std::string obj = std::string("mtllib ") + library.Path() +
                            "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\nusemtl 1\nf 3 2 1\n";
    FuzzScratchFile model(".obj", reinterpret_cast<const uint8_t*>(obj.data()), obj.size());
    if (!model.IsWritten())
        return 0;
    M_Mesh3D mesh;
    if (!mesh.ImportOBJ(model.Path()))
        return 0;
    for (const M_Face3D& face : mesh.fFaces)
        if (face.matID >= mesh.CountMaterials())
            std::abort();
    return 0;
}
