#pragma once
#include "pf_menu.h"

#include <memory>
#include <vector>

class ZavoExportFormat;

// What ExportPresetMenu::BuildPresets appends; 3, 4 and 5 are reserved and
// build nothing.
enum ExportMenuPresetGroup : int {
    kExportPresetsAll = 0,
    kExportPresetsImageSequence = 1,
    kExportPresetsMedia = 2,
    kExportPresetsReserved3 = 3,
    kExportPresetsReserved4 = 4,
    kExportPresetsReserved5 = 5,
    kExportPresetsAnimatedGIF = 6,
    kExportPresetsSVG = 7,
};

// The concrete presets of an export: image formats (and PSD), the movie
// presets, animated GIF and SVG. Each preset item carries one export format
// the menu owns, whose id is the item's command, so that the owner turns the
// checked item back into a format. The owner sets the three id ranges before
// building.
class ExportPresetMenu : public PF_Menu {
public:
    explicit ExportPresetMenu(const char* title);
    ~ExportPresetMenu() override;

    // Forgets the formats, then appends the group's items to those there are.
    void BuildPresets(ExportMenuPresetGroup group);
    void BuildImageSequencePresets();
    void BuildAllMediaPluginPresets();
    void BuildAnimatedGIFPresets();
    void BuildSVGPresets();

    // The preset formats in item order (separators have none).
    int CountFormats() const { return static_cast<int>(fFormats.size()); }
    const ZavoExportFormat* FormatAt(int index) const;
    // The format whose id is `id`; null when none has it.
    const ZavoExportFormat* FormatWithID(int id) const;
    // The id of the first format named exactly `name`; -1 when none is.
    int IDOfFormatNamed(const char* name) const;

    int fImageSequenceFirstID = 0;
    int fImageSequenceLastID = 0;
    int fMediaFirstID = 0;
    int fMediaLastID = 0;
    int fOtherFirstID = 0;
    int fOtherLastID = 0;

private:
    void AddPreset(int kind, const char* name, int id);
    void ForgetFormats();

    int fOtherCount = 0;  // presets built in the other range since the last BuildPresets
    std::vector<std::unique_ptr<ZavoExportFormat>> fFormats;
};
