/*
 * Fills a menu with export presets and keeps a format for each preset item, so that a chosen
 * command can be turned back into what to export. BuildPresets drops the old formats, restarts the
 * count of the last id range and runs the builders of the group, which add their entries through
 * AddPreset. The builders compute ids from the public range fields, so these must be set first.
 * Pointers from the lookups last until the formats are next dropped or the menu ends.
 */
#include "exportpresetmenu.h"

#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"
#include "zavoexportformat.h"

#include <cstring>

ExportPresetMenu::ExportPresetMenu(const char* title) : PF_Menu(title) {}

ExportPresetMenu::~ExportPresetMenu() = default;

const ZavoExportFormat* ExportPresetMenu::FormatAt(int index) const
{
    if (index < 0 || index >= CountFormats())
        return nullptr;
    return fFormats[static_cast<size_t>(index)].get();
}

const ZavoExportFormat* ExportPresetMenu::FormatWithID(int id) const
{
    // Formats are compared in item order, so the earlier one wins if two ranges overlap.
    for (const auto& format : fFormats)
        if (format->fPresetID == id)
            return format.get();
    return nullptr;
}

int ExportPresetMenu::IDOfFormatNamed(const char* name) const
{
    for (const auto& format : fFormats)
        if (name && format->fName == name)
            return format->fPresetID;
    return -1;
}

void ExportPresetMenu::ForgetFormats()
{
    fFormats.clear();
}

void ExportPresetMenu::AddPreset(int kind, const char* name, int id)
{
    // The format comes first because the item's text is read from it: the display name, or the
    // plain name when that is empty.
    auto format = std::make_unique<ZavoExportFormat>(static_cast<ZavoExportFormatType>(kind), name, id);
    const PF_String& text = format->fDisplayName.IsEmpty() ? format->fName : format->fDisplayName;
    AddItem(text.Buffer(), 0, id, 0, nullptr);
    fFormats.push_back(std::move(format));
}

// Items already in the menu stay: owners build into an empty menu.
void ExportPresetMenu::BuildPresets(ExportMenuPresetGroup group)
{
    // Animated GIF and SVG share one range through this count: in the full menu they get
    // fOtherFirstID and fOtherFirstID + 1.
    fOtherCount = 0;
    ForgetFormats();
    switch (group) {
    case kExportPresetsAll:
        BuildImageSequencePresets();
        AddItem("", 0, 0, 0, nullptr);
        BuildAllMediaPluginPresets();
        AddItem("", 0, 0, 0, nullptr);
        BuildAnimatedGIFPresets();
        BuildSVGPresets();
        break;
    case kExportPresetsImageSequence:
        BuildImageSequencePresets();
        break;
    case kExportPresetsMedia:
        BuildAllMediaPluginPresets();
        break;
    case kExportPresetsAnimatedGIF:
        BuildAnimatedGIFPresets();
        break;
    case kExportPresetsSVG:
        BuildSVGPresets();
        break;
    default:
        break;
    }
}

// PSD always takes first + 6, even when the range is narrower.
void ExportPresetMenu::BuildImageSequencePresets()
{
    // The last id is part of the range: 10 to 12 gives a width of 2, and i <= 2 lets three formats
    // in.
    const int width = fImageSequenceLastID - fImageSequenceFirstID;
    for (int i = 0; i < 6 && i <= width; ++i)
        AddPreset(EXPORT_FORMAT_IMAGE, gImageWriteFormats[i].fName, fImageSequenceFirstID + i);
    AddPreset(EXPORT_FORMAT_IMAGE, "PSD", fImageSequenceFirstID + 6);
}

// A preset's id minus the range's first id is its index in the preset table.
void ExportPresetMenu::BuildAllMediaPluginPresets()
{
    const int width = fMediaLastID - fMediaFirstID;
    for (int i = 0; i < PF_VideoPresetManager::kPresetCount && i <= width; ++i) {
        PF_VideoPreset preset;
        PF_VideoPresetManager::GetPreset(i, &preset);
        // A separator still uses up its index: with a first id of 50 and "-" at index 2, the
        // preset at index 3 gets 53.
        if (preset.fName == "-")
            AddItem("", 0, 0, 0, nullptr);
        else
            AddPreset(EXPORT_FORMAT_PRESET, preset.fName.Buffer(), fMediaFirstID + i);
    }
}

void ExportPresetMenu::BuildAnimatedGIFPresets()
{
    AddPreset(EXPORT_FORMAT_ANIMATED_GIF, "Animated GIF", fOtherFirstID + fOtherCount);
    ++fOtherCount;
}

void ExportPresetMenu::BuildSVGPresets()
{
    AddPreset(EXPORT_FORMAT_SVG, "SVG", fOtherFirstID + fOtherCount);
    ++fOtherCount;
}
