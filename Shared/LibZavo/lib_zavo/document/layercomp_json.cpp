// The JSON object of a layer comp.
#include "layercomp.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cstring>

// Members go out in their sorted order, so the text does not depend on the order in which layers
// were added.
void LayerComp::Save(ZavoDocWriter& writer) const
{
    writer.startObject();
    writer.writeValue("name", fName.Buffer());
    writer.writeValue("uuid", fUUID.Buffer());
    writer.writeValue("layercomp_autoaddswitchchildren", fAddSwitchChildren);
    writer.writeValue("layercomp_autoaddsgroupchildren", fAddGroupChildren);
    writer.writeKey("layer_ids");
    writer.startArray();
    for (const PF_String& uuid : fLayerUUIDs)
        writer.write(uuid.Buffer());
    writer.endArray();
    writer.endObject();
}

void LayerComp::Load(const ZavoDocReader& reader)
{
    // The callback below appends, so without this a second Load into the same comp would keep the
    // former members.
    fLayerUUIDs.clear();
    fName = "";
    fAddSwitchChildren = fAddGroupChildren = false;
    // These keys are optional: passing false for required lets a file without them load.
    reader.readValue("name", fName, false);
    reader.readValue("uuid", fUUID, false);
    reader.readValue("layercomp_autoaddswitchchildren", fAddSwitchChildren, false);
    reader.readValue("layercomp_autoaddsgroupchildren", fAddGroupChildren, false);
    reader.readArray("layer_ids", false, [&](unsigned) {
        PF_String uuid;
        if (reader.readValue(uuid, false))
            fLayerUUIDs.push_back(uuid);
    });
    const auto byBytes = [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; };
    // A file listing b, a, b becomes a, b, b here, and the unique below then leaves a, b.
    std::sort(fLayerUUIDs.begin(), fLayerUUIDs.end(), byBytes);
    fLayerUUIDs.erase(std::unique(fLayerUUIDs.begin(), fLayerUUIDs.end()), fLayerUUIDs.end());
}
