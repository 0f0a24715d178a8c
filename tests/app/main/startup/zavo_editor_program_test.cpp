// The real zavo program as the editor, in a fresh home: it starts, opens its
// main window, and ends through the one quit path when the desktop asks it to
// (SIGTERM), writing its preferences. Without a display it runs offscreen, as asked;
// under a display (the Xvfb run of this suite) its window titled "Zavo" is
// looked for on the screen, where it shows once the start-up splash has closed
// by itself, as for a user who waits.
#include "pf_scratchfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool HasDisplay()
{
    const char* display = getenv("DISPLAY");
    return display && *display;
}

// Polls `ready` until it holds or `limit` has passed.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::minutes(1))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

// How long one step waits for the evidence of its one key press: generous,
// for a loaded machine stretches every reaction, yet bounded, so that a lost
// key fails the test instead of hanging it.
constexpr std::chrono::minutes kStepWait(1);

// Runs an xdotool command line, bounded in time: a `--sync` waits for the
// server's answer, which a vanished window never gives. True when it succeeded.
bool Xdotool(const std::string& arguments)
{
    return system(("timeout 30 xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool WindowTitledZavoShown()
{
    return system("xdotool search --onlyvisible --name '(^| - )Zavo$' >/dev/null 2>&1") == 0;
}

// Gives a keysym a key of its own on the display while it lives, as a keyboard
// that prints it has. xdotool would otherwise lend it a spare key for the
// moment of the press only, and a program slow to read the press (a sanitized
// one) looks the key up after the loan has ended and sees no letter at all.
class KeyOfItsOwn {
public:
    explicit KeyOfItsOwn(const std::string& keysyms) : fKeycode(SpareKeycode())
    {
        if (fKeycode > 0)
            Xmodmap("keycode " + std::to_string(fKeycode) + " = " + keysyms);
    }
    ~KeyOfItsOwn()
    {
        if (fKeycode > 0)
            Xmodmap("keycode " + std::to_string(fKeycode) + " =");
    }
    KeyOfItsOwn(const KeyOfItsOwn&) = delete;
    KeyOfItsOwn& operator=(const KeyOfItsOwn&) = delete;

private:
    // The first key the keyboard map leaves without a keysym, or 0.
    static int SpareKeycode()
    {
        FILE* map = popen("timeout 30 xmodmap -pke 2>/dev/null", "r");
        if (!map)
            return 0;
        int spare = 0;
        char line[512];
        while (spare == 0 && std::fgets(line, sizeof line, map)) {
            int keycode = 0, consumed = 0;
            if (std::sscanf(line, "keycode %d =%n", &keycode, &consumed) == 1 && consumed > 0 &&
                std::string(line + consumed).find_first_not_of(" \t\n") == std::string::npos)
                spare = keycode;
        }
        pclose(map);
        return spare;
    }
    static void Xmodmap(const std::string& expression)
    {
        (void)system(("timeout 30 xmodmap -e '" + expression + "' >/dev/null 2>&1").c_str());
    }

    int fKeycode;
};

class ZavoEditorProgram : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        for (const char* folder : {"home", "run", "resources/Support"})
            std::filesystem::create_directories(At(folder));
        std::filesystem::permissions(At("run"), std::filesystem::perms::owner_all);
        // The shipped texts and pictures: a missing picture would raise an
        // alert that waits for a person.
        std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Text", At("resources/Text"));
        std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Images", At("resources/Images"),
                              std::filesystem::copy_options::recursive);
        // Stamped defaults, so that the first run keeps them, and neither a
        // question about a content folder nor the welcome window, which would
        // wait for a person.
        Write(At("resources/Support/Zavo0.default.settings"),
              "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
              "\"WelcomeScreen\"\t\"FALSE\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    }

    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Starts the program with the arguments in the fresh home, under the
    // display when there is one; its output goes to out.txt and err.txt.
    pid_t Launch(const std::vector<std::string>& arguments = {})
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
                setenv("QT_QPA_PLATFORM", "offscreen", 1);  // asked for: the editor refuses to run unseen
            }
            if (!freopen(At("out.txt").c_str(), "a", stdout) || !freopen(At("err.txt").c_str(), "a", stderr))
                _exit(98);
            std::vector<char*> argv{const_cast<char*>(ZAVO_PROGRAM)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(ZAVO_PROGRAM, argv.data());
            _exit(127);
        }
        return child;
    }

    // The exit status once the program has ended by itself, -1 when it did not
    // end within the limit (it is killed then) or did not exit.
    static int Await(pid_t child, std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        int status = 0;
        if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, limit)) {
            kill(child, SIGKILL);  // a program that does not end fails the test instead of hanging it
            waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the editor, waits until it listens for documents (its quit path
    // is in place by then) and, under a display, until its window shows; then
    // asks it to quit `requests` times. The documents are its arguments. The
    // exit status.
    int RunAndQuit(int requests, const std::function<void()>& whileRunning = nullptr,
                   const std::vector<std::string>& documents = {})
    {
        std::filesystem::remove(At("out.txt"));
        std::filesystem::remove(At("err.txt"));
        const pid_t child = Launch(documents);
        const bool listening = WaitFor([&] { return std::filesystem::exists(At("run/zavo.documents")); });
        const bool shown = !HasDisplay() || WaitFor(WindowTitledZavoShown);
        EXPECT_TRUE(listening);
        EXPECT_TRUE(shown);
        if (whileRunning && listening && shown)
            whileRunning();
        for (int i = 0; i < requests; ++i)
            kill(child, SIGTERM);
        return Await(child);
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

    // --- Real input on the editor's window ---

    // Defaults for a user at work: no start-up document, no welcome window.
    // The library panel opens floating at the first start, as a new user sees it.
    void WriteWorkingDefaults()
    {
        Write(At("resources/Support/Zavo0.default.settings"),
              "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
              "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    }
    static std::string Title()
    {
        return Output("xdotool search --onlyvisible --name '(^| - )Zavo$' getwindowname 2>/dev/null");
    }
    // The editor's window, or nothing while it is not on the screen.
    static std::string MainWindow() { return MainWindowInfo().first; }
    // The editor's window and what xwininfo tells of it. Qt names its untitled
    // windows (menus, tool tips) after the program too, and they come and go at
    // any moment: of the windows so named, the largest that still answers.
    static std::pair<std::string, std::string> MainWindowInfo()
    {
        std::istringstream windows(
            Output("timeout 30 xdotool search --onlyvisible --name '(^| - )Zavo$' 2>/dev/null"));
        std::pair<std::string, std::string> largest;
        long largestArea = 0;
        for (std::string window; std::getline(windows, window);) {
            std::string info = Output("xwininfo -id " + window + " 2>/dev/null");
            const long area = static_cast<long>(Figure(info, "Width:")) * Figure(info, "Height:");
            if (area > largestArea) {
                largestArea = area;
                largest = {window, std::move(info)};
            }
        }
        return largest;
    }
    // The number after `key` in xwininfo's answer, 0 where it says none.
    static int Figure(const std::string& info, const std::string& key)
    {
        std::istringstream lines(info);
        for (std::string line; std::getline(lines, line);)
            if (const auto at = line.find(key); at != std::string::npos)
                return std::stoi(line.substr(at + key.size()));
        return 0;
    }
    // Gives the editor's window the keyboard focus, waits until the server has
    // moved it there, then presses the keys; false when the window was not
    // found. A loaded machine may not show the window at the first look.
    static bool Press(const std::string& keys)
    {
        std::string window;
        return WaitFor([&] { return !(window = MainWindow()).empty(); }, kStepWait) &&
               Xdotool("windowfocus --sync " + window + " key --clearmodifiers " + keys);
    }
    // Presses the keys once and waits until `done`, the evidence that the
    // editor took them, holds: a key is pressed once, as a person presses it.
    static bool PressUntil(const std::string& keys, const std::function<bool()>& done)
    {
        return Press(keys) && WaitFor(done, kStepWait);
    }
    static bool PanelShown(const std::string& name)
    {
        return Xdotool("search --onlyvisible --name '^" + name + "$'");
    }
    // Gives the panel the keyboard, types `typing` over its focused field, if
    // any, presses Return once and waits until the panel has gone. Return goes
    // to whatever has the keyboard then, as a person's does: the name field's
    // completion list may hold it, and moving the focus away from the list
    // under it would lose the press.
    static bool ConfirmPanel(const std::string& name, const std::string& typing = "")
    {
        const std::string panel = "search --onlyvisible --name '^" + name + "$' windowfocus --sync";
        if (!Xdotool(typing.empty() ? panel : panel + " key --clearmodifiers ctrl+a type --delay 10 '" + typing + "'"))
            return false;
        return Xdotool("key --clearmodifiers Return") && WaitFor([&] { return !PanelShown(name); }, kStepWait);
    }
    // Presses the keys until the panel shows, then types `path` into it and
    // confirms it.
    static bool AnswerPanel(const std::string& keys, const std::string& name, const std::string& path)
    {
        return PressUntil(keys, [&] { return PanelShown(name); }) && ConfirmPanel(name, path);
    }
    // The library panel opens floating in its own window at the first start;
    // the user closes it from the Window menu (Ctrl+Shift+L) to see the canvas.
    static bool CloseLibraryWindow()
    {
        if (!WaitFor([] { return PanelShown(kLibraryTitle); }))
            return false;
        return PressUntil("ctrl+shift+l", [] { return !PanelShown(kLibraryTitle); });
    }
    static constexpr const char* kLibraryTitle = "Library";
    // The middle of the canvas on the screen, which lies right of the tools
    // palette, between the top bar and the play bar above the timeline; false
    // while the window is too small to draw in.
    static bool CanvasMiddle(int& cx, int& cy)
    {
        const int x = WindowGeometry("Absolute upper-left X:"), y = WindowGeometry("Absolute upper-left Y:");
        const int width = WindowGeometry("Width:"), height = WindowGeometry("Height:");
        cx = x + (110 + width) / 2;
        cy = y + (50 + height - 260) / 2;
        return width > 600 && height > 500;
    }
    // A press, a drag through `path` and a release of the first button.
    static void Stroke(const std::vector<std::pair<int, int>>& path)
    {
        const auto at = [](int x, int y) {
            system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1").c_str());
        };
        at(path.front().first, path.front().second);
        system("xdotool mousedown 1 >/dev/null 2>&1");
        for (const auto& [x, y] : path) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            at(x, y);
        }
        system("xdotool mouseup 1 >/dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    static void Click(int x, int y)
    {
        system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 >/dev/null 2>&1").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // A press, a drag in small steps and a release of the first button.
    static void Drag(int fromX, int fromY, int toX, int toY)
    {
        const auto at = [](int x, int y) {
            system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1").c_str());
        };
        at(fromX, fromY);
        system("xdotool mousedown 1 >/dev/null 2>&1");
        constexpr int kSteps = 6;
        for (int i = 1; i <= kSteps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            at(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
        }
        system("xdotool mouseup 1 >/dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // --- What the screen shows ---

    // A digest of the canvas's pixels as the screen shows them, from the
    // tools palette to the panels on the right, below the tool's bar, which
    // changes with the tool alone.
    static std::string CanvasPixels(int cx, int cy)
    {
        const int top = std::max(cy - 330, WindowTop() + kCanvasTopOffset);
        return Output("/usr/bin/import -window root -crop 900x" + std::to_string(cy + 330 - top) + "+" +
                      std::to_string(cx - 580) + "+" + std::to_string(top) + " rgb:- 2>/dev/null | md5sum");
    }
    // Takes the tool of `keys`, does `gesture` and waits until the canvas
    // shows something else than before: a view that only changes on the screen.
    static void ViewChangesWith(const std::string& keys, int cx, int cy, const std::function<void()>& gesture)
    {
        const std::string before = CanvasPixels(cx, cy);
        ASSERT_TRUE(Press(keys));
        gesture();
        EXPECT_TRUE(WaitFor([&] { return CanvasPixels(cx, cy) != before; }, kStepWait)) << keys;
    }
    // The canvas's pixels once two looks a moment apart agree.
    static std::string SettledCanvas(int cx, int cy)
    {
        std::string last = CanvasPixels(cx, cy), now;
        WaitFor([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            now = CanvasPixels(cx, cy);
            return std::exchange(last, now) == now;
        });
        return now;
    }
    // Whether the canvas shows something new within a few looks: a preview
    // that runs changes it at every frame.
    static bool CanvasMoves(int cx, int cy)
    {
        const std::string first = CanvasPixels(cx, cy);
        return WaitFor([&] { return CanvasPixels(cx, cy) != first; }, std::chrono::seconds(3));
    }
    // The tool's bar: the row of its buttons on the screen and where they
    // begin, right of the tool's icon; searched in steps narrower than a button.
    static int BarRow() { return WindowTop() + kBarRowOffset; }
    static int BarButtonsLeft() { return WindowLeft() + kBarButtonsOffset; }
    static int WindowTop() { return WindowGeometry("Absolute upper-left Y:"); }
    static int WindowLeft() { return WindowGeometry("Absolute upper-left X:"); }
    // One figure of the window's inner area on the screen, as xwininfo tells
    // it; xdotool's position counts a window manager's frame twice.
    static int WindowGeometry(const std::string& key) { return Figure(MainWindowInfo().second, key); }
    static constexpr int kBarRowOffset = 51, kBarButtonsOffset = 28, kBarStep = 12, kBarSearch = 300;
    static constexpr int kCanvasTopOffset = 72;
    // The docked tools palette's width at the window's left edge.
    static constexpr int kPaletteWidth = 110;
    // A window's number as a tool printed it, or -1 for anything else.
    static long WindowId(const std::string& text, int base)
    {
        char* end = nullptr;
        const long id = std::strtol(text.c_str(), &end, base);
        return end != text.c_str() && (*end == '\0' || *end == '\n') ? id : -1;
    }
    // Whether a window manager keeps the desktop's stacking list: a bare X
    // server has none, and nothing tells which window is above.
    static bool HasStackingList()
    {
        return Output("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null").find("(WINDOW)") != std::string::npos;
    }
    // Whether the desktop stacks window `upper` above `lower`: later in its
    // list from bottom to top.
    static bool StacksAbove(const std::string& upper, const std::string& lower)
    {
        std::istringstream list(Output("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*#//; s/,/ /g'"));
        std::vector<long> windows;
        for (std::string id; list >> id;)
            windows.push_back(WindowId(id, 16));
        const auto at = [&](const std::string& window) {
            const long id = WindowId(window, 10);
            return std::find(windows.begin(), windows.end(), id) - windows.begin();
        };
        return !upper.empty() && !lower.empty() && at(upper) < static_cast<long>(windows.size()) &&
               at(lower) < at(upper);
    }

    // Waits until the window is on the screen and large enough to draw in: a
    // loaded machine may still be laying it out.
    static bool WaitForCanvas(int& cx, int& cy) { return WaitFor([&] { return CanvasMiddle(cx, cy); }, kStepWait); }

    // --- The tools palette, docked at the window's left ---

    // The groups and the places of the tools in them, four to a row.
    static constexpr int kDrawGroup = 0, kBoneGroup = 2;
    static constexpr int kSelectPoints = 0, kDrawShape = 3;
    static constexpr int kAddBone = 2, kBindLayer = 3, kBindPoints = 4, kManipulateBones = 5;
    static constexpr int kCellWidth = 25, kCellHeight = 21;
    // The tops of the palette's button bars on the screen, found as a person
    // finds them by eye: down the palette's left edge, the stretches between
    // the lines of its outline colour (the palette's own edge beside them)
    // that are at least a button high; the title bands between are lower.
    static std::vector<int> PaletteBars()
    {
        const int left = WindowLeft(), top = WindowTop() + 60;
        const auto column = [top](int x) {
            std::istringstream lines(Output("/usr/bin/import -window root -crop 1x560+" + std::to_string(x) + "+" +
                                            std::to_string(top) + " txt:- 2>/dev/null | tail -n +2 | awk '{print $3}'"));
            std::vector<std::string> colours;
            for (std::string line; std::getline(lines, line);)
                colours.push_back(line);
            return colours;
        };
        const std::vector<std::string> edge = column(left), inside = column(left + 1);
        std::vector<int> bars;
        for (size_t y = 0; y < std::min(edge.size(), inside.size());) {
            size_t end = y;
            while (end < inside.size() && end < edge.size() && inside[end] != edge[end])
                ++end;
            if (end - y >= kCellHeight)
                bars.push_back(top + static_cast<int>(y));
            y = end + 1;
        }
        return bars;
    }
    // A click on the palette's button of the tool; false while the palette
    // shows no such group.
    static bool PickTool(int group, int index)
    {
        std::vector<int> bars;
        if (!WaitFor([&] { return (bars = PaletteBars()).size() > static_cast<size_t>(group); }, kStepWait))
            return false;
        Click(WindowLeft() + 1 + kCellWidth / 2 + kCellWidth * (index % 4),
              bars[static_cast<size_t>(group)] + kCellHeight / 2 + kCellHeight * (index / 4));
        return true;
    }

    // --- The canvas against the renderer ---

    // Ctrl+S once more; true once the file has been written anew.
    bool SaveAgain(const std::string& document)
    {
        const auto before = std::filesystem::last_write_time(document);
        return Press("ctrl+s") && WaitFor([&] {
                   std::error_code error;
                   const auto now = std::filesystem::last_write_time(document, error);
                   return !error && now != before;
               }, kStepWait);
    }
    // "same" when the drawing inside the document's frame on the screen, as
    // it shows before `save` writes the document, is the picture the command
    // line renders of the saved file at `frame`, up to a pixel or two and the
    // background; else what differs.
    std::string CanvasAgainstRender(const std::string& document, int frame, const std::function<bool()>& save)
    {
        int cx = 0, cy = 0;
        if (!WaitForCanvas(cx, cy))
            return "no canvas";
        SettledCanvas(cx, cy);
        const std::string shot = At("canvas" + std::to_string(frame) + ".png");
        const std::string folder = At("render" + std::to_string(frame));
        std::filesystem::create_directories(folder);
        system(("/usr/bin/import -window root '" + shot + "' 2>/dev/null").c_str());
        const int left = WindowLeft(), top = WindowTop();
        if (!save())
            return "not saved";
        if (system(("'" ZAVO_PROGRAM "' -r '" + document + "' -f png -start " + std::to_string(frame) + " -end " +
                    std::to_string(frame) + " -o '" + folder + "/frame.png' >/dev/null 2>&1")
                       .c_str()) != 0)
            return "no render";
        std::string render;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            render = entry.path().string();
        return Output("python3 -c '" + std::string(kCompareWithRender) + "' '" + shot + "' " + std::to_string(left) +
                      " " + std::to_string(top) + " '" + render + "' 2>&1");
    }
    // Reads both pictures through ImageMagick. The document's frame on the
    // screen is the box of its border's colour; inside it, and in the render
    // scaled to the same size, the drawing's ink is every dark pixel. The two
    // agree when nearly all ink of each lies within two pixels of ink of the
    // other.
    static constexpr const char* kCompareWithRender = R"py(
import subprocess, sys
shot, wx, wy, render = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def pixels(args):
    return subprocess.run(["convert"] + args + ["-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True, text=True).stdout.split())
full = pixels([shot])
border = (152, 152, 203)
xs, ys = [], []
for y in range(wy, h, 2):
    row = full[y * w * 3:(y + 1) * w * 3]
    for x in range(wx + 100, w - 200):
        if tuple(row[3 * x:3 * x + 3]) == border:
            xs.append(x); ys.append(y)
if not xs:
    print("no document frame"); sys.exit()
left, top, right, bottom = min(xs) + 3, min(ys) + 4, max(xs) - 3, max(ys) - 3
W, H = 240, int(240 * (bottom - top) / (right - left))
def ink(data):
    # Dark or coloured lines; the backgrounds, the fill and the warm colours
    # of the bones and of the points are no ink.
    def dark(r, g, b):
        return (r + g + b) / 3 < 205 and r < 170
    return {(i % W, i // W) for i in range(W * H) if dark(*data[3 * i:3 * i + 3])}
canvas = ink(pixels([shot, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage",
                     "-resize", "%dx%d!" % (W, H)]))
drawn = ink(pixels([render, "-background", "white", "-flatten", "-resize", "%dx%d!" % (W, H)]))
def near(a, b):
    if not a:
        return 0.0
    return sum(any((x + dx, y + dy) in b for dx in range(-2, 3) for dy in range(-2, 3)) for x, y in a) / len(a)
there, back = near(drawn, canvas), near(canvas, drawn)
print("same" if drawn and there > 0.8 and back > 0.8 else "differs: %d ink drawn, %d shown, %.2f %.2f" % (len(drawn), len(canvas), there, back))
)py";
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
    // Libraries announce nothing on the terminal the program was started from.
    EXPECT_EQ(Read(At("out.txt")), "");
    EXPECT_EQ(Read(At("err.txt")).find("FreeImage"), std::string::npos) << Read(At("err.txt"));
}

// A script named first at launch runs on a new document, and what it prints
// goes to the terminal the program was started from as well. The script is
// trusted already (its SHA-256 as sha256sum gives it), so no question waits
// for a person.
TEST_F(ZavoEditorProgram, AScriptNamedFirstPrintsToTheStandardOutput)
{
    const std::string script = At("hello.lua");
    Write(script, "print('printed by hello.lua')\n");
    const std::string digest = Output("sha256sum '" + script + "' | cut -d' ' -f1");
    ASSERT_EQ(digest.size(), 64u);
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"TrustedScript:" +
              script + "\"\t\"" + digest + "\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    bool printed = false;
    ASSERT_EQ(RunAndQuit(
                  1,
                  [&] {
                      printed = WaitFor([&] {
                          return Read(At("out.txt")).find("printed by hello.lua\n") != std::string::npos;
                      });
                  },
                  {script}),
              0)
        << Read(At("err.txt"));
    EXPECT_TRUE(printed) << Read(At("out.txt")) << Read(At("err.txt"));
}

// On a screen the start-up splash comes first; the window shows once it has
// closed by itself. Offscreen nobody could see it, and it ends at once.
TEST_F(ZavoEditorProgram, TheSplashShowsOnTheScreenBeforeTheWindow)
{
    if (!HasDisplay())
        GTEST_SKIP() << "the splash is seen on a screen only";
    const pid_t child = Launch();
    const auto splashShown = [] {
        return system("xdotool search --onlyvisible --name '^Zavo Rez$' >/dev/null 2>&1") == 0;
    };
    ASSERT_TRUE(WaitFor([&] { return splashShown() || WindowTitledZavoShown(); }));
    EXPECT_TRUE(splashShown() && !WindowTitledZavoShown());
    EXPECT_TRUE(WaitFor(WindowTitledZavoShown));
    EXPECT_FALSE(splashShown());
    kill(child, SIGTERM);
    EXPECT_EQ(Await(child), 0) << Read(At("err.txt"));
}

// The factory tools read their options from the user preferences and write
// them back when the program ends.
TEST_F(ZavoEditorProgram, ToolOptionsAreKeptInTheUserPreferences)
{
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"WelcomeScreen\"\t\"FALSE\"\n\"PF_DrawShape.points\"\t\"200\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    ASSERT_EQ(RunAndQuit(1), 0) << Read(At("err.txt"));
    const std::string saved = Read(UserFile());
    EXPECT_NE(saved.find("\"PF_DrawShape.points\"\t\"64\""), std::string::npos) << saved;  // read, brought in range
    EXPECT_NE(saved.find("\"PF_Freehand.autoFill\"\t\"TRUE\""), std::string::npos) << saved;
}

// Real keys on the real window: each Ctrl+N makes a document and titles the
// window after it; each Ctrl+W closes the current one and the one before it
// comes back; with none left the title is the application's name alone, and
// the next document is the first untitled one again.
TEST_F(ZavoEditorProgram, CtrlNTitlesTheWindowAfterEachNewDocument)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    std::vector<std::string> titles;
    const auto press = [&](const char* keys, const std::string& expected) {
        PressUntil(keys, [&] { return Title() == expected; });
        titles.push_back(Title());
    };
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             WaitFor([] { return Title() == "Zavo"; });
                             titles.push_back(Title());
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

// A shortcut set of the user's own, as Keyboard Shortcuts writes it, gives New
// the German keyboard's Ctrl+ö: the real key of a letter beyond ASCII makes a
// document, as Ctrl+N did before.
TEST_F(ZavoEditorProgram, ANewShortcutOnALetterBeyondAsciiMakesADocument)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"KeyBindingsFileName\"\t\"Mine.json\"\n"
          "\"PF_Message_end\"\t\"TRUE\"\n");
    const std::string sets = At("config/Hollin Works/Zavo/Bindings");
    std::filesystem::create_directories(sets);
    // The shipped set with New bound anew, as the editor records a user's binding.
    ASSERT_EQ(system(("python3 -c 'import json, sys\n"
                      "d = json.load(open(sys.argv[1]))\n"
                      "group = next(g for g in d[\"Bindings\"] if g.get(\"groupNameKey\") == \"/Menus/File\")\n"
                      "group[\"Bindings\"].append({\"modifiers\": \"cmd-ctrl\", \"modifiers_User\": \"cmd-ctrl\",\n"
                      "    \"actionDescriptionKey\": \"/Menus/File/New\", \"boundKey\": \"n\",\n"
                      "    \"boundKey_User\": \"\\u00f6\",\n"
                      "    \"platform\": \"\", \"product\": \"\", \"readonly\": False, \"nodeTypeBranch\": False})\n"
                      "json.dump(d, open(sys.argv[2], \"w\"))' '" ZAVO_SOURCE_DIR
                      "/resources/Text/KeyBindings.json' '" + sets + "/Mine.json'")
                         .c_str()),
              0);
    const KeyOfItsOwn germanKey("odiaeresis Odiaeresis");
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             // The library window of the first start shows once the start is done.
                             ASSERT_TRUE(WaitFor([] { return PanelShown(kLibraryTitle); }));
                             EXPECT_TRUE(PressUntil("ctrl+odiaeresis",
                                                    [] { return Title() == "Untitled.zavo - Zavo"; }))
                                 << Title();
                         }),
              0)
        << Read(At("err.txt"));
}

// The document's round trip on the real window: Ctrl+S asks for a name in the
// save panel, Return writes the file and titles the window after it; Ctrl+W
// closes it; Ctrl+O opens it again from the open panel. Nothing is lost and
// the file enters the recent files.
TEST_F(ZavoEditorProgram, SavedDocumentClosesAndOpensAgainByKeys)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/walk.zavo");
    std::vector<std::string> titles;
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; });
                             EXPECT_TRUE(AnswerPanel("ctrl+s", "Save As", document));
                             WaitFor([&] { return Title() == "walk.zavo - Zavo"; });
                             titles.push_back(Title());
                             PressUntil("ctrl+w", [] { return Title() == "Zavo"; });
                             titles.push_back(Title());
                             EXPECT_TRUE(AnswerPanel("ctrl+o", "Open", document));
                             WaitFor([&] { return Title() == "walk.zavo - Zavo"; });
                             titles.push_back(Title());
                         }),
              0)
        << Read(At("err.txt"));
    EXPECT_EQ(titles, (std::vector<std::string>{"walk.zavo - Zavo", "Zavo", "walk.zavo - Zavo"}));
    EXPECT_GT(std::filesystem::file_size(document), 0u);
    EXPECT_NE(Read(UserFile()).find("\"RecentFile1\"\t\"" + document + "\""), std::string::npos) << Read(UserFile());
}

// Two documents given on the command line, as the desktop's file manager
// gives them: both open, the last one shown; closing it shows the first, and
// both enter the recent files.
TEST_F(ZavoEditorProgram, EveryDocumentOnTheCommandLineOpens)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    std::filesystem::create_directories(At("docs"));
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    for (const char* media : {"sample.wav", "tree.png"})
        std::filesystem::copy_file(samples + media, At("docs/") + media);
    const std::vector<std::string> documents = {At("docs/walk.zavoproj"), At("docs/run.zavoproj")};
    for (const std::string& document : documents)
        std::filesystem::copy_file(samples + "sample.zavoproj", document);
    std::vector<std::string> titles;
    ASSERT_EQ(RunAndQuit(
                  1,
                  [&] {
                      ASSERT_TRUE(CloseLibraryWindow());
                      WaitFor([] { return Title() == "run.zavoproj - Zavo"; });
                      titles.push_back(Title());
                      PressUntil("ctrl+w", [] { return Title() != "run.zavoproj - Zavo"; });
                      WaitFor([] { return Title() == "walk.zavoproj - Zavo"; });
                      titles.push_back(Title());
                  },
                  documents),
              0)
        << Read(At("err.txt"));
    EXPECT_EQ(titles, (std::vector<std::string>{"run.zavoproj - Zavo", "walk.zavoproj - Zavo"}));
    const std::string prefs = Read(UserFile());
    for (const std::string& document : documents)
        EXPECT_NE(prefs.find("\t\"" + document + "\""), std::string::npos) << document << "\n" << prefs;
}

// What a new user does, with the mouse and the keyboard only: closes the
// library window, draws a shape with the shape tool, names its layer in the
// layer settings window, steps to frame 24 and moves it there, adds a bone and
// binds the layer to it with the palette's buttons, saves, closes, opens the file again and exports a
// movie from the export window. Python reads the saved document and FFmpeg's
// tools the movie.
TEST_F(ZavoEditorProgram, ANewUserDrawsKeysRigsSavesReopensAndExportsAMovie)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0 ||
        system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display, xdotool and ffprobe";
    WriteWorkingDefaults();
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/rig.zavo");
    const std::string movie = At("docs/rig.mp4");
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
                             int cx = 0, cy = 0;
                             ASSERT_TRUE(WaitForCanvas(cx, cy));

                             ASSERT_TRUE(Press("r"));
                             Drag(cx - 80, cy - 80, cx + 80, cy + 80);
                             // The drawn layer gets a name in its settings window.
                             ASSERT_TRUE(PressUntil("ctrl+shift+i", [] { return PanelShown("Layer Settings"); }));
                             ASSERT_TRUE(ConfirmPanel("Layer Settings", "Walker"));
                             for (int frame = 0; frame < 24; ++frame)
                                 ASSERT_TRUE(Press("Right"));
                             ASSERT_TRUE(Press("t"));
                             Drag(cx, cy, cx + 40, cy + 30);
                             ASSERT_TRUE(PickTool(kBoneGroup, kAddBone));
                             Drag(cx - 230, cy + 10, cx - 130, cy + 10);
                             ASSERT_TRUE(PickTool(kBoneGroup, kBindLayer));
                             system(("xdotool mousemove " + std::to_string(cx - 170) + " " + std::to_string(cy + 10) +
                                     " click 1 >/dev/null 2>&1")
                                        .c_str());
                             std::this_thread::sleep_for(std::chrono::milliseconds(300));

                             ASSERT_TRUE(AnswerPanel("ctrl+s", "Save As", document));
                             ASSERT_TRUE(WaitFor([&] { return Title() == "rig.zavo - Zavo"; }));
                             ASSERT_TRUE(PressUntil("ctrl+w", [] { return Title() == "Zavo"; }));
                             ASSERT_TRUE(AnswerPanel("ctrl+o", "Open", document));
                             ASSERT_TRUE(WaitFor([&] { return Title() == "rig.zavo - Zavo"; }));

                             ASSERT_TRUE(PressUntil("ctrl+e", [] { return PanelShown("Export Animation"); }));
                             ASSERT_TRUE(ConfirmPanel("Export Animation"));
                             EXPECT_TRUE(WaitFor([&] {
                                 return Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                               "stream=nb_read_frames -of csv=p=0 '" + movie + "' 2>/dev/null") ==
                                        "240";
                             }, std::chrono::minutes(3)));
                         }),
              0)
        << Read(At("err.txt"));

    // The saved rig: a bone layer with one bone, holding the drawn layer, under
    // the name it was given, bound to that bone, its points keyed at frames 0 and 24.
    const std::string check =
        "python3 -c \"import json,sys,zipfile\n"
        "doc=json.loads(zipfile.ZipFile(sys.argv[1]).read('Project.zavoproj'))\n"
        "rig=doc['layers'][0]\n"
        "drawn=rig['layers'][0]\n"
        "keyed=[p['position']['when'] for p in drawn['mesh']['points']]\n"
        "print(rig['type'], len(rig['skeleton']['bones']), drawn['type'], drawn['name'], drawn['parent_bone'], len(keyed),"
        " all(w==[0,24] for w in keyed))\" '" + document + "' 2>&1";
    EXPECT_EQ(Output(check), "BoneLayer 1 MeshLayer Walker 0 4 True");
    // The movie: 1280 x 720, every frame, and the shape moved by frame 24.
    EXPECT_EQ(Output("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" + movie +
                     "'"),
              "1280,720");
    const std::string hashes = Output("ffmpeg -v error -i '" + movie +
                                      "' -vf \"select=eq(n\\,0)+eq(n\\,23)\" -vsync 0 -f framemd5 - 2>/dev/null"
                                      " | grep -v '^#' | awk -F, '{print $6}'");
    const size_t split = hashes.find('\n');
    ASSERT_NE(split, std::string::npos) << hashes;
    EXPECT_NE(hashes.substr(0, split), hashes.substr(split + 1));
}

// The drawing tools with the mouse and the keyboard only: Alt+E, which the
// current tool takes and ignores, leaving the empty canvas as it shows; a
// star (the shape the options keep), a closed freehand loop filled by the paint bucket, the
// star's points picked by a click on its fill, moved and turned (the turn the
// Transform Points option asks every drag for), saved, and the file rendered
// by the program's command line. Python reads the saved document.
TEST_F(ZavoEditorProgram, ANewUserDrawsAStarAFreehandLoopFillsItAndTurnsPoints)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"PF_DrawShape.shape\"\t\"4\"\n"
          "\"PF_Freehand.autoFill\"\t\"FALSE\"\n\"PF_TransformPoints.mode\"\t\"4\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/star.zavo");
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
                             int cx = 0, cy = 0;
                             ASSERT_TRUE(WaitForCanvas(cx, cy));
                             // A key the tool takes and ignores leaves the canvas as it shows.
                             const std::string empty = SettledCanvas(cx, cy);
                             ASSERT_TRUE(Press("alt+e"));
                             EXPECT_EQ(SettledCanvas(cx, cy), empty);
                             ASSERT_TRUE(Press("r"));
                             Drag(cx - 220, cy - 70, cx - 80, cy + 70);
                             ASSERT_TRUE(Press("f"));
                             std::vector<std::pair<int, int>> loop;
                             for (int i = 0; i <= 48; ++i) {
                                 const double angle = 2 * M_PI * i / 48;
                                 loop.emplace_back(cx + 130 + static_cast<int>(std::lround(60 * std::cos(angle))),
                                                   cy + static_cast<int>(std::lround(60 * std::sin(angle))));
                             }
                             Stroke(loop);
                             ASSERT_TRUE(Press("p"));
                             Click(cx + 130, cy);
                             ASSERT_TRUE(Press("t"));
                             Click(cx - 150, cy);  // the star's fill: its points
                             Drag(cx - 150, cy, cx - 130, cy + 20);
                             ASSERT_TRUE(Press("v"));
                             Stroke({{cx - 130, cy - 30}, {cx - 120, cy - 25}, {cx - 105, cy - 10}, {cx - 100, cy + 20}});
                             ASSERT_TRUE(AnswerPanel("ctrl+s", "Save As", document));
                             ASSERT_TRUE(WaitFor([&] { return Title() == "star.zavo - Zavo"; }));
                         }),
              0)
        << Read(At("err.txt"));

    // The drawing: the star's ten points, no longer upright; the loop, closed
    // and outlined; the bucket's fill of the same loop.
    const std::string check =
        "python3 -c \"import json,math,sys,zipfile\n"
        "doc=json.loads(zipfile.ZipFile(sys.argv[1]).read('Project.zavoproj'))\n"
        "mesh=doc['layers'][0]['mesh']\n"
        "pos=[p['position']['val'][-1] for p in mesh['points']]\n"
        "star=[pos[c['points'][i]['point']] for c in mesh['curves'][:1] for i in range(c['num_points'])]\n"
        "mx=sum(p['x'] for p in star)/len(star); my=sum(p['y'] for p in star)/len(star)\n"
        "tip=math.degrees(math.atan2(star[0]['y']-my, star[0]['x']-mx))\n"
        "loop=mesh['curves'][1]\n"
        "fills=[s for s in mesh['shapes'] if s['has_fill']]\n"
        "print(len(star), abs(tip-90)>10, loop['closed'], len(mesh['shapes']), len(fills))\" '" + document + "' 2>&1";
    EXPECT_EQ(Output(check), "10 True True 3 2");
    // The command line renders the drawing: the picture is not blank.
    ASSERT_EQ(system(("'" ZAVO_PROGRAM "' -r '" + document + "' -f png -start 1 -end 1 -o '" + At("docs/star.png") +
                      "' >/dev/null 2>&1")
                         .c_str()),
              0);
    const std::string mean = Output("convert '" + At("docs/star_00001.png") + "' -format '%[fx:mean]' info: 2>&1");
    char* end = nullptr;
    const double brightness = std::strtod(mean.c_str(), &end);
    EXPECT_NE(end, mean.c_str()) << mean;
    EXPECT_LT(brightness, 0.999) << mean;
}

// Bones, layers and the camera with the mouse and the keyboard only: a
// rectangle drawn, a two-bone arm added under it (the forearm hung from the
// upper arm by a click), then at frame 24 the layer moved and turned, the
// forearm's tip led by inverse kinematics (the option the defaults keep on),
// and the camera tracked; saved, and the file rendered by the program's
// command line at frames 0 and 24. Python reads the saved document and
// ImageMagick finds the drawing in the pictures.
TEST_F(ZavoEditorProgram, ANewUserRigsAnArmPosesItAndMovesTheLayerAndTheCamera)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    Write(At("resources/Support/Zavo0.default.settings"),
          "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"FromDefaults\"\t\"yes\"\n\"ZavoVersion\"\t\"20200101\"\n"
          "\"StartupFile\"\t\"NoDocument\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"PF_TransformBone.ik\"\t\"TRUE\"\n"
          "\"PF_Message_end\"\t\"TRUE\"\n");
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/arm.zavo");
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
                             int cx = 0, cy = 0;
                             ASSERT_TRUE(WaitForCanvas(cx, cy));
                             ASSERT_TRUE(Press("r"));
                             Drag(cx - 140, cy - 30, cx + 140, cy + 30);
                             ASSERT_TRUE(Press("b"));
                             Drag(cx - 120, cy, cx, cy);
                             Click(cx - 60, cy);  // the upper arm carries the next bone
                             Drag(cx, cy, cx + 120, cy);
                             ASSERT_TRUE(Press("o"));  // the forearm slides down, still at frame 0
                             Drag(cx + 60, cy, cx + 60, cy + 40);
                             for (int frame = 0; frame < 24; ++frame)
                                 ASSERT_TRUE(Press("Right"));
                             ASSERT_TRUE(Press("y"));
                             Drag(cx + 60, cy + 10, cx + 60, cy + 50);     // inside the box: a move
                             Drag(cx + 220, cy - 90, cx + 150, cy + 170);  // outside it: a turn
                             ASSERT_TRUE(Press("shift+t"));
                             Drag(cx + 118, cy + 40, cx + 40, cy - 80);
                             ASSERT_TRUE(Press("n"));
                             Drag(cx - 200, cy + 100, cx - 160, cy + 120);
                             // The view turns and then circles the scene; the canvas shows each.
                             ViewChangesWith("shift+e", cx, cy, [&] { Drag(cx + 200, cy, cx + 150, cy - 120); });
                             ViewChangesWith("shift+o", cx, cy, [&] { Drag(cx, cy, cx + 120, cy + 40); });
                             ASSERT_TRUE(AnswerPanel("ctrl+s", "Save As", document));
                             ASSERT_TRUE(WaitFor([&] { return Title() == "arm.zavo - Zavo"; }));
                         }),
              0)
        << Read(At("err.txt"));

    // The rig: two bones, the forearm hung from the upper arm and slid off
    // its tip at frame 0, both turned by the solve at frame 24 with their
    // rest kept at frame 0; the drawn layer inside, moved and turned at frame
    // 24; the camera tracked there. The view's turn and orbit keyed nothing.
    const std::string check =
        "python3 -c \"import json,sys,zipfile\n"
        "doc=json.loads(zipfile.ZipFile(sys.argv[1]).read('Project.zavoproj'))\n"
        "def find(o,k):\n"
        "  if isinstance(o,dict):\n"
        "    if k in o: return o[k]\n"
        "    o=list(o.values())\n"
        "  for v in (o if isinstance(o,list) else []):\n"
        "    r=find(v,k)\n"
        "    if r is not None: return r\n"
        "rig=doc['layers'][0]\n"
        "bones=rig['skeleton']['bones']\n"
        "drawn=rig['layers'][0]\n"
        "slid=bones[1]['anim_pos']\n"
        "print(rig['type'], len(bones), bones[0]['parent'], bones[1]['parent'], slid['when'],"
        " abs(slid['val'][0]['y'])>0.05, [b['anim_angle']['when'] for b in bones], drawn['type'],"
        " find(drawn,'translation')['when'], find(drawn,'rotation_z')['when'], find(doc,'camera_track')['when'])\" '" +
        document + "' 2>&1";
    EXPECT_EQ(Output(check), "BoneLayer 2 -1 0 [0] True [[0, 24], [0, 24]] MeshLayer [0, 24] [0, 24] [0, 24]");
    // The command line renders both frames: at frame 0 the rectangle as it was
    // drawn, wider than tall; at frame 24 somewhere else.
    std::vector<std::string> boxes;
    for (int frame : {0, 24}) {
        const std::string folder = At("docs/frame" + std::to_string(frame));
        std::filesystem::create_directories(folder);
        ASSERT_EQ(system(("'" ZAVO_PROGRAM "' -r '" + document + "' -f png -start " + std::to_string(frame) + " -end " +
                          std::to_string(frame) + " -o '" + folder + "/arm.png' >/dev/null 2>&1")
                             .c_str()),
                  0);
        std::string picture;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            picture = entry.path().string();
        ASSERT_FALSE(picture.empty()) << frame;
        boxes.push_back(Output("/usr/bin/convert '" + picture + "' -fuzz 5% -format '%@' info: 2>&1"));
    }
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(boxes[0].c_str(), "%dx%d", &width, &height), 2) << boxes[0];
    EXPECT_GT(width, 3 * height) << boxes[0];
    EXPECT_NE(boxes[0], boxes[1]);
}

// The particles of the sample's particle layer previewed with the mouse and
// the keyboard only: Shift+A takes the Particle Layer tool, whose bar's Start
// lets the bubbles fly on the canvas while the document stays at its frame,
// Stop holds them and Reset shows them as the frame has them again; taking
// another tool ends a preview too. The document is left unchanged: it closes
// without asking to be saved, and its file keeps its bytes.
TEST_F(ZavoEditorProgram, ANewUserPreviewsTheParticlesOfALayerWithoutChangingTheDocument)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string samples = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/";
    for (const char* media : {"sample.wav", "tree.png"})
        std::filesystem::copy_file(samples + media, At("docs/") + media);
    // The sample as it was saved with its particle layer current.
    const std::string document = At("docs/bubbles.zavoproj");
    ASSERT_EQ(Output("python3 -c \"import json,sys\n"
                     "doc=json.load(open(sys.argv[1]))\n"
                     "doc['selected_layer']=[l['type'] for l in doc['layers']].index('ParticleLayer')\n"
                     "json.dump(doc,open(sys.argv[2],'w'))\" '" + samples + "sample.zavoproj' '" + document +
                     "' 2>&1"),
              "");
    const std::string saved = Read(document);
    bool running = false, held = false, back = false, left = false, unchanged = false;
    ASSERT_EQ(RunAndQuit(
                  1,
                  [&] {
                      ASSERT_TRUE(CloseLibraryWindow());
                      ASSERT_TRUE(WaitFor([] { return Title() == "bubbles.zavoproj - Zavo"; }));
                      int cx = 0, cy = 0;
                      ASSERT_TRUE(WaitForCanvas(cx, cy));
                      ASSERT_TRUE(Press("shift+a"));
                      const std::string still = SettledCanvas(cx, cy);
                      // The bar's buttons, found from the left as a user finds them by eye.
                      int x = BarButtonsLeft(), start = 0;
                      for (; x < BarButtonsLeft() + kBarSearch && !running; x += kBarStep) {
                          Click(x, BarRow());
                          running = CanvasMoves(cx, cy);
                          start = x;
                      }
                      ASSERT_TRUE(running) << "no Start in the bar";
                      for (; x < BarButtonsLeft() + kBarSearch && !held; x += kBarStep) {
                          Click(x, BarRow());
                          held = !CanvasMoves(cx, cy);
                      }
                      ASSERT_TRUE(held) << "no Stop in the bar";
                      EXPECT_NE(SettledCanvas(cx, cy), still);
                      for (; x < BarButtonsLeft() + kBarSearch && !back; x += kBarStep) {
                          Click(x, BarRow());
                          back = WaitFor([&] { return CanvasPixels(cx, cy) == still; }, std::chrono::seconds(3));
                      }
                      // Another tool ends a running preview.
                      Click(start, BarRow());
                      EXPECT_TRUE(CanvasMoves(cx, cy));
                      ASSERT_TRUE(Press("shift+h"));
                      left = WaitFor([&] { return CanvasPixels(cx, cy) == still; }, kStepWait);
                      // Nothing to save: the document closes without a question.
                      unchanged = PressUntil("ctrl+w", [] { return Title() == "Zavo"; });
                  },
                  {document}),
              0)
        << Read(At("err.txt"));
    EXPECT_TRUE(running);
    EXPECT_TRUE(held);
    EXPECT_TRUE(back) << "no Reset in the bar";
    EXPECT_TRUE(left) << "the preview outlived its tool";
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(Read(document) == saved);
}

// The preview on the real window: Ctrl+R renders the current frame in a window
// of its own, which tells in its title that the render is done and closes on
// Escape; the editor goes on.
TEST_F(ZavoEditorProgram, PreviewRendersTheFrameInItsOwnWindowAndEscapeClosesIt)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    bool done = false, closed = false;
    std::string title;
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; });
                             done = PressUntil("ctrl+r", [] { return PanelShown("Render.*done!|Rendered: .*"); });
                             title = Output("xdotool search --onlyvisible --name '^Render' getwindowname 2>/dev/null");
                             system("xdotool search --onlyvisible --name '^Render' windowfocus --sync key Escape "
                                    ">/dev/null 2>&1");
                             closed = WaitFor([] { return !PanelShown("Render.*"); });
                             WaitFor([] { return Title() == "Untitled.zavo - Zavo"; });
                         }),
              0)
        << Read(At("err.txt"));
    EXPECT_TRUE(done) << title;
    EXPECT_TRUE(title == "Render...done!" || title.rfind("Rendered: Untitled - Frame ", 0) == 0) << title;
    EXPECT_TRUE(closed);
}

// The desktop asks the program to end (SIGTERM) while a modal dialog is open:
// the dialog ends as Escape ends it, and the program goes its one quit path,
// writing its preferences, instead of refusing the request.
TEST_F(ZavoEditorProgram, SigtermWhileAModalDialogIsOpenEndsTheDialogAndQuits)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    bool shown = false;
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
                             shown = PressUntil("ctrl+e", [] { return PanelShown("Export Animation"); });
                             std::filesystem::remove(UserFile());  // written again only by the quit
                         }),
              0)
        << Read(At("err.txt"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(std::filesystem::exists(UserFile()));
}

// The exporter's queue is one: a second exporter started with a document while
// the first runs hands it over and ends at once. Killed, the first leaves its
// socket behind: the next exporter finds nobody answering there, listens in
// its place (a new socket) and takes the documents of a later one.
TEST_F(ZavoEditorProgram, ASecondExporterHandsItsDocumentToTheRunningOneAndEnds)
{
    WriteWorkingDefaults();
    std::filesystem::create_directories(At("docs"));
    for (const char* file : {"sample.wav", "tree.png"})
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/samples/" + file, At("docs/") + file);
    for (const char* name : {"a", "b"})
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj",
                                   At("docs/") + name + ".zavoproj");
    const std::string socket = At("run/ZavoExporterCommunicationServer_12.documents");
    // The socket file's making, in nanoseconds; 0 while there is none.
    const auto made = [&] {
        struct stat status {};
        return stat(socket.c_str(), &status) == 0 ? status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec : 0LL;
    };

    const pid_t first = Launch({"-exporter", At("docs/a.zavoproj")});
    ASSERT_TRUE(WaitFor([&] { return made() != 0; }));
    EXPECT_EQ(Await(Launch({"-exporter", At("docs/b.zavoproj")})), 0);
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    const long long stale = made();
    ASSERT_NE(stale, 0);

    const pid_t next = Launch({"-exporter", At("docs/b.zavoproj")});
    EXPECT_TRUE(WaitFor([&] { return made() != 0 && made() != stale; }));
    EXPECT_EQ(Await(Launch({"-exporter", At("docs/a.zavoproj")})), 0);
    kill(next, SIGTERM);
    EXPECT_EQ(Await(next), 0);
    EXPECT_EQ(Read(At("err.txt")).find("Could not register"), std::string::npos) << Read(At("err.txt"));
}

// The library window of the first start opens over the canvas, clear of the
// menu bar, the tool's bar and the tools palette, and stays above the main
// window when the user clicks the canvas beside it, as a panel of the window
// does: the desktop's stacking order tells.
TEST_F(ZavoEditorProgram, TheLibraryOpensOverTheCanvasAndStaysAboveTheWindowWhenTheCanvasIsClicked)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    if (!HasStackingList())
        GTEST_SKIP() << "needs a window manager that keeps the desktop's stacking list";
    WriteWorkingDefaults();
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(WaitFor([] { return PanelShown(kLibraryTitle); }));
                             const std::string library =
                                 Output("xdotool search --onlyvisible --name '^Library$' 2>/dev/null | head -1");
                             const std::string info = Output("xwininfo -id " + library + " 2>/dev/null");
                             // The title bar above the library's content needs less room than the
                             // canvas's distance from the window's top leaves.
                             EXPECT_GE(Figure(info, "Absolute upper-left Y:"), WindowTop() + kCanvasTopOffset);
                             EXPECT_GE(Figure(info, "Absolute upper-left X:"), WindowLeft() + kPaletteWidth);
                             int cx = 0, cy = 0;
                             ASSERT_TRUE(CanvasMiddle(cx, cy));
                             Click(cx + 250, cy + 100);
                             EXPECT_TRUE(WaitFor([&] { return StacksAbove(library, MainWindow()); },
                                                 std::chrono::seconds(10)));
                         }),
              0)
        << Read(At("err.txt"));
}

// A document saved through the window carries the picture of its canvas, so
// that the desktop's thumbnailer shows it: a rectangle drawn and saved with
// Save As, then Save after a second one; each time `zavo-thumbnailer` writes
// a 256 pixel picture that ImageMagick finds close to the command line's
// render of the saved frame at that size.
TEST_F(ZavoEditorProgram, ASavedDocumentCarriesThePictureOfItsCanvas)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0 ||
        system("command -v compare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display, xdotool and ImageMagick";
    WriteWorkingDefaults();
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/boxes.zavo");
    std::vector<std::string> differences;
    const auto checkPreview = [&](const std::string& step) {
        const std::string thumbnail = At("docs/" + step + "-thumbnail.png");
        ASSERT_EQ(system(("'" ZAVO_THUMBNAILER "' -s 256 '" + document + "' '" + thumbnail + "' 2>&1").c_str()), 0)
            << step;
        EXPECT_EQ(Output("identify -format '%[fx:max(w,h)]' '" + thumbnail + "'"), "256") << step;
        const std::string rendered = At("docs/" + step);
        ASSERT_EQ(system(("'" ZAVO_PROGRAM "' -r '" + document + "' -f png -start 0 -end 0 -o '" + rendered +
                          ".png' >/dev/null 2>&1")
                             .c_str()),
                  0);
        // The render's one frame over the document's background colour, which
        // the canvas shows and the render leaves transparent, at the thumbnail's size.
        const std::string frame = Output("ls '" + At("docs") + "' | grep '^" + step + "_.*png$' | head -1");
        const std::string background = Output(
            "python3 -c \"import json,sys,zipfile\n"
            "c=json.loads(zipfile.ZipFile(sys.argv[1]).read('Project.zavoproj'))['project_data']['back_color']\n"
            "print('rgb(%d,%d,%d)' % (c['r'], c['g'], c['b']))\" '" + document + "' 2>&1");
        const std::string reference = At("docs/" + step + "-reference.png");
        ASSERT_EQ(system(("convert '" + At("docs/" + frame) + "' -background '" + background +
                          "' -flatten -resize 256x256 -type TrueColor '" + reference + "'")
                             .c_str()),
                  0)
            << frame << " " << background;
        differences.push_back(Output("compare -metric RMSE '" + thumbnail + "' '" + reference +
                                     "' null: 2>&1 | sed 's/.*(\\(.*\\))/\\1/'"));
    };
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
                             int cx = 0, cy = 0;
                             ASSERT_TRUE(CanvasMiddle(cx, cy));
                             ASSERT_TRUE(Press("r"));
                             Drag(cx - 200, cy - 120, cx - 20, cy + 120);
                             ASSERT_TRUE(AnswerPanel("ctrl+s", "Save As", document));
                             ASSERT_TRUE(WaitFor([&] { return Title() == "boxes.zavo - Zavo"; }));
                             checkPreview("saveas");
                             ASSERT_TRUE(Press("r"));
                             Drag(cx + 40, cy - 60, cx + 220, cy + 60);
                             const auto before = std::filesystem::last_write_time(document);
                             ASSERT_TRUE(PressUntil("ctrl+s", [&] {
                                 return std::filesystem::last_write_time(document) != before;
                             }));
                             std::this_thread::sleep_for(std::chrono::milliseconds(500));
                             checkPreview("save");
                         }),
              0)
        << Read(At("err.txt"));
    ASSERT_EQ(differences.size(), 2u);
    for (const std::string& difference : differences) {
        char* end = nullptr;
        const double rmse = std::strtod(difference.c_str(), &end);
        EXPECT_NE(end, difference.c_str()) << difference;
        EXPECT_LT(rmse, 0.08) << "the preview shows the canvas";
    }
}

// The rig made with the palette's buttons, as a new user finds them: a shape
// drawn, a bone added across it, its points selected and bound to the bone,
// the bone turned at frame 24 and, at frame 48, dragged on round past half a
// turn. After each gesture the document is saved and the canvas, before any
// reload, shows what the program's command line renders of the saved file at
// that frame; the last drag keys the angle it turned through.
TEST_F(ZavoEditorProgram, ANewUserRigsWithThePaletteAndTheCanvasShowsWhatTheRendererDraws)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/palette.zavo");
    std::vector<std::string> matches;
    const auto again = [&] { return SaveAgain(document); };
    ASSERT_EQ(RunAndQuit(1,
                         [&] {
                             ASSERT_TRUE(CloseLibraryWindow());
                             ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
                             int cx = 0, cy = 0;
                             ASSERT_TRUE(WaitForCanvas(cx, cy));
                             ASSERT_TRUE(PickTool(kDrawGroup, kDrawShape));
                             Drag(cx - 150, cy - 60, cx + 150, cy + 60);
                             ASSERT_TRUE(PickTool(kBoneGroup, kAddBone));
                             Drag(cx - 200, cy, cx + 100, cy);
                             ASSERT_TRUE(PickTool(kDrawGroup, kSelectPoints));
                             Drag(cx - 250, cy - 120, cx + 250, cy + 120);
                             ASSERT_TRUE(PickTool(kBoneGroup, kBindPoints));
                             Click(cx - 50, cy);
                             matches.push_back(CanvasAgainstRender(document, 0, [&] {
                                 return AnswerPanel("ctrl+s", "Save As", document) &&
                                        WaitFor([&] { return Title() == "palette.zavo - Zavo"; });
                             }));
                             for (int frame = 0; frame < 24; ++frame)
                                 ASSERT_TRUE(Press("Right"));
                             ASSERT_TRUE(PickTool(kBoneGroup, kManipulateBones));
                             Drag(cx + 50, cy, cx - 50, cy + 150);  // a turn clockwise on the screen
                             matches.push_back(CanvasAgainstRender(document, 24, again));
                             for (int frame = 24; frame < 48; ++frame)
                                 ASSERT_TRUE(Press("Right"));
                             // On round about the base, on the screen clockwise, past the way
                             // the bone pointed at rest.
                             std::vector<std::pair<int, int>> round;
                             for (int degrees = 45; degrees <= 290; degrees += 10) {
                                 const double a = degrees * M_PI / 180;
                                 round.emplace_back(cx - 200 + static_cast<int>(std::lround(160 * std::cos(a))),
                                                    cy + static_cast<int>(std::lround(160 * std::sin(a))));
                             }
                             Stroke(round);
                             matches.push_back(CanvasAgainstRender(document, 48, again));
                             for (int frame = 48; frame > 36; --frame)
                                 ASSERT_TRUE(Press("Left"));
                             matches.push_back(CanvasAgainstRender(document, 36, [] { return true; }));
                         }),
              0)
        << Read(At("err.txt"));
    EXPECT_EQ(matches, (std::vector<std::string>{"same", "same", "same", "same"}));
    // The saved rig: the points bound to the one bone, whose angle turned on
    // past half a turn from frame 24 to 48, clockwise on the screen.
    const std::string check =
        "python3 -c \"import json,math,sys,zipfile\n"
        "doc=json.loads(zipfile.ZipFile(sys.argv[1]).read('Project.zavoproj'))\n"
        "rig=doc['layers'][0]\n"
        "drawn=rig['layers'][0]\n"
        "angle=rig['skeleton']['bones'][0]['anim_angle']\n"
        "keys=dict(zip(angle['when'], angle['val']))\n"
        "print(rig['type'], sorted(set(p['parent'] for p in drawn['mesh']['points'])), angle['when'],"
        " keys[48]-keys[24] < -math.pi)\" '" + document + "' 2>&1";
    EXPECT_EQ(Output(check), "BoneLayer [0] [0, 24, 48] True");
}

// The desktop maximises the window at the first start and the program keeps
// the shape it got; the next start restores that shape and shows the same
// layout: the status bar and the canvas where the first start had them.
TEST_F(ZavoEditorProgram, TheSecondStartLaysTheWindowOutAsTheFirstDid)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    WriteWorkingDefaults();
    // The rows, from the window's top, where the colour changes down its
    // left edge (the bars, the palette, the panels below it, the status bar),
    // once the window shows something and two looks a moment apart agree;
    // and the window's inner height.
    const auto layout = [] {
        std::string last, now;
        WaitFor([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::string info = MainWindowInfo().second;
            const int top = Figure(info, "Absolute upper-left Y:"), height = Figure(info, "Height:");
            std::istringstream lines(Output("/usr/bin/import -window root -crop 1x" + std::to_string(height) + "+" +
                                            std::to_string(Figure(info, "Absolute upper-left X:") + 2) + "+" +
                                            std::to_string(top) + " txt:- 2>/dev/null | tail -n +2 | awk '{print $3}'"));
            now = "height " + std::to_string(height) + ", changes at";
            std::string previous;
            bool drawn = false;
            int y = 0;
            for (std::string colour; std::getline(lines, colour); ++y) {
                if (y > 0 && colour != previous) {
                    now += " " + std::to_string(y);
                    drawn = true;
                }
                previous = colour;
            }
            return height > 0 && drawn && std::exchange(last, now) == now;
        }, kStepWait);
        return now;
    };
    std::string first, second;
    ASSERT_EQ(RunAndQuit(1, [&] { first = layout(); }), 0) << Read(At("err.txt"));
    ASSERT_EQ(RunAndQuit(1, [&] { second = layout(); }), 0) << Read(At("err.txt"));
    EXPECT_EQ(first, second);
}

// A laptop's desktop asks for one and a half times the size: the canvas
// shows the drawing where the command line's render of the saved file has
// it, neither magnified nor cut off. Run on a screen of 2560 x 2048 pixels.
TEST_F(ZavoEditorProgram, AtADesktopScaleOfOneAndAHalfTheCanvasShowsWhatTheRendererDraws)
{
    if (!HasDisplay() || system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    if (Output("xdpyinfo 2>/dev/null | awk '/dimensions:/{print $2}'") != "2560x2048")
        GTEST_SKIP() << "needs a screen of 2560 x 2048 pixels";
    WriteWorkingDefaults();
    std::filesystem::copy(std::string(ZAVO_SOURCE_DIR) + "/resources/Support/Scripts", At("resources/Support/Scripts"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(At("docs"));
    const std::string document = At("docs/scaled.zavo");
    std::string match;
    setenv("QT_SCREEN_SCALE_FACTORS", "1.5", 1);
    const int status = RunAndQuit(1, [&] {
        ASSERT_TRUE(CloseLibraryWindow());
        ASSERT_TRUE(PressUntil("ctrl+n", [] { return Title() == "Untitled.zavo - Zavo"; }));
        int cx = 0, cy = 0;
        ASSERT_TRUE(WaitForCanvas(cx, cy));
        const std::string empty = SettledCanvas(cx, cy);
        ASSERT_TRUE(Press("r"));
        Drag(cx - 300, cy - 120, cx + 300, cy + 120);
        // A slow machine may take a while to draw the new shape at this scale.
        ASSERT_TRUE(WaitFor([&] { return SettledCanvas(cx, cy) != empty; }, kStepWait));
        match = CanvasAgainstRender(document, 0, [&] {
            return AnswerPanel("ctrl+s", "Save As", document) &&
                   WaitFor([&] { return Title() == "scaled.zavo - Zavo"; });
        });
    });
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    ASSERT_EQ(status, 0) << Read(At("err.txt"));
    EXPECT_EQ(match, "same");
}
