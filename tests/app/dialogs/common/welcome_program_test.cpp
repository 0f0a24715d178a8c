// The real program on an X server: at the first start the welcome window
// shows over the main window; its manual button opens the manual (seen
// through ZAVO_DESKTOP_LOG) and "do not show again" closes it and is saved with the
// preferences.
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool HasDisplay()
{
    const char* display = getenv("DISPLAY");
    return display && *display;
}

// Polls `ready` for up to a minute.
bool WaitFor(const std::function<bool()>& ready)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

// The shown window of the welcome picture's size, or "" when there is none.
std::string WelcomeWindow()
{
    std::istringstream ids(Output("xdotool search --onlyvisible --name '^Zavo' 2>/dev/null"));
    for (std::string id; ids >> id;) {
        if (Output("xdotool getwindowgeometry " + id + " 2>/dev/null").find("Geometry: 320x560") != std::string::npos)
            return id;
    }
    return "";
}

class WelcomeProgram : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        for (const char* folder : {"home", "run", "resources/Support"})
            std::filesystem::create_directories(At(folder));
        std::filesystem::permissions(At("run"), std::filesystem::perms::owner_all);
        std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Text", At("resources/Text"));
        std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Images", At("resources/Images"),
                              std::filesystem::copy_options::recursive);
        // Stamped defaults and no content folder question; the welcome window
        // keeps its factory setting.
        WriteFile("resources/Support/Zavo0.default.settings",
                  "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"ZavoVersion\"\t\"20200101\"\n"
                  "\"StartupFile\"\t\"NoDocument\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    }

    pid_t Start()
    {
        const pid_t child = fork();
        if (child == 0) {
            setenv("HOME", At("home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
            setenv("XDG_DATA_HOME", At("data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", At("run").c_str(), 1);
            setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
            setenv("ZAVO_DESKTOP_LOG", At("desktop.log").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (!freopen(At("out.txt").c_str(), "w", stdout) || !freopen(At("err.txt").c_str(), "w", stderr))
                _exit(98);
            execl(ZAVO_PROGRAM, ZAVO_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }
    // Clicks a point of the welcome window until `done` holds, a few times at most.
    static bool ClickUntil(int x, int y, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::string window = WelcomeWindow();
            if (!window.empty())
                system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                        " click 1 >/dev/null 2>&1")
                           .c_str());
            for (int i = 0; i < 60; ++i) {
                if (done())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return done();
    }
};

// The editor's own window: shown, titled "Zavo" and not the welcome window.
std::string MainWindow()
{
    const std::string welcome = WelcomeWindow();
    std::istringstream ids(Output("xdotool search --onlyvisible --name '(^| - )Zavo$' 2>/dev/null"));
    for (std::string id; ids >> id;) {
        if (id != welcome)
            return id;
    }
    return "";
}

bool WindowManagerRuns()
{
    return system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
}

}  // namespace

// A user reaching for the File menu while the welcome window shows: the window
// manager raises the main window it is clicked in, yet the welcome window,
// which blocks that window, stays over it and still takes the click that
// dismisses it.
TEST_F(WelcomeProgram, TheWelcomeWindowStaysAboveTheMainWindowItBlocks)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0 || !WindowManagerRuns())
        GTEST_SKIP() << "needs an X display with a window manager and xdotool";
    const pid_t child = Start();
    EXPECT_TRUE(WaitFor([] { return !WelcomeWindow().empty() && !MainWindow().empty(); })) << ReadFile(At("err.txt"));
    system(("xdotool mousemove --window " + MainWindow() + " 20 10 click 1 >/dev/null 2>&1").c_str());
    const bool closed = ClickUntil(160, 150, [] { return WelcomeWindow().empty(); });
    EXPECT_TRUE(closed) << "the welcome window fell behind the main window";
    kill(child, closed ? SIGTERM : SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(At("err.txt"));
}

TEST_F(WelcomeProgram, TheFirstStartWelcomesAndDoNotShowAgainSticks)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    const pid_t child = Start();
    EXPECT_TRUE(WaitFor([] { return !WelcomeWindow().empty(); })) << ReadFile(At("err.txt"));
    EXPECT_TRUE(ClickUntil(100, 220, [this] { return !ReadFile(At("desktop.log")).empty(); }));
    EXPECT_EQ(ReadFile(At("desktop.log")), "file " + At("resources/manual/index.html") + "\n");
    const bool closed = ClickUntil(100, 520, [] { return WelcomeWindow().empty(); });
    EXPECT_TRUE(closed);
    // A modal window refuses the quit: a window left open is not waited for.
    kill(child, closed ? SIGTERM : SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(At("err.txt"));
    const std::string prefs = ReadFile(At("config/Hollin Works/Zavo/0/Zavo0.user.settings"));
    EXPECT_NE(prefs.find("\"WelcomeScreen\"\t\"FALSE\""), std::string::npos) << prefs;
}
