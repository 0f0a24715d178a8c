#pragma once
#include "pf_path.h"            // held by value
#include "pf_stringlist.h"      // held by value
#include "zavorenderoptions.h"  // held by value

class PF_JSONReader;
class PF_JSONWriter;

// One document of an export profile with its own render settings: where the
// document lies, how it is rendered and where the output goes.
class ExportQueueProfileItem {
public:
    // An empty path, the default render options and no layer comps.
    ExportQueueProfileItem();

    // Reads the current JSON value (an object) into the item. Every member
    // is optional but "renderMutedChannels"; a missing required member or a
    // member of another JSON type ends the reader's walk with an error.
    void Read(const PF_JSONReader& reader);
    // Writes the item as one object in the exporter's member order.
    void Write(PF_JSONWriter& writer) const;

    PF_Path fDocPath;
    ZavoRenderOptions fOptions;
    // The document's layer comps, index for index; the writer names the
    // chosen one with them.
    PF_StringList fLayerCompNames;
    PF_StringList fLayerCompIDs;
};
