/*
 * Checks the counted pattern functions against the string library of the Lua they run in. One test
 * loads a Lua script into a fresh state, hands it a table filled with the counted functions and
 * lets the script make every comparison; C++ just reads back a single string. The other test
 * watches which function string.find refers to while UseCounted is switched on and off. Both open
 * the standard libraries before Install, and each has its own state, so nothing carries over
 * between them.
 */
#include "scriptpatterns.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace {

// Lua 5.2's own string library is the reference: the counted functions give
// the same results, captures and messages for every pattern, subject and
// replacement, the random ones made with a fixed seed.
const char* const kComparison = R"lua(
local own, counted = string, ...
local function show(ok, ...)
  local parts = {tostring(ok)}
  for i = 1, select('#', ...) do
    local value = select(i, ...)
    parts[#parts + 1] = type(value) .. ':' .. tostring(value)
  end
  return table.concat(parts, '|')
end
local function each(lib, s, p)
  local found = {}
  local ok, message = pcall(function()
    for a, b, c in lib.gmatch(s, p) do
      found[#found + 1] = tostring(a) .. ',' .. tostring(b) .. ',' .. tostring(c)
      if #found > 40 then break end
    end
  end)
  return tostring(ok) .. tostring(message) .. table.concat(found, ';')
end
local replacements = {'<%0>', '%1-%1', '%%', '%x', 7, {a = 'A', ab = false}, function(x) return x and #x end,
                      function() return {} end}
local function compare(s, p, init)
  local calls = {
    {'find', function(lib) return show(pcall(lib.find, s, p, init)) end},
    {'find plain', function(lib) return show(pcall(lib.find, s, p, init, true)) end},
    {'match', function(lib) return show(pcall(lib.match, s, p, init)) end},
    {'gmatch', function(lib) return each(lib, s, p) end},
  }
  for i, r in ipairs(replacements) do
    calls[#calls + 1] = {'gsub ' .. i, function(lib) return show(pcall(lib.gsub, s, p, r, init)) end}
  end
  for _, call in ipairs(calls) do
    local expected, got = call[2](own), call[2](counted)
    if expected ~= got then
      return call[1] .. ' of ' .. string.format('%q', s) .. ' with ' .. string.format('%q', p) .. ' from ' ..
             tostring(init) .. ': ' .. expected .. ' but ' .. got
    end
  end
end
local fixed = {
  {'hello world', '(%w+) (%w+)'}, {'  trim me  ', '^%s*(.-)%s*$'}, {'x = 1, y = 22', '(%a)%s*=%s*(%d+)'},
  {'f(a(b)c)d', '%b()'}, {'THE (quick) fox', '%f[%a]%a+'}, {'abcabc', '(a)(b)(c)%1%2%3'}, {'aaa', 'a-b'},
  {'aaa', '()a()'}, {'a.b', '.'}, {'a.b', '%.'}, {'key=val', '[^=]+'}, {'x', '%'}, {'x', '[a'}, {'x', '%f'},
  {'x', '%b'}, {'x', '(()'}, {'x', ')'}, {'x', '%1'}, {'x', '%0'}, {'a\0b', 'a%z'}, {'a\0b', '\0'},
  {'abc', ''}, {'abc', '$'}, {'abc', '^$'}, {'a$b', 'a$b'}, {'[x]', '[]x]'}, {'a-b', '[a%-]+'},
  {string.rep('(', 300), string.rep('%(', 250)}, {'x', string.rep('(', 33) .. 'x' .. string.rep(')', 33)},
}
for _, case in ipairs(fixed) do
  for _, init in ipairs({1, 2, -2, 0, 40}) do
    local fault = compare(case[1], case[2], init)
    if fault then return fault end
  end
end
local tokens = {'a', 'b', '.', '%a', '%d', '%s', '[ab]', '[^a]', '[a-c]', '(', ')', '()', '*', '+', '-', '?', '^', '$',
                '%b()', '%f[%w]', '%1', '%2', '%', '[', ']'}
local subjects = {'', 'a', 'ab', 'aab', 'bba', '(a)b', 'a1 b2', 'abcabc', '  x  ', 'a(b(c)d)e', 'ccc'}
math.randomseed(20261231)
for _ = 1, 3000 do
  local parts = {}
  for _ = 1, math.random(1, 6) do parts[#parts + 1] = tokens[math.random(#tokens)] end
  local fault = compare(subjects[math.random(#subjects)], table.concat(parts), math.random(-3, 4))
  if fault then return fault end
end
return 'same'
)lua";

// Lets unique_ptr close the state, also when a failed ASSERT leaves the test early.
struct StateCloser {
    void operator()(lua_State* state) const { lua_close(state); }
};

}  // namespace

TEST(ScriptPatterns, MatchAsLuasOwnStringLibraryDoes)
{
    std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
    luaL_openlibs(state.get());
    ScriptPatterns::Install(state.get());
    // On success the compiled chunk stays on the stack for the call below; on failure its place is
    // taken by the error message, which the assertion prints.
    ASSERT_EQ(luaL_loadstring(state.get(), kComparison), LUA_OK) << lua_tostring(state.get(), -1);
    // The table lies above the chunk, where lua_pcall expects the one argument. The script
    // receives it as `counted` and takes the global `string` as `own`, so SetCounted must leave
    // the stack as it found it.
    lua_newtable(state.get());
    ScriptPatterns::SetCounted(state.get(), -1);
    ASSERT_EQ(lua_pcall(state.get(), 1, 1, 0), LUA_OK) << lua_tostring(state.get(), -1);
    // The script stops at the first difference and returns its description, so a failure here
    // shows the call, subject, pattern and both results. An error raised by the script itself is
    // caught by the assertion above.
    EXPECT_STREQ(lua_tostring(state.get(), -1), "same");
}

// Outside an untrusted run the shared library keeps the state's own functions.
TEST(ScriptPatterns, TheSharedLibraryHasTheCountedFunctionsOnlyWhenAsked)
{
    std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
    luaL_openlibs(state.get());
    lua_getglobal(state.get(), "string");
    lua_getfield(state.get(), -1, "find");
    // The address identifies the function and is just compared, not called. It is taken before
    // Install so that a replacement made there would show.
    const void* own = lua_topointer(state.get(), -1);
    lua_pop(state.get(), 2);
    ScriptPatterns::Install(state.get());
    // Looks the field up anew at each call, because UseCounted changes what the table holds. The
    // pop removes both the function and the table, leaving the stack level.
    const auto find = [&] {
        lua_getglobal(state.get(), "string");
        lua_getfield(state.get(), -1, "find");
        const void* function = lua_topointer(state.get(), -1);
        lua_pop(state.get(), 2);
        return function;
    };
    EXPECT_EQ(find(), own);
    ScriptPatterns::UseCounted(state.get(), true);
    EXPECT_NE(find(), own);
    // Switching off must bring back the very same function, not one that merely behaves alike.
    ScriptPatterns::UseCounted(state.get(), false);
    EXPECT_EQ(find(), own);
}
