/*
 * Keeps a short list of recently used profile paths in step between memory, the settings file and
 * a File submenu. Paths are read from the file into the slots, changed there and written back, and
 * the file's stat data is remembered so that a change made by another window can be noticed.
 * Reading and adding leave the menu alone, so UpdateRecentProfilesMenu has to follow them;
 * clearing calls it itself.
 */
#include "batchlayer.h"
#include "exportapp.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "renderoptionsprefs.h"

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kRecentKey = "RecentExportProfiles";
constexpr unsigned kCommand = 2;
constexpr unsigned kOption = 4;

PF_String SlotKey(int n)
{
    return PF_String::StringWithFormat("path_%d", n);
}

}  // namespace

BatchLayer::BatchLayer(bool hasMenus, const char* prefsFolder)
    : PF_Layer(15), fHasMenus(hasMenus), fPrefsFolder(prefsFolder)
{
}

// The inode can tell a replaced file apart even when size and time are equal. timespec has no
// operator== in C++, so its two parts are compared one by one.
bool BatchLayer::FileVersion::operator==(const FileVersion& other) const
{
    return fDevice == other.fDevice && fInode == other.fInode && fModified.tv_sec == other.fModified.tv_sec &&
           fModified.tv_nsec == other.fModified.tv_nsec && fSize == other.fSize;
}

std::optional<BatchLayer::FileVersion> BatchLayer::SettingsFileVersion() const
{
    const PF_Path file = RenderOptionsPrefs(fPrefsFolder.IsEmpty() ? nullptr : fPrefsFolder.Buffer()).Path();
    struct stat info;
    if (file.IsEmpty() || stat(file.Buffer(), &info) != 0)
        return std::nullopt;
    return FileVersion{info.st_dev, info.st_ino, info.st_mtim, info.st_size};
}

// stat follows symbolic links, so a link to a file passes and a link whose target is gone does
// not.
bool BatchLayer::IsUsable(const PF_Path& path)
{
    struct stat info;
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void BatchLayer::InitBackground()
{
    if (PF_Graphics* g = LayerGraphics())
        g->Clear(PF_ColorOps::WindowBackground);
    PF_Layer::InitBackground();
}

void BatchLayer::AddMenus()
{
    if (!fHasMenus || fMenuBar)
        return;
    fMenuBar = new PF_MenuBar();
    auto* file = new PF_Menu(ExportText("/Menus/File/File=File"));
    file->AddItem(ExportText("/Menus/File/AddBatchFiles=Add..."), 'O', kAdd, kCommand, "/Menus/File/AddBatchFiles");
    file->AddItem("", 0, 0, 0, nullptr);
    file->AddItem(ExportText("/Menus/File/OpenExportProfile=Open Profile..."), 'O', kOpenProfile, kCommand | kOption,
                  "/Menus/File/OpenExportProfile");
    fRecentMenu = new PF_Menu("");
    // Placeholders: commands 5410 to 5419 tie item i to slot i, and UpdateRecentProfilesMenu finds
    // the items by them to fill in the names.
    for (int i = 0; i < kSlots; ++i)
        fRecentMenu->AddItem("-", 0, kFirstRecentProfile + i, 0, nullptr);
    fRecentMenu->AddItem("", 0, 0, 0, nullptr);
    fRecentMenu->AddItem(ExportText("/Menus/File/ClearMenu=Clear Menu"), 0, kClearRecentProfiles, 0, nullptr);
    file->AddSubMenu(ExportText("/Menus/File/OpenRecentExportProfile=Open Recent Profile"), fRecentMenu);
    file->AddItem("", 0, 0, 0, nullptr);
    file->AddItem(ExportText("/Menus/File/SaveExportProfile=Save Profile..."), 'S', kSaveProfile, kCommand | kOption,
                  "/Menus/File/SaveExportProfile");
    fMenuBar->AddMenu(file);
    AddChild(fMenuBar);
    AddMenuBar(fMenuBar);
}

void BatchLayer::ReadRecentExportProfiles()
{
    // Taken before the read: a file replaced meanwhile is read again later.
    fSeenVersion = SettingsFileVersion();
    PF_Message settings;
    RenderOptionsPrefs(fPrefsFolder.IsEmpty() ? nullptr : fPrefsFolder.Buffer()).Read(settings);
    for (PF_Path& slot : fRecentProfiles)
        slot = PF_Path();
    const PF_Message* recent = settings.GetMessage(kRecentKey);
    if (!recent)
        return;
    // next moves on only for a usable path, so it never passes n: with path_0 and path_2 usable
    // and path_1 gone, the two land in slots 0 and 1.
    size_t next = 0;
    for (int n = 0; n < kSlots; ++n) {
        const PF_Path path(recent->GetString(SlotKey(n).Buffer()));
        if (IsUsable(path))
            fRecentProfiles[next++] = path;
    }
}

void BatchLayer::WriteRecentExportProfiles()
{
    const RenderOptionsPrefs prefs(fPrefsFolder.IsEmpty() ? nullptr : fPrefsFolder.Buffer());
    PF_Message settings;
    // The stored settings are read first because the whole message is written back; starting from
    // an empty one would lose the other keys.
    prefs.Read(settings);
    auto* recent = new PF_Message();
    int n = 0;
    for (const PF_Path& slot : fRecentProfiles)
        if (IsUsable(slot))
            recent->Set(SlotKey(n++).Buffer(), slot.Buffer());
    settings.Set(kRecentKey, recent);
    prefs.Write(settings);
    // Taken again after the write, or the next add would mistake this layer's own write for
    // another window's and read the list again.
    fSeenVersion = SettingsFileVersion();
}

// The list is read again first when another batch window, in this process or
// another, has saved a profile since this one read or wrote the file. Without
// the file (none bound, or none written yet), or when this layer's last write
// failed and left the file as it was, the list here is all there is.
void BatchLayer::AddItemToRecentExportProfiles(const PF_Path& path)
{
    if (const std::optional<FileVersion> version = SettingsFileVersion(); version && version != fSeenVersion)
        ReadRecentExportProfiles();
    if (strcmp(fRecentProfiles[0].Buffer(), path.Buffer()) != 0) {
        int k = -1;
        for (int i = 1; i < kSlots && k < 0; ++i)
            if (strcmp(fRecentProfiles[i].Buffer(), path.Buffer()) == 0)
                k = i;
        // k is the slot the shift below overwrites: the path's own old slot, else the first empty
        // one, else the last. With A, B, C stored, adding C gives k = 2 and the order C, A, B;
        // adding D gives k = 3 and D, A, B, C. For a new path with slot 0 empty, k stays -1 and
        // nothing shifts.
        if (k < 0 && !fRecentProfiles[0].IsEmpty()) {
            k = kSlots - 1;
            for (int i = 1; i < kSlots - 1; ++i) {
                if (fRecentProfiles[i].IsEmpty()) {
                    k = i;
                    break;
                }
            }
        }
        // Runs downwards so that each slot is copied on before it is overwritten.
        for (int i = k; i > 0; --i)
            fRecentProfiles[i] = fRecentProfiles[i - 1];
        fRecentProfiles[0] = path;
    }
    WriteRecentExportProfiles();
}

void BatchLayer::ClearRecentExportProfiles()
{
    for (PF_Path& slot : fRecentProfiles)
        slot = PF_Path();
    WriteRecentExportProfiles();
    UpdateRecentProfilesMenu();
}

void BatchLayer::UpdateRecentProfilesMenu()
{
    if (!fHasMenus || !fRecentMenu)
        return;
    bool any = false;
    for (int i = 0; i < kSlots; ++i) {
        PF_MenuItem* item = fRecentMenu->FindItem(kFirstRecentProfile + i);
        if (!item)
            continue;
        // Only the item is disabled here; the slot keeps its path, so a file that comes back is
        // offered again at the next update.
        const bool usable = IsUsable(fRecentProfiles[i]);
        item->fText = usable ? fRecentProfiles[i].Name() : PF_String("-");
        item->fEnabled = usable;
        any |= usable;
    }
    fRecentMenu->SetEnabled(kClearRecentProfiles, any);
    RebuildMainMenu();
}
