// Reads the input as bare project JSON through the document's JSON reading: the
// path of an opened project file and of the in-memory copies render threads read.
#include "pf_documentreader.h"
#include "zavodoc.h"
#include "zavodocreader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZavoDocReader reader;
    if (!reader.load(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    ZavoDoc document;
    try {
        document.Load(reader, true);
    } catch (...) {
        // Every reading fault is thrown to the file loader, which makes it an error record.
    }
    return 0;
}
