// MainLayer: the menus made from files: Open Recent from the preferences
// (whether its files are still there is asked off the main thread),
// New From Template from the template folders and File > Import > Library
// from the library folder (listed off the main thread too).
#include "mainlayer.h"

#include "apptext.h"
#include "contentlistingworker.h"
#include "pf_app.h"
#include "pf_crossthreadmessages.h"
#include "pf_dirlister.h"
#include "pf_filepresence.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "zavo.h"
#include "zavocommands.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr size_t kMaxContent = MainLayer::kLibraryFileCount - 1;

using FolderIds = std::set<std::pair<dev_t, ino_t>>;

// The template folders are walked while the window is built: a link to a
// big tree (the home folder, say) must not hold the start-up.
constexpr size_t kMaxTemplateFolders = 200;

// Hands `take` every file of `folder` and, at their places, of its
// sub-folders, until it answers false. A folder reached again (through a
// link back up) is not walked twice, so the walk ends.
bool WalkFiles(const char* folder, FolderIds& walked, const std::function<bool(const char*)>& take)
{
    struct stat info;
    if (walked.size() >= kMaxTemplateFolders || stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) ||
        !walked.insert({info.st_dev, info.st_ino}).second)
        return true;
    PF_DirLister lister;
    lister.Add(folder);
    while (const char* entry = lister.GetNextFilePath()) {
        const std::string path(entry);  // the lister reuses its text
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (!(S_ISDIR(info.st_mode) ? WalkFiles(path.c_str(), walked, take) : take(path.c_str())))
            return false;
    }
    return true;
}

// The items of a listed folder, the files under their commands from `first` on.
void AddContentItems(PF_Menu* menu, const ContentListing::Folder& folder, int first)
{
    for (const ContentListing::Item& item : folder.fItems) {
        if (!item.fFolder) {
            menu->AddItem(item.fText.c_str(), 0, first + static_cast<int>(item.fFile), 0, "");
            continue;
        }
        auto* submenu = new PF_Menu("");
        AddContentItems(submenu, *item.fFolder, first);
        menu->AddSubMenu(item.fText.c_str(), submenu);
    }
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
    recent->AddItem(AppItemText("/Menus/File/ClearMenu=Clear Menu"), 0, MainCommand::kFileClearMenu, 0, "");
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
    std::vector<PF_String> folders;
    if (PF_App::gApp) {
        std::unique_ptr<PF_PathList> factory(PF_App::gApp->FactorySupportDirs("Templates", "Rez"));
        for (int i = 0; factory && i < factory->Count(); ++i)
            folders.emplace_back((*factory)[i]);
        const PF_Path user = PF_App::gApp->UserSupportFilesFolder("Templates");
        if (!user.IsEmpty())
            folders.emplace_back(user.Buffer());
    }
    // A template past the last command would open a document of the window or run a tool.
    const auto room = [this] { return fTemplatePaths.size() < static_cast<size_t>(kTemplateCount); };
    const auto addTemplate = [this, menu, &room](const char* file) {
        const PF_Path path(file);
        const PF_String supertype = path.Supertype();
        if (path.Type() != "application/x-vnd.pf_zavodoc" && supertype != "image" && supertype != "video")
            return true;
        const int command = kFirstTemplate + static_cast<int>(fTemplatePaths.size());
        fTemplatePaths.emplace_back(file);
        // A name that is all extension, such as ".zavo", reads whole rather than blank.
        const PF_String base = path.BaseName();
        menu->AddItem(((base.IsEmpty() ? path.Name() : base) + " ").Buffer(), 0, command, 0, "");
        return room();
    };
    FolderIds walked;
    for (const PF_String& folder : folders) {
        if (!room() || !WalkFiles(folder.Buffer(), walked, addTemplate))
            break;
    }
}

// The user's own library when the preferences ask for it and it exists, else
// the factory's. Whether it exists is asked by the lister, as the library may
// lie on a share.
void MainLayer::FillLibraryMenu(PF_Menu* menu)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    if (!app)
        return;
    std::vector<std::string> folders;
    bool factory = true;
    if (app->fPrefs.Get("LibraryShowsFactoryContent", &factory) && !factory) {
        const PF_Path user = app->UserSupportFilesFolder("Library");
        if (!user.IsEmpty())
            folders.emplace_back(user.Buffer());
    }
    folders.emplace_back(app->ZavoLibraryFolder().Buffer());
    fLibraryMenu = menu;
    menu->AddItem(AppText("/Menus/File/Import/LibraryListing=Looking for Files..."), 0, 0, 0, "");
    fLibraryLister = std::make_unique<ContentListingWorker>(folders, kMaxContent - fContentMenuPaths.size(), [this] {
        const std::lock_guard<std::recursive_mutex> hold(fPostLock);
        if (PF_Wnd* window = fPostWindow.load()) {
            auto* message = new PF_Message(kLibraryListed);
            message->SetPtr("handler", static_cast<PF_Handler*>(this));
            PF_CrossThreadMessages::Post(window, message, false);
        }
    });
}

void MainLayer::TakeLibraryListing()
{
    const std::unique_ptr<ContentListing> listing = fLibraryLister ? fLibraryLister->Take() : nullptr;
    if (!listing || !fLibraryMenu)
        return;
    fLibraryMenu->RemoveAllItems();
    FillContentMenu(fLibraryMenu, *listing);
    RebuildMainMenu();
}

void MainLayer::BuildContentMenu(PF_Menu* menu, const char* folder)
{
    FillContentMenu(menu, ContentListing(folder, kMaxContent - fContentMenuPaths.size()));
}

void MainLayer::FillContentMenu(PF_Menu* menu, const ContentListing& listing)
{
    const int first = kFirstLibraryFile + static_cast<int>(fContentMenuPaths.size());
    for (const std::string& path : listing.Files())
        fContentMenuPaths.emplace_back(path.c_str());
    AddContentItems(menu, listing.Root(), first);
}
