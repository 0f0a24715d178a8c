#pragma once
#include <deque>

#include "bmediaplugin.h"
#include "gvmediapreset.h"

class PF_Error;

// What every media plug-in shares: the presets loaded from XML preset files and the
// class-wide hook that names options.
class GVMediaPlugin : public BMediaPlugin {
public:
    // The operating-system version presets are checked against.
    struct SystemVersion {
        unsigned long fMajor;
        unsigned long fMinor;
    };

    GVMediaPlugin();
    ~GVMediaPlugin() override;

    unsigned long NumPresets() override;
    // Null when `index` is not below NumPresets().
    BMediaPreset* Preset(unsigned long index) override;
    // Appends the presets of the file the running system can use; true when at least
    // one was appended. A malformed file prints the parser's message and line, adds
    // nothing and, when `error` is given, stores a record there.
    bool LoadPresetFile(const char* path) override;
    bool LoadPresetFile(const char* path, PF_Error** error);
    void SetLocalizationProc(LocalizationProc proc, void* data) override;

    // The version "requiredosversion" is compared with. It starts above every version
    // a preset can ask for, so that every preset is accepted until it is set.
    static SystemVersion RunningSystemVersion();
    static void SetRunningSystemVersion(SystemVersion version);

    // The localisation hook and its data: process-wide, set before any option lookup.
    static LocalizationProc smLocalizationProc;
    static void* smLocalizationData;

private:
    // A deque, so that a second file's presets never move the first ones: open files
    // and callers keep pointers to them.
    std::deque<GVMediaPreset> fPresets;
};
