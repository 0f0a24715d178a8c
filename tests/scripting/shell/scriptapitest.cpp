/*
 * Runs Lua snippets against a test document and carries values between the Lua state and the C++
 * assertions. SetUp points the global window, content layer and shell hooks at the fixture's own
 * members. Run wraps a snippet in a global function and calls it with a fresh interface object;
 * the snippet leaves its results in globals, which last from one run to the next because one host
 * serves the whole test. Text, Number and Object read them back, and Give sets one.
 */
#include "scriptapitest.h"

#include "bindingruntime.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "pf_lua.h"
#include "zavoglobals.h"

#include <lua.hpp>

#include <mutex>

void RecordingHandler::HandleMessage(PF_Message* message)
{
    Received received{message->fWhat, {}};
    for (int i = 0; i < message->CountKeys(); ++i) {
        const char* key = message->GetKeyName(i);
        received.entries.push_back(std::string(key) + "=" + message->FindText(key));
    }
    fReceived.push_back(received);
}

std::vector<int> RecordingHandler::Whats() const
{
    std::vector<int> whats;
    for (const Received& r : fReceived)
        whats.push_back(r.what);
    return whats;
}

void ScriptApiTest::SetUp()
{
    ScriptTest::SetUp();
    fHost = std::make_unique<ScriptManager>();
    PF_Lua::gMainWnd = &fWindow;
    PF_Lua::gMainLayer = &fMainLayer;
    fShell.fDocument = &fDoc;
    ScriptShell::Install(&fShell);
}

// The hooks are cleared because they point into this fixture, which is destroyed after each test.
void ScriptApiTest::TearDown()
{
    ScriptShell::Install(nullptr);
    PF_Lua::gMainWnd = nullptr;
    PF_Lua::gMainLayer = nullptr;
    fHost.reset();
    ScriptTest::TearDown();
}

std::unique_ptr<ScriptInterface> ScriptApiTest::Run(const std::string& body)
{
    auto context = std::make_unique<ScriptInterface>(&fDoc, nullptr);
    RunWith(*context, body);
    return context;
}

void ScriptApiTest::RunWith(ScriptInterface& context, const std::string& body)
{
    const std::string path = Write("test.lua", ("function Test(si)\n" + body + "\nend\n").c_str());
    // A failed assertion leaves only this function, so Run still returns its interface.
    ASSERT_EQ(fHost->PF_Lua::DoFile(path.c_str()), 0) << (Console().empty() ? "" : Console().back());
    ASSERT_EQ(fHost->PrepareToCallFunction("Test"), 0);
    fHost->PushUserTypeArg(&context, "ScriptInterface");
    fHost->CompleteCall();
    fHost->ReleaseObject(&context, sizeof(context));
    if (!fConsoleExpected) {
        EXPECT_TRUE(Console().empty()) << Console().front();
    }
}

std::string ScriptApiTest::Text(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(PF_Lua::gLuaLock);
    lua_State* state = fHost->State();
    lua_getglobal(state, name);
    // Numbers count as strings in Lua, so a global 12 reads "12"; a table reads "table". The text
    // is copied before the pop, since Lua may free it afterwards.
    std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1)
                        : lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false")
                        : lua_isnil(state, -1) ? "nil" : luaL_typename(state, -1);
    lua_pop(state, 1);
    return value;
}

double ScriptApiTest::Number(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(PF_Lua::gLuaLock);
    lua_State* state = fHost->State();
    lua_getglobal(state, name);
    // A global that is missing or not numeric reads as 0.
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
}

void* ScriptApiTest::Object(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(PF_Lua::gLuaLock);
    lua_State* state = fHost->State();
    lua_getglobal(state, name);
    // The type goes unchecked, so the caller must cast to the right one.
    void* object = lua_isuserdata(state, -1) ? tolua_tousertype(state, -1) : nullptr;
    lua_pop(state, 1);
    return object;
}

void ScriptApiTest::Give(const char* name, void* object, const char* type)
{
    std::lock_guard<std::recursive_mutex> lock(PF_Lua::gLuaLock);
    tolua_pushusertype(fHost->State(), object, type);
    lua_setglobal(fHost->State(), name);
}

void AddCurve(M_Mesh& mesh, const std::vector<PF_Vector2>& points, bool closed, const std::vector<int>& selected)
{
    // Selection indices count from this curve's first point: in a mesh already holding 3 points,
    // index 0 selects point 3.
    const int first = mesh.CountPoints();
    auto* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = closed;
    for (const PF_Vector2& at : points) {
        auto* point = new M_Point(0);
        point->SetPos(at, 0);
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i : selected)
        mesh.Point(first + i)->fSelected = true;
}
