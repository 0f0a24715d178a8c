// PrefsDlog: the General tab (start-up file, render limits, content folder,
// language) and the library options.
#include "prefsdlog.h"

#include "apptext.h"
#include "autoupdater.h"
#include "managedcontentgate.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_appmode.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_filelister.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Builds the General tab, fills it from the globals and preferences, and writes it back; the
// library options and the content folder have a store step of their own. The language list is
// gathered from string table files while the tab is built, and FillGeneral looks the saved
// language up in it, so building comes first. File and folder choices pass through
// HandleGeneralMessage twice: once to open a dialog, once with the path. A new content folder is
// just text on the tab until StoreContentAndLibrary hands it to the application.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// Outer bounds given to FieldInt for typed numbers; the thread count is narrowed further by its
// own clamp.
constexpr int kLimit = 1000000;

// The start-up setting holds either one of these fixed words or the path of a file. FillGeneral
// takes text that matches none of the words for a path, so a new word needs an entry here.
struct StartupItem {
    int fId;
    const char* fLabel;
    const char* fValue;  // null: the chosen file
};

constexpr StartupItem kStartupItems[] = {
    {PrefsDlog::kStartupDefault, "/Dialogs/Preferences/StartupFileMenu/DefaultStartupFile=Default Startup File",
     "Startup"},
    {PrefsDlog::kStartupEmpty, "/Dialogs/Preferences/StartupFileMenu/EmptyDocument=Empty Document", ""},
    {PrefsDlog::kStartupNone, "/Dialogs/Preferences/StartupFileMenu/NoDocument=No Document", "NoDocument"},
    {PrefsDlog::kStartupLastSaved, "/Dialogs/Preferences/StartupFileMenu/LastDocument=Last Saved Document",
     "LastSaved"},
    {PrefsDlog::kStartupOther, "/Dialogs/Preferences/StartupFileMenu/OtherFile=Other File...", nullptr},
};

// The name shown for a language code. A code without an entry is still listed, under the code
// itself; English is missing here because BuildLanguageList adds it by hand.
struct LanguageName {
    const char* fCode;
    const char* fName;
};

constexpr LanguageName kLanguageNames[] = {
    {"FR", "Fran\xc3\xa7" "ais"}, {"DE", "Deutsch"}, {"ES", "Espa\xc3\xb1ol"}, {"JA", "Japanese"},
    {"ZH_CN", "Chinese (simplified)"}, {"ZH_HK", "Chinese (traditional)"}, {"RU", "Russian"},
};

// The code of a string table "Strings.FR.txt": the text after "Strings." up
// to the next dot. Other files kept beside the tables ("README.txt",
// "Strings.FR.bak") name none: the program loads "Strings.<code>.txt" only,
// so a language listed for any other file would never be shown.
PF_String LocaleCodeOf(const char* fileName)
{
    constexpr char kTablePrefix[] = "Strings.";
    // Gives 8: sizeof counts the closing null, which is not part of the prefix.
    constexpr size_t kPrefixLength = sizeof(kTablePrefix) - 1;
    if (strncmp(fileName, kTablePrefix, kPrefixLength) != 0)
        return PF_String();
    const char* start = fileName + kPrefixLength;
    const char* end = strchr(start, '.');
    PF_String code;
    // From the first dot on, exactly ".txt" has to remain. "Strings.FR.txt" gives "FR";
    // "Strings.FR.old.txt" leaves ".old.txt", and "Strings.txt" has no further dot, so both give
    // an empty code.
    if (end && strcmp(end, ".txt") == 0)
        code.Set(start, static_cast<int>(end - start));
    return code;
}

// As the loader, a table is a regular file (or a link to one).
bool IsTableFile(const PF_Path& folder, const char* name)
{
    // A copy, because Append extends the path it is called on.
    PF_Path table = folder;
    table.Append(name);
    std::error_code error;
    // This overload reports trouble through error and does not throw; a file that cannot be
    // examined counts as no table.
    return std::filesystem::is_regular_file(table.Buffer(), error);
}

// The result may point into the buffer of code, so it is valid only while code lives unchanged.
// AddLanguagesIn keeps its code in a local that outlives the AddItem call.
const char* LanguageNameOf(const PF_String& code)
{
    for (const LanguageName& language : kLanguageNames)
        if (code == language.fCode)
            return language.fName;
    return code.Buffer();
}

}  // namespace

// May be empty; StoreContentAndLibrary tests it before the call.
std::function<void(bool)> PrefsDlog::sLibraryFactoryContentChanged;

PF_Menu* PrefsDlog::StartupMenu() const { return fStartup->Menu(); }
PF_Menu* PrefsDlog::LanguageMenu() const { return fLanguage->Menu(); }

// --- Construction ---

void PrefsDlog::BuildGeneralTab()
{
    PF_LayoutView* tab = NewTabColumn();
    fAutoUpdates = new PF_CheckBox(
        AppText("/Dialogs/Preferences/AutomaticallyCheckForUpdates=Automatically check for updates"), 0, kFollow);
    fLargeFonts = new PF_CheckBox(
        AppText("/Dialogs/Preferences/UseLargeFontsMustRestart=Use large fonts (restart required)"), 0, kFollow);
    fFactoryContent = new PF_CheckBox(
        AppText("/Dialogs/Preferences/IncludeFactoryContentInLibrary=Include factory content in the Library"), 0,
        kFollow);
    PF_String trash(AppText("/Dialogs/Preferences/ConfirmMoveToTrashInLibrary=Confirm before moving Library items to "
                            "the %s"));
    // Plain text replacement and not a format call, so other percent signs in a translated text
    // have no special meaning.
    trash.ReplaceString("%s", AppText("/Strings/Trash=Trash"));
    fConfirmTrash = new PF_CheckBox(trash.Buffer(), 0, kFollow);
    fTouch = new PF_CheckBox(AppText("/Dialogs/Preferences/EnableTouchSupport=Enable touch support"), 0, kFollow);
    for (PF_CheckBox* box : {fAutoUpdates, fLargeFonts, fFactoryContent, fConfirmTrash, fTouch})
        tab->AddChild(box);
    // Outside debug mode the pointer gets no widget, and FillGeneral and StoreGeneral then skip
    // the setting.
    if (PF_AppMode::IsDebugMode()) {
        fExporterInProcess = new PF_CheckBox(
            AppText("/Dialogs/Preferences/LaunchExporterInThisProcess=Launch exporter in this process"), 0, kFollow);
        tab->AddChild(fExporterInProcess);
    }

    // Two columns side by side, first the labels, then the controls. They are paired by position
    // alone: the third label, for the render threads, belongs to the third control. A row added to
    // one column needs its counterpart at the same place in the other.
    tab->PushH(ALIGN_LEFT, 8);
    tab->PushV(ALIGN_RIGHT, 8);
    for (const char* label : {"/Dialogs/Preferences/StartupFile=Startup file:",
                              "/Dialogs/Preferences/MaxRenderCacheSize=Max render cache size:",
                              "/Dialogs/Preferences/MaxRenderThreads=Max render threads:"})
        tab->AddChildWithOptions(new PF_StaticText(AppText(label), TEXT_RIGHT, kFollow), ALIGN_RIGHT, 0);
    fContentFolderButton = new PF_Button(AppText("/Dialogs/Preferences/CustomContentFolder=Custom Content Folder:"),
                                         kContentFolder, 0, false, kFollow);
    tab->AddChildWithOptions(fContentFolderButton, ALIGN_LEFT, 0);
    tab->AddChildWithOptions(
        new PF_StaticText(AppText("/Dialogs/Preferences/Language=Language (restart required):"), TEXT_RIGHT, kFollow),
        ALIGN_RIGHT, 0);
    tab->Pop();

    tab->PushV(ALIGN_LEFT, 8);
    fStartup = new PF_PopupMenu(200, true, kFollow, nullptr);
    auto* startup = new PF_Menu("Startup");
    for (const StartupItem& item : kStartupItems)
        startup->AddItem(AppText(item.fLabel), 0, item.fId, 0, nullptr);
    fStartup->SetMenu(startup);
    tab->AddChild(fStartup);
    tab->PushH(ALIGN_LEFT, 8);
    // The number is a placeholder that FillGeneral replaces with MaxRenderCacheFiles.
    fRenderCache = new PF_TextControl(50, "100", 0, PF_TextControl::FIELD_UINT, kFollow);
    tab->AddChild(fRenderCache);
    fOverwritePreviews = new PF_CheckBox(
        AppText("/Dialogs/Preferences/OverwritePreviewAnimationVideos=Overwrite Preview Animation renders"), 0, kFollow);
    tab->AddChild(fOverwritePreviews);
    tab->Pop();
    tab->PushH(ALIGN_LEFT, 8);
    fRenderThreads = new PF_TextControl(50, "4", 0, PF_TextControl::FIELD_UINT, kFollow);
    tab->AddChild(fRenderThreads);
    // Reads "Range: 1-8" with eight processors; StoreGeneral caps a retyped value at the same
    // count.
    const PF_String range = PF_String(AppText("/Dialogs/Preferences/Range=Range:")) + " 1-" +
                            PF_String::StringWithFormat("%d", sProcessorCount());
    tab->AddChild(new PF_StaticText(range.Buffer(), TEXT_LEFT, kFollow));
    tab->Pop();
    fContentFolderText = new PF_DynamicText(ZavoGlobals::EditableFilesDir.Buffer(), 400, TEXT_LEFT, kFollow);
    tab->AddChild(fContentFolderText);
    fLanguage = new PF_PopupMenu(200, true, kFollow, nullptr);
    // The menu has to be in place before BuildLanguageList, which adds its items to
    // fLanguage->Menu().
    fLanguage->SetMenu(new PF_Menu("Language"));
    BuildLanguageList();
    tab->AddChild(fLanguage);
    tab->Pop();
    tab->Pop();

    // A managed content folder may be changed only by the members of its group.
    const ManagedContentGate gate = ManagedContentGate::Read();
    // True for a managed folder that this user may change; StoreContentAndLibrary then also saves
    // the path with SetSecurePath. An unmanaged folder gives false as well, but its button stays
    // enabled.
    fManagedAdmin = gate.IsManaged() && gate.UserMayChange();
    if (gate.IsManaged() && !fManagedAdmin) {
        fContentFolderButton->Enable(false);
        fContentFolderButton->SetToolTip(AppText("/Dialogs/Preferences/SettingRequiresAdminToChange=This setting is "
                                                 "configured to require admin privileges to change."));
    } else {
        fContentFolderButton->SetToolTip(
            AppText("/Dialogs/Preferences/ClickToSelectACustomContentFolder=Click to select a Custom Content Folder"));
    }
}

void PrefsDlog::BuildLanguageList()
{
    PF_Menu* menu = fLanguage->Menu();
    menu->AddItem(AppText("/Dialogs/Preferences/LanguageMenu/SystemDefault=System Default"), 0, kLanguageSystem, 0,
                  nullptr);
    menu->AddItem("", 0, 0, 0, nullptr);
    // Slot 0 is English without a look at the files, and FillGeneral falls back to it. From here
    // on the menu id kFirstLanguage + i and fLocaleCodes[i] belong together.
    fLocaleCodes[0] = "EN";
    menu->AddItem("English", 0, kFirstLanguage, 0, nullptr);
    fLocaleCount = 1;
    // Without an application object there are no folders to search, and the menu offers System
    // Default and English alone.
    if (!PF_App::gApp)
        return;
    PF_Path shipped = PF_App::gApp->ResourcesDir();
    // Searched before the custom folder, so a language found in both is listed once.
    AddLanguagesIn(shipped.Append("Strings"));
    // The program also shows a table kept among the user's custom resources:
    // unlisted, its language would be taken for one no longer installed and
    // the setting put back to English just by opening the dialog.
    PF_Path custom = PF_App::gApp->UserSupportFilesFolder("Custom App Resources");
    if (!custom.IsEmpty())
        AddLanguagesIn(custom.Append("Strings"));
}

void PrefsDlog::AddLanguagesIn(const PF_Path& strings)
{
    PF_Menu* menu = fLanguage->Menu();
    PF_FileLister lister(strings.Buffer(), false);
    while (const char* name = lister.GetNextFile()) {
        // Languages beyond kMaxLocales, English counted in, are left out because fLocaleCodes has
        // no slot for them.
        if (fLocaleCount >= kMaxLocales)
            break;
        const PF_String code = LocaleCodeOf(name);
        // Passes over names without a code, languages already listed (a "Strings.EN.txt", for one)
        // and folders named like a table. The test that asks the file system comes last, so it
        // runs for the remaining names alone.
        if (code.IsEmpty() || IsListedLocale(code) || !IsTableFile(strings, name))
            continue;
        // Slot and menu item both use the count before it is raised, which keeps index and id in
        // step.
        fLocaleCodes[fLocaleCount] = code;
        menu->AddItem(LanguageNameOf(code), 0, kFirstLanguage + fLocaleCount, 0, nullptr);
        ++fLocaleCount;
    }
}

bool PrefsDlog::IsListedLocale(const PF_String& code) const
{
    // Searches the filled part of the array; the slots from fLocaleCount on hold no language yet.
    return std::find(fLocaleCodes, fLocaleCodes + fLocaleCount, code) != fLocaleCodes + fLocaleCount;
}

// --- Filling and storing ---

void PrefsDlog::FillGeneral()
{
    PF_Message& prefs = UserPrefs();
    fAutoUpdates->SetValue(AutoUpdater::AutomaticallyChecks(prefs), true, false);
    fLargeFonts->SetValue(prefs.GetBool("UseLargeFonts"), true, false);
    // The key says "disable" and the box "enable", so the value is turned round. A missing key
    // means that touch is on.
    fTouch->SetValue(!(prefs.HasKey("DisableMultiTouchSupport") && prefs.GetBool("DisableMultiTouchSupport")), true,
                     false);
    if (fExporterInProcess)
        fExporterInProcess->SetValue(ZavoGlobals::LaunchExporterInSameProcessAsApp, true, false);

    PF_Menu* startup = StartupMenu();
    startup->UncheckAll();
    // Stands unless the setting equals one of the fixed words. "LastSaved" checks
    // kStartupLastSaved, while a path such as "/work/a.zavo" matches nothing and is kept in
    // fStartupFilePath for StoreGeneral.
    int checked = kStartupOther;
    for (const StartupItem& item : kStartupItems)
        if (item.fValue && ZavoGlobals::StartupFile == item.fValue)
            checked = item.fId;
    if (checked == kStartupOther)
        fStartupFilePath = ZavoGlobals::StartupFile;
    startup->SetChecked(checked, true);
    fStartup->RedrawWidget();

    fRenderCache->SetValue(ZavoGlobals::MaxRenderCacheFiles, true, false);
    fOverwritePreviews->SetValue(ZavoGlobals::OverwritePreviewAnimationRenders, true, false);
    fRenderThreads->SetValue(ZavoGlobals::MaxRenderThreads, true, false);
    // Kept so that StoreGeneral can tell a retyped number from an untouched one. With 32 stored
    // and 8 processors, leaving the field alone keeps 32, while typing 16 stores 8.
    fRenderThreadsShown = fRenderThreads->Value();

    // A missing key counts as true. StoreContentAndLibrary reads it the same way, so an untouched
    // box is not taken for a change.
    fFactoryContent->SetValue(!prefs.HasKey("LibraryShowsFactoryContent") || prefs.GetBool("LibraryShowsFactoryContent"),
                              true, false);
    fConfirmTrash->SetValue(!prefs.HasKey("Library_ConfirmMoveToTrash") || prefs.GetBool("Library_ConfirmMoveToTrash"),
                            true, false);

    PF_Menu* language = LanguageMenu();
    language->UncheckAll();
    // A language of the user's own applies if the key exists and is false; a missing key means
    // System Default.
    if (prefs.HasKey("UseSysLocale") && !prefs.GetBool("UseSysLocale")) {
        PF_String code = prefs.GetString("Locale");
        if (code.IsEmpty())
            code = "EN";
        int found = -1;
        for (int i = 0; i < fLocaleCount && found < 0; ++i)
            if (fLocaleCodes[i] == code)
                found = i;
        if (found < 0) {
            // The saved language is not in the list. The preference is put back to English at
            // once, while the tab is being filled, and entry 0 is checked.
            prefs.Set("Locale", "EN");
            found = 0;
        }
        language->SetChecked(kFirstLanguage + found, true);
    } else {
        language->SetChecked(kLanguageSystem, true);
    }
    fLanguage->RedrawWidget();
}

void PrefsDlog::StoreGeneral()
{
    PF_Message& prefs = UserPrefs();
    AutoUpdater::SetAutomaticallyChecks(prefs, fAutoUpdates->Value());
    prefs.Set("UseLargeFonts", fLargeFonts->Value());
    prefs.Set("DisableMultiTouchSupport", !fTouch->Value());
    ZavoGlobals::AllowMultitouch = fTouch->Value();
    if (fExporterInProcess)
        ZavoGlobals::LaunchExporterInSameProcessAsApp = fExporterInProcess->Value();

    // Turns the checked entry back into the setting. The entry with a null value stands for the
    // path in fStartupFilePath, which has to be set by then.
    const int startup = StartupMenu()->FirstCheckedMsg();
    for (const StartupItem& item : kStartupItems)
        if (item.fId == startup)
            ZavoGlobals::StartupFile = item.fValue ? PF_Path(item.fValue) : PF_Path(fStartupFilePath);

    ZavoGlobals::MaxRenderCacheFiles = FieldInt(fRenderCache->Value(), -kLimit, kLimit, 0);
    ZavoGlobals::OverwritePreviewAnimationRenders = fOverwritePreviews->Value();
    // Preferences travel between machines: a limit above this machine's
    // processors is the user's choice for the others, kept unless retyped.
    if (fRenderThreads->Value() != fRenderThreadsShown)
        ZavoGlobals::MaxRenderThreads =
            std::clamp(FieldInt(fRenderThreads->Value(), -kLimit, kLimit, 1), 1, std::max(1, sProcessorCount()));

    // An id outside the list leaves both keys as they are. System Default leaves the Locale key in
    // place, and FillGeneral ignores it while UseSysLocale is true.
    const int language = LanguageMenu()->FirstCheckedMsg();
    if (language == kLanguageSystem) {
        prefs.Set("UseSysLocale", true);
    } else if (language >= kFirstLanguage && language < kFirstLanguage + fLocaleCount) {
        prefs.Set("Locale", fLocaleCodes[language - kFirstLanguage].Buffer());
        prefs.Set("UseSysLocale", false);
    }
}

// The library options and, last, the content folder hand-off to the application.
void PrefsDlog::StoreContentAndLibrary()
{
    PF_Message& prefs = UserPrefs();
    // Read before the key is written, so that the callback runs on a real change and not each time
    // the dialog is stored.
    const bool showedFactory = !prefs.HasKey("LibraryShowsFactoryContent") || prefs.GetBool("LibraryShowsFactoryContent");
    if (fFactoryContent->Value() != showedFactory) {
        prefs.Set("LibraryShowsFactoryContent", fFactoryContent->Value());
        if (sLibraryFactoryContentChanged)
            sLibraryFactoryContentChanged(fFactoryContent->Value());
    }
    prefs.Set("Library_ConfirmMoveToTrash", fConfirmTrash->Value());

    const PF_String chosen = fContentFolderText->Value();
    // An unchanged folder needs no hand-over. This return ends the method, so other settings have
    // to be stored above it.
    if (chosen == ZavoGlobals::EditableFilesDir || !PF_App::gApp)
        return;
    // The message carries the parent and not the folder shown: for "/media/Zavo" it is "/media".
    PF_Message handOver(AppMessage::kAskForContentFolder);
    // The chosen location is the folder above the content folder: "/" for "/Zavo".
    PF_Path location = PF_Path(chosen).Parent();
    if (location.IsEmpty() && chosen.BeginsWith("/"))
        location = PF_Path("/");
    handOver.Set("path", location.Buffer());
    PF_App::gApp->HandleMessage(&handOver);
    // Runs after HandleMessage and saves the global, not the text on the tab, so the stored path
    // is the one in force once the application has dealt with the message.
    if (fManagedAdmin)
        AppPrefs().SetSecurePath("EditableFilesDir", ZavoGlobals::EditableFilesDir.Buffer(), nullptr, false, nullptr);
}

// --- Messages ---

void PrefsDlog::ChooseContentFolder(const char* path)
{
    // "/chosen/Zavo/" and "/chosen/Zavo/." name the folder "Zavo" as "/chosen/Zavo" does.
    PF_Path folder(std::filesystem::path(path).lexically_normal().c_str());
    // Normalising leaves the slash at the end of "/chosen/Zavo/", which would get in the way of
    // the comparison with Name below. The length test keeps the root "/" from becoming empty.
    while (folder.Length() > 1 && folder.EndsWith("/"))
        folder = PF_Path(folder.Left(folder.Length() - 1));
    // A file, even a writable one, or a name not yet made cannot hold the
    // content folder.
    std::error_code error;
    // Both tests look at the chosen folder before the application's name is added, since the
    // subfolder of that name need not exist yet. A failed look-up counts as no folder.
    if (!std::filesystem::is_directory(path, error) || !folder.IsWritablePath()) {
        PF_DoAlert(DialogWindow(), 1,
                   AppText("/Dialogs/FindEditableContent/YouDoNotHaveWriteAccess=You do not have permission to write "
                           "files to the folder you selected."),
                   nullptr, nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    // The content lives in a folder named after the application inside the chosen one.
    const char* appName = PF_App::gApp ? PF_App::gApp->fAppName.Buffer() : "";
    // With the name "Zavo", "/chosen" becomes "/chosen/Zavo". Picking "/chosen/Zavo" itself leaves
    // it as it is and does not give "/chosen/Zavo/Zavo".
    if (folder.Name() != appName)
        folder.Append(appName);
    // Changes the text alone. StoreContentAndLibrary later compares it with EditableFilesDir to
    // see whether there is a folder to hand over.
    fContentFolderText->SetValue(folder.Buffer(), true, false);
}

// The same command serves for the request and the answer, told apart by "path": without it a
// dialog is opened, with it the choice is taken over. Returns false for commands that belong
// elsewhere.
bool PrefsDlog::HandleGeneralMessage(PF_Message* message)
{
    const int what = message->fWhat;
    PF_String path;
    const bool withPath = message->Get("path", &path);
    if (what == kStartupOther) {
        if (!withPath) {
            // Until a file comes back the menu rests on Empty Document, so a cancelled dialog does
            // not leave Other File checked with no new file behind it.
            StartupMenu()->UncheckAll();
            StartupMenu()->SetChecked(kStartupEmpty, true);
            fStartup->RedrawWidget();
            PF_App::OpenFileDialog(DialogWindow(), AppText("/Windows/Main/Open=Open"), this, kStartupOther,
                                   "*.zavo;*.zavoproj;*.orviaproj;*.orvia;*.orva;*.dorv;*.glintreel;*.zavobrush;"
                                   "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif",
                                   nullptr, nullptr, false);
            return true;
        }
        // Path and check mark are set together, because StoreGeneral uses the path when it finds
        // Other File checked.
        fStartupFilePath = path;
        StartupMenu()->UncheckAll();
        StartupMenu()->SetChecked(kStartupOther, true);
        fStartup->RedrawWidget();
        return true;
    }
    if (what == kContentFolder) {
        if (withPath)
            ChooseContentFolder(path.Buffer());
        else
            PF_App::ChooseFolderDialog(DialogWindow(),
                                       AppText("/Dialogs/FindEditableContent/ChooseWhereToInstallZavoContent=Choose a "
                                               "Folder For Your Zavo Content"),
                                       this, kContentFolder);
        return true;
    }
    return false;
}
