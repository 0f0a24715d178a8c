// The editor's start-up to its shown main window, in a fresh home, beside a
// Qt program that shows one widget of the same size (goal: within 2x, and
// under 1.5 s). Needs an X server (run it under xvfb-run -a); the window list
// is read every 10 ms, as a test harness would, so the wait adds at most that.
#include "benchratio.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A fresh home whose preferences only hold the stamp and no content-folder
// question, which would wait for a person before the main window opens.
std::string FreshHome()
{
    char pattern[] = "/tmp/appstart_window_bench_XXXXXX";
    const std::string home = mkdtemp(pattern);
    const std::string prefs = home + "/.config/Hollin Works/Zavo/0";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs + "/Zavo0.user.settings")
        << "\"AskToCopyAppFiles\"\t\"FALSE\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"ZavoVersion\"\t\"20200101\"\n"
           "\"PF_Message_end\"\t\"TRUE\"\n";
    std::filesystem::create_directories(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    return home;
}

constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kGiveUpAfter = std::chrono::seconds(30);

// The X server's windows: whether a viewable one carries a title.
class WindowList {
public:
    WindowList() : fConnection(xcb_connect(nullptr, nullptr))
    {
        if (Connected()) {
            fRoot = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data->root;
            fUtf8Name = Atom("_NET_WM_NAME");
            fUtf8 = Atom("UTF8_STRING");
        }
    }
    ~WindowList() { xcb_disconnect(fConnection); }
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    bool Connected() const { return xcb_connection_has_error(fConnection) == 0; }
    bool Shows(const std::string& title) { return Connected() && Holds(fRoot, title); }

private:
    xcb_atom_t Atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(fConnection, xcb_intern_atom(fConnection, 0, strlen(name), name), nullptr), free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(fConnection, xcb_get_property(fConnection, 0, window, property, type, 0, 1024),
                                   nullptr),
            free);
        if (!reply || reply->format != 8)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }

    bool Viewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
            xcb_get_window_attributes_reply(fConnection, xcb_get_window_attributes(fConnection, window), nullptr),
            free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // `window` or one of its descendants is viewable and named `title`.
    bool Holds(xcb_window_t window, const std::string& title)
    {
        if (window != fRoot && Viewable(window) &&
            (Property(window, fUtf8Name, fUtf8) == title || Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title))
            return true;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(fConnection, xcb_query_tree(fConnection, window), nullptr), free);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (Holds(children[i], title))
                return true;
        return false;
    }

    xcb_connection_t* fConnection;
    xcb_window_t fRoot = XCB_WINDOW_NONE;
    xcb_atom_t fUtf8Name = XCB_ATOM_NONE;
    xcb_atom_t fUtf8 = XCB_ATOM_NONE;
};

// Reads the window list every poll interval until a viewable window named
// `title` shows; false when none has after the give-up time or `child` ended.
bool WaitUntilShown(WindowList& windows, const std::string& title, pid_t child)
{
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (windows.Shows(title))
            return true;
        if (waitpid(child, nullptr, WNOHANG) == child)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

// One connection for the whole run: a server started for this run alone (as
// xvfb-run starts it) resets when its last client goes, and a benchmark that
// connects during the reset finds no server.
WindowList& Windows()
{
    static WindowList windows;
    return windows;
}

// Starts `program`, waits until a window named `title` is shown, then ends it.
void StartUntilShown(benchmark::State& state, const char* program, const char* title)
{
    WindowList& windows = Windows();
    if (!getenv("DISPLAY") || !windows.Connected()) {
        state.SkipWithError("no X server: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = FreshHome();
        state.ResumeTiming();
        const pid_t child = fork();
        if (child == 0) {
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("XDG_DATA_HOME");
            setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(98);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!WaitUntilShown(windows, title, child))
            state.SkipWithError("the window did not show");
        state.PauseTiming();
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        std::filesystem::remove_all(home);
        state.ResumeTiming();
    }
}

void BM_Startup_Zavo(benchmark::State& state)
{
    // A fresh start shows its untitled document in the title.
    StartUntilShown(state, ZAVO_PROGRAM, "Untitled.zavo - Zavo");
}
BENCHMARK(BM_Startup_Zavo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Startup_QtWidget(benchmark::State& state)
{
    StartUntilShown(state, REFERENCE_PROGRAM, "Reference");
}
BENCHMARK(BM_Startup_QtWidget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto wall = RatioReporter::Clock::Real;
    reporter.PrintRatio("start-up to the shown main window", "BM_Startup_Zavo", "BM_Startup_QtWidget", 2.0, wall);
    reporter.PrintSeconds("zavo start-up to the shown main window", "BM_Startup_Zavo", 1.5, wall);
    benchmark::Shutdown();
    return 0;
}
