#include "scriptinstaller.h"

#include "pf_app.h"
#include "pf_fileop.h"
#include "pf_path.h"
#include "pf_string.h"
#include "pf_stringlist.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kWholeItemFolders[] = {"tool", "utility", "ScriptResources"};

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The entries of a folder in the order the file system gives them, hidden
// ones left out.
std::vector<std::string> VisibleEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

const char* UninstallFolderName()
{
    const char* request = "/ScriptInstaller/UninstallFolderName=Uninstalled Items";
    return PF_App::gApp ? PF_App::gApp->AppString(request) : "Uninstalled Items";
}

// "Uninstalled Items DATE", or with " 1", " 2" ... when that name is taken:
// replaced items never mix with those of an earlier install. The name is one
// folder of the scripts folder, whatever a translation or date style holds.
std::string NewUninstallFolder(const std::string& scripts)
{
    PF_String name = UninstallFolderName();
    name += " ";
    name += ScriptInstallerShortDate(ScriptInstaller::sNow());
    name.SanitizeFileName();
    const std::string base = scripts + "/" + name.Buffer();
    std::string candidate = base;
    for (int counter = 1; Exists(candidate); ++counter)
        candidate = base + " " + std::to_string(counter);
    return candidate;
}

// Whether `path` is `folder` or lies below it, links resolved.
bool IsInside(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(path, error);
    const fs::path outer = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch.first == outer.end();
}

// What an install changed so far, so that a failure part-way leaves the
// scripts folder as it was: the items moved aside go back, and what was
// made goes again, innermost first.
class InstallTrail {
public:
    void Moved(const std::string& from, const std::string& to) { fMoved.emplace_back(from, to); }
    void Made(const std::string& path) { fMade.push_back(path); }
    void MadeFolder(const std::string& path) { fMadeFolders.push_back(path); }
    void Undo() const
    {
        std::error_code error;
        for (auto made = fMade.rbegin(); made != fMade.rend(); ++made)
            fs::remove_all(*made, error);
        for (auto moved = fMoved.rbegin(); moved != fMoved.rend(); ++moved)
            fs::rename(moved->second, moved->first, error);
        for (auto made = fMadeFolders.rbegin(); made != fMadeFolders.rend(); ++made)
            fs::remove(*made, error);  // only while empty
    }

private:
    std::vector<std::pair<std::string, std::string>> fMoved;
    std::vector<std::string> fMade;
    std::vector<std::string> fMadeFolders;
};

bool MakeParentFolders(const std::string& path, InstallTrail& trail)
{
    const fs::path parent = fs::path(path).parent_path();
    std::vector<std::string> missing;
    for (fs::path folder = parent; !folder.empty() && !Exists(folder.string()); folder = folder.parent_path())
        missing.push_back(folder.string());
    std::error_code error;
    fs::create_directories(parent, error);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        trail.MadeFolder(*folder);
    return IsFolder(parent.string());
}

bool CopyFolder(const fs::path& source, const fs::path& destination, std::vector<fs::path>& walking,
                const std::atomic<bool>* cancel);

// Whether a link of a copied folder names in the copy what it names in the
// original: a relative link to something inside that folder.
bool HoldsInTheCopy(const fs::path& link, const fs::path& named, const fs::path& folder)
{
    std::error_code error;
    const fs::path text = fs::read_symlink(link, error);
    return !error && text.is_relative() && IsInside(named.string(), folder.string());
}

// A link of a copied folder whose meaning would change in the copy becomes
// a copy of what it names, as a linked item does; one naming nothing stays.
bool ReplaceLink(const fs::path& link, const fs::path& copy, std::vector<fs::path>& walking,
                 const std::atomic<bool>* cancel)
{
    std::error_code error;
    const fs::path named = fs::canonical(link, error);
    if (error || HoldsInTheCopy(link, named, walking.back()))
        return true;
    if (!fs::is_directory(named, error)) {
        PF_Path file(named.c_str());
        return fs::remove(copy, error) && file.CopyFile(copy.c_str());
    }
    // A folder holding one being copied would be copied into itself forever.
    if (std::any_of(walking.begin(), walking.end(), [&](const fs::path& folder) {
            return IsInside(folder.string(), named.string());
        }))
        return false;
    return fs::remove(copy, error) && CopyFolder(named, copy, walking, cancel);
}

// Replaces the links below a copied folder, walking the copy and the
// original side by side.
bool ReplaceLinksBelow(const fs::path& original, const fs::path& copy, std::vector<fs::path>& walking,
                       const std::atomic<bool>* cancel)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(copy, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error)
        return false;
    for (const fs::directory_entry& entry : entries) {
        if (cancel && cancel->load())
            return false;
        const fs::path source = original / entry.path().filename();
        const bool done = entry.is_symlink(error) ? ReplaceLink(source, entry.path(), walking, cancel)
                          : entry.is_directory(error) ? ReplaceLinksBelow(source, entry.path(), walking, cancel)
                                                      : true;
        if (!done)
            return false;
    }
    return true;
}

bool CopyFolder(const fs::path& source, const fs::path& destination, std::vector<fs::path>& walking,
                const std::atomic<bool>* cancel)
{
    std::error_code error;
    walking.push_back(fs::canonical(source, error));
    const bool copied = !error && PF_FileOp::CopyDirectory(source.c_str(), destination.c_str(), cancel) &&
                        ReplaceLinksBelow(source, destination, walking, cancel);
    walking.pop_back();
    return copied;
}

// A folder item, a link to one included, arrives with its contents as the
// program copies folders (hidden sub-folders such as ".git" left out), and a
// linked file as the file it names, so a relative link cannot dangle once
// installed; so do the links inside a folder item, but those that name
// something of the same folder. A link that names nothing is no file to
// copy. A folder may be a big tree: a cancel ends its copy between two of
// its entries.
bool CopyItem(const std::string& source, const std::string& destination, const std::atomic<bool>* cancel)
{
    std::vector<fs::path> walking;
    if (IsFolder(source))
        return CopyFolder(source, destination, walking, cancel);
    std::error_code error;
    const fs::path named = fs::canonical(source, error);
    PF_Path file(error ? source.c_str() : named.c_str());
    return file.CopyFile(destination.c_str());
}

// A package names its sub-folders in lower case, the script folders that
// load them begin with a capital; on a file system that tells the two apart
// an item must land where the scripts are looked for.
std::string InstalledPlace(const std::string& relative)
{
    static const struct {
        const char* package;
        const char* installed;
    } kFolders[] = {{"/menu/", "/Menu/"}, {"/tool/", "/Tool/"}, {"/utility/", "/Utility/"}};
    for (const auto& folder : kFolders)
        if (relative.rfind(folder.package, 0) == 0)
            return folder.installed + relative.substr(std::strlen(folder.package));
    return relative;
}

// The package folder without trailing separators.
std::string PackageRoot(const PF_Path& package)
{
    std::string root = package.Buffer();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// Depth first below `folder`; a folder linked back into one being walked is
// left out, so that a link cycle in a package cannot keep the walk going. A
// folder linked from elsewhere may be a big tree: a cancel ends the walk.
void AddMenuScripts(const PF_Path& folder, PF_StringList& items, std::vector<fs::path>& walking,
                    const std::atomic<bool>* cancel)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(folder.Buffer(), error);
    if (error || std::find(walking.begin(), walking.end(), resolved) != walking.end())
        return;
    walking.push_back(resolved);
    for (const std::string& name : VisibleEntries(folder.Buffer())) {
        if (cancel && cancel->load())
            break;
        PF_Path entry = folder;
        entry.Append(name.c_str());
        if (IsFolder(entry.Buffer()))
            AddMenuScripts(entry, items, walking, cancel);
        else
            items.Add(entry.Buffer());
    }
    walking.pop_back();
}

std::vector<std::string> GatherItems(const std::string& package, const std::atomic<bool>* cancel)
{
    std::vector<std::string> items;
    for (const char* sub : kWholeItemFolders) {
        const std::string folder = package + "/" + sub;
        if (!IsFolder(folder))
            continue;
        for (const std::string& name : VisibleEntries(folder))
            items.push_back(folder + "/" + name);
    }
    PF_Path menu((package + "/menu").c_str());
    if (IsFolder(menu.Buffer())) {
        PF_StringList files;
        ScriptInstaller::AddMenuScriptsLevel(menu, files, cancel);
        for (int i = 0; i < files.Count(); ++i)
            items.emplace_back(files[i]);
    }
    return items;
}

// Moves every installed item in the way into the uninstall folder, keeping
// its place relative to the scripts folder.
int MoveAwayConflicts(const std::vector<std::string>& destinations, const std::string& scripts, InstallTrail& trail)
{
    std::string uninstall;
    for (const std::string& destination : destinations) {
        if (!Exists(destination))
            continue;
        if (uninstall.empty())
            uninstall = NewUninstallFolder(scripts);
        const std::string place = uninstall + destination.substr(scripts.size());
        if (!MakeParentFolders(place, trail))
            return ScriptInstaller::kFailed;
        if (!Exists(destination))
            return ScriptInstaller::kNothingToInstall;
        if (Exists(place))
            return ScriptInstaller::kConflict;
        std::error_code error;
        fs::rename(destination, place, error);
        if (error)
            return ScriptInstaller::kFailed;
        trail.Moved(destination, place);
    }
    return ScriptInstaller::kInstalled;
}

// Copies each item to its place; the first failure, or a cancel, ends the copying.
int CopyItems(const std::vector<std::string>& items, const std::vector<std::string>& destinations,
              const std::atomic<bool>* cancel, InstallTrail& trail)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (cancel && cancel->load())
            return ScriptInstaller::kCancelled;
        if (Exists(destinations[i]) || !MakeParentFolders(destinations[i], trail))
            return ScriptInstaller::kFailed;
        trail.Made(destinations[i]);
        if (!CopyItem(items[i], destinations[i], cancel))
            return cancel && cancel->load() ? ScriptInstaller::kCancelled : ScriptInstaller::kFailed;
    }
    return ScriptInstaller::kInstalled;
}

}  // namespace

std::function<time_t()> ScriptInstaller::sNow = [] { return time(nullptr); };

void ScriptInstaller::AddMenuScriptsLevel(PF_Path& folder, PF_StringList& items, const std::atomic<bool>* cancel)
{
    std::vector<fs::path> walking;
    AddMenuScripts(folder, items, walking, cancel);
}

int ScriptInstaller::InstallScript(PF_Path& package, bool overwrite, const std::atomic<bool>* cancel)
{
    const std::string root = PackageRoot(package);
    const std::vector<std::string> items = GatherItems(root, cancel);
    if (cancel && cancel->load())
        return kCancelled;
    if (items.empty())
        return kNothingToInstall;
    // Without a content folder there is no scripts folder: installing
    // anywhere else (the file system's root, say) is never right.
    const PF_Path scriptsPath = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder("Scripts") : PF_Path();
    const std::string scripts = scriptsPath.Buffer();
    if (scripts.empty() || scripts == "/")
        return kFailed;
    std::error_code error;
    if (!IsFolder(scripts) && !fs::create_directories(scripts, error))
        return kFailed;
    // A package inside the scripts folder, or an item linked into it or to a
    // folder holding it, would be moved aside or copied into itself.
    if (IsInside(root, scripts) || std::any_of(items.begin(), items.end(), [&](const std::string& item) {
            return IsInside(item, scripts) || IsInside(scripts, item);
        }))
        return kFailed;
    std::vector<std::string> destinations;
    for (const std::string& item : items)
        destinations.push_back(scripts + InstalledPlace(item.substr(root.size())));
    if (!overwrite) {
        for (const std::string& destination : destinations)
            if (Exists(destination))
                return kConflict;
    }
    InstallTrail trail;
    int result = overwrite ? MoveAwayConflicts(destinations, scripts, trail) : kInstalled;
    if (result == kInstalled)
        result = CopyItems(items, destinations, cancel, trail);
    if (result != kInstalled)
        trail.Undo();
    return result;
}
