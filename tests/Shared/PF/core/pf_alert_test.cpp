/*
 * Checks how alerts travel from PF_DoAlert or PF_PostAlert to a replaceable hook, and how their
 * texts are looked up. RecordAlert serves as the hook and keeps the last alert in gShown and the
 * number of calls in gShownCount. Hook, main thread queue and text lookup are global settings, so
 * a test that changes one puts it back before it ends.
 */
#include "pf_alert.h"

#include "pf_mainthreadhandoff.h"
#include "pf_mainthreadqueue.h"

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace {

PF_AlertInfo gShown;
int gShownCount = 0;

int RecordAlert(PF_AlertInfo& info)
{
    gShown = info;
    ++gShownCount;
    // A fixed answer of 2 lets the tests tell the hook's reply from the -1 of a refusal.
    return 2;
}

} // namespace

TEST(PF_Alert, TextsAndButtonsReachTheHook)
{
    PF_AlertHook previous = PF_SetAlertHook(RecordAlert);
    gShownCount = 0;
    // The null explanation arrives as an empty text, and the null third button leaves the count at
    // 2. Cancel is the last button, so its index is 2 - 1 = 1.
    EXPECT_EQ(PF_DoAlert(nullptr, 1, "message", nullptr, "detail", "OK", "Cancel", nullptr), 2);
    EXPECT_EQ(gShown.fKind, 1);
    EXPECT_EQ(gShown.fMessage, "message");
    EXPECT_EQ(gShown.fExplanation, "");
    EXPECT_EQ(gShown.fDetail, "detail");
    EXPECT_EQ(gShown.fButton2, "Cancel");
    EXPECT_EQ(gShown.fButtonCount, 2);
    EXPECT_EQ(gShown.fCancelButton, 1);
    PF_DoAlert(nullptr, 0, "m", "e", nullptr, "a", nullptr, nullptr);
    EXPECT_EQ(gShown.fButtonCount, 1);
    PF_DoAlert(nullptr, 0, "m", "e", nullptr, "a", "b", "c");
    EXPECT_EQ(gShown.fButtonCount, 3);
    EXPECT_EQ(gShown.fCancelButton, 2) << "Escape presses the third of three";
    EXPECT_EQ(PF_SetAlertHook(previous), RecordAlert);
}

// A worker never waits on the user: asked on it, an alert shows nothing and
// answers -1; a posted alert is shown later by the main loop, on the main thread.
TEST(PF_Alert, WorkerThreadsAreRefusedAndPostTheirAlertInstead)
{
    // Static, so that the hook can reach it without a capture; a lambda that captures would not
    // convert to a function pointer.
    static std::atomic<bool> shownOnMainThread {false};
    PF_AlertHook previous = PF_SetAlertHook([](PF_AlertInfo& info) {
        gShown = info;
        ++gShownCount;
        shownOnMainThread = PF_MainThreadHandoff::IsMainThread();
        return 0;
    });
    gShownCount = 0;
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    int asked = 0;
    bool posted = false;
    std::thread worker([&] {
        asked = PF_DoAlert(nullptr, 1, "asked by a worker", nullptr, nullptr, "OK", nullptr, nullptr);
        PF_AlertInfo info;
        info.fMessage = "posted by a worker";
        posted = PF_PostAlert(info);
    });
    // Joining first makes the worker's writes to asked and posted visible to the checks below.
    worker.join();
    EXPECT_EQ(asked, -1);
    EXPECT_TRUE(posted);
    EXPECT_EQ(gShownCount, 0);
    // The worker's info is gone by now, so the queued alert must carry its own copy of the text.
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_EQ(gShownCount, 1);
    EXPECT_TRUE(shownOnMainThread);
    EXPECT_EQ(gShown.fMessage, "posted by a worker");
    queue.Close();
    std::thread([&] { posted = PF_PostAlert(gShown); }).join();
    EXPECT_FALSE(posted);  // a closed main loop takes nothing
    // The queue is a local variable, so it has to be uninstalled before the test returns.
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_FALSE(PF_PostAlert(gShown));
    PF_SetAlertHook(previous);
}

TEST(PF_Alert, WithoutAMainLoopWorkerThreadsShowNothing)
{
    PF_AlertHook previous = PF_SetAlertHook(RecordAlert);
    gShownCount = 0;
    int result = 0;
    std::thread worker([&] { result = PF_DoAlert(nullptr, 1, "from a worker", nullptr, nullptr, "OK", nullptr, nullptr); });
    worker.join();
    // RecordAlert would have answered 2, so -1 shows that the hook was passed over.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(gShownCount, 0);
    PF_SetAlertHook(previous);
}

TEST(PF_Alert, TheDefaultWritesToStandardErrorAndAnswersTheDefaultButton)
{
    PF_AlertHook previous = PF_SetAlertHook(nullptr);
    PF_AlertInfo info;
    info.fMessage = "Error saving file!";
    info.fDefaultButton = 0;
    // Capturing has to start before the alert is raised. Only the message is filled in, so a
    // single line is expected.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PF_DoAlert(nullptr, info), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error saving file!\n");
    PF_SetAlertHook(previous);
}

TEST(PF_Alert, TextsComeFromTheInstalledLookupOrTheirDefault)
{
    EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "OK");
    EXPECT_STREQ(PF_AlertString("/Strings/Odd=a=b"), "a=b");  // only the first "=" separates
    EXPECT_STREQ(PF_AlertString("/Strings/NoDefault"), "");
    PF_SetAlertStringLookup([](const char* keyAndDefault) {
        // The lookup gets key and default as one string. Comparing 12 characters takes in the "=",
        // so a longer key that merely starts with OK does not match.
        return std::strncmp(keyAndDefault, "/Strings/OK=", 12) == 0 ? "Gut" : nullptr;
    });
    EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "Gut");
    EXPECT_STREQ(PF_AlertString("/Strings/Other=Other"), "Other");  // a lookup without the key
    PF_SetAlertStringLookup(nullptr);
    EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "OK");
}
