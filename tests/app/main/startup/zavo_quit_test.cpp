// The quit sequence: work windows are waited for with the loop served and
// stopped at the limit; a refused quit keeps everything running and a later
// quit still ends the program, once.
#include "zavoapptest.h"

#include "filesizelimit.h"
#include "kqsqlitedatabase.h"
#include "pf_appdelegate.h"
#include "pf_cocoaapplication_qt.h"
#include "pf_font.h"
#include "pf_keybindingmanager.h"
#include "pf_luaconsole.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "scriptmanager.h"
#include "zavolibraryindexerthreadfactory.h"
#include "zavosqlitedatabaseagent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using ZavoQuitWork = ZavoAppTest;

TEST_F(ZavoQuitWork, WorkWindowsAreWaitedForAndStoppedAtTheLimit)
{
    const struct {
        int pollsUntilFinished;
        int stops;
    } kCases[] = {{0, 0}, {3, 0}, {1000, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pollsUntilFinished);
        fWindows.Reset();
        fWindows.fPolls = 0;
        fWindows.fStops = 0;
        fWindows.fPollsUntilFinished = c.pollsUntilFinished;
        fWindows.fClock = &fClock;
        Zavo& app = MakeApp({"-exporter"});
        app.ReadyToRun(nullptr);
        ASSERT_EQ(app.fExporterWnd, &fWindows.fWindow);
        app.OnQuit();
        EXPECT_EQ(fWindows.fStops, c.stops);
        EXPECT_EQ(fWindows.fPolls, c.pollsUntilFinished == 1000 ? 60 : std::max(1, c.pollsUntilFinished));
        EXPECT_EQ(app.fExporterWnd, nullptr);
        EXPECT_TRUE(fWindows.fWindow.IsClosing());
        fApp.reset();
        PF_App::fCommandLineArguments.Clear();
        PF_App::fCommandLineArguments.Add("zavo");
    }
}

// The index closes as the process ends, under a library being indexed: the
// indexing has stopped writing to it by the time the quit hook returns.
TEST_F(ZavoQuitWork, IndexingHasEndedWhenTheQuitHookReturns)
{
    Zavo& app = MakeApp();
    ZavoSQLiteDatabaseAgent::SetIndexFolder(At("run"));
    const std::string library = At("library");
    Write(library + "/walk.zavo", "x");
    std::mutex lock;
    std::condition_variable writing;
    bool indexing = false;
    bool quitReturned = false;
    int writesAfterQuit = 0;
    // The first row holds the thread inside the index until updating is stopped.
    ZavoDatabaseAgent().Database()->SetTrace([&](const std::string& sql) {
        {
            std::lock_guard<std::mutex> hold(lock);
            writesAfterQuit += quitReturned ? 1 : 0;
            if (sql.rfind("INSERT", 0) != 0 || indexing)
                return;
            indexing = true;
        }
        writing.notify_all();
        while (!KQSQLiteDatabaseUpdateThread::IsShutDown())
            std::this_thread::yield();
    });
    KQSQLiteDatabaseUpdateThread::Attach();  // as the library's view does
    BArrayString folders;
    folders.Add(BString(library.c_str()));
    ASSERT_TRUE(KQSQLiteDatabaseUpdateThread::Start(
        KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory, &folders, ePhase1)));
    {
        std::unique_lock<std::mutex> hold(lock);
        writing.wait(hold, [&] { return indexing; });
    }

    app.OnQuit();
    {
        std::lock_guard<std::mutex> hold(lock);
        quitReturned = true;
    }
    EXPECT_EQ(KQSQLiteDatabaseUpdateThread::LiveThreadCount(), 0u);
    KQSQLiteDatabaseUpdateThread::ShutDown();  // releases the thread when the quit left it running
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    EXPECT_EQ(writesAfterQuit, 0);
    ZavoDatabaseAgent().Database()->SetTrace(nullptr);
    ZavoSQLiteDatabaseAgent::SetIndexFolder(".");
}

// The quit ends in exit(), whose static destructors clear the table of
// installed fonts: the worker that fills it has ended when the quit hook returns.
TEST_F(ZavoQuitWork, TheFontTableWorkerHasEndedWhenTheQuitHookReturns)
{
    Zavo& app = MakeApp({"-exporter"});
    PF_Font::gFontTablesReady = false;
    std::promise<void> held;
    std::promise<void> quitting;
    // Holds the table, as a long scan would, until the quit has begun.
    std::thread holder([&] {
        PF_Font::gFontTableLock.Lock();
        held.set_value();
        quitting.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PF_Font::gFontTableLock.Unlock();
    });
    held.get_future().wait();
    app.ReadyToRun(nullptr);
    quitting.set_value();
    app.OnQuit();
    EXPECT_TRUE(PF_Font::gFontTablesReady);
    holder.join();
    fApp.reset();
    PF_App::fCommandLineArguments.Clear();
    PF_App::fCommandLineArguments.Add("zavo");
}

// Quitting with the script console open keeps its place for the next run.
TEST_F(ZavoQuitWork, AnOpenConsoleKeepsItsPlace)
{
    Zavo& app = MakeApp();
    PF_LuaConsole::AddMessage("hello", rgb_color{0, 0, 0, 255});
    PF_LuaConsole* console = PF_LuaConsole::gConsole.load();
    ASSERT_NE(console, nullptr);
    console->MoveTo(PF_Point(150, 90));
    app.OnQuit();
    ProcessEvents();
    EXPECT_FALSE(app.fPrefs.GetString("LuaConsole_location").IsEmpty());
    EXPECT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
}

// The scripts save their settings after the quit has closed the console:
// what they print or raise then opens no console again, whether one was
// open, but goes to the standard output.
TEST_F(ZavoQuitWork, WhatScriptsPrintAsTheyAreReleasedOpensNoConsole)
{
    for (const bool consoleOpen : {true, false}) {
        SCOPED_TRACE(consoleOpen);
        Zavo& app = MakeApp();
        Write(At("scripts/user/Tool/saver.lua"),
              "ScriptName = 'Saver'\nSaver = {}\n"
              "function Saver:SavePrefs(p) print('saving now') error('cannot save') end\n");
        std::filesystem::create_directories(At("scripts/factory/Tool"));
        app.fScriptManager = std::make_unique<ScriptManager>();
        app.fScriptManager->SetUserPrefs(&app.fPrefs);
        app.fScriptManager->SetScriptFolders(At("scripts/factory").c_str(), At("scripts/user").c_str());
        app.fScriptManager->ReloadScripts();
        ASSERT_EQ(app.fScriptManager->ToolScripts().size(), 1u);
        PF_LuaConsole::Install();
        if (consoleOpen)
            PF_LuaConsole::AddMessage("hello", rgb_color{0, 0, 0, 255});
        testing::internal::CaptureStdout();
        PFi_AppDelegate(&app).WillTerminate();
        ProcessEvents();
        const std::string printed = testing::internal::GetCapturedStdout();
        PF_LuaConsole::Uninstall();
        EXPECT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
        EXPECT_NE(printed.find("saving now"), std::string::npos) << printed;
        EXPECT_NE(printed.find("cannot save"), std::string::npos) << printed;
        fApp.reset();
    }
}

// An exporter run beside the editor fills in the settings its preference
// file lacks; its quit writes none of them over what the editor saved since.
TEST_F(ZavoQuitWork, AnExportersQuitKeepsWhatTheEditorSavedMeanwhile)
{
    Zavo& exporter = MakeApp({"-exporter"});
    exporter.LoadCustomColors();
    exporter.TakeLoadedPrefsAsStored();
    PF_Message editorSaved;
    editorSaved.Set("MaxRenderThreads", 7);
    editorSaved.Set("WindowBackground", rgb_color{1, 2, 3, 255});
    ASSERT_TRUE(editorSaved.Save(exporter.UserPrefsFile()));

    PFi_AppDelegate(&exporter).WillTerminate();
    PF_Message written;
    ASSERT_TRUE(written.Load(exporter.UserPrefsFile()));
    EXPECT_EQ(written.GetInt("MaxRenderThreads"), 7);
    EXPECT_STREQ(written.GetString("WindowBackground"), "1 2 3 255");
}

// A disk that fills up by quit time would lose the session's settings unseen:
// the user is told, and the previous file stays.
TEST_F(ZavoQuitWork, APreferenceSaveThatFailsAtQuitIsShown)
{
    Zavo& app = MakeApp();
    app.fPrefs.Set("ZavoVersion", "20200101");
    ASSERT_TRUE(app.SaveUserPrefs());
    const std::string before = Read(UserPrefsFile());
    app.fPrefs.Set("MaxRenderThreads", 7);
    app.fPrefs.Set("Padding", std::string(4096, 'x').c_str());
    Answer(PF_ModalAnswer::Button("alert", 0));
    {
        FileSizeLimit full(64);
        PFi_AppDelegate(&app).WillTerminate();
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Read(UserPrefsFile()), before);
}

class ZavoQuit : public PF_UiFolderTest {};

TEST_F(ZavoQuit, ARefusedQuitKeepsRunningAndTwoLaterRequestsEndOnce)
{
    int argc = 1;
    char name[] = "zavo_app_tests";
    char* argv[] = {name, nullptr};
    PF_CocoaApplication application(argc, argv);
    ZavoGlobals::AssignFreshValues();
    ZavoGlobals::AskToCopyAppFiles = false;
    std::filesystem::create_directories(At("resources/Text"));
    std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/Text/KeyBindings.json",
                               At("resources/Text/KeyBindings.json"));
    RecordingWindows windows;
    PF_App::fCommandLineArguments.Clear();
    PF_App::fCommandLineArguments.Add("zavo");
    {
        Zavo app(&windows);
        app.SetupApplication();
        app.LoadPrefs();
        app.fScriptManager = std::make_unique<ScriptManager>();
        app.ReadyToRun(nullptr);
        PFi_AppDelegate delegate(&app);
        application.SetDelegate(&delegate);
        const std::string userFile = At("config/Hollin Works/Zavo/0/Zavo0.user.settings");
        std::filesystem::remove(userFile);

        windows.fEditor.fWindow.fMayClose = false;  // the user cancels a save question
        windows.fEditor.fWindow.fWhileAsked = [&application] { application.RequestQuit(); };
        application.RequestQuit();
        windows.fEditor.fWindow.fWhileAsked = nullptr;
        EXPECT_EQ(windows.fEditor.fWindow.fCloseQuestions, 1);
        EXPECT_FALSE(std::filesystem::exists(userFile));
        EXPECT_NE(app.fScriptManager, nullptr);
        EXPECT_EQ(app.MainWnd(), &windows.fEditor.fWindow);

        windows.fEditor.fWindow.fMayClose = true;
        application.RequestQuit();
        EXPECT_TRUE(std::filesystem::exists(userFile));
        EXPECT_EQ(app.fScriptManager, nullptr);
        std::filesystem::remove(userFile);
        application.RequestQuit();
        EXPECT_FALSE(std::filesystem::exists(userFile));
        EXPECT_EQ(windows.fEditor.fWindow.fCloseQuestions, 2);
        application.SetDelegate(nullptr);
    }
    KQSQLiteDatabaseUpdateThread::Attach();
    delete PF_KeyBindingManager::sSharedMgr;
    PF_KeyBindingManager::sSharedMgr = nullptr;
    PF_App::fCommandLineArguments.Clear();
    ZavoGlobals::AssignFreshValues();
}
