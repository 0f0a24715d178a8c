// Every function and field of the package called with what a careless script
// passes: nil, objects of another class and objects that are gone. The
// package answers with argument errors or does its work; it never reads a
// wrong or freed object.
#include "modelscripttest.h"

#include "bindingruntime.h"
#include "bonelayer.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "m_mesh3d.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "scriptlock.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PackageSmokeTest = ModelScriptTest;

// Lua: calls every registered function of every class (the settings'
// static fields aside, which are the application's) with each bad value in
// the place of self and of every argument, then with self good and the
// arguments bad. Collects the messages that are not argument errors.
const char* const kSmoke = R"lua(
local function acceptable(message)
    message = tostring(message)
    return message:find("argument #", 1, true) or message:find("not the script's own", 1, true)
        or message:find("is no text", 1, true) or message:find("table expected", 1, true)
        or message:find("invalid type in variable assignment", 1, true)
        or message:find("belongs to another owner", 1, true)
end
local stale = ZAVO.ZavoLayer:new()
stale:delete()
local gone = doc:AddLayerCompWithName("gone")
doc:DeleteLayerComp(0)
local bad = {nil, 7, "text", doc, stale, gone, doc:Layer(0).fAlpha}
local selves = {
    ZavoLayer = doc:Layer(0), GroupLayer = doc:Layer(1), SwitchLayer = doc:Layer(2), ZavoDoc = doc,
    AnimChannel = doc:Layer(0).fScale, AnimVal = doc:Layer(0).fAlpha, AnimVec2 = doc:Layer(0).fPhysicsNudge,
    AnimVec3 = doc:Layer(0).fTranslation, AnimBool = doc:Layer(0).fVisibility, AnimColor = doc:Layer(0).fShadowColor,
    AnimString = doc:Layer(0).fTimelineMarkers, LayerComp = doc:AddLayerCompWithName("kept"),
    ZavoPhysicsOptions = doc:Layer(0):PhysicsOptions(), ZavoRenderStyle = doc:GlobalRenderStyle(),
}
-- The layer kinds and the model objects inside them, as the test made them.
for name, value in pairs(kinds or {}) do
    selves[name] = value
end
local skipped = {ZavoGlobals = true}
-- What would end the run or leave nothing to test with.
local spared = {delete = true, Undo = true, Redo = true, RunLayerScript = true, DuplicateLayer = true,
                DeleteLayerComp = true, StripUserTags = true, StripUserComments = true, Clear = true,
                Purge3DLayer = true}
problems = {}
calls = 0
local function try(name, f, ...)
    calls = calls + 1
    local ok, message = pcall(f, ...)
    if not ok and not acceptable(message) then
        problems[#problems + 1] = name .. ": " .. tostring(message)
    end
end
for className, class in pairs(ZAVO) do
    if type(class) == "table" and not skipped[className] then
        for name, f in pairs(class) do
            -- Events and collectors belong to the runtime, not to scripts.
            local member = type(name) == "string" and not name:find("^[_.]")
            if member and type(f) == "function" and name ~= "new" and name ~= "new_local" then
                for i = 1, #bad + 1 do
                    try(className .. ":" .. name, f, bad[i], bad[i], bad[i], bad[i], bad[i])
                end
                local self = selves[className]
                if self and not spared[name] then
                    for i = 1, #bad + 1 do
                        try(className .. ":" .. name .. " args", f, self, bad[i], bad[i], bad[i], bad[i], bad[i])
                    end
                end
            end
        end
        for _, accessors in ipairs({".get", ".set"}) do
            for name, f in pairs(rawget(class, accessors) or {}) do
                for i = 1, #bad + 1 do
                    try(className .. "." .. name, f, bad[i], bad[i])
                end
                if selves[className] and accessors == ".set" then
                    for i = 1, #bad + 1 do
                        try(className .. "." .. name .. " value", f, selves[className], bad[i])
                    end
                end
            end
        end
    end
end
)lua";

// Layers of every kind, with a drawing, a rig and a 3D mesh in them.
void AddLayerKinds(ZavoDoc& doc, lua_State* state)
{
    auto* vector = new MeshLayer;
    doc.AddLayer(vector);
    M_Mesh& mesh = *vector->Mesh();
    PF_Vector2 at(0, 0);
    mesh.AddPoint(at, -1, 0);
    at = PF_Vector2(10, 10);
    mesh.AppendPoint(at, 0);
    auto* shape = new M_Shape(0);
    shape->AddEdge(0, 0);
    mesh.AddShape(shape);
    mesh.SelectAll();
    mesh.AddGroup("g");
    auto* bones = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    doc.AddLayer(bones);
    bones->Skeleton()->AddBone(0);
    bones->Skeleton()->AddBone(0)->fParent = 0;
    bones->Skeleton()->AddGroup()->AddBone(1);
    auto* image = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
    doc.AddLayer(image);
    auto* solid = static_cast<Mesh3DLayer*>(Mesh3DLayer::newMesh3DLayer());
    doc.AddLayer(solid);
    M_Mesh3D& mesh3d = *solid->Mesh();
    for (int k = 0; k < 4; ++k)
        mesh3d.AddPoint(PF_Vector3(static_cast<float>(k), static_cast<float>(k * k), 1.0f));
    mesh3d.AddFace(0, 1, 2, 3);
    mesh3d.CreateNewMaterial("m");
    const struct {
        const char* name;
        void* object;
    } kinds[] = {
        {"MeshLayer", vector},
        {"M_Mesh", &mesh},
        {"M_Point", mesh.Point(0)},
        {"M_Curve", mesh.Curve(0)},
        {"M_Shape", shape},
        {"M_Style", &shape->fMyStyle},
        {"M_PointGroup", mesh.Group(0)},
        {"BoneLayer", bones},
        {"M_Skeleton", bones->Skeleton()},
        {"M_Bone", bones->Skeleton()->Bone(1)},
        {"M_BoneGroup", bones->Skeleton()->Group(0)},
        {"ImageLayer", image},
        {"AudioLayer", image},
        {"Mesh3DLayer", solid},
        {"Mesh3DOptions", &solid->f3DOptions},
        {"M_Mesh3D", &mesh3d},
        {"M_Face3D", mesh3d.Face(0)},
        {"M_Material3D", mesh3d.Material(1)},
    };
    ScriptLock lock;
    lua_newtable(state);
    for (const auto& kind : kinds) {
        tolua_pushusertype(state, kind.object, kind.name);
        lua_setfield(state, -2, kind.name);
    }
    lua_setglobal(state, "kinds");
}

TEST_F(PackageSmokeTest, BadSelvesAndArgumentsGiveArgumentErrorsOnly)
{
    AddLayerKinds(*fDoc, State());
    ASSERT_EQ(Run(kSmoke), "");
    EXPECT_GT(Numbers("calls")[0], 1000);
    EXPECT_EQ(Texts("table.unpack(problems)"), std::vector<std::string>{});
}

// Lua: the settings' static fields and the fields of the text-insertion
// record (the global class, which the loop above does not reach) given each
// bad value, with a bad self for the record's own accessors. Each field gets
// its value back afterwards: the settings are the application's.
const char* const kSettingsSmoke = R"lua(
local function acceptable(message)
    message = tostring(message)
    return message:find("argument #", 1, true) or message:find("invalid type in variable assignment", 1, true)
end
local stale = ZAVO.ZavoLayer:new()
stale:delete()
local bad = {nil, 7, "text", {}, print, doc, stale, doc:Layer(0).fAlpha, doc:Layer(0):Origin(), ZAVO.ZavoGlobals}
local holders = {{ZAVO.ZavoGlobals, ZAVO.ZavoGlobals}, {InsertTextParams, ZAVO.ZavoGlobals.InsertText}}
problems = {}
calls = 0
local function try(name, f, ...)
    calls = calls + 1
    local ok, message = pcall(f, ...)
    if not ok and not acceptable(message) then
        problems[#problems + 1] = name .. ": " .. tostring(message)
    end
end
for _, holder in ipairs(holders) do
    local class, self = holder[1], holder[2]
    for name, set in pairs(rawget(class, ".set")) do
        local kept = self[name]
        for i = 1, #bad + 1 do
            try(name, set, self, bad[i])
            try(name .. " get", rawget(class, ".get")[name], bad[i])
            try(name .. " set", set, bad[i], bad[i])
        end
        if type(kept) ~= "userdata" or name == "NewShapeProperties" then
            self[name] = kept
        end
    end
end
)lua";

TEST_F(PackageSmokeTest, SettingsAndTheTextRecordGiveArgumentErrorsOnly)
{
    const InsertTextParams text = ZavoGlobals::InsertText;
    const rgb_color back = ZavoGlobals::BackCol;
    ZavoGlobals::BackCol = {1, 2, 3, 4};
    ASSERT_EQ(Run(kSettingsSmoke), "");
    EXPECT_GT(Numbers("calls")[0], 1000);
    EXPECT_EQ(Texts("table.unpack(problems)"), std::vector<std::string>{});
    // Colours, texts and the record take only objects of their own types.
    EXPECT_EQ(ZavoGlobals::BackCol, (rgb_color{1, 2, 3, 4}));
    EXPECT_EQ(ZavoGlobals::InsertText.Text, text.Text);
    EXPECT_EQ(ZavoGlobals::InsertText.LineCol, text.LineCol);
    ZavoGlobals::BackCol = back;
    ZavoGlobals::InsertText = text;
}

}  // namespace
