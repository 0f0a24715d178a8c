#include "pf_app.h"

#include "pf_alert.h"
#include "pf_baseimage.h"
#include "pf_cursor.h"
#include "pf_dockprogress.h"
#include "pf_notificationcenter.h"
#include "pf_pathlist.h"
#include "pf_resourcesfolder.h"
#include "pf_userfolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#ifndef ZAVO_VERSION_STRING
#define ZAVO_VERSION_STRING "0.1.0"
#endif

PF_App* PF_App::gApp = nullptr;
int PF_App::sOSMajorVersion = 0;
int PF_App::sOSMinorVersion = 0;
std::atomic<PF_Wnd*> PF_App::gInputDeviceWnd = nullptr;
bool PF_App::gDisableCursors = false;

PF_StringList PF_App::fCommandLineArguments;
PF_StringList PF_App::gStartupFiles;
QMenu* PF_App::fDockMenu = nullptr;
PF_String PF_App::fBytesString;
PF_String PF_App::fKBString;
PF_String PF_App::fMBString;
PF_String PF_App::fGBString;
PF_Font* PF_App::gRegularSmallFont = nullptr;
PF_Font* PF_App::gBoldSmallFont = nullptr;
PF_Font* PF_App::gItalicSmallFont = nullptr;
PF_Font* PF_App::gMenuSmallFont = nullptr;
PF_Font* PF_App::gRegularLargeFont = nullptr;
PF_Font* PF_App::gBoldLargeFont = nullptr;
PF_Font* PF_App::gItalicLargeFont = nullptr;
PF_Font* PF_App::gMenuLargeFont = nullptr;
PF_Font* PF_App::gRegularFont = nullptr;
PF_Font* PF_App::gBoldFont = nullptr;
PF_Font* PF_App::gItalicFont = nullptr;
PF_Font* PF_App::gMenuFont = nullptr;

namespace {

constexpr const char* kMakerFolder = PF_UserFolders::kMakerFolder;
constexpr mode_t kPrivateFolderMode = 0700;

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder of ours that we may write in: a real folder (not a link that could
// send our files elsewhere), owned by this user and writable. Nothing is created.
bool IsOwnWritableFolder(const char* path)
{
    struct stat info;
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && access(path, W_OK | X_OK) == 0;
}

// Makes the missing levels of a home or XDG folder (~/.config, ~/.local,
// ~/.local/share) with mode 0700, as the XDG rule asks of folders it names;
// levels that exist stay as they are.
bool MakeBaseFolder(const PF_Path& base)
{
    const std::string path(base.Buffer());
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (!level.empty() && mkdir(level.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return IsFolder(base);
}

// Makes every missing level of `path` below `base` with mode 0700 and narrows our
// own existing levels to 0700; `base` itself (a home or XDG folder) is left as it is.
bool MakePrivateFolders(const PF_Path& base, const PF_Path& path)
{
    if (!IsFolder(base) && !MakeBaseFolder(base))
        return false;
    PF_Path level = base;
    PF_String rest = PF_String(path.Buffer() + base.Length());
    auto parts = rest.ComponentsSeparatedByString("/");
    for (int i = 0; i < parts->Count(); ++i) {
        if (!*(*parts)[i])
            continue;
        level.Append((*parts)[i]);
        struct stat info;
        if (lstat(level, &info) != 0) {
            if (mkdir(level, kPrivateFolderMode) != 0 && errno != EEXIST)
                return false;
        } else if (S_ISDIR(info.st_mode) && info.st_uid == geteuid()) {
            if ((info.st_mode & 07777) != kPrivateFolderMode)
                chmod(level, kPrivateFolderMode);
        } else {
            return false;  // a file or a link where our folder belongs
        }
    }
    return true;
}

constexpr const char* kLastPanelFolder = "LastPanelFolder";

PF_Path Home()
{
    return PF_Path::HomeFolder();
}

// The folder a line of user-dirs.dirs gives `name`: `NAME="$HOME/sub"` or
// `NAME="/absolute"`, backslashes escaping the next character; empty for any
// other line.
std::string UserDirValue(const char* line, const char* name, const char* home)
{
    const size_t length = strlen(name);
    if (strncmp(line, name, length) != 0 || strncmp(line + length, "=\"", 2) != 0)
        return std::string();
    std::string value;
    const char* p = line + length + 2;
    for (; *p && *p != '"'; ++p) {
        if (*p == '\\' && p[1])
            ++p;
        value += *p;
    }
    if (*p != '"')
        return std::string();
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home && *home ? home + value.substr(5) : std::string();
    return value[0] == '/' ? value : std::string();
}

// The folder user-dirs.dirs names for `variable`, the last definition holding
// as in a shell; empty when the list names none.
PF_Path UserDirFromList(const char* variable)
{
    const PF_Path home = Home();
    PF_Path list = PF_UserFolders::ConfigHome();
    const std::unique_ptr<FILE, int (*)(FILE*)> file(
        list.IsEmpty() ? nullptr : fopen(list.Append("user-dirs.dirs").Buffer(), "r"), fclose);
    if (!file)
        return PF_Path();
    std::string folder;
    char line[4096];
    while (fgets(line, sizeof line, file.get()))
        if (const std::string value = UserDirValue(line, variable, home.Buffer()); !value.empty())
            folder = value;
    return PF_Path(folder.c_str());
}

// The framework's own alerts speak the language of the application's strings.
const char* AlertStringFromApp(const char* keyAndDefault)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(keyAndDefault);
    const char* equals = strchr(keyAndDefault, '=');
    return equals ? equals + 1 : "";
}

// Resize cursors have their hot spot in the middle of their 16-pixel square.
void MakeSplitterAndLinkCursors()
{
    const struct {
        PF_Cursor** cursor;
        const char* name;
        int hotX, hotY;
    } cursors[] = {
        {&PF_Cursor::hResizeCursor, "pf_guibase/curs_hresize", 8, 8},
        {&PF_Cursor::hResizeLeftCursor, "pf_guibase/curs_hresize_left", 8, 8},
        {&PF_Cursor::hResizeRightCursor, "pf_guibase/curs_hresize_right", 8, 8},
        {&PF_Cursor::vResizeCursor, "pf_guibase/curs_vresize", 8, 8},
        {&PF_Cursor::vResizeUpCursor, "pf_guibase/curs_vresize_up", 8, 8},
        {&PF_Cursor::vResizeDownCursor, "pf_guibase/curs_vresize_down", 8, 8},
        {&PF_Cursor::handPointingCursor, "pf_guibase/curs_hand_pointing", 6, 2},
    };
    for (const auto& c : cursors) {
        if (!*c.cursor)
            *c.cursor = new PF_Cursor(c.name, c.hotX, c.hotY);
    }
}

void RecordSystemVersion()
{
    struct utsname names;
    if (uname(&names) != 0)
        return;
    char* end = nullptr;
    PF_App::sOSMajorVersion = static_cast<int>(strtol(names.release, &end, 10));
    PF_App::sOSMinorVersion = *end == '.' ? static_cast<int>(strtol(end + 1, nullptr, 10)) : 0;
}

}  // namespace

PF_App::PF_App(const char* name, const char*, bool)
    : fAppName(name),
      fAppFolderName(name),
      fAppMenuName(name),
      fVersionString(ZAVO_VERSION_STRING),
      fMessageLock(std::make_unique<std::recursive_mutex>()),
      fResourceImageNames(4),
      fResourceImages(4)
{
    gApp = this;
    RecordSystemVersion();
    if (!PF_Cursor::waitCursor)
        PF_Cursor::waitCursor = new PF_Cursor("pf_guibase/wait_cursor", 7, 7);
    if (!PF_Cursor::iBeamCursor)
        PF_Cursor::iBeamCursor = new PF_Cursor("pf_guibase/ibeam_cursor", 7, 7);
    if (!PF_Cursor::eyedropperCursor)
        PF_Cursor::eyedropperCursor = new PF_Cursor("pf_guibase/eyedropper_cursor", 0, 15);
    MakeSplitterAndLinkCursors();
    PF_NotificationCenter::DefaultCenter();
    PF_SetAlertStringLookup(AlertStringFromApp);
}

// The cursors stay: the process entry deletes them at exit. gApp is cleared so
// that nothing reaches a destroyed application object through it.
PF_App::~PF_App()
{
    if (gApp == this) {
        gApp = nullptr;
        PF_SetAlertStringLookup(nullptr);
    }
}

void PF_App::ShowDockProgressBar(PF_Wnd*)
{
    if (!fDockProgress)
        fDockProgress = PF_DockProgress::Create();
    if (!fDockProgress)
        return;
    fDockProgress->SetValue(0);
    fDockProgress->Show();
}

const char* PF_App::ClassName() const { return "PF_App"; }

bool PF_App::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_App") == 0) || PF_Handler::IsSubClassOf(name);
}

void PF_App::HandleMessage(PF_Message*) {}

bool PF_App::AppKeyDown(int, unsigned) { return false; }
bool PF_App::AppKeyUp(int, unsigned) { return false; }
void PF_App::SetupApplication() {}
void PF_App::ReadyToRun(const char*) {}
void PF_App::OnQuit() {}
PF_Wnd* PF_App::MainWnd() { return nullptr; }
PF_Wnd* PF_App::MainAppWnd() { return nullptr; }
void PF_App::LoadKeyBindings() {}
PF_Path PF_App::UserSupportFilesFolder(const char*) { return PF_Path(); }
PF_Path PF_App::CurrentDocumentFolder() { return PF_Path(); }

PF_String PF_App::MajorVersion() const { return fVersionString.Substring(0, '.'); }

PF_Path PF_App::ResourcesDir()
{
    return PF_ResourcesFolder();
}

PF_Path PF_App::FactorySupportDir()
{
    PF_Path dir = ResourcesDir();
    return dir.Append("Support");
}

PF_PathList* PF_App::FactorySupportDirs(const char* kind, const char* subfolder)
{
    PF_Path first = FactorySupportDir();
    PF_Path second;
    const bool byKindOnly = kind && (strcmp(kind, "Scripts") == 0 || strcmp(kind, "Tools") == 0);
    const bool withSubfolder = !byKindOnly && subfolder && *subfolder;
    if (byKindOnly) {
        first.Append(kind);
    } else {
        if (withSubfolder) {
            second = first;
            second.Append(subfolder);
            first.Append("Common");
        }
        if (kind && *kind) {
            first.Append(kind);
            if (withSubfolder)
                second.Append(kind);
        }
    }
    if (!IsFolder(first))
        return nullptr;
    auto* list = new PF_PathList;
    list->Add(first);
    if (withSubfolder && IsFolder(second))
        list->Add(second);
    return list;
}

PF_Path PF_App::DocumentsFolder()
{
    const PF_Path documents = UserDirFromList("XDG_DOCUMENTS_DIR");
    return documents.IsEmpty() ? Home() : documents;
}

PF_Path PF_App::DesktopFolder()
{
    const PF_Path desktop = UserDirFromList("XDG_DESKTOP_DIR");
    if (!desktop.IsEmpty())
        return desktop;
    PF_Path home = Home();
    return home.IsEmpty() ? home : home.Append("Desktop");
}

PF_Path PF_App::PanelStartFolder(const char* preferred)
{
    if (preferred && IsFolder(preferred))
        return PF_Path(preferred);
    if (gApp) {
        const PF_Path document = gApp->CurrentDocumentFolder();
        if (!document.IsEmpty() && IsFolder(document))
            return document;
        const PF_String last = gApp->fPrefs.GetString(kLastPanelFolder);
        if (!last.IsEmpty() && IsFolder(last.Buffer()))
            return PF_Path(last.Buffer());
    }
    const PF_Path documents = DocumentsFolder();
    return IsFolder(documents) ? documents : Home();
}

void PF_App::RememberPanelChoice(const char* path)
{
    if (!gApp || !path || !*path)
        return;
    const PF_Path folder = IsFolder(path) ? PF_Path(path) : PF_Path(path).Parent();
    gApp->fPrefs.Set(kLastPanelFolder, folder.Buffer());
}

// Our data lives under the user's own data folder rather than a folder shared by
// every user: a shared, world-writable folder would let one user plant files
// (scripts among them) that another user's session loads.
PF_Path PF_App::SharedHollinWorksDir()
{
    PF_Path base = PF_UserFolders::DataHome();
    if (base.IsEmpty())
        base = TempDir();  // nobody's home: this run's data ends with it
    PF_Path dir = base;
    dir.Append(kMakerFolder);
    if (MakePrivateFolders(base, dir) && IsOwnWritableFolder(dir))
        return dir;
    // The home folder's data folder, whatever happens to it.
    PF_Path fallback = Home();
    if (fallback.IsEmpty())
        return dir;
    fallback.Append(".local/share");
    PF_Path other = fallback;
    other.Append(kMakerFolder);
    MakePrivateFolders(fallback, other);
    return other;
}

PF_Path PF_App::AppPrefsDir()
{
    const PF_Path shared = SharedHollinWorksDir();
    PF_Path dir = shared;
    dir.Append(fAppFolderName);
    dir.Append(MajorVersion());
    MakePrivateFolders(shared, dir);
    return dir;
}

PF_Path PF_App::PrefsDir()
{
    PF_Path base = PF_UserFolders::ConfigHome();
    if (base.IsEmpty())
        base = TempDir();  // nobody's home: this run's preferences end with it
    PF_Path dir = base;
    dir.Append(kMakerFolder);
    dir.Append(fAppFolderName);
    dir.Append(MajorVersion());
    MakePrivateFolders(base, dir);
    return dir;
}

PF_Path PF_App::OwnFolderIn(PF_Path base)
{
    if (base.IsEmpty())
        base = TempDir();  // nobody's home: what this run keeps ends with it
    const PF_Path dir = PF_UserFolders::ApplicationFolder(base, fAppFolderName, MajorVersion());
    MakePrivateFolders(base, dir);
    return dir;
}

PF_Path PF_App::StateDir()
{
    return OwnFolderIn(PF_UserFolders::StateHome());
}

PF_Path PF_App::CacheDir()
{
    return OwnFolderIn(PF_UserFolders::CacheHome());
}

PF_Path PF_App::TempDir()
{
    static const PF_Path dir = [] {
        const char* system = getenv("TMPDIR");
        const PF_String folder(system && system[0] == '/' ? system : "/tmp");
        const PF_String pattern = folder + "/zavo-XXXXXX";
        std::unique_ptr<char[]> buffer(new char[pattern.Length() + 1]);
        memcpy(buffer.get(), pattern.Buffer(), pattern.Length() + 1);
        // mkdtemp makes the folder with mode 0700 under a name nobody could foresee.
        // Where it cannot, writes there fail too; the program's own folder is never used.
        return mkdtemp(buffer.get()) ? PF_Path(buffer.get()) : PF_Path(folder.Buffer());
    }();
    return dir;
}

PF_String PF_App::PreferenceFileName(const char* suffix) const
{
    PF_String name = fAppFolderName;
    name += MajorVersion();
    name += suffix;
    return name;
}

PF_Path PF_App::UserPrefsFile()
{
    PF_Path path = PrefsDir();
    return path.Append(PreferenceFileName(".user.settings"));
}

PF_Path PF_App::ExporterSettingsPath()
{
    PF_Path path = PrefsDir();
    return path.Append(PreferenceFileName(".exporter.settings"));
}

PF_Path PF_App::AppPrefsFile()
{
    PF_Path path = AppPrefsDir();
    return path.Append(PreferenceFileName(".app.settings"));
}

PF_Path PF_App::FactoryDefaultsFile()
{
    PF_Path path = FactorySupportDir();
    return path.Append(PreferenceFileName(".default.settings"));
}

PF_StringList PF_App::AllowedExtensions(const char* fileTypes)
{
    PF_StringList extensions;
    if (!fileTypes)
        return extensions;
    auto fields = PF_String(fileTypes).ComponentsSeparatedByString(";");
    for (int i = 0; i < fields->Count() && *(*fields)[i]; ++i) {
        const PF_String field((*fields)[i]);
        const int dot = field.ReverseFind('.');
        PF_String extension = dot >= 0 ? field.Slice(dot + 1, -1) : field;
        extension.ToLower();
        extensions.Add(extension);
    }
    return extensions;
}
