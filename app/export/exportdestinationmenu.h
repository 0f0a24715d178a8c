#pragma once
#include "pf_menu.h"
#include "pf_path.h"

class ZavoExportSettingsDatabase;

// The pop-up menu that chooses where an export goes: the project file's folder
// (an empty destination), a folder the user picks, or one of the recent export
// folders of the export settings database, each with a delete button in its
// row. The menu shows and records the choice; its owner acts on the ids.
class ExportDestinationMenu : public PF_Menu {
public:
    static constexpr int kSameFolderItem = 6420;
    static constexpr int kFirstRecentItem = 6421;  // recent folder i: 6421 + i
    static constexpr int kChooseFolderItem = 6441;
    static constexpr int kFirstDeleteOption = 6442;  // delete button of recent folder i: 6442 + i
    static constexpr int kMaxRecentFolders = 20;

    // `database` may be null (no recent folders); not owned.
    ExportDestinationMenu(const char* title, ZavoExportSettingsDatabase* database, bool projectFileKnown);

    void BuildDestinationMenu();
    // Rebuilds, checks the first entry and empties the destination.
    void SetSameFolderAsProject();
    // Makes `path` the destination: a folder not among the first 20 recent
    // ones goes to the front of the list, which keeps at most 20.
    void SetDestinationPath(const char* path);
    // Stores the folder of a file path (a path whose last part has an
    // extension), or the text itself, as the destination; no check mark changes.
    void SetLastPath(const PF_String& path);
    void OnClickPreAction(int index, PF_MenuItem item) override;

    // The folder part of a file path, or the text itself (a folder, dots and all).
    static PF_String FolderOf(const PF_String& path);
    // The recent folder at `index`, or an empty text.
    PF_String RecentFolder(int index) const;
    // The index of `path` among the database's recent folders, or -1.
    int IndexOfRecentFolder(const char* path) const;

    PF_Path fDestinationPath;

private:
    void CheckOnly(int command);

    ZavoExportSettingsDatabase* fDatabase;  // not owned
    bool fProjectFileKnown;
};
