// MainLayer: the menus made from files: Open Recent from the preferences,
// New From Template from the template folders and File > Import > Library
// from the library folder.
#include "mainlayer.h"

#include "pf_app.h"
#include "pf_dirlister.h"
#include "pf_documentformat.h"
#include "pf_filelister.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "zavo.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr int kFirstRecent = 3175;
constexpr int kClearRecent = 3200;
constexpr int kFirstTemplate = 21000;
constexpr int kFirstContent = 11000;
constexpr size_t kMaxContent = 8999;
constexpr int kRecentItems = 25;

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

// The entries of a folder in the file system's order, hidden ones included.
std::vector<std::string> Entries(const char* folder)
{
    std::vector<std::string> names;
    PF_FileLister lister(folder, true);
    while (const char* entry = lister.GetNextFile()) {
        if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0)
            names.emplace_back(entry);
    }
    return names;
}

}  // namespace

void MainLayer::UpdateRecentFilesMenu()
{
    if (!fRecentMenu)
        return;
    const PF_Message* prefs = PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
    int counted = 0;
    for (int i = 1; i <= kRecentItems; ++i) {
        PF_MenuItem* item = fRecentMenu->FindItem(kFirstRecent + i - 1);
        if (!item)
            continue;
        PF_Path path;
        const std::string key = "RecentFile" + std::to_string(i);
        if (prefs && prefs->GetSecurePath(key.c_str(), path, nullptr, false, nullptr) && IsFile(path.Buffer())) {
            item->fText = path.Name();
            item->fEnabled = true;
            ++counted;
        } else {
            item->fText = "-";
            item->fEnabled = false;
        }
    }
    fRecentMenu->SetEnabled(kClearRecent, counted > 0);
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
        const int command = kFirstTemplate + static_cast<int>(fTemplates.size());
        fTemplates.emplace_back(file);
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
void MainLayer::BuildContentMenu(PF_Menu* menu, const char* folder)
{
    const std::vector<std::string> names = Entries(folder);
    const std::set<std::string> present(names.begin(), names.end());
    for (const std::string& name : names) {
        PF_Path path(folder);
        path.Append(name.c_str());
        const size_t dot = name.rfind('.');
        PF_String extension(dot == std::string::npos ? "" : name.c_str() + dot + 1);
        extension.ToLower();
        const PF_String type = path.Type();
        if (IsContentFile(path.Buffer(), extension, type)) {
            if ((type == "image/png" && IsPreviewPicture(present, name.substr(0, dot))) ||
                fContentPaths.size() >= kMaxContent)
                continue;
            const int command = kFirstContent + static_cast<int>(fContentPaths.size());
            fContentPaths.push_back(path);
            menu->AddItemAlphabetically(name.substr(0, dot).c_str(), 0, command, 0, "");
        } else if (dot == std::string::npos) {
            auto* submenu = new PF_Menu("");
            BuildContentMenu(submenu, path.Buffer());
            if (submenu->CountItems() > 0)
                menu->AddSubMenu(name.c_str(), submenu);
            else
                delete submenu;
        }
    }
}
