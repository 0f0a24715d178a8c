// The children a switch layer shows.
#include "switchlayer.h"

#include <cstring>

namespace {

ZavoLayer* ChildNamed(const GroupLayer& group, const char* name)
{
    // Of children sharing a name, the first in order wins.
    for (int i = 0; i < group.CountLayers(); ++i)
        if (std::strcmp(group.Layer(i)->Name(), name) == 0)
            return group.Layer(i);
    return nullptr;
}

}  // namespace

ZavoLayer* SwitchLayer::ActiveChild(int frame)
{
    if (CountLayers() == 0)
        return nullptr;
    ZavoLayer* named = ChildNamed(*this, fSwitchValues.GetValue(DocToLayerFrame(frame)));
    // A name matching no child falls back to the first.
    return named ? named : Layer(0);
}

ZavoLayer* SwitchLayer::NextActiveChild(int frame)
{
    const int layerFrame = DocToLayerFrame(frame);
    for (int id = 0; id < fSwitchValues.CountKeys(); ++id) {
        const int when = fSwitchValues.GetKeyWhen(id);
        // With keys at 0, 10 and 20 and layer frame 10, the key at 20 is taken.
        if (when <= layerFrame)
            continue;
        if (ZavoLayer* next = ChildNamed(*this, fSwitchValues.GetValue(when)))
            return next;
        // Further keys are not tried: an unmatched name here leaves the current child as the
        // answer.
        break;
    }
    return ActiveChild(frame);
}
