#pragma once
#include "pf_path.h"            // held by value
#include "pf_pathlist.h"        // held by value
#include "zavoexportsettings.h"  // held in the list
#include "zavorenderoptions.h"  // held by value

#include <memory>
#include <utility>
#include <vector>

// The exporter's memory across sessions: export folders, export profiles, the
// default render options and the settings of every exported document, in one
// JSON file in the preference folder. Used on the main thread only.
class ZavoExportSettingsDatabase {
public:
    // Null or empty: unbound, Load and Save do nothing.
    explicit ZavoExportSettingsDatabase(const char* path);
    ~ZavoExportSettingsDatabase();
    ZavoExportSettingsDatabase(const ZavoExportSettingsDatabase&) = delete;
    ZavoExportSettingsDatabase& operator=(const ZavoExportSettingsDatabase&) = delete;

    // Empties the export folders and the per-document settings.
    void ClearDatabase();
    // Replaces the contents with the file's; a missing or damaged file leaves
    // what was read before the damage.
    void Load();
    // Writes the file when fDirty is set, through a temporary file that
    // replaces it only when complete; fDirty is cleared only then. False when
    // the write failed.
    bool Save();

    // The settings of a document, or null.
    ZavoExportSettings* SettingsFor(const char* documentPath) const;
    // Stores (takes ownership) or replaces a document's settings and marks the database changed.
    void SetSettings(const char* documentPath, std::unique_ptr<ZavoExportSettings> settings);

    PF_Path fPath;
    ZavoRenderOptions fDefaultOptions;
    PF_PathList fExportProfiles;
    // Per document path, in the order the paths were first stored; owned.
    std::vector<std::pair<PF_String, std::unique_ptr<ZavoExportSettings>>> fExportSettings;
    PF_PathList fExportFolders;
    bool fDirty = false;

private:
    void Store(const PF_String& documentPath, std::unique_ptr<ZavoExportSettings> settings);
};
