#include "pf_launchapp.h"

#include "pf_argumentlist.h"
#include "pf_scratchfolder.h"

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool WaitForFile(const std::string& path)
{
    // Bounded so that a launch that never happens fails the test instead of hanging it.
    for (int i = 0; i < 500; ++i) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::thread RefuseThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

} // namespace

class PF_LaunchAppTest : public PF_ScratchFolderTest {};

TEST_F(PF_LaunchAppTest, ArgumentsReachTheProgramVerbatimWithoutAShell)
{
    const std::string odd = At("a b; echo $(x) 'q' | > * \\");
    PF_ArgumentList arguments;
    arguments.Add(odd.c_str());
    arguments.Add(At("second").c_str());
    PF_LaunchApp("/usr/bin/touch", arguments);
    EXPECT_TRUE(WaitForFile(At("second")));
    EXPECT_TRUE(WaitForFile(odd));
    EXPECT_EQ(arguments.Count(), 2) << "the list is left as it was";
}

TEST_F(PF_LaunchAppTest, AMissingProgramIsOnlyLogged)
{
    WriteFile("plain", "not a program");
    ASSERT_EQ(mkdir(At("folder").c_str(), 0700), 0);
    PF_ArgumentList none;
    PF_LaunchApp(nullptr, none);
    for (const std::string& path : {At("plain"), At("folder"), At("missing")}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        PF_LaunchApp(path.c_str(), none);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exporter app not found: " + path + "\n");
    }
}

// Without a thread to wait for it the program still runs, and the launch says so.
TEST_F(PF_LaunchAppTest, WithoutAThreadToWaitForItTheProgramStillRuns)
{
    PF_ArgumentList arguments;
    arguments.Add(At("made").c_str());
    PF_SetLaunchReaperStarter(RefuseThread);
    testing::internal::CaptureStderr();
    PF_LaunchApp("/usr/bin/touch", arguments);
    const std::string logged = testing::internal::GetCapturedStderr();
    PF_SetLaunchReaperStarter(nullptr);
    EXPECT_EQ(logged, "No thread to wait for the app: /usr/bin/touch\n");
    EXPECT_TRUE(WaitForFile(At("made")));
}
