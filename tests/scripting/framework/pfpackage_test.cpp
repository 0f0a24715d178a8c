// The package "pf" as scripts see it.
#include "scriptmanager.h"

#include "pf_beep.h"
#include "scriptpackages.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test runs short Lua chunks against a state of its own, held by fHost, and compares what
// comes back. Run is for the effect or the error text of a chunk. Numbers is built on it and
// carries values back through the global "result". Chunks of one test share their globals, so one
// can set up objects that a later one reads, while locals end with their chunk.
class PFPackageTest : public ScriptTest {
protected:
    // The chunks hand what they make with `new` to the state with own(), so
    // that it is freed once unreachable instead of staying the script's.
    void SetUp() override
    {
        ScriptTest::SetUp();
        // own returns its argument so that it can wrap a constructor in the middle of an
        // expression, as in own(PF.Vector2:new()):Norm().
        ASSERT_EQ(Run("function own(object) tolua.takeownership(object) return object end"), "");
    }
    lua_State* State() { return fHost.State(); }
    // Runs a chunk; its error message without the chunk's position, or "".
    std::string Run(const std::string& code)
    {
        // A chunk that fails to compile and one that fails while running both leave one message on
        // the stack, so a single pop serves both. The call asks for no results, so what a chunk
        // returns is dropped: "return m.y" is run for its error alone.
        if (luaL_loadstring(State(), code.c_str()) != LUA_OK || lua_pcall(State(), 0, 0, 0) != LUA_OK) {
            // The text is copied before the pop, since Lua may free the string once it is off the
            // stack.
            std::string message = lua_tostring(State(), -1);
            lua_pop(State(), 1);
            // Lua puts [string "..."]:1: before an error raised on the first line of a chunk. The
            // six characters searched for end that prefix, so the message proper starts six
            // further on. An error from a later line keeps its position, and one raised with level
            // 0 has none and comes back whole.
            const size_t position = message.find("\"]:1: ");
            return position != std::string::npos ? message.substr(position + 6) : message;
        }
        return "";
    }
    // The numbers an expression gives, as a list.
    std::vector<double> Numbers(const std::string& expression)
    {
        // The table constructor collects every result when the expression is one call with several
        // returns. The check is an EXPECT because ASSERT needs a function that returns void.
        EXPECT_EQ(Run("result = {" + expression + "}"), "") << expression;
        std::vector<double> numbers;
        lua_getglobal(State(), "result");
        for (int i = 1; i <= static_cast<int>(lua_rawlen(State(), -1)); ++i) {
            lua_rawgeti(State(), -1, i);
            // lua_tonumber gives 0 for true as well as false, so booleans are read separately and
            // show up as 1 and 0 in the expected lists. Other values that are not numbers read as
            // 0.
            numbers.push_back(lua_isboolean(State(), -1) ? lua_toboolean(State(), -1) : lua_tonumber(State(), -1));
            lua_pop(State(), 1);
        }
        lua_pop(State(), 1);
        return numbers;
    }

    ScriptManager fHost;
};

// Runs a program with the system's Python and returns all it printed. Standard error is joined in,
// so a failed import or a traceback ends up in the text, where the caller notices it as something
// that does not parse as a number.
std::string Python(const std::string& program)
{
    const std::string path = testing::TempDir() + "/pfpackage_reference.py";
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(program.c_str(), file);
    // Closing flushes the program to disk before the interpreter opens it.
    std::fclose(file);
    // The deleter runs pclose on every way out, and unique_ptr skips it for a null pipe, which the
    // loop below also tests for.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("/usr/bin/python3 '" + path + "' 2>&1").c_str(), "r"), pclose);
    std::string output;
    char block[512];
    while (pipe && std::fgets(block, sizeof(block), pipe.get()))
        output += block;
    return output;
}

// Counts calls of the beep hook. It has static storage, so the hook's lambda can reach it without
// a capture.
int gBeeps = 0;

}  // namespace

TEST_F(PFPackageTest, ModuleFunctionsComputeInSinglePrecision)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. With its bounds reversed,
    // Clamp(5, 10, 0) gives the lower bound, 10. Slerp is a smooth step between two numbers, 3t^2
    // - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625. A numeric text counts as its number and
    // a table as 0. The comparison is exact, which works because these results have exact binary
    // forms.
    const struct {
        const char* call;
        double expected;
    } cases[] = {
        {"PF.Round(2.5)", 3},          {"PF.Round(-2.5)", -3},          {"PF.Round(0.49999)", 0},
        {"PF.Round()", 0},             {"PF.Clamp(5, 10, 0)", 10},      {"PF.Clamp(5, 0, 3)", 3},
        {"PF.Slerp(0.5, 0, 10)", 5},   {"PF.Slerp(0.25, 0, 1)", 0.15625}, {"PF.Lerp('0.5', 0, 10)", 5},
        {"PF.Lerp({}, 0, 10)", 0},     {"PF.Z_AXIS", 2},                {"PF.FREE_AXIS", 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers(c.call), std::vector<double>{c.expected}) << c.call;
    EXPECT_EQ(Run("PF.Snooze(-5)  PF.Snooze(0)  PF.Snooze(2.9)"), "");
    // The former hook is put back below. The check in between is an EXPECT, so a failure does not
    // leave the test before that happens.
    const PF_BeepHook previous = PF_SetBeepHook([] { ++gBeeps; });
    EXPECT_EQ(Run("PF.Beep()"), "");
    PF_SetBeepHook(previous);
    EXPECT_EQ(gBeeps, 1);
}

TEST_F(PFPackageTest, TheModuleHoldsElevenClassesWithTheirVariablesAndSevenConstants)
{
    // rawget reads the table of getters that belongs to the class itself, so variables found
    // through a metatable are not counted again for a derived class. Functions of the module fall
    // through both type tests.
    EXPECT_EQ(Run(R"(
classes, variables, constants = 0, 0, 0
for name, value in pairs(PF) do
  if name == 'GUI' then
    -- the module of the package "pf_gui", not a class of this one
  elseif type(value) == 'table' then
    classes = classes + 1
    for _ in pairs(rawget(value, '.get') or {}) do variables = variables + 1 end
  elseif type(value) == 'number' then
    constants = constants + 1
  end
end)"),
              "");
    // Adding a class, a variable or a numeric constant to the package changes these totals.
    EXPECT_EQ(Numbers("classes, variables, constants"), (std::vector<double>{11, 34, 7}));
    // The type name a value carries is the native one, PF_String, not the script's PF.String. The
    // "const " prefix on a predefined colour is what the argument checks report when a script
    // tries to change or delete it.
    EXPECT_EQ(Numbers("tolua.type(own(PF.String:new())) == 'PF_String', tolua.type(PF.ColorOps.Black) == 'const rgb_color'"),
              (std::vector<double>{1, 1}));
}

TEST_F(PFPackageTest, ColoursConvertTheirBytesAsTheSpecialistsDo)
{
    // Numbers are truncated and then keep their low eight bits: 300 is 256 + 44 and gives 44, -1
    // gives 255, 255.9 gives 255. An alpha left out is 255. Inverting leaves alpha alone. Blending
    // rounds 127.5 up to 128 and takes the first colour's alpha, 10 here.
    const struct {
        const char* expression;
        std::vector<double> bytes;
    } cases[] = {
        {"PF.ColorOps:RgbColor(300, -1, 255.9)", {44, 255, 255, 255}},
        {"PF.ColorOps:InvertColor(0, 128, 255)", {255, 127, 0, 255}},
        {"PF.ColorOps:InvertColor(0, 128, 255, 7)", {255, 127, 0, 7}},
        {"PF.ColorOps:BlendColors(0.5, PF.ColorOps:RgbColor(0, 0, 0, 10), PF.ColorOps:RgbColor(255, 255, 255, 200))",
         {128, 128, 128, 10}},
        {"PF.ColorOps.Magenta", {255, 0, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers("(function(c) return c.r, c.g, c.b, c.a end)(" + std::string(c.expression) + ")"), c.bytes)
            << c.expression;
    EXPECT_EQ(Numbers("PF.ColorOps:SameColor(PF.ColorOps:RgbColor(1, 2, 3, 4), PF.ColorOps:RgbColor(1, 2, 3, 5))"),
              std::vector<double>{0});
    // Assigning to a member wraps like the constructor function does: 256 becomes 0 and -1 becomes
    // 255. The untouched blue shows that a new colour starts at 0 there.
    EXPECT_EQ(Run("c = own(PF.rgb_color:new())  c.r = 256  c.g = -1"), "");
    EXPECT_EQ(Numbers("c.r, c.g, c.b"), (std::vector<double>{0, 255, 0}));
    // ColorVector: a new one is opaque white; Set chooses by the arguments' kinds.
    const struct {
        // A fourth argument that is not a number gives alpha 1. A colour is scaled by 255, so 51
        // becomes 0.2; the expected value is written 0.2f because the comparison is exact and the
        // double 0.2 differs from the stored float. Normalize limits each channel to 0..1 instead
        // of scaling them together, and multiplying by 2 leaves alpha at 1 and lets blue reach 2.
        const char* set;
        std::vector<double> channels;
    } sets[] = {
        {"", {1, 1, 1, 1}},
        {"v = own(PF.ColorVector:new_local())", {1, 1, 1, 1}},
        {"v:Set(0.25, 0.5, 0.75)", {0.25, 0.5, 0.75, 1}},
        {"v:Set(0.25, 0.5, 0.75, 0.5)", {0.25, 0.5, 0.75, 0.5}},
        {"v:Set(0.25, 0.5, 0.75, 'x')", {0.25, 0.5, 0.75, 1}},
        {"v:Set(PF.ColorOps:RgbColor(255, 0, 0, 51))", {1, 0, 0, 0.2f}},
        {"v:Set(-0.5, 0.5, 2)  v.a = 1.5  v:Normalize()", {0, 0.5, 1, 1}},
        {"v:Set(0.5, 0.25, 1)  v = v * 2", {1, 0.5, 2, 1}},
    };
    for (const auto& s : sets) {
        // Every case starts from a new vector, so no channel carries over from the case before.
        EXPECT_EQ(Run(std::string("v = own(PF.ColorVector:new())  ") + s.set), "") << s.set;
        EXPECT_EQ(Numbers("v.r, v.g, v.b, v.a"), s.channels) << s.set;
    }
}

// A function that copies its colour takes the constant colours as well.
TEST_F(PFPackageTest, ConstantColoursPassWhereAColourIsCopied)
{
    // The constants have a const type, which functions that change or delete their object refuse;
    // here the colour is an input and is accepted. Rgb2Hsv gives saturation and value on a 0 to
    // 255 scale, so pure red is 0, 255, 255.
    const struct {
        const char* expression;
        std::vector<double> values;
    } cases[] = {
        {"PF.ColorOps:SameColor(PF.ColorOps.Black, PF.ColorOps:RgbColor(0, 0, 0))", {1}},
        {"(function(c) return c.r, c.g, c.b, c.a end)(PF.ColorOps:BlendColors(0.5, PF.ColorOps.Black, PF.ColorOps.White))",
         {128, 128, 128, 255}},
        {"(function(c) return c.h, c.s, c.v, c.a end)(PF.ColorOps:Rgb2Hsv(PF.ColorOps.Red))", {0, 255, 255, 255}},
        {"(function() local v = own(PF.ColorVector:new())  v:Set(PF.ColorOps.Clear)  return v.r, v.g, v.b, v.a end)()",
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers(c.expression), c.values) << c.expression;
}

// The types are declared in a fixed order before any class; opening the
// package again keeps the one table PF and puts its functions back, and
// hands back the name it was opened with.
TEST_F(PFPackageTest, OpeningDeclaresTheTypesInOrderAndKeepsOneTable)
{
    // Round is removed so that its return can be seen after the package is opened again, and the
    // old table is kept to compare identities.
    ASSERT_EQ(Run("before = PF  PF.Round = nil"), "");
    // While this registry table exists, opening the package records its type declarations in it,
    // in order.
    lua_newtable(State());
    lua_setfield(State(), LUA_REGISTRYINDEX, "tolua_trace");
    // The height is taken before the function and its argument are pushed, because the call
    // removes both. With LUA_MULTRET, a second result would show up as a height of top + 2.
    const int top = lua_gettop(State());
    lua_pushcfunction(State(), luaopen_pkg_pf);
    lua_pushstring(State(), "pkg_pf");
    lua_call(State(), 1, LUA_MULTRET);
    ASSERT_EQ(lua_gettop(State()), top + 1);  // its one result is the name it was given
    EXPECT_STREQ(lua_tostring(State(), -1), "pkg_pf");
    lua_pop(State(), 1);
    lua_getfield(State(), LUA_REGISTRYINDEX, "tolua_trace");
    std::vector<std::string> declared;
    for (int i = 1; i <= 11; ++i) {
        lua_rawgeti(State(), -1, i);
        // A missing entry becomes an empty text, so a short trace fails the comparison below
        // instead of building a string from a null pointer.
        declared.emplace_back(lua_isstring(State(), -1) ? lua_tostring(State(), -1) : "");
        lua_pop(State(), 1);
    }
    lua_pop(State(), 1);
    // The trace is taken out again so that nothing later in this state is recorded.
    lua_pushnil(State());
    lua_setfield(State(), LUA_REGISTRYINDEX, "tolua_trace");
    const std::vector<std::string> order = {
        "usertype hsv_color", "usertype PF_ColorVector", "usertype PF_BBox",   "usertype PF_Vector2",
        "usertype PF_Rect",   "usertype PF_Matrix",      "usertype PF_ColorOps", "usertype rgb_color",
        "usertype PF_String", "usertype PF_Vector3",     "usertype PF_Point",
    };
    EXPECT_EQ(declared, order);
    // PF.GUI belongs to another package, and its presence shows that reopening this one did not
    // replace the table's other contents.
    EXPECT_EQ(Numbers("PF == before, PF.Round(2.5), PF.GUI ~= nil"), (std::vector<double>{1, 3, 1}));
}

TEST_F(PFPackageTest, ConstantsAndMembersAreNotTheScriptsToDeleteOrChange)
{
    // Three kinds of refusal are covered: a const object fails the type test, a member such as
    // fMin lies inside its box and is not a separate object to free, and the variables of ColorOps
    // cannot be assigned. A second delete finds a value already marked as a deleted object, so the
    // memory is not freed twice.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"PF.ColorOps.Black:delete()", "error in function 'delete'.\n     argument #1 is 'const rgb_color'; 'rgb_color' expected.\n"},
        {"PF.ColorOps.Black.r = 5", "error in function 'set r'.\n     argument #1 is 'const rgb_color'; 'rgb_color' expected.\n"},
        {"own(PF.BBox:new()).fMin:delete()", "error in function 'delete': the object is not the script's own"},
        {"local v = PF.Vector2:new()  v:delete()  v:delete()",
         "error in function 'delete'.\n     argument #1 is 'deleted object'; 'PF_Vector2' expected.\n"},
        {"PF.Vector2.delete()  PF.BBox.delete(nil)", ""},  // no object: nothing to delete
        {"PF.ColorOps.White = PF.ColorOps.Black", "attempt to set the read-only variable 'White'"},
        {"PF.ColorOps.Clear = nil", "attempt to set the read-only variable 'Clear'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.code), c.message) << c.code;
    // Read after the refused writes, so a change that slipped through, such as Black.r = 5, would
    // show here.
    EXPECT_EQ(Numbers("PF.ColorOps.Black.r, PF.ColorOps.Black.a, PF.ColorOps.White.r, PF.ColorOps.Clear.a"),
              (std::vector<double>{0, 255, 255, 0}));
}

// A string's Set takes a text, a number or nothing (which empties it); any
// other value is refused and the text stays.
TEST_F(PFPackageTest, AStringIsSetFromATextOnly)
{
    // The value is argument #2 because the colon call passes the string itself as the first.
    const struct {
        const char* value;
        const char* message;
    } refused[] = {
        {"{}", "argument #2 is 'table'; 'string' expected."},
        {"true", "argument #2 is 'boolean'; 'string' expected."},
        {"own(PF.Vector2:new())", "argument #2 is 'PF_Vector2'; 'string' expected."},
        {"print", "argument #2 is 'function'; 'string' expected."},
    };
    ASSERT_EQ(Run("s = own(PF.String:new('kept'))"), "");
    for (const auto& c : refused) {
        const std::string message = Run(std::string("s:Set(") + c.value + ")");
        EXPECT_NE(message.find(c.message), std::string::npos) << c.value << ": " << message;
        // The four characters of 'kept' are still there after each refusal.
        EXPECT_EQ(Numbers("#s:Buffer()"), (std::vector<double>{4})) << c.value;
    }
    // Adding 0 turns the text back into a number, so the check does not depend on how 2.5 is
    // formatted. The 'x' in between gives the call without an argument something to empty.
    EXPECT_EQ(Numbers("(function() s:Set(2.5)  local a = s:Buffer() + 0  s:Set(nil)  local b = #s:Buffer()  "
                      "s:Set('x')  s:Set()  return a, b, #s:Buffer() end)()"),
              (std::vector<double>{2.5, 0, 0}));
}

// A member reached inside an object the script deleted, or that the state
// collected, is a deleted object: every use of it is a script error, never a
// read or write of the freed object.
TEST_F(PFPackageTest, MembersOfADeletedObjectAreDeletedObjects)
{
    // m is a global and so outlives the local box. In the second form the state owns the box and
    // collects it although m is still held: a member does not keep its box alive.
    const char* const deleted = "local b = PF.BBox:new()  m = b.fMin  b:delete()  ";
    const char* const collected = "local b = PF.BBox:new()  tolua.takeownership(b)  m = b.fMax  b = nil  collectgarbage()  ";
    // The last case catches the error with pcall so that v, which nothing owns, can be deleted
    // first. It then raises the message again at level 0, which adds no second position.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"m.x = 1", "error in function 'set x'.\n     argument #1 is 'deleted object'; 'PF_Vector3' expected.\n"},
        {"return m.y", "error in function 'get y'.\n     argument #1 is 'deleted object'; 'PF_Vector3' expected.\n"},
        {"m:NormMe()", "error in function 'NormMe'.\n     argument #1 is 'deleted object'; 'PF_Vector3' expected.\n"},
        {"return m:Mag()", "error in function 'Mag'.\n     argument #1 is 'deleted object'; 'PF_Vector3' expected.\n"},
        {"local v = PF.Vector3:new()  local ok, message = pcall(v.Dot, v, m)  v:delete()  error(message, 0)",
         "error in function 'Dot'.\n     argument #2 is 'deleted object'; 'const PF_Vector3' expected.\n"},
    };
    // The maker and the use are joined into one chunk, so each case gets a new box and a new m.
    for (const char* made : {deleted, collected}) {
        for (const auto& c : cases)
            EXPECT_EQ(Run(made + std::string(c.code)), c.message) << made << c.code;
    }
}

TEST_F(PFPackageTest, VectorsPointsRectanglesAndBoxes)
{
    // An empty box starts with its minimum at 1000000 and its maximum at -1000000, so a flat point
    // leaves fMin.z at 1000000. Accumulating a box takes in both corners as points: added to
    // itself, y from 5 to 1 becomes 1 to 5, and an empty box becomes the full range. Point sums
    // stop at the int limits: 2147483647 + 1 stays, and -2147483647 - 5 gives -2147483648.
    // GetOrthogonals may write over its own source. String.new(s), with a dot, puts s in the
    // class's place, so no text arrives and the length is 0.
    const struct {
        const char* expression;
        std::vector<double> values;
    } cases[] = {
        {"(function(v) return v.x, v.y end)(own(PF.Vector2:new()):Norm())", {0, 1}},
        {"(function(v) return v.x, v.y, v.z end)(own(PF.Vector3:new()):Norm())", {0, 0, 1}},
        {"(function() local a, b = own(PF.Vector2:new()), own(PF.Vector2:new())  a:Set(1, 0)  b:Set(0, 1)"
         "  local c = a:Cross(b)  return c.x, c.y, c.z end)()",
         {0, 0, 1}},
        {"(function() local p = own(PF.Point:new())  p:Set(2.7, -2.7)  return p.x, p.y end)()", {2, -2}},
        {"(function() local r = own(PF.Rect:new())  r:Set(10, 20, 0, 5)  r:Normalize()"
         "  return r.left, r.top, r.right, r.bottom end)()",
         {0, 5, 10, 20}},
        {"(function() local b = own(PF.BBox:new())  local p = own(PF.Vector3:new())  p:Set(1, 2, 3)  b:AccumulatePoint(p)"
         "  return b:IsEmpty(), b.fMin.x, b.fMax.z, b:MaxDimension() end)()",
         {0, 1, 3, 0}},
        {"(function() local b = own(PF.BBox:new())  local p = own(PF.Vector2:new())  p:Set(5, 6)  b:AccumulatePoint(p)"
         "  return b.fMin.x, b.fMax.y, b.fMin.z end)()",
         {5, 6, 1000000}},
        {"(function() local b = own(PF.BBox:new())  b.fMin.x = -4  return b.fMin.x end)()", {-4}},
        {"(function() local b = own(PF.BBox:new())  b:AccumulateBBox(b)  return b.fMin.x, b.fMax.x, b:IsEmpty() end)()",
         {-1000000, 1000000, 0}},
        {"(function() local b = own(PF.BBox:new())  b.fMin.y = 5  b.fMax.y = 1  b:AccumulateBBox(b)"
         "  return b.fMin.y, b.fMax.y end)()",
         {1, 5}},
        {"(function() local p, q = own(PF.Point:new()), own(PF.Point:new())  p:Set(2147483647, -2147483647)"
         "  q:Set(1, 5)  local s, d = p + q, p - q  return s.x, s.y, d.x, d.y end)()",
         {2147483647, -2147483642, 2147483646, -2147483648.0}},
        {"(function() local v, w = own(PF.Vector3:new()), own(PF.Vector3:new())  v:Set(0, 0, 1)  v:GetOrthogonals(v, w)"
         "  local r = function(c) return math.floor(c * 10000 + 0.5) / 10000 end"
         "  return r(v.x), r(v.y), r(v.z), r(w.x), r(w.y), r(w.z) end)()",
         {-0.7071, -0.7071, 0, -0.7071, 0.7071, 0}},
        {"(function() local s = own(PF.String:new('abc'))  local t = own(PF.String:new(s))  t:Set(12)"
         "  return #s:Buffer(), t:Buffer() + 0, #own(PF.String.new(s)):Buffer() end)()",
         {3, 12, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers(c.expression), c.values) << c.expression;
    // With the number on the left, the multiplication is a script error.
    EXPECT_EQ(Run("local r = 2 * own(PF.Vector2:new())"), "Attempt to perform operation on an invalid operand");
}

// An axis is the script's number truncated: one past the int range names no
// axis and turns nothing, rather than wrapping round to X, Y or Z.
TEST_F(PFPackageTest, ARotationAboutNoAxisChangesNothing)
{
    // A half turn about an axis negates the other two coordinates: 2.9 truncates to 2, so x and y
    // change sign, and -0.5 truncates to 0, so y and z do. The large values would name an axis if
    // wrapped to 32 bits: 4294967296 would be 0, 4294967298 would be 2 and -4294967295 would be 1.
    const struct {
        const char* axis;
        std::vector<double> turned;  // (1, 2, 3) turned half round, by a vector and by a matrix
    } cases[] = {
        {"2.9", {-1, -2, 3, -1, -2, 3}},   {"-0.5", {1, -2, -3, 1, -2, -3}}, {"3", {1, 2, 3, 1, 2, 3}},
        {"-1", {1, 2, 3, 1, 2, 3}},        {"4294967296", {1, 2, 3, 1, 2, 3}}, {"4294967298", {1, 2, 3, 1, 2, 3}},
        {"-4294967295", {1, 2, 3, 1, 2, 3}}, {"1e20", {1, 2, 3, 1, 2, 3}},   {"0/0", {1, 2, 3, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        const std::string axis = c.axis;
        // Results are rounded to four decimals, because pi is not exact and leaves tiny remainders
        // where zeros are expected.
        EXPECT_EQ(Numbers("(function() local v, p = own(PF.Vector3:new()), own(PF.Vector3:new())  v:Set(1, 2, 3)"
                          "  p:Set(1, 2, 3)  v:Rotate(" + axis + ", math.pi)  local m = own(PF.Matrix:new())  m:Rotate(" +
                          axis + ", math.pi)  m:Transform(p)"
                          "  local r = function(c) return math.floor(c * 10000 + 0.5) / 10000 end"
                          "  return r(v.x), r(v.y), r(v.z), r(p.x), r(p.y), r(p.z) end)()"),
                  c.turned)
            << c.axis;
    }
}

// Values handed out by value die with their script values: after a million
// sums, colours and a box's members the state's memory is back within 5 MB.
TEST_F(PFPackageTest, ValueCopiesGiveTheirMemoryBack)
{
    ASSERT_EQ(Run("a, b = PF.Vector2:new_local(), PF.Vector2:new_local()  box = PF.BBox:new_local()"), "");
    // A full collection first, so that garbage from the set-up does not count in the baseline.
    lua_gc(State(), LUA_GCCOLLECT, 0);
    const int before = lua_gc(State(), LUA_GCCOUNT, 0);
    ASSERT_EQ(Run("for i = 1, 1000000 do local s = a + b  local c = PF.ColorOps:RgbColor(i % 256)  "
                  "local m = box:Center() end"),
              "");
    // Two passes are needed: the first runs the finalizers of unreachable objects, and the memory
    // of those objects is released in the next.
    lua_gc(State(), LUA_GCCOLLECT, 0);
    lua_gc(State(), LUA_GCCOLLECT, 0);
    // The loop makes three values a round, three million in all, so even two bytes kept for each
    // would exceed the limit. The count covers memory taken through Lua's allocator, not objects
    // allocated natively.
    EXPECT_LT(lua_gc(State(), LUA_GCCOUNT, 0) - before, 5 * 1024);  // kilobytes
    EXPECT_EQ(Run("a:delete()  b:delete()  box:delete()"), "");
}

// Matrices as numpy computes them: a point is the row (x, y, z, 1) times the
// matrix of m0..m15 read row by row, and every operation multiplies on the left,
// so the one added last acts first.
TEST_F(PFPackageTest, MatricesTransformAsNumpyComputes)
{
    // Entry i here and entry i of pythonSteps are the same operation and must stay paired.
    // Inversion comes last, so it acts on the product of all the steps before it.
    const char* const steps[] = {
        "m:Translate(10, -3, 2)", "m:Rotate(2, 0.7)", "m:Scale(2, 3, 4)", "m:Rotate(0, 0.3)",
        "m:Multiply(n)",          "m:Rotate(1, -1.1)", "m:Invert()",
    };
    // n is rotated first and translated second. As each operation multiplies on the left, the
    // reference has to build it as trans @ rot.
    std::string lua = "m = own(PF.Matrix:new())  n = own(PF.Matrix:new())  n:Rotate(1, 0.5)  n:Translate(1, 2, 3)\n";
    std::string python = R"(import numpy as np
def rot(axis, a):
    c, s = np.cos(a), np.sin(a)
    r = np.identity(4)
    i, j = {0: (1, 2), 1: (2, 0), 2: (0, 1)}[axis]
    r[i][i], r[i][j], r[j][i], r[j][j] = c, s, -s, c
    return r
def trans(x, y, z):
    t = np.identity(4)
    t[3][:3] = [x, y, z]
    return t
def scale(x, y, z):
    return np.diag([x, y, z, 1.0])
n = trans(1, 2, 3) @ rot(1, 0.5)
m = np.identity(4)
)";
    const char* const pythonSteps[] = {
        "m = trans(10, -3, 2) @ m", "m = rot(2, 0.7) @ m", "m = scale(2, 3, 4) @ m", "m = rot(0, 0.3) @ m",
        "m = n @ m",                "m = rot(1, -1.1) @ m", "m = np.linalg.inv(m)",
    };
    // The Python loops spell out the same three points themselves, so a change here has to be made
    // there too.
    const char* const points = "{1, 2, 3}, {-4, 0.5, 7}, {0, 0, 0}";
    lua += "out = {}\n";
    python += "for p in [[1, 2, 3], [-4, 0.5, 7], [0, 0, 0]]:\n    pass\n";
    // The points are transformed after every step, not just at the end, so the first wrong value
    // shows which operation went wrong: values 1 to 9 belong to the first step, 10 to 18 to the
    // second.
    for (size_t i = 0; i < std::size(steps); ++i) {
        lua += std::string(steps[i]) + "\nfor _, p in ipairs({" + points +
               "}) do local v = own(PF.Vector3:new())  v:Set(p[1], p[2], p[3])  m:Transform(v)"
               "  out[#out + 1] = v.x  out[#out + 1] = v.y  out[#out + 1] = v.z end\n";
        python += std::string(pythonSteps[i]) + "\nfor p in [[1, 2, 3], [-4, 0.5, 7], [0, 0, 0]]:\n"
                  "    q = np.array(p + [1.0]) @ m\n    print(*(q[:3] / q[3]))\n";
    }
    ASSERT_EQ(Run(lua), "");
    std::istringstream reference(Python(python));
    lua_getglobal(State(), "out");
    const int count = static_cast<int>(lua_rawlen(State(), -1));
    // Seven steps, three points and three coordinates make 63 values. The Python program prints
    // them in the same order.
    ASSERT_EQ(count, 7 * 3 * 3);
    for (int i = 1; i <= count; ++i) {
        double expected = NAN;
        // If Python or numpy could not run, the output holds an error text, reading a number from
        // it fails, and the test ends here.
        ASSERT_TRUE(reference >> expected) << "numpy gave too few numbers";
        lua_rawgeti(State(), -1, i);
        // The tolerance is absolute near zero and relative for large values: about 0.0001 at 0 and
        // 0.0021 at 20. This leaves room for single precision against numpy's doubles.
        EXPECT_NEAR(lua_tonumber(State(), -1), expected, 1e-4 * (1 + std::fabs(expected))) << "value " << i;
        lua_pop(State(), 1);
    }
    lua_pop(State(), 1);
}
