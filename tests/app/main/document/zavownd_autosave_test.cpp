// The autosave tick on the harness clock: when a modified current document is
// copied into its autosave file, what postpones it, and that the previous
// autosave survives a write that fails.
#include "filesizelimit.h"
#include "pf_contentview_qt.h"
#include "pf_datetime.h"
#include "pf_error.h"
#include "pf_messageids.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_textcontrol.h"
#include "textdlog.h"
#include "textoptionsview.h"
#include "zavocommands.h"
#include "zavowndlifecycletest.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <thread>

class ZavoWndAutosaveTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        ZavoGlobals::AutoSave = true;
        Open();
        Window()->StartAutosaveTimer();
    }
    void TearDown() override
    {
        ZavoDocController::sharedController()->finishAutosaves();  // as quitting does
        ZavoWndLifeTest::TearDown();
    }
    // The autosave files written so far into the window's own folder, once
    // any write under way has ended.
    std::vector<std::string> Autosaves()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ZavoDocController::sharedController()->fAutosaveDocument.load() &&
               std::chrono::steady_clock::now() < end) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<std::string> names;
        const std::string folder = Window()->AutosavePath().Parent().Buffer();
        if (folder.empty() || !std::filesystem::exists(folder))
            return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Moves the clock a second at a time, so that each tick sees its own time.
    void Wait(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            Advance(1.0);
    }
    std::string AutosaveFile() const { return Window()->AutosavePath().Buffer(); }
};

TEST_F(ZavoWndAutosaveTest, AnUnchangedDocumentIsNeverSavedAndAModifiedOneAfterThirtySeconds)
{
    Send(MainCommand::kFileNew);
    Wait(100);
    EXPECT_TRUE(Autosaves().empty());
    Send(MainCommand::kFileNew);  // a new current document restarts the watch
    Window()->CurrentDocument()->SetDirty();
    Wait(30);
    EXPECT_TRUE(Autosaves().empty());
    Wait(2);
    ASSERT_EQ(Autosaves().size(), 1u);
    const auto first = std::filesystem::last_write_time(AutosaveFile());
    // Further changes are saved at most every thirty seconds.
    Window()->CurrentDocument()->fModTime += 1.0;
    Wait(29);
    EXPECT_EQ(std::filesystem::last_write_time(AutosaveFile()), first);
    Wait(3);
    Autosaves();
    EXPECT_NE(std::filesystem::last_write_time(AutosaveFile()), first);
}

// After a crash the recovered document goes back to its own file: the
// autosave names it, Save writes there without asking, and a document
// whose folder is gone is saved as a new file.
TEST_F(ZavoWndAutosaveTest, ARecoveredDocumentSavesToItsOwnFile)
{
    for (const bool folderKept : {true, false}) {
        SCOPED_TRACE(folderKept);
        const std::string folder = At(folderKept ? "kept" : "gone");
        std::filesystem::create_directories(folder);
        const std::string own = folder + "/Scene.zavo";
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_EQ(doc->Save(own.c_str(), 1, {}), 0);
        doc->SetPath(own.c_str());
        doc->SetDirty();
        Wait(32);
        ASSERT_EQ(Autosaves().size(), 1u);
        const std::string autosave = At("recovered.zavo");
        std::filesystem::copy_file(AutosaveFile(), autosave);  // what the crash left
        doc->fDirty = false;
        Send(MainCommand::kFileClose);
        if (!folderKept)
            std::filesystem::remove_all(folder);

        // What recovery does with each autosave file (Zavo::RecoverAutosaves).
        Window()->OpenFile(autosave.c_str(), false);
        Window()->RenameCurrentDocument("Recovered File.zavo", true);
        ZavoDoc* recovered = Window()->CurrentDocument();
        EXPECT_TRUE(recovered->fDirty);
        EXPECT_STREQ(recovered->Path().Buffer(), folderKept ? own.c_str() : "");
        EXPECT_STREQ(recovered->Name().Buffer(), folderKept ? "Scene.zavo" : "Recovered File.zavo");
        EXPECT_TRUE(recovered->fAutosavedFrom.IsEmpty()) << "no save of the document names its autosave";
        if (folderKept) {
            std::filesystem::remove(own);
            Send(MainCommand::kFileSave);  // no Save As: an unanswered panel fails the test
            EXPECT_TRUE(std::filesystem::exists(own));
            EXPECT_FALSE(recovered->fDirty);
        }
        recovered->fDirty = false;
        Send(MainCommand::kFileClose);
        std::filesystem::remove(autosave);
    }
}

// A document whose name is at the system's limit (255 bytes) still autosaves:
// the copy's name takes as much of the document's name as fits, whole
// characters only.
TEST_F(ZavoWndAutosaveTest, DocumentsNamedAtTheLengthLimitStillAutosave)
{
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xc3\xa9";
    for (const std::string& base : {std::string(250, 'a'), accented}) {
        SCOPED_TRACE(base.size());
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        Answer(PF_ModalAnswer::Path("save", At(base + ".zavo").c_str()));
        Send(MainCommand::kFileSave);
        ASSERT_STREQ(doc->Path().Buffer(), At(base + ".zavo").c_str());
        doc->SetDirty();
        Wait(32);
        Autosaves();
        std::error_code error;
        EXPECT_TRUE(std::filesystem::exists(AutosaveFile(), error)) << error.message();
        const std::string name = std::filesystem::path(AutosaveFile()).filename().string();
        ASSERT_EQ(name.rfind("Autosave_", 0), 0u) << name;
        const std::string recovered = name.substr(9, name.rfind('_') - 9);  // as recovery reads it
        EXPECT_GE(recovered.size(), 150u);
        EXPECT_EQ(base.compare(0, recovered.size(), recovered), 0);
        EXPECT_EQ(recovered.size() % (base == accented ? 2 : 1), 0u) << "half a character";
        doc->fDirty = false;
        Send(MainCommand::kFileClose);
    }
}

// A copied file carries its original's identifier: both copies open side by
// side still autosave into files of their own, and closing one leaves the
// other's.
TEST_F(ZavoWndAutosaveTest, CopiesOfOneFileKeepAutosavesOfTheirOwn)
{
    const std::string first = At("one/Scene.zavo");
    const std::string second = At("two/Scene.zavo");
    std::filesystem::create_directories(At("one"));
    std::filesystem::create_directories(At("two"));
    Send(MainCommand::kFileNew);
    ASSERT_EQ(Window()->CurrentDocument()->Save(first.c_str(), 1, {}), 0);
    std::filesystem::copy_file(first, second);
    Window()->OpenFile(first.c_str(), false);
    Window()->OpenFile(second.c_str(), false);
    ASSERT_EQ(Window()->DocumentCount(), 3);
    std::vector<std::string> written;
    for (const int index : {1, 2}) {
        Window()->OnFileActivate(index, false);
        Window()->CurrentDocument()->SetDirty();
        Wait(32);
        written.push_back(AutosaveFile());
        EXPECT_EQ(Autosaves().size(), static_cast<size_t>(index));
    }
    EXPECT_NE(written[0], written[1]);
    Window()->CurrentDocument()->fDirty = false;
    Send(MainCommand::kFileClose);
    EXPECT_TRUE(std::filesystem::exists(written[0])) << written[0];
}

// A save supersedes the document's autosave: left behind, a crash would have
// recovery offer that older copy, with the document's path, over the newer file.
TEST_F(ZavoWndAutosaveTest, SavingADocumentDropsItsAutosave)
{
    const std::string own = At("Scene.zavo");
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_EQ(doc->Save(own.c_str(), 1, {}), 0);
    doc->SetPath(own.c_str());
    doc->SetDirty();
    Wait(32);
    ASSERT_EQ(Autosaves().size(), 1u);
    // Its side file, named after it as the library names one, goes with it.
    const std::filesystem::path copy(AutosaveFile());
    Write((copy.parent_path() / copy.stem()).string() + ".xmp", "side");
    Send(MainCommand::kFileSave);
    ASSERT_FALSE(doc->fDirty);
    EXPECT_TRUE(Autosaves().empty());
    // The next change is autosaved again.
    doc->SetDirty();
    Wait(32);
    EXPECT_EQ(Autosaves().size(), 1u);
}

TEST_F(ZavoWndAutosaveTest, WhatPostponesOrPreventsAnAutosave)
{
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> release;  // null: never saved
    } kCases[] = {
        {"setting off", [] { ZavoGlobals::AutoSave = false; }, nullptr},
        {"bones at frame 0",
         [this] { Window()->CurrentDocument()->fCurrentTool = "PF_ManipulateBones"; },
         [this] { Window()->CurrentDocument()->SetCurFrame(1, false, kMuteHonoured); }},
        {"button held",
         [this] { Press(static_cast<QWidget*>(Window()->fSystemWindow), QPoint(3, 3)); },
         [this] { Release(static_cast<QWidget*>(Window()->fSystemWindow), QPoint(3, 3)); }},
        {"preview running", [this] { Window()->fPreviewRunning = true; },
         [this] { Window()->fPreviewRunning = false; }},
        {"playing back", [this] { Window()->fMainLayer->fPlaying = true; },
         [this] { Window()->fMainLayer->fPlaying = false; }},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        std::filesystem::remove_all(At("autosave"));
        ZavoGlobals::AutoSave = true;
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->SetDirty();
        entry.arrange();
        Wait(40);
        EXPECT_TRUE(Autosaves().empty());
        if (entry.release) {
            entry.release();
            Wait(2);
            // The folder that went is made again.
            EXPECT_EQ(Autosaves().size(), 1u);
        }
        Window()->CurrentDocument()->fDirty = false;
        Window()->OnFileClose();
    }
}

// A text the insert-text dialog previews is not yet the document's: no
// autosave copies it while the dialog runs, and the one after the dialog
// holds the document without it.
TEST_F(ZavoWndAutosaveTest, ATextPreviewedInTheInsertTextDialogIsNotAutosaved)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetDirty();  // a change of its own, which waits for its autosave
    const int layers = doc->CountLayers();
    bool previewed = false;
    std::vector<std::string> whileShown = {"not run"};
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = static_cast<TextDlog*>(window->LayerAt(0))->Options();
        window->BringToFront();
        ProcessEvents();
        PF_Message active(PF_MessageId::kWindowActivation);
        active.SetPtr("Window", window);
        active.Set("Activate", true);
        PF_NotificationCenter::DefaultCenter()->PostNotification(active);
        view->TextEntry()->SetValue("Never inserted", false, false);
        PF_Message typed(TextOptionsView::kText);
        view->HandleMessage(&typed);
        previewed = view->PreviewLayer() != nullptr;
        Wait(40);
        whileShown = Autosaves();
        PF_Message cancel(PF_Dialog::kCancel);
        view->HandleMessage(&cancel);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(whileShown.empty());
    Wait(2);
    ASSERT_EQ(Autosaves().size(), 1u);
    ZavoDoc recovered;
    PF_Error* error = nullptr;
    ASSERT_TRUE(recovered.Load(AutosaveFile().c_str(), false, false, &error));
    delete error;
    EXPECT_EQ(recovered.CountLayers(), layers);
    doc->fDirty = false;
}

TEST_F(ZavoWndAutosaveTest, AFailedAutosaveKeepsThePreviousOne)
{
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetDirty();
    Wait(32);
    ASSERT_EQ(Autosaves().size(), 1u);
    const std::string before = Read(AutosaveFile());
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->fFocusBlur += 0.25f;
    doc->SetDirty();
    doc->fModTime += 1.0;  // a change the same second would not count
    {
        const FileSizeLimit limit(before.size() / 2);
        Wait(32);
        Autosaves();
    }
    EXPECT_EQ(Read(AutosaveFile()), before);
    EXPECT_EQ(Autosaves().size(), 1u);
    // Once the disk has room the change is saved, without another change.
    Wait(32);
    Autosaves();
    EXPECT_TRUE(Read(AutosaveFile()) != before) << "the change is saved";
    doc->fModTime += 1.0;
    Wait(32);
    Autosaves();
    EXPECT_NE(Read(AutosaveFile()), before);
}

// The clock counts whole seconds: a change made later in the second the copy
// was taken carries the time the copy saw, and a later tick still saves it.
TEST_F(ZavoWndAutosaveTest, AChangeInTheSecondOfTheCopyIsSavedByALaterTick)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetDirty();
    // Stamped ahead of the clock, so that the copy is surely taken in its second.
    const double second = PF_DateTime::currentTime() + 60.0;
    doc->fModTime = second;
    Wait(32);
    ASSERT_EQ(Autosaves().size(), 1u);
    const std::string before = Read(AutosaveFile());
    doc->fFocusBlur += 0.25f;
    doc->SetDirty();
    doc->fModTime = second;
    Wait(32);
    Autosaves();
    EXPECT_NE(Read(AutosaveFile()), before);
}

// The autosave folder deleted while the editor runs is made again as this
// editor's: an editor starting next offers none of its autosaves for recovery.
TEST_F(ZavoWndAutosaveTest, AnAutosaveFolderDeletedWhileRunningStaysThisEditors)
{
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetDirty();
    Wait(32);
    ASSERT_EQ(Autosaves().size(), 1u);
    std::filesystem::remove_all(At("autosave"));
    doc->fModTime += 1.0;
    Wait(32);
    ASSERT_EQ(Autosaves().size(), 1u);
    EXPECT_EQ(Window()->AutosaveFiles().Count(), 0);
}

// Whatever form documents are saved in, the autosave is one that a start after
// a crash offers for recovery and opens, rather than one it clears away.
TEST_F(ZavoWndAutosaveTest, TheAutosaveOfAnyPreferredFormIsOneRecoveryOffers)
{
    const struct {
        int format;
        const char* extension;
    } kCases[] = {{1, ".zavo"}, {3, ".zavoproj"}, {21, ".zavo"}, {2, ".zavo"}, {10, ".zavo"}, {12, ".zavo"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.format);
        ZavoGlobals::ZavoDocumentFileFormat = entry.format;
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->SetDirty();
        Wait(32);
        ASSERT_EQ(Autosaves().size(), 1u);
        const std::filesystem::path written(AutosaveFile());
        EXPECT_EQ(written.extension(), entry.extension);
        // As an ended editor leaves it, beside the folders of the running ones.
        const std::filesystem::path left = written.parent_path().parent_path() / written.filename();
        std::filesystem::copy_file(written, left);
        const PF_StringList offered = Window()->AutosaveFiles();
        ASSERT_EQ(offered.Count(), 1);
        EXPECT_EQ(std::filesystem::path(offered[0]), left);
        const int open = Window()->DocumentCount();
        Window()->OpenFile(left.c_str(), false);
        EXPECT_EQ(Window()->DocumentCount(), open + 1);
        while (Window()->DocumentCount() > 0) {
            Window()->CurrentDocument()->fDirty = false;
            Window()->OnFileClose();
        }
        std::filesystem::remove(left);
    }
    ZavoGlobals::ZavoDocumentFileFormat = 1;
}
