// Fuzz harness for the preview plug-in's thumbnail path: the input is saved as
// a legacy document, a project file and a compressed document in turn, and each
// is searched for its stored thumbnail.
#include <cstdint>

#include "FuzzScratchFile.h"
#include "ql_thumbnaildata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FuzzScratchFile legacy(".orva", data, size); legacy.IsWritten())
        OrvaFormatThumbnailData(legacy.Path());
    if (FuzzScratchFile project(".zavoproj", data, size); project.IsWritten())
        OrviaProjectThumbnailData(project.Path());
    if (FuzzScratchFile compressed(".zavo", data, size); compressed.IsWritten())
        OrviaFormatThumbnailData(compressed.Path());
    return 0;
}
