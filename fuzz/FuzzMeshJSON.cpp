// Reads the input as a vector mesh object, as a snapshot and as a document file,
// each into an empty mesh and appended to a mesh that already holds a drawing.
#include "m_mesh.h"
#include "pf_error.h"
#include "zavodocreader.h"

#include <cstdint>

namespace {

void ReadMesh(const uint8_t* data, size_t size, bool fromFile, M_Mesh& mesh)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    if (reader.load(reinterpret_cast<const char*>(data), size, &error)) {
        if (fromFile)
            reader.fDocPath = "/nonexistent/drawing.zavo";
        ZavoDocReader::catchReadFailures([&] { mesh.Load(reader, false, nullptr, nullptr); }, &error);
    }
    delete error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool fromFile : {false, true}) {
        M_Mesh mesh;
        ReadMesh(data, size, fromFile, mesh);
        ReadMesh(data, size, fromFile, mesh);
    }
    return 0;
}
