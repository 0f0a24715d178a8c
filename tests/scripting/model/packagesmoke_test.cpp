// Every function and field of the package called with what a careless script
// passes: nil, objects of another class and objects that are gone. The
// package answers with argument errors or does its work; it never reads a
// wrong or freed object.
#include "modelscripttest.h"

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
local skipped = {ZavoGlobals = true}
-- What would end the run or leave nothing to test with.
local spared = {delete = true, Undo = true, Redo = true, RunLayerScript = true, DuplicateLayer = true,
                DeleteLayerComp = true, StripUserTags = true, StripUserComments = true}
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

TEST_F(PackageSmokeTest, BadSelvesAndArgumentsGiveArgumentErrorsOnly)
{
    ASSERT_EQ(Run(kSmoke), "");
    EXPECT_GT(Numbers("calls")[0], 1000);
    EXPECT_EQ(Texts("table.unpack(problems)"), std::vector<std::string>{});
}

}  // namespace
