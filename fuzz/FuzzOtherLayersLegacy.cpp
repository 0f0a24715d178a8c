// Reads the input as the legacy block of a switch, particle, note, patch and
// text layer at several format versions, writes what was read back out and
// reads that once more.
#include "notelayer.h"
#include "particlelayer.h"
#include "patchlayer.h"
#include "pf_memstream.h"
#include "switchlayer.h"
#include "textlayer.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace {

ZavoLayer* MakeLayer(int kind)
{
    switch (kind) {
    case 0: return SwitchLayer::newSwitchLayer();
    case 1: return ParticleLayer::newParticleLayer();
    case 2: return NoteLayer::newNoteLayer();
    case 3: return PatchLayer::newPatchLayer();
    default: return TextLayer::newTextLayer();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    for (int kind = 0; kind < 5; ++kind)
        for (const int version : {20, 29, 37, 46, 56}) {
            std::unique_ptr<ZavoLayer> layer(MakeLayer(kind));
            PF_MemStream stream;
            stream.OpenRead(data, static_cast<int>(size));
            stream.fVersion = version;
            if (!layer->Load(&stream))
                continue;
            layer->SetCurFrame(3, false, kMuteHonoured);
            PF_MemStream out;
            out.OpenWrite(1024);
            out.fVersion = version;
            layer->Save(&out);
            std::unique_ptr<ZavoLayer> again(MakeLayer(kind));
            PF_MemStream back;
            back.OpenRead(out.Data(), out.FileSize());
            back.fVersion = version;
            (void)again->Load(&back);
        }
    return 0;
}
