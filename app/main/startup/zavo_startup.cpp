// Zavo: the start-up sequence after launch, up to the windows of the mode.
#include "zavo.h"

#include "audiolayer.h"
#include "pf_alert.h"
#include "pf_appdelegate.h"
#include "pf_documentformat.h"
#include "pf_font.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_thread.h"
#include "thumbnailerinstall.h"
#include "zavobuild.h"
#include "zavocommands.h"
#include "zavodoccontroller.h"
#include "zavodochost_qt.h"
#include "zavoglobals.h"
#include "zavomodewindows.h"
#include "zavosqlitedatabaseagent.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr PF_DocumentFormatType kExportProfileType = 5;
constexpr PF_DocumentFormatType kLegacyExportProfileType = 14;

bool IsExistingFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

void Zavo::ReadyToRun(const char* path)
{
    RegisterDocumentTypes();
    if (fMode == CommandLineMode::kNone && HandOverExportProfiles())
        return;
    if (RunsWithoutWindow(fMode))
        fSavePrefsOnQuit = false;
    fEditorMode = fMode == CommandLineMode::kNone;
    TakeTheModesDisplayName();
    PF_PathModifiedNotifier::sharedNotifier()->SetEnabled(fEditorMode);
    StampPreferences();
    // The library index can be built again from the folders it lists: it lives
    // with the caches, and one that an earlier version kept with the
    // preferences moves there.
    const PF_Path cache = CacheDir();
    ZavoSQLiteDatabaseAgent::MoveIndex(PrefsDir().Buffer(), cache.Buffer());
    ZavoSQLiteDatabaseAgent::SetIndexFolder(cache.Buffer());
    if (RunsWithoutWindow(fMode)) {
        // Those modes ran before the toolkit existed; nothing is left to do.
        PF_PostQuitRequest();
        return;
    }
    if (fEditorMode) {
        SetUpUpdateFeed();
        CheckContentFolder();
    } else {
        ZavoGlobals::UpdateUserSharedResourceFoldersList(nullptr);
    }
    // A render with its window takes no touch input and leaves the settings
    // file as it found it.
    if (fMode != CommandLineMode::kRenderWithInterface)
        CheckTouchSupport();
    // Asked to end while a question or the content folder's copy was up: the
    // quit hook has run, and nothing may open after it.
    if (fTerminating)
        return;
    LoadBrushes();
    // Grey like the interface's icons: it takes the interface colours.
    AudioLayer::SetSpeakerIconSource([]() -> const PF_image* {
        return gApp ? gApp->ResourceImage("audio_type", true, nullptr) : nullptr;
    });
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kKeyBindingsChanged);
    LoadKeyBindings();
    if (!fFontTableThread)
        fFontTableThread = PF_StartThread(PF_Font::BuildFontTables, nullptr);
    srandom(static_cast<unsigned>(time(nullptr)));
    if (fEditorMode) {
        OpenEditorWindows(path);
        StartAutomaticUpdateCheck();
    } else if (fMode == CommandLineMode::kRenderWithInterface)
        OpenRenderWindow();
    else
        OpenExportWindow();
    ThumbnailerInstall::Install(ThumbnailerInstall::SourceFolder(), ThumbnailerInstall::DataHome());
}

// The types the save panel offers, in this order; the last default one is the
// format of autosaves.
void Zavo::RegisterDocumentTypes()
{
    fDocHost = std::make_unique<ZavoDocHost>(*this);
    ZavoDocControllerHost::Install(fDocHost.get());
    const struct {
        const char* description;
        PF_DocumentFormatType type;
        bool isDefault;
    } types[] = {
        {"/Strings/ZavoCompressed=Zavo (Compressed)", 1, true},
        {"/Strings/ZavoProject=Zavo (Project)", 3, false},
        {"/Strings/OrviaStudioCompressed=Orvia Studio (Compressed)", 10, true},
        {"/Strings/OrviaRevereVarject=Orvia Studio (Project)", 12, false},
        {"/Strings/OrviaStudioLegacy=Orvia Studio (Legacy)", 20, false},
    };
    ZavoDocController* controller = ZavoDocController::sharedController();
    for (const auto& entry : types)
        controller->registerDocumentType(AppString(entry.description),
                                         PF_DocumentFormat::FileExtensionForType(entry.type, false).Buffer(),
                                         entry.type, entry.isDefault);
}

// A launch with export profiles alone hands them to the exporter and ends; the
// first argument of another type lets the editor start.
bool Zavo::HandOverExportProfiles()
{
    PF_StringList profiles;
    for (int i = 1; i < fCommandLineArguments.Count(); ++i) {
        const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(fCommandLineArguments[i]);
        if (type != kExportProfileType && type != kLegacyExportProfileType)
            return false;
        profiles.Add(fCommandLineArguments[i]);
    }
    if (profiles.Count() == 0)
        return false;
    fWindows->LaunchExporter(profiles);
    PF_PostQuitRequest();
    return true;
}

// Preferences without the version stamp come from an older release or from
// nowhere: they start again empty, keeping only the language.
void Zavo::StampPreferences()
{
    const PF_String locale = fPrefs.GetString("Locale");
    if (!fPrefs.HasKey("ZavoVersion")) {
        fPrefs.ClearKeys();
        fPrefsWereReset = true;
    }
    if (!locale.IsEmpty())
        fPrefs.Set("Locale", locale.Buffer());
    fPrefs.Set("ZavoVersion", ZavoBuild::BuildNumber());
}

// Touch input has no driver of its own here; the switch is still honoured, and
// a crash marker left by an earlier run is asked about once and then dropped.
void Zavo::CheckTouchSupport()
{
    const bool disabled = fPrefs.HasKey("DisableMultiTouchSupport") && fPrefs.GetBool("DisableMultiTouchSupport");
    ZavoGlobals::AllowMultitouch = !disabled;
    if (!disabled && fPrefs.HasKey("WacomDriverCrashed")) {
        const PF_String message = PF_String(AppString("/Application/WacomDriverProblem=The application encountered a "
                                                      "problem initializing the Wacom driver for touch support when "
                                                      "it was last launched.")) +
                                  " " +
                                  AppString("/Application/DisableTouchSupport=Do you want to disable touch support "
                                            "until this issue is resolved?");
        const PF_String explanation =
            PF_String(AppString("/Application/DriverIncompatability=There may be an driver incompatibility issue on "
                                "your system.")) +
            " " +
            AppString("/Application/ContactWacom=If this issue persists contact Wacom technical support for a "
                      "resolution.") +
            " " +
            AppString("/Application/TouchSupportCanBeReenabled=Touch support can be reenabled in the application "
                      "preferences.");
        const int answer = PF_DoAlert(nullptr, 1, message.Buffer(), explanation.Buffer(), nullptr,
                                      AppString("/Application/Disable=Disable"),
                                      AppString("/Application/LeaveEnabled=Leave Enabled"), nullptr);
        // Ended by the desktop ending the program, the question decided
        // nothing: the marker stays, and it is asked at the next start.
        if (PF_SystemQuitUnderWay())
            return;
        if (answer != 1)
            fPrefs.Set("DisableMultiTouchSupport", true);
    }
    fPrefs.Remove("WacomDriverCrashed");
    SaveUserPrefs();
}

// The exporter's and batch exporter's windows sit in the middle of the first
// screen; files named after the switch go into them. An exporter started with
// files while another runs hands them to that one and ends: the queue is one.
void Zavo::OpenExportWindow()
{
    const bool batch = fMode == CommandLineMode::kBatchExport;
    PF_StringList files;
    for (int i = 2; i < fCommandLineArguments.Count(); ++i) {
        PF_Path file(fCommandLineArguments[i]);
        file.AbsolutePath();
        if (!file.IsEmpty() && IsExistingFile(file.Buffer()))
            files.Add(file.Buffer());
    }
    if (!batch && files.Count() > 0 && fWindows->HandToRunningExporter(files)) {
        fSavePrefsOnQuit = false;
        PF_PostQuitRequest();
        return;
    }
    const PF_Rect area = fWindows->UsableScreenArea();
    const int w = area.right - area.left + 1;
    const int h = area.bottom - area.top + 1;
    PF_Rect frame = batch ? PF_Rect(0, 0, 399, 299) : PF_Rect(0, 0, 799, 359);
    const int dx = batch ? w / 2 - 200 : w / 2 - 400;
    const int dy = batch ? h / 2 - 150 : h / 2 - 180;
    frame = PF_Rect(frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy);
    PF_Wnd* window = fWindows->OpenExportWindow(*this, frame, batch);
    (batch ? fBatchExportWnd : fExporterWnd) = window;
    if (files.Count() > 0)
        fWindows->DropFiles(window, files);
}
