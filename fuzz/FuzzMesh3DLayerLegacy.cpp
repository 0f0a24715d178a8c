// Reads the input as a 3D layer's legacy block at the versions that change its
// form, writes what was read and reads that back.
#include "mesh3dlayer.h"
#include "pf_memstream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    for (int version : {18, 19, 37, 38, 56}) {
        Mesh3DLayer layer;
        PF_MemStream stream;
        stream.OpenRead(data, static_cast<int>(size));
        stream.fVersion = version;
        if (!layer.Load(&stream))
            continue;
        if (layer.Mesh()->DropInvalidFaces() != 0)
            std::abort();
        PF_MemStream written;
        written.OpenWrite(256);
        written.fVersion = version;
        layer.Save(&written);
        PF_MemStream again;
        again.OpenRead(written.Data(), written.FileSize());
        again.fVersion = version;
        Mesh3DLayer reread;
        (void)reread.Load(&again);
    }
    return 0;
}
