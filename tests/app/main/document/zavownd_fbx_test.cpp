// Export FBX from the document window: the file the worker writes, read back
// by assimp; the progress window that keeps a second export out and cancels;
// the 1503 that always ends an export; and destinations that are never emptied.
#include "bonelayer.h"
#include "filesizelimit.h"
#include "layertestsupport.h"
#include "m_bone.h"
#include "pf_crossthreadmessages.h"
#include "pf_button.h"
#include "pf_contentview_qt.h"
#include "pf_layer.h"
#include "pf_progresswnd.h"
#include "pf_progresswnd_qt.h"
#include "pf_screen.h"
#include "pf_statictext.h"
#include "runprogram.h"
#include "zavocommands.h"
#include "zavowndlifecycletest.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <limits>
#include <sstream>
#include <thread>

#include <sys/stat.h>

class ZavoWndFbxTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        Open();
        Send(MainCommand::kFileNew);
    }
    // A top layer of bones "arm" and "leg" whose actions are `actions`.
    void GiveTopLayerActions(const std::vector<const char*>& actions)
    {
        ZavoDoc* doc = Window()->CurrentDocument();
        doc->SetEndFrame(6);
        auto* rig = new BoneLayer;
        rig->SetName("rig");
        AddTestBone(rig->fSkeleton, "arm", -1);
        AddTestBone(rig->fSkeleton, "leg", 0)->fAnimPos.SetValue(0, PF_Vector2(0.5f, 0.0f));
        doc->AddLayer(rig);
        for (const char* action : actions) {
            rig->ActivatePose(action, true);
            rig->fSkeleton.Bone(1)->fAnimAngle.SetValue(4, 0.5f);
            rig->ActivatePose(nullptr, true);
        }
    }
    // Lets the main loop run until `done` holds or a minute has passed.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            PF_CrossThreadMessages::Deliver();
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Lets the main loop run until the export has reported back.
    bool WaitForExportEnd()
    {
        return RunUntil([this] { return Window()->fFbxProgressWnd == nullptr; });
    }
    // How many entries of the file's folder name "fbx": the file alone once
    // an export has left nothing of its own beside it.
    static long FbxEntriesBeside(const std::string& file)
    {
        long count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(PF_Path(file.c_str()).Parent().Buffer()))
            count += entry.path().filename().string().find("fbx") != std::string::npos;
        return count;
    }
    // The names of the animations assimp finds in the file.
    static std::vector<std::string> AssimpAnimations(const std::string& path)
    {
        bool ok = false;
        const std::string info = RunProgram({"/usr/bin/assimp", "info", path, "-r"}, &ok);
        EXPECT_TRUE(ok) << info;
        std::vector<std::string> names;
        const size_t section = info.find("Named Animations:");
        if (section == std::string::npos)
            return names;
        std::istringstream lines(info.substr(section));
        std::string line;
        std::getline(lines, line);
        // Each name on a line of its own, indented and in single quotes.
        while (std::getline(lines, line) && line.rfind("    ", 0) == 0) {
            const size_t first = line.find('\''), last = line.rfind('\'');
            if (first != std::string::npos && last > first)
                names.push_back(line.substr(first + 1, last - first - 1));
        }
        return names;
    }
};

TEST_F(ZavoWndFbxTest, TheTopLayersActionsButNotItsSmartBoneActionsBecomeAnimations)
{
    if (access("/usr/bin/assimp", X_OK) != 0)
        GTEST_SKIP() << "assimp-utils is not installed";
    const struct {
        const char* what;
        std::vector<const char*> actions;
        std::vector<std::string> animations;
    } kCases[] = {
        {"no actions", {}, {"Mainline"}},
        {"an action and a smart-bone action", {"walk", "arm"}, {"Mainline", "walk"}},
    };
    int n = 0;
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        Send(MainCommand::kFileNew);
        GiveTopLayerActions(entry.actions);
        const std::string path = At("export" + std::to_string(++n) + ".fbx");
        SendWithPath(MainCommand::kFileExportFBX, path);
        ASSERT_TRUE(WaitForExportEnd());
        EXPECT_EQ(Messages(), "");
        EXPECT_EQ(AssimpAnimations(path), entry.animations);
    }
}

TEST_F(ZavoWndFbxTest, ASecondExportWhileTheProgressWindowShowsDoesNothing)
{
    GiveTopLayerActions({"walk"});
    SendWithPath(MainCommand::kFileExportFBX, At("first.fbx"));
    PF_ProgressWnd* progress = Window()->fFbxProgressWnd;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->fTitle, "Export FBX");
    SendWithPath(MainCommand::kFileExportFBX, At("second.fbx"));
    Send(MainCommand::kFileExportFBX);  // nor does the panel open: no answer is queued for it
    EXPECT_EQ(Window()->fFbxProgressWnd, progress);
    ASSERT_TRUE(WaitForExportEnd());
    EXPECT_TRUE(std::filesystem::exists(At("first.fbx")));
    EXPECT_FALSE(std::filesystem::exists(At("second.fbx")));
    // Once it has ended the next export runs.
    SendWithPath(MainCommand::kFileExportFBX, At("second.fbx"));
    ASSERT_TRUE(WaitForExportEnd());
    EXPECT_TRUE(std::filesystem::exists(At("second.fbx")));
}

// A file handed over while the save panel is up opens once the export has
// taken the document the panel was opened for, whose actions the file holds.
TEST_F(ZavoWndFbxTest, ADocumentHandedOverWhileThePanelIsUpOpensAfterTheExportStarts)
{
    const std::string other = SavedDocument("other.zavo");
    Window()->OnFileClose();
    Send(MainCommand::kFileNew);
    GiveTopLayerActions({"walk"});
    const int before = Window()->DocumentCount();
    bool openedUnderThePanel = true;
    Answer(PF_ModalAnswer::Callback("save", [&](PF_ModalRun& run) {
        Window()->OnFileOpen(other.c_str(), false);
        openedUnderThePanel = Window()->DocumentCount() > before;
        run.fChoosePath(At("walk.fbx").c_str());
    }));
    Send(MainCommand::kFileExportFBX);
    EXPECT_FALSE(openedUnderThePanel);
    EXPECT_EQ(CurrentName(), "other.zavo");
    ASSERT_TRUE(WaitForExportEnd());
    EXPECT_EQ(Messages(), "");
    if (access("/usr/bin/assimp", X_OK) == 0)
        EXPECT_EQ(AssimpAnimations(At("walk.fbx")), (std::vector<std::string>{"Mainline", "walk"}));
}

// The desktop asks the program to end while an export runs, and asks once:
// the quit is refused meanwhile and goes ahead when the export has ended.
TEST_F(ZavoWndFbxTest, AQuitAskedForDuringTheExportFollowsItsEnd)
{
    QuitRequests quits;
    GiveTopLayerActions({"walk"});
    SendWithPath(MainCommand::kFileExportFBX, At("quit.fbx"));
    ASSERT_NE(Window()->fFbxProgressWnd, nullptr);
    EXPECT_FALSE(Window()->CloseOK());
    EXPECT_EQ(quits.fCount, 0);
    ASSERT_TRUE(WaitForExportEnd());
    EXPECT_EQ(quits.fCount, 1);
    EXPECT_TRUE(std::filesystem::exists(At("quit.fbx")));
}

TEST_F(ZavoWndFbxTest, TheSavePanelProposesTheDocumentsNameAndFolder)
{
    const std::string saved = SavedDocument("Walk.zavo");
    std::string proposed, folder;
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        proposed = panel->selectedFiles().value(0).toStdString();
        folder = panel->directory().absolutePath().toStdString();
        panel->reject();
    });
    Send(MainCommand::kFileExportFBX);
    EXPECT_EQ(PF_Path(proposed.c_str()).Name(), "Walk.fbx");
    EXPECT_EQ(folder, PF_Path(saved.c_str()).Parent().Buffer());
    EXPECT_EQ(Window()->fFbxProgressWnd, nullptr);
}

// The test open of the destination must not empty a file that is there, and an
// export that fails still ends with 1503, leaving the old file whole.
TEST_F(ZavoWndFbxTest, UnwritableDestinationsAreReportedAndOldFilesKept)
{
    std::filesystem::create_directory(At("folder.fbx"));
    ASSERT_EQ(mkfifo(At("pipe.fbx").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
        bool started;
    } kCases[] = {
        {"a folder", At("folder.fbx"), false},
        {"a missing folder", At("missing/out.fbx"), false},
        {"a pipe, which the file would replace", At("pipe.fbx"), false},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        gAlerts.clear();
        SendWithPath(MainCommand::kFileExportFBX, entry.path);
        EXPECT_EQ(Window()->fFbxProgressWnd != nullptr, entry.started);
        EXPECT_EQ(Messages(), "Error exporting FBX");
    }
    EXPECT_FALSE(std::filesystem::exists(At("missing")));
    EXPECT_TRUE(std::filesystem::is_fifo(At("pipe.fbx")));
}

TEST_F(ZavoWndFbxTest, AFailedWriteEndsWithTheProgressWindowClosedAndTheOldFileWhole)
{
    GiveTopLayerActions({"walk"});
    const std::string target = At("old.fbx");
    Write(target, "the previous export");
    {
        // The disk fills up while the worker writes.
        const FileSizeLimit limit(512);
        SendWithPath(MainCommand::kFileExportFBX, target);
        ASSERT_NE(Window()->fFbxProgressWnd, nullptr);
        ASSERT_TRUE(WaitForExportEnd());
    }
    EXPECT_EQ(Messages(), "Error exporting FBX");
    EXPECT_EQ(Read(target), "the previous export");
    // Nothing of the export stays beside the file.
    EXPECT_EQ(FbxEntriesBeside(target), 1);

    gAlerts.clear();
    SendWithPath(MainCommand::kFileExportFBX, target);
    ASSERT_TRUE(WaitForExportEnd());
    EXPECT_EQ(Messages(), "");
    EXPECT_NE(Read(target), "the previous export");
}

// The export of an action keyed at the last frame there is bakes long enough
// to find its window over the document window, in the upper third of its
// screen, read the window's line, watch its bar fill and press its Cancel,
// which ends it without an alert and leaves the old file and nothing beside it.
TEST_F(ZavoWndFbxTest, CancelInTheProgressWindowEndsTheExportQuietlyAndKeepsTheOldFile)
{
    struct QtProgressWindows {
        QtProgressWindows() : fPrevious(PF_ProgressWnd::SetPlatformMaker(PFi_MakeQtProgressWindow)) {}
        ~QtProgressWindows() { PF_ProgressWnd::SetPlatformMaker(fPrevious); }
        PF_ProgressWnd::PlatformMaker fPrevious;
    } qtWindows;
    GiveTopLayerActions({"walk"});
    constexpr int kLast = std::numeric_limits<int>::max();
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetEndFrame(kLast);
    auto* rig = static_cast<BoneLayer*>(doc->LayerByName("rig"));
    ASSERT_NE(rig, nullptr);
    rig->fSkeleton.Bone(1)->fAnimAngle.SetValue(kLast, 1.0f);
    const std::string target = At("old.fbx");
    Write(target, "the previous export");

    SendWithPath(MainCommand::kFileExportFBX, target);
    PF_ProgressWnd* progress = Window()->fFbxProgressWnd;
    ASSERT_NE(progress, nullptr);
    // The window's progress timer ticks as its main loop would tick it.
    ASSERT_TRUE(RunUntil([&] {
        if (Window()->fFbxProgressWnd != progress)
            return true;
        Window()->TimerTick(Window()->fFbxProgressTimer);
        return progress->Value() > 0.0f;
    }));
    ASSERT_EQ(Window()->fFbxProgressWnd, progress) << "the export ended before its bar moved";
    QWidget* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == "Export FBX")
            shown = window;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parentWidget(), static_cast<QWidget*>(Window()->fSystemWindow));
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoForWnd(Window(), &screen));
    const PF_Rect& area = screen.visibleFrame;
    EXPECT_NEAR(shown->geometry().center().x(), (area.left + area.right) / 2, 1);
    EXPECT_NEAR(shown->geometry().center().y(), area.top + (area.bottom - area.top) / 3, 1);
    PF_View* root = static_cast<PFi_ContentView*>(shown)->Window()->LayerAt(0)->Views().front();
    const std::vector<PF_View*> lines = root->Children();
    ASSERT_EQ(lines.size(), 2u);
    auto* text = dynamic_cast<PF_StaticText*>(lines.front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Exporting...");
    const std::vector<PF_View*> row = lines.back()->Children();
    ASSERT_EQ(row.size(), 2u);
    auto* cancel = static_cast<PF_Button*>(row[1]);
    EXPECT_EQ(cancel->Label(), "Cancel");
    cancel->SimulateMouseDownInButton(false);
    ASSERT_TRUE(WaitForExportEnd());

    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(Read(target), "the previous export");
    EXPECT_EQ(FbxEntriesBeside(target), 1);
}
