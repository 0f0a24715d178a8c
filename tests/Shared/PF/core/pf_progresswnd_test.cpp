#include "pf_progresswnd.h"

#include "pf_handler.h"
#include "pf_message.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the toolkit side of the windows was asked to do, across all windows.
std::vector<std::string> gCalls;

class RecordingPlatformWindow : public PFi_ProgressWindow {
public:
    // Recorded so that the tests can see when the toolkit window is freed, not only when it is
    // closed.
    ~RecordingPlatformWindow() override { gCalls.push_back("destroyed"); }
    void Show() override { gCalls.push_back("show"); }
    void Close() override { gCalls.push_back("close"); }
    void StoreWindowLocation() override { gCalls.push_back("store location"); }
    void StoreWindowShape() override { gCalls.push_back("store shape"); }
    void SetValue(float value) override { gCalls.push_back("value " + std::to_string(static_cast<int>(value * 100))); }
};

PFi_ProgressWindow* MakeRecordingWindow(PF_ProgressWnd&)
{
    return new RecordingPlatformWindow();
}

// Keeps the code and not the message pointer, so it does not depend on how long the message lives.
class CodeCatcher : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

class PF_ProgressWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        // The maker is shared by all windows, so the earlier one is kept and put back in TearDown.
        fPrevious = PF_ProgressWnd::SetPlatformMaker(MakeRecordingWindow);
    }
    void TearDown() override { PF_ProgressWnd::SetPlatformMaker(fPrevious); }

    PF_ProgressWnd::PlatformMaker fPrevious = nullptr;
    CodeCatcher fHandler;
};

TEST_F(PF_ProgressWndTest, ValueAndCancelReachTheirTargets)
{
    auto* window = new PF_ProgressWnd("Copying Item...", nullptr, true, 100004, "Cancel", &fHandler);
    EXPECT_STREQ(window->fTitle, "Copying Item...");
    EXPECT_TRUE(window->IsSubClassOf("PF_Object"));
    window->Show();
    window->SetValue(0.25f);
    EXPECT_FLOAT_EQ(window->Value(), 0.25f);
    window->CancelPressed();
    EXPECT_EQ(fHandler.fCodes, std::vector<int>{100004});
    window->Close();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"show", "value 25", "store location", "store shape", "close", "destroyed"}));
}

TEST_F(PF_ProgressWndTest, CloseWaitsForTheLastUser)
{
    auto* window = new PF_ProgressWnd("Busy", nullptr, true, 1, "Cancel", &fHandler);
    window->Use();
    window->Use();
    // With two users left, Close saves location and shape at once but puts off the rest. The
    // second Release completes it, and the pointer is dead afterwards.
    window->Close();
    EXPECT_TRUE(window->fClosePending);
    EXPECT_FALSE(window->fClosed);
    window->Release();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"store location", "store shape"}));
    window->Release();  // closes and deletes the window
    EXPECT_EQ(gCalls, (std::vector<std::string>{"store location", "store shape", "close", "destroyed"}));
}

TEST_F(PF_ProgressWndTest, WithoutAToolkitTheWindowOnlyKeepsItsValue)
{
    PF_ProgressWnd::SetPlatformMaker(nullptr);
    auto* window = new PF_ProgressWnd("Busy", nullptr, true, 1, "Cancel", &fHandler);
    window->Show();
    window->SetValue(100);
    // The value is kept as given: 100 is not limited to 1.
    EXPECT_FLOAT_EQ(window->Value(), 100.0f);
    window->Close();
    EXPECT_TRUE(gCalls.empty());
}

} // namespace
