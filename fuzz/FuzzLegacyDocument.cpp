// Reads the input as a legacy text document: the document, layer and mesh
// readers behind opening a word balloon or any other document in that form.
#include "pf_memstream.h"
#include "zavodoc.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX))
        return 0;
    PF_MemStream stream;
    stream.OpenRead(data, static_cast<int>(size));
    const ZavoDoc document(&stream, true);
    return 0;
}
