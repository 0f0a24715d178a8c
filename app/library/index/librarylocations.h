#pragma once
#include <string>
#include <vector>

class PF_Message;

// The custom library locations: symbolic links named "_LibraryLocation_" and
// the user's name for the place, kept in "_LibraryData/_Locations" of the
// user's Library folder, and the preference keys "LibraryPref_RootLocation0",
// "LibraryPref_RootLocation1" … that name the same folders in order.
class LibraryLocations {
public:
    static constexpr const char* kLinkPrefix = "_LibraryLocation_";
    static constexpr const char* kPrefKey = "LibraryPref_RootLocation";

    struct Location {
        std::string fFolder;       // where the link leads
        std::string fLinkName;     // the link's own name
        std::string fDisplayName;  // the user's name for it; empty for a link without the prefix
    };

    // "_LibraryData/_Locations" of the user's Library folder.
    static std::string LocationsFolder(const std::string& userRoot);
    // The locations in name order. Makes the two folders when missing; skips
    // entries that are no link, and links that lead to no folder.
    static std::vector<Location> Read(const std::string& userRoot);

    // The name as the user typed it, made fit for a file name and trimmed of
    // white space at both ends; empty when nothing is left.
    static std::string CleanName(const std::string& typed);
    // The path with its links resolved, as the locations are read back; the
    // path itself when it cannot be resolved.
    static std::string Resolved(const std::string& path);
    // Whether `path` is `folder` or lies inside it (a "/" must follow the folder).
    static bool IsWithin(const std::string& path, const std::string& folder);

    enum class AddResult { kAdded, kAlreadyInLibrary, kNameInUse, kNoUserRoot, kFailed };
    // Links `folder` as a new location named `name` (already cleaned); nothing
    // is left behind when it fails. `roots` are the library's present roots.
    static AddResult Add(const std::string& userRoot, const std::vector<std::string>& roots,
                         const std::string& folder, const std::string& name);
    // Deletes every link that leads to `folder`; the name of one (the library's
    // own before a hand-made one), or empty when none did.
    static std::string Remove(const std::string& userRoot, const std::string& folder);

    // Stores the custom folders under the numbered keys 0 … n-1 and drops the keys after them.
    static void WritePrefs(PF_Message& prefs, const std::vector<std::string>& folders);
    // The folders under the numbered keys, from 0 up to the first missing one.
    static std::vector<std::string> ReadPrefs(const PF_Message& prefs);
};
