// Opens the input as a document file: a zip container or bare project JSON,
// told apart by content as any opened ".zavo" file is.
#include "FuzzScratchFile.h"
#include "pf_error.h"
#include "zavodoc.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile file(".zavo", data, size);
    if (!file.IsWritten())
        return 0;
    ZavoDoc document;
    PF_Error* error = nullptr;
    (void)document.Load(file.Path(), true, true, &error);
    std::unique_ptr<PF_Error> owned(error);
    return 0;
}
