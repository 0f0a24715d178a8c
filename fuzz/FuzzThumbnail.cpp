// Fuzz harness for the preview plug-in's thumbnail path: the input is saved as
// a legacy document, a project file and a compressed document in turn, and each
// is searched for its stored thumbnail.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "ql_thumbnaildata.h"

namespace {

std::string ScratchPath(const char* extension)
{
    return "/tmp/fuzz_thumbnail_" + std::to_string(getpid()) + "." + extension;
}

bool Save(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string legacy = ScratchPath("orva");
    const std::string project = ScratchPath("zavoproj");
    const std::string compressed = ScratchPath("zavo");
    if (Save(legacy, data, size))
        OrvaFormatThumbnailData(legacy.c_str());
    if (Save(project, data, size))
        OrviaProjectThumbnailData(project.c_str());
    if (Save(compressed, data, size))
        OrviaFormatThumbnailData(compressed.c_str());
    std::remove(legacy.c_str());
    std::remove(project.c_str());
    std::remove(compressed.c_str());
    return 0;
}
