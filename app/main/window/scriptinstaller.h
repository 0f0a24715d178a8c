#pragma once
#include <atomic>
#include <ctime>
#include <functional>

class PF_Path;
class PF_String;
class PF_StringList;

// Installs a script package (a folder holding any of "tool", "utility",
// "ScriptResources" and "menu") into the user's scripts folder. Without
// overwriting it installs all or, when anything of the same name is
// installed, nothing; with overwriting it first moves every item in the way
// into a dated "Uninstalled Items" folder there. A failure part-way, or a
// cancel between two items, puts back what the install had changed. It
// reads only settings that stay put meanwhile, so it may run on a worker.
class ScriptInstaller {
public:
    static constexpr int kInstalled = 0;
    static constexpr int kNothingToInstall = -6;  // also: an item to move away had vanished
    static constexpr int kFailed = -7;            // a folder, move or copy failed; or no scripts folder
    static constexpr int kConflict = -12;
    static constexpr int kCancelled = -15;        // asked to stop: nothing changed

    static int InstallScript(PF_Path& package, bool overwrite, const std::atomic<bool>* cancel = nullptr);
    // Appends the full path of every file below `folder`, depth first, in
    // the order the file system lists them; hidden entries are skipped. A
    // cancel ends the walk where it is.
    static void AddMenuScriptsLevel(PF_Path& folder, PF_StringList& items, const std::atomic<bool>* cancel = nullptr);

    // The date of the uninstall folder's name; tests replace it.
    static std::function<time_t()> sNow;
};

// The date in the user's locale, in the short style without time
// (scriptinstaller_qt.cpp).
PF_String ScriptInstallerShortDate(time_t when);
