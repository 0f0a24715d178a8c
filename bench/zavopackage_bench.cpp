// The model package "zavo" beside functions bound by hand with luaL_setfuncs
// on a plain userdata: a layer's IsVisible, a channel field read and an
// AnimVec2's GetValue, which hands out a new value each call.
#include "benchratio.h"
#include "bindingruntime.h"
#include "meshlayer.h"
#include "scriptmanager.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>

namespace {

// Times a million script calls per benchmark iteration through the package's bindings and through
// hand-written ones, then prints the ratio of each pair. One Lua state and one layer serve every
// benchmark, and both sides publish their objects under the same globals, "layer" and "channel".
// Each benchmark must therefore install its own side before it calls TimeLoop, whatever ran
// earlier.
constexpr int kCalls = 1000000;

ScriptManager& Host()
{
    // Held by pointer and never deleted, so no destructor runs at exit and the globals set in this
    // state last from one benchmark to the next.
    static ScriptManager* host = new ScriptManager;
    return *host;
}

MeshLayer& Layer()
{
    static MeshLayer* layer = [] {
        auto* made = new MeshLayer;
        made->fPhysicsNudge.SetValue(10, PF_Vector2(1, 2));
        return made;
    }();
    return *layer;
}

// A failed chunk leaves its message on the stack, popped here; the chunks passed in return
// nothing, so the stack ends level either way.
void Run(lua_State* state, const char* code)
{
    if (luaL_dostring(state, code) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
        lua_pop(state, 1);
    }
}

ZavoLayer* HandLayer(lua_State* state)
{
    return *static_cast<ZavoLayer**>(lua_touserdata(state, 1));
}

int HandIsVisible(lua_State* state)
{
    lua_pushboolean(state, HandLayer(state)->IsVisible());
    return 1;
}

// Pushes a pointer into the layer itself, without a metatable or finalizer: it owns nothing and is
// valid only while the layer lives.
int HandAlpha(lua_State* state)
{
    *static_cast<AnimVal**>(lua_newuserdata(state, sizeof(AnimVal*))) = &HandLayer(state)->fAlpha;
    return 1;
}

// The userdata block holds only a pointer, so Lua frees that slot by itself but the vector behind
// it has to be deleted here.
int HandVectorGc(lua_State* state)
{
    delete *static_cast<PF_Vector2**>(lua_touserdata(state, 1));
    return 0;
}

int HandGetValue(lua_State* state)
{
    auto* channel = *static_cast<AnimVec2**>(lua_touserdata(state, 1));
    auto* value = new PF_Vector2(channel->GetValue(static_cast<int>(luaL_optnumber(state, 2, 0))));
    *static_cast<PF_Vector2**>(lua_newuserdata(state, sizeof(PF_Vector2*))) = value;
    lua_newtable(state);
    lua_pushcfunction(state, HandVectorGc);
    // Set before the metatable is attached, because Lua marks an object for finalization only if
    // __gc is already present at that moment.
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    return 1;
}

// Leaves one userdata on the stack for the caller to name. Methods sit in a table used as __index,
// so a lookup such as layer:IsVisible runs no C function. There is no __gc, as the object stays
// owned by the C++ side.
void PushHandBound(lua_State* state, void* object, const luaL_Reg* functions)
{
    *static_cast<void**>(lua_newuserdata(state, sizeof(void*))) = object;
    lua_newtable(state);
    lua_newtable(state);
    luaL_setfuncs(state, functions, 0);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
}

// Times the script's global Loop over a million rounds.
void TimeLoop(benchmark::State& state, const char* loop)
{
    lua_State* lua = Host().State();
    Run(lua, loop);
    for (auto _ : state) {
        lua_getglobal(lua, "Loop");
        lua_pushnumber(lua, kCalls);
        // One result is asked for and an error also leaves one value, so the single pop below
        // balances both outcomes.
        lua_pcall(lua, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    // Runs after timing has ended, so userdata left by this loop is not collected at the next
    // benchmark's expense.
    Run(lua, "collectgarbage()");
}

void SetGenerated()
{
    tolua_pushusertype(Host().State(), &Layer(), "ZavoLayer");
    lua_setglobal(Host().State(), "layer");
    tolua_pushusertype(Host().State(), &Layer().fPhysicsNudge, "AnimVec2");
    lua_setglobal(Host().State(), "channel");
}

void SetHandBound()
{
    const luaL_Reg layerFunctions[] = {{"IsVisible", HandIsVisible}, {"fAlpha", HandAlpha}, {nullptr, nullptr}};
    PushHandBound(Host().State(), &Layer(), layerFunctions);
    lua_setglobal(Host().State(), "layer");
    const luaL_Reg channelFunctions[] = {{"GetValue", HandGetValue}, {nullptr, nullptr}};
    PushHandBound(Host().State(), &Layer().fPhysicsNudge, channelFunctions);
    lua_setglobal(Host().State(), "channel");
}

void BM_IsVisible_Package(benchmark::State& state)
{
    SetGenerated();
    TimeLoop(state, "function Loop(n) local s = 0 for i = 1, n do if layer:IsVisible() then s = s + 1 end end return s end");
}
// With a million calls per iteration, a figure in milliseconds reads directly as nanoseconds per
// call: 50 ms means 50 ns.
BENCHMARK(BM_IsVisible_Package)->Unit(benchmark::kMillisecond);

void BM_IsVisible_HandBound(benchmark::State& state)
{
    SetHandBound();
    TimeLoop(state, "function Loop(n) local s = 0 for i = 1, n do if layer:IsVisible() then s = s + 1 end end return s end");
}
BENCHMARK(BM_IsVisible_HandBound)->Unit(benchmark::kMillisecond);

// The field is a getter in the package; by hand, a function the loop calls.
void BM_AlphaField_Package(benchmark::State& state)
{
    SetGenerated();
    TimeLoop(state, "function Loop(n) local a for i = 1, n do a = layer.fAlpha end return 1 end");
}
BENCHMARK(BM_AlphaField_Package)->Unit(benchmark::kMillisecond);

void BM_AlphaField_HandBound(benchmark::State& state)
{
    SetHandBound();
    TimeLoop(state, "function Loop(n) local a for i = 1, n do a = layer:fAlpha() end return 1 end");
}
BENCHMARK(BM_AlphaField_HandBound)->Unit(benchmark::kMillisecond);

void BM_Vec2GetValue_Package(benchmark::State& state)
{
    SetGenerated();
    TimeLoop(state, "function Loop(n) local v for i = 1, n do v = channel:GetValue(5) end return 1 end");
}
BENCHMARK(BM_Vec2GetValue_Package)->Unit(benchmark::kMillisecond);

void BM_Vec2GetValue_HandBound(benchmark::State& state)
{
    SetHandBound();
    TimeLoop(state, "function Loop(n) local v for i = 1, n do v = channel:GetValue(5) end return 1 end");
}
BENCHMARK(BM_Vec2GetValue_HandBound)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The last argument is the goal: at 2.5 the package may take up to two and a half times the
    // hand-bound time. The names must match the registered functions.
    reporter.PrintRatio("layer:IsVisible()", "BM_IsVisible_Package", "BM_IsVisible_HandBound", 2.5);
    reporter.PrintRatio("layer.fAlpha", "BM_AlphaField_Package", "BM_AlphaField_HandBound", 2.5);
    reporter.PrintRatio("AnimVec2:GetValue", "BM_Vec2GetValue_Package", "BM_Vec2GetValue_HandBound", 3.0);
    benchmark::Shutdown();
    return 0;
}
