#pragma once
#include <vector>

#include "gvmediapreset.h"
#include "gvstring.h"

// The parse state of one XML preset file: the presets accepted so far and the one
// being read.
class GVMediaPresetFile {
public:
    explicit GVMediaPresetFile(const char* fileName);
    virtual ~GVMediaPresetFile();

    virtual unsigned long NumPresets();
    // Null when `index` is not below NumPresets().
    virtual GVMediaPreset* Preset(unsigned long index);
    virtual GVString FileName();
    // The start of an element, with its attributes as expat gives them: name, value,
    // name, value, ..., null.
    virtual void StartElement(const char* name, const char** attributes);
    // The end of an element.
    virtual void StoreElement(const char* name);
    // The text content collected so far (read, not interpreted).
    virtual GVString& ParseString();

private:
    std::vector<GVMediaPreset> fPresets;
    GVMediaPreset fWorking;
    GVString fFileName;
    GVString fText;
};
