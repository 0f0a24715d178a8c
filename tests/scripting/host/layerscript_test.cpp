// Layer scripts through the application's script host.
#include "scriptmanager.h"

#include "audiolayer.h"
#include "bindingruntime.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "inserttextparams.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "pf_baseimage.h"
#include "pf_documentformat.h"
#include "mouseevent.h"
#include "notelayer.h"
#include "patchlayer.h"
#include "m_point.h"
#include "pf_font.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_message.h"
#include "scriptbudget.h"
#include "scriptinterface.h"
#include "scripttestsupport.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "trackingpoint.h"
#include "workersettings.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"
#include "zavolayer.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts its loads and, per layer name, its calls in a file-level variable.
constexpr const char* kCountingScript = R"(
loads = (loads or 0) + 1
local calls = 0
function LayerScript(si)
  calls = calls + 1
  _G["calls_" .. LayerNameOf(si.layer)] = calls
  _G["frame_" .. LayerNameOf(si.layer)] = si.layerFrame
end
)";

// What a generated method of a layer does with its self argument.
int LayerNameOf(lua_State* state)
{
    tolua_Error error;
    if (!tolua_isobject(state, 1, "ZavoLayer", &error))
        tolua_error(state, "#ferror in function 'LayerNameOf'.", &error);
    lua_pushstring(state, static_cast<ZavoLayer*>(tolua_tousertype(state, 1))->Name());
    return 1;
}

class PlainLayer : public ZavoLayer {
public:
    PlainLayer() = default;
    ZavoLayer* Clone() const override { return new PlainLayer(*this); }
    int LayerType() const override { return LT_IMAGE; }

protected:
    PlainLayer(const PlainLayer& other) = default;
};

class LayerScriptTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        fHost = std::make_unique<ScriptManager>();
        ZavoScriptHost::Install(fHost.get());
        lua_register(fHost->State(), "LayerNameOf", LayerNameOf);
    }
    void TearDown() override
    {
        PF_Lua::gMainWnd = nullptr;
        ZavoScriptHost::Install(nullptr);
        fHost.reset();
        ScriptTest::TearDown();
    }
    // A top-level layer of `doc` with the script.
    PlainLayer* AddLayer(ZavoDoc& doc, const char* name, const std::string& script)
    {
        auto* layer = new PlainLayer;
        layer->SetName(name);
        doc.AddLayer(layer);  // evaluates the layer once, before it has its script
        layer->SetLayerScript(script.c_str());
        return layer;
    }
    lua_Integer Global(const std::string& name) { return ScriptTest::Global(fHost->State(), name); }
    // The console gained one line after its first `before`: the refusal of
    // memory past the untrusted scripts' ceiling.
    static ::testing::AssertionResult RefusedPastTheCeiling(size_t before)
    {
        const std::vector<std::string> lines = Console();
        if (lines.size() != before + 1)
            return ::testing::AssertionFailure() << lines.size() << " console lines, " << before + 1 << " expected";
        if (lines.back().find("more memory than untrusted scripts may have") == std::string::npos)
            return ::testing::AssertionFailure() << lines.back();
        return ::testing::AssertionSuccess();
    }
    // Runs `script` as the layer's own, untrusted: it is stopped for running too
    // long, the console's one line says.
    void ExpectStoppedForRunningTooLong(ZavoLayer* layer, const char* file, const std::string& script)
    {
        layer->SetLayerScript(ScriptTest::Write(file, script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), 1u);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
    // The script files of these tests are trusted: they reach the real globals.
    std::string Write(const char* name, const char* text)
    {
        const std::string path = ScriptTest::Write(name, text);
        fHost->TrustFile(path.c_str());
        return path;
    }

    std::unique_ptr<ScriptManager> fHost;
};

}  // namespace

TEST_F(LayerScriptTest, LayersSharingAFileKeepTheirOwnFileLevelState)
{
    const std::string script = Write("count.lua", kCountingScript);
    ZavoDoc doc;
    PlainLayer* a = AddLayer(doc, "A", script);
    AddLayer(doc, "B", script);
    for (int frame = 1; frame <= 3; ++frame)
        a->SetCurFrame(frame, false, kMuteHonoured);
    doc.SetCurFrame(7, false, kMuteHonoured);  // both layers
    EXPECT_EQ(Global("loads"), 2);
    EXPECT_EQ(Global("calls_A"), 4);
    EXPECT_EQ(Global("calls_B"), 1);
    EXPECT_EQ(Global("frame_A"), 7);
    EXPECT_TRUE(Console().empty());
}

TEST_F(LayerScriptTest, NoScriptRunsWhileTheDocumentSavesOrRestores)
{
    const std::string script = Write("count.lua", kCountingScript);
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "L", script);
    for (bool ZavoDoc::*flag : {&ZavoDoc::fSuppressLayerScripts, &ZavoDoc::fRestoringState}) {
        doc.*flag = true;
        layer->RunLayerScript();
        doc.*flag = false;
    }
    EXPECT_EQ(Global("loads"), 0);
    layer->RunLayerScript();
    EXPECT_EQ(Global("calls_L"), 1);
}

TEST_F(LayerScriptTest, AFailedFileIsNotTriedAgainBeforeANewPath)
{
    const std::string missing = fFolder + "/later.lua";
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "L", missing);
    layer->RunLayerScript();
    EXPECT_TRUE(Console().empty());  // a file that cannot be opened is skipped silently
    ScriptTest::Write("later.lua", kCountingScript);
    fHost->TrustFile(missing.c_str());
    layer->RunLayerScript();
    EXPECT_EQ(Global("loads"), 0);
    layer->SetLayerScript(missing.c_str());
    layer->RunLayerScript();
    EXPECT_EQ(Global("loads"), 1);
    EXPECT_EQ(Global("calls_L"), 1);
}

TEST_F(LayerScriptTest, FilesWithoutTheFunctionOrWithErrors)
{
    ZavoDoc doc;
    PlainLayer* none = AddLayer(doc, "N", Write("none.lua", "loads = (loads or 0) + 1"));
    none->RunLayerScript();
    none->RunLayerScript();
    EXPECT_EQ(Global("loads"), 1);  // run once, never again
    EXPECT_TRUE(Console().empty());

    PlainLayer* failing =
        AddLayer(doc, "F", Write("fail.lua", "function LayerScript(si) tries = (tries or 0) + 1 error('bad frame') end"));
    failing->RunLayerScript();
    failing->RunLayerScript();
    EXPECT_EQ(Global("tries"), 2);  // the next run calls it again
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_NE(Console()[0].find("bad frame"), std::string::npos);
}

TEST_F(LayerScriptTest, ALayerOutsideADocumentLoadsButNeverCalls)
{
    PlainLayer layer;
    layer.SetName("Alone");
    layer.SetLayerScript(Write("count.lua", kCountingScript).c_str());
    layer.RunLayerScript();
    layer.RunLayerScript();
    EXPECT_EQ(Global("loads"), 1);
    EXPECT_EQ(Global("calls_Alone"), 0);
}

TEST_F(LayerScriptTest, AKeptScriptObjectOutlivesItsInterfaceSafely)
{
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "K", Write("keep.lua", R"(
        function LayerScript(si)
          if kept then ok = pcall(function() return kept.frame end) end
          kept = si
        end)"));
    layer->RunLayerScript();
    layer->RunLayerScript();
    lua_getglobal(fHost->State(), "ok");
    EXPECT_TRUE(lua_isboolean(fHost->State(), -1) && !lua_toboolean(fHost->State(), -1));
    lua_pop(fHost->State(), 1);
}

TEST_F(LayerScriptTest, ABoneLayersMatricesFollowEveryRun)
{
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    bones->SetName("Rig");
    bones->SetLayerScript(Write("quiet.lua", "function LayerScript(si) end").c_str());
    doc.AddLayer(bones);
    M_Bone* bone = bones->fSkeleton.AddBone(0);
    bones->fSkeleton.UpdateBoneMatrix(-1);
    const PF_Matrix before = bone->fMovedMatrix;
    bone->fAngle = 1.0f;  // as a script moving the bone leaves it
    bones->RunLayerScript();
    EXPECT_NE(std::memcmp(&before, &bone->fMovedMatrix, sizeof(PF_Matrix)), 0);
}

TEST_F(LayerScriptTest, WithoutAHostNothingRuns)
{
    ZavoScriptHost::Install(nullptr);
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "L", Write("count.lua", kCountingScript));
    layer->RunLayerScript();
    ZavoScriptHost::Install(fHost.get());
    EXPECT_EQ(Global("loads"), 0);
    layer->RunLayerScript();  // the file was never tried: it loads now
    EXPECT_EQ(Global("loads"), 1);
}

// Render workers evaluate private copies of the layers at the same time; the
// scripts of all of them share the one script state.
TEST_F(LayerScriptTest, FourThreadsEvaluatingPrivateCopies)
{
    const std::string script = Write("count.lua", kCountingScript);
    PlainLayer original;
    original.SetLayerScript(script.c_str());
    constexpr int kThreads = 4;
    constexpr int kFrames = 60;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            ZavoDoc doc;
            ZavoLayer* copy = original.Clone();
            copy->SetName(("T" + std::to_string(t)).c_str());
            doc.AddLayer(copy);
            for (int frame = 1; frame <= kFrames; ++frame)
                doc.SetCurFrame(frame, false, kMuteHonoured);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(Global("loads"), kThreads);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(Global("calls_T" + std::to_string(t)), kFrames + 1) << t;  // adding evaluates once
}

// Every layer that ran a script holds a global of the one script state: once
// the layer is gone, so is the global, whether the layer was the user's, an
// untrusted document's or a render thread's private copy. A long session
// opens, renders and closes documents without end.
TEST_F(LayerScriptTest, ALayersScriptGlobalGoesWithTheLayer)
{
    const auto layerGlobals = [this] {
        lua_State* state = fHost->State();
        int count = 0;
        lua_pushglobaltable(state);
        lua_pushnil(state);
        while (lua_next(state, -2)) {
            lua_pop(state, 1);
            if (lua_type(state, -1) == LUA_TSTRING && std::strncmp(lua_tostring(state, -1), "LS_", 3) == 0)
                ++count;
        }
        lua_pop(state, 1);
        return count;
    };
    const std::string trusted = Write("count.lua", kCountingScript);
    const std::string untrusted = ScriptTest::Write("plain.lua", "function LayerScript(si) end\n");
    for (int round = 0; round < 3; ++round) {
        ZavoDoc doc;
        PlainLayer* layer = AddLayer(doc, "A", trusted);
        AddLayer(doc, "B", untrusted);
        doc.SetCurFrame(2, false, kMuteHonoured);
        std::unique_ptr<ZavoLayer> copy(layer->Clone());
        ZavoDoc render;
        render.AddLayer(copy.release());
        render.SetCurFrame(3, false, kMuteHonoured);
        EXPECT_EQ(layerGlobals(), 3);
    }
    EXPECT_EQ(layerGlobals(), 0);
    EXPECT_TRUE(Console().empty());
}

// Each kind of layer runs its script once for each frame it is set to.
TEST_F(LayerScriptTest, EachKindOfLayerRunsItsScriptOncePerFrame)
{
    const std::string script = Write("count.lua", kCountingScript);
    const std::pair<const char*, ZavoLayer*> kinds[] = {
        {"V", new MeshLayer}, {"N", NoteLayer::newNoteLayer()}, {"T", new TextLayer}, {"P", new PatchLayer}};
    InsertTextParams text;
    text.Text = "T";  // a text layer is named after its text
    static_cast<TextLayer*>(kinds[2].second)->SetTextParams(&text);
    ZavoDoc doc;
    for (const auto& [name, layer] : kinds) {
        layer->SetName(name);
        layer->SetLayerScript(script.c_str());
        doc.AddLayer(layer);
    }
    for (const auto& [name, layer] : kinds) {
        SCOPED_TRACE(name);
        const std::string calls = std::string("calls_") + name;
        const lua_Integer before = Global(calls);
        for (int frame = 1; frame <= 3; ++frame)
            layer->SetCurFrame(frame, false, kMuteHonoured);
        EXPECT_EQ(Global(calls) - before, 3);
        EXPECT_EQ(Global(std::string("frame_") + name), 3);
    }
}

// The canvas runs a 3D layer's script each time it draws the layer, in every
// draw mode, but for an onion-skin pass of a layer that is not the active one.
TEST_F(LayerScriptTest, TheCanvasRunsA3DLayersScriptAtEveryDrawOfIt)
{
    const std::string script = Write("count.lua", kCountingScript);
    ZavoDoc doc;
    auto* layer = new Mesh3DLayer;
    layer->SetName("M");
    layer->SetLayerScript(script.c_str());
    doc.AddLayer(layer);
    auto* other = new Mesh3DLayer;
    doc.AddLayer(other);
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(64, 48, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    const struct {
        int mode;
        ZavoLayer* active;
        int runs;
    } cases[] = {{1, layer, 1}, {2, layer, 1}, {5, layer, 1}, {8, layer, 1}, {9, layer, 1}, {9, other, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const lua_Integer before = Global("calls_M");
        ZavoLayerDrawMode mode = c.mode;
        ZavoDrawStatus status = 0;
        layer->DrawMe(&doc, &g, &target, &mode, c.active, &status, nullptr);
        EXPECT_EQ(Global("calls_M") - before, c.runs);
    }
}

// A 3D layer's script runs before the canvas reads the layer: a script that
// moves its layer shows the mesh moved in that same draw, and the winding it
// sets outlasts the draw.
TEST_F(LayerScriptTest, ACanvasDrawShowsWhatThe3DLayersScriptJustMoved)
{
    const std::string script = Write("move.lua", R"(
function LayerScript(si)
  local v = PF.Vector3:new_local()
  v:Set(0.5, 0, 0)
  si.layer.fTranslation:SetValue(si.layerFrame, v)
  si:Mesh3D():SetClockwise(true)
end
)");
    ZavoDoc doc;
    auto* layer = new Mesh3DLayer;
    M_Mesh3D& mesh = *layer->Mesh();
    for (const PF_Vector3& p : {PF_Vector3(-0.1f, -0.1f, 0), PF_Vector3(0.1f, -0.1f, 0), PF_Vector3(0.1f, 0.1f, 0),
                                PF_Vector3(-0.1f, 0.1f, 0)})
        mesh.AddPoint(p);
    mesh.AddFace(0, 1, 2, 3);
    layer->f3DOptions.fBackfaceRemoval = false;
    mesh.SetClockwise(false);
    doc.AddLayer(layer);
    layer->SetLayerScript(script.c_str());
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(64, 48, 32), 0);
    XGraphics g;
    g.SetViewMode(2);
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.ResetTransformMatrix();
    const int savedQuality = ZavoGlobals::QualityFlags;
    layer->fQualityFlags = ZavoGlobals::QualityFlags = LDQ_FILLS;
    ZavoLayerDrawMode mode = 1;
    ZavoDrawStatus status = 0;
    layer->DrawMe(&doc, &g, &target, &mode, layer, &status, nullptr);
    ZavoGlobals::QualityFlags = savedQuality;
    auto alphaAt = [&](int x, int y) { return target.fPixels[static_cast<size_t>(y) * target.fRowBytes + x * 4]; };
    EXPECT_EQ(alphaAt(32, 24), 0);  // where the quad stood before its script ran
    EXPECT_EQ(alphaAt(44, 24), 255);
    EXPECT_TRUE(mesh.Clockwise());
}

// An untrusted document script runs in a sandbox of its own; trusting the file
// gives it every library until the file changes.
TEST_F(LayerScriptTest, UntrustedDocumentScriptsRunWithoutFilesProgramsOrModules)
{
    const char* const probe = R"(
seen = {}
for _, name in ipairs({'io', 'package', 'require', 'dofile', 'loadfile', 'debug', 'lfs', 'collectgarbage'}) do
  seen[#seen + 1] = name .. '=' .. type(_G[name])
end
seen[#seen + 1] = 'execute=' .. type(os.execute)
seen[#seen + 1] = 'time=' .. type(os.time)
seen[#seen + 1] = 'binary=' .. tostring(load(string.dump(function() end)) ~= nil)
seen[#seen + 1] = 'text=' .. tostring(load('return 1')())
function LayerScript(si) calls = (calls or 0) + 1 end
result = table.concat(seen, ' ')
)";
    const std::string path = ScriptTest::Write("doc.lua", probe);
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "S", path);
    layer->RunLayerScript();
    EXPECT_EQ(Global("calls"), 0);  // the sandbox's globals are its own
    EXPECT_TRUE(Console().empty()) << Console().front();
    const char* const expected = "io=nil package=nil require=nil dofile=nil loadfile=nil debug=nil lfs=nil "
                                 "collectgarbage=nil execute=nil time=function binary=false text=1";
    // Each untrusted run reports into its own globals: run the probe through a
    // layer function that returns them.
    const std::string reporter = ScriptTest::Write("report.lua", (std::string(probe) +
        "\nfunction LayerScript(si) _ALERT(result) end").c_str());
    PlainLayer* reporting = AddLayer(doc, "R", reporter);
    reporting->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], expected);
    // Trusted, the same file sees the real libraries and globals.
    ASSERT_TRUE(fHost->TrustFile(reporter.c_str()));
    EXPECT_TRUE(fHost->IsTrusted(reporter.c_str()));
    reporting->SetLayerScript(reporter.c_str());
    reporting->RunLayerScript();
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_NE(Console()[1].find("io=table"), std::string::npos) << Console()[1];
    // A changed file is no longer trusted.
    ScriptTest::Write("report.lua", "function LayerScript(si) end -- changed");
    EXPECT_FALSE(fHost->IsTrusted(reporter.c_str()));
}

// An untrusted script reaches no metatable it shares with other scripts, so it
// cannot change strings, objects or classes under them; the packages are
// read-only views that still make objects.
TEST_F(LayerScriptTest, AnUntrustedScriptReachesNoSharedMetatable)
{
    const std::string path = ScriptTest::Write("meddle.lua", R"(
local seen = {}
local function try(name, action)
  local ok = pcall(action)
  seen[#seen + 1] = name .. '=' .. tostring(ok)
end
function LayerScript(si)
  seen[#seen + 1] = 'string=' .. tostring(getmetatable(''))
  seen[#seen + 1] = 'object=' .. tostring(getmetatable(si))
  seen[#seen + 1] = 'class=' .. tostring(getmetatable(ZAVO.ScriptPrefs))
  seen[#seen + 1] = 'bookkeeping=' .. tostring(si['.get'])
  local own = setmetatable({}, {__metatable = 'mine'})
  seen[#seen + 1] = 'own=' .. tostring(getmetatable(own))
  try('replace', function() ZAVO.ScriptPrefs.GetInt = nil end)
  try('add', function() PF.Injected = 1 end)
  try('setmetatable', function() setmetatable(ZAVO, {}) end)
  try('cast', function() return tolua.cast(si, 'PF_String') end)
  local point = PF.Point:new()
  seen[#seen + 1] = 'vector=' .. tostring(point ~= nil)
  point:delete()
  seen[#seen + 1] = 'frame=' .. tostring(si.frame)
  _ALERT(table.concat(seen, ' '))
end
)");
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "M", path);
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "string=nil object=nil class=false bookkeeping=nil own=mine replace=false add=false "
                            "setmetatable=false cast=false vector=true frame=0");
    lua_State* state = fHost->State();
    ASSERT_EQ(luaL_dostring(state, "intact = type(ZAVO.ScriptPrefs.GetInt) == 'function' and PF.Injected == nil "
                                   "and getmetatable('').__index == string and ('x'):rep(2) == 'xx'"),
              LUA_OK);
    lua_getglobal(state, "intact");
    EXPECT_TRUE(lua_toboolean(state, -1));
    lua_pop(state, 1);
}

// The user's clipboard is not for the scripts a document brings: reading or
// writing it is a script error for an untrusted script, and the same file,
// trusted, makes every call.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedTheClipboard)
{
    const std::string path = ScriptTest::Write("clipboard.lua", R"(
function LayerScript(si)
  local seen = {}
  for _, call in ipairs({function() return si:ClipboardText() end, function() si:CopyText('taken') end,
                         function() si:CopyColor(nil) end, function() si:Copy() end,
                         function() si:CopyAlternate() end}) do
    local ok, message = pcall(call)
    seen[#seen + 1] = tostring(ok) .. (ok and '' or ':' .. message:gsub('^.-:%d+: ', ''))
  end
  _ALERT(table.concat(seen, ' '))
end
)");
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "C", path);
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "false:untrusted scripts may not call 'ClipboardText' "
                            "false:untrusted scripts may not call 'CopyText' "
                            "false:untrusted scripts may not call 'CopyColor' "
                            "false:untrusted scripts may not call 'Copy' "
                            "false:untrusted scripts may not call 'CopyAlternate'");
    ASSERT_TRUE(fHost->TrustFile(path.c_str()));
    layer->SetLayerScript(path.c_str());
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_EQ(Console()[1], "true true true true true");
}

// The scripts a document brings reach no files through the interface either:
// reading, listing, opening, saving or rendering one is a script error for an
// untrusted script, and nothing reaches the window; trusted, every call is made.
TEST_F(LayerScriptTest, AnUntrustedScriptReachesNoFilesThroughTheInterface)
{
    struct Window : PF_Handler {
        void HandleMessage(PF_Message* message) override { whats.push_back(message->fWhat); }
        std::vector<int> whats;
    } window;
    PF_Lua::gMainWnd = &window;
    const std::string path = ScriptTest::Write("files.lua", R"(
function LayerScript(si)
  local seen = {}
  for _, call in ipairs({function() si:FileSaveAs('/tmp/x.zavo') end, function() si:FileRender('/tmp/x.png') end,
                         function() si:FileSave() end, function() si:FileOpen('/tmp/x.zavo') end,
                         function() si:FileNew() end, function() si:FileClose() end,
                         function() si:FileImport('/tmp/x.png') end, function() si:ImportEPS('/tmp/x.eps') end,
                         function() si:LoadDocument('/tmp/x.zavo') end, function() si:BeginFileListing('/') end}) do
    local ok, message = pcall(call)
    seen[#seen + 1] = tostring(ok) .. (ok and '' or ':' .. message:gsub('^.-:%d+: ', ''))
  end
  _ALERT(table.concat(seen, ' '))
end
)");
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "F", path);
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    std::string refused;
    for (const char* call : {"FileSaveAs", "FileRender", "FileSave", "FileOpen", "FileNew", "FileClose", "FileImport",
                             "ImportEPS", "LoadDocument", "BeginFileListing"})
        refused += std::string(refused.empty() ? "" : " ") + "false:untrusted scripts may not call '" + call + "'";
    EXPECT_EQ(Console()[0], refused);
    EXPECT_TRUE(window.whats.empty());
    ASSERT_TRUE(fHost->TrustFile(path.c_str()));
    layer->SetLayerScript(path.c_str());
    layer->RunLayerScript();
    ASSERT_FALSE(Console().empty());
    EXPECT_EQ(Console().back(), "true true true true true true true true true true");
    EXPECT_EQ(window.whats.front(), MainCommand::kFileSaveAs);
}

// The model package keeps the layer comp modes and the text-insertion record's
// class in the global table; an untrusted script sees them there too, so its
// ApplyLayerComp calls get the modes they name.
TEST_F(LayerScriptTest, AnUntrustedScriptSeesThePackagesGlobals)
{
    const std::string path = ScriptTest::Write("globals.lua", R"(
function LayerScript(si)
  _ALERT(table.concat({tostring(LAYER_COMP_ACTIVATE), tostring(LAYER_COMP_DEACTIVATE), tostring(LAYER_COMP_SET),
                       type(InsertTextParams), tostring(pcall(function() InsertTextParams.Font = 1 end))}, ' '))
end
)");
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "G", path);
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "0 1 2 table false");
}

// Render threads evaluate private copies, running their layer scripts, while
// the main thread calls a tool and sets the frames of its own document: the
// layer lock and the state's lock are always taken in one order.
TEST_F(LayerScriptTest, ToolCallsAndRenderThreadsShareTheStateWithoutDeadlock)
{
    const std::string script = Write("count.lua", kCountingScript);
    ASSERT_EQ(fHost->PF_Lua::DoFile(Write("tool.lua", R"(
Tool = {}
function Tool:OnMouseMoved(si, ev) moves = (moves or 0) + 1  last = si.layerFrame end)")
                                        .c_str()),
              0);
    ZavoDoc doc;
    PlainLayer* original = AddLayer(doc, "M", script);
    constexpr int kThreads = 3;
    constexpr int kFrames = 40;
    // Render copies are made before their threads start, as the render managers make them.
    std::vector<ZavoLayer*> copies;
    for (int t = 0; t < kThreads; ++t) {
        copies.push_back(original->Clone());
        copies.back()->SetName(("W" + std::to_string(t)).c_str());
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            ZavoDoc copy;
            copy.AddLayer(copies[static_cast<size_t>(t)]);
            for (int frame = 1; frame <= kFrames; ++frame)
                copy.SetCurFrame(frame, false, kMuteHonoured);
        });
    }
    for (int frame = 1; frame <= kFrames; ++frame) {
        doc.SetCurFrame(frame, false, kMuteHonoured);
        ScriptInterface context(&doc, nullptr);
        context.SetLayer(original);
        MouseEvent event;
        ASSERT_TRUE(fHost->CallMethod("Tool", "OnMouseMoved", context, event, "MouseEvent"));
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(Global("moves"), kFrames);
    EXPECT_EQ(Global("last"), kFrames);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(Global("calls_W" + std::to_string(t)), kFrames + 1) << t;
    EXPECT_EQ(Global("calls_M"), kFrames);  // added before it had its script
}

namespace {

// Destroys the layer tree held by the closure's upvalue, as native code may
// while a script runs.
int DestroyTree(lua_State* state)
{
    static_cast<std::unique_ptr<ZavoLayer>*>(lua_touserdata(state, lua_upvalueindex(1)))->reset();
    return 0;
}

}  // namespace

// A script keeps a layer's box; native code then destroys the layer, alone or
// with the group that holds it. The interface forgets the layer at once, and
// the box turns into a script error instead of reaching freed memory, both
// during that call and in later ones.
TEST_F(LayerScriptTest, AKeptLayerDestroyedByNativeCodeIsAScriptErrorLater)
{
    ASSERT_EQ(fHost->PF_Lua::DoFile(Write("keep.lua", R"(
function KeepAndDestroy(si)
  kept = si.layer
  keptName = LayerNameOf(kept)
  DestroyTree()
  layerAfter = tostring(si.layer)
  drawingAfter = tostring(si.drawingLayer)
  local ok
  ok, errDuring = pcall(LayerNameOf, kept)
  okDuring = tostring(ok)
end
function UseKept()
  local ok
  ok, errAfter = pcall(LayerNameOf, kept)
  okAfter = tostring(ok)
end)")
                                        .c_str()),
              0);
    lua_State* state = fHost->State();
    const auto text = [&](const char* name) {
        lua_getglobal(state, name);
        const std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)";
        lua_pop(state, 1);
        return value;
    };
    for (const bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup ? "in a group" : "alone");
        auto* layer = new PlainLayer;
        layer->SetName("Kept");
        std::unique_ptr<ZavoLayer> tree(layer);
        if (inGroup) {
            auto group = std::make_unique<GroupLayer>();
            group->AddLayer(tree.release());
            tree = std::move(group);
        }
        lua_pushlightuserdata(state, &tree);
        lua_pushcclosure(state, DestroyTree, 1);
        lua_setglobal(state, "DestroyTree");
        const std::unique_ptr<ZavoLayer> copy(layer->Clone());

        ASSERT_TRUE(fHost->CallLayerFunction("KeepAndDestroy", nullptr, layer));
        ASSERT_EQ(tree, nullptr) << ::testing::PrintToString(Console());
        EXPECT_EQ(text("keptName"), "Kept");
        EXPECT_EQ(text("layerAfter"), "nil");
        EXPECT_EQ(text("drawingAfter"), "nil");
        EXPECT_EQ(text("okDuring"), "false");
        EXPECT_NE(text("errDuring").find("error in function 'LayerNameOf'"), std::string::npos)
            << text("errDuring");
        EXPECT_NE(text("errDuring").find("'ZavoLayer' expected"), std::string::npos) << text("errDuring");

        ASSERT_EQ(fHost->PrepareToCallFunction("UseKept"), 0);
        fHost->CompleteCall();
        EXPECT_EQ(text("okAfter"), "false");
        EXPECT_EQ(text("errAfter"), text("errDuring"));
        EXPECT_FALSE(copy->WasHandedToScripts()) << "a copy is not the layer scripts hold";
    }
}

// An untrusted layer function past its instruction count is stopped with one
// script error and not called again; the same file edited runs again, and a
// trusted file runs past the count.
TEST_F(LayerScriptTest, AnUntrustedScriptPastItsBoundIsStoppedUntilItChanges)
{
    const char* const endless = "function LayerScript(si) calls = (calls or 0) + 1 while true do end end";
    const std::string path = ScriptTest::Write("endless.lua", endless);
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "E", path);
    layer->RunLayerScript();
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("the script ran too long and was stopped"), std::string::npos) << Console()[0];

    ScriptTest::Write("endless.lua", "function LayerScript(si) _ALERT('edited') end");
    layer->SetLayerScript(path.c_str());
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_EQ(Console()[1], "edited");

    // Trusted, twice the count runs to its end.
    const std::string counted = Write("counted.lua", "function LayerScript(si) local n = 0 "
                                                     "for i = 1, 4e8 / 3 do n = n + 1 end done = 1 end");
    PlainLayer* trusted = AddLayer(doc, "T", counted);
    trusted->RunLayerScript();
    EXPECT_EQ(Global("done"), 1);
    EXPECT_EQ(Console().size(), 2u);
}

// A call that walks a long outline costs an untrusted script its edges: a loop
// of them is stopped like any other long run.
TEST_F(LayerScriptTest, AnUntrustedScriptWalkingALongOutlineIsStopped)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    M_Mesh& mesh = *layer->Mesh();
    PF_Vector2 at(0.0f, 0.0f);
    mesh.AddLonePoint(at, 0);
    constexpr int kEdges = 2000;
    for (int k = 1; k <= kEdges; ++k) {
        at = PF_Vector2(static_cast<float>(k), static_cast<float>(k % 7));
        mesh.AppendPoint(at, 0);
    }
    auto* shape = new M_Shape(0);
    for (int e = 0; e < kEdges; ++e)
        shape->AddEdge(0, e);
    mesh.AddShape(shape);
    doc.AddLayer(layer);
    size_t lines = 0;
    for (const char* call : {"s:ShapeBounds(a, a)", "v:IsShapeClosed(s)"}) {
        SCOPED_TRACE(call);
        const std::string script = std::string("function LayerScript(si)\n"
                                               "  local v = si:LayerAsVector(si.layer)\n"
                                               "  local s = v:Mesh():Shape(0)\n"
                                               "  local a = PF.Vector2:new_local()\n"
                                               "  for i = 1, 1e9 do ") +
                                   call + " end\nend\n";
        const std::string name = "outline" + std::to_string(lines) + ".lua";
        layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// Each contour's end is sought among all the edges after it: a shape of many
// small contours costs a check of whether it closes far more than its edges.
TEST_F(LayerScriptTest, AnUntrustedScriptCheckingAShapeOfManyContoursIsStopped)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    layer->SetName("V");
    M_Mesh& mesh = *layer->Mesh();
    constexpr int kTriangles = 3000;
    auto* shape = new M_Shape(0);
    shape->fHasFill = true;
    for (int k = 0; k < kTriangles; ++k) {
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = true;
        const float x = static_cast<float>(k % 100) * 0.03f, y = static_cast<float>(k / 100) * 0.03f;
        for (const PF_Vector2 p : {PF_Vector2(x, y), PF_Vector2(x + 0.01f, y), PF_Vector2(x, y + 0.01f)}) {
            auto* point = new M_Point(0);
            point->SetPos(p, 0);
            point->fPos = p;
            mesh.TakePoint(point);
            curve->AddPoint(point, curve->CountPoints(), 0);
        }
    }
    mesh.RelinkCurvesAndPoints();
    // Taken in outside the mesh, which would sort the edges after each one.
    for (int c = 0; c < kTriangles; ++c)
        for (int segment = 0; segment < 3; ++segment)
            shape->AddEdge(c, segment);
    shape->fMesh = &mesh;
    mesh.TakeShape(shape);
    doc.AddLayer(layer);
    ASSERT_TRUE(layer->IsShapeClosed(shape));
    // A hundred checks walk less than a million edges, and compare a billion pairs of them.
    const char* script = "function LayerScript(si)\n"
                         "  local v = si:LayerAsVector(si.document:LayerByName('V'))\n"
                         "  local s = v:Mesh():Shape(0)\n"
                         "  for i = 1, 100 do v:IsShapeClosed(s) end\n"
                         "end\n";
    AddLayer(doc, "contours.lua", ScriptTest::Write("contours.lua", script))->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
}

// Turning a layer's continuous triangulation on rebuilds it over the whole
// mesh and outlines every curve again: a loop of it is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptRetriangulatingALongCurveIsStopped)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    M_Mesh& mesh = *layer->Mesh();
    PF_Vector2 at(0.0f, 0.0f);
    mesh.AddLonePoint(at, 0);
    for (int k = 1; k <= 300; ++k) {
        at = PF_Vector2(static_cast<float>(k), static_cast<float>(k % 7));
        mesh.AppendPoint(at, 0);
    }
    doc.AddLayer(layer);
    layer->SetLayerScript(ScriptTest::Write("triangulate.lua", "function LayerScript(si)\n"
                                                               "  local v = si:LayerAsVector(si.layer)\n"
                                                               "  for i = 1, 1e9 do\n"
                                                               "    v:SetContinuousTriangulation(false)\n"
                                                               "    v:SetContinuousTriangulation(true)\n"
                                                               "    v:SetNeedsWarpMeshUpdate() v:UpdateWarpMesh()\n"
                                                               "  end\nend\n")
                                  .c_str());
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("the script ran too long and was stopped"), std::string::npos) << Console()[0];
}

// A new seed or settings run the particles again up to the document's frame:
// a loop of them is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptReseedingParticlesIsStopped)
{
    ZavoDoc doc;
    auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    particles->SetName("P");
    particles->AddLayer(new MeshLayer);
    particles->SetNumParticles(1000, 1000);
    particles->SetLifetime(1000);
    doc.AddLayer(particles);
    doc.SetCurFrame(300, false, kMuteHonoured);
    PlainLayer* layer = AddLayer(doc, "S", ScriptTest::Write("reseed.lua", "function LayerScript(si)\n"
                                                                          "  local p = si:LayerAsParticle(si.document:LayerByName('P'))\n"
                                                                          "  for i = 1, 1e9 do p:SetRandomSeed(i) p:FinalizeSettings() end\n"
                                                                          "end\n"));
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("the script ran too long and was stopped"), std::string::npos) << Console()[0];
}

// A particle layer keeps the records of the largest count it ever had, and
// drawing the particles' seeds anew goes through all of them: a loop setting
// a small count, or applying the settings, is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptRedrawingParticleSeedsIsStopped)
{
    for (const char* loop : {"p:SetNumParticles(1, 1)", "p:FinalizeSettings()"}) {
        SCOPED_TRACE(loop);
        ZavoDoc doc;
        auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        particles->SetName("P");
        particles->AddLayer(new MeshLayer);
        particles->SetNumParticles(ParticleLayer::kMaxParticles, 0);
        particles->SetNumParticles(1, 1);
        doc.AddLayer(particles);
        const std::string script = std::string("function LayerScript(si)\n"
                                               "  local p = si:LayerAsParticle(si.document:LayerByName('P'))\n"
                                               "  for i = 1, 1e9 do ") +
                                   loop + " end\nend\n";
        const size_t before = Console().size();
        const std::string file = "seeds" + std::to_string(before) + ".lua";
        AddLayer(doc, "S", ScriptTest::Write(file.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), before + 1);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos)
            << Console().back();
    }
}

// Group calls that search, sort, strip or evaluate the layers below a large
// switch, look at or key all its physics keys, take its children into a comp,
// look its selected layers up again or read its data file, cost what those
// layers, keys and the file hold: a loop of any of them is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptWalkingALargeGroupIsStopped)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes under a sanitizer: the run goes the whole way to the instruction count";
#endif
    ZavoDoc doc;
    auto* group = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    group->SetName("G");
    for (int i = 0; i < 3000; ++i)
        group->AddLayer(new MeshLayer);
    for (int frame = 1; frame <= 100000; ++frame)
        group->EnablePhysics(frame, false);
    doc.AddLayer(group);
    for (int i = 0; i < 3000; ++i)  // the document's own lookups search these
        doc.AddLayer(new MeshLayer);
    auto* small = SwitchLayer::newSwitchLayer();
    small->SetName("F");
    doc.AddLayer(small);
    const std::string data = ScriptTest::Write("switch.dat", std::string(2 << 20, 'x').c_str());
    const std::string kLoops[] = {
        "g:IsMyChild(si.layer)",
        "g:IsLayerValid('none')",
        "g:IsLayerValid(si.layer)",
        "g:StripUserTags() g:StripUserComments()",
        "g:FullDepthSort() g:DepthSort() g:SetDepthSorted(false)",
        "g:LayerByName('none') g:ContainsVisemes()",
        "g:SetValue(1, 'none')",
        "g:IsPhysicsEnabled(-1)",
        "g:EnablePhysics(-i, i % 2 == 0)",
        "c:AutoAddChildLayers(si.document)",
        "si.document:LayerByName('none') si.document:LayerID(si.layer)",
        "if i == 1 then g:Layer(0):SetSecondarySelection(true) g:Layer(1):SetSecondarySelection(true) "
        "si.document:CountSelectedLayers(g) end si.document:GetSelectedLayer(0)",
        "si:LayerAsSwitch(si.document:LayerByName('F')):SetSourceFile('" + data + "')",
    };
    for (const std::string& loop : kLoops) {
        SCOPED_TRACE(loop);
        const std::size_t before = Console().size();
        const std::string script = std::string("function LayerScript(si)\n"
                                               "  local g = si:LayerAsSwitch(si.document:LayerByName('G'))\n"
                                               "  local c = si.document:AddLayerCompWithName('C')  c:AddLayer(g)\n"
                                               "  for i = 1, 1e9 do ") +
                                   loop + " end\nend\n";
        const std::string file = "group" + std::to_string(before) + ".lua";
        AddLayer(doc, "S", ScriptTest::Write(file.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), before + 1);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos)
            << Console().back();
    }
}

// Turning a movie round, or setting it again, decodes its sound again: a loop
// of either is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptTurningAMovieRoundIsStopped)
{
    const std::string movie = fFolder + "/tone.mp4";
    ASSERT_EQ(std::system(("timeout 60 ffmpeg -loglevel error -f lavfi -i testsrc=size=32x24:rate=24 -f lavfi -i "
                           "sine=frequency=300:sample_rate=8000 -t 30 -shortest -c:v mpeg4 -c:a aac '" +
                           movie + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    ZavoDoc doc;
    auto* image = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
    image->SetName("M");
    doc.AddLayer(image);
    image->SetSourceImage(movie.c_str());
    ASSERT_TRUE(image->Extractor());
    size_t lines = 0;
    for (const std::string& call : {std::string("m:SetReverseMovie(i % 2 == 1)"), "m:SetSourceImage('" + movie + "')"}) {
        SCOPED_TRACE(call);
        const std::string script = "function LayerScript(si)\n"
                                   "  local m = si:LayerAsImage(si.document:LayerByName('M'))\n"
                                   "  for i = 1, 1e9 do " + call + " end\n"
                                   "end\n";
        const std::string name = "turn" + std::to_string(lines) + ".lua";
        AddLayer(doc, name.c_str(), ScriptTest::Write(name.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// Amplitude queries read every sample of their window, and setting the sound
// decodes it again: a loop of them over a long sound is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptMeasuringALongSoundIsStopped)
{
    const std::string sound = fFolder + "/long.wav";
    ASSERT_EQ(std::system(("timeout 60 sox -n -r 8000 -c 1 -b 16 '" + sound + "' synth 30 sine 300 >/dev/null 2>&1").c_str()),
              0);
    ZavoDoc doc;
    auto* audio = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
    audio->SetName("A");
    doc.AddLayer(audio);
    audio->SetAudioFile(sound.c_str(), false, false, nullptr);
    ASSERT_TRUE(audio->Extractor());
    size_t lines = 0;
    const std::string calls[] = {"a:GetAmplitude(0, 60)", "a:GetRMSAmplitude(0, 60)", "a:GetMaxAmplitude(0, 60)",
                                 "a:SetAudioFile('" + sound + "')"};
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        const std::string script = "function LayerScript(si) local a = si:LayerAsAudio(si.document:LayerByName('A')) "
                                   "for i = 1, 1e9 do " + call + " end end";
        const std::string name = "sound" + std::to_string(lines) + ".lua";
        AddLayer(doc, name.c_str(), ScriptTest::Write(name.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// A small file can hold a big picture or a long silence: what a load decodes
// is charged once it is known, so that a loop of such loads is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptLoadingSmallFilesOfMuchIsStopped)
{
    const std::string picture = fFolder + "/plain.png", silence = fFolder + "/silence.ogg";
    ASSERT_EQ(std::system(("timeout 60 convert -size 4000x4000 xc:red '" + picture + "' >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system(("timeout 60 ffmpeg -loglevel error -f lavfi -i anullsrc=r=48000:cl=stereo -t 300 -c:a "
                           "libvorbis '" + silence + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    ZavoDoc doc;
    auto* image = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
    image->SetName("M");
    doc.AddLayer(image);
    auto* audio = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
    audio->SetName("A");
    doc.AddLayer(audio);
    size_t lines = 0;
    // A hundred loads read less than a megabyte, and decode more than a billion pixels or samples.
    const std::string calls[] = {"si:LayerAsImage(si.document:LayerByName('M')):SetSourceImage('" + picture + "')",
                                 "si:LayerAsAudio(si.document:LayerByName('A')):SetAudioFile('" + silence + "')"};
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        const std::string script = "function LayerScript(si) for i = 1, 100 do " + call + " end end";
        const std::string name = "load" + std::to_string(lines) + ".lua";
        AddLayer(doc, name.c_str(), ScriptTest::Write(name.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
    EXPECT_EQ(image->PixelWidth(), 4000);
    EXPECT_TRUE(audio->Extractor());
}

// Restarting a track looks at every key after the layer's frame: a loop of
// restarts of a long track is stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptRestartingALongTrackIsStopped)
{
    const std::string picture = fFolder + "/small.png";
    ASSERT_EQ(std::system(("timeout 60 convert -size 8x8 xc:red '" + picture + "' >/dev/null 2>&1").c_str()), 0);
    ZavoDoc doc;
    auto* image = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
    image->SetName("M");
    doc.AddLayer(image);
    image->SetSourceImage(picture.c_str());
    ASSERT_TRUE(image->AddTrackingPoint(PF_Vector2(4.0f, 4.0f), 0));
    AnimVec2& track = image->GetTrackingPoint(0)->fAnimPos;
    constexpr int kKeys = 100000;
    for (int frame = 1; frame <= kKeys; ++frame) {
        track.SetValue(frame, PF_Vector2(4.0f, 4.0f));
        track.SetKeyInterp(frame, TrackingPoint::kLinearInterpolation, -1.0f, -1.0f);
    }
    // Far fewer restarts than the bound's instructions; far more keys looked at.
    const char* script = "function LayerScript(si)\n"
                         "  local m = si:LayerAsImage(si.document:LayerByName('M'))\n"
                         "  local p = m:GetTrackingPoint(0)\n"
                         "  for i = 1, 3000 do m:StartTracking(p) end\n"
                         "end\n";
    AddLayer(doc, "restart.lua", ScriptTest::Write("restart.lua", script))->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    EXPECT_EQ(track.CountKeys(), kKeys + 1);  // the linear keys of the track stay
}

// Skeleton calls that pass over or walk a long rig cost an untrusted script
// the most the rig can make them do: a loop of them is stopped like any other
// long run.
TEST_F(LayerScriptTest, AnUntrustedScriptWalkingALongRigIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    constexpr int kBones = 1000;
    for (int id = 0; id < kBones; ++id) {
        M_Bone* bone = skeleton.AddBone(0);
        bone->fParent = id - 1;
        bone->fAnimParent.SetValue(0, static_cast<float>(id - 1));  // the layer takes the parent from it
    }
    M_BoneGroup* group = skeleton.AddGroup();
    for (int id = 0; id < kBones; id += 10)
        group->AddBone(id);
    skeleton.Bone(kBones - 1)->fSelected = true;
    doc.AddLayer(layer);
    ASSERT_EQ(skeleton.Bone(kBones - 1)->fParent, kBones - 2);  // one chain, as the layer evaluates it
    const char* const calls[] = {
        "sk:SelectAll()",
        "sk:BoneByName('none')",
        "sk:IsBoneIKChild(0, sk:CountBones() - 1)",
        "sk:TargetOfBoneChain(0, 0)",
        "sk:SelectConnected()",
        "sk:MakeBoneNameUnique(0)",
        "sk:GroupForBone(sk:CountBones() - 1)",
        "sk:FirstSelectedGroup()",
        "sk:CountVisibleBones()",
        "sk:IsBoneATarget(0, 0)",
        "last:ParentalFlipFactor()",
    };
    size_t lines = 0;
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const std::string script = std::string("function LayerScript(si) local sk = si:LayerAsBone(si.layer):Skeleton() "
                                               "local last = sk:Bone(sk:CountBones() - 1) "
                                               "for i = 1, 1e9 do ") +
                                   call + " end end";
        const std::string name = "rig" + std::to_string(lines) + ".lua";
        layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// Putting a bone into a group and taking it out again makes every bone of the
// rig find its group visibility anew, placing the bones works out each one's
// matrices, and a lock keys three channels at each new frame: a loop of them
// is stopped before it does more than its count of instructions would, or
// keeps more keys than its memory would hold.
TEST_F(LayerScriptTest, AnUntrustedScriptRegroupingOrLockingTheBonesOfALongRigIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    constexpr int kBones = 500;
    for (int id = 0; id < kBones; ++id)
        skeleton.AddBone(0);
    M_BoneGroup* group = skeleton.AddGroup();
    group->AddBone(0);
    group->AddBone(1);
    M_Bone& locked = *skeleton.Bone(1);
    locked.fParent = 0;  // a root has nothing to lock to
    locked.fAnimParent.SetValue(0, 0.0f);
    doc.AddLayer(layer);
    const struct {
        const char* call;
        long long stepsPerCall;  // the instructions' worth of work each round does in C++
    } loops[] = {
        {"g:AddBone(2)  g:RemoveBone(2)", 2 * kBones},
        {"sk:UpdateBoneMatrix()", 25 * kBones},  // a bone placed takes as long as some 25 instructions
        {"sk:LockBone(1, i)", 0},
        {"sk:UnlockBone(1, -i)", 0},
    };
    size_t lines = 0;
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.call);
        // The script's globals are its own: it keeps its count of rounds in the layer.
        const std::string script = std::string("function LayerScript(si) local sk = si:LayerAsBone(si.layer):Skeleton() "
                                               "local g = sk:Group(0)  local data = si.layer:ScriptData() "
                                               "for i = 1, 1e9 do ") +
                                   loop.call + "  if i % 64 == 0 then data:Set('rounds', i) end end end";
        const std::string name = "regroup" + std::to_string(lines) + ".lua";
        layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("was stopped"), std::string::npos) << Console().back();
        const long long rounds = layer->ScriptData()->GetInt("rounds");
        EXPECT_GT(rounds, 0);
        EXPECT_LT(rounds * loop.stepsPerCall, ScriptBudget::kInstructionsPerCall);
    }
    // A key at each frame the loops reached, far fewer than their instructions.
    EXPECT_GT(locked.fIKLock.CountKeys(), 1000);
    EXPECT_LT(locked.fIKLock.CountKeys(), 100000);
    EXPECT_EQ(locked.fIKParentTarget.CountKeys(), locked.fIKLock.CountKeys());
}

// On a rig with a control bone, placing each bone first brings every bone's
// controls up to date, and a solve places the rig at each of its rounds, an
// arc's twenty sweeping solves among them: a loop of either is stopped before
// it does more than its count of instructions would.
TEST_F(LayerScriptTest, AnUntrustedScriptPlacingARigWithAControlBoneIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    constexpr int kBones = 1000;
    for (int id = 0; id < kBones; ++id)
        skeleton.AddBone(0);
    skeleton.Bone(10)->fAngleControlParent = 11;
    // A chain of three bones along x, each held within a hundredth of a radian,
    // that cannot turn to a target above its root: every round of a solve runs.
    for (int id = 0; id < 3; ++id) {
        M_Bone& bone = *skeleton.Bone(id);
        bone.fParent = id - 1;
        bone.fAnimParent.SetValue(0, static_cast<float>(id - 1));
        bone.fAnimAngle.SetValue(0, 0.0f);
        bone.fAnimPos.SetValue(0, PF_Vector2(id == 0 ? 0.0f : 1.0f, 0.0f));
        bone.fLength = 1.0f;
        bone.fConstraints = true;
        bone.fMinConstraint = -0.01f;
        bone.fMaxConstraint = 0.01f;
    }
    skeleton.Bone(2)->EnableArcSolver(true);
    doc.AddLayer(layer);
    constexpr long long kControlSteps = 1LL * kBones * kBones / 16;  // each bone placed looks at every bone
    const struct {
        const char* call;
        long long stepsPerCall;  // the instructions' worth of work each round does in C++
    } loops[] = {
        {"sk:UpdateBoneMatrix()", kControlSteps},
        // At least a hundred rounds, most of the twenty sweeping solves' and the last one's.
        {"sk:IKAngleSolver(2, target)", 100 * kControlSteps},
    };
    size_t lines = 0;
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.call);
        const std::string script = std::string("function LayerScript(si) local sk = si:LayerAsBone(si.layer):Skeleton() "
                                               "local target = PF.Vector2:new()  target:Set(0, 1.5) "
                                               "local data = si.layer:ScriptData() "
                                               "for i = 1, 1e9 do ") +
                                   loop.call + "  data:Set('rounds', i) end end";
        const std::string name = "controlled" + std::to_string(lines) + ".lua";
        layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("was stopped"), std::string::npos) << Console().back();
        const long long rounds = layer->ScriptData()->GetInt("rounds");
        EXPECT_GT(rounds, 0);
        EXPECT_LT(rounds * loop.stepsPerCall, ScriptBudget::kInstructionsPerCall);
    }
}

// Deleting a bone places each of its children anew against the whole rig: on
// a rig whose bones all hang from one, an untrusted script's deletion costs
// more than its count of instructions and is refused before it runs.
TEST_F(LayerScriptTest, AnUntrustedScriptDeletingTheRootOfAWideRigIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    constexpr int kBones = 3000;
    skeleton.AddBone(0);
    for (int id = 1; id < kBones; ++id) {
        M_Bone* child = skeleton.AddBone(0);
        child->fParent = 0;
        child->fAnimParent.SetValue(0, 0.0f);  // what the layer takes the parent from
    }
    doc.AddLayer(layer);
    layer->SetLayerScript(
        ScriptTest::Write("root.lua", "function LayerScript(si) si:LayerAsBone(si.layer):Skeleton():DeleteBone(0, 0) end")
            .c_str());
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    EXPECT_EQ(skeleton.CountBones(), kBones);
}

// Layers that follow one another in a loop would each ask the next for its
// transform without end: the request that closes the loop is ignored.
TEST_F(LayerScriptTest, AScriptCannotMakeLayersFollowOneAnotherInALoop)
{
    ZavoDoc doc;
    MeshLayer* paths[3];
    for (int i = 0; i < 3; ++i) {
        MeshLayer* path = paths[i] = new MeshLayer;
        path->SetName(("P" + std::to_string(i)).c_str());
        PF_Vector2 from(0.0f, 0.0f), to(1.0f, 0.0f);
        path->Mesh()->AddLonePoint(from, 0);
        path->Mesh()->AppendPoint(to, 0);
        doc.AddLayer(path);
    }
    PlainLayer* layer = AddLayer(doc, "S", Write("loop.lua", R"(
function LayerScript(si)
  local d = si.document
  for i = 0, 2 do
    local next = si:LayerAsVector(d:LayerByName('P' .. (i + 1) % 3))
    si:LayerAsVector(d:LayerByName('P' .. i)):SetFollowingCurve(next, next:Mesh():Curve(0), 0.5)
  end
end)"));
    layer->RunLayerScript();
    EXPECT_TRUE(Console().empty()) << Console().front();
    EXPECT_EQ(paths[0]->GetFollowingLayer(), paths[1]);
    EXPECT_EQ(paths[1]->GetFollowingLayer(), paths[2]);
    EXPECT_EQ(paths[2]->GetFollowingLayer(), nullptr);
    PF_Matrix m;
    paths[0]->GetLayerTransform(1, &m, nullptr);
}

// A row of the channel table lists a rig's bones or counts a mesh's points,
// and "All Channels" counts every row: a loop of looks at the table of a large
// rig or mesh costs an untrusted script those and is stopped like any other
// long run.
TEST_F(LayerScriptTest, AnUntrustedScriptLookingAtTheChannelsOfALargeRigOrMeshIsStopped)
{
    ZavoDoc doc;
    auto* rig = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    for (int id = 0; id < 20000; ++id)
        rig->Skeleton()->AddBone(0);
    doc.AddLayer(rig);
    auto* vector = new MeshLayer;
    PF_Vector2 at(0.0f, 0.0f);
    vector->Mesh()->AddLonePoint(at, 0);
    for (int k = 1; k < 2400; ++k) {
        at = PF_Vector2(static_cast<float>(k), static_cast<float>(k % 7));
        vector->Mesh()->AppendPoint(at, 0);
    }
    doc.AddLayer(vector);
    auto allChannelsRow = [](ZavoLayer* layer) {
        ZavoLayerChannel info;
        info.noTotal = true;
        for (int row = 0; row < layer->NumChannels(); ++row) {
            layer->GetChannelInfo(row, &info, false);
            if (info.channelID == ZavoLayerChannel::kAllChannelsID)
                return std::to_string(row);
        }
        return std::string("-1");
    };
    const struct {
        ZavoLayer* layer;
        std::string call;
    } rows[] = {
        {rig, "l:GetChannelInfo(3, info)"},
        {rig, "l:Channel(3, 1e6)"},
        {vector, "l:GetChannelInfo(" + allChannelsRow(vector) + ", info)"},
        {vector, "l:Channel(3, 1e6)"},
    };
    size_t lines = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const std::string script =
            "function LayerScript(si) local l = si.layer local info = ZAVO.ZavoLayerChannel:new() for i = 1, 1e9 do " +
            row.call + " end end";
        const std::string name = "table" + std::to_string(lines) + ".lua";
        row.layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        row.layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// A layer moved by a rig marks the rig's bones for its binding and back again
// at each transform, and its ancestors under the rig do so as well: a loop of
// transforms under a large rig costs an untrusted script those bones.
TEST_F(LayerScriptTest, AnUntrustedScriptTransformingALayerUnderALargeRigIsStopped)
{
    ZavoDoc doc;
    auto* rig = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    for (int id = 0; id < 3000; ++id)
        rig->Skeleton()->AddBone(0)->fParent = id - 1;
    auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    auto* limb = new PlainLayer;
    limb->SetLayerParentBone(-2);
    group->AddLayer(limb);
    rig->AddLayer(group);
    doc.AddLayer(rig);
    size_t lines = 0;
    for (const char* call : {"l:GetLayerTransform(1, m)", "l:GetFullTransform(1, m)", "l:GetParentTransform(1, m)",
                             "l:GetParentBoneTransform(1, m)",
                             "l:AlignWithCamera(1, si.document)"}) {
        SCOPED_TRACE(call);
        const std::string script =
            std::string("function LayerScript(si) local l = si.layer local m = PF.Matrix:new_local() for i = 1, 1e9 do ") +
            call + " end end";
        const std::string name = "limb" + std::to_string(lines) + ".lua";
        limb->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        limb->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// A flip visits the keys a child's split position keeps in its dimensions,
// however few keys the position itself holds: a loop of flips pays for them.
TEST_F(LayerScriptTest, AnUntrustedScriptFlippingASplitPositionIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    skeleton.AddBone(0);
    M_Bone& child = *skeleton.AddBone(0);
    child.fParent = 0;
    child.fAnimParent.SetValue(0, 0.0f);  // what the layer takes the parent from as it runs its script
    AnimVec2& position = child.fAnimPos;
    position.SplitDimensions(true);
    constexpr int kKeys = 100000;
    for (int d = 0; d < 2; ++d)
        for (int frame = 1; frame <= kKeys; ++frame)
            position.DimensionChannel(d)->SetValue(frame, 1.0f);
    doc.AddLayer(layer);
    // Flips enough to visit the dimensions' keys past the instruction count.
    const std::string flips = std::to_string(ScriptBudget::kInstructionsPerCall / (2 * kKeys) + 1);
    const std::string script = "function LayerScript(si) local sk = si:LayerAsBone(si.layer):Skeleton() "
                               "for i = 1, " + flips + " do sk:FlipBone(0) end end";
    ExpectStoppedForRunningTooLong(layer, "flips.lua", script);
}

// A deletion renumbers the keys of every action of the bones' target channels:
// a loop of deletions pays for them, however few keys the channels show.
TEST_F(LayerScriptTest, AnUntrustedScriptDeletingBonesWithLongActionsIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    constexpr int kBones = 1000, kKeys = 500;
    for (int id = 0; id < kBones; ++id) {
        AnimVal& target = skeleton.AddBone(0)->fTargetBone;
        target.SetActivePose("Wave");
        for (int frame = 1; frame <= kKeys; ++frame)
            target.SetValue(frame, 0.0f);
        target.SetActivePose(nullptr);
    }
    doc.AddLayer(layer);
    const std::string script = "function LayerScript(si) local sk = si:LayerAsBone(si.layer):Skeleton() "
                               "while sk:CountBones() > 0 do sk:DeleteBone(sk:CountBones() - 1, 0) end end";
    ExpectStoppedForRunningTooLong(layer, "deletions.lua", script);
}

// Taking a bone out of a group renumbers the active-bone keys of every action
// of the group: a loop of removals pays for them.
TEST_F(LayerScriptTest, AnUntrustedScriptRemovingGroupBonesWithLongActionsIsStopped)
{
    ZavoDoc doc;
    auto* layer = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    M_Skeleton& skeleton = *layer->Skeleton();
    M_BoneGroup* group = skeleton.AddGroup();
    for (int id = 0; id < 2; ++id) {
        skeleton.AddBone(0);
        group->AddBone(id);
    }
    constexpr int kKeys = 200000;
    group->fActiveBone.SetActivePose("Blink");
    for (int frame = 1; frame <= kKeys; ++frame)
        group->fActiveBone.SetValue(frame, 0.0f);
    group->fActiveBone.SetActivePose(nullptr);
    doc.AddLayer(layer);
    // Removals enough to visit the action's keys past the instruction count.
    const std::string removals = std::to_string(ScriptBudget::kInstructionsPerCall / kKeys + 1);
    const std::string script = "function LayerScript(si) local g = si:LayerAsBone(si.layer):Skeleton():Group(0) "
                               "for i = 1, " + removals + " do g:RemoveBone(1)  g:AddBone(1) end end";
    ExpectStoppedForRunningTooLong(layer, "removals.lua", script);
}

// Key and action calls that reach every channel of a layer, and of the
// layers below it, cost an untrusted script those channels: a loop of them
// over a large group is stopped like any other long run.
TEST_F(LayerScriptTest, AnUntrustedScriptClearingTheKeysOfALargeGroupIsStopped)
{
    ZavoDoc doc;
    auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    group->SetName("G");
    for (int i = 0; i < 300; ++i)
        group->AddLayer(new PlainLayer);
    doc.AddLayer(group);
    const char* const calls[] = {
        "g:DeleteKeysAtFrame(true, 7)",
        "g:ClearAnimation(true, 7)",
        "g:ResetAnimation(true, true)",
        "g:DeleteFrame(7, true)",
        "g:ClearLayerKeyCount() g:CountLayerKeys()",
        "g:DeleteAction('none')",
        "g:RenameAction('none', 'other')",
        "g:ActionDuration('none')",
        "g:BlendActions(7, false, 1, {'none'}, {1})",
    };
    size_t lines = 0;
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const std::string script =
            std::string("function LayerScript(si) local g = si.document:LayerByName('G') for i = 1, 1e9 do ") + call +
            " end end";
        const std::string name = "keys" + std::to_string(lines) + ".lua";
        PlainLayer* layer = AddLayer(doc, name.c_str(), ScriptTest::Write(name.c_str(), script.c_str()));
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// Channel calls cost an untrusted script the keys they move or visit: deleting
// keys near the start, sorting, the edits of a split channel that rebuild its
// keys from its dimension channels, evaluations that copy an action, and the
// changes of a first key that go into every action. Loops of them over many
// keys or actions, which would hold the window for seconds or hours, are
// stopped like any long run.
TEST_F(LayerScriptTest, AnUntrustedScriptGoingOverManyKeysIsStopped)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes under a sanitizer: the run goes the whole way to the instruction count";
#endif
    const auto manyKeys = [](PlainLayer& layer) {
        for (int f = 1; f < 60000; ++f)
            layer.fAlpha.SetValue(f, 1.0f);
    };
    const auto splitKeys = [](PlainLayer& layer) {
        for (int f = 1; f < 5000; ++f)
            layer.fTranslation.SetValue(f, PF_Vector3(1.0f, 2.0f, 3.0f));
        layer.fTranslation.SplitDimensions(true);
    };
    const auto manySplitKeys = [](PlainLayer& layer) {
        for (int f = 1; f < 60000; ++f)
            layer.fPhysicsNudge.SetValue(f, PF_Vector2(1.0f, 2.0f));
        layer.fPhysicsNudge.SplitDimensions(true);
    };
    // A pose key starting a long action from another value plays a copy of it.
    const auto longAction = [](PlainLayer& layer) {
        AnimVal& alpha = layer.fAlpha;
        alpha.SetActivePose("long");
        for (int f = 1; f < 40000; ++f)
            alpha.SetValue(f, static_cast<float>(f % 7));
        alpha.SetActivePose(nullptr);
        alpha.SetValue(100, 0.5f);
        alpha.InsertPoseByReference("long", 200);
        alpha.SetValue(300, 0.2f);
    };
    // The same action with few keys but room for many: a copy makes all the room.
    const auto roomyAction = [&longAction](PlainLayer& layer) {
        longAction(layer);
        layer.fAlpha.ActionByName("long")->ClearAfter(5);
    };
    // A change of the first key goes into every action; lookups by name pass them all.
    const auto manyActions = [](PlainLayer& layer) {
        AnimVal& alpha = layer.fAlpha;
        for (int i = 0; i < 10000; ++i)
            alpha.SetActivePose(("a" + std::to_string(i)).c_str());
        alpha.SetActivePose(nullptr);
        alpha.SetValue(10, 1.0f);
    };
    const struct {
        std::function<void(PlainLayer&)> keys;
        const char* calls;
    } cases[] = {
        {manyKeys, "a:ClearBefore(1e9)"},
        {manyKeys, "for i = 1, 60000 do a:DeleteKeyByID(1) end"},
        {manyKeys, "for f = 1, 60000 do a:DeleteKey(f) end"},
        {manyKeys, "for i = 1, 5000 do a:MakeKeyframesConsistent(true) end"},
        {manyKeys, "for f = 1, 30000 do si:SetCurFrame(-f) a:StoreValue() end"},
        {splitKeys, "for i = 1, 2000 do t:Mute(false) end"},
        {splitKeys, "for i = 1, 2000 do t:SetKeySelected(7, true) end"},
        {splitKeys, "for i = 1, 2000 do t:SetKeyInterp(7, 1, 0, 0) end"},
        {splitKeys, "local r = ZAVO.InterpSetting:new() for i = 1, 2000 do t:SetKeyInterp(7, r) end"},
        {splitKeys, "for i = 1, 2000 do t:SyncSplitDimensionsBack() end"},
        {splitKeys, "for i = 1, 1000 do t:SplitDimensions(false) t:SplitDimensions(true) end"},
        {manySplitKeys, "for i = 1, 1000 do n:ClearAfter(0) end"},
        {longAction, "for i = 1, 10000 do a:GetValue(250) end"},
        {roomyAction, "for i = 1, 10000 do a:GetValue(250) end"},
        {longAction, "for i = 1, 2000 do a:SetKeyInterp(199, ZAVO.INTERP_BEZIER, 0, 0) end"},
        {longAction, "for i = 1, 10000 do a:InsertActionByReference('long', 100000 * i) end"},
        {manyActions, "for i = 1, 30000 do a:ActionByName('none') end"},
        {manyActions, "for i = 1, 30000 do a:SetValue(0, i) end"},
        {manyActions, "for i = 1, 30000 do a:SetValueByID(0, i) end"},
        {manyActions, "for i = 1, 30000 do a:SetKeyInterpByID(0, 1, 0, 0) end"},
        {manyActions, "for i = 1, 30000 do a:SwapKeys(0, 1) end"},
    };
    size_t lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        ZavoDoc doc;
        const std::string script = "function LayerScript(si) local a, t, n = si.layer.fAlpha, si.layer.fTranslation, "
                                   "si.layer.fPhysicsNudge " + std::string(c.calls) + " end";
        const std::string name = "channel" + std::to_string(lines) + ".lua";
        PlainLayer* layer = AddLayer(doc, "K", ScriptTest::Write(name.c_str(), script.c_str()));
        c.keys(*layer);
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// A curve position's curvature, weights and offsets are read by evaluating
// their channels, which may play a copy of a long action: each read costs an
// untrusted script that copy, as the channel's own GetValue does, and a loop of
// them is stopped like any long run.
TEST_F(LayerScriptTest, AnUntrustedScriptReadingACurvesHandlesIsStopped)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes under a sanitizer: the run goes the whole way to the instruction count";
#endif
    const struct {
        const char* read;
        std::function<AnimVal&(M_Curve&)> channel;
    } cases[] = {
        {"c:GetCurvature(0, 250)", [](M_Curve& c) -> AnimVal& { return *c.fCurvature[0]; }},
        {"c:GetWeight(0, 250, true)", [](M_Curve& c) -> AnimVal& { return *c.fWeights[0]; }},
        {"c:GetOffset(0, 250)", [](M_Curve& c) -> AnimVal& { return *c.fOffsets[1]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        ZavoDoc doc;
        const std::string script = "function LayerScript(si) local c = si:LayerAsVector(si.layer):Mesh():Curve(0) "
                                   "for i = 1, 1e9 do " + std::string(c.read) + " end end";
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        for (float x : {0.0f, 10.0f, 20.0f}) {
            PF_Vector2 at(x, x / 2.0f);
            if (x == 0.0f)
                layer->Mesh()->AddLonePoint(at, 0);
            else
                layer->Mesh()->AppendPoint(at, 0);
        }
        // A pose key at 200 starts the long action from another value, so a
        // frame after it plays a copy of the action.
        AnimVal& channel = c.channel(*layer->Mesh()->Curve(0));
        channel.SetActivePose("long");
        for (int f = 1; f < 40000; ++f)
            channel.SetValue(f, static_cast<float>(f % 7) * 0.1f);
        channel.SetActivePose(nullptr);
        channel.SetValue(100, 0.5f);
        channel.InsertPoseByReference("long", 200);
        channel.SetValue(300, 0.2f);
        layer->SetLayerScript(ScriptTest::Write("handles.lua", script.c_str()).c_str());
        const size_t before = Console().size();
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), before + 1);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// The camera matrix evaluates the camera's channels at the frame: one playing
// a copy of a long action costs an untrusted script that copy each time.
TEST_F(LayerScriptTest, AnUntrustedScriptAskingForTheCameraIsStopped)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes under a sanitizer: the run goes the whole way to the instruction count";
#endif
    ZavoDoc doc;
    AnimVal& zoom = doc.fCameraZoom;
    zoom.SetActivePose("long");
    for (int f = 1; f < 40000; ++f)
        zoom.SetValue(f, 1.0f + static_cast<float>(f % 7));
    zoom.SetActivePose(nullptr);
    zoom.SetValue(100, 5.0f);
    zoom.InsertPoseByReference("long", 200);
    zoom.SetValue(300, 3.0f);
    PlainLayer* layer = AddLayer(doc, "L", ScriptTest::Write("camera.lua",
        "function LayerScript(si) local m = PF.Matrix:new_local() "
        "for i = 1, 1e9 do si.document:GetCameraMatrix(250, m) end end"));
    const size_t before = Console().size();
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), before + 1);
    EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
}

// An update copies a reference's source again, read from its file when the
// source is another document's: a loop of updates is stopped like any other
// long run.
TEST_F(LayerScriptTest, AnUntrustedScriptUpdatingAReferenceIsStopped)
{
    const auto largeGroup = [] {
        auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
        group->SetName("G");
        for (int i = 0; i < 100; ++i)
            group->AddLayer(new MeshLayer);
        return group;
    };
    const std::string sourcePath = fFolder + "/source.zavoproj";
    ZavoLayerRef outside;
    outside.fDocPath = PF_Path(sourcePath.c_str());
    {
        ZavoDoc source;
        GroupLayer* group = largeGroup();
        source.AddLayer(group);
        outside.fLayerUUID = group->UUID();
        ASSERT_EQ(source.Save(sourcePath.c_str(), PF_DocumentFormat::TypeForExtension("zavoproj"), "", false, nullptr,
                              0, true, false),
                  0);
    }
    ZavoDoc doc;
    GroupLayer* group = largeGroup();
    doc.AddLayer(group);
    ZavoLayer* same = group->DuplicateLayerByReference();
    same->SetName("Same");
    doc.AddLayer(same);
    ZavoLayer* external = GroupLayer::newGroupLayer();
    external->SetName("Outside");
    external->SetLayerRefInfoSilent(outside);
    doc.AddLayer(external);
    size_t lines = 0;
    for (const char* name : {"Same", "Outside"}) {
        SCOPED_TRACE(name);
        const std::string script = std::string("function LayerScript(si) local r = si.document:LayerByName('") + name +
                                   "') local o = ZAVO.ZavoLayerRefSyncOptions:new() "
                                   "for i = 1, 1e9 do r:MarkReferenceOutdated() r:UpdateReferencedLayer(o) end end";
        const std::string file = "update" + std::to_string(lines) + ".lua";
        AddLayer(doc, file.c_str(), ScriptTest::Write(file.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// Calls that evaluate a layer again with the layers below it, or walk them,
// or sort the document's layers, cost an untrusted script those layers: a
// loop of them over a large group is stopped like any other long run.
TEST_F(LayerScriptTest, AnUntrustedScriptGoingThroughALargeGroupIsStopped)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes under a sanitizer: the run goes the whole way to the instruction count";
#endif
    ZavoDoc doc;
    auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    group->SetName("G");
    for (int i = 0; i < 3000; ++i)
        group->AddLayer(new PlainLayer);
    doc.AddLayer(group);
    const char* const calls[] = {
        "g:UpdateCurFrame(true)",
        "g:SetTimingOffset(0)",
        "g:BreakLayerReference()",
        "g:SetOriginWithTransformCorrection(g:Origin())",
        "g:Bounds(3)",
        "g:AnimDuration()",
        "g:DeleteParentBone(0)",
        "g:AlignWithCamera(3, si.document, true)",
    };
    size_t lines = 0;
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const std::string script =
            std::string("function LayerScript(si) local g = si.document:LayerByName('G') for i = 1, 1e9 do ") + call +
            " end end";
        const std::string name = "group" + std::to_string(lines) + ".lua";
        AddLayer(doc, name.c_str(), ScriptTest::Write(name.c_str(), script.c_str()))->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// A channel assigned to a channel field is copied with its actions: a loop of
// such copies is charged every key it copies, and stopped in time or at the
// memory ceiling.
TEST_F(LayerScriptTest, AnUntrustedScriptCopyingAChannelWithManyActionsIsStopped)
{
    ZavoDoc doc;
    auto* source = new PlainLayer;
    source->SetName("B");
    doc.AddLayer(source);
    for (int action = 0; action < 100; ++action) {
        source->ActivatePose(("pose " + std::to_string(action)).c_str(), true);
        for (int frame = 1; frame <= 1000; ++frame)
            source->fAlpha.SetValue(frame, 0.5f);
    }
    source->ActivatePose(nullptr, false);
    const char* const script = "function LayerScript(si) local a, b = si.layer, si.document:LayerByName('B') "
                               "for i = 1, 1e9 do a.fAlpha = b.fAlpha end end";
    AddLayer(doc, "copy.lua", ScriptTest::Write("copy.lua", script))->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    const std::string stop = Console().back();
    EXPECT_TRUE(stop.find("the script ran too long and was stopped") != std::string::npos ||
                stop.find("more memory than untrusted scripts may have") != std::string::npos)
        << stop;
}

// Looking an action up compares it with each of the layer's actions, and a
// new name is given to each key of the switch above that named the layer: a
// loop of them is charged those and stopped in time.
TEST_F(LayerScriptTest, AnUntrustedScriptGoingThroughManyActionsOrSwitchKeysIsStopped)
{
    ZavoDoc doc;
    auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    auto* shape = new PlainLayer;
    shape->SetName("O");
    mouth->AddLayer(shape);
    doc.AddLayer(mouth);
    for (int frame = 1; frame <= 100000; ++frame)
        mouth->SwitchKeys()->SetValue(frame, "O");
    for (int action = 0; action < 10000; ++action)
        shape->fActions.push_back(PF_String(("pose " + std::to_string(action)).c_str()));
    size_t lines = 0;
    for (const char* call : {"l:SetName('O')", "l:ActionID('none')", "l:HasAction('none')"}) {
        SCOPED_TRACE(call);
        const std::string script =
            std::string("function LayerScript(si) local l = si.layer for i = 1, 1e9 do ") + call + " end end";
        const std::string name = "shape" + std::to_string(lines) + ".lua";
        shape->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        shape->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_NE(Console().back().find("the script ran too long and was stopped"), std::string::npos) << Console().back();
    }
}

// 3D mesh calls are charged for the faces they renumber, the points they put
// back into the lookup grid, the faces and materials (with their names) they
// make and the model files they read.
TEST_F(LayerScriptTest, AnUntrustedScriptWorkingALargeMeshIsStopped)
{
    std::string points;
    for (int i = 0; i < 4000; ++i)
        points += "v 0 0 0\n";
    const std::string model = ScriptTest::Write("points.obj", points.c_str());
    const std::string loops[] = {
        "for i = 1, 1e9 do m:CreateNewMaterial() m:RemoveMaterial(1) end",
        "local p = m:Point(0) for i = 1, 1e9 do m:SetPoint(0, p) m:AddUniquePoint(p) end",
        "local p = m:Point(0) for i = 1, 1e6 do m:AddPoint(p) end for i = 1, 1e9 do m:AddUniquePoint(p) end",
        "local p = m:Point(0) for i = 1, 1e6 do p.x = -i m:AddPoint(p) end m:AddUniquePoint(p) "
        "for i = 1, 1e9 do m:SetPoint(0, p) end",
        "for i = 1, 1e9 do m:CreateNewMaterial() end",
        "for i = 1, 1e9 do m:AddFace(0, 1, 2) m:AddFaceWithTexture(0, 1, 2, 3) end",
        "local name = string.rep('n', 1000) for i = 1, 1e9 do m:CreateNewMaterial(name) end",
        "local named = m:CreateNewMaterial(string.rep('n', 1000)) for i = 1, 1e9 do m:AddMaterial(named) end",
        "for i = 1, 1e9 do si:LayerAs3D(si.layer):SetSourceMesh('" + model + "') end",
    };
    size_t lines = 0;
    for (const std::string& loop : loops) {
        SCOPED_TRACE(loop);
        ZavoDoc doc;
        auto* layer = static_cast<Mesh3DLayer*>(Mesh3DLayer::newMesh3DLayer());
        M_Mesh3D& mesh = *layer->Mesh();
        constexpr int kPoints = 20000;
        for (int i = 0; i < kPoints; ++i)
            mesh.AddPoint(PF_Vector3(static_cast<float>(i), 0.0f, 0.0f));
        for (int i = 0; i + 2 < kPoints; ++i)
            mesh.AddFace(i, i + 1, i + 2);
        doc.AddLayer(layer);
        const std::string script = "function LayerScript(si) local m = si:Mesh3D() " + loop + " end";
        const std::string name = "mesh" + std::to_string(lines) + ".lua";
        layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        const std::string stop = Console().back();
        EXPECT_TRUE(stop.find("the script ran too long and was stopped") != std::string::npos ||
                    stop.find("more memory than untrusted scripts may have") != std::string::npos)
            << stop;
        size_t kept = static_cast<size_t>(std::max(mesh.CountFaces() - (kPoints - 2), 0)) * sizeof(M_Face3D);
        for (int i = 0; i < mesh.CountMaterials(); ++i)
            kept += sizeof(M_Material3D) + static_cast<size_t>(mesh.fMaterials[static_cast<size_t>(i)]->name.Length());
        EXPECT_LE(kept, ScriptBudget::kUntrustedBytes);
    }
}

// The protected calls of untrusted scripts catch ordinary errors as Lua's own
// do, with their results, handlers and yields across them.
TEST_F(LayerScriptTest, AnUntrustedScriptsProtectedCallsCatchOrdinaryErrors)
{
    const char* const calls =
        "function LayerScript(si)\n"
        "  local ok, message = pcall(error, 'plain', 0)\n"
        "  local fine, a, b = pcall(function(x, y) return y, x end, 1, 2)\n"
        "  local handled, by = xpcall(function() error('x') end, function(m) return 'handler' end)\n"
        "  local step = coroutine.wrap(function() pcall(function() coroutine.yield('in') end) return 'out' end)\n"
        "  local resumed, why = coroutine.resume(coroutine.create(function() error('inner', 0) end))\n"
        "  local loaded, reason = load(function() error('reader', 0) end)\n"
        "  _ALERT(table.concat({tostring(ok), message, tostring(fine), a, b, tostring(handled), by, step(), step(),\n"
        "                       tostring(resumed), why, tostring(loaded), reason}, ' '))\n"
        "end\n";
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "P", ScriptTest::Write("calls.lua", calls));
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "false plain true 2 1 false handler in out false inner nil reader");
}

// Untrusted scripts together may take only so much memory: one that keeps
// taking is refused with one script error, and the state stays usable.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedMemoryPastTheCeiling)
{
    const char* const greedy = "local kept = {} function LayerScript(si) "
                               "for i = 1, 1e9 do kept[i] = string.rep('x', 4096) .. i end end";
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "G", ScriptTest::Write("greedy.lua", greedy));
    layer->RunLayerScript();
    ASSERT_TRUE(RefusedPastTheCeiling(0));
    lua_gc(fHost->State(), LUA_GCCOLLECT, 0);
    PlainLayer* counting = AddLayer(doc, "C", Write("count.lua", kCountingScript));
    counting->RunLayerScript();
    EXPECT_EQ(Global("calls_C"), 1);
}

// What channels keep for a script counts against the same ceiling: a script
// that keeps making keys, actions or key texts is stopped before they hold more.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedChannelMemoryPastTheCeiling)
{
    const auto keys = [](PlainLayer& layer) { return layer.fAlpha.CountKeys() * sizeof(InterpSetting); };
    const auto actions = [](PlainLayer& layer) { return layer.fAlpha.CountActions() * sizeof(AnimVal); };
    const auto texts = [](PlainLayer& layer) {
        size_t bytes = 0;
        for (int i = 0; i < layer.fTimelineMarkers.CountKeys(); ++i)
            bytes += std::strlen(layer.fTimelineMarkers.GetValueByID(i));
        return bytes;
    };
    const std::string action = "a:ActivateAction('w') for f = 1, 1000 do a:SetValue(f, 1) end a:ActivateAction(nil) ";
    const struct {
        std::string loop;
        std::function<size_t(PlainLayer&)> kept;
    } cases[] = {
        {"for i = 1, 1e9 do a:Reset(i) end", keys},
        {"for i = 1, 1e9 do a:ActivateAction('x' .. i) end", actions},
        {action + "for i = 1, 1e9 do a:InsertActionByReference('w', i * 2000) end", keys},
        {action + "for i = 1, 1e9 do a:InsertAction('w', i * 2000) end", keys},
        {"local s = si.layer.fTimelineMarkers for f = 1, 1000 do s:SetValue(f, '') end "
         "local text = string.rep('x', 1048576) for i = 1, 1e9 do s:SetValueByID(i % 1000, text) end",
         texts},
    };
    size_t lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        ZavoDoc doc;
        const std::string script = "function LayerScript(si) local a = si.layer.fAlpha " + c.loop + " end";
        const std::string name = "keys" + std::to_string(lines) + ".lua";
        PlainLayer* layer = AddLayer(doc, "K", ScriptTest::Write(name.c_str(), script.c_str()));
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        EXPECT_LE(c.kept(*layer), ScriptBudget::kUntrustedBytes) << Console().back();
    }
}

// A document's script may not end the program (the quit would drop the
// user's unsaved changes to that document without asking) nor move the
// layers of the window's document, which may be another tab's.
TEST_F(LayerScriptTest, AnUntrustedScriptMayNotQuitNorAlignTheWindowsLayers)
{
    for (const char* call : {"Quit()", "AlignLayers(0)"}) {
        SCOPED_TRACE(call);
        const std::string name(call, strchr(call, '('));
        const std::string text = std::string("function LayerScript(si) si:") + call + " end";
        const std::string path = ScriptTest::Write((name + ".lua").c_str(), text.c_str());
        ZavoDoc doc;
        PlainLayer* layer = AddLayer(doc, "Q", path);
        doc.SetDirty();
        const size_t before = Console().size();
        layer->RunLayerScript();
        const std::vector<std::string> lines = Console();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find("untrusted scripts may not call '" + name + "'"), std::string::npos)
            << lines.back();
        EXPECT_TRUE(doc.fDirty);
    }
}

// What the drawing calls add to a vector layer (point keys, shapes, the
// outlines of a text) counts against the same ceiling: a script that keeps
// calling them, or hands one a text of thousands of glyphs, is stopped.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedDrawingPastTheCeiling)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes under a sanitizer: the run goes the whole way to the instruction count";
#endif
    ASSERT_TRUE(PF_Font::InitFreeType());
    const struct {
        const char* calls;
        std::function<size_t(M_Mesh&)> kept;
    } cases[] = {
        {"for f = 1, 1e9 do si:AddPointKeyframe(f) end",
         [](M_Mesh& mesh) { return mesh.Point(0)->fAnimPos.CountKeys() * mesh.CountPoints() * sizeof(InterpSetting); }},
        {"for i = 1, 1e9 do si:CreateShape(false) end",
         [](M_Mesh& mesh) { return mesh.CountShapes() * sizeof(M_Shape); }},
        {"si:InsertText(string.rep('W', 20000), 'DejaVu Sans', true)",
         [](M_Mesh& mesh) { return mesh.CountShapes() == 0 ? size_t(0) : SIZE_MAX; }},  // refused before it is built
    };
    size_t lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        ZavoDoc doc;
        auto* layer = new MeshLayer;
        M_Mesh& mesh = *layer->Mesh();
        PF_Vector2 at(0.0f, 0.0f);
        mesh.AddLonePoint(at, 0);
        for (int k = 1; k < 2000; ++k) {
            at = PF_Vector2(static_cast<float>(k), static_cast<float>(k % 7));
            mesh.AppendPoint(at, 0);
        }
        for (int i = 0; i < mesh.CountPoints(); ++i)
            mesh.Point(i)->fSelected = true;
        doc.AddLayer(layer);
        const std::string script = std::string("function LayerScript(si) ") + c.calls + " end";
        const std::string name = "drawing" + std::to_string(lines) + ".lua";
        layer->SetLayerScript(ScriptTest::Write(name.c_str(), script.c_str()).c_str());
        layer->RunLayerScript();
        ASSERT_TRUE(RefusedPastTheCeiling(lines++));
        EXPECT_LE(c.kept(mesh), ScriptBudget::kUntrustedBytes);
    }
}

// A channel assigned to another layer's channel is copied key by key: the
// copies count against the ceiling too.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedChannelCopiesPastTheCeiling)
{
    ZavoDoc doc;
    const char* const copying = "function LayerScript(si) local d = si.document "
                                "for i = 0, d:CountLayers() - 1 do d:Layer(i).fRotationZ = si.layer.fAlpha end end";
    PlainLayer* layer = AddLayer(doc, "C", ScriptTest::Write("copies.lua", copying));
    for (int f = 1; f <= 10000; ++f)
        layer->fAlpha.SetValue(f, 1.0f);
    for (int i = 0; i < 500; ++i)
        doc.AddLayer(new PlainLayer);
    layer->RunLayerScript();
    ASSERT_TRUE(RefusedPastTheCeiling(0));
    size_t copied = 0;
    for (int i = 0; i < doc.CountLayers(); ++i)
        copied += doc.Layer(i)->fRotationZ.CountKeys() * sizeof(InterpSetting);
    EXPECT_LE(copied, ScriptBudget::kUntrustedBytes);
}

// A channel assigned to a channel member is copied with its actions, its
// dimension channels and its room for keys: those count too, however few
// keys the channel shows.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedCopiesOfAChannelsActionsAndRoomPastTheCeiling)
{
    const struct {
        const char* what;
        std::function<void(PlainLayer&)> build;
        const char* field;
    } cases[] = {
        {"an action of many keys",
         [](PlainLayer& layer) {
             layer.fRotationZ.SetActivePose("long");
             for (int f = 1; f <= 30000; ++f)
                 layer.fRotationZ.SetValue(f, 1.0f);
             layer.fRotationZ.SetActivePose(nullptr);
         },
         "fRotationZ"},
        {"room kept for many keys",
         [](PlainLayer& layer) {
             for (int f = 1; f <= 20000; ++f)
                 layer.fRotationZ.SetValue(f, 1.0f);
             layer.fRotationZ.ClearAfter(5);
         },
         "fRotationZ"},
        {"a dimension channel of many keys",
         [](PlainLayer& layer) {
             layer.fTranslation.SplitDimensions(true);
             for (int f = 1; f <= 30000; ++f)
                 layer.fTranslation.fDimX->SetValue(f, 1.0f);
         },
         "fTranslation"},
    };
    size_t lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        const std::string script = std::string("function LayerScript(si) local d = si.document ") +
                                   "for i = 0, d:CountLayers() - 1 do d:Layer(i)." + c.field + " = si.layer." +
                                   c.field + " end end";
        const std::string name = "copy" + std::to_string(lines) + ".lua";
        PlainLayer* layer = AddLayer(doc, "C", ScriptTest::Write(name.c_str(), script.c_str()));
        c.build(*layer);
        ASSERT_LE(layer->fRotationZ.CountKeys() + layer->fTranslation.CountKeys(), 10);
        for (int i = 0; i < 100; ++i)
            doc.AddLayer(new PlainLayer);
        layer->RunLayerScript();
        ASSERT_TRUE(RefusedPastTheCeiling(lines++));
    }
}

// A text given to a text member is copied into it, by assignment or by Set,
// and a new text object made from another copies its text: one text the
// script made once, copied for every layer, counts each time. So does the
// text a font preview keeps, which no dialog may ever free.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedTextCopiesPastTheCeiling)
{
    const char* const copies[] = {
        "d:Layer(i).fTimelineMarkers.value = s",
        "d:Layer(i).fTimelineMarkers.value:Set(text)",
        "PF.String:new(s):delete()",
        "ZAVO.FontPreview(1, 1):SetPreviewText(text)",
        "ZAVO.FontPreview(1, 1):SetFontName(text)",
    };
    size_t lines = 0;
    for (const char* copy : copies) {
        SCOPED_TRACE(copy);
        ZavoDoc doc;
        const std::string script = "function LayerScript(si) local d = si.document "
                                   "local text = string.rep('x', 1048576)  local s = PF.String:new(text) "
                                   "for i = 0, d:CountLayers() - 1 do " + std::string(copy) + " end end";
        const std::string name = "texts" + std::to_string(lines) + ".lua";
        PlainLayer* layer = AddLayer(doc, "T", ScriptTest::Write(name.c_str(), script.c_str()));
        for (int i = 0; i < 300; ++i)
            doc.AddLayer(new PlainLayer);
        layer->RunLayerScript();
        ASSERT_TRUE(RefusedPastTheCeiling(lines++));
        size_t copied = 0;
        for (int i = 0; i < doc.CountLayers(); ++i)
            copied += doc.Layer(i)->fTimelineMarkers.value.Length();
        EXPECT_LE(copied, ScriptBudget::kUntrustedBytes);
    }
}

// A layer-wide key or action call makes a key or an action in every channel
// of the layer: what they make counts against the same ceiling.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedLayerWideKeysPastTheCeiling)
{
    const std::string action = "l:ActivateAction('w') for f = 1, 1000 do l.fAlpha:SetValue(f, 1) end "
                               "l:ActivateAction(nil) ";
    const std::string loops[] = {
        "for i = 1, 1e9 do l:AddKey(i) end",
        "for i = 1, 1e9 do l:CopyFrame(0, i) end",
        "for i = 1, 1e9 do l:ActivateAction('x' .. i) end",
        action + "for i = 1, 1e9 do l:InsertAction('w', i * 2000) end",
    };
    size_t lines = 0;
    for (const std::string& loop : loops) {
        SCOPED_TRACE(loop);
        ZavoDoc doc;
        const std::string script = "function LayerScript(si) local l = si.layer " + loop + " end";
        const std::string name = "layerkeys" + std::to_string(lines) + ".lua";
        PlainLayer* layer = AddLayer(doc, "L", ScriptTest::Write(name.c_str(), script.c_str()));
        layer->RunLayerScript();
        ASSERT_EQ(Console().size(), ++lines);
        size_t held = 0;
        layer->ForEachChannel(&doc, true, [&](AnimChannel* channel, const ZavoLayerChannel&, int) {
            held += channel->CountKeys() * sizeof(InterpSetting) + channel->CountActions() * sizeof(AnimVal);
        });
        EXPECT_LE(held, ScriptBudget::kUntrustedBytes) << Console().back();
    }
}

// What a script stores in a message stays in native memory, which counts
// against the same ceiling: one that keeps storing is refused the same way.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedMessageTextsPastTheCeiling)
{
    const struct {
        const char* file;
        const char* greedy;
    } cases[] = {
        {"messages.lua", "local m = PF.GUI.PF_Message:new() local text = string.rep('x', 1048576) "
                         "function LayerScript(si) for i = 1, 1e9 do m:Set('k' .. i, text) end end"},
        // A message stored again goes in as a copy of all it holds.
        {"copies.lua", "local m = PF.GUI.PF_Message:new() local k = PF.GUI.PF_Message:new() "
                       "k:Set('t', string.rep('x', 1048576)) m:Set('k', k) local held = m:GetMessage('k') "
                       "function LayerScript(si) for i = 1, 400 do m:Set('c' .. i, held) end end"},
    };
    for (const auto& c : cases) {
        const size_t before = Console().size();
        ZavoDoc doc;
        PlainLayer* layer = AddLayer(doc, "M", ScriptTest::Write(c.file, c.greedy));
        layer->RunLayerScript();
        ASSERT_TRUE(RefusedPastTheCeiling(before)) << c.file;
    }
}

// A preview no dialog takes keeps its document and picture for good, which
// counts against the same ceiling: a script that keeps making large ones is
// refused the same way, long before it has made them all.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedPreviewsPastTheCeiling)
{
    const char* const greedy = "function LayerScript(si) for i = 1, 64 do ZAVO.MeshPreview(4000, 4000) end end";
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "V", ScriptTest::Write("previews.lua", greedy));
    layer->RunLayerScript();
    ASSERT_TRUE(RefusedPastTheCeiling(0));
}

// Controls, menus, items and rows a script makes stay in native memory too
// (controls are never freed): a script that keeps making them is refused the same way.
TEST_F(LayerScriptTest, AnUntrustedScriptIsRefusedControlsPastTheCeiling)
{
    const struct {
        const char* file;
        const char* greedy;
    } cases[] = {
        {"menus.lua", "function LayerScript(si) for i = 1, 1e9 do PF.GUI.Menu() end end"},
        {"items.lua", "local m = PF.GUI.Menu() local text = string.rep('x', 65536) "
                      "function LayerScript(si) for i = 1, 1e9 do m:AddItem(text, 0, i) end end"},
    };
    for (const auto& c : cases) {
        const size_t before = Console().size();
        ZavoDoc doc;
        PlainLayer* layer = AddLayer(doc, "M", ScriptTest::Write(c.file, c.greedy));
        layer->RunLayerScript();
        ASSERT_TRUE(RefusedPastTheCeiling(before)) << c.file;
    }
}

// So do the tips, dialogs, rows, spacers, swatches, dials and lists a script makes,
// each kept beyond its own object: each case in a process of its own, as what
// it made stays.
struct GreedyScript {
    const char* name;
    const char* text;
    double ceilings = 4;  // how far past the ceiling the heap may grow before the refusal
};

// Test names, and the lists of them, show the kind, not the bytes of the case.
void PrintTo(const GreedyScript& script, std::ostream* out)
{
    *out << script.name;
}

class LayerScriptKeepsTest : public LayerScriptTest, public ::testing::WithParamInterface<GreedyScript> {};

TEST_P(LayerScriptKeepsTest, AnUntrustedScriptIsRefusedPastTheCeiling)
{
    const size_t heapBefore = mallinfo2().uordblks;
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "M", ScriptTest::Write("greedy.lua", GetParam().text));
    layer->RunLayerScript();
    ASSERT_TRUE(RefusedPastTheCeiling(0));
    // It came near the ceiling, not past it many times over.
    EXPECT_LT(mallinfo2().uordblks - heapBefore, GetParam().ceilings * ScriptBudget::kUntrustedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LayerScriptKeepsTest,
    ::testing::Values(
        GreedyScript {"Dialogs", "function LayerScript(si) for i = 1, 1e9 do PF.GUI.PF_SimpleDialog:new() end end"},
        GreedyScript {"Rows", "local layout = PF.GUI.PF_SimpleDialog:new():GetLayout() "
                              "function LayerScript(si) for i = 1, 1e9 do layout:PushH() layout:Pop() end end"},
        GreedyScript {"Spacers", "local layout = PF.GUI.PF_SimpleDialog:new():GetLayout() "
                                 "function LayerScript(si) for i = 1, 1e9 do layout:AddPadding() end end"},
        GreedyScript {"Tips", "function LayerScript(si) for i = 1, 1e9 do PF.GUI.Button('b'):SetToolTip('tip') end end"},
        GreedyScript {"Swatches", "function LayerScript(si) for i = 1, 1e9 do PF.GUI.ColorSwatch() end end"},
        GreedyScript {"Dials", "function LayerScript(si) for i = 1, 1e9 do PF.GUI.AngleWidget() end end"},
        // Lists are charged their table, column and cell views: charged the
        // list and table alone, they kept three times the ceiling.
        GreedyScript {"TextLists",
                      "function LayerScript(si) for i = 1, 1e9 do PF.GUI.TextList(100, 100) end end", 2.5},
        GreedyScript {"ImageTextLists",
                      "function LayerScript(si) for i = 1, 1e9 do PF.GUI.ImageTextList(100, 100) end end", 2.5}),
    [](const ::testing::TestParamInfo<GreedyScript>& info) { return std::string(info.param.name); });

// A layer script on a render thread reads the settings its job took when it
// began, not those the main thread has changed since.
TEST_F(LayerScriptTest, AScriptOnAWorkerReadsTheSettingsOfItsJob)
{
    const char* const reads = "function LayerScript(si)\n"
                              "  local settings = ZAVO.ZavoGlobals\n"
                              "  width = math.floor(si:NewShapeLineWidth() * 100 + 0.5)\n"
                              "  ownWidth = math.floor(settings.NewShapeProperties.fMyStyle.fLineWidth * 100 + 0.5)\n"
                              "  locks = settings.AutoLockKeys and 1 or 0\n"
                              "  dynamics = settings.EnableBoneDynamics and 1 or 0\n"
                              "end\n";
    M_Shape style(0);
    style.fMyStyle.fLineWidth = 0.25f;
    ZavoGlobals::NewShapeProperties = &style;
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "W", Write("settings.lua", reads));
    WorkerSettings settings;
    // Clicks in the style panel and the animation menu while the job runs.
    style.fMyStyle.fLineWidth = 0.75f;
    ZavoGlobals::AutoLockKeys = true;
    ZavoGlobals::EnableBoneDynamics = true;
    std::thread worker([&] {
        const WorkerSettings::Scope scope(settings);
        layer->RunLayerScript();
    });
    worker.join();
    ZavoGlobals::AutoLockKeys = false;
    ZavoGlobals::EnableBoneDynamics = false;
    ZavoGlobals::NewShapeProperties = nullptr;
    EXPECT_TRUE(Console().empty()) << Console()[0];
    EXPECT_EQ(Global("width"), 25);
    EXPECT_EQ(Global("ownWidth"), 25);
    EXPECT_EQ(Global("locks"), 0);
    EXPECT_EQ(Global("dynamics"), 0);
}

// The text insertion record a script on a render thread changes is its job's:
// the main thread reads the application's texts meanwhile, which the script
// would free under it. Once the job ends, the script holds nothing of it.
TEST_F(LayerScriptTest, AScriptOnAWorkerChangesTheTextInsertionOfItsJob)
{
    const char* const changes = "function LayerScript(si)\n"
                                "  if kept then seen = kept.Leading return end\n"
                                "  kept = ZAVO.ZavoGlobals.InsertText\n"
                                "  kept.Text:Set('worker')  kept.Leading = 7\n"
                                "  seen = #ZAVO.ZavoGlobals.InsertText.Text:Buffer()\n"
                                "end\n";
    const InsertTextParams before = ZavoGlobals::InsertText;
    ZavoDoc doc;
    PlainLayer* layer = AddLayer(doc, "I", Write("insertion.lua", changes));
    {
        WorkerSettings settings;
        std::thread worker([&] {
            const WorkerSettings::Scope scope(settings);
            layer->RunLayerScript();
        });
        worker.join();
    }
    EXPECT_TRUE(Console().empty()) << Console()[0];
    EXPECT_EQ(Global("seen"), 6);
    EXPECT_EQ(ZavoGlobals::InsertText.Text, before.Text);
    EXPECT_EQ(ZavoGlobals::InsertText.Leading, before.Leading);
    layer->RunLayerScript();
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_NE(Console()[0].find("deleted object"), std::string::npos) << Console()[0];
    ZavoGlobals::InsertText = before;
}

// The document walks its layers while their scripts run: a script that
// deletes, adds, imports or moves layers is refused, and the layers stay.
TEST_F(LayerScriptTest, ALayerScriptMayNotChangeTheLayers)
{
    // The main window would import the file as a layer of the document.
    struct Window : PF_Handler {
        void HandleMessage(PF_Message* message) override { whats.push_back(message->fWhat); }
        std::vector<int> whats;
    } window;
    PF_Lua::gMainWnd = &window;
    const std::string eps = ScriptTest::Write("square.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                                            "10 10 moveto\n80 0 rlineto\n0 80 rlineto\nfill\n");
    lua_pushstring(fHost->State(), eps.c_str());
    lua_setglobal(fHost->State(), "squareEPS");
    const struct {
        const char* file;
        const char* body;
    } cases[] = {
        {"itself.lua", "si:DeleteLayer(si.layer)"},
        {"other.lua", "si:DeleteLayer(si.document:Layer(0))"},
        {"selected.lua", "si.document:Layer(0):SetSecondarySelection(true) si:DeleteMultipleLayers()"},
        {"new.lua", "si:CreateNewLayer(ZAVO.LT_VECTOR)"},
        {"copy.lua", "si:DuplicateLayer(si.layer)"},
        {"doccopy.lua", "si.document:DuplicateLayer(si.layer)"},
        {"behind.lua", "si:PlaceLayerBehindAnother(si.layer, si.document:Layer(0))"},
        {"eps.lua", "si:ImportEPS(squareEPS)"},
        {"import.lua", "si:FileImport(squareEPS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string script = Write(c.file, (std::string("function LayerScript(si) ") + c.body + " end").c_str());
        ZavoDoc doc;
        AddLayer(doc, "Keep", "");
        AddLayer(doc, "Scripted", script);
        doc.SetSelLayer(doc.Layer(1), true, false);
        const size_t before = Console().size();
        doc.SetCurFrame(3, false, kMuteHonoured);
        EXPECT_EQ(doc.CountLayers(), 2);
        const std::vector<std::string> console = Console();
        ASSERT_GT(console.size(), before);
        EXPECT_NE(console[before].find("not from a layer script"), std::string::npos) << console[before];
    }
    EXPECT_TRUE(window.whats.empty());
}

// Undo and redo would put other layers in place of those being evaluated.
TEST_F(LayerScriptTest, ALayerScriptMayNotUndoOrRedo)
{
    const std::string script = Write("undo.lua", "function LayerScript(si) si.document:Undo() si.document:Redo() end");
    ZavoDoc doc;
    AddLayer(doc, "Keep", "");
    doc.PrepUndo(nullptr, nullptr, false);
    ZavoLayer* scripted = AddLayer(doc, "Scripted", script);
    doc.SetCurFrame(3, false, kMuteHonoured);
    ASSERT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(doc.Layer(1), scripted);
    EXPECT_TRUE(doc.IsUndoable());
}

// A template's layer script that gives its particle layer a new count renews
// the records while the layer steps, draws or renders them (the template is
// evaluated once per particle): each goes on with the record at its index
// and holds none of the old ones (valgrind sees what a held one would read).
TEST_F(LayerScriptTest, ATemplatesScriptRenewingItsParticlesLeavesNoOldRecordInUse)
{
    ZavoDoc doc;
    auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    particles->AddLayer(rig);
    particles->SetNumParticles(10, 10);
    particles->FinalizeSettings();
    doc.AddLayer(particles);
    rig->SetLayerScript(Write("renew.lua", R"(
function LayerScript(si)
  runs = (runs or 0) + 1
  if runs % 7 == 3 then
    count = (count or 10) + 10
    tolua.cast(si.layer:Parent(), 'ParticleLayer'):SetNumParticles(count, count)
  end
end
)").c_str());
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(16, 16, 32), 0);
    XGraphics g;
    ASSERT_EQ(g.AttachToImage(&target), 0);
    ZavoRenderOptions options;
    for (int frame = 0; frame <= 4; ++frame) {
        doc.SetCurFrame(frame, false, kMuteHonoured);
        particles->RenderMe(&doc, &g, &target, nullptr, 0, &options);
    }
    EXPECT_GT(Global("count"), 20);
    EXPECT_EQ(particles->NumParticles(), Global("count"));
    for (int i = 0; i < particles->NumParticles(); ++i) {
        const ZavoLayer* t = particles->ParticleAt(i).fTemplate;
        EXPECT_TRUE(!t || t == rig) << i;
    }
}

// A template's layer script that applies its particle layer's settings while
// the canvas's preview steps the particles does not end the preview under
// that step: the preview goes on, a frame a step.
TEST_F(LayerScriptTest, ATemplatesScriptApplyingSettingsInAPreviewStepLeavesThePreviewRunning)
{
    ZavoDoc doc;
    auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    auto* rig = new BoneLayer;
    particles->AddLayer(rig);
    particles->SetNumParticles(10, 10);
    particles->FinalizeSettings();
    doc.AddLayer(particles);
    rig->SetLayerScript(Write("apply.lua", R"(
function LayerScript(si)
  if armed then
    armed = false
    applied = (applied or 0) + 1
    tolua.cast(si.layer:Parent(), 'ParticleLayer'):FinalizeSettings()
  end
end
)").c_str());
    for (int frame = 0; frame <= 3; ++frame)
        doc.SetCurFrame(frame, false, kMuteHonoured);
    particles->StepPreview();
    ASSERT_EQ(luaL_dostring(fHost->State(), "armed = true"), 0);
    particles->StepPreview();
    EXPECT_EQ(Global("applied"), 1);  // in the step
    EXPECT_TRUE(particles->InPreview());
    particles->StepPreview();
    EXPECT_EQ(particles->PreviewFrame(), 6);
    EXPECT_EQ(doc.CurrentFrame(), 3);
}
