// The script menu: menu scripts directly in the "Menu" folders and in their
// sub-folders, which name the sub-menus.
#include "scriptmanager.h"

#include "pf_app.h"
#include "pf_filelister.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Only an exact lower-case "lua" makes a menu script.
bool IsMenuScript(const char* name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".lua") == 0;
}

bool IsFolder(const PF_Path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path.Buffer(), error);
}

PF_Path Inside(const PF_Path& folder, const std::string& name)
{
    PF_Path path(folder);
    path.Append(name.c_str());
    return path;
}

// A folder that is there but cannot be listed: a link to nothing or to
// itself, or a folder that cannot be opened. A plain file is no folder that
// failed: the top level passes non-script files on as harmless sub-folders.
bool IsUnreadableFolder(const PF_Path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder.Buffer(), error)))
        return false;
    const fs::file_status target = fs::status(folder.Buffer(), error);
    if (error)
        return true;
    if (!fs::is_directory(target))
        return false;
    fs::directory_iterator(folder.Buffer(), error);
    return static_cast<bool>(error);
}

// Names of a folder's entries as the file system lists them, hidden ones left
// out; nothing for an empty path. A folder that cannot be listed joins
// `unreadable`.
std::vector<std::string> Listing(const PF_Path& folder, std::vector<PF_String>& unreadable)
{
    std::vector<std::string> names;
    if (folder.IsEmpty())
        return names;
    if (IsUnreadableFolder(folder)) {
        unreadable.emplace_back(folder.Buffer());
        return names;
    }
    PF_FileLister lister(folder.Buffer(), false);
    while (const char* name = lister.GetNextFile())
        names.emplace_back(name);
    return names;
}

using FolderId = std::pair<unsigned long long, unsigned long long>;

// The folder a path leads to, links followed, as its device and inode; none
// when it leads to no folder. One look-up, where resolving the name link by
// link costs each folder the square of its depth and froze a deep walk.
std::optional<FolderId> FolderIdentity(const PF_Path& folder)
{
    struct stat info {};
    if (folder.IsEmpty() || stat(folder.Buffer(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderId(info.st_dev, info.st_ino);
}

}  // namespace

PF_String ScriptManager::LocalText(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = std::strchr(request, '=');
    return equals ? equals + 1 : request;
}

PF_String ScriptManager::LocalizeScriptGroup(const char* name)
{
    static const struct {
        const char* name;
        const char* request;
    } kCategories[] = {
        {"3D", "/Scripts/Menu/Categories/3D=3D"},
        {"Camera", "/Scripts/Menu/Categories/Camera=Camera"},
        {"Draw", "/Scripts/Menu/Categories/Draw=Draw"},
        {"Image", "/Scripts/Menu/Categories/Image=Image"},
        {"Layer Effects", "/Scripts/Menu/Categories/LayerEffects=Layer Effects"},
        {"Other", "/Scripts/Menu/Categories/Other=Other"},
        {"Particle Effects", "/Scripts/Menu/Categories/ParticleEffects=Particle Effects"},
        {"Script Writing", "/Scripts/Menu/Categories/ScriptWriting=Script Writing"},
        {"Sound", "/Scripts/Menu/Categories/Sound=Sound"},
        {"Visibility", "/Scripts/Menu/Categories/Visibility=Visibility"},
        {"Warp", "/Scripts/Menu/Categories/Warp=Warp"},
        {"Text", "/Scripts/Menu/Categories/Text=Text"},
        {"Tiling", "/Scripts/Menu/Categories/Tiling=Tiling"},
    };
    if (!name)
        return PF_String();
    for (const auto& category : kCategories)
        if (std::strcmp(name, category.name) == 0)
            return LocalText(category.request);
    return name;
}

// The top level of both "Menu" folders: their scripts first, then each
// sub-folder pair in name order, the user's first.
void ScriptManager::ReloadMenuScripts()
{
    PF_Path userMenu;
    if (!fUserFolder.IsEmpty())
        userMenu = Inside(fUserFolder, "Menu");
    PF_Path factoryMenu;
    if (!fFactoryFolder.IsEmpty())
        factoryMenu = Inside(fFactoryFolder, "Menu");
    std::vector<PF_Path> userPaths;
    std::vector<PF_Path> factoryPaths;
    std::set<std::string> scriptNames;
    std::vector<std::string> userFolders;
    std::vector<std::string> factoryFolders;
    fUnreadableMenuFolders.clear();
    fWalkedMenuFolders.clear();
    if (const std::optional<FolderId> walked = FolderIdentity(userMenu))
        fWalkedMenuFolders.push_back(*walked);
    for (const auto* menu : {&userMenu, &factoryMenu})
        if (!menu->IsEmpty() && std::filesystem::exists(std::filesystem::symlink_status(menu->Buffer())) &&
            !IsFolder(*menu))
            fUnreadableMenuFolders.emplace_back(menu->Buffer());
    for (const std::string& name : Listing(userMenu, fUnreadableMenuFolders)) {
        if (IsMenuScript(name.c_str())) {
            userPaths.push_back(Inside(userMenu, name));
            scriptNames.insert(name);
        } else {
            userFolders.push_back(name);
        }
    }
    for (const std::string& name : Listing(factoryMenu, fUnreadableMenuFolders)) {
        if (!IsMenuScript(name.c_str()))
            factoryFolders.push_back(name);
        else if (scriptNames.insert(name).second)
            factoryPaths.push_back(Inside(factoryMenu, name));
    }
    for (const auto* paths : {&factoryPaths, &userPaths})
        for (const PF_Path& path : *paths)
            if (std::unique_ptr<MenuScript> script = LoadMenuScript(path.Buffer()))
                fMenuScripts.push_back(std::move(script));
    std::sort(userFolders.begin(), userFolders.end());
    std::sort(factoryFolders.begin(), factoryFolders.end());
    const auto isFactoryFolder = [&](const std::string& name) {
        return std::binary_search(factoryFolders.begin(), factoryFolders.end(), name);
    };
    for (const std::string& name : userFolders)
        ReloadSubScripts(Inside(userMenu, name), isFactoryFolder(name) ? Inside(factoryMenu, name) : PF_Path(),
                         nullptr);
    for (const std::string& name : factoryFolders)
        if (!std::binary_search(userFolders.begin(), userFolders.end(), name))
            ReloadSubScripts(PF_Path(), Inside(factoryMenu, name), nullptr);
    ReportUnreadableMenuFolders();
}

// One line for the whole reload, however many folders failed.
void ScriptManager::ReportUnreadableMenuFolders()
{
    std::vector<PF_String>& folders = fUnreadableMenuFolders;
    std::sort(folders.begin(), folders.end(),
              [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    if (folders.empty())
        return;
    PF_String line = PF_String(folders.front().Buffer()) + ": damaged; the other menu scripts are loaded";
    if (folders.size() > 1)
        line += PF_String(" (") + std::to_string(folders.size() - 1).c_str() + " more folders could not be read)";
    PrintError(line.Buffer());
    folders.clear();
}

// The user's nested folders load first, depth first; the factory's nested
// folders are not entered. A user folder linked back into one being walked is
// left out, so that a link cycle cannot keep the walk going.
void ScriptManager::ReloadSubScripts(const PF_Path& given, const PF_Path& factoryFolder, const PF_String* group)
{
    const std::optional<FolderId> walked = FolderIdentity(given);
    std::vector<FolderId>& walking = fWalkedMenuFolders;
    const bool cycle = walked && std::find(walking.begin(), walking.end(), *walked) != walking.end();
    const PF_Path userFolder = cycle ? PF_Path() : given;
    if (walked && !cycle)
        walking.push_back(*walked);
    std::vector<PF_Path> userPaths;
    std::vector<PF_Path> factoryPaths;
    std::set<std::string> names;
    for (const std::string& name : Listing(userFolder, fUnreadableMenuFolders)) {
        if (IsMenuScript(name.c_str())) {
            userPaths.push_back(Inside(userFolder, name));
            names.insert(name);
        } else if (const PF_Path inner = Inside(userFolder, name); IsFolder(inner) || IsUnreadableFolder(inner)) {
            const PF_String innerGroup = group ? *group + "/" + userFolder.Name() : userFolder.Name();
            ReloadSubScripts(inner, PF_Path(), &innerGroup);
        }
    }
    for (const std::string& name : Listing(factoryFolder, fUnreadableMenuFolders))
        if (IsMenuScript(name.c_str()) && names.insert(name).second)
            factoryPaths.push_back(Inside(factoryFolder, name));
    for (const auto* paths : {&factoryPaths, &userPaths}) {
        for (const PF_Path& path : *paths) {
            std::unique_ptr<MenuScript> script = LoadMenuScript(path.Buffer());
            if (!script)
                continue;
            const PF_String holder = path.Parent().Name();
            PF_String folderName;
            for (const char* c = holder.Buffer(); *c; ++c)
                if (*c != '/' && *c != '\\')
                    folderName += *c;
            const PF_String groupText = group ? *group + "/" + folderName : folderName;
            script->fMenuGroup = LocalizeScriptGroup(groupText.Buffer());
            fMenuScripts.push_back(std::move(script));
        }
    }
    if (walked && !cycle)
        walking.pop_back();
}
