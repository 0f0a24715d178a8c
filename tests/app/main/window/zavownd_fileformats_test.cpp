// The developer's format tests and conversions from the document window: the
// panels they ask with, the alerts that report them, the folder test's report,
// and the file a single JSON conversion opens.
#include "desktoprequests.h"
#include "filesizelimit.h"
#include "openfilehandler.h"
#include "pf_contentview_qt.h"
#include "pf_modalfilter_qt.h"
#include "pf_progressdialog.h"
#include "pf_progresswnd.h"
#include "zavocommands.h"
#include "zavolayer.h"
#include "zavorenderdocument.h"
#include "zavowndlifecycletest.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Records the files the window hands to the desktop instead of opening them.
class OpeningWnd : public TestWnd {
public:
    using TestWnd::TestWnd;
    void OpenWithDefaultApplication(const PF_Path& path) override { fOpened.emplace_back(path.Buffer()); }
    std::vector<std::string> fOpened;
};

// The progress window last made, kept in use past its owner's close as a
// repaint under way keeps it, and whether it offered Cancel when made.
PF_ProgressWnd* gKeptProgress = nullptr;
bool gKeptHadCancel = false;

PFi_ProgressWindow* KeepProgressWindow(PF_ProgressWnd& window)
{
    gKeptProgress = &window;
    gKeptHadCancel = window.HasCancel();
    window.Use();
    return nullptr;
}

}  // namespace

class ZavoWndFileFormatsTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        fWindow = new OpeningWnd(PF_Rect(0, 0, 1023, 767));
        fWindow->Show();
        Window()->SetAutosaveFolder(PF_Path(At("autosave").c_str()));
        Window()->fCommandSink = &fSink;
        fs::create_directories(At("docs"));
    }
    std::vector<std::string>& Opened() { return static_cast<OpeningWnd*>(fWindow)->fOpened; }
    // A legacy text document with one layer at `path`.
    static void LegacyDocument(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        ZavoDoc doc;
        doc.AddLayer(ZavoLayer::CreateLayer(1));
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&doc, path.c_str(), 21, ZavoDoc::kLegacyVersion, false, &reason))
            << reason.Buffer();
    }
    void SendPaths(int what, const std::vector<std::string>& paths)
    {
        PF_Message message(what);
        auto* several = new PF_Message();
        for (const std::string& path : paths)
            several->Set(path.c_str(), "");
        message.Set("path", several);
        Window()->HandleMessage(&message);
    }
};

TEST_F(ZavoWndFileFormatsTest, ATestAsksForItsDocumentAndReportsInAnAlert)
{
    LegacyDocument(At("docs/walk.orva"));
    // Cancelled: nothing runs and nothing shows.
    std::string filter;
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        filter = panel->nameFilters().join(";").toStdString();
        panel->reject();
    });
    Send(MainCommand::kTestRoundtrip);
    EXPECT_NE(filter.find("*.orva"), std::string::npos) << filter;
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(At("docs")), fs::directory_iterator()), 1);

    SendWithPath(MainCommand::kTestRoundtrip, At("docs/walk.orva"));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage.rfind("Load walk.orva: ", 0), 0u) << gAlerts[0].fMessage;
    EXPECT_NE(gAlerts[0].fMessage.find("Save walk.roundtrip.compressed.orva: "), std::string::npos);

    // A failure shows the mode's error line.
    gAlerts.clear();
    SendWithPath(MainCommand::kTestLoadSaveNewFormat, At("docs/walk.orva"));
    EXPECT_EQ(Messages(), "Error (-5): Document is not a .json based file: walk.orva\n");
}

// A test whose copy the disk cannot take names that file and the system's
// reason, for the compressed form too, not an error number.
TEST_F(ZavoWndFileFormatsTest, ATestOnAFullDiskNamesTheCopyAndWhy)
{
    const std::string walk = SavedDocument("docs/walk.zavo");
    {
        const FileSizeLimit limit(64);
        SendWithPath(MainCommand::kTestLoadSaveNewFormat, walk);
    }
    ASSERT_EQ(gAlerts.size(), 1u);
    const std::string& shown = gAlerts[0].fMessage;
    EXPECT_NE(shown.find("Unable to save file: walk.roundtrip.zavo ("), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::strerror(EFBIG)), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(At("docs/walk.roundtrip.zavo")));
}

// While a test runs, a modal progress dialog over the window names the document.
TEST_F(ZavoWndFileFormatsTest, ATestRunsModallyBehindADialogNamingTheDocument)
{
    LegacyDocument(At("docs/walk.orva"));
    std::string title, message;
    bool windowWaits = false;
    QTimer::singleShot(0, [&] {  // the dialog's first pass of its loop
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* view = dynamic_cast<PFi_ContentView*>(widget);
            if (!view || !widget->isVisible() || widget->windowTitle() != "Testing document(s)")
                continue;
            title = widget->windowTitle().toStdString();
            PF_Wnd* shown = view->Window();
            for (int i = 0; shown && i < shown->LayerCount(); ++i)
                if (auto* dialog = dynamic_cast<PF_ProgressDialog*>(shown->LayerAt(i)))
                    message = dialog->fProgressMessage->Buffer();
        }
        windowWaits = !PFi_ModalFilter::Allows(static_cast<QWidget*>(Window()->fSystemWindow));
    });
    SendWithPath(MainCommand::kTestRoundtrip, At("docs/walk.orva"));
    EXPECT_EQ(title, "Testing document(s)");
    EXPECT_EQ(message, "Testing: walk.orva");
    EXPECT_TRUE(windowWaits);
    ProcessEvents();
    EXPECT_TRUE(PFi_ModalFilter::Allows(static_cast<QWidget*>(Window()->fSystemWindow)));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage.rfind("Load walk.orva: ", 0), 0u) << gAlerts[0].fMessage;
}

TEST_F(ZavoWndFileFormatsTest, TheCurrentDocumentIsTestedOnlyWithAPath)
{
    Send(MainCommand::kTestRoundtripThisDocument);  // no document
    Send(MainCommand::kFileNew);
    Send(MainCommand::kTestLoadSaveThisDocument);  // an untitled one
    EXPECT_EQ(Messages(), "");
    const std::string saved = SavedDocument("docs/walk.zavo");
    Send(MainCommand::kTestLoadSaveThisDocument);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage.rfind("Load walk.zavo: ", 0), 0u) << gAlerts[0].fMessage;
    EXPECT_TRUE(fs::exists(At("docs/walk.roundtrip.zavo")));
}

TEST_F(ZavoWndFileFormatsTest, ConversionsReportHowManyFilesTheyWrote)
{
    for (const char* name : {"a.orva", "b.orva", "c.orva", "d.orva"})
        LegacyDocument(At(std::string("docs/") + name));
    const struct {
        const char* what;
        int command;
        std::vector<std::string> files;
        std::string alert;
        std::vector<std::string> opened;
    } kCases[] = {
        {"two legacy documents",
         MainCommand::kConvertToCompressed,
         {At("docs/a.orva"), At("docs/b.orva")},
         "2 file(s) converted to Zavo Compressed format.",
         {}},
        {"four in one list",
         MainCommand::kConvertToProject,
         {At("docs/a.orva"), At("docs/b.orva"), At("docs/c.orva"), At("docs/d.orva")},
         "4 file(s) converted to Zavo Project format.",
         {}},
        {"one to JSON", MainCommand::kConvertToJSON, {At("docs/a.zavo")}, "", {At("docs/a.json")}},
        {"three to JSON",
         MainCommand::kConvertToJSON,
         {At("docs/a.zavo"), At("docs/b.zavo"), At("docs/c.zavoproj")},
         "3 file(s) converted to JSON.",
         {}},
        {"back to legacy",
         MainCommand::kConvertToLegacy,
         {At("docs/a.zavo")},
         "1 file(s) converted to Zavo (Legacy) format.",
         {}},
        {"a missing file",
         MainCommand::kConvertJSONToCompressed,
         {At("docs/missing.json")},
         "Error (107): File could not be opened: " + At("docs/missing.json") + "\n",
         {}},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        gAlerts.clear();
        Opened().clear();
        SendPaths(entry.command, entry.files);
        EXPECT_EQ(Messages(), entry.alert);
        EXPECT_EQ(Opened(), entry.opened);
    }
    // Nothing was replaced: a second conversion of a name renames its output.
    EXPECT_TRUE(fs::exists(At("docs/a_1.orva")));
    EXPECT_TRUE(fs::exists(At("docs/a.orva")));
}

// Cancel, pressed as the progress window comes up, stops the conversion
// before its first file; the alert counts what was written.
namespace {
PFi_ProgressWindow* PressCancel(PF_ProgressWnd& window)
{
    gKeptHadCancel = window.HasCancel();
    window.CancelPressed();
    return nullptr;
}
}  // namespace

TEST_F(ZavoWndFileFormatsTest, CancelStopsAConversionBeforeItsNextFile)
{
    LegacyDocument(At("docs/a.orva"));
    LegacyDocument(At("docs/b.orva"));
    gKeptHadCancel = false;
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(PressCancel);
    SendPaths(MainCommand::kConvertToCompressed, {At("docs/a.orva"), At("docs/b.orva")});
    PF_ProgressWnd::SetPlatformMaker(previous);
    EXPECT_TRUE(gKeptHadCancel);
    EXPECT_EQ(Messages(), "0 file(s) converted to Zavo Compressed format.");
    EXPECT_FALSE(fs::exists(At("docs/a.zavo")));
    EXPECT_FALSE(fs::exists(At("docs/b.zavo")));
}

// The desktop's default application is handed the converted file's own
// bytes, also in a folder whose name is not UTF-8.
TEST_F(ZavoWndFileFormatsTest, AConvertedFileGoesToTheDesktopAsItsPathsBytes)
{
    std::vector<std::pair<std::string, std::string>> requests;
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        requests.emplace_back(request, path);
        return true;
    });
    const std::string converted = At("docs\xfe/walk.json");
    Window()->ZavoWnd::OpenWithDefaultApplication(PF_Path(converted.c_str()));
    DesktopRequests::SetHook(nullptr);
    EXPECT_EQ(requests, (std::vector<std::pair<std::string, std::string>>{{"open", converted}}));
}

// A folder test's report lies in a private temporary folder: where nothing
// can open it, the user learns where it is.
TEST_F(ZavoWndFileFormatsTest, AReportNothingCanOpenIsNamedInAnAlert)
{
    DesktopRequests::SetHook([](const char*, const char*) { return false; });
    const std::string report = At("walk.ff_report.txt");
    Write(report, "1 files tested. 0 errors.\n");
    gAlerts.clear();
    Window()->ZavoWnd::OpenWithDefaultApplication(PF_Path(report.c_str()));
    DesktopRequests::SetHook(nullptr);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage, "No program to open this file was found.");
    EXPECT_EQ(gAlerts[0].fDetail, report);
}

TEST_F(ZavoWndFileFormatsTest, TheConversionPanelsChooseSeveralFilesOfTheirKinds)
{
    const struct {
        int command;
        const char* pattern;
    } kPanels[] = {{MainCommand::kConvertToCompressed, "*.glintreel"},
                   {MainCommand::kConvertToLegacy, "*.zavoproj"},
                   {MainCommand::kConvertJSONToCompressed, "*.json"}};
    for (const auto& panel : kPanels) {
        SCOPED_TRACE(panel.command);
        bool multiple = false;
        std::string filter;
        AnswerNextPanel("open", [&](QFileDialog* dialog) {
            multiple = dialog->fileMode() == QFileDialog::ExistingFiles;
            filter = dialog->nameFilters().join(";").toStdString();
            dialog->reject();
        });
        Send(panel.command);
        EXPECT_TRUE(multiple);
        EXPECT_NE(filter.find(panel.pattern), std::string::npos) << filter;
    }
    EXPECT_EQ(Messages(), "");
}

TEST_F(ZavoWndFileFormatsTest, TheFolderTestsWriteAReportOfTheDocumentsTheyFound)
{
    LegacyDocument(At("docs/a.orva"));
    LegacyDocument(At("docs/b.orva"));
    LegacyDocument(At("docs/walk.roundtrip.orva"));  // an earlier test's output
    LegacyDocument(At("docs/deeper/c.orva"));
    Write(At("docs/notes.txt"), "x");
    fs::create_directories(At("empty"));
    LegacyDocument(At("legacy/x.orva"));
    const struct {
        int command;
        std::string folder;
        std::string summary;  // empty: no documents
    } kCases[] = {
        {MainCommand::kTestRoundtripFolder, At("docs"), "2 files tested. 0 errors."},
        {MainCommand::kTestRoundtripRecurseFolder, At("docs"), "3 files tested. 0 errors."},
        // Once more: what the runs before wrote is no document of the folder.
        {MainCommand::kTestRoundtripRecurseFolder, At("docs"), "3 files tested. 0 errors."},
        {MainCommand::kTestRoundtripFolder, At("empty"), ""},
        {MainCommand::kTestLoadSaveNewFormatRecurseFolder, At("legacy"), ""},  // no compressed documents there
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::to_string(entry.command) + " " + entry.folder);
        gAlerts.clear();
        Opened().clear();
        SendWithPath(entry.command, entry.folder);
        if (entry.summary.empty()) {
            EXPECT_EQ(Messages(), "No files found to test.");
            EXPECT_TRUE(Opened().empty());
            continue;
        }
        EXPECT_EQ(Messages(), "");
        ASSERT_EQ(Opened().size(), 1u);
        const std::string report = Read(Opened()[0]);
        EXPECT_EQ(report.rfind("Report date: ", 0), 0u) << report;
        EXPECT_NE(report.find("\n" + entry.summary + "\nElapsed Time: "), std::string::npos) << report;
        EXPECT_NE(report.find(At("docs/a.orva") + "\nLoad a.orva: "), std::string::npos) << report;
        EXPECT_EQ(fs::path(Opened()[0]).filename().string().find(".ff_report.txt"), 36u);
    }
}

// The folder is walked behind the progress window: Cancel pressed at once
// ends the walk, and neither a report nor the "nothing found" alert follows.
TEST_F(ZavoWndFileFormatsTest, CancelEndsTheFolderWalkWithoutAReport)
{
    LegacyDocument(At("docs/deeper/a.orva"));
    gKeptHadCancel = false;
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(PressCancel);
    SendWithPath(MainCommand::kTestRoundtripRecurseFolder, At("docs"));
    PF_ProgressWnd::SetPlatformMaker(previous);
    EXPECT_TRUE(gKeptHadCancel);
    EXPECT_EQ(Messages(), "");
    EXPECT_TRUE(Opened().empty());
}

// A report the disk cannot take is not handed to the desktop: there is no
// such file to show.
TEST_F(ZavoWndFileFormatsTest, AFolderTestWhoseReportTheDiskRefusesShowsNoReport)
{
    LegacyDocument(At("docs/a.orva"));
    {
        const FileSizeLimit limit(16);
        SendWithPath(MainCommand::kTestRoundtripFolder, At("docs"));
    }
    ProcessEvents();
    EXPECT_TRUE(Opened().empty());
}

// Cancel on a progress window that outlives the folder test's run reaches
// nothing of that finished run.
TEST_F(ZavoWndFileFormatsTest, CancelOnAProgressWindowKeptPastItsRunDoesNothing)
{
    LegacyDocument(At("docs/a.orva"));
    gKeptProgress = nullptr;
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(KeepProgressWindow);
    SendWithPath(MainCommand::kTestRoundtripFolder, At("docs"));
    PF_ProgressWnd::SetPlatformMaker(previous);
    ASSERT_NE(gKeptProgress, nullptr);
    EXPECT_TRUE(gKeptHadCancel);
    EXPECT_TRUE(gKeptProgress->fClosePending);
    EXPECT_FALSE(gKeptProgress->HasCancel());
    gKeptProgress->CancelPressed();
    gKeptProgress->Release();  // the pending close happens now
    EXPECT_EQ(Opened().size(), 1u);
}

// A FIFO or a cut-short document among the documents is one failed test each;
// a folder named like a document is not tested, and nothing waits on the FIFO.
TEST_F(ZavoWndFileFormatsTest, AFolderTestCountsAFifoAndADamagedDocumentAsErrors)
{
    LegacyDocument(At("odd/a.orva"));
    const std::string whole = Read(At("odd/a.orva"));
    Write(At("odd/cut.orva"), whole.substr(0, whole.size() / 3));
    ASSERT_EQ(mkfifo(At("odd/pipe.orva").c_str(), 0600), 0);
    fs::create_directories(At("odd/folder.orva"));
    SendWithPath(MainCommand::kTestRoundtripFolder, At("odd"));
    EXPECT_EQ(Messages(), "");
    ASSERT_EQ(Opened().size(), 1u);
    const std::string report = Read(Opened()[0]);
    EXPECT_NE(report.find("\n3 files tested. 2 errors.\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("folder.orva"), std::string::npos) << report;
}

TEST_F(ZavoWndFileFormatsTest, TheFolderPanelAsksWithItsPrompt)
{
    std::string prompt;
    AnswerNextPanel("folder", [&](QFileDialog* dialog) {
        prompt = dialog->windowTitle().toStdString();
        dialog->reject();
    });
    Send(MainCommand::kTestLoadSaveNewFormatFolder);
    EXPECT_EQ(prompt, "Choose folder for testing loading/saving new format");
    // The commands that do nothing leave no trace.
    for (const int command : {MainCommand::kDoTest, MainCommand::kTableDemo, MainCommand::kTestCopyFileAsync,
                              MainCommand::kTestSmartAlerts, MainCommand::kDirtyDocument})
        Send(command);
    EXPECT_EQ(Messages(), "");
    EXPECT_TRUE(fSink.fSeen.empty());
}

TEST(OpenFileHandler, TakesOnlyAChosenPath)
{
    OpenFileHandler handler;
    handler.fPath = "/before";
    const struct {
        int what;
        const char* path;  // null: no "path"
        const char* after;
    } kMessages[] = {
        {-1000, nullptr, "/before"},
        {MainCommand::kTestRoundtrip, "/other", "/before"},
        {-1000, "/chosen", "/chosen"},
    };
    for (const auto& entry : kMessages) {
        PF_Message message(entry.what);
        if (entry.path)
            message.Set("path", entry.path);
        handler.HandleMessage(&message);
        EXPECT_EQ(handler.fPath, entry.after);
    }
}

TEST_F(ZavoWndFileFormatsTest, TheScriptingPagesComeFromTheChosenStructureFile)
{
    std::string prompt;
    AnswerNextPanel("open", [&](QFileDialog* panel) {
        prompt = panel->windowTitle().toStdString();
        panel->reject();
    });
    Send(MainCommand::kBuildLuaDocs);
    EXPECT_EQ(prompt, "Select Structure File");
    Write(At("docs/structure.txt"), "Class{\nlname = 'Widget',\nbtype = '',\n}\n");
    SendWithPath(MainCommand::kBuildLuaDocs, At("docs/structure.txt"));
    EXPECT_TRUE(fs::exists(At("docs/widget.html")));
    EXPECT_EQ(Messages(), "");
    // A class name that would leave the folder is reported.
    Write(At("docs/structure.txt"), "Class{\nlname = '../evil',\nbtype = '',\n}\n");
    SendWithPath(MainCommand::kBuildLuaDocs, At("docs/structure.txt"));
    EXPECT_EQ(Messages(), "The scripting reference pages were not all written.");
    EXPECT_FALSE(fs::exists(At("evil.html")));
}

// The pages are written behind a progress window; Cancel pressed as it comes
// up stops before the first line and is no failure.
TEST_F(ZavoWndFileFormatsTest, TheScriptingPagesAreWrittenBehindAProgressWindowWithCancel)
{
    Write(At("docs/structure.txt"), "Class{\nlname = 'Widget',\nbtype = '',\n}\n");
    gKeptHadCancel = false;
    const PF_ProgressWnd::PlatformMaker previous = PF_ProgressWnd::SetPlatformMaker(PressCancel);
    SendWithPath(MainCommand::kBuildLuaDocs, At("docs/structure.txt"));
    PF_ProgressWnd::SetPlatformMaker(previous);
    EXPECT_TRUE(gKeptHadCancel);
    EXPECT_FALSE(fs::exists(At("docs/widget.html")));
    EXPECT_EQ(Messages(), "");
}

// "Dirty Document" marks the current document as changed, in debug mode only.
TEST_F(ZavoWndFileFormatsTest, OnlyTheDebugModeMarksTheDocumentChanged)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        fs::remove_all(MarkerFolder());
        fs::create_directories(MarkerFolder());
        if (debug)
            Write(MarkerFolder() + "/EnableDebugMenu.txt", "");
        MainLayer::ForgetModesForTesting();
        doc->fDirty = false;
        Send(MainCommand::kDirtyDocument);
        EXPECT_EQ(doc->fDirty, debug);
    }
    fs::remove_all(MarkerFolder());
    MainLayer::ForgetModesForTesting();
    doc->fDirty = false;
}

// The copy test asks what to copy, then for it; nothing without debug mode.
TEST_F(ZavoWndFileFormatsTest, TheCopyTestAsksForAFileOrAFolder)
{
    Send(MainCommand::kTestCopyFileAsync);
    EXPECT_EQ(Messages(), "");
    fs::create_directories(MarkerFolder());
    Write(MarkerFolder() + "/EnableDebugMode.txt", "");
    MainLayer::ForgetModesForTesting();
    const struct {
        int answer;
        const char* panel;  // null: none
        const char* title;
    } kAnswers[] = {{2, nullptr, ""}, {0, "open", "Choose a file to copy"}, {1, "folder", "Choose a folder to copy"}};
    for (const auto& entry : kAnswers) {
        SCOPED_TRACE(entry.answer);
        gAlerts.clear();
        std::string title;
        if (entry.panel)
            AnswerNextPanel(entry.panel, [&](QFileDialog* dialog) {
                title = dialog->windowTitle().toStdString();
                dialog->reject();
            });
        AnswerAlert(entry.answer);
        Send(MainCommand::kTestCopyFileAsync);
        EXPECT_EQ(Messages(), "Would you like to test COPYING a file or a folder?");
        EXPECT_EQ(title, entry.title);
    }
    fs::remove_all(MarkerFolder());
    MainLayer::ForgetModesForTesting();
}
