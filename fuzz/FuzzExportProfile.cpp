// Fuzz harness for export profiles: the input is read as a profile file by the
// exporter's reader and by the batch export window's reader, and what each
// read is written back in its own layout.
#include <cstdint>

#include "FuzzScratchFile.h"
#include "batchexportprofile.h"
#include "exportqueueprofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile file(".zavoexport", data, size);
    if (!file.IsWritten())
        return 0;
    ExportQueueProfile exporter;
    exporter.fPath = PF_Path(file.Path());
    (void)exporter.Load();
    (void)exporter.Text();
    BatchExportProfile batch;
    batch.fPath = exporter.fPath;
    (void)batch.Read();
    (void)batch.Text();
    return 0;
}
