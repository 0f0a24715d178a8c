// ZavoWnd: the recent-files list, newest first, kept in the user preferences
// under "RecentFile1" to "RecentFile25". The listed files may lie on shares
// that no longer answer: whether they are still there is asked off the main thread.
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_app.h"
#include "pf_filepresence.h"
#include "pf_message.h"
#include "pf_secureaccess.h"

#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

bool IsExistingFile(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

// Only a whole path names one file: a relative one found in the preferences
// would open whatever lies under that name where the program was started.
bool IsAbsolute(const char* path)
{
    return path && *path == '/';
}

std::string RecentKey(int position)
{
    return "RecentFile" + std::to_string(position);
}

int Uses(const std::unique_ptr<PF_SecureAccess>& access)
{
    return access ? access->UseCount() : 0;
}

}  // namespace

// A file is listed once, under the name opening resolves it to, however it
// was reached (a link, "./", "//").
void ZavoWnd::AddToRecentFiles(const char* name)
{
    if (!IsExistingFile(name))
        return;
    const PF_Path file = PF_Path(name).OriginalFile();
    const char* path = file.Buffer();
    std::unique_ptr<PF_SecureAccess> kept;
    if (const int found = fRecentFiles.IndexOf(path); found >= 0) {
        kept = std::move(fRecentAccess[static_cast<size_t>(found)]);
        for (int i = found; i + 1 < kMaxRecentFiles; ++i)
            fRecentAccess[static_cast<size_t>(i)] = std::move(fRecentAccess[static_cast<size_t>(i + 1)]);
        fRecentFiles.RemoveAt(found);
    }
    if (fRecentFiles.Count() >= kMaxRecentFiles) {
        fRecentFiles.RemoveAt(kMaxRecentFiles - 1);
        fRecentAccess[kMaxRecentFiles - 1].reset();
    }
    fRecentFiles.Add(path, 0);
    for (int i = kMaxRecentFiles - 1; i > 0; --i)
        fRecentAccess[static_cast<size_t>(i)] = std::move(fRecentAccess[static_cast<size_t>(i - 1)]);
    fRecentAccess[0] = std::move(kept);
    SaveRecentFilesToPrefs();
    if (fMainLayer)
        fMainLayer->UpdateRecentFilesMenu();
}

// Entries whose files went are dropped; the keys behind the list's end go.
void ZavoWnd::SaveRecentFilesToPrefs()
{
    if (!PF_App::gApp)
        return;
    PF_Message& prefs = PF_App::gApp->fPrefs;
    std::vector<std::string> listed;
    for (int i = 0; i < fRecentFiles.Count(); ++i)
        listed.emplace_back(fRecentFiles[i]);
    const std::vector<bool> present = PF_FilePresence::ExistingFiles(listed);
    int position = 0;
    for (size_t checked = 0; checked < present.size(); ++checked) {
        const char* path = fRecentFiles[position];
        std::unique_ptr<PF_SecureAccess>& slot = fRecentAccess[static_cast<size_t>(position)];
        if (present[checked]) {
            const int uses = Uses(slot);
            PF_SecureAccess* fresh = nullptr;
            prefs.SetSecurePath(RecentKey(position + 1).c_str(), path, nullptr, true, &fresh);
            slot.reset(fresh);
            for (int i = 0; slot && i < uses; ++i)
                slot->AddUser();
            ++position;
            continue;
        }
        fRecentFiles.RemoveAt(position);
        for (int i = position; i + 1 < kMaxRecentFiles; ++i)
            fRecentAccess[static_cast<size_t>(i)] = std::move(fRecentAccess[static_cast<size_t>(i + 1)]);
        fRecentAccess[kMaxRecentFiles - 1].reset();
    }
    for (int n = fRecentFiles.Count() + 1; n <= kMaxRecentFiles; ++n) {
        const std::string key = RecentKey(n);
        prefs.Remove(key.c_str());
        prefs.Remove((key + "_sec").c_str());
        fRecentAccess[static_cast<size_t>(n - 1)].reset();
    }
}

void ZavoWnd::LoadRecentFilesFromPrefs()
{
    if (!PF_App::gApp)
        return;
    // Another editor keeps its own list under the same keys.
    PF_App::gApp->MergeAsList("RecentFile", kMaxRecentFiles);
    const PF_Message& prefs = PF_App::gApp->fPrefs;
    fRecentFiles.Clear();
    for (auto& access : fRecentAccess)
        access.reset();
    for (int n = 1; n <= kMaxRecentFiles; ++n) {
        PF_Path path;
        PF_SecureAccess* access = nullptr;
        const bool found = prefs.GetSecurePath(RecentKey(n).c_str(), path, nullptr, false, &access);
        std::unique_ptr<PF_SecureAccess> owned(access);
        if (!found || !IsAbsolute(path.Buffer()) || fRecentFiles.Contains(path.Buffer()))
            continue;
        fRecentAccess[static_cast<size_t>(fRecentFiles.Count())] = std::move(owned);
        fRecentFiles.Add(path.Buffer());
    }
    // Saving drops the files that went.
    SaveRecentFilesToPrefs();
    if (fMainLayer)
        fMainLayer->UpdateRecentFilesMenu();
}
