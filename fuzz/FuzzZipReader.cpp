// Fuzz harness for the zip reader: opens the input as an archive through the
// C interface, walks every entry and decodes its data.
#include <cstdint>

#include "FuzzScratchFile.h"
#include "kqzip/kqzip.h"

namespace {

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
    const FuzzScratchFile file(".zip", data, size);
    if (!file.IsWritten()) return 0;

    KQZipArchiveHandle archive = nullptr;
    if (KQZipArchiveOpen(file.Path(), nullptr, &archive)) {
        KQZipItemHandle item;
        for (int count = 0; count < 10000 && KQZipGetNextItemHandle(archive, &item); ++count) {
            KQZipItemInfo info;
            KQZipGetItemInfo(item, &info);
            if (info.nType == 1) ReadEntry(archive, item);
        }
    }
    if (archive) KQZipArchiveClose(archive);
    return 0;
}
