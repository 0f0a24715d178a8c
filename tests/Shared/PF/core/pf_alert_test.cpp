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

int RecordAlert(const PF_AlertInfo& info)
{
    gShown = info;
    ++gShownCount;
    return 2;
}

} // namespace

TEST(PF_Alert, TextsAndButtonsReachTheHook)
{
    PF_AlertHook previous = PF_SetAlertHook(RecordAlert);
    gShownCount = 0;
    EXPECT_EQ(PF_DoAlert(nullptr, 1, "message", nullptr, "detail", "OK", "Cancel", nullptr), 2);
    EXPECT_EQ(gShown.fKind, 1);
    EXPECT_EQ(gShown.fMessage, "message");
    EXPECT_EQ(gShown.fExplanation, "");
    EXPECT_EQ(gShown.fDetail, "detail");
    EXPECT_EQ(gShown.fButton2, "Cancel");
    EXPECT_EQ(gShown.fButtonCount, 2);
    PF_DoAlert(nullptr, 0, "m", "e", nullptr, "a", nullptr, nullptr);
    EXPECT_EQ(gShown.fButtonCount, 1);
    PF_DoAlert(nullptr, 0, "m", "e", nullptr, "a", "b", "c");
    EXPECT_EQ(gShown.fButtonCount, 3);
    EXPECT_EQ(PF_SetAlertHook(previous), RecordAlert);
}

TEST(PF_Alert, WorkerThreadsHandTheirAlertToTheMainThread)
{
    PF_AlertHook previous = PF_SetAlertHook([](const PF_AlertInfo& info) {
        gShown = info;
        return PF_MainThreadHandoff::IsMainThread() ? 1 : -2;
    });
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    std::atomic<bool> done {false};
    int result = 0;
    std::thread worker([&] {
        result = PF_DoAlert(nullptr, 1, "from a worker", nullptr, nullptr, "OK", nullptr, nullptr);
        done = true;
    });
    while (!done)
        queue.WaitAndDrain(10);
    worker.join();
    PF_MainThreadHandoff::Install(nullptr);
    PF_SetAlertHook(previous);
    EXPECT_EQ(result, 1);  // the hook ran on the main thread
    EXPECT_EQ(gShown.fMessage, "from a worker");
}

TEST(PF_Alert, WithoutAMainLoopWorkerThreadsShowNothing)
{
    PF_AlertHook previous = PF_SetAlertHook(RecordAlert);
    gShownCount = 0;
    int result = 0;
    std::thread worker([&] { result = PF_DoAlert(nullptr, 1, "from a worker", nullptr, nullptr, "OK", nullptr, nullptr); });
    worker.join();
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
        return std::strncmp(keyAndDefault, "/Strings/OK=", 12) == 0 ? "Gut" : nullptr;
    });
    EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "Gut");
    EXPECT_STREQ(PF_AlertString("/Strings/Other=Other"), "Other");  // a lookup without the key
    PF_SetAlertStringLookup(nullptr);
    EXPECT_STREQ(PF_AlertString("/Strings/OK=OK"), "OK");
}
