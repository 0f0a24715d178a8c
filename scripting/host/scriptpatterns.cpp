#include "scriptpatterns.h"

#include "scriptbudget.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

constexpr char kEscape = '%';
constexpr int kMaxCaptures = 32;  // as many as the library keeps
constexpr int kMaxDepth = 200;  // nested matching calls, as the library allows
constexpr ptrdiff_t kUnfinished = -1;
constexpr ptrdiff_t kPosition = -2;
constexpr long long kStepsPerCharge = 1024;
constexpr const char* kRegistryKey = "ScriptPatterns";
constexpr const char* kNames[] = {"find", "match", "gmatch", "gsub"};

// The state of one match of a pattern against a subject. Both are Lua strings,
// so a read one past their end finds the terminating zero, as the library's
// matcher relies on.
struct Match {
    lua_State* state;
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;
    int level = 0;
    int depth = kMaxDepth;
    long long steps = 0;
    struct {
        const char* start;
        ptrdiff_t length;
    } captures[kMaxCaptures];

    // Every step counts; the budget hears of them in batches.
    void Step(long long count = 1)
    {
        steps += count;
        if (steps >= kStepsPerCharge) {
            ScriptBudget::ChargeSteps(state, steps);
            steps = 0;
        }
    }
    void Restart()
    {
        level = 0;
        depth = kMaxDepth;
    }
};

unsigned char Byte(const char* at)
{
    return static_cast<unsigned char>(*at);
}

int CheckCapture(Match& m, int digit)
{
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.captures[index].length == kUnfinished)
        return luaL_error(m.state, "invalid capture index %%%d", index + 1);
    return index;
}

int CaptureToClose(Match& m)
{
    for (int level = m.level - 1; level >= 0; --level)
        if (m.captures[level].length == kUnfinished)
            return level;
    return luaL_error(m.state, "invalid pattern capture");
}

const char* ClassEnd(Match& m, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (p == m.patternEnd)
            luaL_error(m.state, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        do {
            if (p == m.patternEnd)
                luaL_error(m.state, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < m.patternEnd)
                ++p;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool MatchesClass(int c, int letter)
{
    int result;
    switch (std::tolower(letter)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'g': result = std::isgraph(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return letter == c;
    }
    return std::islower(letter) ? result != 0 : result == 0;
}

// `p` is the set's '[', `last` its ']'.
bool MatchesSet(int c, const char* p, const char* last)
{
    bool inside = true;
    if (*(p + 1) == '^') {
        inside = false;
        ++p;
    }
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (MatchesClass(c, Byte(p)))
                return inside;
        } else if (*(p + 1) == '-' && p + 2 < last) {
            p += 2;
            if (Byte(p - 2) <= c && c <= Byte(p))
                return inside;
        } else if (Byte(p) == c) {
            return inside;
        }
    }
    return !inside;
}

bool MatchesOne(const Match& m, const char* s, const char* p, const char* ep)
{
    if (s >= m.subjectEnd)
        return false;
    const int c = Byte(s);
    switch (*p) {
    case '.': return true;
    case kEscape: return MatchesClass(c, Byte(p + 1));
    case '[': return MatchesSet(c, p, ep - 1);
    default: return Byte(p) == c;
    }
}

const char* MatchBalance(Match& m, const char* s, const char* p)
{
    if (p >= m.patternEnd - 1)
        luaL_error(m.state, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p)
        return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int count = 1;
    while (++s < m.subjectEnd) {
        m.Step();
        if (*s == close) {
            if (--count == 0)
                return s + 1;
        } else if (*s == open) {
            ++count;
        }
    }
    return nullptr;
}

const char* MatchCapture(Match& m, const char* s, int digit)
{
    const int index = CheckCapture(m, digit);
    const size_t length = size_t(m.captures[index].length);
    m.Step(static_cast<long long>(length));
    if (size_t(m.subjectEnd - s) >= length && std::memcmp(m.captures[index].start, s, length) == 0)
        return s + length;
    return nullptr;
}

const char* MatchHere(Match& m, const char* s, const char* p);

const char* MaxExpand(Match& m, const char* s, const char* p, const char* ep)
{
    ptrdiff_t count = 0;
    while (MatchesOne(m, s + count, p, ep)) {
        ++count;
        m.Step();
    }
    for (; count >= 0; --count)
        if (const char* end = MatchHere(m, s + count, ep + 1))
            return end;
    return nullptr;
}

const char* MinExpand(Match& m, const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* end = MatchHere(m, s, ep + 1))
            return end;
        if (!MatchesOne(m, s, p, ep))
            return nullptr;
        ++s;
    }
}

const char* StartCapture(Match& m, const char* s, const char* p, ptrdiff_t kind)
{
    if (m.level >= kMaxCaptures)
        luaL_error(m.state, "too many captures");
    m.captures[m.level].start = s;
    m.captures[m.level].length = kind;
    ++m.level;
    const char* end = MatchHere(m, s, p);
    if (!end)
        --m.level;
    return end;
}

const char* EndCapture(Match& m, const char* s, const char* p)
{
    const int level = CaptureToClose(m);
    m.captures[level].length = s - m.captures[level].start;
    const char* end = MatchHere(m, s, p);
    if (!end)
        m.captures[level].length = kUnfinished;
    return end;
}

// The end of the match of the pattern from `p` at `s`, or null.
const char* MatchHere(Match& m, const char* s, const char* p)
{
    if (m.depth-- == 0)
        luaL_error(m.state, "pattern too complex");
    for (;;) {
        m.Step();
        if (p == m.patternEnd)
            break;
        if (*p == '(') {
            s = *(p + 1) == ')' ? StartCapture(m, s, p + 2, kPosition) : StartCapture(m, s, p + 1, kUnfinished);
            break;
        }
        if (*p == ')') {
            s = EndCapture(m, s, p + 1);
            break;
        }
        if (*p == '$' && p + 1 == m.patternEnd) {
            s = s == m.subjectEnd ? s : nullptr;
            break;
        }
        if (*p == kEscape && *(p + 1) == 'b') {
            s = MatchBalance(m, s, p + 2);
            if (!s)
                break;
            p += 4;
            continue;
        }
        if (*p == kEscape && *(p + 1) == 'f') {
            p += 2;
            if (*p != '[')
                luaL_error(m.state, "missing '[' after '%%f' in pattern");
            const char* ep = ClassEnd(m, p);
            const int previous = s == m.subject ? 0 : Byte(s - 1);
            if (!MatchesSet(previous, p, ep - 1) && MatchesSet(Byte(s), p, ep - 1)) {
                p = ep;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*p == kEscape && std::isdigit(Byte(p + 1))) {
            s = MatchCapture(m, s, Byte(p + 1));
            if (!s)
                break;
            p += 2;
            continue;
        }
        const char* ep = ClassEnd(m, p);
        if (!MatchesOne(m, s, p, ep)) {
            if (*ep == '*' || *ep == '?' || *ep == '-') {
                p = ep + 1;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*ep == '?') {
            if (const char* end = MatchHere(m, s + 1, ep + 1)) {
                s = end;
                break;
            }
            p = ep + 1;
            continue;
        }
        if (*ep == '+' || *ep == '*') {
            s = MaxExpand(m, *ep == '+' ? s + 1 : s, p, ep);
            break;
        }
        if (*ep == '-') {
            s = MinExpand(m, s, p, ep);
            break;
        }
        ++s;
        p = ep;
    }
    ++m.depth;
    return s;
}

void PushCapture(Match& m, int index, const char* s, const char* e)
{
    if (index >= m.level) {
        if (index != 0)
            luaL_error(m.state, "invalid capture index");
        lua_pushlstring(m.state, s, size_t(e - s));
        return;
    }
    const ptrdiff_t length = m.captures[index].length;
    if (length == kUnfinished)
        luaL_error(m.state, "unfinished capture");
    if (length == kPosition)
        lua_pushinteger(m.state, lua_Integer(m.captures[index].start - m.subject + 1));
    else
        lua_pushlstring(m.state, m.captures[index].start, size_t(length));
}

// The captures, or the whole match from `s` to `e` when there are none (and `s` is given).
int PushCaptures(Match& m, const char* s, const char* e)
{
    const int count = m.level == 0 && s ? 1 : m.level;
    luaL_checkstack(m.state, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(m, i, s, e);
    return count;
}

Match Begin(lua_State* state, const char* subject, size_t subjectLength, const char* pattern, size_t patternLength)
{
    Match m;
    m.state = state;
    m.subject = subject;
    m.subjectEnd = subject + subjectLength;
    m.patternEnd = pattern + patternLength;
    return m;
}

bool HasSpecials(const char* pattern, size_t length)
{
    size_t at = 0;
    do {
        if (std::strpbrk(pattern + at, "^$*+?.([%-"))
            return true;
        at += std::strlen(pattern + at) + 1;  // a zero byte inside the pattern
    } while (at <= length);
    return false;
}

// Plain search, its comparisons counted.
const char* FindPlain(Match& m, const char* s, size_t length, const char* text, size_t textLength)
{
    if (textLength == 0)
        return s;
    if (textLength > length)
        return nullptr;
    const char* const last = s + (length - textLength);
    while (s <= last) {
        const void* first = std::memchr(s, *text, size_t(last - s) + 1);
        if (!first)
            return nullptr;
        const char* at = static_cast<const char*>(first);
        m.Step(static_cast<long long>(at - s) / 64 + static_cast<long long>(textLength));
        if (std::memcmp(at + 1, text + 1, textLength - 1) == 0)
            return at;
        s = at + 1;
    }
    return nullptr;
}

size_t RelativeStart(lua_Integer position, size_t length)
{
    if (position >= 0)
        return size_t(position);
    if (size_t(0) - size_t(position) > length)
        return 0;
    return length - size_t(-position) + 1;
}

int FindOrMatch(lua_State* state, bool find)
{
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    size_t start = RelativeStart(luaL_optinteger(state, 3, 1), subjectLength);
    if (start < 1) {
        start = 1;
    } else if (start > subjectLength + 1) {
        lua_pushnil(state);
        return 1;
    }
    if (find && (lua_toboolean(state, 4) || !HasSpecials(pattern, patternLength))) {
        Match m = Begin(state, subject, subjectLength, pattern, patternLength);
        if (const char* at = FindPlain(m, subject + start - 1, subjectLength - start + 1, pattern, patternLength)) {
            lua_pushinteger(state, lua_Integer(at - subject + 1));
            lua_pushinteger(state, lua_Integer(at - subject + patternLength));
            return 2;
        }
        lua_pushnil(state);
        return 1;
    }
    const bool anchored = *pattern == '^';
    if (anchored) {
        ++pattern;
        --patternLength;
    }
    Match m = Begin(state, subject, subjectLength, pattern, patternLength);
    const char* s = subject + start - 1;
    do {
        m.Restart();
        if (const char* end = MatchHere(m, s, pattern)) {
            if (!find)
                return PushCaptures(m, s, end);
            lua_pushinteger(state, lua_Integer(s - subject + 1));
            lua_pushinteger(state, lua_Integer(end - subject));
            return PushCaptures(m, nullptr, nullptr) + 2;
        }
    } while (s++ < m.subjectEnd && !anchored);
    lua_pushnil(state);
    return 1;
}

int CountedFind(lua_State* state)
{
    return FindOrMatch(state, true);
}

int CountedMatch(lua_State* state)
{
    return FindOrMatch(state, false);
}

// The iterator: the subject, the pattern and where the next search begins are its upvalues.
int NextMatch(lua_State* state)
{
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = lua_tolstring(state, lua_upvalueindex(1), &subjectLength);
    const char* pattern = lua_tolstring(state, lua_upvalueindex(2), &patternLength);
    Match m = Begin(state, subject, subjectLength, pattern, patternLength);
    for (const char* s = subject + size_t(lua_tointeger(state, lua_upvalueindex(3))); s <= m.subjectEnd; ++s) {
        m.Restart();
        if (const char* end = MatchHere(m, s, pattern)) {
            lua_Integer next = end - subject;
            if (end == s)
                ++next;  // an empty match moves on by one
            lua_pushinteger(state, next);
            lua_replace(state, lua_upvalueindex(3));
            return PushCaptures(m, s, end);
        }
    }
    return 0;
}

int CountedGmatch(lua_State* state)
{
    luaL_checkstring(state, 1);
    luaL_checkstring(state, 2);
    lua_settop(state, 2);
    lua_pushinteger(state, 0);
    lua_pushcclosure(state, NextMatch, 3);
    return 1;
}

void AddReplacementText(Match& m, luaL_Buffer& buffer, const char* s, const char* e)
{
    size_t length = 0;
    const char* text = lua_tolstring(m.state, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        m.Step();
        if (text[i] != kEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i;
        if (!std::isdigit(Byte(text + i))) {
            if (text[i] != kEscape)
                luaL_error(m.state, "invalid use of '%c' in replacement string", kEscape);
            luaL_addchar(&buffer, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(&buffer, s, size_t(e - s));
        } else {
            PushCapture(m, text[i] - '1', s, e);
            luaL_addvalue(&buffer);
        }
    }
}

void AddReplacement(Match& m, luaL_Buffer& buffer, const char* s, const char* e, int kind)
{
    lua_State* state = m.state;
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(state, 3);
        const int count = PushCaptures(m, s, e);
        lua_call(state, count, 1);
    } else if (kind == LUA_TTABLE) {
        PushCapture(m, 0, s, e);
        lua_gettable(state, 3);
    } else {
        AddReplacementText(m, buffer, s, e);
        return;
    }
    if (!lua_toboolean(state, -1)) {
        lua_pop(state, 1);
        lua_pushlstring(state, s, size_t(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(&buffer);
}

int CountedGsub(lua_State* state)
{
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    const int kind = lua_type(state, 3);
    const size_t most = size_t(luaL_optinteger(state, 4, lua_Integer(subjectLength + 1)));
    luaL_argcheck(state, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    const bool anchored = *pattern == '^';
    if (anchored) {
        ++pattern;
        --patternLength;
    }
    Match m = Begin(state, subject, subjectLength, pattern, patternLength);
    const char* s = subject;
    size_t count = 0;
    while (count < most) {
        m.Restart();
        const char* end = MatchHere(m, s, pattern);
        if (end) {
            ++count;
            AddReplacement(m, buffer, s, end, kind);
        }
        if (end && end > s)
            s = end;
        else if (s < m.subjectEnd)
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored)
            break;
    }
    luaL_addlstring(&buffer, s, size_t(m.subjectEnd - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(state, lua_Integer(count));
    return 2;
}

constexpr lua_CFunction kCounted[] = {CountedFind, CountedMatch, CountedGmatch, CountedGsub};

// The registry table: "own" and "counted", each a table of the four functions.
bool PushFunctions(lua_State* state, const char* which)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kRegistryKey);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_getfield(state, -1, which);
    lua_remove(state, -2);
    return true;
}

void CopyFunctions(lua_State* state, const char* which, int table)
{
    table = lua_absindex(state, table);
    if (!PushFunctions(state, which))
        return;
    for (const char* name : kNames) {
        lua_getfield(state, -1, name);
        lua_setfield(state, table, name);
    }
    lua_pop(state, 1);
}

}  // namespace

void ScriptPatterns::Install(lua_State* state)
{
    lua_getglobal(state, "string");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_newtable(state);  // the registry entry
    lua_newtable(state);  // the state's own
    lua_newtable(state);  // the counted ones
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        lua_getfield(state, -4, kNames[i]);
        lua_setfield(state, -3, kNames[i]);
        lua_pushcfunction(state, kCounted[i]);
        lua_setfield(state, -2, kNames[i]);
    }
    lua_setfield(state, -3, "counted");
    lua_setfield(state, -2, "own");
    lua_setfield(state, LUA_REGISTRYINDEX, kRegistryKey);
    lua_pop(state, 1);
}

void ScriptPatterns::SetCounted(lua_State* state, int table)
{
    CopyFunctions(state, "counted", table);
}

void ScriptPatterns::UseCounted(lua_State* state, bool counted)
{
    lua_getglobal(state, "string");
    if (lua_istable(state, -1))
        CopyFunctions(state, counted ? "counted" : "own", -1);
    lua_pop(state, 1);
}
