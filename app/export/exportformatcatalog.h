#pragma once
#include "zavoexportformat.h"  // held by value

#include <vector>

class PF_Menu;

// The export formats the export settings dialog offers, in four groups (image
// sequences, movie presets, animated GIF, SVG), and the two menus made from
// them: the groups with ids from a base, and one group's formats with ids
// from another base. A small stand-in for the application's format and
// preset menus, which build the same choice with their own look.
class ExportFormatCatalog {
public:
    struct Group {
        const char* fTitle;  // "key path=English" text
        std::vector<ZavoExportFormat> fFormats;
    };

    static const std::vector<Group>& Groups();
    // The group holding a format of that name (ignoring case); 0 when none does.
    static int GroupOfFormatName(const char* name);
    // Fills `menu` with the group titles, ids groupBase + group.
    static void BuildGroupMenu(PF_Menu* menu, int groupBase);
    // Fills `menu` with the formats of `group`, ids presetBase + index.
    static void BuildPresetMenu(PF_Menu* menu, int group, int presetBase);
};
