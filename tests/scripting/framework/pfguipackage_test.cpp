// The package "pf_gui" as scripts see it: its constants, messages and the
// drawing interface.
#include "luachunks.h"
#include "scriptmanager.h"

#include "bindingruntime.h"
#include "pf_graphics.h"
#include "pf_image.h"
#include "pf_view.h"
#include "scriptlock.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <clocale>
#include <string>
#include <vector>

namespace {

class PFGuiPackageTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        // The chunks hand what they make to the state with own(), so that it is
        // freed once unreachable; what they hand to native code is native code's.
        ASSERT_EQ(Run("function own(object) tolua.takeownership(object) return object end"), "");
    }
    lua_State* State() { return fHost.State(); }
    std::string Run(const std::string& code) { return RunChunk(State(), code); }
    std::string Eval(const std::string& expression) { return EvalToText(State(), expression); }
    void Give(const char* name, void* object, const char* type)
    {
        ScriptLock lock;
        tolua_pushusertype(State(), object, type);
        lua_setglobal(State(), name);
    }

    ScriptManager fHost;
};

TEST_F(PFGuiPackageTest, ConstantsHaveTheirValues)
{
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"KEY_RETURN", "-1"}, {"KEY_DOWN", "-13"}, {"KEY_F1", "-20"}, {"KEY_F5", "-24"}, {"KEY_F12", "-31"},
        {"KEY_DESELECT", "-51"}, {"ALIGN_TOP", "0"}, {"ALIGN_LEFT", "0"}, {"ALIGN_BOTTOM", "2"},
        {"ALIGN_RIGHT", "2"}, {"MSG_OK", "-1007"}, {"MSG_CANCEL", "-1008"}, {"FIELD_NODIGITS", "5"},
        {"VIEW_MODE_VECTOR", "2"}, {"ALERT_QUESTION", "2"}, {"FOLLOW_BOTTOM", "8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("PF.GUI.") + c.name), c.value) << c.name;
    // The framework's own module stays as it was.
    EXPECT_EQ(Eval("type(PF.Vector2)"), "table");
}

TEST_F(PFGuiPackageTest, MessagesStoreEachValueInItsForm)
{
    ASSERT_EQ(Run(R"(
m = own(PF.GUI.PF_Message:new())
m:Set("n", 5)
m:Set("b", true)
m:Set("k", 1, 2)
m:Set("m", nil)
m:Set("s", "7.5")
m:Set("t", "hello")
local p = own(PF.Point:new_local()) p:Set(7, -2) m:Set("p", p)
local c = PF.ColorOps:RgbColor(1, 2, 3, 4) m:Set("c", c)
m:Set("const", PF.ColorOps.Red)
m:Set("v", own(PF.Vector2:new_local()))
)"),
              "");
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"m:GetString('n')", "5.000000"}, {"m:GetInt('n')", "5"}, {"m:GetFloat('n')", "5"},
        {"m:GetString('b')", "TRUE"}, {"m:GetBool('b')", "true"}, {"m:GetBool('missing')", "false"},
        {"m:GetString('k')", "1"}, {"m:GetMessage('m')", "nil"}, {"m:GetString('m')", "msg"},
        {"m:GetString('s')", "7.500000"}, {"m:GetString('t')", "hello"}, {"m:GetString('p')", "7 -2"},
        {"m:GetString('c')", "1 2 3 4"}, {"m:GetString('const')", ""}, {"m:GetString('v')", "0.000000 0.000000"},
        {"m:GetColor('missing').a", "255"}, {"m:GetPoint('n').x", "5"},
        {"m:GetKeyName(-1)", ""}, {"m:GetKeyName(m:CountKeys())", ""}, {"m:GetKeyName(0)", "n"},
        {"m:HasKey(nil)", "false"}, {"m:GetString(nil)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    ASSERT_EQ(Run("m:ClearKeys()"), "");
    EXPECT_EQ(Eval("m:CountKeys()"), "0");
    EXPECT_EQ(Eval("m:HasKey('n')"), "false");
}

TEST_F(PFGuiPackageTest, TheWhatCodeTruncatesAndMessagesNestAndHoldAddresses)
{
    ASSERT_EQ(Run(R"(
m = own(PF.GUI.PF_Message:new())
m.fWhat = 2.9 a = m.fWhat
m.fWhat = -1007.5 b = m.fWhat
inner = PF.GUI.PF_Message:new() inner.fWhat = 12 inner:Set("x", "y")
m:Set("inner", inner)
m:SetPtr("p", m)
)"),
              "");
    EXPECT_EQ(Eval("a"), "2");
    EXPECT_EQ(Eval("b"), "-1007");
    EXPECT_EQ(Eval("m:GetMessage('inner'):GetString('x')"), "y");
    EXPECT_EQ(Eval("m:GetPtr('missing')"), "nil");
    EXPECT_EQ(Eval("type(m:GetPtr('p'))"), "userdata");
}

// A nested message goes with the message that holds it, or when its key is
// removed, cleared or given another message: the script's values of it, and
// of the messages nested in it, are deleted objects from then on, never a
// read of freed memory.
TEST_F(PFGuiPackageTest, ANestedMessageGoneIsADeletedObject)
{
    const char* const drops[] = {
        "m:delete()  m = nil",
        "tolua.takeownership(m)  m = nil  collectgarbage()  collectgarbage()",
        "m:Remove('n')",
        "m:ClearKeys()",
        "m:Set('n', PF.GUI.PF_Message:new())",
    };
    for (const char* drop : drops) {
        ASSERT_EQ(Run("m = PF.GUI.PF_Message:new()  k = PF.GUI.PF_Message:new()  k:Set('d', PF.GUI.PF_Message:new())"
                      "  m:Set('n', k)  n = m:GetMessage('n')  d = n:GetMessage('d')"),
                  "");
        ASSERT_EQ(Run(drop), "") << drop;
        for (const char* held : {"k", "n", "d"}) {
            const std::string message = Run(std::string("return ") + held + ":CountKeys()");
            EXPECT_NE(message.find("'deleted object'"), std::string::npos) << drop << ", " << held << ": " << message;
        }
        ASSERT_EQ(Run("if m then m:delete() end"), "");
    }
    // A message stored again goes in as a copy, and a text beside it keeps it.
    ASSERT_EQ(Run("m = PF.GUI.PF_Message:new()  k = PF.GUI.PF_Message:new()  k:Set('x', 1)  m:Set('n', k)"
                  "  n = m:GetMessage('n')  m:Set('n', n)  m:Set('n', 5)"),
              "");
    EXPECT_NE(Run("return n:CountKeys()").find("'deleted object'"), std::string::npos);
    EXPECT_EQ(Eval("m:GetMessage('n'):CountKeys()"), "1");
    ASSERT_EQ(Run("m:delete()"), "");
}

// A message stored inside one it holds, however deep, goes in as a copy: no
// message holds itself, so clearing or deleting it ends.
TEST_F(PFGuiPackageTest, AMessageStoredInsideItsOwnNestingIsACopy)
{
    for (const char* holder : {"k", "d"}) {
        ASSERT_EQ(Run("m = PF.GUI.PF_Message:new()  k = PF.GUI.PF_Message:new()  d = PF.GUI.PF_Message:new()"
                      "  k:Set('d', d)  m:Set('k', k)  " + std::string(holder) + ":Set('m', m)"),
                  "");
        EXPECT_EQ(Eval(std::string(holder) + ":GetMessage('m'):HasKey('k')"), "true") << holder;
        EXPECT_EQ(Eval("m:GetMessage('k'):GetMessage('d'):CountKeys()"), holder[0] == 'd' ? "1" : "0") << holder;
        EXPECT_EQ(Run("m:ClearKeys()  m:delete()"), "") << holder;
    }
}

// A script may nest messages as deep as its memory allows: every way of
// dropping the chain frees it without exhausting the stack.
TEST_F(PFGuiPackageTest, AMessageNestedVeryDeepIsFreedWhole)
{
    for (const char* drop : {"top:delete()", "top:ClearKeys() top:delete()", "top:Remove('x') top:delete()",
                             "tolua.takeownership(top) top = nil collectgarbage() collectgarbage()"}) {
        ASSERT_EQ(Run("top = PF.GUI.PF_Message:new() for i = 1, 300000 do "
                      "local holder = PF.GUI.PF_Message:new() holder:Set('x', top) top = holder end"),
                  "");
        EXPECT_EQ(Run(drop), "") << drop;
    }
}

// Wrong objects are refused by the type tests, not used.
TEST_F(PFGuiPackageTest, MethodsRefuseObjectsOfAnotherClass)
{
    ASSERT_EQ(Run("m = own(PF.GUI.PF_Message:new()) v = own(PF.Vector2:new_local())"), "");
    for (const char* call : {"PF.GUI.PF_Message.GetInt(v, 'n')", "PF.GUI.PF_Message.Set(v, 'n', 1)",
                             "PF.GUI.PF_Graphics.Push(m)", "PF.GUI.PF_Graphics.FloodFill(m, 1, 1)"})
        EXPECT_NE(Run(call), "") << call;
}

// Numbers beyond an int reach native code wrapped (2^31 as the lowest int):
// colours and widget sizes made from them must not overflow. The faults are
// undefined behaviour the sanitizer builds stop at. A widget made goes to the
// global "w", which nothing owns: the test frees it.
TEST_F(PFGuiPackageTest, ExtremeIntsMakeColoursAndWidgets)
{
    for (const char* call : {
             "PF.ColorOps:InvertColor(2^31, 0, 0)",
             "PF.ColorOps:InvertColor(0, -2^31, 2^31)",
             "w = PF.GUI.PopupMenu(2^31, true)",
             "w = PF.GUI.TextList(2^31, 2^31, 0)",
             "w = PF.GUI.ImageTextList(-2^31, 2^31, 0)",
             "w = PF.GUI.Slider(2^31, false, false, 0)",
             "w = PF.GUI.ScrollBar(2^31, true, 0)",
             "w = PF.GUI.ScrollBar(100, true, 0) w:SetStepSize(-2^31, 2^31) w:SetValueWithMessage(0/0)",
             "w = PF.GUI.AngleWidget(2^31, true) w:SetValue(0/0) w:SetValue(-1/0) w:SetValue(2^128)",
         }) {
        EXPECT_EQ(Run(call), "") << call;
        ScriptLock lock;
        lua_getglobal(State(), "w");
        delete static_cast<PF_View*>(tolua_tousertype(State(), -1));
        lua_pop(State(), 1);
        lua_pushnil(State());
        lua_setglobal(State(), "w");
    }
}

// A text left out or nil takes its default; anything but a text or a number
// is refused before the function runs (no alert is shown).
TEST_F(PFGuiPackageTest, TextArgumentsOfAnotherTypeAreArgumentErrors)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"PF.GUI.Alert(0, {})", "error in function 'Alert'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"PF.GUI.Alert(0, 'Saved', true)", "error in function 'Alert'.\n     argument #3 is 'boolean'; 'string' expected.\n"},
        {"PF.GUI.Alert(0, 'Saved', nil, nil, PF.ColorOps:RgbColor())",
         "error in function 'Alert'.\n     argument #5 is 'rgb_color'; 'string' expected.\n"},
    };
    for (const auto& c : cases) {
        const std::string error = Run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
}

class GraphicsPackageTest : public PFGuiPackageTest {
protected:
    void SetUp() override
    {
        PFGuiPackageTest::SetUp();
        ASSERT_EQ(fImage.Initialize(200, 100, 32), PF_BaseImage::kOK);
        ASSERT_EQ(fGraphics.AttachToImage(&fImage), 0);
        fGraphics.BeginDraw();
        Give("g", &fGraphics, "PF_Graphics");
    }
    PF_BaseImage fImage;
    PF_Graphics fGraphics;
};

TEST_F(GraphicsPackageTest, WorldToScreenAtScaleTwo)
{
    ASSERT_EQ(Run(R"(
g:SetViewPixelScaling(2)
local v = own(PF.Vector2:new_local()) v:Set(10, 21)
p = own(PF.Point:new_local()) ok1 = g:WorldToScreen(v, p)
n = own(PF.Vector2:new_local()) ok2 = g:WorldToScreen(v, n)
)"),
              "");
    EXPECT_EQ(Eval("ok1 and p.x .. ',' .. p.y"), "5,10");
    EXPECT_EQ(Eval("ok2 and string.format('%.4f,%.4f', n.x, n.y)"), "-1.8000,0.5800");
    EXPECT_EQ(Eval("g:ViewPixelScaling()"), "2");
}

// A script pushing without end stops at the deepest level the stack keeps.
TEST_F(GraphicsPackageTest, TheTransformStackStopsAtItsDeepestLevel)
{
    ASSERT_EQ(Run("for i = 1, 40 do g:Push() end"), "");
    EXPECT_EQ(fGraphics.fMatrixIndex, 40);
    ASSERT_EQ(Run("for i = 1, 100000 do g:Push() end"), "");
    EXPECT_EQ(fGraphics.fMatrixIndex, PF_Graphics::kMostMatrixDepth - 1);
    ASSERT_EQ(Run("g:Translate(3, 4) for i = 1, 100040 do g:Pop() end"), "");
    EXPECT_EQ(fGraphics.fMatrixIndex, 0);
    EXPECT_EQ(Eval("g:CurrentTransform().m ~= nil or true"), "true");
}

// The mapping between the canvas and pixels: a point behind the eye (w 0 or
// below) gives false and the fixed outputs; the three-dimensional
// ScreenToWorld undoes the transform without dividing by w, the other form
// divides; rotations alone clear the no-rotation flag; CurrentTransform is a
// copy; a Pop at the bottom stays there.
TEST_F(GraphicsPackageTest, TheViewMappingFollowsTheCurrentTransform)
{
    ASSERT_EQ(Run("v = own(PF.Vector2:new_local()) v:Set(10, 21) p = own(PF.Point:new_local()) "
                  "n = own(PF.Vector2:new_local()) s = own(PF.Point:new_local()) s:Set(5, 6) "
                  "w3 = own(PF.Vector3:new_local()) w2 = own(PF.Vector2:new_local())"),
              "");
    const char* const mapped = "string.format('%s %d %d %s %.1f %.1f', tostring(g:WorldToScreen(v, p)), p.x, p.y, "
                               "tostring(g:WorldToScreen(v, n)), n.x, n.y)";
    for (const float w : {0.0f, -1.0f}) {
        SCOPED_TRACE(w);
        fGraphics.fMatrices[fGraphics.fMatrixIndex].m[15] = w;
        EXPECT_EQ(Eval(mapped), "false -10 -10 false -2.0 1.1");
    }
    fGraphics.fMatrices[fGraphics.fMatrixIndex].m[15] = 2.0f;  // every point at w 2
    ASSERT_EQ(Run("g:ScreenToWorld(s, w3) g:ScreenToWorld(s, w2)"), "");
    EXPECT_EQ(Eval("string.format('%g %g %g, %g %g', w3.x, w3.y, w3.z, w2.x, w2.y)"), "5 6 0, 10 12");

    const struct {
        const char* code;
        bool axisAligned;
    } transforms[] = {
        {"g:Translate(3, 4)", true},
        {"g:Scale(2, 3)", true},
        {"g:Rotate(0.5)", false},
        {"g:ApplyMatrix(own(PF.Matrix:new()))", false},
    };
    for (const auto& t : transforms) {
        SCOPED_TRACE(t.code);
        fGraphics.BeginDraw();
        fGraphics.fAxisAligned = true;
        ASSERT_EQ(Run(t.code), "");
        EXPECT_EQ(fGraphics.fAxisAligned, t.axisAligned);
    }
    fGraphics.BeginDraw();
    ASSERT_EQ(Run("g:Pop() g:Translate(3, 4) copy = g:CurrentTransform() copy:Translate(100, 100)"), "");
    EXPECT_EQ(fGraphics.fMatrixIndex, 0);
    EXPECT_EQ(fGraphics.fMatrices[0].m[12], 3.0f);
}

// The filled circle's radius is given in view points: 2.9 reads as 2, which
// at a pixel scaling of 2 is 4 target pixels around the centre's pixel.
TEST_F(GraphicsPackageTest, APixelRadiusCircleFillsItsRadiusInTargetPixels)
{
    ASSERT_EQ(Run("g:Clear(255, 255, 255, 255) g:SetColor(0, 0, 0, 255) g:SetViewPixelScaling(2) "
                  "local c = own(PF.Vector2:new_local()) c:Set(50, 40) g:FillCirclePixelRadius(c, 2.9)"),
              "");
    constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
    for (const int d : {-3, 0, 3}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(fGraphics.PixelColor(50 + d, 40, true), kBlack);
        EXPECT_EQ(fGraphics.PixelColor(50, 40 + d, true), kBlack);
    }
    for (const int d : {-5, 5}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(fGraphics.PixelColor(50 + d, 40, true), kWhite);
        EXPECT_EQ(fGraphics.PixelColor(50, 40 + d, true), kWhite);
    }
    EXPECT_EQ(fGraphics.PixelColor(53, 43, true), kWhite);  // 4.24 from the centre
    EXPECT_EQ(fGraphics.PixelColor(52, 42, true), kBlack);  // 2.83
}

// Two numbers (or numeric texts) move the pen to whole pixels; otherwise the
// arguments are read as they come, a non-number as 0.
TEST_F(GraphicsPackageTest, ThePenTakesWholePixelsOnlyFromTwoNumbers)
{
    const struct {
        const char* code;
        float x, y;
    } cases[] = {
        {"g:MoveTo(10.7, -3.2)", 10, -3},
        {"g:MoveTo('10.7', '-3.2')", 10, -3},
        {"g:MoveTo(10.7, {})", 10.7f, 0},
        {"g:MoveTo(10.7, -3.2) g:LineTo(5.9, 5.9)", 5, 5},
        {"g:LineTo(5.9, {})", 5.9f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Run(c.code), "");
        EXPECT_FLOAT_EQ(fGraphics.fPenPos.x, c.x);
        EXPECT_FLOAT_EQ(fGraphics.fPenPos.y, c.y);
    }
}

TEST_F(GraphicsPackageTest, PixelsAreReadAndFilledInside)
{
    ASSERT_EQ(Run(R"(
g:Clear(255, 255, 255, 255)
white = g:IsFullWhite(own(PF.Point:new_local()))
g:SetColor(10, 20, 30, 255)
filled = g:FloodFill(5, 5)
outside = g:FloodFill(-1, 5)
after = g:IsFullWhite(own(PF.Point:new_local()))
)"),
              "");
    EXPECT_EQ(Eval("white"), "true");
    EXPECT_EQ(Eval("filled"), "false");  // the area reaches the edge: not enclosed
    EXPECT_EQ(fGraphics.PixelColor(150, 80, true), 10u + (20u << 8) + (30u << 16) + (255u << 24));
    EXPECT_EQ(Eval("outside"), "false");
    EXPECT_EQ(Eval("after"), "false");
}

// A script may set any pixel scaling: coordinates far out never wrap back
// into the target, and the pixel form of WorldToScreen stays a number.
TEST_F(GraphicsPackageTest, ExtremeScalingsKeepFarPointsOutside)
{
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"g:SetViewPixelScaling(4) return g:FloodFill(1073741826, 1)", "false"},
        {"g:SetViewPixelScaling(4) return g:FloodFill(1, 1073741826)", "false"},
        {"g:SetViewPixelScaling(4) local p = own(PF.Point:new_local()) p:Set(1073741826, 1) "
         "return g:IsFullWhite(p)",
         "false"},
        {"g:SetViewPixelScaling(-1) local v = own(PF.Vector2:new_local()) v:Set(-1e30, 1e30) "
         "local p = own(PF.Point:new_local()) return tostring(g:WorldToScreen(v, p)) .. ' ' .. p.x .. ' ' .. p.y",
         "true 2147483647 -2147483647"},
        // Scaled by two, a rectangle just past the lowest int would wrap onto pixel (8, 4).
        {"g:SetViewPixelScaling(2) local r = own(PF.Rect:new_local()) "
         "r:Set(-2147483644, -2147483646, -2147483644, -2147483646) g:SelectionRect(r, true) return 'drawn'",
         "drawn"},
        {"g:SetViewPixelScaling(2^30) g:DrawMarker(4, 2) return 'drawn'", "drawn"},
    };
    ASSERT_EQ(Run("g:Clear(255, 255, 255, 255)"), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Eval("(function() " + std::string(c.code) + " end)()"), c.result);
        EXPECT_EQ(fGraphics.PixelColor(8, 4, true), 0xFFFFFFFFu);  // nothing was filled
    }
}

// On 15- and 16-bit targets a channel's highest stored value counts as 255;
// the point is read at the view's pixel scaling.
TEST_F(PFGuiPackageTest, FullWhiteOnEveryTargetDepth)
{
    const struct {
        int depth;
        rgb_color stored;
        bool white;
    } kCases[] = {
        {32, {255, 255, 255, 255}, true},  {32, {255, 255, 255, 254}, false}, {32, {254, 255, 255, 255}, false},
        {16, {255, 255, 255, 255}, true},  {16, {255, 252, 255, 255}, true},  {16, {247, 255, 255, 255}, false},
        {16, {255, 243, 255, 255}, false}, {15, {255, 255, 255, 255}, true},  {15, {248, 248, 248, 255}, true},
        {15, {255, 255, 240, 255}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, " + std::to_string(c.stored.r) + " " +
                     std::to_string(c.stored.g) + " " + std::to_string(c.stored.b) + " " + std::to_string(c.stored.a));
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(20, 10, c.depth), PF_BaseImage::kOK);
        PF_Graphics graphics;
        ASSERT_EQ(graphics.AttachToImage(&image), 0);
        graphics.BeginDraw();
        graphics.fViewPixelScaling = 2;
        ASSERT_TRUE(image.WriteColor(6, 8, c.stored, nullptr));
        Give("g", &graphics, "PF_Graphics");
        ASSERT_EQ(Run("p = own(PF.Point:new_local()) p:Set(3, 4) q = own(PF.Point:new_local()) q:Set(10, 0)"), "");
        EXPECT_EQ(Eval("g:IsFullWhite(p)"), c.white ? "true" : "false");
        EXPECT_EQ(Eval("g:IsFullWhite(q)"), "false");  // (20, 0) lies outside
        ASSERT_EQ(Run("g = nil collectgarbage()"), "");
    }
}

}  // namespace
