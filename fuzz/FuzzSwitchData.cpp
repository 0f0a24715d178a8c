// Reads the input as a switch data file into a switch layer with a few
// children and keys, at several frame offsets, then evaluates the layer at
// the keyed frames.
#include "FuzzScratchFile.h"
#include "switchlayer.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScratchFile file(".txt", data, size);
    if (!file.IsWritten())
        return 0;
    for (const int offset : {0, 100, -5, 2147483000}) {
        std::unique_ptr<SwitchLayer> layer(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
        for (const char* name : {"rest", "AI", "AI 2", "O"}) {
            ZavoLayer* child = SwitchLayer::newSwitchLayer();
            child->SetName(name);
            layer->AddLayer(child);
        }
        layer->fSwitchValues.SetValue(5, "O");
        layer->fSwitchValues.SetValue(20, "rest");
        layer->SetSourceFile(file.Path(), offset);
        for (int id = 0; id < layer->fSwitchValues.CountKeys() && id < 16; ++id) {
            const int frame = layer->fSwitchValues.GetKeyWhen(id);
            (void)layer->ActiveChild(frame);
            (void)layer->NextActiveChild(frame);
        }
    }
    return 0;
}
