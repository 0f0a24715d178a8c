/*
 * Fills a menu with a default folder, a folder chooser and the recent folders held in the settings
 * database, and tracks the chosen destination. The setters that select an entry rebuild the items
 * first and check one afterwards, since a rebuild starts from an empty menu. An empty destination
 * path stands for the default entry. The database may be null: no recent folders are listed then,
 * and SetDestinationPath falls back to the default.
 */
#include "exportdestinationmenu.h"
#include "exportapp.h"

#include "pf_app.h"
#include "zavoexportsettingsdatabase.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

ExportDestinationMenu::ExportDestinationMenu(const char* title, ZavoExportSettingsDatabase* database,
                                             bool projectFileKnown)
    : PF_Menu(title), fDatabase(database), fProjectFileKnown(projectFileKnown)
{
    SetSameFolderAsProject();
}

// A file's path, which may not exist yet, stands for its folder; a folder
// keeps its own name, dots and all.
PF_String ExportDestinationMenu::FolderOf(const PF_String& path)
{
    // For a path not on disk the extension decides: a missing /a/out.mp4 gives /a, while a missing
    // /a/out stays as it is. The stat keeps an existing folder /a/v1.2 from being cut to /a.
    const PF_Path asPath(path.Buffer());
    struct stat info;
    const bool folder = !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!folder && !asPath.Name().IsEmpty() && !asPath.Extension().IsEmpty())
        return PF_String(asPath.Parent().Buffer());
    return path;
}

PF_String ExportDestinationMenu::RecentFolder(int index) const
{
    if (!fDatabase || index < 0 || index >= kMaxRecentFolders || index >= fDatabase->fExportFolders.Count())
        return PF_String();
    return PF_String(fDatabase->fExportFolders[index]);
}

// Compares byte for byte, so /a and /a/ are two entries. The whole list is searched, so the result
// can lie beyond the entries the menu shows and callers check it against kMaxRecentFolders.
int ExportDestinationMenu::IndexOfRecentFolder(const char* path) const
{
    if (!fDatabase)
        return -1;
    const PF_PathList& folders = fDatabase->fExportFolders;
    for (int i = 0; i < folders.Count(); ++i)
        if (strcmp(folders[i], path) == 0)
            return i;
    return -1;
}

void ExportDestinationMenu::BuildDestinationMenu()
{
    RemoveAllItems();
    AddItem(fProjectFileKnown
                ? ExportText("/Dialogs/ExportDestinationMenu/SameFolderAsProjectFile=Same folder as project file")
                : ExportText("/Dialogs/ExportDestinationMenu/Desktop=Desktop"),
            0, kSameFolderItem, 0, nullptr);
    AddItem("", 0, 0, 0, nullptr);
    AddItem(ExportText("/Dialogs/ExportDestinationMenu/ChooseFolder=Choose Folder..."), 0, kChooseFolderItem, 0, nullptr);
    if (!fDatabase || fDatabase->fExportFolders.Count() == 0)
        return;
    AddItem("", 0, 0, 0, nullptr);
    const int count = std::min(fDatabase->fExportFolders.Count(), kMaxRecentFolders);
    for (int i = 0; i < count; ++i) {
        // The command carries the database index, so after a change to the list the menu must be
        // rebuilt, or an item would stand for another folder.
        AddItem(fDatabase->fExportFolders[i], 0, kFirstRecentItem + i, 0, nullptr);
        AddItem(CountItems() - 1, "DELETE_OPT", 0, 0, kFirstDeleteOption + i, 0, nullptr);
    }
}

void ExportDestinationMenu::CheckOnly(int command)
{
    UncheckAll();
    SetChecked(command, true);
}

void ExportDestinationMenu::SetSameFolderAsProject()
{
    BuildDestinationMenu();
    CheckOnly(kSameFolderItem);
    fDestinationPath = PF_Path();
}

void ExportDestinationMenu::SetDestinationPath(const char* path)
{
    if (!path || !*path) {
        SetSameFolderAsProject();
        return;
    }
    if (fDatabase) {
        const int index = IndexOfRecentFolder(path);
        // A folder already among those shown keeps its place and the list is not marked dirty.
        // Only a new one, or one too far down to be shown, is inserted at 0, and the end is
        // trimmed to the limit.
        if (index < 0 || index >= kMaxRecentFolders) {
            PF_PathList& folders = fDatabase->fExportFolders;
            if (index >= 0)
                folders.RemoveAt(index);
            folders.Add(path, 0);
            while (folders.Count() > kMaxRecentFolders)
                folders.RemoveAt(folders.Count() - 1);
            fDatabase->fDirty = true;
        }
    }
    BuildDestinationMenu();
    UncheckAll();
    // Looked up again because the insertion changes the index. Without a database it is -1, which
    // selects the default entry.
    const int index = IndexOfRecentFolder(path);
    if (index >= 0 && index < kMaxRecentFolders) {
        SetChecked(kFirstRecentItem + index, true);
        fDestinationPath = PF_Path(path);
    } else {
        SetChecked(kSameFolderItem, true);
        fDestinationPath = PF_Path();
    }
}

void ExportDestinationMenu::SetLastPath(const PF_String& path)
{
    fDestinationPath = PF_Path(FolderOf(path).Buffer());
}

// Removing a folder other than the destination reopens the menu at once, so
// the pick needs no blink; otherwise the entry blinks before the menu closes.
void ExportDestinationMenu::OnClickPreAction(int, PF_MenuItem item)
{
    const PF_String recent = RecentFolder(item.fCommand - kFirstDeleteOption);
    const PF_String destination = FolderOf(PF_String(fDestinationPath.Buffer()));
    // Only a non-empty destination that differs from the entry's folder is sent at once; an empty
    // one, the default, blinks.
    const int code = !destination.IsEmpty() && destination != recent ? kSendNowMessage : kBlinkMessage;
    for (int i = 1; i < CountItems(); ++i) {
        PF_MenuItem* entry = ItemAt(i);
        if (entry->fCommand == item.fCommand) {
            entry->fTimerMessage = code;
            return;
        }
    }
}
