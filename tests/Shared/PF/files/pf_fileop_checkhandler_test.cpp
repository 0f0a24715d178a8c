/*
 * Drives the copy handler from the choice of a source to its own deletion, with the alert, the
 * folder chooser and the progress window replaced by fakes. Start sends the source, the fake
 * chooser answers with a folder, and the copy then reports through the notification center while
 * the test drains the queue. The fakes leave what they saw in globals, which the tests compare
 * after the handler is gone. The handler deletes itself when the work ends, so a Probe sets a flag
 * in the fixture and the tests wait for that flag.
 */
#include "pf_fileop_test.h"

#include "pf_alert.h"
#include "pf_fileop_fixture.h"
#include "pf_messageids.h"
#include "pf_progresswnd.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The hooks are given plain functions, which have no object to keep their records in. SetUp
// empties these so that no test sees another's entries.
std::vector<std::string> gAlerts;
std::vector<std::string> gWindowCalls;
std::vector<float> gValues;
bool gCancelOnFirstValue = false;
std::string gChooserTitle;
std::string gChosenFolder;  // empty: the chooser is dismissed

int RecordAlert(PF_AlertInfo& info)
{
    EXPECT_EQ(info.fKind, 0);
    EXPECT_STREQ(info.fButton1, "OK");
    gAlerts.push_back(info.fMessage.Buffer());
    return 0;
}

// Answers before it returns, by sending the chosen path to the handler under the code it was
// given. An empty gChosenFolder stands for a dismissed chooser: no message is sent and the result
// is false.
bool FakeChooser(PF_Wnd* parent, const char* title, PF_Handler* handler, int code)
{
    EXPECT_EQ(parent, nullptr);
    gChooserTitle = title;
    if (gChosenFolder.empty())
        return false;
    PF_Message answer(code);
    answer.Set("path", gChosenFolder.c_str());
    // The handler may delete itself during this call, so it must not be used afterwards.
    handler->SendMessage(&answer);
    return true;
}

// Holds a reference to the window object it serves, which therefore has to outlive it. The
// "destroyed" entry lets a test see that the platform window was freed and not merely closed.
class ProgressWindow : public PFi_ProgressWindow {
public:
    explicit ProgressWindow(PF_ProgressWnd& window) : fWindow(window) {}
    ~ProgressWindow() override { gWindowCalls.push_back("destroyed"); }
    void Show() override { gWindowCalls.push_back("show"); }
    void Close() override { gWindowCalls.push_back("close"); }
    void SetValue(float value) override
    {
        gValues.push_back(value);
        // The value is already stored, so a size of 1 means the first one. Cancel is thus pressed
        // once, from inside the progress update itself.
        if (gCancelOnFirstValue && gValues.size() == 1)
            fWindow.CancelPressed();
    }

private:
    PF_ProgressWnd& fWindow;
};

PFi_ProgressWindow* MakeProgressWindow(PF_ProgressWnd& window)
{
    // The title and button text are recorded at creation, so they must be set before the window is
    // made.
    gWindowCalls.push_back("made " + std::string(window.fTitle.Buffer()) + " / " + window.fCancelButton.Buffer());
    return new ProgressWindow(window);
}

// Tells the test when the handler has deleted itself.
class Probe : public PF_FileOp_Test {
public:
    // The flag belongs to the fixture because it is read after this object is gone.
    explicit Probe(bool& deleted) : fDeleted(deleted) {}
    ~Probe() override { fDeleted = true; }

private:
    bool& fDeleted;
};

class PF_FileOpCheckHandlerTest : public PF_FileOpTestBase {
protected:
    void SetUp() override
    {
        PF_FileOpTestBase::SetUp();
        gAlerts.clear();
        gWindowCalls.clear();
        gValues.clear();
        gCancelOnFirstValue = false;
        gChooserTitle.clear();
        gChosenFolder.clear();
        // The hooks outlast a test, so the previous ones are kept here for TearDown to put back.
        fPreviousAlert = PF_SetAlertHook(RecordAlert);
        fPreviousChooser = PF_FileOp_Test::SetChooseFolderProc(FakeChooser);
        fPreviousMaker = PF_ProgressWnd::SetPlatformMaker(MakeProgressWindow);
    }

    void TearDown() override
    {
        PF_SetAlertHook(fPreviousAlert);
        PF_FileOp_Test::SetChooseFolderProc(fPreviousChooser);
        PF_ProgressWnd::SetPlatformMaker(fPreviousMaker);
        PF_FileOpTestBase::TearDown();
    }

    // Makes and registers a handler, as the menu command does, and gives it the source.
    void Start(const std::string& source, const std::string& destinationFolder)
    {
        // Set before the source is sent, because the chooser runs while that message is handled.
        // By the time Start returns, the handler may already have been deleted and fHandler may
        // only be compared as an address.
        gChosenFolder = destinationFolder;
        fHandler = new Probe(fDeleted);
        PF_NotificationCenter::DefaultCenter()->AddObserver(fHandler, PF_MessageId::kFileOpProgress);
        PF_Message chosen(PF_FileOp_Test::kSourceChosen);
        chosen.Set("path", source.c_str());
        fHandler->SendMessage(&chosen);
    }

    bool RunUntilDeleted()
    {
        return DrainUntil([this] { return fDeleted; });
    }

    // Registration is looked up by address, so it can be asked after deletion too.
    bool StillRegistered() const
    {
        return PF_NotificationCenter::DefaultCenter()->IsObserving(fHandler, PF_MessageId::kFileOpProgress);
    }

    PF_AlertHook fPreviousAlert = nullptr;
    PF_FileOp_Test::ChooseFolderProc fPreviousChooser = nullptr;
    PF_ProgressWnd::PlatformMaker fPreviousMaker = nullptr;
    PF_FileOp_Test* fHandler = nullptr;
    bool fDeleted = false;
};

TEST_F(PF_FileOpCheckHandlerTest, CopiesIntoTheChosenFolderAndReportsSuccess)
{
    // 2500000 bytes is two chunks of 1048576 and a rest of 402848, so there are values between
    // empty and full.
    const std::string source = WriteFile("drawing.zavo", std::string(2500000, 'd'));
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    Start(source, At("out"));
    EXPECT_EQ(gChooserTitle, "Choose a destination folder");
    ASSERT_TRUE(RunUntilDeleted());

    EXPECT_EQ(gAlerts, std::vector<std::string>{"Operation successful!"});
    EXPECT_EQ(ReadFile(At("out/drawing.zavo")), std::string(2500000, 'd'));
    // The bar counts in percent: full once every byte is copied, before the end is told.
    ASSERT_GE(gValues.size(), 3u);
    EXPECT_FLOAT_EQ(gValues.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(gValues.begin(), gValues.end()));
    EXPECT_FLOAT_EQ(gValues[gValues.size() - 2], 100.0f);
    EXPECT_FLOAT_EQ(gValues.back(), 100.0f);
    EXPECT_EQ(gWindowCalls, (std::vector<std::string>{"made Copying Item... / Cancel", "show", "close", "destroyed"}));
    EXPECT_FALSE(StillRegistered());
}

TEST_F(PF_FileOpCheckHandlerTest, FailuresAreReportedWithTheirCode)
{
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    WriteFile("out/a.txt", "old");
    const std::string source = WriteFile("a.txt", "new");
    struct Case {
        const char* name;
        std::string source;
        const char* alert;
    };
    // An existing item is found once the operation runs and arrives in its last report, giving
    // "Operation failed". A missing source is refused by the start call itself, which posts
    // nothing, so the handler must report "Copy failed" and end on its own.
    const Case cases[] = {
        {"item exists", source, "Operation failed with error: -12"},
        {"missing source", At("gone.txt"), "Copy failed with error: -6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so the records and the flag are reset for each case.
        gAlerts.clear();
        gWindowCalls.clear();
        fDeleted = false;
        Start(c.source, At("out"));
        ASSERT_TRUE(RunUntilDeleted());
        EXPECT_EQ(gAlerts, std::vector<std::string>{c.alert});
        EXPECT_EQ(gWindowCalls.back(), "destroyed");
        EXPECT_FALSE(StillRegistered());
    }
    EXPECT_EQ(ReadFile(At("out/a.txt")), "old");
}

TEST_F(PF_FileOpCheckHandlerTest, CancelEndsQuietlyAndLaterCopiesDoNotReachTheHandler)
{
    ASSERT_EQ(mkdir(At("scene").c_str(), 0700), 0);
    WriteFile("scene/a.bin", std::string(3000000, 'a'));
    WriteFile("scene/b.bin", std::string(3000000, 'b'));
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    // The first value triggers Cancel, long before the 6000000 bytes of the folder are copied.
    gCancelOnFirstValue = true;
    Start(At("scene"), At("out"));
    ASSERT_TRUE(RunUntilDeleted());
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(gWindowCalls.back(), "destroyed");
    EXPECT_FALSE(StillRegistered());
    EXPECT_TRUE(std::filesystem::is_empty(At("out")));

    // Another copy's notifications go only to its own observers.
    PF_FileOpRecorder recorder;
    PF_FileOp operation;
    ASSERT_EQ(CopyOrMoveItemAsync(true, At("scene/a.bin").c_str(), At("out/a.bin").c_str(), &operation), 0);
    // The recorder sees this copy end while gAlerts stays empty, which shows that the cancelled
    // handler took no part in it.
    ASSERT_TRUE(DrainUntil([&recorder] { return recorder.SawCompletion(); }));
    EXPECT_EQ(recorder.fReports.back().fError, 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(PF_FileOpCheckHandlerTest, IgnoresNotificationsOfOtherOperations)
{
    const std::string source = WriteFile("a.txt", "a");
    ASSERT_EQ(mkdir(At("out").c_str(), 0700), 0);
    Start(source, At("out"));

    // The message claims a finished copy with an error, but names another record. A handler that
    // did not compare the record would raise an alert and delete itself here, in the middle of its
    // own copy.
    PF_FileOp other;
    PF_Message finished(PF_MessageId::kFileOpProgress);
    finished.SetPtr("PF_FileOp", &other);
    finished.Set("percentDone", 1.0f);
    finished.Set("complete", true);
    finished.Set("Error", -5);
    fHandler->SendMessage(&finished);
    EXPECT_FALSE(fDeleted);
    EXPECT_TRUE(gAlerts.empty());

    ASSERT_TRUE(RunUntilDeleted());
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Operation successful!"});
}

TEST_F(PF_FileOpCheckHandlerTest, DismissedOrMissingChooserEndsTheHandler)
{
    const std::string source = WriteFile("a.txt", "a");
    // No folder makes FakeChooser return false, and the handler is deleted before Start returns.
    Start(source, "");
    EXPECT_TRUE(fDeleted);
    EXPECT_FALSE(StillRegistered());

    fDeleted = false;
    // With no chooser installed, the folder passed to Start is never asked for; the outcome must
    // be the same as a dismissal.
    PF_FileOp_Test::SetChooseFolderProc(nullptr);
    Start(source, At(""));
    EXPECT_TRUE(fDeleted);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_TRUE(gWindowCalls.empty());
}

TEST_F(PF_FileOpCheckHandlerTest, MessagesWithoutAPathAreIgnored)
{
    // Made without Start, so it is not registered and has no copy running. The cancel message
    // therefore also arrives with nothing to cancel.
    fHandler = new Probe(fDeleted);
    for (int code : {PF_FileOp_Test::kSourceChosen, PF_FileOp_Test::kDestinationChosen, PF_FileOp_Test::kCancelPressed}) {
        PF_Message message(code);
        fHandler->SendMessage(&message);
    }
    EXPECT_FALSE(fDeleted);
    EXPECT_TRUE(gWindowCalls.empty());
    // None of the messages ended the handler, so the test still owns it.
    delete fHandler;
}

TEST_F(PF_FileOpCheckHandlerTest, CopyOntoItsOwnFolderCompletesAtOnce)
{
    const std::string source = WriteFile("a.txt", "a");
    // The destination works out to the source itself, and such a copy completes inside the start
    // call. The whole life of the handler then fits into Start, without draining the queue.
    Start(source, fFolder);
    EXPECT_TRUE(fDeleted);  // reported and deleted while the chooser answered
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Operation successful!"});
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(gWindowCalls.back(), "destroyed");
}

} // namespace
