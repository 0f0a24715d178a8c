// Fuzz harness for the layered Photoshop reader: opens the input, names every
// layer, resolves an identifier and reads every layer's pixels, trimmed and not.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pf_baseimage.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_psd_reader_" + std::to_string(getpid()) + ".psd";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    PF_PsdReader reader;
    if (reader.Open(path.c_str()) == PF_PsdReader::kOK) {
        for (int i = 0; i < reader.fPSD->fLayerCount && i < 64; ++i) {
            (void)reader.FullLayerName(i);
            PF_BaseImage image;
            (void)reader.ReadLayer(i, &image, (i & 1) != 0);
        }
        PF_PsdLayerIdentifier identifier;
        identifier.FromString("1|3|Group/Layer");
        (void)reader.IdentifierToIndex(identifier);
    }
    std::remove(path.c_str());
    return 0;
}
