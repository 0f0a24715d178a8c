#pragma once

class PF_String;
struct PF_VideoPreset;

// The fixed table of movie presets the export menus list ("-" entries are menu
// separators) and the movie writer resolves by name.
class PF_VideoPresetManager {
public:
    static constexpr int kPresetCount = 18;

    PF_VideoPresetManager() = delete;

    // The index of the first entry named exactly `name`; -1 when none.
    static int GetPresetID(const char* name);
    // Fills `preset` for an index 0 to 17; any other index leaves it as it is.
    static void GetPreset(int index, PF_VideoPreset* preset);
};
