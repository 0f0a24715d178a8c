// The real zavo program as the editor, in a fresh home: it starts, opens its
// main window, and ends through the one quit path when the desktop asks it to
// (SIGTERM), writing its preferences. Without a display it runs offscreen;
// under a display (the Xvfb run of this suite) its window titled "Zavo" is
// looked for on the screen.
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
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

bool WindowTitledZavoShown()
{
    return system("xdotool search --onlyvisible --name '(^| - )Zavo$' >/dev/null 2>&1") == 0;
}

class ZavoEditorProgram : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        for (const char* folder : {"home", "run", "resources/Support"})
            std::filesystem::create_directories(At(folder));
        std::filesystem::permissions(At("run"), std::filesystem::perms::owner_all);
        std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Text", At("resources/Text"));
        // Stamped defaults, so that the first run keeps them, and no question
        // about a content folder, which would wait for a person.
        Write(At("resources/Support/Zavo0.default.settings"),
              "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
              "\"PF_Message_end\"\t\"TRUE\"\n");
    }

    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Starts the editor, waits until it listens for documents (its quit path
    // is in place by then) and, under a display, until its window shows; then
    // asks it to quit `requests` times. The exit status.
    int RunAndQuit(int requests, const std::function<void()>& whileRunning = nullptr)
    {
        const pid_t child = fork();
        if (child == 0) {
            setenv("HOME", At("home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
            setenv("XDG_DATA_HOME", At("data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", At("run").c_str(), 1);
            setenv("ZAVO_RESOURCES", At("resources").c_str(), 1);
            if (HasDisplay()) {
                setenv("QT_QPA_PLATFORM", "xcb", 1);
            } else {
                unsetenv("WAYLAND_DISPLAY");
                unsetenv("QT_QPA_PLATFORM");
            }
            if (!freopen(At("out.txt").c_str(), "w", stdout) || !freopen(At("err.txt").c_str(), "w", stderr))
                _exit(98);
            execl(ZAVO_PROGRAM, ZAVO_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        const bool listening = WaitFor([&] { return std::filesystem::exists(At("run/zavo.documents")); });
        const bool shown = !HasDisplay() || WaitFor(WindowTitledZavoShown);
        EXPECT_TRUE(listening);
        EXPECT_TRUE(shown);
        if (whileRunning && listening && shown)
            whileRunning();
        for (int i = 0; i < requests; ++i)
            kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    std::string UserFile() { return At("config/Hollin Works/Zavo/0/Zavo0.user.settings"); }
    std::string AppFile() { return At("data/Hollin Works/Zavo/0/Zavo0.app.settings"); }
};

}  // namespace

TEST_F(ZavoEditorProgram, StartsWithItsWindowAndQuitsOnceWritingBothPreferenceFiles)
{
    ASSERT_EQ(RunAndQuit(2), 0) << Read(At("err.txt"));
    const std::string first = Read(UserFile());
    EXPECT_NE(first.find("\"FromDefaults\"\t\"yes\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"WindowBackground\"\t\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"prefs_path\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(AppFile()));
    EXPECT_TRUE(std::filesystem::exists(At("data/thumbnailers/zavo.thumbnailer")));
    EXPECT_TRUE(std::filesystem::exists(At("data/mime/packages/zavo-mime.xml")));

    // The user's own file is read from now on, not the defaults.
    std::string edited = first;
    edited.replace(edited.find("\"FromDefaults\"\t\"yes\""), 20, "\"Marker\"\t\"kept\"");
    Write(UserFile(), edited);
    ASSERT_EQ(RunAndQuit(1), 0) << Read(At("err.txt"));
    const std::string second = Read(UserFile());
    EXPECT_NE(second.find("\"Marker\"\t\"kept\""), std::string::npos);
    EXPECT_EQ(second.find("FromDefaults"), std::string::npos);
    EXPECT_NE(Read(At("out.txt")).find("FreeImage: "), std::string::npos);
}

// Real keys on the real window: each Ctrl+N makes a document and titles the
// window after it; each Ctrl+W closes the current one and the one before it
// comes back; with none left the title is the application's name alone, and
// the next document is the first untitled one again.
TEST_F(ZavoEditorProgram, CtrlNTitlesTheWindowAfterEachNewDocument)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    std::vector<std::string> titles;
    const auto title = [] { return Output("xdotool search --onlyvisible --name 'Zavo$' getwindowname 2>/dev/null"); };
    const auto press = [&](const char* keys, const std::string& expected) {
        system(("xdotool search --onlyvisible --name 'Zavo$' windowfocus --sync key --clearmodifiers " +
                std::string(keys) + " >/dev/null 2>&1")
                   .c_str());
        WaitFor([&] { return title() == expected; });
        titles.push_back(title());
    };
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             titles.push_back(title());
                             press("ctrl+n", "Untitled.zavo - Zavo");
                             press("ctrl+n", "Untitled 2.zavo - Zavo");
                             press("ctrl+n", "Untitled 3.zavo - Zavo");
                             press("ctrl+w", "Untitled 2.zavo - Zavo");
                             press("ctrl+w", "Untitled.zavo - Zavo");
                             press("ctrl+w", "Zavo");
                             press("ctrl+n", "Untitled.zavo - Zavo");
                         }),
              0)
        << Read(At("err.txt"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Zavo", "Untitled.zavo - Zavo", "Untitled 2.zavo - Zavo",
                                                "Untitled 3.zavo - Zavo", "Untitled 2.zavo - Zavo",
                                                "Untitled.zavo - Zavo", "Zavo", "Untitled.zavo - Zavo"}));
}

// The document's round trip on the real window: Ctrl+S asks for a name in the
// save panel, Return writes the file and titles the window after it; Ctrl+W
// closes it; Ctrl+O opens it again from the open panel. Nothing is lost and
// the file enters the recent files.
TEST_F(ZavoEditorProgram, SavedDocumentClosesAndOpensAgainByKeys)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/walk.zavo");
    const auto title = [] { return Output("xdotool search --onlyvisible --name 'Zavo$' getwindowname 2>/dev/null"); };
    const auto panelShown = [](const char* name) {
        return system(("xdotool search --onlyvisible --name '^" + std::string(name) + "$' >/dev/null 2>&1").c_str()) ==
               0;
    };
    const auto press = [](const char* keys) {
        system(("xdotool search --onlyvisible --name 'Zavo$' windowfocus --sync key --clearmodifiers " +
                std::string(keys) + " >/dev/null 2>&1")
                   .c_str());
    };
    // Types the path into the panel's name field and confirms it.
    const auto answerPanel = [&](const char* name) {
        if (!WaitFor([&] { return panelShown(name); }))
            return false;
        system(("xdotool search --onlyvisible --name '^" + std::string(name) +
                "$' windowfocus --sync type --delay 10 '" + document + "' >/dev/null 2>&1")
                   .c_str());
        system("xdotool key --clearmodifiers Return >/dev/null 2>&1");
        return WaitFor([&] { return !panelShown(name); });
    };
    std::vector<std::string> titles;
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             press("ctrl+n");
                             WaitFor([&] { return title() == "Untitled.zavo - Zavo"; });
                             press("ctrl+s");
                             EXPECT_TRUE(answerPanel("Save As"));
                             WaitFor([&] { return title() == "walk.zavo - Zavo"; });
                             titles.push_back(title());
                             press("ctrl+w");
                             WaitFor([&] { return title() == "Zavo"; });
                             titles.push_back(title());
                             press("ctrl+o");
                             EXPECT_TRUE(answerPanel("Open"));
                             WaitFor([&] { return title() == "walk.zavo - Zavo"; });
                             titles.push_back(title());
                         }),
              0)
        << Read(At("err.txt"));
    EXPECT_EQ(titles, (std::vector<std::string>{"walk.zavo - Zavo", "Zavo", "walk.zavo - Zavo"}));
    EXPECT_GT(std::filesystem::file_size(document), 0u);
    EXPECT_NE(Read(UserFile()).find("\"RecentFile1\"\t\"" + document + "\""), std::string::npos) << Read(UserFile());
}
