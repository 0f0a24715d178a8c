#pragma once
#include "bplugin.h"
#include "bmediapresetoption.h"

class BMediaFile;
class BMediaPreset;

// A media plug-in: opens movie and sound files for reading or writing and carries
// named export presets.
class BMediaPlugin : public BPlugin {
public:
    enum E_OPENMODE : int { eOpenRead = 0, eOpenWrite = 1 };
    enum eLanguageCode : int { eLanguagePrimary = 0, eLanguageSecondary = 1 };
    // Gives the display name of an option in a language; may return null.
    using LocalizationProc = const char* (*)(void* data, BMediaPresetOption::ePresetOptionId id,
                                             eLanguageCode language);

    ~BMediaPlugin() override = default;
    // A new file owned by the caller (released through its Destroy), or null.
    // `flags` is not interpreted; `options` is an options string and may be null.
    virtual BMediaFile* OpenFile(const char* path, E_OPENMODE mode, unsigned long flags,
                                 const char* options) = 0;
    virtual unsigned long NumPresets() = 0;
    virtual BMediaPreset* Preset(unsigned long index) = 0;
    virtual bool LoadPresetFile(const char* path) = 0;
    virtual void SetLocalizationProc(LocalizationProc proc, void* data) = 0;
};
