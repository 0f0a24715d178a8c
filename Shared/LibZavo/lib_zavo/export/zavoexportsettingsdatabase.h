#pragma once
#include "pf_path.h"            // held by value
#include "pf_pathlist.h"        // held by value
#include "zavoexportsettings.h"  // held in the list
#include "zavorenderoptions.h"  // held by value

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The exporter's memory across sessions: export folders, export profiles, the
// default render options and the settings of every exported document, in one
// JSON file in the preference folder. Several databases may share the file
// (each window keeps its own): a save takes up what the others saved since,
// and writes over only what was changed here. Used on the main thread only.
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
    // the write failed. Refreshes first.
    bool Save();
    // Takes up the file's members and document records where they were not
    // changed here since the last Load or Save; a file that cannot be read to
    // its end gives nothing.
    void Refresh();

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
    // Places in a list of records by document path: a file holds as many
    // records as its size allows, and looking each one up by walking the list
    // would take a time that grows with their square.
    using Places = std::unordered_map<std::string, size_t>;

    // The members in the file's own text, to tell what was changed here.
    struct StoredForm {
        PF_String folders;
        PF_String profiles;
        PF_String defaults;
        std::vector<std::pair<PF_String, PF_String>> records;
        Places places;  // of `records`
        // Empty when the document has no record.
        PF_String RecordFor(const PF_String& documentPath) const;
    };

    // Load; true when the file was there and read to its end.
    bool LoadWhole();
    Places PlacesOfRecords() const;
    // Stores or replaces the record of a document; `places` are those of fExportSettings and kept so.
    void Store(const PF_String& documentPath, std::unique_ptr<ZavoExportSettings> settings, Places& places);
    StoredForm Stored() const;

    StoredForm fBase;  // as last loaded, saved or refreshed
};
