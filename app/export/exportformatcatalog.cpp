/*
 * Gathers the exportable formats into one table of groups and fills two menus from it. The table
 * is made on first use and then shared by the name lookup and both menu builders, so a group
 * number from one of them fits the others. Menu ids are a base plus a position in this table,
 * which ties them to its order.
 */
#include "exportformatcatalog.h"

#include "pf_app.h"
#include "pf_menu.h"
#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"

#include <cstring>

namespace {

const char* Text(const char* request)
{
    // The text needs an '=' in it: without an application object, what follows the first one is
    // shown.
    return PF_App::gApp ? PF_App::gApp->AppString(request) : strchr(request, '=') + 1;
}

std::vector<ExportFormatCatalog::Group> MakeGroups()
{
    std::vector<ExportFormatCatalog::Group> groups;
    ExportFormatCatalog::Group images{"/Menus/ExportFormat/ImageSequence=Image Sequence", {}};
    for (const ZavoImageWriteFormat& format : gImageWriteFormats)
        images.fFormats.emplace_back(EXPORT_FORMAT_IMAGE, format.fName, 0);
    groups.push_back(images);
    ExportFormatCatalog::Group movies{"/Menus/ExportFormat/Movie=Movie", {}};
    for (int i = 0; i < PF_VideoPresetManager::kPresetCount; ++i) {
        PF_VideoPreset preset;
        PF_VideoPresetManager::GetPreset(i, &preset);
        // Skipped entries do not renumber the rest, as each format keeps its preset's own index.
        // If preset 2 is named "-", preset 3 takes the place before it in the group but still
        // carries 3.
        if (preset.fName != "-" && !preset.fName.IsEmpty())
            movies.fFormats.emplace_back(EXPORT_FORMAT_PRESET, preset.fName.Buffer(), i);
    }
    groups.push_back(movies);
    groups.push_back({"/Menus/ExportFormat/AnimatedGIF=Animated GIF", {ZavoExportFormat::FromString("Movie|Animated GIF")}});
    groups.push_back({"/Menus/ExportFormat/SVG=SVG", {ZavoExportFormat::FromString("Movie|SVG")}});
    return groups;
}

}  // namespace

const std::vector<ExportFormatCatalog::Group>& ExportFormatCatalog::Groups()
{
    static const std::vector<Group> sGroups = MakeGroups();
    return sGroups;
}

int ExportFormatCatalog::GroupOfFormatName(const char* name)
{
    // The first match in group order wins. Since 0 is also the image sequence group, a caller
    // cannot tell an unknown name from an image format.
    const std::vector<Group>& groups = Groups();
    for (size_t g = 0; g < groups.size(); ++g)
        for (const ZavoExportFormat& format : groups[g].fFormats)
            if (IsFormatNameEqual(format.fName.Buffer(), name))
                return static_cast<int>(g);
    return 0;
}

void ExportFormatCatalog::BuildGroupMenu(PF_Menu* menu, int groupBase)
{
    menu->RemoveAllItems();
    const std::vector<Group>& groups = Groups();
    for (size_t g = 0; g < groups.size(); ++g)
        menu->AddItem(Text(groups[g].fTitle), 0, groupBase + static_cast<int>(g), 0, nullptr);
}

void ExportFormatCatalog::BuildPresetMenu(PF_Menu* menu, int group, int presetBase)
{
    menu->RemoveAllItems();
    const std::vector<Group>& groups = Groups();
    // The menu is already emptied here, so a group out of range leaves it without items.
    if (group < 0 || group >= static_cast<int>(groups.size()))
        return;
    const std::vector<ZavoExportFormat>& formats = groups[static_cast<size_t>(group)].fFormats;
    for (size_t i = 0; i < formats.size(); ++i) {
        const ZavoExportFormat& format = formats[i];
        // The id counts places in the group, not preset indexes: with a base of 200 the third
        // format gets 202.
        menu->AddItem(format.fDisplayName.IsEmpty() ? format.fName.Buffer() : format.fDisplayName.Buffer(), 0,
                      presetBase + static_cast<int>(i), 0, nullptr);
    }
}
