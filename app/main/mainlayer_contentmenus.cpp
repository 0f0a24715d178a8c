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

#include <cstdio>
#include <memory>
#include <string>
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

bool IsReadable(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool IsContentFile(const PF_Path& path)
{
    const PF_String extension = path.Extension();
    PF_String lower = extension;
    lower.ToLower();
    if (PF_DocumentFormat::IsJSONBased(path.Buffer()) || PF_DocumentFormat::IsLegacyExtension(extension) ||
        lower == "zavostyle" || lower == "orviastyle")
        return true;
    const PF_String supertype = path.Supertype();
    return supertype == "video" || supertype == "audio" || supertype == "image";
}

// A PNG beside a document or movie of its name is that file's preview picture.
bool IsPreviewPicture(const PF_Path& folder, const PF_Path& path)
{
    if (path.Type() != "image/png")
        return false;
    std::string base = folder.Buffer();
    base += "/";
    base += path.BaseName().Buffer();
    for (const int type : {20, 1, 3, 10, 12, 7, 4, 13}) {
        if (IsReadable(base + PF_DocumentFormat::FileExtensionForType(type, true).Buffer()))
            return true;
    }
    for (const char* extension : {".mov", ".mp4", ".jpg"}) {
        if (IsReadable(base + extension))
            return true;
    }
    return false;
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

void MainLayer::BuildContentMenu(PF_Menu* menu, const char* folder)
{
    PF_FileLister lister(folder, true);
    while (const char* entry = lister.GetNextFile()) {
        const std::string name = entry;
        if (name == "." || name == "..")
            continue;
        PF_Path path(folder);
        path.Append(entry);
        const size_t dot = name.rfind('.');
        if (IsContentFile(path)) {
            if (IsPreviewPicture(PF_Path(folder), path) || fContentMenuPaths.size() >= kMaxContent)
                continue;
            const int command = kFirstContent + static_cast<int>(fContentMenuPaths.size());
            fContentMenuPaths.push_back(path);
            menu->AddItemAlphabetically(name.substr(0, dot).c_str(), 0, command, 0, "");
        } else if (dot == std::string::npos) {
            auto* submenu = new PF_Menu("");
            BuildContentMenu(submenu, path.Buffer());
            if (submenu->CountItems() > 0)
                menu->AddSubMenu(entry, submenu);
            else
                delete submenu;
        }
    }
}
