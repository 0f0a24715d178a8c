// Fuzz harness for the thumbnailer's image work: the input is the JPEG a
// document stores; it is checked, then decoded at a reduced scale and written
// as a PNG thumbnail.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratchFile.h"
#include "ql_thumbnailimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> jpeg(data, data + size);
    if (!QLIsReadableJPEG(jpeg))
        return 0;
    const FuzzScratchFile output(".png", nullptr, 0);
    if (!output.IsWritten())
        return 0;
    std::string error;
    (void)QLWriteThumbnailPNG(jpeg, 48, output.Path(), error);
    return 0;
}
