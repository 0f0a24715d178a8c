// Outside changes of media files reach the documents that use them, and the
// requests about one particular document act on that document.
#include "zavowndlifecycletest.h"

#include "imagelayer.h"
#include "pf_modalrun_qt.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <QDialog>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

bool MakePicture(const std::string& path, const char* size)
{
    return system(("convert -size " + std::string(size) + " xc:red '" + path + "'").c_str()) == 0;
}

}  // namespace

class ZavoWndWatchTest : public ZavoWndLifeTest {
protected:
    // The notifier delivers through the window the start-up names.
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        Open();
        PF_App::gInputDeviceWnd = Window();
    }
    void TearDown() override
    {
        PF_App::gInputDeviceWnd = nullptr;
        ZavoWndLifeTest::TearDown();
    }
    // Another program saves by writing a new file and renaming it over the
    // old one, a second later (times are whole seconds).
    bool ReplaceByRename(const std::string& path, const char* size)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        if (!MakePicture(At("saving.png"), size))
            return false;
        std::filesystem::rename(At("saving.png"), path);
        return true;
    }
    // The width the layer shows once it has read its picture again.
    static int ShownWidth(ImageLayer* layer, ZavoDoc* doc)
    {
        layer->LoadMedia(doc);
        return layer->PixelWidth();
    }
    // Serves the loop until `ready` holds or a second has passed.
    static bool WithinOneSecond(const std::function<bool()>& ready)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            ProcessEvents();
            if (ready())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ready();
    }
    void Post(int what, ZavoDoc* doc)
    {
        PF_Message notice(what);
        notice.SetPtr("ZavoDoc", doc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    }
};

TEST_F(ZavoWndWatchTest, APictureReplacedByARenameShowsWithinASecondCurrentOrNot)
{
    if (!MakePicture(At("walk.png"), "8x6"))
        GTEST_SKIP() << "needs ImageMagick";
    Window()->OnFileOpen(At("walk.png").c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = dynamic_cast<ImageLayer*>(doc->Layer(0));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->PixelWidth(), 8);
    ProcessEvents();  // the window's activation, which looks at the files itself
    ASSERT_TRUE(ReplaceByRename(At("walk.png"), "16x12"));
    EXPECT_TRUE(WithinOneSecond([&] { return ShownWidth(layer, doc) == 16; })) << layer->PixelWidth();

    Send(MainCommand::kFileNew);  // the picture's document is no longer current
    ASSERT_TRUE(ReplaceByRename(At("walk.png"), "20x10"));
    EXPECT_TRUE(WithinOneSecond([&] { return ShownWidth(layer, doc) == 20; })) << layer->PixelWidth();
    EXPECT_EQ(CurrentName(), "Untitled.zavo");
}

// An action file that a layer took an action from is watched with the
// document's media: saving it again elsewhere brings the action in anew.
TEST_F(ZavoWndWatchTest, AnActionFileSavedAgainReachesItsLayerWithinASecond)
{
    const std::string action = At("wave.zavoaction");
    const char* kAction = R"({"version":1,"action":"wave","type":1})";
    {
        std::ofstream(action) << kAction;
    }
    // Older than any save to come, whatever the clock does meanwhile: the open
    // must not find the action edited since the save.
    std::filesystem::last_write_time(action, std::filesystem::last_write_time(action) - std::chrono::hours(1));
    Send(MainCommand::kFileNew);
    ZavoDoc* made = Window()->CurrentDocument();
    made->AddActionReference(action.c_str(), "wave", made->Layer(0)->fUUID.Buffer(), 0.0);
    const std::string path = At("uses action.zavo");
    ASSERT_TRUE(SaveCurrentDocument(path));
    made->fDirty = false;
    Send(MainCommand::kFileClose);
    Window()->OnFileOpen(path.c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->fActionRefs.size(), 1u);
    ZavoLayer* layer = doc->Layer(0);
    const auto hasWave = [layer] {
        return std::find(layer->fActions.begin(), layer->fActions.end(), PF_String("wave")) != layer->fActions.end();
    };
    ASSERT_FALSE(hasWave());
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // times are whole seconds
    {
        std::ofstream(At("saving.zavoaction")) << kAction;
    }
    std::filesystem::rename(At("saving.zavoaction"), action);
    EXPECT_TRUE(WithinOneSecond(hasWave));
}

TEST_F(ZavoWndWatchTest, ANoticeForADocumentThatIsNoLongerOpenChangesNothing)
{
    Send(MainCommand::kFileNew);
    PF_Message notice(MainCommand::kWatchedFileChanged);
    notice.Set("path", At("walk.png").c_str());
    notice.SetPtr("UserData", reinterpret_cast<void*>(0x10));
    Window()->HandleMessage(&notice);
    PF_Message bare(MainCommand::kWatchedFileChanged);
    Window()->HandleMessage(&bare);
    EXPECT_EQ(Window()->DocumentCount(), 1);
}

TEST_F(ZavoWndWatchTest, ClosingFromATabRestoresThePreviouslyCurrentDocument)
{
    const struct {
        int current;
        int closed;
        const char* after;  // the current document afterwards
    } kCases[] = {
        {3, 1, "D"},  // D is current again, now at index 2
        {2, 2, "B"},  // the current one closes: the one before it
        {0, 0, "B"},  // the first: whatever the close made current
        {3, 4, "D"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.closed);
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            Send(MainCommand::kFileNew);
            Window()->CurrentDocument()->SetName(name);
        }
        Window()->OnFileActivate(entry.current, false);
        Post(AppNotice::kDocumentClosed, Window()->DocumentAt(entry.closed));
        EXPECT_EQ(Window()->DocumentCount(), 4);
        EXPECT_EQ(CurrentName(), entry.after);
        Send(MainCommand::kFileCloseAll);
    }
    // A cancelled save question keeps the document current; the other is not restored.
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Window()->DocumentAt(0)->SetDirty();
    AnswerAlert(2);
    Post(AppNotice::kDocumentClosed, Window()->DocumentAt(0));
    EXPECT_EQ(Window()->DocumentCount(), 2);
    EXPECT_EQ(Window()->CurrentIndex(), 0);
}

TEST_F(ZavoWndWatchTest, SaveAndRevertFromATabActOnThatDocument)
{
    const std::string a = SavedDocument("a.zavo");
    Send(MainCommand::kFileNew);
    ZavoDoc* first = Window()->DocumentAt(0);
    first->SetDirty();
    Post(MainCommand::kRequestSave, first);
    EXPECT_EQ(Window()->CurrentDocument(), first);
    EXPECT_FALSE(first->fDirty);
    // A document that was closed meanwhile: nothing happens.
    ZavoDoc* second = Window()->DocumentAt(1);
    Window()->OnFileActivate(1, false);
    Window()->OnFileClose();
    Post(MainCommand::kRequestSave, second);
    Post(MainCommand::kRequestRevert, second);
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(CurrentName(), "a.zavo");
}

TEST_F(ZavoWndWatchTest, AMovedMediaFileIsWatchedAtItsNewPlace)
{
    if (!MakePicture(At("walk.png"), "8x6") || !MakePicture(At("moved.png"), "8x6"))
        GTEST_SKIP() << "needs ImageMagick";
    Window()->OnFileOpen(At("walk.png").c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = dynamic_cast<ImageLayer*>(doc->Layer(0));
    ASSERT_TRUE(layer);
    layer->SetSourceImage(At("moved.png").c_str());
    PF_Message moved(ZavoMessageId::kMediaPathChanged);
    moved.SetPtr("ZavoDoc", doc);
    moved.Set("OriginalPath", At("walk.png").c_str());
    moved.Set("NewPath", At("moved.png").c_str());
    PF_NotificationCenter::DefaultCenter()->PostNotification(moved);
    ASSERT_EQ(ShownWidth(layer, doc), 8);
    ASSERT_TRUE(ReplaceByRename(At("moved.png"), "16x12"));
    EXPECT_TRUE(WithinOneSecond([&] { return ShownWidth(layer, doc) == 16; })) << layer->PixelWidth();
}

// Two layers of a document read from its file show one picture: the one
// given another picture leaves the other's watched still.
TEST_F(ZavoWndWatchTest, APictureStaysWatchedWhileAnotherLayerStillShowsIt)
{
    if (!MakePicture(At("walk.png"), "8x6") || !MakePicture(At("other.png"), "8x6"))
        GTEST_SKIP() << "needs ImageMagick";
    Window()->OnFileOpen(At("walk.png").c_str(), false);
    auto* twin = new ImageLayer();
    Window()->CurrentDocument()->AddLayer(twin);
    twin->SetSourceImage(At("walk.png").c_str());
    const std::string path = At("twins.zavo");
    ASSERT_TRUE(SaveCurrentDocument(path));
    Window()->CurrentDocument()->fDirty = false;
    Send(MainCommand::kFileClose);
    Window()->OnFileOpen(path.c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_EQ(doc->CountLayers(), 2);
    auto* moved = dynamic_cast<ImageLayer*>(doc->Layer(0));
    auto* kept = dynamic_cast<ImageLayer*>(doc->Layer(1));
    ASSERT_TRUE(moved && kept);
    ASSERT_EQ(ShownWidth(kept, doc), 8);
    moved->SetSourceImage(At("other.png").c_str());
    ProcessEvents();
    ASSERT_TRUE(ReplaceByRename(At("walk.png"), "16x12"));
    EXPECT_TRUE(WithinOneSecond([&] { return ShownWidth(kept, doc) == 16; })) << kept->PixelWidth();
}

// A watched picture replaced by what is no picture, or by nothing, neither
// stops the window nor keeps the layer from the next good picture. Each file
// is dated in the past, a few seconds after the one before: settled, and
// newer than what the layer read.
// A change reported while a dialog holds the layers, or a worker reads them,
// is taken once the run has ended, not under it.
TEST_F(ZavoWndWatchTest, AChangeReportedWhileADialogRunsIsTakenOnceItHasEnded)
{
    if (!MakePicture(At("walk.png"), "8x6") || !MakePicture(At("wide.png"), "16x12"))
        GTEST_SKIP() << "needs ImageMagick";
    const std::string path = At("walk.png");
    const auto stamp = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, stamp);
    Window()->OnFileOpen(path.c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = dynamic_cast<ImageLayer*>(doc->Layer(0));
    ASSERT_TRUE(layer);
    ProcessEvents();
    std::filesystem::remove(path);
    std::filesystem::copy_file(At("wide.png"), path);
    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(10));
    int widthInDialog = 0;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Message notice(MainCommand::kWatchedFileChanged);
        notice.SetPtr("UserData", doc);
        notice.Set("path", path.c_str());
        Window()->HandleMessage(&notice);
        widthInDialog = ShownWidth(layer, doc);
        run.fEnd(0);
    }));
    QDialog dialog;
    PF_ModalRun run;
    run.fKind = "dialog";
    PFi_ExecModal(dialog, std::move(run));
    EXPECT_EQ(widthInDialog, 8);
    ProcessEvents();
    EXPECT_EQ(ShownWidth(layer, doc), 16);
}

TEST_F(ZavoWndWatchTest, APictureReplacedByWhatIsNoPictureLeavesTheLayerReadyForTheNext)
{
    if (!MakePicture(At("walk.png"), "8x6") || !MakePicture(At("good.png"), "16x12") ||
        !MakePicture(At("small.png"), "8x6"))
        GTEST_SKIP() << "needs ImageMagick";
    const std::string path = At("walk.png");
    auto stamp = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    const auto dated = [&] {
        stamp += std::chrono::seconds(10);
        std::filesystem::last_write_time(path, stamp);
    };
    dated();
    Window()->OnFileOpen(path.c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* layer = dynamic_cast<ImageLayer*>(doc->Layer(0));
    ASSERT_TRUE(layer);
    ProcessEvents();
    const auto replaceWith = [&](const std::string& picture) {
        std::filesystem::remove_all(path);
        std::filesystem::copy_file(picture, path);
        dated();
    };
    const auto notify = [&] {
        PF_Message notice(MainCommand::kWatchedFileChanged);
        notice.SetPtr("UserData", doc);
        notice.Set("path", path.c_str());
        Window()->HandleMessage(&notice);
        ProcessEvents();
    };
    const std::string good = [&] {
        std::ifstream in(At("good.png"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const struct {
        const char* what;
        std::function<bool()> make;  // false: nothing is there to date
    } kCases[] = {
        {"a folder", [&] { return std::filesystem::create_directory(path); }},
        {"a FIFO", [&] { return mkfifo(path.c_str(), 0600) == 0; }},
        {"a picture cut short",
         [&] { return !!(std::ofstream(path, std::ios::binary) << good.substr(0, good.size() / 2)); }},
        {"an empty file", [&] { return !!std::ofstream(path, std::ios::binary); }},
        {"noise", [&] { return !!(std::ofstream(path, std::ios::binary) << std::string(4096, '\x89')); }},
        {"nothing", [] { return false; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        if (c.make())
            dated();
        notify();
        (void)ShownWidth(layer, doc);
        replaceWith(At("good.png"));
        notify();
        EXPECT_EQ(ShownWidth(layer, doc), 16);
        replaceWith(At("small.png"));
        notify();
        ASSERT_EQ(ShownWidth(layer, doc), 8);
    }
}
