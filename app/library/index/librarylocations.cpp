/*
 * Keeps the user's extra library folders as symbolic links in a folder under the user root, and
 * mirrors a list of folders in numbered preference keys. Adding creates a link, reading resolves
 * the links back to real folders, and removing unlinks those that lead to a given folder. The
 * links and the preferences are handled by separate methods, and neither side updates the other.
 * Nothing is cached: every call looks at the disk or the message anew.
 */
#include "librarylocations.h"

#include "bdirlisting_p.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_string.h"
#include "zavolibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kLocationsFolderName = "_Locations";

bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsLink(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    // realpath returns null for a path that does not resolve, and a std::string must not be built
    // from null; free accepts null.
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// What a link names, as written; empty when it cannot be read.
std::string LinkText(const std::string& link)
{
    char text[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), text, sizeof text);
    // readlink adds no terminator and cuts long text without an error, so a completely filled
    // buffer counts as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof text)
        return "";
    return std::string(text, static_cast<size_t>(length));
}

// Makes the folder when missing, keeping the process umask; whether it is there.
bool EnsureFolder(const std::string& path)
{
    return IsFolder(path) || (mkdir(path.c_str(), 0755) == 0 && IsFolder(path));
}

bool IsSpace(char c)
{
    // A fixed ASCII set, independent of the locale; bytes of multi-byte UTF-8 characters never
    // match, so trimming cannot split a character.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string KeyOf(size_t index)
{
    return LibraryLocations::kPrefKey + std::to_string(index);
}

}  // namespace

std::string LibraryLocations::LocationsFolder(const std::string& userRoot)
{
    return userRoot + "/" + ZavoLibrary::kLibraryDataFolderName + "/" + kLocationsFolderName;
}

std::vector<LibraryLocations::Location> LibraryLocations::Read(const std::string& userRoot)
{
    std::vector<Location> locations;
    if (userRoot.empty() || !IsFolder(userRoot))
        return locations;
    const std::string locationsFolder = LocationsFolder(userRoot);
    if (!EnsureFolder(userRoot + "/" + ZavoLibrary::kLibraryDataFolderName) || !EnsureFolder(locationsFolder))
        return locations;
    std::vector<BDirListedEntry> listed;
    BDirListFolder(locationsFolder, listed);
    const size_t prefixLength = std::strlen(kLinkPrefix);
    for (const BDirListedEntry& entry : listed) {
        const std::string name = entry.fName;
        const std::string link = locationsFolder + "/" + name;
        if (name[0] == '.' || !IsLink(link))
            continue;
        const std::string folder = RealPath(link);
        // A link whose folder is gone, perhaps on an unmounted disk, is only skipped, not deleted,
        // so the location is back once the folder is.
        if (folder.empty() || !IsFolder(folder))
            continue;
        Location location {folder, name, ""};
        // "_LibraryLocation_Photos.lnk" is shown as "Photos", while fLinkName keeps the full name.
        // A link without the prefix is still a location, with an empty display name.
        if (name.size() >= prefixLength && name.compare(0, prefixLength, kLinkPrefix) == 0) {
            location.fDisplayName = name.substr(prefixLength);
            const std::string lnk = ".lnk";
            if (location.fDisplayName.size() >= lnk.size() &&
                location.fDisplayName.compare(location.fDisplayName.size() - lnk.size(), lnk.size(), lnk) == 0)
                location.fDisplayName.resize(location.fDisplayName.size() - lnk.size());
        }
        locations.push_back(location);
    }
    return locations;
}

std::string LibraryLocations::CleanName(const std::string& typed)
{
    PF_String sanitized(typed.c_str());
    sanitized.SanitizeFileName();
    std::string name = sanitized.Buffer();
    // Trimming comes after sanitizing, so it works on the final characters. The end is found first
    // and bounds the search for the start; a name of only white space ends with both at 0 and
    // gives an empty string.
    size_t end = name.size();
    while (end > 0 && IsSpace(name[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && IsSpace(name[start]))
        ++start;
    return name.substr(start, end - start);
}

std::string LibraryLocations::Resolved(const std::string& path)
{
    const std::string real = path.empty() ? "" : RealPath(path);
    return real.empty() ? path : real;
}

bool LibraryLocations::IsWithin(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The prefix alone is not enough: "/a/Library" begins with "/a/Lib", but the character at
    // index 6 is "r" and not "/", so it lies outside. A folder that itself ends in "/", such as
    // the root "/", needs no further separator.
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

LibraryLocations::AddResult LibraryLocations::Add(const std::string& userRoot, const std::vector<std::string>& roots,
                                                  const std::string& folder, const std::string& name)
{
    if (userRoot.empty() || !IsFolder(userRoot))
        return AddResult::kNoUserRoot;
    // A folder reached through a link is the folder it leads to, as when
    // the locations are read back.
    for (const std::string& root : roots) {
        // The test goes one way: a folder at or below a root is refused, but one that contains a
        // root passes.
        if (IsWithin(Resolved(folder), Resolved(root)))
            return AddResult::kAlreadyInLibrary;
    }
    // Behind its prefix any name is a file name of its own, "." and ".." too.
    if (name.empty() || name.find('/') != std::string::npos || !IsFolder(folder))
        return AddResult::kFailed;
    const std::string locationsFolder = LocationsFolder(userRoot);
    if (!EnsureFolder(userRoot + "/" + ZavoLibrary::kLibraryDataFolderName) || !EnsureFolder(locationsFolder))
        return AddResult::kFailed;
    const std::string link = locationsFolder + "/" + kLinkPrefix + name;
    struct stat status;
    // lstat sees the link itself, so a name held by a link whose folder is gone still counts as in
    // use.
    if (lstat(link.c_str(), &status) == 0)
        return AddResult::kNameInUse;
    // The link stores the path as given, not resolved; Remove compares that text when the folder
    // no longer exists. symlink never replaces an existing entry, so a name taken since the check
    // above ends in kFailed.
    if (symlink(folder.c_str(), link.c_str()) != 0)
        return AddResult::kFailed;
    return AddResult::kAdded;
}

// A link whose folder was moved or deleted is found by the path it names, so
// that the location does not come back with its folder. Every link to the
// folder goes: the library shows a folder once however many lead to it, and
// one left behind would bring the location back at the next start.
std::string LibraryLocations::Remove(const std::string& userRoot, const std::string& folder)
{
    if (userRoot.empty() || folder.empty())
        return "";
    const std::string locationsFolder = LocationsFolder(userRoot);
    // Empty when the folder is gone. That cannot match by accident below, because it is compared
    // only with a target that did resolve.
    const std::string realFolder = RealPath(folder);
    std::vector<BDirListedEntry> listed;
    BDirListFolder(locationsFolder, listed);
    std::string removed;
    for (const BDirListedEntry& entry : listed) {
        const std::string link = locationsFolder + "/" + entry.fName;
        if (entry.fName[0] == '.' || !IsLink(link))
            continue;
        const std::string target = RealPath(link);
        // A working link matches by where it leads, whether the caller gave the real path or one
        // that passes through links. A broken link matches only if its stored text equals `folder`
        // exactly, so another spelling of the same path is not found.
        const bool leadsThere = target.empty() ? LinkText(link) == folder : target == folder || target == realFolder;
        // A link that cannot be deleted is passed over, and its name is not reported as removed.
        if (!leadsThere || unlink(link.c_str()) != 0)
            continue;
        // The library's own link names the path source.
        if (removed.empty() || (entry.fName.rfind(kLinkPrefix, 0) == 0 && removed.rfind(kLinkPrefix, 0) != 0))
            removed = entry.fName;
    }
    return removed;
}

void LibraryLocations::WritePrefs(PF_Message& prefs, const std::vector<std::string>& folders)
{
    for (size_t i = 0; i < folders.size(); ++i)
        prefs.SetSecurePath(KeyOf(i).c_str(), folders[i].c_str(), nullptr, false, nullptr);
    // ReadPrefs runs to the first missing key, so a leftover would come back as a location. With
    // three folders stored and one now, key 0 is rewritten, 1 and 2 are removed, and the loop
    // stops at 3. An index counts as present if either its plain key or its "_sec" key exists.
    for (size_t i = folders.size(); prefs.HasKey(KeyOf(i).c_str()) || prefs.HasKey((KeyOf(i) + "_sec").c_str()); ++i) {
        prefs.Remove(KeyOf(i).c_str());
        prefs.Remove((KeyOf(i) + "_sec").c_str());
    }
}

std::vector<std::string> LibraryLocations::ReadPrefs(const PF_Message& prefs)
{
    std::vector<std::string> folders;
    PF_Path folder;
    // The list's size serves as the next index, so each folder added moves on to the next key.
    while (prefs.GetSecurePath(KeyOf(folders.size()).c_str(), folder, nullptr, false, nullptr))
        folders.emplace_back(folder.Buffer());
    return folders;
}
