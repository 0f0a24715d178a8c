// The vector, rig and 3D classes of the model package "zavo" beside plain
// bindings made with luaL_setfuncs that hand out a new userdata per result: a
// sweep over a 100,000-point mesh reading each point's position, a bone's angle
// read and written, and a 3D mesh's point lookup beside std::unordered_map.
#include "benchratio.h"
#include "bindingruntime.h"
#include "m_mesh3d.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "scriptmanager.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kBoneRounds = 1000000;
constexpr int kUniquePoints = 50000;
// The script loops run a fixed number of rounds on both sides, so that neither
// side's figure depends on how many rounds the library chose to run.
constexpr int kRounds = 20;

ScriptManager& Host()
{
    static ScriptManager* host = new ScriptManager;
    return *host;
}

M_Mesh& BigMesh()
{
    static MeshLayer* layer = [] {
        auto* made = new MeshLayer;
        for (int i = 0; i < kPoints; ++i) {
            auto* point = new M_Point(0);
            point->fPos = PF_Vector2(static_cast<float>(i), 1.0f);
            made->Mesh()->TakePoint(point);
        }
        return made;
    }();
    return *layer->Mesh();
}

M_Bone& OneBone()
{
    static M_Skeleton* skeleton = new M_Skeleton;
    static M_Bone* bone = skeleton->AddBone(0);
    return *bone;
}

void Run(lua_State* state, const char* code)
{
    if (luaL_dostring(state, code) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
        lua_pop(state, 1);
    }
}

// ---- The plain bindings: a new userdata for every object result ----------------

template <class T>
T* Held(lua_State* state, int index)
{
    return *static_cast<T**>(lua_touserdata(state, index));
}

void PushPlain(lua_State* state, void* object, const char* metatable)
{
    *static_cast<void**>(lua_newuserdata(state, sizeof(void*))) = object;
    luaL_setmetatable(state, metatable);
}

int PlainVectorIndex(lua_State* state)
{
    const char* key = lua_tostring(state, 2);
    const PF_Vector2* v = Held<PF_Vector2>(state, 1);
    lua_pushnumber(state, key && key[0] == 'x' ? v->x : v->y);
    return 1;
}

int PlainPointIndex(lua_State* state)
{
    PushPlain(state, &Held<M_Point>(state, 1)->fPos, "plain.Vector2");
    return 1;
}

int PlainMeshPoint(lua_State* state)
{
    PushPlain(state, BigMesh().fPoints[static_cast<size_t>(luaL_checkinteger(state, 2))], "plain.Point");
    return 1;
}

int PlainBoneIndex(lua_State* state)
{
    lua_pushnumber(state, Held<M_Bone>(state, 1)->fAngle);
    return 1;
}

int PlainBoneNewIndex(lua_State* state)
{
    Held<M_Bone>(state, 1)->fAngle = static_cast<float>(luaL_checknumber(state, 3));
    return 0;
}

void DefinePlain(lua_State* state, const char* name, const luaL_Reg* functions)
{
    luaL_newmetatable(state, name);
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}

void SetPlain()
{
    lua_State* lua = Host().State();
    const luaL_Reg vector[] = {{"__index", PlainVectorIndex}, {nullptr, nullptr}};
    const luaL_Reg point[] = {{"__index", PlainPointIndex}, {nullptr, nullptr}};
    const luaL_Reg bone[] = {{"__index", PlainBoneIndex}, {"__newindex", PlainBoneNewIndex}, {nullptr, nullptr}};
    DefinePlain(lua, "plain.Vector2", vector);
    DefinePlain(lua, "plain.Point", point);
    DefinePlain(lua, "plain.Bone", bone);
    // The mesh: a table whose Point makes the point's userdata.
    lua_newtable(lua);
    lua_pushcfunction(lua, PlainMeshPoint);
    lua_setfield(lua, -2, "Point");
    lua_setglobal(lua, "mesh");
    PushPlain(lua, &OneBone(), "plain.Bone");
    lua_setglobal(lua, "bone");
}

void SetGenerated()
{
    lua_State* lua = Host().State();
    tolua_pushusertype(lua, &BigMesh(), "M_Mesh");
    lua_setglobal(lua, "mesh");
    tolua_pushusertype(lua, &OneBone(), "M_Bone");
    lua_setglobal(lua, "bone");
}

// Every round starts from a fully collected state: each side pays for the
// collection of its own garbage as it makes it, never for what an earlier
// round or the other side left behind. Two passes, because a box with a
// finalizer is only freed by the collection after the one that finalizes it.
void CollectAll(lua_State* lua)
{
    lua_gc(lua, LUA_GCCOLLECT, 0);
    lua_gc(lua, LUA_GCCOLLECT, 0);
}

// Times the script's global Loop.
void TimeLoop(benchmark::State& state, const char* loop, int rounds)
{
    lua_State* lua = Host().State();
    Run(lua, loop);
    for (auto _ : state) {
        state.PauseTiming();
        CollectAll(lua);
        state.ResumeTiming();
        lua_getglobal(lua, "Loop");
        lua_pushnumber(lua, rounds);
        if (lua_pcall(lua, 1, 1, 0) != LUA_OK)
            std::fprintf(stderr, "%s\n", lua_tostring(lua, -1));
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    CollectAll(lua);
}

const char* const kSweep =
    "function Loop(n) local s = 0 for i = 0, n - 1 do s = s + mesh:Point(i).fPos.x end return s end";
const char* const kBoneStep = "function Loop(n) for i = 1, n do bone.fAngle = bone.fAngle + 0.01 end return 1 end";

void BM_PointSweep_Package(benchmark::State& state)
{
    SetGenerated();
    TimeLoop(state, kSweep, kPoints);
}
BENCHMARK(BM_PointSweep_Package)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_PointSweep_Plain(benchmark::State& state)
{
    SetPlain();
    TimeLoop(state, kSweep, kPoints);
}
BENCHMARK(BM_PointSweep_Plain)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_BoneAngle_Package(benchmark::State& state)
{
    SetGenerated();
    TimeLoop(state, kBoneStep, kBoneRounds);
}
BENCHMARK(BM_BoneAngle_Package)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_BoneAngle_Plain(benchmark::State& state)
{
    SetPlain();
    TimeLoop(state, kBoneStep, kBoneRounds);
}
BENCHMARK(BM_BoneAngle_Plain)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

std::vector<PF_Vector3> UniquePoints()
{
    std::vector<PF_Vector3> points;
    for (int i = 0; i < kUniquePoints; ++i)
        points.emplace_back(static_cast<float>(i % 97), static_cast<float>(i / 97), static_cast<float>(i % 13) * 0.5f);
    return points;
}

// Every point is there already: the lookups find them.
void BM_AddUniquePoint_Mesh(benchmark::State& state)
{
    const std::vector<PF_Vector3> points = UniquePoints();
    M_Mesh3D mesh;
    for (const PF_Vector3& p : points)
        mesh.AddUniquePoint(p);
    for (auto _ : state)
        for (const PF_Vector3& p : points)
            benchmark::DoNotOptimize(mesh.AddUniquePoint(p));
}
BENCHMARK(BM_AddUniquePoint_Mesh)->Unit(benchmark::kMillisecond);

struct PointHash {
    size_t operator()(const PF_Vector3& p) const
    {
        unsigned bits[3];
        std::memcpy(&bits[0], &p.x, 4);
        std::memcpy(&bits[1], &p.y, 4);
        std::memcpy(&bits[2], &p.z, 4);
        return (static_cast<size_t>(bits[0]) * 73856093u) ^ (static_cast<size_t>(bits[1]) * 19349663u) ^
               (static_cast<size_t>(bits[2]) * 83492791u);
    }
};

struct PointEqual {
    bool operator()(const PF_Vector3& a, const PF_Vector3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

void BM_AddUniquePoint_UnorderedMap(benchmark::State& state)
{
    const std::vector<PF_Vector3> points = UniquePoints();
    std::unordered_map<PF_Vector3, int, PointHash, PointEqual> map;
    for (const PF_Vector3& p : points)
        map.emplace(p, static_cast<int>(map.size()));
    for (auto _ : state)
        for (const PF_Vector3& p : points)
            benchmark::DoNotOptimize(map.emplace(p, static_cast<int>(map.size())).first->second);
}
BENCHMARK(BM_AddUniquePoint_UnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("mesh:Point(i).fPos.x", "BM_PointSweep_Package", "BM_PointSweep_Plain", 2.0);
    reporter.PrintRatio("bone.fAngle = bone.fAngle + 0.01", "BM_BoneAngle_Package", "BM_BoneAngle_Plain", 2.5);
    reporter.PrintRatio("AddUniquePoint", "BM_AddUniquePoint_Mesh", "BM_AddUniquePoint_UnorderedMap", 3.0);
    benchmark::Shutdown();
    return 0;
}
