// The editor's start-up to its shown main window, in a fresh home, beside a
// Qt program that shows one widget of the same size. Needs an X server (run it
// under xvfb-run -a) and xdotool, which waits for the window to be shown.
#include "benchratio.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// Starts `program`, waits until a window named `title` is shown, then ends it.
void StartUntilShown(benchmark::State& state, const char* program, const char* title)
{
    if (!getenv("DISPLAY")) {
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
        const std::string wait = std::string("xdotool search --sync --onlyvisible --name '^") + title + "$' >/dev/null";
        if (system(wait.c_str()) != 0)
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
    reporter.PrintRatio("start-up to the shown main window", "BM_Startup_Zavo", "BM_Startup_QtWidget", 4.0, wall);
    const double seconds = reporter.Seconds("BM_Startup_Zavo", wall);
    if (seconds >= 0)
        std::printf("zavo start-up: %.2f s (goal under 1.5 s)%s\n", seconds, seconds < 1.5 ? "" : "  <-- over");
    benchmark::Shutdown();
    return 0;
}
