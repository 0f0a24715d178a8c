#pragma once
#include "pf_layer.h"
#include "pf_path.h"  // held by value

#include <array>
#include <ctime>
#include <optional>
#include <sys/types.h>

class PF_Menu;
class PF_MenuBar;

// The batch export window's content layer: the parent of all its views, the
// owner of its File menu bar when the window is the batch process's own, and
// the keeper of the ten export profiles opened or saved most recently, which
// live under "RecentExportProfiles" in "renderoptions.settings".
class BatchLayer : public PF_Layer {
public:
    static constexpr int kSlots = 10;
    // Commands of the File menu.
    enum : int {
        kAdd = 5401,
        kOpenProfile = 5402,
        kFirstRecentProfile = 5410,  // to 5419
        kClearRecentProfiles = 5450,
        kSaveProfile = 5451,
    };

    // `hasMenus`: the window is standalone; without menus every menu update is
    // skipped. `prefsFolder`: where the settings file lives (null: none).
    BatchLayer(bool hasMenus, const char* prefsFolder);

    void InitBackground() override;
    bool TabAdvance() override { return true; }

    // Builds the File menu bar and installs it; only with menus.
    void AddMenus();
    // The usable stored paths fill the slots from slot 0, without gaps.
    void ReadRecentExportProfiles();
    // The usable slots, renumbered from 0; the file's other keys survive.
    void WriteRecentExportProfiles();
    // Puts the path in front (held once, the oldest dropped) and writes the slots.
    void AddItemToRecentExportProfiles(const PF_Path& path);
    void ClearRecentExportProfiles();
    // Each slot's item shows its file name, or a disabled "-" when not usable.
    void UpdateRecentProfilesMenu();

    // A non-empty path that names an existing file which is not a folder.
    static bool IsUsable(const PF_Path& path);

    std::array<PF_Path, kSlots> fRecentProfiles;
    PF_MenuBar* MenuBar() const { return fMenuBar; }
    PF_Menu* RecentMenu() const { return fRecentMenu; }

private:
    // Which version of the settings file this layer read or wrote last: a file
    // replaced since was written by another window.
    struct FileVersion {
        dev_t fDevice;
        ino_t fInode;
        timespec fModified;
        off_t fSize;
        bool operator==(const FileVersion& other) const;
    };
    std::optional<FileVersion> SettingsFileVersion() const;

    bool fHasMenus;
    PF_Path fPrefsFolder;
    std::optional<FileVersion> fSeenVersion;
    PF_MenuBar* fMenuBar = nullptr;  // a view of the layer
    PF_Menu* fRecentMenu = nullptr;  // in the File menu
};
