// The script console and the script packages beside plain references:
// 10,000 lines printed by a worker while the main loop runs, through the
// console, beside the same lines appended to a QPlainTextEdit kept to 128
// blocks (with the longest pause of the main loop for both); and 10^6 calls
// of PF_Message:GetInt from a script, through the generated binding, beside
// the same C++ call bound by hand with luaL_setfuncs.
#include "benchratio.h"

#include "pf_app.h"
#include "pf_font.h"
#include "pf_luaconsole.h"
#include "pf_message.h"
#include "pfi_consoleview.h"
#include "scriptmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QtGlobal>

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Runs two pairs of benchmarks and reports each as a ratio against a goal. In the first pair a
// worker thread floods a view that the main thread must keep up with: RunLoopUntil turns the event
// loop until the last line has arrived, and the longest pause it saw goes into gLongestPause for
// main to report. In the second pair two Lua states run the same script, kLoop, each with its own
// global `message`. main sets up Qt, the locale and the font before the runs and reads the
// reporter after them.
constexpr int kLines = 10000;
// Each state must hold a global `message` that answers GetInt before this runs. Copying it to a
// local leaves the global lookup out of the million calls.
constexpr const char* kLoop = "local m = message for i = 1, 1000000 do local v = m:GetInt('n') end";

// Each entry keeps the maximum over all iterations and stays 0 if its benchmark did not run.
double gLongestPause[2] = {0, 0};  // milliseconds: console, text edit

// Turns the main loop until `done` says so; the longest pause between two
// turns, in milliseconds.
double RunLoopUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        // A pause runs from the end of one turn to the end of the next: turns ending at 2, 9 and
        // 12 ms give 7 ms. The 5 ms limit is checked between events, so one slow event shows in
        // full.
        longest = std::max(longest, now - last);
        last = now;
    }
    return static_cast<double>(longest) / 1e6;
}

// Compares only the newest line; a missing console or an empty view counts as not there yet, so
// the caller keeps turning the loop.
bool ConsoleShows(const std::string& text)
{
    PF_LuaConsole* console = PF_LuaConsole::gConsole.load();
    return console && !console->ConsoleView()->Lines().empty() &&
           text == console->ConsoleView()->Lines().back().fText.Buffer();
}

void BM_ConsoleWorkerLines(benchmark::State& state)
{
    // Sent before the timed loop, so the cost of the very first message is not measured.
    PF_LuaConsole::AddMessage("start", rgb_color {0, 0, 0, 255});
    for (auto _ : state) {
        std::thread worker([] {
            for (int i = 0; i < kLines; ++i)
                PF_LuaConsole::AddMessage(std::to_string(i).c_str(), rgb_color {0, 0, 0, 255});
        });
        const std::string last = std::to_string(kLines - 1);
        gLongestPause[0] = std::max(gLongestPause[0], RunLoopUntil([&] { return ConsoleShows(last); }));
        // Joined only after the wait: joining first would stop the main loop for as long as the
        // worker runs.
        worker.join();
        // Puts another line after 9999, since a view still ending in 9999 would end the next
        // iteration's wait before its own lines came.
        PF_LuaConsole::AddMessage("reset", rgb_color {0, 0, 0, 255});
    }
}
// Wall time, because the work is split between the worker and the main thread.
BENCHMARK(BM_ConsoleWorkerLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainTextEditLines(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setMaximumBlockCount(128);
    edit.resize(400, 128);
    edit.show();
    for (auto _ : state) {
        // The queued calls refer to this counter and to `edit`; waiting until it reaches kLines
        // means that none of them is left to run when it goes out of scope.
        std::atomic<int> appended {0};
        std::thread worker([&edit, &appended] {
            for (int i = 0; i < kLines; ++i) {
                const QString line = QString::number(i);
                // A widget may be touched only on the GUI thread, so the call is queued there;
                // `line` is captured by value because it is gone from the worker by then.
                QMetaObject::invokeMethod(&edit, [&edit, &appended, line] {
                    edit.appendPlainText(line);
                    edit.show();
                    edit.raise();
                    ++appended;
                }, Qt::QueuedConnection);
            }
        });
        gLongestPause[1] = std::max(gLongestPause[1], RunLoopUntil([&] { return appended.load() == kLines; }));
        worker.join();
    }
}
BENCHMARK(BM_PlainTextEditLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MessageGetIntGenerated(benchmark::State& state)
{
    ScriptManager host;
    PF_Message message;
    message.Set("n", 5);
    {
        lua_getglobal(host.State(), "PF");
        lua_getfield(host.State(), -1, "GUI");
        lua_getfield(host.State(), -1, "PF_Message");
        lua_getfield(host.State(), -1, "new");
        // Passes the class table as self, as PF_Message:new() would; the call replaces function
        // and argument with the new object.
        lua_pushvalue(host.State(), -2);
        lua_call(host.State(), 1, 1);
        lua_setglobal(host.State(), "made");
        lua_settop(host.State(), 0);
    }
    // kLoop reads `message`; `made` names the same object for the delete after the last run.
    luaL_dostring(host.State(), "made:Set('n', 5) message = made");
    for (auto _ : state)
        luaL_dostring(host.State(), kLoop);
    luaL_dostring(host.State(), "made:delete()");
}
BENCHMARK(BM_MessageGetIntGenerated)->Unit(benchmark::kMillisecond);

int HandGetInt(lua_State* state)
{
    // The userdata holds a pointer to the message, not the message itself; a value with another
    // metatable raises a Lua error here.
    auto* message = *static_cast<PF_Message**>(luaL_checkudata(state, 1, "BenchMessage"));
    lua_pushnumber(state, message->GetInt(luaL_checkstring(state, 2)));
    return 1;
}

void BM_MessageGetIntByHand(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> lua(luaL_newstate(), lua_close);
    luaL_openlibs(lua.get());
    PF_Message message;
    message.Set("n", 5);
    const luaL_Reg methods[] = {{"GetInt", HandGetInt}, {nullptr, nullptr}};
    luaL_newmetatable(lua.get(), "BenchMessage");
    lua_newtable(lua.get());
    luaL_setfuncs(lua.get(), methods, 0);
    // With a plain table as __index, finding GetInt is a table lookup with no C call.
    lua_setfield(lua.get(), -2, "__index");
    // The metatable stays in the registry, where luaL_setmetatable finds it by name.
    lua_pop(lua.get(), 1);
    *static_cast<PF_Message**>(lua_newuserdata(lua.get(), sizeof(PF_Message*))) = &message;
    luaL_setmetatable(lua.get(), "BenchMessage");
    lua_setglobal(lua.get(), "message");
    for (auto _ : state)
        luaL_dostring(lua.get(), kLoop);
}
BENCHMARK(BM_MessageGetIntByHand)->Unit(benchmark::kMillisecond);

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    qInstallMessageHandler(Quiet);  // the offscreen platform's notes on raising windows
    // On Unix QApplication takes the locale from the environment, which could turn the decimal
    // point into a comma for C number formatting and for Lua; hence set after it.
    std::setlocale(LC_NUMERIC, "C");
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_App::gRegularFont = font.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("10,000 worker lines, console vs QPlainTextEdit", "BM_ConsoleWorkerLines",
                        "BM_PlainTextEditLines", 1.5, RatioReporter::Clock::Real);
    reporter.PrintRatio("10^6 PF_Message:GetInt, generated vs luaL_setfuncs", "BM_MessageGetIntGenerated",
                        "BM_MessageGetIntByHand", 2.5);
    std::printf("longest main-loop pause beside the console's: text edit %.1f ms\n", gLongestPause[1]);
    // A negative time means the benchmark did not run. Its pause would still be 0 and would pass
    // the goal of 50 ms, so it is reported as not measured.
    if (reporter.Seconds("BM_ConsoleWorkerLines", RatioReporter::Clock::Real) >= 0.0)
        ReportGoal("longest main-loop pause, console", gLongestPause[0], GoalSense::AtMost, 50.0, " ms");
    else
        ReportGoalNotMeasured("longest main-loop pause, console", "BM_ConsoleWorkerLines did not run");
    // Deleted while the application and the font still exist; the font pointer is cleared next,
    // before `font` frees the object at the end of main.
    if (PF_LuaConsole* console = PF_LuaConsole::gConsole.load())
        delete console;
    PF_App::gRegularFont = nullptr;
    benchmark::Shutdown();
    return 0;
}
