// MainLayer: the menus made from files: Open Recent from the preferences
// (whether its files are still there is asked off the main thread),
// New From Template from the template folders and File > Import > Library
// from the library folder.
#include "mainlayer.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_dirlister.h"
#include "pf_documentformat.h"
#include "pf_filepresence.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "zavo.h"
#include "zavocommands.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr size_t kMaxContent = MainLayer::kLibraryFileCount - 1;

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

// A content file by its extension (lower case) and MIME type.
bool IsContentFile(const char* path, const PF_String& extension, const PF_String& type)
{
    if (PF_DocumentFormat::IsJSONBased(path) || PF_DocumentFormat::IsLegacyExtension(extension) ||
        extension == "zavostyle" || extension == "orviastyle")
        return true;
    return type.BeginsWith("video/") || type.BeginsWith("audio/") || type.BeginsWith("image/");
}

// A PNG beside a document or movie of its name is that file's preview
// picture; the folder's listing tells what lies beside it.
bool IsPreviewPicture(const std::set<std::string>& names, const std::string& baseName)
{
    for (const int type : {20, 1, 3, 10, 12, 7, 4, 13}) {
        if (names.count(baseName + PF_DocumentFormat::FileExtensionForType(type, true).Buffer()))
            return true;
    }
    for (const char* extension : {".mov", ".mp4", ".jpg"}) {
        if (names.count(baseName + extension))
            return true;
    }
    return false;
}

// An entry of a folder listing; a link's type is that of what it leads to.
struct ListedEntry {
    std::string fName;
    bool fLink = false;  // or of a kind the listing does not tell
};

// The entries of a folder in the file system's order, hidden ones included.
std::vector<ListedEntry> Entries(const char* folder)
{
    std::vector<ListedEntry> entries;
    DIR* listing = opendir(folder);
    if (!listing)
        return entries;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back({entry->d_name, entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN});
    }
    closedir(listing);
    return entries;
}

}  // namespace

// The submenu lists the recent files that still exist, each under the command
// of its number, then "Clear Menu"; nothing stands for the numbers without a file.
void MainLayer::FillRecentMenu(PF_Menu* recent, const std::vector<std::pair<int, PF_String>>& entries)
{
    recent->RemoveAllItems();
    for (const auto& [number, name] : entries)
        recent->AddItem(name.Buffer(), 0, MainCommand::kFirstRecentFile + number - 1, 0, "")->fEnabled = true;
    if (!entries.empty())
        recent->AddItem("", 0, 0, 0, "");
    recent->AddItem(AppText("/Menus/File/ClearMenu=Clear Menu"), 0, MainCommand::kFileClearMenu, 0, "");
    recent->SetEnabled(MainCommand::kFileClearMenu, !entries.empty());
}

void MainLayer::UpdateRecentFilesMenu()
{
    if (!fRecentMenu)
        return;
    const PF_Message* prefs = PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
    std::vector<std::pair<int, PF_Path>> stored;
    for (int i = 1; prefs && i <= MainCommand::kRecentFileCount; ++i) {
        PF_Path path;
        const std::string key = "RecentFile" + std::to_string(i);
        if (prefs->GetSecurePath(key.c_str(), path, nullptr, false, nullptr))
            stored.emplace_back(i, path);
    }
    std::vector<std::string> paths;
    for (const auto& [number, path] : stored)
        paths.emplace_back(path.Buffer());
    const std::vector<bool> present = PF_FilePresence::ExistingFiles(paths);
    std::vector<std::pair<int, PF_String>> entries;
    for (size_t i = 0; i < stored.size(); ++i)
        if (present[i])
            entries.emplace_back(stored[i].first, stored[i].second.Name());
    FillRecentMenu(fRecentMenu, entries);
    RebuildMainMenu();
}

void MainLayer::FillTemplateMenu(PF_Menu* menu)
{
    PF_DirLister lister;
    if (PF_App::gApp) {
        std::unique_ptr<PF_PathList> factory(PF_App::gApp->FactorySupportDirs("Templates", "Rez"));
        for (int i = 0; factory && i < factory->Count(); ++i)
            lister.Add((*factory)[i]);
        const PF_Path user = PF_App::gApp->UserSupportFilesFolder("Templates");
        if (!user.IsEmpty())
            lister.Add(user.Buffer());
    }
    while (const char* file = lister.GetNextFilePath()) {
        const PF_Path path(file);
        if (!IsFile(file))
            continue;
        const PF_String supertype = path.Supertype();
        if (path.Type() != "application/x-vnd.pf_zavodoc" && supertype != "image" && supertype != "video")
            continue;
        const int command = kFirstTemplate + static_cast<int>(fTemplatePaths.size());
        fTemplatePaths.emplace_back(file);
        menu->AddItem((path.BaseName() + " ").Buffer(), 0, command, 0, "");
    }
}

// The user's own library when the preferences ask for it and it exists, else
// the factory's.
void MainLayer::FillLibraryMenu(PF_Menu* menu)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    if (!app)
        return;
    PF_Path folder;
    bool factory = true;
    if (app->fPrefs.Get("LibraryShowsFactoryContent", &factory) && !factory) {
        folder = app->UserSupportFilesFolder("Library");
        if (!IsFolder(folder.Buffer()))
            folder = PF_Path();
    }
    if (folder.IsEmpty())
        folder = app->ZavoLibraryFolder();
    BuildContentMenu(menu, folder.Buffer());
}

// One listing of the folder serves every check of its entries: the kind of a
// file comes from its name, and a preview picture's partner from the listing.
// The menu is the one that inserting each file at its alphabetical place and
// appending each sub-folder's menu, in the listing's order, makes; it is
// built by one sort and a merge instead of an insertion per file. Such an
// insertion stops at the first item greater than the file, so the files stay
// sorted, and a sub-folder's menu ends up after every file that does not sort
// above everything listed up to and with that sub-folder.
void MainLayer::BuildContentMenu(PF_Menu* menu, const char* folder)
{
    struct Entry {
        std::string fText;
        int fCommand = 0;
        PF_Menu* fSubmenu = nullptr;
        size_t fOrder = 0;    // in the listing
        std::string fBound;   // a sub-folder's: the greatest text listed up to and with it
    };
    const auto before = [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; };
    std::vector<Entry> files, folders;
    std::string greatest;
    const std::vector<ListedEntry> entries = Entries(folder);
    std::set<std::string> present;
    for (const ListedEntry& entry : entries)
        present.insert(entry.fName);
    // The type of a file that is no link follows from its extension alone.
    std::map<std::string, PF_String> typeByExtension;
    for (size_t order = 0; order < entries.size(); ++order) {
        const auto& [name, link] = entries[order];
        PF_Path path(folder);
        path.Append(name.c_str());
        const size_t dot = name.rfind('.');
        PF_String extension(dot == std::string::npos ? "" : name.c_str() + dot + 1);
        extension.ToLower();
        const auto known = typeByExtension.find(extension.Buffer());
        const PF_String type = !link && known != typeByExtension.end() ? known->second : path.Type();
        if (!link)
            typeByExtension.emplace(extension.Buffer(), type);
        if (IsContentFile(path.Buffer(), extension, type)) {
            if ((type == "image/png" && IsPreviewPicture(present, name.substr(0, dot))) ||
                fContentMenuPaths.size() >= kMaxContent)
                continue;
            Entry file{name.substr(0, dot), kFirstLibraryFile + static_cast<int>(fContentMenuPaths.size()), nullptr, order,
                       ""};
            if (before(greatest, file.fText))
                greatest = file.fText;
            files.push_back(std::move(file));
            fContentMenuPaths.emplace_back(path.Buffer());
        } else if (dot == std::string::npos) {
            auto* submenu = new PF_Menu("");
            BuildContentMenu(submenu, path.Buffer());
            if (submenu->CountItems() == 0) {
                delete submenu;
                continue;
            }
            if (before(greatest, name))
                greatest = name;
            folders.push_back({name, 0, submenu, order, greatest});
        }
    }
    std::stable_sort(files.begin(), files.end(), [&](const Entry& a, const Entry& b) { return before(a.fText, b.fText); });
    // A file stands before a sub-folder's menu unless it sorts above the
    // sub-folder's bound, or equals it and was listed after the sub-folder.
    const auto fileFirst = [&](const Entry& file, const Entry& sub) {
        return before(file.fText, sub.fBound) || (file.fText == sub.fBound && file.fOrder < sub.fOrder);
    };
    size_t file = 0, sub = 0;
    while (file < files.size() || sub < folders.size()) {
        const bool takeFolder = sub < folders.size() && (file == files.size() || !fileFirst(files[file], folders[sub]));
        const Entry& entry = takeFolder ? folders[sub++] : files[file++];
        if (entry.fSubmenu)
            menu->AddSubMenu(entry.fText.c_str(), entry.fSubmenu);
        else
            menu->AddItem(entry.fText.c_str(), 0, entry.fCommand, 0, "");
    }
}
