// The script host beside plain Lua: tool calls through the host's call protocol
// beside lua_getfield and lua_pcall, generated bindings beside functions bound
// by hand with luaL_setfuncs, the package's vectors and matrices beside plain
// Lua tables, folder listing and copying beside find and cp -r, and deleting
// 5,000 selected layers beside deleting 500 (linear: 10 times).
#include "benchprocess.h"
#include "benchratio.h"
#include "bindingruntime.h"
#include "grouplayer.h"
#include "keyevent.h"
#include "meshlayer.h"
#include "pf_fileop.h"
#include "pf_message.h"
#include "pf_pathlister.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "scriptprefs.h"
#include "zavodoc.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Serves both as the number of calls in the C++ loops and as the argument `n` of the Lua Loop
// functions, so a change affects both sides of each comparison alike.
constexpr int kCalls = 1000000;
constexpr int kFiles = 10000;
// The script loops run a fixed number of rounds on both sides.
constexpr int kRounds = 10;

// One host and one Lua state serve all script benchmarks. Globals such as Tool and Loop therefore
// outlast the benchmark that set them, and each loop benchmark defines its own Loop before timing
// it. The host is created on first use and not deleted.
ScriptManager& Host()
{
    static ScriptManager* host = [] {
        auto* made = new ScriptManager;
        luaL_dostring(made->State(), "Tool = {}  function Tool:OnMouseMoved(n) count = (count or 0) + n end");
        return made;
    }();
    return *host;
}

void Run(lua_State* state, const char* code)
{
    // On failure Lua leaves the message on the stack; popping it keeps the shared state balanced
    // for the benchmarks that follow.
    if (luaL_dostring(state, code) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
        lua_pop(state, 1);
    }
}

void BM_ToolCall_Host(benchmark::State& state)
{
    ScriptManager& host = Host();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            if (host.PrepareToCallObject("Tool", "OnMouseMoved") == 0) {
                host.PushNumberArg(1);
                host.CompleteCall();
            }
}
BENCHMARK(BM_ToolCall_Host)->Unit(benchmark::kMillisecond);

void BM_ToolCall_PlainLua(benchmark::State& state)
{
    lua_State* lua = Host().State();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            // The method gets its object by hand: with Tool and then the function on the stack,
            // index -2 copies Tool as `self`. The call consumes the function and its two
            // arguments, leaving Tool for the final pop.
            lua_getglobal(lua, "Tool");
            lua_getfield(lua, -1, "OnMouseMoved");
            lua_pushvalue(lua, -2);
            lua_pushnumber(lua, 1);
            lua_pcall(lua, 2, 0, 0);
            lua_pop(lua, 1);
        }
}
BENCHMARK(BM_ToolCall_PlainLua)->Unit(benchmark::kMillisecond);

// Every round starts from a fully collected state, so that each side pays for
// collecting its own garbage as it makes it, never for what an earlier round or
// the other side left behind. Two passes: a box with a finalizer is only freed
// by the collection after the one that finalizes it.
void CollectAll(lua_State* lua)
{
    lua_gc(lua, LUA_GCCOLLECT, 0);
    lua_gc(lua, LUA_GCCOLLECT, 0);
}

// Times the script's global Loop over a million rounds.
void TimeLoop(benchmark::State& state, lua_State* lua)
{
    for (auto _ : state) {
        // The collection is kept off the clock, while garbage made by Loop itself is collected on
        // it.
        state.PauseTiming();
        CollectAll(lua);
        state.ResumeTiming();
        lua_getglobal(lua, "Loop");
        lua_pushnumber(lua, kCalls);
        // A call leaves exactly one value, the result or an error message, so the single pop
        // balances the stack either way. Reading the value keeps the loop's result in use.
        lua_pcall(lua, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
}

// The hand-bound reference: a userdata whose metatable holds C functions.
int HandGetInt(lua_State* state)
{
    // The userdata holds a pointer to the object and not the object itself, hence the double
    // indirection. Argument 1 must be a box made by PushHandBound for ScriptPrefs, since its type
    // is not checked.
    auto* prefs = *static_cast<ScriptPrefs**>(lua_touserdata(state, 1));
    lua_pushnumber(state, prefs->GetInt(luaL_checkstring(state, 2), static_cast<int>(luaL_optnumber(state, 3, 0))));
    return 1;
}

int HandShiftKey(lua_State* state)
{
    // A field read wrapped as a function, which is why the hand-bound script writes ev:shiftKey()
    // where the generated one reads ev.shiftKey.
    lua_pushboolean(state, (*static_cast<KeyEvent**>(lua_touserdata(state, 1)))->shiftKey);
    return 1;
}

// Leaves one value on the stack: a box with the object's address, whose metatable finds methods
// through __index. setfield takes the function table off the stack and setmetatable takes the
// metatable, so the box is on top again. The box does not own the object, which must outlive any
// use from Lua.
template <class T>
void PushHandBound(lua_State* state, T* object, const luaL_Reg* functions)
{
    *static_cast<T**>(lua_newuserdata(state, sizeof(T*))) = object;
    lua_newtable(state);
    lua_newtable(state);
    luaL_setfuncs(state, functions, 0);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
}

void BindingLoop(benchmark::State& state, bool generated)
{
    lua_State* lua = Host().State();
    // These objects live on the C++ stack while Lua globals point to them, so the globals have to
    // be cleared before this function returns.
    PF_Message message;
    ScriptPrefs prefs(&message);
    prefs.SetInt("key", 3);
    KeyEvent event(nullptr, 'a', 1);
    // Both scripts compute the same sum, 3 from GetInt in each round plus 1 if shift is held, so
    // the difference in time comes from the bindings.
    if (generated) {
        tolua_pushusertype(lua, &prefs, "ScriptPrefs");
        lua_setglobal(lua, "prefs");
        tolua_pushusertype(lua, &event, "KeyEvent");
        lua_setglobal(lua, "ev");
        Run(lua, "function Loop(n) local s = 0 for i = 1, n do s = s + prefs:GetInt('key') if ev.shiftKey then s = s + 1 end end return s end");
    } else {
        // The pair of null pointers ends each list. luaL_setfuncs copies the entries into a Lua
        // table, so the arrays may go when this block ends.
        const luaL_Reg prefsFunctions[] = {{"GetInt", HandGetInt}, {nullptr, nullptr}};
        const luaL_Reg eventFunctions[] = {{"shiftKey", HandShiftKey}, {nullptr, nullptr}};
        PushHandBound(lua, &prefs, prefsFunctions);
        lua_setglobal(lua, "prefs");
        PushHandBound(lua, &event, eventFunctions);
        lua_setglobal(lua, "ev");
        Run(lua, "function Loop(n) local s = 0 for i = 1, n do s = s + prefs:GetInt('key') if ev:shiftKey() then s = s + 1 end end return s end");
    }
    TimeLoop(state, lua);
    // Drops the references to `prefs` and `event` while both still exist, then collects the boxes.
    Run(lua, "prefs, ev = nil, nil  collectgarbage()");
}

void BM_Binding_Generated(benchmark::State& state) { BindingLoop(state, true); }
BENCHMARK(BM_Binding_Generated)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
void BM_Binding_HandBound(benchmark::State& state) { BindingLoop(state, false); }
BENCHMARK(BM_Binding_HandBound)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// Running the setup replaces the global Loop that TimeLoop looks up by name, so the two steps must
// stay in this order.
void LuaLoop(benchmark::State& state, const char* setup)
{
    lua_State* lua = Host().State();
    Run(lua, setup);
    TimeLoop(state, lua);
    Run(lua, "collectgarbage()");
}

void BM_Vector2Add_Package(benchmark::State& state)
{
    // Each addition yields a new vector that replaces `s`, so the cost of creating and collecting
    // a million temporaries is part of what is measured.
    LuaLoop(state, R"(function Loop(n)
  local a, b = PF.Vector2:new_local(), PF.Vector2:new_local()
  a:Set(1, 2)  b:Set(0.5, 0.25)
  local s = a
  for i = 1, n do s = s + b end
  return s.x
end)");
}
BENCHMARK(BM_Vector2Add_Package)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_Vector2Add_PlainTables(benchmark::State& state)
{
    // Each sum gets the metatable again, or the next `+` would find no __add. The result is 1 +
    // 0.5 * 1,000,000 = 500001.
    LuaLoop(state, R"(function Loop(n)
  local mt = {}
  mt.__add = function(p, q) return setmetatable({x = p.x + q.x, y = p.y + q.y}, mt) end
  local a, b = setmetatable({x = 1, y = 2}, mt), setmetatable({x = 0.5, y = 0.25}, mt)
  local s = a
  for i = 1, n do s = s + b end
  return s.x
end)");
}
BENCHMARK(BM_Vector2Add_PlainTables)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_MatrixTransform_Package(benchmark::State& state)
{
    // One vector is refilled in each round, so the script itself creates no object per round; what
    // remains is the cost of the two calls.
    LuaLoop(state, R"(function Loop(n)
  local m = PF.Matrix:new_local()
  m:Rotate(2, 0.3)  m:Translate(1, 2, 3)
  local v = PF.Vector3:new_local()
  for i = 1, n do v:Set(i, 1, 2)  m:Transform(v) end
  return v.x
end)");
}
BENCHMARK(BM_MatrixTransform_Package)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_MatrixTransform_PlainTables(benchmark::State& state)
{
    // The table holds the rotation and translation already multiplied, with the translation in
    // entries 13 to 15: the offset (1, 2, 3) turned by 0.3 gives about (0.364, 2.206, 3). The
    // divisor `w` is 1 for this matrix; it is still computed, as a general 4 x 4 transform needs
    // it.
    LuaLoop(state, R"(function Loop(n)
  local c, s = math.cos(0.3), math.sin(0.3)
  local m = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, c - 2 * s, s + 2 * c, 3, 1}
  local function transform(m, v)
    local x, y, z = v.x, v.y, v.z
    local w = x * m[4] + y * m[8] + z * m[12] + m[16]
    v.x = (x * m[1] + y * m[5] + z * m[9] + m[13]) / w
    v.y = (x * m[2] + y * m[6] + z * m[10] + m[14]) / w
    v.z = (x * m[3] + y * m[7] + z * m[11] + m[15]) / w
  end
  local v = {x = 0, y = 0, z = 0}
  for i = 1, n do v.x, v.y, v.z = i, 1, 2  transform(m, v) end
  return v.x
end)");
}
BENCHMARK(BM_MatrixTransform_PlainTables)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// A tree of 10,000 files in 100 folders, made once.
std::string Tree()
{
    static const std::string root = [] {
        const std::string folder = BenchScratchFile("scripthost_bench", "tree");
        // d99/f99 is the last file the loops write, so finding it means an earlier run got to the
        // end and its tree can be reused. After an interrupted run the loops start over and
        // rewrite what is there.
        if (!std::filesystem::exists(folder + "/d99/f99")) {
            for (int d = 0; d < 100; ++d) {
                const std::string sub = folder + "/d" + std::to_string(d);
                std::filesystem::create_directories(sub);
                for (int f = 0; f < kFiles / 100; ++f)
                    if (std::FILE* file = std::fopen((sub + "/f" + std::to_string(f)).c_str(), "w")) {
                        std::fputs("contents of a small file\n", file);
                        std::fclose(file);
                    }
            }
        }
        return folder;
    }();
    return root;
}

void BM_List_PathLister(benchmark::State& state)
{
    const std::string root = Tree();
    for (auto _ : state) {
        // Built inside the loop, so each round fills an empty result list and pays for setting up
        // the lister.
        PF_PathLister lister(root.c_str(), true);
        lister.fSuffixIncludes.Add("");
        lister.List();
        benchmark::DoNotOptimize(lister.fResults.Count());
    }
}
BENCHMARK(BM_List_PathLister)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_List_Find(benchmark::State& state)
{
    const std::string root = Tree();
    for (auto _ : state)
        RunProgram({"sh", "-c", "find '" + root + "' -name '.*' -prune -o ! -type d -print > /dev/null"});
}
BENCHMARK(BM_List_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Copy_CopyDirectory(benchmark::State& state)
{
    const std::string root = Tree();
    const std::string copy = BenchScratchFile("scripthost_bench", "ours");
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the previous copy is not timed, and it makes every round create the whole tree
        // anew.
        std::filesystem::remove_all(copy);
        state.ResumeTiming();
        PF_FileOp::CopyDirectory(root.c_str(), copy.c_str());
    }
}
BENCHMARK(BM_Copy_CopyDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Copy_CpR(benchmark::State& state)
{
    const std::string root = Tree();
    const std::string copy = BenchScratchFile("scripthost_bench", "theirs");
    for (auto _ : state) {
        state.PauseTiming();
        // Needed for the result as well as the timing: if the target folder existed, cp -r would
        // place the tree inside it instead of creating it under that name.
        std::filesystem::remove_all(copy);
        state.ResumeTiming();
        RunProgram({"cp", "-r", root, copy});
    }
}
BENCHMARK(BM_Copy_CpR)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every top-level layer selected, as select all leaves them in the panel.
void SelectEveryLayer(ZavoDoc* doc, int count)
{
    for (int i = 0; i < count; ++i)
        doc->AddLayer(new MeshLayer);
    // The first call starts the selection and the others add to it, hence the swapped flags.
    // `count` must be at least 1, because layer 0 is used without a check.
    doc->SetSelLayer(doc->Root()->Layer(0), false, true);
    for (int i = 1; i < count; ++i)
        doc->SetSelLayer(doc->Root()->Layer(i), true, false);
}

void BM_DeleteSelectedLayers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Deleting uses the document up, so each round needs a new one. Building and selecting
        // thousands of layers stays off the clock and cannot blur how the deletion itself grows.
        state.PauseTiming();
        auto doc = std::make_unique<ZavoDoc>();
        SelectEveryLayer(doc.get(), count);
        auto script = std::make_unique<ScriptInterface>(doc.get(), nullptr);
        state.ResumeTiming();
        script->DeleteMultipleLayers();
        benchmark::DoNotOptimize(doc->Root()->CountLayers());
        state.PauseTiming();
        // The script interface was given a plain pointer to the document, so it goes first.
        // Tearing both down is not timed.
        script.reset();
        doc.reset();
        state.ResumeTiming();
    }
}
// Each argument becomes part of the benchmark's name, which is how main refers to the two sizes as
// /500 and /5000.
BENCHMARK(BM_DeleteSelectedLayers)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These comparisons do their work inside this process and use the reporter's default clock.
    // The last number is the highest ratio that still meets the goal.
    reporter.PrintRatio("tool call", "BM_ToolCall_Host", "BM_ToolCall_PlainLua", 1.5);
    reporter.PrintRatio("prefs:GetInt and ev.shiftKey", "BM_Binding_Generated", "BM_Binding_HandBound", 2.5);
    reporter.PrintRatio("Vector2 addition", "BM_Vector2Add_Package", "BM_Vector2Add_PlainTables", 10);
    reporter.PrintRatio("Matrix:Transform", "BM_MatrixTransform_Package", "BM_MatrixTransform_PlainTables", 10);
    // find and cp -r run as child processes: only the wall clock sees their work.
    const auto wall = RatioReporter::Clock::Real;
    reporter.PrintRatio("listing 10,000 files", "BM_List_PathLister", "BM_List_Find", 1.5, wall);
    reporter.PrintRatio("copying 10,000 files", "BM_Copy_CopyDirectory", "BM_Copy_CpR", 1.3, wall);
    // This row compares the code with itself at ten times the size. A limit of 15 leaves room for
    // noise above the linear 10, and n log n growth, about 13.7, would also pass, while quadratic
    // growth is far outside.
    reporter.PrintRatio("deleting 5,000 selected layers / 500 (linear: 10, quadratic: 100)",
                        "BM_DeleteSelectedLayers/5000", "BM_DeleteSelectedLayers/500", 15.0);
    benchmark::Shutdown();
    return 0;
}
