// Reads the input as a vector layer's legacy block at several format versions,
// writes what was read and reads that back.
#include "meshlayer.h"
#include "pf_memstream.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    for (int version : {13, 37, 46, 51, 56}) {
        MeshLayer layer;
        PF_MemStream stream;
        stream.OpenRead(data, static_cast<int>(size));
        stream.fVersion = version;
        if (!layer.Load(&stream))
            continue;
        PF_MemStream written;
        written.OpenWrite(256);
        written.fVersion = version;
        layer.Save(&written);
        PF_MemStream again;
        again.OpenRead(written.Data(), written.FileSize());
        again.fVersion = version;
        MeshLayer reread;
        (void)reread.Load(&again);
    }
    return 0;
}
