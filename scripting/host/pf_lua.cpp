#include "pf_lua.h"

#include "bindingmemory.h"
#include "bindingruntime.h"
#include "pf_regularfile.h"
#include "pf_string.h"
#include "scriptlock.h"
#include "scripttimelimit.h"
#include "zavoconsole.h"

#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

std::recursive_mutex PF_Lua::gLuaLock;
bool PF_Lua::gSendOutputToStdout = false;
PF_Handler* PF_Lua::gMainWnd = nullptr;
PF_Handler* PF_Lua::gMainLayer = nullptr;
std::vector<PF_Lua*> PF_Lua::gStateList;

namespace {

constexpr int kCannotOpen = -6;
constexpr int kFailed = -5;
constexpr int kCannotPrepare = -3;
constexpr int kNoGlobal = -4;

// The text form of a string or number value, numbers in the C locale as Lua
// writes them ("%.14g"), whatever the process's locale.
std::string TextOf(lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TNUMBER) {
        char text[64];
        const auto end = std::to_chars(text, text + sizeof(text), lua_tonumber(state, index),
                                       std::chars_format::general, 14);
        return std::string(text, end.ptr);
    }
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return std::string(text, length);
}

bool IsText(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Looks up key 2 in object 1 with the ordinary indexing rules, which may run
// script code: called in protected mode.
int LookUp(lua_State* state)
{
    lua_gettable(state, 1);
    return 1;
}

// The message handler of prepared calls: "_ALERT" is looked up only when a
// call fails, so calls that succeed read no global for it.
int AlertOnError(lua_State* state)
{
    lua_getglobal(state, "_ALERT");
    if (lua_isfunction(state, -1)) {
        lua_pushvalue(state, 1);
        lua_call(state, 1, 0);
    } else {
        lua_pop(state, 1);
    }
    lua_settop(state, 1);
    return 1;
}

// os.setlocale, except that numbers stay in the C locale: Lua reads "1.5" only
// there, and every script of the process shares the process's locale. The
// answer is the locale then in force for the category asked about.
int SetLocaleKeepingCNumbers(lua_State* state)
{
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char* const kCategoryNames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    const char* locale = luaL_optstring(state, 1, nullptr);
    const int category = kCategories[luaL_checkoption(state, 2, "all", kCategoryNames)];
    const char* result = std::setlocale(category, locale);
    if (locale && result) {
        std::setlocale(LC_NUMERIC, "C");
        result = std::setlocale(category, nullptr);
    }
    lua_pushstring(state, result);
    return 1;
}

void KeepNumbersInTheCLocale(lua_State* state)
{
    lua_getglobal(state, "os");
    lua_pushcfunction(state, SetLocaleKeepingCNumbers);
    lua_setfield(state, -2, "setlocale");
    lua_pop(state, 1);
}

// coroutine.resume (upvalue 1), with the coroutine taking the hook of the
// thread that resumes it: a watch or a bound set on that call then covers a
// coroutine made before it, outside any.
int ResumeUnderCallersHook(lua_State* state)
{
    lua_State* coroutine = lua_tothread(state, 1);
    luaL_argcheck(state, coroutine, 1, "coroutine expected");
    lua_sethook(coroutine, lua_gethook(state), lua_gethookmask(state), lua_gethookcount(state));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// coroutine.wrap on that resume; an error goes on as wrap passes it.
const char* const kWrapChunk = R"lua(
local create, resume, pack, unpack, type, error = ...
return function(body)
    if type(body) ~= "function" then
        error("bad argument #1 to 'coroutine.wrap' (function expected, got " .. type(body) .. ")", 0)
    end
    local coroutine = create(body)
    return function(...)
        local results = pack(resume(coroutine, ...))
        if not results[1] then
            error(results[2], type(results[2]) == "string" and 2 or 0)
        end
        return unpack(results, 2, results.n)
    end
end
)lua";

void ResumeCoroutinesUnderTheCallersHook(lua_State* state)
{
    lua_getglobal(state, "coroutine");
    lua_getfield(state, -1, "resume");
    lua_pushcclosure(state, ResumeUnderCallersHook, 1);
    lua_pushvalue(state, -1);
    lua_setfield(state, -3, "resume");
    if (luaL_loadbuffer(state, kWrapChunk, std::strlen(kWrapChunk), "=coroutine.wrap") != LUA_OK) {
        lua_pop(state, 3);
        return;
    }
    lua_getfield(state, -3, "create");
    lua_pushvalue(state, -3);
    lua_getglobal(state, "table");
    lua_getfield(state, -1, "pack");
    lua_getfield(state, -2, "unpack");
    lua_remove(state, -3);
    lua_getglobal(state, "type");
    lua_getglobal(state, "error");
    lua_call(state, 6, 1);
    lua_setfield(state, -3, "wrap");
    lua_pop(state, 2);
}

// The compiler reads a script a block at a time, so a broken file stops at
// its first error however long it is. A script longer than any written by
// hand is a damaged file (a sparse one may claim terabytes): it is not read.
constexpr size_t kLongestScript = size_t{256} << 20;

struct FileChunk {
    FILE* file;
    bool lineSkipped = false;  // a first line was left out: its line feed comes first
    bool tooLong = false;
    size_t handed = 0;
    char block[4096] = {};
};

const char* ReadFileChunk(lua_State*, void* data, size_t* size)
{
    auto* chunk = static_cast<FileChunk*>(data);
    *size = 0;
    if (chunk->lineSkipped) {
        chunk->lineSkipped = false;
        *size = 1;
        return "\n";
    }
    if (chunk->tooLong || std::feof(chunk->file) || std::ferror(chunk->file))
        return nullptr;
    *size = std::fread(chunk->block, 1, sizeof(chunk->block), chunk->file);
    chunk->handed += *size;
    if (chunk->handed > kLongestScript) {
        chunk->tooLong = true;
        *size = 0;
    }
    return *size ? chunk->block : nullptr;
}

// The first character after the byte-order mark that editors may put at
// the start of a UTF-8 file; the file's first character when it has none.
int FirstCharacterAfterByteOrderMark(FILE* file)
{
    const int c = std::fgetc(file);
    if (c != 0xEF)
        return c;
    if (std::fgetc(file) == 0xBB && std::fgetc(file) == 0xBF)
        return std::fgetc(file);
    // Not a mark: the compiler reads the file from its start. (It is a regular file.)
    std::clearerr(file);
    return std::fseek(file, 0, SEEK_SET) == 0 ? std::fgetc(file) : EOF;
}

// A first line such as "#!/usr/bin/lua" is no Lua: it is left out, its line
// feed kept so that messages give the file's own line numbers. A precompiled
// chunk behind it has no line numbers to keep.
void SkipFirstLineComment(FileChunk& chunk)
{
    int c = FirstCharacterAfterByteOrderMark(chunk.file);
    if (c == '#') {
        do
            c = std::fgetc(chunk.file);
        while (c != EOF && c != '\n');
        chunk.lineSkipped = c != EOF;
        c = std::fgetc(chunk.file);
        if (c == LUA_SIGNATURE[0])
            chunk.lineSkipped = false;
    }
    if (c != EOF)
        std::ungetc(c, chunk.file);
}

// A load error on top that does not name the file (a refused precompiled
// chunk, say) gets its path: the console tells which file failed. Syntax
// errors name it already, a long path shortened to its end.
void NameTheFileIn(lua_State* state, const char* path)
{
    const char* message = lua_tostring(state, -1);
    const char* slash = std::strrchr(path, '/');
    if (!message || std::strstr(message, slash ? slash + 1 : path))
        return;
    lua_pushfstring(state, "%s: %s", path, message);
    lua_remove(state, -2);
}

bool IsFolder(const char* path)
{
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// os.exit would end the program there and then, without asking about unsaved
// documents: scripts get an error instead.
void KeepTheProgramRunning(lua_State* state)
{
    lua_getglobal(state, "os");
    lua_pushcfunction(state, [](lua_State* caller) {
        return luaL_error(caller, "scripts cannot end the program (os.exit)");
    });
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
}

// Whether the hook of the thread debug.sethook was called for (its first
// argument, or the caller) is the program's: a watch, a time limit or a count,
// not a hook a script set through the debug library.
bool UnderTheProgramsHook(lua_State* state)
{
    const bool ofThread = lua_type(state, 1) == LUA_TTHREAD;
    lua_pushvalue(state, lua_upvalueindex(2));  // debug.gethook
    if (ofThread)
        lua_pushvalue(state, 1);
    lua_call(state, ofThread ? 1 : 0, 1);
    const char* hook = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
    const bool programs = hook && std::strcmp(hook, "external hook") == 0;
    lua_pop(state, 1);
    return programs;
}

// A thread has one hook: a script's own would take the place of the program's
// bound on the call, and the call could then run on for ever. While the
// program's hook is set, debug.sethook leaves it and says so.
int SetHookUnlessBound(lua_State* state)
{
    if (UnderTheProgramsHook(state)) {
        luaL_where(state, 1);
        ZavoConsole::PrintError((std::string(lua_tostring(state, -1)) +
                                 "debug.sethook: the program's bound on the script's call stays").c_str());
        return 0;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 0);
    return 0;
}

void KeepTheProgramsHooks(lua_State* state)
{
    lua_getglobal(state, "debug");
    lua_getfield(state, -1, "sethook");
    lua_getfield(state, -2, "gethook");
    lua_pushcclosure(state, SetHookUnlessBound, 2);
    lua_setfield(state, -2, "sethook");
    lua_pop(state, 1);
}

}  // namespace

PF_Lua::PF_Lua() : fState(tolua_newstate())
{
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    gStateList.push_back(this);
    luaL_openlibs(fState);
    KeepNumbersInTheCLocale(fState);
    KeepTheProgramRunning(fState);
    KeepTheProgramsHooks(fState);
    ResumeCoroutinesUnderTheCallersHook(fState);
    tolua_open(fState);
    lua_register(fState, "_ALERT", PFi_LuaError);
    lua_register(fState, "print", PFi_LuaPrint);
}

PF_Lua::~PF_Lua()
{
    ScriptLock lock;
    tolua_close(fState);
    gStateList.erase(std::find(gStateList.begin(), gStateList.end(), this));
}

PF_Lua* PF_Lua::HostOf(lua_State* state)
{
    std::lock_guard<std::recursive_mutex> lock(gLuaLock);
    for (PF_Lua* host : gStateList)
        if (host->fState == state)
            return host;
    return nullptr;
}

void PF_Lua::PrintError(const char* text)
{
    ZavoConsole::PrintError(text);
}

int PF_Lua::PFi_LuaError(lua_State* state)
{
    const int top = lua_gettop(state);
    for (int i = 1; i <= top; ++i) {
        if (!IsText(state, i))
            continue;
        const std::string text = TextOf(state, i);
        if (gSendOutputToStdout) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
        } else {
            ZavoConsole::PrintError(text.c_str());
        }
    }
    return 0;
}

int PF_Lua::PFi_LuaPrint(lua_State* state)
{
    std::string line;
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        if (!IsText(state, i))
            continue;
        if (i >= 2)
            line += '\t';
        line += TextOf(state, i);
    }
    if (gSendOutputToStdout) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    } else {
        ZavoConsole::Print(line.c_str());
    }
    return 0;
}

bool PF_Lua::LoadFile(FILE* file, const char* path, const char* mode)
{
    const std::string chunkName = std::string("@") + path;
    FileChunk chunk{file};
    SkipFirstLineComment(chunk);
    const bool loaded = lua_load(fState, ReadFileChunk, &chunk, chunkName.c_str(), mode) == LUA_OK;
    const bool readError = std::ferror(file);
    const int readErrno = errno;
    std::fclose(file);
    if (!readError && !chunk.tooLong) {
        if (!loaded)
            NameTheFileIn(fState, path);
        return loaded;
    }
    lua_pop(fState, 1);
    lua_pushfstring(fState, "cannot read %s: %s", path, std::strerror(chunk.tooLong ? EFBIG : readErrno));
    return false;
}

int PF_Lua::DoFile(const char* path, const char* mode, int environment)
{
    ScriptLock lock;
    if (!path)
        return kCannotOpen;
    // A FIFO or a device in a script's place would block the reading for ever;
    // a folder is a script that cannot be read.
    FILE* file = PF_RegularFile::OpenForReading(path);
    if (!file && !IsFolder(path))
        return kCannotOpen;
    if (environment)
        environment = lua_absindex(fState, environment);
    const int top = lua_gettop(fState);
    bool ok = file && LoadFile(file, path, mode);
    if (!file)
        lua_pushfstring(fState, "cannot read %s: %s", path, std::strerror(EISDIR));
    if (ok && environment) {
        lua_pushvalue(fState, environment);
        lua_setupvalue(fState, -2, 1);  // a main chunk's one upvalue is its globals
    }
    if (ok)
        ok = lua_pcall(fState, 0, 0, 0) == LUA_OK;
    if (!ok) {
        lua_pushcfunction(fState, PFi_LuaError);
        lua_insert(fState, -2);
        lua_pcall(fState, 1, 0, 0);
    }
    lua_settop(fState, top);
    return ok ? 0 : kFailed;
}

int PF_Lua::GetGlobal(const char* name, PF_String* text)
{
    ScriptLock lock;
    const int top = lua_gettop(fState);
    const bool isText =
        lua_checkstack(fState, 4) && GetGlobalValue(name ? name : "", 0) && IsText(fState, -1);
    *text = isText ? TextOf(fState, -1).c_str() : "";
    lua_settop(fState, top);
    return isText ? 0 : kNoGlobal;
}

int PF_Lua::PrepareToCallFunction(const char* name)
{
    return Prepare(nullptr, name);
}

int PF_Lua::PrepareToCallObject(const char* object, const char* method)
{
    return Prepare(object ? object : "", method);
}

// object[key] onto the stack, with the ordinary indexing rules: an
// "__index" function runs script code, which may fail (reported through
// `handler`, none when 0; a finalizer's failure always) or run on, and is then stopped by time as a tool's
// drawing is. Under a hook (a watch, a bound) that hook serves. The fast
// path, a plain table that holds the key itself, runs no script code at all.
// False, with nothing pushed, when the lookup failed.
bool PF_Lua::Index(int object, const char* key, int handler)
{
    object = lua_absindex(fState, object);
    if (lua_type(fState, object) == LUA_TTABLE && key) {
        if (PushOwnField(object, key))
            return true;
        if (!lua_getmetatable(fState, object)) {
            lua_pushnil(fState);
            return true;
        }
        lua_pop(fState, 1);
    }
    lua_pushcfunction(fState, LookUp);
    lua_pushvalue(fState, object);
    if (key)
        lua_pushstring(fState, key);
    else
        lua_pushnil(fState);
    std::optional<ScriptTimeLimit> bound;
    if (!lua_gethook(fState))
        bound.emplace(fState);
    const int status = lua_pcall(fState, 2, 1, handler);
    if (status == LUA_OK)
        return true;
    if (status == LUA_ERRGCMM)
        ReportFinalizerError();
    lua_pop(fState, 1);
    return false;
}

// table[key] as the table itself holds it, pushed; false, with nothing
// pushed, when it holds none. `table`: an absolute index. Tool calls take
// this path for nearly every lookup, so it stays a few API calls long.
bool PF_Lua::PushOwnField(int table, const char* key)
{
    lua_pushstring(fState, key);
    lua_rawget(fState, table);
    if (!lua_isnil(fState, -1))
        return true;
    lua_pop(fState, 1);
    return false;
}

// A script may give its globals a metatable (one that refuses names never
// assigned, say): the global is looked up as the script itself would.
bool PF_Lua::GetGlobalValue(const char* name, int handler)
{
    lua_rawgeti(fState, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int globals = lua_gettop(fState);
    const bool found = PushOwnField(globals, name) || Index(globals, name, handler);
    lua_remove(fState, globals);
    return found;
}

void PF_Lua::SetHostGlobal(const char* name)
{
    lua_rawgeti(fState, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_insert(fState, -2);
    lua_pushstring(fState, name);
    lua_insert(fState, -2);
    lua_rawset(fState, -3);
    lua_pop(fState, 1);
}

// With an object: the global `object`, its method `name` and the object as
// first argument. Without: the global function `name`. Both with the handler
// that hands errors to "_ALERT" under them.
int PF_Lua::Prepare(const char* object, const char* name)
{
    ScriptLock::Acquire();
    // Room for the handler, the globals, the object, the method and the
    // lookup's call.
    if (!lua_checkstack(fState, 6)) {
        ScriptLock::Release();
        return kCannotPrepare;
    }
    PreparedCall call{lua_gettop(fState), 0, 0};
    lua_pushcfunction(fState, AlertOnError);
    call.errFuncIndex = call.savedTop + 1;
    // The globals stay under the call: its end drops them with the rest.
    lua_rawgeti(fState, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int globals = call.errFuncIndex + 1;
    const char* global = object ? object : (name ? name : "");
    const int handler = call.errFuncIndex;
    bool found = PushOwnField(globals, global) || Index(globals, global, handler);
    const int self = globals + 1;
    if (found && object) {
        const int type = lua_type(fState, self);
        found = (type == LUA_TTABLE && name && PushOwnField(self, name)) ||
                ((type == LUA_TTABLE || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) &&
                 Index(self, name, handler));
    }
    if (!found || !lua_isfunction(fState, -1)) {
        lua_settop(fState, call.savedTop);
        ScriptLock::Release();
        return kCannotPrepare;
    }
    if (object) {
        // The object stays under the method: the call's end drops it.
        lua_pushvalue(fState, self);
        call.numArgs = 1;
    }
    fCalls.push_back(call);
    return 0;
}

void PF_Lua::PushNumberArg(double value)
{
    if (!lua_checkstack(fState, 1))
        return;  // the state is out of memory: the argument is missing
    lua_pushnumber(fState, value);
    AddArgument();
}

void PF_Lua::PushUserTypeArg(void* object, const char* type)
{
    if (!lua_checkstack(fState, 3))
        return;
    tolua_pushusertype(fState, object, type);
    AddArgument();
}

void PF_Lua::AddArgument()
{
    ++fCalls.back().numArgs;
}

// Lua hands a memory error and the error of a finalizer to no handler; an
// untrusted run past its own ceiling reports that itself.
bool PF_Lua::Call(int results)
{
    const PreparedCall& call = fCalls.back();
    const int status = lua_pcall(fState, call.numArgs, results, call.errFuncIndex);
    if (status == LUA_ERRMEM && !tolua_memoryrefused(fState))
        PrintError("The script ran out of memory and was stopped.");
    if (status == LUA_ERRGCMM)
        ReportFinalizerError();
    return status == LUA_OK;
}

// The error of a finalizer on top (a "__gc" that failed while the collector
// ran, outside the handler of the call it stopped), printed as "_ALERT"
// prints an error, and left on the stack.
void PF_Lua::ReportFinalizerError()
{
    if (!lua_checkstack(fState, 2))
        return;
    lua_pushcfunction(fState, PFi_LuaError);
    lua_pushvalue(fState, -2);
    lua_pcall(fState, 1, 0, 0);
}

void PF_Lua::FinishCall()
{
    lua_settop(fState, fCalls.back().savedTop);
    fCalls.pop_back();
    ScriptLock::Release();
}

void PF_Lua::CompleteCall()
{
    Call(0);
    FinishCall();
}

void PF_Lua::CompleteCall(bool* result)
{
    if (Call(1) && lua_isboolean(fState, -1))
        *result = lua_toboolean(fState, -1);
    FinishCall();
}

void PF_Lua::CompleteCall(PF_String* result)
{
    if (Call(1) && IsText(fState, -1))
        *result = TextOf(fState, -1).c_str();
    FinishCall();
}

void PF_Lua::ReleaseObject(const void* object, std::size_t size)
{
    ScriptLock lock;
    tolua_releaserange(fState, object, size);
}

void PF_Lua::ReleaseObjectInAllHosts(const void* object, std::size_t size)
{
    ScriptLock lock;
    for (PF_Lua* host : gStateList)
        host->ReleaseObject(object, size);
}

// The collector's own check, which every allocation of the state makes: a
// step only when the collector runs and owes one. (A forced step would also
// collect while a script has stopped the collector.) It runs protected: the
// allocation may be refused, and a finalizer the step runs may fail, which is
// reported as any script error.
void PF_Lua::StepGarbageCollector()
{
    ScriptLock lock;
    if (!lua_checkstack(fState, 3))
        return;
    const int top = lua_gettop(fState);
    lua_pushcfunction(fState, AlertOnError);
    lua_pushcfunction(fState, [](lua_State* state) {
        lua_createtable(state, 0, 0);
        return 0;
    });
    if (lua_pcall(fState, 0, 0, top + 1) == LUA_ERRGCMM)
        ReportFinalizerError();
    lua_settop(fState, top);
}
