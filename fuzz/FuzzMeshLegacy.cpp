// Reads the input as a legacy text mesh block at several format versions, into an
// empty mesh and appended to the result of the first read.
#include "m_mesh.h"
#include "pf_memstream.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    for (int version : {11, 19, 47, 56}) {
        M_Mesh mesh;
        for (int pass = 0; pass < 2; ++pass) {
            PF_MemStream stream;
            stream.OpenRead(data, static_cast<int>(size));
            stream.fVersion = version;
            (void)mesh.Load(&stream, false, nullptr, nullptr);
        }
    }
    return 0;
}
