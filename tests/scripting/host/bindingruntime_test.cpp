// The binding runtime through the generated bindings of a small fixture package.
#include "bindingruntime.h"

#include "bindingfixture.h"
#include "pf_lua.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

int luaopen_pkg_fixture(lua_State* state);

namespace {

class BindingRuntimeTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        lua_pushcfunction(State(), luaopen_pkg_fixture);
        lua_pushstring(State(), "pkg_fixture");
        lua_call(State(), 1, 0);
        Counted::gDestroyed = 0;
    }
    lua_State* State() { return fLua.State(); }
    // Runs a chunk; its error message, or "" when it ran.
    std::string Run(const std::string& code)
    {
        if (luaL_loadstring(State(), code.c_str()) != LUA_OK || lua_pcall(State(), 0, 0, 0) != LUA_OK) {
            std::string message = lua_tostring(State(), -1);
            lua_pop(State(), 1);
            // Without the chunk's position, which errors raised by wrappers carry.
            const size_t position = message.find("\"]:1: ");
            return message.rfind("[string ", 0) == 0 && position != std::string::npos ? message.substr(position + 6)
                                                                                       : message;
        }
        return "";
    }
    std::string Text(const std::string& expression)
    {
        EXPECT_EQ(Run("result = tostring(" + expression + ")"), "");
        lua_getglobal(State(), "result");
        std::string text = lua_tostring(State(), -1);
        lua_pop(State(), 1);
        return text;
    }
    void SetGlobal(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(State(), object, type);
        lua_setglobal(State(), name);
    }
    // The object a global holds.
    void* Global(const char* name)
    {
        lua_getglobal(State(), name);
        void* object = tolua_tousertype(State(), -1);
        lua_pop(State(), 1);
        return object;
    }
    void Collect() { lua_gc(State(), LUA_GCCOLLECT, 0); }

    PF_Lua fLua;
};

}  // namespace

TEST_F(BindingRuntimeTest, OneBoxPerObjectThatMovesOnlyToMoreDerivedTypes)
{
    Circle circle;
    SetGlobal("a", &circle, "Shape");
    SetGlobal("b", &circle, "Shape");
    EXPECT_EQ(Text("rawequal(a, b)"), "true");
    EXPECT_EQ(Text("a.Radius"), "nil");
    SetGlobal("c", &circle, "Circle");
    EXPECT_EQ(Text("a:Radius() == 2.5 and a:Corners() == 0"), "true");
    SetGlobal("d", &circle, "Shape");
    EXPECT_EQ(Text("tolua.type(d)"), "Circle");
    const struct {
        const char* expression;
        const char* type;
    } types[] = {
        {"tolua.type(a)", "Circle"},           {"tolua.type(FIX.Point)", "class Point"},
        {"tolua.type({})", "table"},           {"tolua.type()", "[no object]"},
        {"(function() local p = FIX.Point:new()  local t = tolua.type(p)  p:delete()  return t end)()", "Point"},
        {"tolua.type(1)", "number"},
    };
    for (const auto& t : types)
        EXPECT_EQ(Text(t.expression), t.type) << t.expression;
    Run("a, b, c, d = nil");
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 1);  // the point the script deleted; native code's objects are never collected
}

namespace {

std::vector<void*> gHooked;

void NoteHooked(void* object)
{
    gHooked.push_back(object);
}

}  // namespace

// A box hook hears of every object boxed as its type or a derived one, and of
// an object of a type without a class boxed under that name, once per box.
// Type checks, boxing and class-table checks look classes up by name without
// making a script string of it: with the collector stopped, a thousand checks
// against names the state has never seen leave its memory as it was.
TEST_F(BindingRuntimeTest, ClassLookupsMakeNoScriptStrings)
{
    Circle circle;
    Point point;
    SetGlobal("a", &circle, "Circle");
    tolua_pushusertype(State(), &circle, "Shape");
    lua_getglobal(State(), "FIX");
    lua_getfield(State(), -1, "Point");
    lua_gc(State(), LUA_GCSTOP, 0);
    const int before = lua_gc(State(), LUA_GCCOUNTB, 0) + 1024 * lua_gc(State(), LUA_GCCOUNT, 0);
    tolua_Error error;
    for (int i = 0; i < 1000; ++i) {
        const std::string unknown = "Unknown" + std::to_string(i);
        EXPECT_FALSE(tolua_isusertype(State(), -3, unknown.c_str(), &error));
        EXPECT_FALSE(tolua_isusertable(State(), -1, unknown.c_str(), &error));
        EXPECT_TRUE(tolua_isusertype(State(), -3, "Shape", &error));
        EXPECT_TRUE(tolua_isusertable(State(), -1, "const Point", &error));
        tolua_pushusertype(State(), &point, "Point");
        lua_pop(State(), 1);
    }
    const int after = lua_gc(State(), LUA_GCCOUNTB, 0) + 1024 * lua_gc(State(), LUA_GCCOUNT, 0);
    lua_gc(State(), LUA_GCRESTART, 0);
    // One box for the point, its entry in the box table: nothing per lookup.
    EXPECT_LT(after - before, 1024);
    lua_pop(State(), 3);
}

// A read-only view shows a table and the tables inside it, refuses writes and
// hides its metatable; its class tables still make objects.
TEST_F(BindingRuntimeTest, ReadOnlyViewsShowButDoNotChange)
{
    lua_getglobal(State(), "FIX");
    tolua_pushreadonly(State(), -1);
    lua_setglobal(State(), "view");
    lua_pop(State(), 1);
    EXPECT_EQ(Text("view.Point == view.Point and view.Point ~= FIX.Point"), "true");
    EXPECT_EQ(Text("(function() local p = view.Point:new(1, 2)  local t = tolua.type(p)  p:delete()  return t end)()"),
              "Point");
    EXPECT_EQ(Text("getmetatable(view)"), "false");
    EXPECT_EQ(Text("tolua.type(view.Point) .. ', ' .. tolua.type(view)"), "class Point, table");
    EXPECT_EQ(Text("view.Point['.get'] == nil and rawget(view, 'Point') == nil"), "true");
    EXPECT_EQ(Text("(function() local n = 0 for k, v in pairs(view) do n = n + 1 end return n > 0 end)()"), "true");
    EXPECT_NE(Run("view.Point.new = nil"), "");
    EXPECT_NE(Run("view.Extra = 1"), "");
    // A class's own handler, which scripts can call, changes no view either.
    EXPECT_NE(Run("FIX.Point.__newindex(view, 'Point', 1)"), "");
    EXPECT_EQ(Text("rawget(view, 'Point') == nil and view.Point ~= 1"), "true");
    EXPECT_EQ(Text("type(FIX.Point.new) == 'function' and FIX.Extra == nil"), "true");
}

// A box hook hears of the objects boxed as its type or a derived one, never of
// one a script cast to a class it is not.
TEST_F(BindingRuntimeTest, BoxHooksHearOfObjectsBoxedAsTheirTypeOrADerivedOne)
{
    gHooked.clear();
    tolua_boxhook(State(), "Shape", NoteHooked);
    tolua_boxhook(State(), "Loose", NoteHooked);
    Shape shape;
    Circle circle;
    Point point;
    int loose = 0;
    SetGlobal("s", &shape, "Shape");
    SetGlobal("c", &circle, "Circle");
    SetGlobal("c2", &circle, "Shape");  // the same box, no new type
    SetGlobal("p", &point, "Point");
    SetGlobal("l", &loose, "Loose");
    EXPECT_EQ(gHooked, (std::vector<void*>{&shape, &circle, &loose}));
    EXPECT_EQ(Text("tolua.type(c2)"), "Circle");
    // A Point cast to a Shape is none: no Shape hook marks it as one.
    gHooked.clear();
    EXPECT_EQ(Run("cast = tolua.cast(p, 'Shape')"), "");
    EXPECT_TRUE(gHooked.empty());
    Run("s, c, c2, p, l, cast = nil");
}

// Names resolved once are remembered per class, yet every change of a class
// chain shows at once: methods scripts put into, replace in or remove from a
// class table, functions registered later, and a box's own peer entries first.
TEST_F(BindingRuntimeTest, MemberLookupsFollowChangesOfTheClasses)
{
    Circle circle;
    Point point;
    SetGlobal("c", &circle, "Circle");
    SetGlobal("p", &point, "Point");
    const struct {
        const char* change;
        const char* expression;
        const char* result;
    } cases[] = {
        {"", "c:Corners() + c:Radius() * 2 + p.x", "5"},
        {"FIX.Circle.Corners = function() return 3 end", "c:Corners()", "3"},
        {"FIX.Circle.Corners = function() return 4 end", "c:Corners()", "4"},
        {"FIX.Circle.Corners = nil", "c:Corners()", "0"},
        {"FIX.Shape.Corners = function() return 5 end", "c:Corners()", "5"},
        {"c.Corners = function() return 6 end", "c:Corners()", "6"},
        {"c.Corners = nil", "c:Corners()", "5"},
        {"FIX.Point.extra = 8", "p.extra", "8"},
        {"FIX.Point.extra = 9", "p.extra", "9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.change), "") << c.change;
        EXPECT_EQ(Text(c.expression), c.result) << c.change;
    }
    lua_getglobal(State(), "FIX");
    lua_getfield(State(), -1, "Shape");
    tolua_function(State(), "Corners", [](lua_State* state) {
        lua_pushnumber(state, 7);
        return 1;
    });
    lua_pop(State(), 2);
    EXPECT_EQ(Text("c:Corners()"), "7");
}

// A script may make a class chain loop: reads, assignments and operators on
// its objects then end where the loop closes instead of going round for ever.
TEST_F(BindingRuntimeTest, AClassChainThatLoopsEnds)
{
    Circle circle;
    SetGlobal("c", &circle, "Circle");
    for (const char* loop : {"setmetatable(FIX.Circle, FIX.Circle)", "setmetatable(FIX.Shape, FIX.Circle)"}) {
        EXPECT_EQ(Run(loop), "") << loop;
        EXPECT_EQ(Text("c.missing"), "nil") << loop;
        EXPECT_EQ(Text("c[1]"), "nil") << loop;
        EXPECT_EQ(Run("c.extra = 2  c[3] = 4"), "") << loop;
        EXPECT_EQ(Text("c.extra"), "2") << loop;
        EXPECT_EQ(Run("local sum = c + 1"), "Attempt to perform operation on an invalid operand") << loop;
        EXPECT_EQ(Text("c:Radius()"), "2.5") << loop;
    }
}

// A script may put any host function into a class's getters, closures that
// read their own upvalues included (an iterator of string.gmatch, the class's
// own "__index"): each runs as a call of its own, with its own upvalues.
TEST_F(BindingRuntimeTest, GettersAScriptSetsRunAsCallsOfTheirOwn)
{
    Point point;
    SetGlobal("p", &point, "Point");
    EXPECT_EQ(Run("FIX.Point['.get'].word = string.gmatch('one two', '%a+')"), "");
    EXPECT_EQ(Text("p.word"), "one");
    EXPECT_EQ(Text("p.word"), "two");
    EXPECT_EQ(Run("FIX.Point['.get'].again = FIX.Point.__index"), "");
    EXPECT_NE(Run("local again = p.again").find("stack overflow"), std::string::npos);
    EXPECT_EQ(Text("p.x"), "0");
}

// Scripts can call a class's handlers themselves, on any value: another
// library's userdata keeps its own block. A file given a field had the
// field's mark written over its data, and closing it then jumped to a
// damaged address.
TEST_F(BindingRuntimeTest, HandlersLeaveAnotherLibrarysUserdataAsItIs)
{
    EXPECT_EQ(Run("f = io.tmpfile()  FIX.Point.__newindex(f, 'extra', 1)"), "");
    EXPECT_EQ(Text("FIX.Point.__index(f, 'extra')"), "nil");
    EXPECT_EQ(Text("f:close()"), "true");
}

// A class's "__index" called on a box of another class answers for that
// box, and the names it found there stay that class's: a script (a
// sandboxed one too, which reaches the handler through its read-only views)
// gave every point a circle's method and a holder's field.
TEST_F(BindingRuntimeTest, AnIndexHandlerCalledOnAnotherClassLeavesItsOwnClassAsItWas)
{
    Point point;
    Circle circle;
    Holder holder;
    SetGlobal("p", &point, "Point");
    SetGlobal("c", &circle, "Circle");
    SetGlobal("h", &holder, "Holder");
    EXPECT_EQ(Text("FIX.Point.__index(c, 'Radius')(c) + FIX.Point.__index(h, 'center').x"), "3.5");
    EXPECT_EQ(Text("p.Radius == nil and p.center == nil"), "true");
    EXPECT_EQ(Text("c:Radius() + h.center.x"), "3.5");
}

TEST_F(BindingRuntimeTest, PeersHoldScriptFieldsForTheLifeOfTheBox)
{
    Point point;
    SetGlobal("p", &point, "Point");
    EXPECT_EQ(Run("p.extra = 5  p.x = 3"), "");
    EXPECT_EQ(Text("p.extra"), "5");
    EXPECT_EQ(point.x, 3);  // a field of the class is no peer entry
    Run("p = nil");
    Collect();
    SetGlobal("p", &point, "Point");
    EXPECT_EQ(Text("p.extra"), "nil");
    EXPECT_EQ(Text("p.missing"), "nil");
}

TEST_F(BindingRuntimeTest, ScriptOwnedValuesAreCollectedAndOthersAreNot)
{
    EXPECT_EQ(Run("a, b = FIX.Point:new(1, 2), FIX.Point:new_local(3, 4)  local s = a + b  sum = s.x .. ',' .. s.y"),
              "");
    EXPECT_EQ(Text("sum"), "4,6");
    // Native code may take what the script made: these two it deletes at the end.
    std::unique_ptr<Point> a(static_cast<Point*>(Global("a"))), b(static_cast<Point*>(Global("b")));
    Run("a, b = nil");
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 1);  // the sum; the two made by new are the script's to delete
    Shape shape;
    SetGlobal("s", &shape, "Shape");
    EXPECT_EQ(Text("tolua.takeownership(s)"), "false");  // no collector
    Run("s = nil");
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 1);
    EXPECT_EQ(Run("q = FIX.Point:new(1, 1)  owned = tolua.takeownership(q)  q = nil"), "");
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 2);
}

// Only the boxes whose object the state destroys have a collector: an owned
// object, however it came to be owned, is destroyed once, when its box goes;
// objects handed back are not. Scripts see one class table as the metatable of
// every box of a class, and checks, lookups and class events treat all alike.
TEST_F(BindingRuntimeTest, OwnedObjectsAreCollectedOnceAndBehaveAsReferences)
{
    Circle circle;
    SetGlobal("plain", &circle, "Circle");
    tolua_pushowned(State(), new Circle, "Circle", [](lua_State* state) {
        delete static_cast<Circle*>(tolua_tousertype(state, 1));
        return 0;
    });
    lua_setglobal(State(), "owned");
    EXPECT_EQ(Run("q = FIX.Point:new(3, 4)  tolua.takeownership(q)  tolua.takeownership(q)  copy = q + q"), "");
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"getmetatable(plain) == FIX.Circle and getmetatable(owned) == FIX.Circle", "true"},
        {"getmetatable(q) == FIX.Point and getmetatable(copy) == FIX.Point", "true"},
        {"tolua.type(owned) .. ' ' .. tolua.type(copy)", "Circle Point"},
        {"owned:Corners() + owned:Radius()", "2.5"},  // a base's method, then its own
        {"q:Length() .. ' ' .. copy.x .. ' ' .. copy:Length()", "5 6 10"},
        {"q:Set(copy) or q.lastOverload", "1"},  // a copy is a "const Point&"
        {"tolua.type(tolua.cast(copy, 'Holder'))", "Holder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.expression), c.value) << c.expression;
    lua_getglobal(State(), "owned");
    tolua_Error error;
    EXPECT_TRUE(tolua_isusertype(State(), -1, "const Shape", &error));
    EXPECT_TRUE(tolua_isobject(State(), -1, "Shape", &error));
    EXPECT_FALSE(tolua_isusertype(State(), -1, "Point", &error));
    lua_pop(State(), 1);
    // An event a script gives a class reaches both kinds of box.
    EXPECT_EQ(Run("FIX.Point.__tostring = function(p) return 'P' .. p.x end  copy = q + q"), "");
    EXPECT_EQ(Text("tostring(q) .. tostring(copy)"), "P6P12");
    Run("plain, owned, q, copy = nil");
    Collect();
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 4);  // the two copies, the point and the owned circle, each once
    // Owned, then handed back: collecting its box leaves it alone.
    auto* kept = new Point;
    SetGlobal("k", kept, "Point");
    EXPECT_EQ(Run("tolua.takeownership(k)  tolua.releaseownership(k)  k = nil"), "");
    Collect();
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 4);
    delete kept;
}

TEST_F(BindingRuntimeTest, OverloadsFallBackToThePreviousOne)
{
    Point point, other(5, 6);
    SetGlobal("p", &point, "Point");
    SetGlobal("q", &other, "Point");
    const struct {
        const char* call;
        int overload;
        double x, y;
    } cases[] = {
        {"p:Set(1, 2)", 0, 1, 2},
        {"p:Set(q)", 1, 5, 6},
        {"p:Set(q, 7)", 0, 0, 7},  // a point and more: overload 0 converts the point to 0
        {"p:Set('3', '4')", 0, 3, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.call), "") << c.call;
        EXPECT_EQ(point.lastOverload, c.overload) << c.call;
        EXPECT_EQ(point.x, c.x) << c.call;
        EXPECT_EQ(point.y, c.y) << c.call;
    }
}

TEST_F(BindingRuntimeTest, WrongOrStaleObjectsAreScriptErrors)
{
    Point point;
    Shape shape;
    Holder holder;
    SetGlobal("p", &point, "Point");
    SetGlobal("s", &shape, "Shape");
    SetGlobal("h", &holder, "Holder");
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"FIX.Point.Length(nil)", "error in function 'Length'.\n     argument #1 is 'nil'; 'Point' expected.\n"},
        {"p.Length(s)", "error in function 'Length'.\n     argument #1 is 'Shape'; 'Point' expected.\n"},
        {"FIX.Point.Set(s, p)", "error in function 'Set'.\n     argument #1 is 'Shape'; 'Point' expected.\n"},
        {"p:Twice(1)", ""},
        {"FIX.Point.Twice({})", "error in function 'Twice'.\n     argument #1 is 'table'; 'Point' expected.\n"},
        {"h.center = 1",
         "invalid type in variable assignment 'center'.\n     value is 'number'; 'const Point' expected.\n"},
        {"h.center = s",
         "invalid type in variable assignment 'center'.\n     value is 'Shape'; 'const Point' expected.\n"},
        {"local r = 1 + p", "Attempt to perform operation on an invalid operand"},
        {"local r = p + 1", "error in function '.add'.\n     argument #2 is 'number'; 'const Point' expected.\n"},
        {"tolua.cast(p)", "Invalid arguments for 'tolua.cast' function"},
        {"tolua.cast(p, 'Nothing')", "Unknown 'type' for 'tolua.cast' function"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.code), c.message) << c.code;
    tolua_release(State(), &point);
    EXPECT_EQ(Run("p:Length()"), "error in function 'Length'.\n     argument #1 is 'deleted object'; 'Point' expected.\n");
    EXPECT_EQ(Text("tolua.cast(p, 'Point')"), "nil");
    EXPECT_EQ(Text("p == p"), "true");
}

TEST_F(BindingRuntimeTest, DeletingWhatTheScriptDoesNotOwnIsAnError)
{
    Holder holder;
    SetGlobal("h", &holder, "Holder");
    const char* const notOwned[] = {"h.center:delete()", "h:Center():delete()"};
    for (const char* code : notOwned)
        EXPECT_EQ(Run(code), "error in function 'delete': the object is not the script's own") << code;
    EXPECT_EQ(Counted::gDestroyed, 0);
    EXPECT_EQ(Run("n = FIX.Point:new(1, 2)  n:delete()"), "");
    EXPECT_EQ(Counted::gDestroyed, 1);
    EXPECT_NE(Run("n:delete()"), "");  // deleted: a stale box
    // The sum is a value the state owns.
    EXPECT_EQ(Run("local a, b = FIX.Point:new(), FIX.Point:new()  local v = a + b  v:delete()  a:delete()  b:delete()"),
              "");
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 4);
}

// Scripts can read a class's collector from its class table and call it:
// it destroys only an object of its class that the state or the script owns.
TEST_F(BindingRuntimeTest, ACollectorCalledByAScriptDestroysOnlyWhatIsOwned)
{
    Point point;
    Holder holder;
    SetGlobal("p", &point, "Point");
    SetGlobal("h", &holder, "Holder");
    EXPECT_EQ(Run("n = FIX.Point:new(3, 4)  o = FIX.Point:new(6, 8)  tolua.takeownership(o)"), "");
    const char* const leftAlone[] = {
        "FIX.Point['.collector'](p)",         // the host's
        "FIX.Point['.collector'](h.center)",  // a member
        "FIX.Holder['.collector'](o)",        // another class's
        "FIX.Point['.collector'](p + p)",     // a value copy lives in its box
        "FIX.Point['.collector']({})",
    };
    for (const char* code : leftAlone) {
        EXPECT_EQ(Run(code), "") << code;
        EXPECT_EQ(Counted::gDestroyed, 0) << code;
    }
    EXPECT_EQ(Text("o:Length() .. ' ' .. p:Length()"), "10 0");
    EXPECT_EQ(Text("h.center:Length() > 0"), "true");
    EXPECT_EQ(Run("FIX.Point['.collector'](n)  FIX.Point['.collector'](o)"), "");
    EXPECT_EQ(Counted::gDestroyed, 2);
    EXPECT_EQ(Run("FIX.Point['.collector'](n)  n, o = nil"), "");
    Collect();
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 3);  // and the copy made above, once its box went
}

// An object cast to a class it is not is never destroyed as that class: the
// other class's collector, called or taken on, destroyed a Point as a Holder.
TEST_F(BindingRuntimeTest, AnObjectCastToAnotherClassIsDestroyedOnlyAsItsOwn)
{
    EXPECT_EQ(Run("n = FIX.Point:new(3, 4)  c = tolua.cast(n, 'Holder')  FIX.Holder['.collector'](c)"), "");
    EXPECT_EQ(Text("tolua.takeownership(c)"), "false");
    EXPECT_EQ(Run("c = nil"), "");
    Collect();
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 0);
    EXPECT_EQ(Text("tolua.cast(n, 'Point'):Length()"), "5");
    EXPECT_EQ(Run("n:delete()"), "");
    EXPECT_EQ(Counted::gDestroyed, 1);
}

// A box cast to a class its object is not reaches none of that class's
// functions: a Point cast to the larger Holder had its fields read and
// written past its end. A cast down the line of a handed-out object still
// reaches the derived class, and a cast back makes the box whole again.
TEST_F(BindingRuntimeTest, AnObjectCastToAClassItIsNotReachesNoneOfItsFunctions)
{
    Shape shape;
    SetGlobal("shape", &shape, "Shape");
    Circle circle;
    SetGlobal("circle", &circle, "Shape");
    EXPECT_EQ(Run("made = FIX.Point:new(3, 4)  copy = made + made  owned = FIX.Point:new(1, 0)"
                  "  tolua.takeownership(owned)"),
              "");
    for (const char* name : {"made", "copy", "owned", "shape"}) {
        SCOPED_TRACE(name);
        const std::string cast = std::string("tolua.cast(") + name + ", 'Holder')";
        const std::string found = name == std::string("shape") ? "Shape" : "Point";
        EXPECT_EQ(Text("tolua.type(" + cast + ")"), "Holder");
        for (const char* use : {".center.x = 9", ":Center()", ":Copy()"}) {
            const std::string error = Run(cast + use);
            EXPECT_NE(error.find("argument #1 is '" + found + "'; 'Holder' expected"), std::string::npos)
                << use << ": " << error;
        }
    }
    EXPECT_EQ(Text("tolua.cast(made, 'Point'):Length() + tolua.cast(copy, 'Point'):Length()"), "15");
    EXPECT_EQ(Text("tolua.cast(circle, 'Circle'):Radius()"), "2.5");
    EXPECT_EQ(Text("tolua.cast(shape, 'Shape'):Corners()"), "0");
    // Another library's userdata holds no object of any class.
    EXPECT_EQ(Text("tolua.cast(io.stdout, 'Holder')"), "nil");
    EXPECT_EQ(Run("made:delete()  made, copy, owned, shape, circle = nil"), "");
}

TEST_F(BindingRuntimeTest, MembersAreBoxedInsideTheirOwnerAndReleasedWithIt)
{
    auto* holder = new Holder;
    SetGlobal("h", holder, "Holder");
    EXPECT_EQ(Run("c = h.center  c.x = 9"), "");
    EXPECT_EQ(holder->center.x, 9);
    EXPECT_EQ(Text("rawequal(c, h:Center())"), "true");
    EXPECT_EQ(Run("local p = FIX.Point:new_local(3, 4)  h.center = p  p:delete()"), "");
    EXPECT_EQ(holder->center.y, 4);
    EXPECT_TRUE(tolua_releaserange(State(), holder, sizeof(Holder)));
    delete holder;
    EXPECT_NE(Run("return c.x"), "");
    EXPECT_NE(Run("return h:Center()"), "");
    EXPECT_FALSE(tolua_releaserange(State(), holder, sizeof(Holder)));
}

// Boxes come and go by the thousand: the boxes of collected objects make
// room for new ones, while every box still alive stays the one of its object
// until the object's memory is released.
TEST_F(BindingRuntimeTest, ManyBoxesComeAndGoAndEachObjectKeepsOne)
{
    std::vector<Point> points(3000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].x = static_cast<double>(i);
    const auto boxAll = [&](const char* table, size_t step) {
        lua_newtable(State());
        for (size_t i = 0; i < points.size(); i += step) {
            tolua_pushusertype(State(), &points[i], "Point");
            lua_rawseti(State(), -2, static_cast<int>(i) + 1);
        }
        lua_setglobal(State(), table);
    };
    boxAll("kept", 2);
    for (int round = 0; round < 3; ++round) {
        boxAll("passing", 1);
        EXPECT_EQ(Run("for i, p in pairs(passing) do if p.x ~= i - 1 or (kept[i] and not rawequal(kept[i], p)) then "
                      "error('point ' .. i) end end  passing = nil"),
                  "");
        Collect();
    }
    // Boxes without a collector leave their slots behind: the state does not
    // grow with every round.
    const int before = lua_gc(State(), LUA_GCCOUNT, 0);
    for (int round = 0; round < 100; ++round) {
        boxAll("passing", 1);
        Run("passing = nil");
        Collect();
    }
    EXPECT_LT(lua_gc(State(), LUA_GCCOUNT, 0) - before, 256);  // kilobytes
    EXPECT_TRUE(tolua_releaserange(State(), points.data() + 1000, 1000 * sizeof(Point)));
    EXPECT_EQ(Text("kept[999].x + kept[2001].x"), "2998");
    EXPECT_EQ(Run("return kept[1001].x"), "error in function 'get x'.\n     argument #1 is 'deleted object'; 'Point' expected.\n");
    tolua_pushusertype(State(), &points[1000], "Point");
    lua_setglobal(State(), "again");
    EXPECT_EQ(Text("again.x == 1000 and not rawequal(again, kept[1001])"), "true");
    Run("kept, again = nil");
    Collect();
}

// A value copy lives in its box: it dies with the box, takes its members'
// boxes with it, and a million of them leave the state's memory as it was.
TEST_F(BindingRuntimeTest, ValueCopiesDieWithTheirBoxes)
{
    Holder holder;
    SetGlobal("h", &holder, "Holder");
    EXPECT_EQ(Run("inner = h:Copy().center  inner.x = 5"), "");
    EXPECT_EQ(holder.center.x, 1);
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 2);  // the copy and its member
    EXPECT_EQ(Run("return inner.x"), "error in function 'get x'.\n     argument #1 is 'deleted object'; 'Point' expected.\n");
    EXPECT_EQ(Run("copy = h:Copy()  same = rawequal(tolua.cast(copy, 'Holder'), copy)  tolua.release(copy)"), "");
    EXPECT_EQ(Text("same"), "true");
    EXPECT_EQ(Counted::gDestroyed, 4);  // released: nothing else would ever destroy it
    EXPECT_EQ(Text("tolua.releaseownership(h:Copy())"), "false");  // native code cannot take a copy over
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 6);
    EXPECT_EQ(Run("q = FIX.Point:new_local(1, 2);  (q + q):delete()  copy = q + q  copy:delete()"), "");
    EXPECT_NE(Run("copy:delete()"), "");
    Collect();
    EXPECT_EQ(Counted::gDestroyed, 8);
    const struct {
        const char* loop;
    } loops[] = {{"for i = 1, 1000000 do local s = p + p end"}, {"for i = 1, 1000000 do local c = h:Copy() end"}};
    Run("p = FIX.Point:new_local(1, 2)");
    for (const auto& c : loops) {
        Collect();
        const int before = lua_gc(State(), LUA_GCCOUNT, 0);
        EXPECT_EQ(Run(c.loop), "") << c.loop;
        Collect();
        Collect();
        EXPECT_LT(lua_gc(State(), LUA_GCCOUNT, 0) - before, 5 * 1024) << c.loop;  // kilobytes
    }
    EXPECT_EQ(Run("p:delete()  q:delete()"), "");
}

// A state that the runtime did not make keeps the runtime's data in its
// registry and works the same.
TEST(BindingRuntimeStateTest, StatesMadeElsewhereWorkTheSame)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    tolua_open(state);
    lua_pushcfunction(state, luaopen_pkg_fixture);
    lua_call(state, 0, 0);
    Point point(3, 4);
    tolua_pushusertype(state, &point, "Point");
    lua_setglobal(state, "p");
    ASSERT_EQ(luaL_dostring(state, "length = p:Length()  bad = pcall(FIX.Point.Length, {})  s = (p + p).x"), LUA_OK);
    for (const auto& [name, value] : {std::pair{"length", 5.0}, {"bad", 0.0}, {"s", 6.0}}) {
        lua_getglobal(state, name);
        EXPECT_EQ(lua_isboolean(state, -1) ? lua_toboolean(state, -1) : lua_tonumber(state, -1), value) << name;
        lua_pop(state, 1);
    }
    lua_close(state);
}

// A text argument is a text or a number; left out it takes its default and
// nil is no text. Anything else is an argument error, as a wrong object is.
TEST_F(BindingRuntimeTest, TextArgumentsAreTextsNumbersOrLeftOut)
{
    const struct {
        const char* call;
        const char* length;
    } texts[] = {{"FIX.Measure()", "4"}, {"FIX.Measure(nil)", "-1"}, {"FIX.Measure('abc')", "3"}, {"FIX.Measure(12.5)", "4"}};
    for (const auto& c : texts)
        EXPECT_EQ(Text(c.call), c.length) << c.call;
    Point point;
    SetGlobal("p", &point, "Point");
    const struct {
        const char* call;
        const char* found;
    } others[] = {{"FIX.Measure({})", "table"}, {"FIX.Measure(true)", "boolean"}, {"FIX.Measure(p)", "Point"},
                  {"FIX.Measure(print)", "function"}};
    for (const auto& c : others)
        EXPECT_EQ(Run(c.call), "error in function 'Measure'.\n     argument #1 is '" + std::string(c.found) +
                                   "'; 'string' expected.\n")
            << c.call;
}

TEST_F(BindingRuntimeTest, FunctionsConstantsAndOutParameters)
{
    EXPECT_EQ(Run("part, whole = FIX.Split(3.25)"), "");
    EXPECT_EQ(Text("part == 0.25 and whole == 3"), "true");
    EXPECT_EQ(Text("FIX.LIMIT"), "7");
    EXPECT_EQ(Run("a, b, c, d = FIX.Point:new(1, 2), FIX.Point:new(1, 2), FIX.Point:new(3, 4), FIX.Point:new(3)"), "");
    EXPECT_EQ(Text("a == b"), "true");
    EXPECT_EQ(Text("c:Length()"), "5");
    EXPECT_EQ(Text("d:Twice()"), "6");
    EXPECT_EQ(Run("a:delete()  b:delete()  c:delete()  d:delete()"), "");
}
