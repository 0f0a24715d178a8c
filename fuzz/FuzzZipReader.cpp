// Fuzz harness for the zip reader: opens the input as an archive through the
// C interface, walks every entry and decodes its data.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kqzip/kqzip.h"

namespace {

std::string ScratchPath()
{
    static const std::string path = "/tmp/fuzz_zip_reader_" + std::to_string(getpid()) + ".zip";
    return path;
}

void ReadEntry(KQZipArchiveHandle archive, KQZipItemHandle item)
{
    if (!KQZipFileOpen(archive, item)) return;
    char buffer[65536];
    // Entries of a few megabytes are enough to reach every decoding path.
    for (int pieces = 0; pieces < 64 && KQZipFileRead(archive, buffer, sizeof buffer) > 0; ++pieces) {
    }
    KQZipFileClose(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    KQZipArchiveHandle archive = nullptr;
    if (KQZipArchiveOpen(path.c_str(), nullptr, &archive)) {
        KQZipItemHandle item;
        for (int count = 0; count < 10000 && KQZipGetNextItemHandle(archive, &item); ++count) {
            KQZipItemInfo info;
            KQZipGetItemInfo(item, &info);
            if (info.nType == 1) ReadEntry(archive, item);
        }
    }
    if (archive) KQZipArchiveClose(archive);
    std::remove(path.c_str());
    return 0;
}
