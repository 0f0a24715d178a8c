// The package frame of "zavo": registration, constants, argument conversion,
// overloads, argument checks and who owns what.
#include "modelscripttest.h"

#include "meshlayer.h"
#include "scriptlock.h"
#include "scriptpackages.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ZavoPackageTest = ModelScriptTest;

TEST_F(ZavoPackageTest, RegistersClassesAndConstantsInTheirTables)
{
    EXPECT_EQ(Texts("type(InsertTextParams), type(ZAVO.InsertTextParams), type(ZAVO.ZavoLayer), "
                    "type(ZAVO.ZavoDoc), type(ZAVO.LayerComp), type(ZAVO.AnimVec3), type(ZAVO.GroupLayer)"),
              (std::vector<std::string>{"table", "nil", "table", "table", "table", "table", "table"}));
    EXPECT_EQ(Numbers("LAYER_COMP_ACTIVATE, LAYER_COMP_DEACTIVATE, LAYER_COMP_SET, ZAVO.SHADING_EXTRUDED_EDGE, "
                      "ZAVO.LT_SWITCH, ZAVO.LDQ_GRAY_UNSELECTED, ZAVO.INTERP_ELASTIC, ZAVO.PEAKED, ZAVO.SMOOTH == 0.3"),
              (std::vector<double>{0, 1, 2, 4, 5, 4096, 11, 0, 0}));
    EXPECT_TRUE(Numbers("ZAVO.LAYER_COMP_SET")[0] == kNil);
    // The single-precision 0.3, widened.
    EXPECT_EQ(Numbers("ZAVO.SMOOTH")[0], 0.30000001192092896);
    EXPECT_EQ(Numbers("(function() for k, v in pairs(ZAVO) do if type(v) == 'number' and k:sub(1, 4) == 'LDQ_' "
                      "and v == 1 then return 1 end end return 0 end)()")[0],
              0);
}

TEST_F(ZavoPackageTest, OpeningAgainKeepsTheModuleTable)
{
    EXPECT_EQ(Run("keep = ZAVO  keep.mine = 5"), "");
    {
        ScriptLock lock;
        luaopen_pkg_zavo(State());
    }
    EXPECT_EQ(Numbers("ZAVO == keep and 1 or 0, ZAVO.mine, ZAVO.LT_VECTOR"), (std::vector<double>{1, 5, 1}));
}

// Integers are read as the script state's own tonumber reads them, then
// truncated toward zero; an absent one takes its default.
TEST_F(ZavoPackageTest, NumbersAreConvertedAsTheScriptStateReadsThem)
{
    const char* const values[] = {"2.9", "-2.9", "'3'", "' 0x10 '", "'1e3'", "'12abc'", "'inf'", "'nan'", "nil", "true",
                                  "'12\\0abc'", "' 7\\0'"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const std::string code = "local l = doc:Layer(0)  l:SetLabelColor(" + std::string(value) +
                                 ")  local n = tonumber(" + value + ") or 0  "
                                 "expected = n < 0 and math.ceil(n) or math.floor(n)  got = l:LabelColor()";
        ASSERT_EQ(Run(code), "");
        const std::vector<double> both = Numbers("expected, got");
        EXPECT_EQ(both[0], both[1]);
    }
    // A float keeps what an integer would truncate; the words for infinity and
    // not-a-number are no numbers there either.
    const struct {
        const char* value;
        double stored;
    } floats[] = {{"'inf'", 0}, {"'-INF'", 0}, {"'nan'", 0}, {"' 12 '", 12}, {"'1e3'", 1000}, {"'0x10'", 16}};
    for (const auto& c : floats) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Numbers("(function() local a = doc:Layer(0).fAlpha  a:SetValue(0, " + std::string(c.value) +
                          ")  return a:GetValue(0) end)()"),
                  (std::vector<double>{c.stored}));
    }
    EXPECT_EQ(Numbers("(function() local l = doc:Layer(0)  l:SetLabelColor(7)  l:SetLabelColor()  "
                      "return l:LabelColor() end)()"),
              (std::vector<double>{0}));
    // SetFaceCamera's mode defaults to 2 when absent.
    EXPECT_EQ(Numbers("(function() local l = doc:Layer(0)  l:SetFaceCamera(true)  return l:DoesFaceCamera(), "
                      "l:FaceCameraMode() end)()"),
              (std::vector<double>{1, 2}));
    EXPECT_EQ(Numbers("(function() local l = doc:Layer(0)  l:SetFaceCamera(true, 5.7)  return l:DoesFaceCamera(), "
                      "l:FaceCameraMode() end)()"),
              (std::vector<double>{1, 5}));
}

TEST_F(ZavoPackageTest, BooleansAreTruthy)
{
    const struct {
        const char* value;
        double visible;
    } cases[] = {{"0", 1}, {"''", 1}, {"true", 1}, {"nil", 0}, {"false", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Numbers("(function() local l = doc:Layer(0)  l:SetVisible(true)  l:SetVisible(" +
                          std::string(c.value) + ")  return l:IsVisible() end)()"),
                  (std::vector<double>{c.visible}));
    }
}

TEST_F(ZavoPackageTest, OverloadsChooseByTheirArgumentsAndFallBack)
{
    ASSERT_EQ(Run("c = doc:Layer(0).fShadowColor  c:SetValue(0, PF.ColorOps:RgbColor(255, 0, 128, 255))"), "");
    EXPECT_EQ(Numbers("(function() local v = c:GetValue(0) return v.r, v.g, v.b, v.a end)()"),
              (std::vector<double>{1, 0, 128.0f / 255.0f, 1}));
    // One argument too many: the colour form does not fit, the vector form runs and refuses the colour.
    EXPECT_NE(Run("c:SetValue(0, PF.ColorOps:RgbColor(1, 2, 3, 4), 5)").find("PF_ColorVector"), std::string::npos);
    EXPECT_EQ(Numbers("doc:Layer(0).fAlpha:GetKeyInterp(0, 0, 0, 0)").size(), 3u);
    // nil passes an object's test, so the record form runs and refuses it; the
    // number form would have made the key linear.
    ASSERT_EQ(Run("a = doc:Layer(0).fAlpha  a:SetKeyInterp(0, ZAVO.INTERP_STEP)"), "");
    EXPECT_NE(Run("a:SetKeyInterp(0, nil)").find("argument #3 is 'nil'; 'const InterpSetting' expected"),
              std::string::npos);
    EXPECT_EQ(Numbers("a:GetKeyInterpMode(0)"), (std::vector<double>{3}));
}

TEST_F(ZavoPackageTest, WrongStaleAndMissingObjectsAreArgumentErrors)
{
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"ZAVO.ZavoLayer.Name(nil)", "argument #1 is 'nil'; 'ZavoLayer' expected"},
        {"ZAVO.ZavoLayer.Name(doc)", "argument #1 is 'ZavoDoc'; 'ZavoLayer' expected"},
        {"ZAVO.ZavoLayer.Name(5)", "argument #1 is 'number'; 'ZavoLayer' expected"},
        {"doc:LayerID()", "'const ZavoLayer' expected"},
        {"doc:LayerID(doc:Layer(0).fAlpha)", "argument #2 is 'AnimVal'; 'const ZavoLayer' expected"},
        {"local comp = doc:AddLayerCompWithName('c')  comp:SetName('plain text')", "'const PF_String' expected"},
        {"local l = ZAVO.ZavoLayer:new()  l:delete()  l:Name()", "argument #1 is 'deleted object'; 'ZavoLayer' expected"},
        {"doc:Layer(0):GetLayerTransform(0)", "'PF_Matrix' expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(Run(c.code).find(c.expected), std::string::npos) << Run(c.code);
    }
    // Optional objects still take nil.
    EXPECT_EQ(Run("local m = PF.Matrix:new()  doc:ClearSecondarySelection(nil)  "
                  "doc:Layer(0):GetLayerTransform(0, m, nil)  m:delete()"),
              "");
}

TEST_F(ZavoPackageTest, OneScriptValuePerObjectTakingTheMostDerivedClassSeen)
{
    EXPECT_EQ(Numbers("doc:Layer(1) == doc:Layer(1), rawequal(doc:Layer(1), doc:Layer(1)), "
                      "doc:Layer(1) == doc:LayerByName('Group')"),
              (std::vector<double>{1, 1, 1}));
    // First seen as a layer, then as a group: the group's class stays.
    auto* extra = new GroupLayer;
    fDoc->AddLayer(extra);
    extra->AddLayer(new MeshLayer);
    EXPECT_EQ(Run("first = doc:Layer(3)  first.note = 5"), "");
    EXPECT_EQ(Numbers("doc:Layer(3).note, doc:Layer(0).note, first:LayerType()"), (std::vector<double>{5, kNil, 3}));
    EXPECT_EQ(Texts("tolua.type(first), tolua.type(doc:LayerByAbsoluteID(8):Parent()), tolua.type(first), "
                    "tolua.type(doc:Layer(3))"),
              (std::vector<std::string>{"ZavoLayer", "GroupLayer", "GroupLayer", "GroupLayer"}));
}

TEST_F(ZavoPackageTest, NewObjectsAreTheScriptsAndValueCopiesTheStates)
{
    EXPECT_EQ(Run("made = ZAVO.ZavoLayer:new()  local local_ = ZAVO.ZavoLayer:new_local()  kept = local_  "
                  "collectgarbage('collect')"),
              "");
    EXPECT_EQ(Numbers("made:LayerType(), kept:CurFrame(), made:Parent()"), (std::vector<double>{0, 0, kNil}));
    EXPECT_EQ(Run("made:delete()  kept:delete()"), "");
    EXPECT_NE(Run("made:delete()"), "");  // a stale box
    // A copy changes nothing in the layer.
    EXPECT_EQ(Numbers("(function() local l = doc:Layer(0)  local o = l:Origin()  o.x = 5  return l:Origin().x end)()"),
              (std::vector<double>{0}));
    // Copies die with their script values: the native heap comes back.
    ASSERT_EQ(Run("local l = doc:Layer(0)  for i = 1, 1000 do local o = l:Origin() end  collectgarbage('collect')"),
              "");
    const size_t before = mallinfo2().uordblks;
    const double luaBefore = Numbers("collectgarbage('count')")[0];
    ASSERT_EQ(Run("local l = doc:Layer(0)  for i = 1, 1000000 do local o = l:Origin() end  "
                  "collectgarbage('collect')  collectgarbage('collect')"),
              "");
    const double luaGrowth = (Numbers("collectgarbage('count')")[0] - luaBefore) * 1024;
    const double nativeGrowth = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    // The script state's heap lives on the same allocator: both come back.
    EXPECT_LT(luaGrowth, 5.0 * 1024 * 1024);
    EXPECT_LT(nativeGrowth, 5.0 * 1024 * 1024);
}

// The collector of a class serves only what the script made: taking over an
// object the model owns would have the next collection destroy it.
TEST_F(ZavoPackageTest, ScriptsTakeOwnershipOnlyOfWhatTheyMade)
{
    const struct {
        const char* object;
        double taken;
    } cases[] = {
        {"doc:Layer(0)", 0},
        {"doc:Layer(1)", 0},
        {"doc:Layer(0):PhysicsOptions()", 0},
        {"ZAVO.ZavoLayer:new()", 1},
        {"ZAVO.InterpSetting:new_local()", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(Numbers("tolua.takeownership(" + std::string(c.object) + ")"), (std::vector<double>{c.taken}));
        ASSERT_EQ(Run("collectgarbage('collect')  collectgarbage('collect')"), "");
    }
    EXPECT_EQ(Texts("doc:Layer(0):Name(), doc:Layer(1):Name(), doc:Layer(1):Layer(0):Name()"),
              (std::vector<std::string>{"Layer 3", "Group", "Arm left"}));
    EXPECT_EQ(fDoc->CountLayers(), 3);
}

TEST_F(ZavoPackageTest, DeletedModelObjectsCutTheirScriptValuesLoose)
{
    ASSERT_EQ(Run("arm = doc:Layer(1):IsGroupType() and doc:LayerByAbsoluteID(2)  alpha = arm.fAlpha  "
                  "comp = doc:AddLayerCompWithName('gone')"),
              "");
    EXPECT_EQ(Texts("arm:Name()"), (std::vector<std::string>{"Arm left"}));
    delete fGroup->RemoveLayer(0);
    EXPECT_NE(Run("arm:Name()"), "");
    EXPECT_NE(Run("alpha:CountKeys()"), "");
    EXPECT_EQ(Run("doc:DeleteLayerComp(0)"), "");
    EXPECT_NE(Run("comp:Name()"), "");
    // A new object at a freed address does not inherit the old box.
    EXPECT_EQ(Run("fresh = ZAVO.ZavoLayer:new()  fresh:SetName('fresh')"), "");
    EXPECT_EQ(Texts("fresh:Name(), tolua.type(fresh)"), (std::vector<std::string>{"fresh", "ZavoLayer"}));
    EXPECT_EQ(Run("fresh:delete()"), "");
}

}  // namespace
