/*
 * Builds a list of presets from the start and end events of XML elements. One working preset
 * gathers the elements; the end of its MediaPreset element has it checked, copied to the list if
 * it passes, and cleared for the next.
 */
#include "gvmediapresetfile.h"

#include "gvmediapresetelement.h"

GVMediaPresetFile::GVMediaPresetFile(const char* fileName) : fFileName(fileName) {}

GVMediaPresetFile::~GVMediaPresetFile() = default;

unsigned long GVMediaPresetFile::NumPresets() {
    return fPresets.size();
}

// The pointer leads into the vector, so it may dangle once StoreElement accepts another preset.
GVMediaPreset* GVMediaPresetFile::Preset(unsigned long index) {
    return index < fPresets.size() ? &fPresets[index] : nullptr;
}

GVString GVMediaPresetFile::FileName() {
    return fFileName;
}

GVString& GVMediaPresetFile::ParseString() {
    return fText;
}

void GVMediaPresetFile::StartElement(const char* name, const char** attributes) {
    const GVString element(name);
    if (element == "Presets")
        return;
    if (element == "MediaPreset")
        fWorking.SetFileName(fFileName);
    GVMediaPresetElement* added = fWorking.AddElement(name);
    for (const char** pair = attributes; pair && pair[0] && pair[1]; pair += 2)
        added->AddAttribute(pair[0], pair[1]);
}

void GVMediaPresetFile::StoreElement(const char* name) {
    const GVString element(name);
    if (element == "Presets")
        return;
    // The element is closed before the check, which looks at the finished tree.
    fWorking.EndElement(name);
    if (element != "MediaPreset")
        return;
    if (fWorking.CheckRequiredAttributes())
        fPresets.push_back(fWorking);
    // Comes after the copy, and for refused presets too.
    fWorking.Clear();
}
