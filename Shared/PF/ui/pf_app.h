#pragma once
#include "pf_handler.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_stringlist.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PF_BaseImage;
class PF_DockProgress;
class PF_DragData;
class PF_Font;
class PF_PathList;
class PF_Wnd;
struct PF_image;
class QMenu;  // the toolkit's menu, only pointed to here

// What a caller asks the clipboard for.
struct PFClipboardDataTypeInfo {
    int32_t fType = 0;    // 1 text, 2 file names, 3 image, 4 data of a named type
    PF_String fTypeName;  // for type 4, the MIME type of the data; empty otherwise
};

// The framework's application object: one per process, made by the application
// class that derives from it. It knows the application's names, version and
// folders, owns the user and application preferences, the localised strings and
// the resource images, and offers the file panels and the clipboard.
class PF_App : public PF_Handler {
public:
    // Only `name` is used; the other two arguments are kept for the callers.
    PF_App(const char* name, const char* secondText, bool flag);
    ~PF_App() override;
    PF_App(const PF_App&) = delete;
    PF_App& operator=(const PF_App&) = delete;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // The base drops every message that reaches the application object.
    void HandleMessage(PF_Message* message) override;

    // Hooks of the application class.
    virtual PF_Path FactorySupportDir();
    // The caller owns the list; null when the kind's main folder is missing.
    virtual PF_PathList* FactorySupportDirs(const char* kind, const char* subfolder);
    virtual PF_Path UserSupportFilesFolder(const char* name);
    virtual bool AppKeyDown(int key, unsigned modifiers);
    virtual bool AppKeyUp(int key, unsigned modifiers);
    virtual void SetupApplication();
    virtual void ReadyToRun(const char* path);
    virtual void OnQuit();
    virtual void LoadPrefs();
    virtual void LoadAppPrefs();
    virtual PF_Wnd* MainWnd();
    virtual PF_Wnd* MainAppWnd();
    virtual void LoadKeyBindings();
    virtual void LoadCustomColors();
    virtual void SaveCustomColors();
    // The folder of the document being edited; empty when it has none yet.
    virtual PF_Path CurrentDocumentFolder();

    // Folders and files. The per-user folders are made private (mode 0700).
    // Where the program's read-only data lies: $ZAVO_RESOURCES, else share/zavo
    // beside the executable's folder, else the resources of the source tree.
    static PF_Path ResourcesDir();
    // The maker's data folder of this user ($XDG_DATA_HOME/Hollin Works).
    static PF_Path SharedHollinWorksDir();
    // The user's documents folder as `xdg-user-dir DOCUMENTS` names it
    // ($XDG_CONFIG_HOME/user-dirs.dirs), else the home folder.
    static PF_Path DocumentsFolder();
    // The user's desktop folder as `xdg-user-dir DESKTOP` names it, else
    // Desktop in the home folder; it may not exist.
    static PF_Path DesktopFolder();
    // Where a file panel starts: `preferred` when it is a folder, else the
    // current document's folder, else the folder of the last panel's choice,
    // else the documents folder; never the working folder.
    static PF_Path PanelStartFolder(const char* preferred);
    // Notes the folder of a panel's choice for the next panel.
    static void RememberPanelChoice(const char* path);
    PF_Path AppPrefsDir();
    PF_Path PrefsDir();
    // What one run leaves for the next, such as autosaved documents:
    // $XDG_STATE_HOME (else ~/.local/state)/Hollin Works/<app>/<major>.
    PF_Path StateDir();
    // What can be made again, such as the content library's index:
    // $XDG_CACHE_HOME (else ~/.cache)/Hollin Works/<app>/<major>.
    PF_Path CacheDir();
    // A private temporary folder made once per process.
    static PF_Path TempDir();
    PF_Path UserPrefsFile();
    PF_Path ExporterSettingsPath();
    PF_Path AppPrefsFile();
    // The factory defaults ship with the program's read-only data.
    PF_Path FactoryDefaultsFile();
    // Saves the user preferences to UserPrefsFile(); an empty message is not
    // written. A failed save keeps the old file and is logged. Other processes
    // (an exporter beside the editor) share the files: a save reads the file
    // again and writes over it only the keys changed here since the last load
    // or save, so what another process saved meanwhile stays.
    bool SaveUserPrefs();
    bool SaveAppPrefs();
    // The user preferences, then the application's; the first file that could
    // not be written, or an empty path when both were.
    PF_Path SaveAllPrefs();
    // Both messages as they stand count as stored, as each does once loaded:
    // only later changes are this process's own. An application that fills in
    // defaults after loading calls it, so that they do not pass for changes.
    void TakePrefsAsStored();
    // The keys `prefix`1 to `prefix``count` hold one list, newest first (recent
    // files). Another process changes the same keys for its own list, so a save
    // merges them as a list: what this process put in front goes on top of the
    // file's list, and what it removed goes from it.
    void MergeAsList(const char* prefix, int count);
    // Called when a preference save finds another process's save under way
    // and waits for it to end.
    static void SetLockWaitForTesting(std::function<void()> waiting);
    // The text before the first "." of the version text.
    PF_String MajorVersion() const;

    // Localised strings: "key path=English default" requests. Safe to call from
    // worker threads; the result stays valid through the calling thread's next
    // 127 calls. The table itself is loaded on the main thread.
    const char* AppString(const char* request);
    const char* AppStringFromKey(const char* keyPath);
    // Enters `text` under the key path, making the levels it names; for texts
    // that only a script or a layout brings, so that AppStringFromKey finds them.
    // A path through an existing text enters nothing.
    void DefineAppString(const char* keyPath, const char* text);
    const char* Locale();
    const char* LocaleEnglishName();
    void LoadAppStrings();

    // File panels (main thread). Each runs application-modal and, when the user
    // chooses, sends `handler` a message `what` with "path" before it returns;
    // nothing is sent on cancel. The parent window and the open panel's two extra
    // texts are not used. `fileTypes` is a "*.png;*.jpg" pattern text (null or
    // empty: any file); with `multiple`, "path" holds a sub-message with one key per
    // chosen file, in order, each with an empty value.
    static bool OpenFileDialog(PF_Wnd* parent, const char* message, PF_Handler* handler, int what,
                               const char* fileTypes, const char* unused1, const char* unused2, bool multiple);
    // The file name's extension is the one type offered.
    static void SaveFileDialog(PF_Wnd* parent, const char* message, PF_Handler* handler, int what,
                               const char* defaultName, const char* startFolder);
    static bool ChooseFolderDialog(PF_Wnd* parent, const char* message, PF_Handler* handler, int what);
    // Starts in `startFolder` (as PanelStartFolder takes it) with the entry
    // `selectedName` of it selected, when there is one; `places` head the
    // panel's list of places, where picking one goes to that folder.
    static bool ChooseFolderDialog(PF_Wnd* parent, const char* message, PF_Handler* handler, int what,
                                   const char* startFolder, const char* selectedName,
                                   const std::vector<std::string>& places = {});

    // Resource images (main thread): the PNG files "Images/<name>.png" of the
    // user's custom resources, else of the program's data, loaded once and kept
    // for the life of the application object. `recolor` gives grey pixels the
    // interface colours, blended towards `tint` (the caller's colour variable, read
    // again by RecolorResourceImages) or the highlight colour. Never null: a
    // missing image is a red cross on black, announced once by an alert.
    PF_image* ResourceImage(const char* name, bool recolor, const rgb_color* tint);
    bool LoadResourceImage(const char* name, bool recolor, PF_BaseImage* image, const rgb_color* tint);
    // Recolours every recoloured image in place after the interface colours changed.
    void RecolorResourceImages();

    // Desktop services (main thread only).
    static PF_String* UUID_String();  // upper-case 8-4-4-4-12 text; caller owns; null on failure
    // Style bits: 1 short date, else 2 long date; 4 short time, else 8 long time;
    // in the user's locale and time zone. `seconds` since 1970 UTC, 0 for now.
    static PF_String DateTimeString(int flags, long long seconds);
    // Type 1 text, 2 file names, 3 an image, 4 data of the MIME type fTypeName.
    static bool GeneralClipboardContainsDataType(const PFClipboardDataTypeInfo& info);
    // Reads the general clipboard (which 0) or the drag pasteboard (which 1); any
    // other value reads nothing. A text read always answers, with no item when
    // there is no text; the other kinds answer null when there is nothing of
    // theirs. The caller owns the result; `extra` is not used.
    static PF_DragData* GetDataFromClipboardForType(int which, const PFClipboardDataTypeInfo& info, void* extra);
    // The general clipboard is emptied and then holds `text` (UTF-8; null puts
    // the empty text). Without a graphical application nothing happens.
    static void SetGeneralClipboardText(const char* text);
    // Icons/<name>.png of the program's data (null: the application's own icon)
    // becomes the icon of the application's windows; a missing one changes nothing.
    static void SetApplicationIcon(const char* name);
    // Shows the launcher's progress bar at 0, making it on first use. Where the
    // desktop offers no launcher (no session bus) fDockProgress stays none.
    void ShowDockProgressBar(PF_Wnd* window);
    // The extensions an open panel allows for a "*.png;*.jpg" pattern text.
    static PF_StringList AllowedExtensions(const char* fileTypes);

    // Identity.
    PF_String fAppName;
    PF_String fAppFolderName;
    PF_String fAppMenuName;
    PF_String fVersionString;
    bool fSavePrefsOnQuit = true;
    bool fTerminating = false;
    PF_Message fPrefs;
    PF_Message fAppPrefs;
    std::unique_ptr<std::recursive_mutex> fMessageLock;  // none when it could not be made

    // Localised strings. Each thread has its own ring of 128 results, so a text
    // handed to a worker stays valid through that worker's next 127 requests
    // whatever other threads ask meanwhile.
    static constexpr int kStringRingSize = 128;
    static PF_String& NextStringSlot();
    bool fStringsLoaded = false;
    PF_Message fStrings;

    // The progress bar on the launcher's icon; none until shown. The render and
    // export windows set it, hide it and release it.
    std::unique_ptr<PF_DockProgress> fDockProgress;

    // The resource image cache, in the order of first request. The key is the
    // name, followed by "*" when recoloured without a tint and "@" with one.
    int32_t fResourceImageCount = 0;
    int32_t fResourceImageCapacity = 4;  // doubles when full
    const rgb_color* fResourceImageTint = nullptr;  // the tint given last; not owned
    std::vector<PF_String> fResourceImageNames;
    std::vector<std::unique_ptr<PF_BaseImage>> fResourceImages;

    static PF_App* gApp;
    static int sOSMajorVersion;
    static int sOSMinorVersion;
    // The window that takes input-device and file-change messages; the file
    // notifier's thread reads it too.
    static std::atomic<PF_Wnd*> gInputDeviceWnd;
    static bool gDisableCursors;

    // Process-wide start-up state filled by the platform shell.
    static PF_StringList fCommandLineArguments;
    static PF_StringList gStartupFiles;
    // The menu offered for the application's icon in the launcher, made empty when
    // the event loop starts; nothing adds items and no Linux launcher shows it.
    static QMenu* fDockMenu;
    static PF_String fBytesString;
    static PF_String fKBString;
    static PF_String fMBString;
    static PF_String fGBString;
    static PF_Font* gRegularSmallFont;
    static PF_Font* gBoldSmallFont;
    static PF_Font* gItalicSmallFont;
    static PF_Font* gMenuSmallFont;
    static PF_Font* gRegularLargeFont;
    static PF_Font* gBoldLargeFont;
    static PF_Font* gItalicLargeFont;
    static PF_Font* gMenuLargeFont;
    static PF_Font* gRegularFont;
    static PF_Font* gBoldFont;
    static PF_Font* gItalicFont;
    static PF_Font* gMenuFont;

private:
    PF_String PreferenceFileName(const char* suffix) const;
    // The application's private folder below one of the user's base folders
    // (the maker, the application, the major version), made when missing.
    PF_Path OwnFolderIn(PF_Path base);
    bool SavePrefsMessage(const PF_Message& message, PF_Message& stored, const PF_Path& path, const char* what);
    void ReadStringsFile(FILE* file);

    std::mutex fStringsLock;  // guards the table against a reload while it is read
    PF_String fLocale;
    // fPrefs and fAppPrefs as last loaded or saved, to tell this process's changes.
    PF_Message fStoredPrefs;
    PF_Message fStoredAppPrefs;
    struct NumberedList {
        std::string fPrefix;
        int fCount = 0;
    };
    std::vector<NumberedList> fMergedLists;
};

// The names of the interface colours kept in the user preferences, in their order.
extern const char* const kPFCustomColorKeys[33];
