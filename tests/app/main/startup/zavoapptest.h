/*
 * Runs start-up code against doubles that give scripted answers and keep what they were asked as
 * strings and lists for tests to compare. MakeApp passes the fixture's RecordingWindows to a new
 * Zavo, and OpenMainWindow then supplies the one RecordingEditor. That editor and its main window
 * write to the same log, so the order of calls across both can be checked. Command line, globals
 * and alert hook are process-wide, so SetUp puts them in a known state before MakeApp and TearDown
 * puts them back after the application is gone.
 */
#pragma once
// The application object in a scratch home on the offscreen platform, with
// windows that only record what start-up asked of them.
#include "kqsqlitedatabaseupdatethread.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_messageids.h"
#include "pf_qtapplication_fixture.h"
#include "pf_stringlist.h"
#include "pf_wnd.h"
#include "zavo.h"
#include "zavoeditorwindow.h"
#include "zavoglobals.h"
#include "zavomodewindows.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A main window that holds state only (no toolkit window), logs its File Open
// commands and agrees to close when told to.
class RecordingMainWnd final : public PF_Wnd {
public:
    explicit RecordingMainWnd(std::vector<std::string>* log) : fLog(log) {}
    void HandleMessage(PF_Message* message) override
    {
        // File Open ends here as a log entry and never reaches the base class; other messages keep
        // their normal handling.
        if (message->fWhat == PF_MessageId::kFileOpen)
            fLog->push_back(std::string("file open ") + message->GetString("path").Buffer());
        else
            PF_Wnd::HandleMessage(message);
    }
    bool CloseOK() override
    {
        // Counted before the callback, so code run by fWhileAsked already sees this question.
        // fMayClose is read after it, so the callback can still change the answer.
        ++fCloseQuestions;
        if (fWhileAsked)
            fWhileAsked();
        return fMayClose;
    }
    std::vector<std::string>* fLog;
    std::function<void()> fWhileAsked;  // what arrives while the save questions are up
    bool fMayClose = true;
    int fCloseQuestions = 0;
};

// The main window's start-up services as a log of calls; documents "open"
// when their file exists and fewer than the limit are open, and a file that
// does not leaves the current one.
class RecordingEditor final : public ZavoEditorWindow {
public:
    PF_Wnd* Window() override { return &fWindow; }
    PF_StringList AutosaveFiles() override
    {
        PF_StringList files;
        for (const std::string& file : fAutosaves)
            files.Add(file.c_str());
        return files;
    }
    void DeleteAutosaves(bool) override
    {
        // The flag is ignored: the whole list goes either way.
        fAutosaves.clear();
        fLog.push_back("delete autosaves");
    }
    void BackUpAutosaves(const PF_StringList& files) override
    {
        for (int i = 0; i < files.Count(); ++i) {
            fLog.push_back(std::string("back up ") + files[i]);
            // Removes just the backed-up paths; the rest stay for the next AutosaveFiles. That
            // call returns a separate list, so erasing here does not disturb a loop over its
            // result.
            std::erase(fAutosaves, std::string(files[i]));
        }
    }
    void OpenFile(const char* path, bool reopen) override
    {
        // Logged before the checks, so a refused file shows up as an attempt while the document
        // count stays put.
        fLog.push_back(std::string("open ") + path + (reopen ? " again" : ""));
        if (std::filesystem::exists(path) && !IsDamaged(path) && fDocuments < kMaxDocuments)
            NewDocument();
    }
    // A file that holds "damaged" is no document: it does not open.
    static bool IsDamaged(const char* path)
    {
        std::ifstream file(path);
        std::string text;
        // Only the first line counts. An empty file fails getline and so is not damaged; a missing
        // one is caught by the exists check in OpenFile.
        return std::getline(file, text) && text == "damaged";
    }
    void NewFile() override
    {
        // Unlike OpenFile, this applies no document limit.
        fLog.push_back("new");
        NewDocument();
    }
    void NewDocument()
    {
        ++fDocuments;
        fHasDocument = true;
    }
    bool HasCurrentDocument() override { return fHasDocument; }
    int DocumentCount() const override { return fDocuments; }
    void RenameCurrentDocument(const char* name, bool recovered) override
    {
        fLog.push_back(std::string("name ") + name + (recovered ? " modified" : ""));
    }
    void KeepRecoveredAutosave(const char* autosave) override { fLog.push_back(std::string("keep ") + autosave); }
    void ShowCurrentDocumentFromStart() override { fLog.push_back("frame 0"); }
    // Asking for the name does not use it up: it stays "Untitled-0" until CountUntitledDocument is
    // called, then becomes "Untitled-1".
    PF_String UntitledDocumentName() override { return PF_String(("Untitled-" + std::to_string(fUntitled)).c_str()); }
    void CountUntitledDocument() override { ++fUntitled; }
    void StartAutosaveTimer() override { fLog.push_back("autosave timer"); }
    void SendPanelCommand(int command, bool toMainLayer, bool noTabRestore) override
    {
        // Command 7 with both flags reads "7 layer no tab". Kept apart from fLog, so the order
        // between panel commands and other calls is not recorded.
        fPanels.push_back(std::to_string(command) + (toMainLayer ? " layer" : "") + (noTabRestore ? " no tab" : ""));
    }
    void ShowWelcomeWindow() override { fLog.push_back("welcome"); }

    std::vector<std::string> fLog;
    // Holds a pointer to fLog, which is declared first and so outlives the window.
    RecordingMainWnd fWindow {&fLog};
    std::vector<std::string> fAutosaves;
    std::vector<std::string> fPanels;
    bool fHasDocument = false;
    int fDocuments = 0;
    int fUntitled = 0;
};

// Hands out addresses of its own members, so callers must not delete the windows they get, and
// repeated OpenMainWindow calls share one editor and its state.
class RecordingWindows final : public ZavoModeWindows {
public:
    PF_Rect UsableScreenArea() override { return PF_Rect(0, 0, 1279, 799); }
    ZavoEditorWindow* OpenMainWindow(Zavo&, const char* startupPath) override
    {
        // A string cannot be built from null, so a missing path is recorded as an empty one.
        fMainWindows.emplace_back(startupPath ? startupPath : "");
        return &fEditor;
    }
    PF_Wnd* OpenExportWindow(Zavo&, PF_Rect frame, bool batch) override
    {
        fExportFrames.push_back(frame);
        // Holds the latest call only, while the frames accumulate.
        fBatch = batch;
        return &fWindow;
    }
    void DropFiles(PF_Wnd*, PF_StringList& paths) override
    {
        for (int i = 0; i < paths.Count(); ++i)
            fDropped.emplace_back(paths[i]);
    }
    bool WorkFinished(PF_Wnd*) override
    {
        ++fPolls;
        if (fClock)
            fClock->Advance(1.0);
        // With fPollsUntilFinished at 3, two polls answer false and the third true, by which time
        // a set clock has moved three seconds. The default 0 finishes on the first poll.
        return fPolls >= fPollsUntilFinished;
    }
    void StopWork(PF_Wnd*) override { ++fStops; }
    void LaunchExporter(const PF_StringList& profiles) override
    {
        for (int i = 0; i < profiles.Count(); ++i)
            fProfiles.emplace_back(profiles[i]);
    }
    bool HandToRunningExporter(const PF_StringList& paths) override
    {
        // A refused hand-off records nothing.
        if (!fExporterRuns)
            return false;
        for (int i = 0; i < paths.Count(); ++i)
            fHandedOver.emplace_back(paths[i]);
        return true;
    }

    // Forgets recorded calls and open documents so a test can start the program again. Autosaves,
    // poll and stop counts, the clock, fExporterRuns and the main window's close settings carry
    // over.
    void Reset()
    {
        fMainWindows.clear();
        fExportFrames.clear();
        fBatch = false;
        fDropped.clear();
        fProfiles.clear();
        fHandedOver.clear();
        fEditor.fLog.clear();
        fEditor.fPanels.clear();
        fEditor.fHasDocument = false;
        fEditor.fDocuments = 0;
        fEditor.fUntitled = 0;
    }

    int fPolls = 0;
    int fPollsUntilFinished = 0;
    int fStops = 0;
    PF_ManualClock* fClock = nullptr;  // moved a second per poll when set
    RecordingEditor fEditor;
    PF_Wnd fWindow;  // the export windows: state only
    std::vector<std::string> fMainWindows;
    std::vector<PF_Rect> fExportFrames;
    bool fBatch = false;
    std::vector<std::string> fDropped;
    std::vector<std::string> fProfiles;
    bool fExporterRuns = false;  // an exporter answers hand-offs
    std::vector<std::string> fHandedOver;
};

class ZavoAppTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Alerts run as the program's own, answered from the queue.
        fPreviousAlerts = PF_SetAlertHook(nullptr);
        PFi_InstallQtAlerts();
        ZavoGlobals::AssignFreshValues();
        PF_App::fCommandLineArguments.Clear();
        // Takes the program name's place, ahead of the arguments MakeApp appends.
        PF_App::fCommandLineArguments.Add("zavo");
        CopyFactoryFile("Text/KeyBindings.json");
    }
    void TearDown() override
    {
        // Destroyed first, while the globals, the alert hook and the base fixture it ran with are
        // still in place.
        fApp.reset();
        KQSQLiteDatabaseUpdateThread::Attach();  // a quit stops index updating for the process
        PF_App::fCommandLineArguments.Clear();
        ZavoGlobals::AssignFreshValues();
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }

    // The application object as PF_Main makes it, before the run loop.
    Zavo& MakeApp(std::initializer_list<const char*> arguments = {})
    {
        // Added before construction so every start-up step can see them. They append, so a second
        // call in one test keeps the earlier ones.
        for (const char* argument : arguments)
            PF_App::fCommandLineArguments.Add(argument);
        // The returned reference lasts until fApp is reset or replaced.
        fApp = std::make_unique<Zavo>(&fWindows);
        fApp->SetupApplication();
        fApp->LoadPrefs();
        fApp->LoadAppPrefs();
        return *fApp;
    }

    void CopyFactoryFile(const std::string& name)
    {
        const std::filesystem::path to = At("resources/" + name);
        // copy_file does not create directories, and names may contain one, such as "Text".
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/" + name, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Replaces earlier content; the temporary stream closes at the end of the statement, so
        // the text is on file before the next step reads it.
        std::ofstream(path) << text;
    }
    static std::string Read(const std::string& path)
    {
        // A missing file reads as an empty string, just like an empty one.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string UserPrefsFile() { return At("config/Hollin Works/Zavo/0/Zavo0.user.settings"); }

    // Declared before fApp, which holds a pointer to it, and so destroyed after it.
    RecordingWindows fWindows;
    std::unique_ptr<Zavo> fApp;
    PF_AlertHook fPreviousAlerts = nullptr;
};
