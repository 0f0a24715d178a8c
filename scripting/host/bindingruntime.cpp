#include "bindingruntime.h"

#include "bindingmemory.h"
#include "scriptbudget.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace {

constexpr size_t kMaxTypeName = 120;
// Registry tables of the runtime, under the addresses of these names: hot
// lookups find them without a string.
constexpr char kBoxedKey[] = "tolua_boxed";
constexpr char kUboxKey[] = "tolua_ubox";
constexpr char kGcKey[] = "tolua_gc";
constexpr char kTypesKey[] = "tolua_types";
constexpr char kReadOnlyKey[] = "tolua_readonly";  // view -> its table (weak keys)
constexpr char kReadOnlyViewKey[] = "tolua_views";  // table -> its view (weak)
constexpr char kDeletableKey[] = "tolua_new";
constexpr char kMadeAsKey[] = "tolua_madeas";  // object the state may destroy -> its class
constexpr char kCycleKey[] = "tolua_cycle";  // the metatable of the cycle's watch
// the lookup tables of the metatables (see ClassIndexEvent), as keys
constexpr char kLookupsKey[] = "tolua_lookups";

// "tolua." and the type name, cut to 120 characters.
std::string MetatableKey(const char* name)
{
    return "tolua." + std::string(name ? name : "").substr(0, kMaxTypeName);
}

// The registered types, kept natively so that the type checks of every
// wrapper call and the boxing of objects find a class by its name without
// making script strings: a name is looked up, never interned.
// A native object that lives in the registry under `Key` until the state
// closes; Native<T, Key>::Get answers null once it is gone.
template <class T, const char* Key>
struct Native {
    static T* Get(lua_State* state)
    {
        lua_rawgetp(state, LUA_REGISTRYINDEX, Key);
        auto* object = static_cast<T*>(lua_touserdata(state, -1));
        lua_pop(state, 1);
        return object;
    }
    static int Destroy(lua_State* state)
    {
        static_cast<T*>(lua_touserdata(state, 1))->~T();
        lua_pushnil(state);
        lua_rawsetp(state, LUA_REGISTRYINDEX, Key);
        return 0;
    }
    static void Make(lua_State* state)
    {
        new (lua_newuserdata(state, sizeof(T))) T;
        lua_newtable(state);
        lua_pushcfunction(state, Destroy);
        lua_setfield(state, -2, "__gc");
        lua_setmetatable(state, -2);
        lua_rawsetp(state, LUA_REGISTRYINDEX, Key);
    }
};

struct Type {
    std::string name;
    // Registry references of its two metatables: the class metatable that
    // boxes of objects the host owns get, and its collecting twin, which adds
    // "__gc" for the boxes whose object the state destroys (copies and owned
    // objects). Only boxes that need it pay for a collector call.
    int metatableRef = LUA_NOREF;
    int collectingRef = LUA_NOREF;
    const void* collecting = nullptr;
    std::string constName;  // "const " and the name: what const methods ask for
    // The names its objects also satisfy: its bases and constant types.
    std::set<std::string, std::less<>> satisfies;
    // The box hooks of those names, each once, as of hooksRevision (see
    // TypeTable): found by name once, not for every box.
    std::vector<tolua_BoxHook> hooks;
    unsigned hooksRevision = 0;
};

// The types by the address of their metatable. Every wrapper call looks its
// self's type up here: open addressing over a power-of-two table, so a lookup
// is a shift, a mask and mostly one compare.
class TypesByMetatable {
public:
    Type* Find(const void* metatable) const
    {
        if (fSlots.empty())
            return nullptr;
        for (size_t i = SlotOf(metatable);; i = (i + 1) & (fSlots.size() - 1)) {
            if (fSlots[i].first == metatable)
                return fSlots[i].second;
            if (!fSlots[i].first)
                return nullptr;
        }
    }
    // The type of `metatable`, made empty when it has none yet.
    Type& operator[](const void* metatable)
    {
        if (Type* found = Find(metatable))
            return *found;
        fTypes.push_back(std::make_unique<Type>());
        Add(metatable, fTypes.back().get());
        return *fTypes.back();
    }
    // Makes `metatable`, which has no type yet, a second metatable of `type`.
    void Alias(const void* metatable, Type& type) { Add(metatable, &type); }

private:
    size_t SlotOf(const void* metatable) const
    {
        // Tables are allocated 8-aligned at least; Fibonacci hashing spreads them.
        const auto bits = reinterpret_cast<std::uintptr_t>(metatable) >> 3;
        return static_cast<size_t>(bits * 0x9E3779B97F4A7C15ull >> 32) & (fSlots.size() - 1);
    }
    void Add(const void* metatable, Type* type)
    {
        if (2 * (fCount + 1) > fSlots.size())
            Grow();
        ++fCount;
        Place(metatable, type);
    }
    void Place(const void* metatable, Type* type)
    {
        size_t i = SlotOf(metatable);
        while (fSlots[i].first)
            i = (i + 1) & (fSlots.size() - 1);
        fSlots[i] = {metatable, type};
    }
    void Grow()
    {
        std::vector<std::pair<const void*, Type*>> old(std::max<size_t>(64, 2 * fSlots.size()));
        old.swap(fSlots);
        for (const auto& [metatable, type] : old)
            if (metatable)
                Place(metatable, type);
    }

    std::vector<std::unique_ptr<Type>> fTypes;
    std::vector<std::pair<const void*, Type*>> fSlots;
    size_t fCount = 0;
};

// Hashes type names given as any kind of string, so that lookups by a
// wrapper's name make no std::string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

struct TypeTable {
    // name -> its type; every box pushed looks its type up here (see FindType)
    std::unordered_map<std::string, Type*, NameHash, std::equal_to<>> byName;
    TypesByMetatable byMetatable;
    // The types last looked up by name, by the address of the name given:
    // wrappers name their types with constants, so a repeated lookup mostly
    // finds its name here, checked by comparing, without hashing it.
    struct RecentName {
        const char* name = nullptr;
        Type* type = nullptr;
    };
    std::array<RecentName, 64> recentNames;
    // Whether a lookup table of a metatable holds anything (see ClassIndexEvent).
    bool lookupsRemembered = false;
    // type name -> the hook told of every object boxed as that type
    std::map<std::string, tolua_BoxHook, std::less<>> boxHooks;
    // type name -> what tells the class of an object boxed as that type or a
    // class derived from it
    std::map<std::string, tolua_RealType, std::less<>> realTypes;
    // Counts the changes of the hooks and of what types satisfy: a type's
    // list of hooks made at an older count is made again.
    unsigned hooksRevision = 1;
};

std::string_view TypeName(const char* name)
{
    return std::string_view(name ? name : "").substr(0, kMaxTypeName);
}

using Types = Native<TypeTable, kTypesKey>;

// Where the box of each boxed object sits in "tolua_ubox", grouped by the
// memory page the object lies in: objects scripts walk through one after the
// other (a mesh's points, their members) mostly share pages, so a lookup finds
// its page already in the cache instead of missing it for every object, and
// the boxes inside an object's memory are found page by page when it dies.
class BoxIndex {
public:
    // The slot of `address`, 0 when it has none.
    int Find(const void* address) const
    {
        const auto page = fPages.find(PageOf(address));
        if (page == fPages.end())
            return 0;
        const auto entry = Locate(page->second, OffsetOf(address));
        return entry != page->second.end() && entry->offset == OffsetOf(address) ? entry->slot : 0;
    }
    // `address` must have no slot yet.
    void Insert(const void* address, int slot)
    {
        std::vector<Entry>& entries = fPages[PageOf(address)];
        entries.insert(Locate(entries, OffsetOf(address)), Entry{OffsetOf(address), slot});
    }
    void Erase(const void* address)
    {
        const auto page = fPages.find(PageOf(address));
        if (page == fPages.end())
            return;
        const auto entry = Locate(page->second, OffsetOf(address));
        if (entry == page->second.end() || entry->offset != OffsetOf(address))
            return;
        page->second.erase(entry);
        if (page->second.empty())
            fPages.erase(page);
    }
    // Forgets every address whose slot `gone` answers true for, handing
    // those slots to `freed`.
    template <class Gone, class Freed>
    void EraseIf(Gone gone, Freed freed)
    {
        for (auto page = fPages.begin(); page != fPages.end();) {
            std::vector<Entry>& entries = page->second;
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const Entry& entry) {
                                             if (!gone(entry.slot))
                                                 return false;
                                             freed(entry.slot);
                                             return true;
                                         }),
                          entries.end());
            page = entries.empty() ? fPages.erase(page) : std::next(page);
        }
    }
    // Gives every address the slot `renumber` answers for its slot.
    template <class Slots>
    void Renumber(Slots renumber)
    {
        for (auto& [number, entries] : fPages)
            for (Entry& entry : entries)
                entry.slot = renumber(entry.slot);
    }
    // The addresses in [begin, begin + size) that have a slot, in order.
    std::vector<const void*> Within(const void* begin, std::size_t size) const
    {
        std::vector<const void*> found;
        if (size == 0)
            return found;
        const auto first = reinterpret_cast<std::uintptr_t>(begin);
        const std::uintptr_t last = size - 1 > UINTPTR_MAX - first ? UINTPTR_MAX : first + (size - 1);
        const auto collect = [&](std::uintptr_t number, const std::vector<Entry>& entries) {
            for (const Entry& entry : entries) {
                const std::uintptr_t address = (number << kPageBits) | entry.offset;
                if (address >= first && address <= last)
                    found.push_back(reinterpret_cast<const void*>(address));
            }
        };
        if ((last >> kPageBits) - (first >> kPageBits) >= fPages.size()) {
            // A range wider than the pages in use: look at each of those instead.
            for (const auto& [number, entries] : fPages)
                collect(number, entries);
            std::sort(found.begin(), found.end());
            return found;
        }
        for (std::uintptr_t number = first >> kPageBits; number <= last >> kPageBits; ++number) {
            const auto page = fPages.find(number);
            if (page != fPages.end())
                collect(number, page->second);
        }
        return found;
    }

private:
    static constexpr unsigned kPageBits = 12;
    struct Entry {
        std::uint32_t offset;  // within the page
        int slot;
    };
    static std::uintptr_t PageOf(const void* address)
    {
        return reinterpret_cast<std::uintptr_t>(address) >> kPageBits;
    }
    static std::uint32_t OffsetOf(const void* address)
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) & ((1u << kPageBits) - 1));
    }
    // The first entry at or after `offset` (entries are kept in offset order).
    template <class Entries>
    static auto Locate(Entries& entries, std::uint32_t offset) -> decltype(entries.begin())
    {
        return std::lower_bound(entries.begin(), entries.end(), offset,
                                [](const Entry& entry, std::uint32_t wanted) { return entry.offset < wanted; });
    }

    std::unordered_map<std::uintptr_t, std::vector<Entry>> fPages;
};

// The boxed objects. "tolua_ubox" holds each box at a small integer slot, so
// that finding an object's box is a native lookup and an array read: a table
// keyed by the addresses themselves grows long hash chains of entries whose
// boxes were collected.
// The slots all lie in the array part of the table, made `capacity` long up
// front, so that storing a box never makes the table rehash.
// The boxes of objects the host owns have no collector: their slots stay taken
// after the weak table dropped them, until a new box finds every slot taken.
// Then the slots found empty are freed, and when fewer than half were, the
// table doubles: sweeping costs each box a constant share. At the end of each
// collection cycle a table mostly empty is made shorter again (see
// ShrinkSlotTable): every collection walks the whole table.
struct Boxes {
    static constexpr int kFirstCapacity = 1024;
    BoxIndex index;
    std::vector<int> freeSlots;
    int nextSlot = 1;
    int capacity = kFirstCapacity;
    int tableRef = LUA_NOREF;  // "tolua_ubox" as a registry reference: an array read
    unsigned numbering = 0;    // counts the times the slots were numbered anew

    // Whether a new object would find no slot.
    bool Full() const { return freeSlots.empty() && nextSlot > capacity; }
    // Frees the slots `empty` answers true for; answers whether that freed
    // enough of them to go on with the table as long as it is.
    template <class Empty>
    bool Sweep(Empty empty)
    {
        index.EraseIf(empty, [this](int slot) { freeSlots.push_back(slot); });
        return 2 * freeSlots.size() >= static_cast<size_t>(capacity);
    }
    // A slot for a newly boxed object.
    int Add(const void* address)
    {
        int slot = nextSlot;
        if (freeSlots.empty()) {
            ++nextSlot;
        } else {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        index.Insert(address, slot);
        return slot;
    }
    // Forgets an object whose slot no longer holds a box.
    void Remove(const void* address, int slot)
    {
        index.Erase(address);
        freeSlots.push_back(slot);
    }
};

// What the runtime keeps beside a state made by tolua_newstate, as its
// allocator's data: the types, found without a registry lookup by every
// wrapper's checks.
size_t HalfTheMachinesMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return SIZE_MAX;
    return static_cast<size_t>(pages) / 2 * static_cast<size_t>(pageSize);
}

struct StateData {
    TypeTable types;
    Boxes boxes;
    size_t inUse = 0;    // bytes the state holds
    size_t grown = 0;    // bytes its blocks grew by, all told
    size_t ceiling = 0;  // 0: none
    size_t limit = HalfTheMachinesMemory();
    bool refused = false;
};

// Lua frees with size 0 and takes a failed growth for "not enough memory".
void* Allocate(void* stateData, void* block, size_t oldSize, size_t size)
{
    auto* data = static_cast<StateData*>(stateData);
    const size_t held = block ? oldSize : 0;
    if (size == 0) {
        std::free(block);
        data->inUse -= held;
        return nullptr;
    }
    if (size > held && data->ceiling && data->inUse + (size - held) > data->ceiling) {
        data->refused = true;
        return nullptr;
    }
    if (size > held && size - held > data->limit - std::min(data->inUse, data->limit))
        return nullptr;
    void* result = std::realloc(block, size);
    if (result) {
        data->inUse = data->inUse - held + size;
        if (size > held)
            data->grown += size - held;
    }
    return result;
}

StateData* DataOf(lua_State* state)
{
    void* data = nullptr;
    return lua_getallocf(state, &data) == Allocate ? static_cast<StateData*>(data) : nullptr;
}

int Panic(lua_State* state)
{
    std::fprintf(stderr, "unprotected error in a script call: %s\n", lua_tostring(state, -1));
    return 0;  // Lua aborts
}

// The types of the state: beside it when tolua_newstate made it, else in its
// registry.
TypeTable* TypesOf(lua_State* state)
{
    void* data = nullptr;
    if (lua_getallocf(state, &data) == Allocate)
        return &static_cast<StateData*>(data)->types;
    return Types::Get(state);
}

// The type whose metatable is at `index`; null for any other value.
Type* TypeOfMetatable(lua_State* state, int index)
{
    TypeTable* types = TypesOf(state);
    if (!types)
        return nullptr;
    return types->byMetatable.Find(lua_topointer(state, index));
}

// Appends "kind name" to the registry's list "tolua_trace" when there is one:
// the record of what package openers register, in their order.
void Trace(lua_State* state, const char* kind, const char* name)
{
    lua_getfield(state, LUA_REGISTRYINDEX, "tolua_trace");
    if (lua_istable(state, -1)) {
        lua_pushfstring(state, "%s %s", kind, name ? name : "");
        lua_rawseti(state, -2, static_cast<int>(lua_rawlen(state, -2)) + 1);
    }
    lua_pop(state, 1);
}

// The type registered as `name`; null when there is none.
Type* FindType(TypeTable* types, const char* name)
{
    if (!types || !name)
        return nullptr;
    auto& recent = types->recentNames[(reinterpret_cast<std::uintptr_t>(name) >> 3) % types->recentNames.size()];
    if (recent.name == name && std::strcmp(name, recent.type->name.c_str()) == 0)
        return recent.type;
    const auto found = types->byName.find(TypeName(name));
    if (found == types->byName.end())
        return nullptr;
    recent = {name, found->second};
    return found->second;
}

// Pushes the class metatable of `type`, or its collecting twin (nil for no type).
void PushMetatableOf(lua_State* state, const Type* type, bool collecting)
{
    if (type)
        lua_rawgeti(state, LUA_REGISTRYINDEX, collecting ? type->collectingRef : type->metatableRef);
    else
        lua_pushnil(state);
}

// Pushes the metatable registered for `name` (nil when there is none).
void PushMetatable(lua_State* state, const char* name)
{
    PushMetatableOf(state, FindType(TypesOf(state), name), false);
}

// Pushes the collecting twin of the metatable registered for `name` (nil when
// there is none).
void PushCollectingMetatable(lua_State* state, const char* name)
{
    PushMetatableOf(state, FindType(TypesOf(state), name), true);
}

// Whether the metatable at `index` is the collecting twin of a class's.
bool IsCollecting(lua_State* state, int index)
{
    const Type* type = TypeOfMetatable(state, index);
    return type && type->collecting == lua_topointer(state, index);
}

// Pushes the class metatable of the value at `index`, where its class chain
// starts, also for a box with the collecting twin; false, pushing nothing,
// for a value without a metatable.
bool PushClassMetatable(lua_State* state, int index)
{
    if (!lua_getmetatable(state, index))
        return false;
    const Type* type = TypeOfMetatable(state, -1);
    if (type && type->collecting == lua_topointer(state, -1)) {
        lua_pop(state, 1);
        lua_rawgeti(state, LUA_REGISTRYINDEX, type->metatableRef);
    }
    return true;
}

// Gives the box at `index` the twin of its metatable that collects it: its
// object is the state's to destroy from now on.
void MakeCollected(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    if (!lua_getmetatable(state, index))
        return;
    const Type* type = TypeOfMetatable(state, -1);
    const bool collecting = type && type->collecting == lua_topointer(state, -1);
    lua_pop(state, 1);
    if (!type || collecting)
        return;
    lua_rawgeti(state, LUA_REGISTRYINDEX, type->collectingRef);
    lua_setmetatable(state, index);
}

void PushRegistryTable(lua_State* state, const char* key)
{
    lua_rawgetp(state, LUA_REGISTRYINDEX, key);
}

using BoxTable = Native<Boxes, kBoxedKey>;

// The boxed objects of the state: beside it when tolua_newstate made it, else
// in its registry.
Boxes* BoxesOf(lua_State* state)
{
    void* data = nullptr;
    if (lua_getallocf(state, &data) == Allocate)
        return &static_cast<StateData*>(data)->boxes;
    return BoxTable::Get(state);
}

// Pushes "tolua_ubox", the boxes by slot.
void PushSlotTable(lua_State* state, const Boxes* boxes)
{
    if (boxes)
        lua_rawgeti(state, LUA_REGISTRYINDEX, boxes->tableRef);
    else
        PushRegistryTable(state, kUboxKey);
}

// Makes "tolua_ubox" a weak table with `capacity` slots, keeping the boxes of
// the one it replaces.
void MakeSlotTable(lua_State* state, Boxes* boxes, int capacity)
{
    lua_createtable(state, capacity, 0);
    const int table = lua_gettop(state);
    if (boxes->tableRef == LUA_NOREF) {
        lua_newtable(state);
        lua_pushstring(state, "v");
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, table);
        lua_pushvalue(state, table);
        boxes->tableRef = luaL_ref(state, LUA_REGISTRYINDEX);
    } else {
        PushSlotTable(state, boxes);
        lua_getmetatable(state, -1);
        lua_setmetatable(state, table);
        for (int slot = 1; slot <= boxes->capacity; ++slot) {
            lua_rawgeti(state, -1, slot);
            lua_rawseti(state, table, slot);
        }
        lua_pop(state, 1);
        lua_pushvalue(state, table);
        lua_rawseti(state, LUA_REGISTRYINDEX, boxes->tableRef);
    }
    boxes->capacity = capacity;
    lua_rawsetp(state, LUA_REGISTRYINDEX, kUboxKey);
}

// At the end of a collection cycle: frees the slots of collected boxes and,
// when those alive fill less than a quarter of the table, moves them into a
// table twice their number long, numbering their slots anew, so that a burst
// of boxes leaves no long table behind for every later collection to walk.
// Runs as a finalizer, when the collector makes no steps: no box comes or goes
// meanwhile.
void ShrinkSlotTable(lua_State* state, Boxes* boxes)
{
    if (boxes->capacity <= Boxes::kFirstCapacity || boxes->tableRef == LUA_NOREF)
        return;
    PushSlotTable(state, boxes);
    const int old = lua_gettop(state);
    boxes->Sweep([&](int slot) {
        lua_rawgeti(state, old, slot);
        const bool empty = lua_isnil(state, -1);
        lua_pop(state, 1);
        return empty;
    });
    const int alive = boxes->nextSlot - 1 - static_cast<int>(boxes->freeSlots.size());
    if (4 * alive > boxes->capacity) {
        lua_pop(state, 1);
        return;
    }
    int capacity = Boxes::kFirstCapacity;
    while (capacity < 2 * alive)
        capacity *= 2;
    lua_createtable(state, capacity, 0);
    const int table = lua_gettop(state);
    lua_getmetatable(state, old);
    lua_setmetatable(state, table);
    int next = 1;
    boxes->index.Renumber([&](int slot) {
        lua_rawgeti(state, old, slot);
        lua_rawseti(state, table, next);
        return next++;
    });
    boxes->freeSlots.clear();
    boxes->nextSlot = next;
    ++boxes->numbering;
    boxes->capacity = capacity;
    lua_pushvalue(state, table);
    lua_rawseti(state, LUA_REGISTRYINDEX, boxes->tableRef);
    lua_rawsetp(state, LUA_REGISTRYINDEX, kUboxKey);
    lua_pop(state, 1);
}

// Leaves an object behind whose finalizer runs at the end of the current
// collection cycle: it shrinks the slot table and leaves the next one.
int CycleEnded(lua_State* state);
void WatchCycle(lua_State* state)
{
    lua_newuserdata(state, 1);
    lua_rawgetp(state, LUA_REGISTRYINDEX, kCycleKey);
    lua_setmetatable(state, -2);
    lua_pop(state, 1);
}

int CycleEnded(lua_State* state)
{
    if (Boxes* boxes = BoxesOf(state))
        ShrinkSlotTable(state, boxes);
    WatchCycle(state);
    return 0;
}

// Makes sure a new box finds a slot: frees the slots whose boxes were
// collected, and makes the table longer when that freed too few.
void MakeRoom(lua_State* state, Boxes* boxes)
{
    if (!boxes->Full())
        return;
    PushSlotTable(state, boxes);
    const int table = lua_gettop(state);
    const bool enough = boxes->Sweep([&](int slot) {
        lua_rawgeti(state, table, slot);
        const bool empty = lua_isnil(state, -1);
        lua_pop(state, 1);
        return empty;
    });
    lua_pop(state, 1);
    if (!enough)
        MakeSlotTable(state, boxes, 2 * boxes->capacity);
}

// Pushes the box of `object` from the slot table at `table`, or nil; answers
// the object's slot (0 when it has none).
int PushBoxOf(lua_State* state, const Boxes* boxes, int table, const void* object)
{
    const int slot = boxes ? boxes->index.Find(object) : 0;
    if (slot)
        lua_rawgeti(state, table, slot);
    else
        lua_pushnil(state);
    return slot;
}

// Pushes the box at `slot` of "tolua_ubox" and answers true; false, pushing
// nothing, for no slot (0) or a slot whose box was collected.
bool PushBoxAt(lua_State* state, const Boxes* boxes, int slot)
{
    if (!slot)
        return false;
    PushSlotTable(state, boxes);
    lua_rawgeti(state, -1, slot);
    lua_remove(state, -2);
    if (!lua_isnil(state, -1))
        return true;
    lua_pop(state, 1);
    return false;
}

void** BoxOf(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(state, index)) : nullptr;
}

// The block of a box: the address of its object (null once released),
// whether scripts gave it a peer, so that reads of boxes without one (nearly
// all) need not look, and the class its object is known to be when a script
// cast the box to a class that object is not (null otherwise).
struct BoxBlock {
    void* address;
    bool peered;
    const Type* castFrom;
};

// The block of a value copy's box: the address the box holds (the copy's,
// null once it is destroyed), how to destroy the copy, and at kCopyOffset the
// copy itself.
struct CopyBlock : BoxBlock {
    void (*destroy)(void* copy);
};
constexpr std::size_t kCopyOffset = 32;
static_assert(sizeof(CopyBlock) <= kCopyOffset);

// Whether the value at `index` is a box of a registered type.
bool IsBox(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index))
        return false;
    const bool isBox = TypeOfMetatable(state, -1) != nullptr;
    lua_pop(state, 1);
    return isBox;
}

// The block of the box at `index` when it holds a value copy; null for any
// other value (other libraries' userdata are told apart by their metatable).
CopyBlock* CopyOf(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || lua_rawlen(state, index) <= kCopyOffset || !IsBox(state, index))
        return nullptr;
    return static_cast<CopyBlock*>(lua_touserdata(state, index));
}

// Whether the value at `index` is a box of a registered type whose object was
// deleted or released: it holds null.
bool IsReleasedBox(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index))
        return false;
    const bool isBox = TypeOfMetatable(state, -1) != nullptr;
    lua_pop(state, 1);
    return isBox && !*static_cast<void**>(lua_touserdata(state, index));
}

// The class the object of the box at `index` is known to be when a script
// cast the box to another; null for any other value.
const Type* CastFromOf(lua_State* state, int index)
{
    return IsBox(state, index) ? static_cast<const BoxBlock*>(lua_touserdata(state, index))->castFrom : nullptr;
}

// Pushes and answers the name an argument error gives the value found: its
// type, "deleted object" for a box whose object is gone, or the class a box
// cast to another really holds.
const char* FoundTypeName(lua_State* state, int index)
{
    if (index >= 1 && index <= lua_gettop(state) && IsReleasedBox(state, index)) {
        lua_pushstring(state, "deleted object");
        return lua_tostring(state, -1);
    }
    if (const Type* castFrom = index >= 1 && index <= lua_gettop(state) ? CastFromOf(state, index) : nullptr) {
        lua_pushstring(state, castFrom->name.c_str());
        return lua_tostring(state, -1);
    }
    return tolua_typename(state, index);
}

// Destroys the copy of a copy's box, first releasing the boxes of members
// scripts reached inside it.
void DestroyCopy(lua_State* state, CopyBlock* block, std::size_t size)
{
    void* copy = block->address;
    if (!copy)
        return;
    block->address = nullptr;
    tolua_releaserange(state, copy, size);
    block->destroy(copy);
}

// The address a value holds: a box's block, a light userdata's own value.
void* AddressOf(lua_State* state, int index)
{
    switch (lua_type(state, index)) {
    case LUA_TUSERDATA:
        return *static_cast<void**>(lua_touserdata(state, index));
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(state, index);
    default:
        return nullptr;
    }
}

// The number a value holds: a number, or a string that is one whole number,
// read in the C locale whatever the process's locale says. The words for
// infinity and not-a-number are no numbers, as the script state reads them.
bool ReadNumber(lua_State* state, int index, double* number)
{
    if (lua_type(state, index) == LUA_TNUMBER) {
        *number = lua_tonumber(state, index);
        return true;
    }
    if (lua_type(state, index) != LUA_TSTRING)
        return false;
    int isNumber = 0;
    *number = lua_tonumberx(state, index, &isNumber);
    if (isNumber)
        return true;
    // The whole string, bytes after a zero included: "12\0abc" is no number.
    size_t length = 0;
    const char* chars = lua_tolstring(state, index, &length);
    std::string_view text(chars, length);
    if (text.find_first_of("nN") != std::string_view::npos)
        return false;
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
    return error == std::errc() && end == text.data() + text.size();
}

// A new weak table in the registry under `key`.
void NewRegistryTable(lua_State* state, const char* key, const char* mode)
{
    lua_newtable(state);
    if (mode) {
        lua_newtable(state);
        lua_pushstring(state, mode);
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, -2);
    }
    lua_rawsetp(state, LUA_REGISTRYINDEX, key);
}

// Whether the metatable at `mt` is known to satisfy the type `name`: its own
// name, or one of its bases and constant types.
bool TypeSatisfies(const Type* type, const char* name)
{
    if (!type || !name)
        return false;
    // The checks of self, the most frequent, ask for the type or its constant.
    if (std::strcmp(name, type->name.c_str()) == 0 || std::strcmp(name, type->constName.c_str()) == 0)
        return true;
    const std::string_view wanted = TypeName(name);
    return type->name == wanted || type->satisfies.count(wanted);
}

bool Satisfies(lua_State* state, int mt, const char* name)
{
    return TypeSatisfies(TypeOfMetatable(state, mt), name);
}

// Whether the box at `index`, whose metatable satisfies `name`, may be read as
// `name`: a box cast to a class its object is not must not hand that object
// to the other class's functions, which would read and write past it.
bool CastFits(lua_State* state, int index, const char* name)
{
    const auto* box = static_cast<const BoxBlock*>(lua_touserdata(state, index));
    return !box->castFrom || TypeSatisfies(box->castFrom, name);
}

// The hooks of the names a type satisfies (its own, its constant type's and
// its bases'), each hook once.
const std::vector<tolua_BoxHook>& HooksOf(const TypeTable& types, Type& type)
{
    if (type.hooksRevision == types.hooksRevision)
        return type.hooks;
    type.hooks.clear();
    const auto add = [&](std::string_view name) {
        const auto found = types.boxHooks.find(name);
        if (found != types.boxHooks.end() &&
            std::find(type.hooks.begin(), type.hooks.end(), found->second) == type.hooks.end())
            type.hooks.push_back(found->second);
    };
    add(type.name);
    add(type.constName);
    for (const std::string& name : type.satisfies)
        add(name);
    type.hooksRevision = types.hooksRevision;
    return type.hooks;
}

// Tells the hooks of the type `boxed` an object was just boxed as, and of the
// types it satisfies, about the object; an object boxed without a class only
// the hook of the name `type` it was pushed as. Neither makes a script string.
void RunBoxHooks(TypeTable* types, Type* boxed, void* object, const char* type)
{
    if (!types || types->boxHooks.empty())
        return;
    if (boxed) {
        for (const tolua_BoxHook hook : HooksOf(*types, *boxed))
            hook(object);
        return;
    }
    const auto found = types->boxHooks.find(TypeName(type));
    if (found != types->boxHooks.end())
        found->second(object);
}

// Copies the set of base names of `base` into the one of `name`, with `base`
// itself.
void MapSuper(lua_State* state, const char* name, const char* base)
{
    TypeTable* types = TypesOf(state);
    Type* type = FindType(types, name);
    if (!type)
        return;
    type->satisfies.emplace(TypeName(base));
    ++types->hooksRevision;
    if (const Type* baseType = FindType(types, base))
        type->satisfies.insert(baseType->satisfies.begin(), baseType->satisfies.end());
}

// Calls the function on top with the object (index 1) and, when `withKey`, the
// key (index 2); returns its one result.
int CallAccessor(lua_State* state, int arguments)
{
    for (int i = 1; i <= arguments; ++i)
        lua_pushvalue(state, i);
    lua_call(state, arguments, 1);
    return 1;
}

// A number, or a string that reads as one; names (the usual keys) are told
// apart by their first character without a conversion.
bool IsNumericKey(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type == LUA_TNUMBER)
        return true;
    if (type != LUA_TSTRING)
        return false;
    const unsigned char first = static_cast<unsigned char>(lua_tostring(state, index)[0]);
    return (std::isdigit(first) || std::isspace(first) || first == '.' || first == '-' || first == '+') &&
           lua_isnumber(state, index);
}

// The class tables keep their accessor tables and collector under names
// starting with ".": objects do not hand those out.
bool IsBookkeepingKey(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TSTRING && lua_tostring(state, index)[0] == '.';
}

// Deeper than any class chain the packages register. A script may give a
// class table a metatable of its own (itself, say): the walk then ends there,
// as at the chain's end, instead of going round for ever.
constexpr int kLongestClassChain = 64;

// Replaces the metatable on top by the next one up its class chain (nil at
// the chain's end); `depth` counts the steps taken.
void NextInChain(lua_State* state, int& depth)
{
    if (++depth >= kLongestClassChain || !lua_getmetatable(state, -1))
        lua_pushnil(state);
    lua_remove(state, -2);
}

// Pushes table[which][key] (raw reads; `table` and `key` are stack indices)
// when it is a host function: true. Otherwise the stack stays as it was.
bool PushAccessor(lua_State* state, int table, const char* which, int key)
{
    table = lua_absindex(state, table);
    lua_pushstring(state, which);
    lua_rawget(state, table);
    if (lua_istable(state, -1)) {
        lua_pushvalue(state, key);
        lua_rawget(state, -2);
        if (lua_iscfunction(state, -1)) {
            lua_remove(state, -2);
            return true;
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return false;
}

void SetInClass(lua_State* state, int table);

// Calls the setter on top with the object (index 1) and the value (index 3).
int CallSetter(lua_State* state)
{
    lua_pushvalue(state, 1);
    lua_pushvalue(state, 3);
    lua_call(state, 2, 0);
    return 0;
}

// Calls the getter on top with the object and the key. The packages' getters
// are plain host functions, called as lua_call would but without its frame; a
// closure a script put among the getters reads its own upvalues, and the
// class's "__index" there would call itself without end: those get a call.
int CallGetter(lua_State* state)
{
    if (lua_getupvalue(state, -1, 1)) {
        lua_pop(state, 1);
        return CallAccessor(state, 2);
    }
    const lua_CFunction getter = lua_tocfunction(state, -1);
    lua_settop(state, 2);
    return getter(state);
}

// Pushes the value the peer of the box at index 1 holds under the key at 2:
// true when there is one.
bool PushPeerValue(lua_State* state)
{
    if (!static_cast<const BoxBlock*>(lua_touserdata(state, 1))->peered)
        return false;
    lua_getuservalue(state, 1);
    if (lua_istable(state, -1)) {
        lua_pushvalue(state, 2);
        lua_rawget(state, -2);
        if (!lua_isnil(state, -1)) {
            lua_remove(state, -2);
            return true;
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return false;
}

// Notes in the lookup table at `lookups` that the name at 2 resolves to the
// entry on top of the stack: the class table `holder` holds it raw, or it is
// the getter on top.
void RememberLookup(lua_State* state, int lookups, int holder)
{
    lua_pushvalue(state, 2);
    if (holder)
        lua_pushvalue(state, holder);
    else
        lua_pushvalue(state, -2);
    lua_rawset(state, lookups);
    if (TypeTable* types = TypesOf(state))
        types->lookupsRemembered = true;
}

// Walks the class chain of the box at index 1 for the key at 2 as described
// at ClassIndexEvent, remembering what a name resolves to in `lookups`, the
// lookup table of the class metatable `owner`. Only a walk from that class
// is remembered: a script may call the handler on a box of another class,
// whose names would then be found for every box of this one.
int WalkClassChain(lua_State* state, int lookups, int owner)
{
    const bool numeric = IsNumericKey(state, 2);
    if (!PushClassMetatable(state, 1))
        lua_pushnil(state);
    const bool name = !numeric && lua_type(state, 2) == LUA_TSTRING && lua_rawequal(state, -1, owner);
    for (int depth = 0; lua_istable(state, -1); NextInChain(state, depth)) {
        if (numeric) {
            lua_getfield(state, -1, ".geti");
            if (lua_isfunction(state, -1))
                return CallAccessor(state, 2);
            lua_pop(state, 1);
            continue;
        }
        const int holder = lua_gettop(state);
        if (!IsBookkeepingKey(state, 2)) {
            lua_pushvalue(state, 2);
            lua_rawget(state, holder);
            if (!lua_isnil(state, -1)) {
                if (name)
                    RememberLookup(state, lookups, holder);
                return 1;
            }
            lua_pop(state, 1);
        }
        if (PushAccessor(state, holder, ".get", 2)) {
            if (name)
                RememberLookup(state, lookups, 0);
            return CallGetter(state);
        }
    }
    lua_pushnil(state);
    return 1;
}

// The "__index" of a class metatable, reading a key of an object or of a
// class table that the raw read did not find. For a box: its peer's entry;
// else, up the class chain from its own class, a number key's ".geti", or the
// key's entry in the class table (methods, nearest class first), or its getter
// in the class's ".get". Each metatable's closure keeps, as its upvalues, the
// metatable and a lookup table of the names its boxes already resolved: a
// method's name maps to the class table holding it (read again, so a script
// replacing a method in that table is seen), a field's name to its getter. Whatever changes a class chain
// (registration, a script adding to a class table) empties the lookup tables;
// like the rest of the state they are only touched under the script lock.
int ClassIndexEvent(lua_State* state)
{
    const int type = lua_type(state, 1);
    if (type == LUA_TTABLE) {
        if (PushAccessor(state, 1, ".get", 2)) {
            lua_call(state, 0, 1);
            return 1;
        }
        lua_pushnil(state);
        return 1;
    }
    if (type != LUA_TUSERDATA) {
        lua_pushnil(state);
        return 1;
    }
    if (PushPeerValue(state))
        return 1;
    const int lookups = lua_upvalueindex(1);
    lua_pushvalue(state, 2);
    lua_rawget(state, lookups);
    switch (lua_type(state, -1)) {
    case LUA_TTABLE:
        lua_pushvalue(state, 2);
        lua_rawget(state, -2);
        if (!lua_isnil(state, -1))
            return 1;
        lua_pop(state, 1);  // gone from its class: walk again
        break;
    case LUA_TFUNCTION:
        return CallGetter(state);
    default:
        break;
    }
    lua_pop(state, 1);
    return WalkClassChain(state, lookups, lua_upvalueindex(2));
}

// Empties the lookup tables of every metatable: a class chain changed.
void ForgetLookups(lua_State* state)
{
    TypeTable* types = TypesOf(state);
    if (!types || !types->lookupsRemembered)
        return;
    types->lookupsRemembered = false;
    PushRegistryTable(state, kLookupsKey);
    lua_pushnil(state);
    while (lua_next(state, -2)) {
        lua_pop(state, 1);
        const int lookups = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, lookups)) {
            lua_pop(state, 1);
            lua_pushvalue(state, -1);
            lua_pushnil(state);
            lua_rawset(state, lookups);
        }
    }
    lua_pop(state, 1);
}

void StoreAtPeer(lua_State* state)
{
    lua_getuservalue(state, 1);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setuservalue(state, 1);
        static_cast<BoxBlock*>(lua_touserdata(state, 1))->peered = true;
    }
    lua_pushvalue(state, 2);
    lua_pushvalue(state, 3);
    lua_rawset(state, -3);
}

constexpr char kReadOnlyRefusal[] = "attempt to change a read-only table";

// Whether the table at `index` is a read-only view (see tolua_pushreadonly).
bool IsReadOnlyView(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    PushRegistryTable(state, kReadOnlyKey);
    lua_pushvalue(state, index);
    lua_rawget(state, -2);
    const bool view = !lua_isnil(state, -1);
    lua_pop(state, 2);
    return view;
}

// A variable bound with a getter only is the program's: an assignment would hide
// it, for every script of the one state when made on a class table.
void RefuseReadOnly(lua_State* state, int table)
{
    if (PushAccessor(state, table, ".get", 2))
        luaL_error(state, "attempt to set the read-only variable '%s'", lua_tostring(state, 2));
}

int ClassNewindexEvent(lua_State* state)
{
    const int type = lua_type(state, 1);
    if (type == LUA_TUSERDATA) {
        if (!PushClassMetatable(state, 1))
            lua_pushnil(state);
        for (int depth = 0; lua_istable(state, -1); NextInChain(state, depth)) {
            if (IsNumericKey(state, 2)) {
                lua_getfield(state, -1, ".seti");
                if (lua_isfunction(state, -1)) {
                    for (int i = 1; i <= 3; ++i)
                        lua_pushvalue(state, i);
                    lua_call(state, 3, 0);
                    return 0;
                }
                break;
            }
            if (PushAccessor(state, -1, ".set", 2))
                return CallSetter(state);
            if (lua_type(state, 2) == LUA_TSTRING)
                RefuseReadOnly(state, -1);
        }
        // Scripts may call the handler on another library's userdata, whose
        // block is no box's: marking a peer there would overwrite its data.
        if (!IsBox(state, 1))
            return 0;
        lua_settop(state, 3);
        StoreAtPeer(state);
    } else if (type == LUA_TTABLE) {
        // Scripts may call the handler on a read-only view, which every
        // sandbox shares: it must stay as it is.
        if (IsReadOnlyView(state, 1))
            return luaL_error(state, "%s", kReadOnlyRefusal);
        if (PushAccessor(state, 1, ".set", 2))
            return CallSetter(state);
        if (lua_type(state, 2) == LUA_TSTRING)
            RefuseReadOnly(state, 1);
        lua_settop(state, 3);
        SetInClass(state, 1);
        ForgetLookups(state);  // a class table gained a name
    }
    return 0;
}

int DoOperator(lua_State* state, const char* name)
{
    const int type = lua_type(state, 1);
    if ((type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) && PushClassMetatable(state, 1)) {
        for (int depth = 0; lua_istable(state, -1);) {
            lua_pushstring(state, name);
            lua_rawget(state, -2);
            if (lua_isfunction(state, -1)) {
                lua_pushvalue(state, 1);
                lua_pushvalue(state, 2);
                lua_call(state, 2, 1);
                return 1;
            }
            lua_pop(state, 1);
            NextInChain(state, depth);
        }
    }
    if (std::strcmp(name, ".eq") == 0) {
        lua_pushboolean(state, lua_rawequal(state, 1, 2));
        return 1;
    }
    lua_pushstring(state, "Attempt to perform operation on an invalid operand");
    return lua_error(state);
}

int ClassAddEvent(lua_State* state) { return DoOperator(state, ".add"); }
int ClassSubEvent(lua_State* state) { return DoOperator(state, ".sub"); }
int ClassMulEvent(lua_State* state) { return DoOperator(state, ".mul"); }
int ClassDivEvent(lua_State* state) { return DoOperator(state, ".div"); }
int ClassLtEvent(lua_State* state) { return DoOperator(state, ".lt"); }
int ClassLeEvent(lua_State* state) { return DoOperator(state, ".le"); }
int ClassEqEvent(lua_State* state) { return DoOperator(state, ".eq"); }

int ClassGcEvent(lua_State* state)
{
    void** box = BoxOf(state, 1);
    if (!box)
        return 0;
    if (lua_rawlen(state, 1) > kCopyOffset) {
        DestroyCopy(state, reinterpret_cast<CopyBlock*>(box), lua_rawlen(state, 1) - kCopyOffset);
        return 0;
    }
    const int top = lua_gettop(state);
    void* object = *box;
    // The weak table drops a collected box before its collector runs: when no
    // newer box took the address, the address is boxed no more.
    Boxes* boxes = BoxesOf(state);
    PushSlotTable(state, boxes);
    const int slot = PushBoxOf(state, boxes, -1, object);
    if (slot && lua_isnil(state, -1))
        boxes->Remove(object, slot);
    // The collector finds the object still owned (it refuses any other);
    // whatever it did, the address is owned no more.
    PushRegistryTable(state, kGcKey);
    lua_pushlightuserdata(state, object);
    lua_rawget(state, -2);
    if (lua_isfunction(state, -1)) {
        lua_pushvalue(state, 1);
        lua_call(state, 1, 0);
    } else {
        lua_pop(state, 1);
    }
    lua_pushlightuserdata(state, object);
    lua_pushnil(state);
    lua_rawset(state, -3);
    lua_settop(state, top);
    return 0;
}

int ScriptType(lua_State* state)
{
    tolua_typename(state, lua_gettop(state));
    return 1;
}

// The class an object the state may destroy was made as (none: forgotten): a
// box cast to another class ("tolua.cast") must not have it destroyed as that class.
void NoteMadeAs(lua_State* state, void* object, const char* type)
{
    PushRegistryTable(state, kMadeAsKey);
    lua_pushlightuserdata(state, object);
    lua_pushstring(state, type);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

// Whether an object made as its noted class may be destroyed as `type`: that
// class or one of its bases. An object without a note passes.
bool WasMadeAs(lua_State* state, void* object, const char* type)
{
    PushRegistryTable(state, kMadeAsKey);
    lua_pushlightuserdata(state, object);
    lua_rawget(state, -2);
    bool fits = true;
    if (const char* made = lua_tostring(state, -1)) {
        PushMetatable(state, made);
        fits = Satisfies(state, -1, type);
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return fits;
}

// Whether the script made the object with `new` and no native owner took it
// since: only such an object may be handed to the state's collector.
bool IsScriptsOwn(lua_State* state, void* object)
{
    PushRegistryTable(state, kDeletableKey);
    lua_pushlightuserdata(state, object);
    lua_rawget(state, -2);
    const bool own = !lua_isnil(state, -1);
    lua_pop(state, 2);
    return own;
}

int ScriptTakeOwnership(lua_State* state)
{
    bool taken = CopyOf(state, 1) != nullptr;  // a copy is the state's already
    if (!taken && BoxOf(state, 1) && IsScriptsOwn(state, AddressOf(state, 1)) && PushClassMetatable(state, 1)) {
        // The collector of a class the box was cast to would not destroy it.
        const Type* type = TypeOfMetatable(state, -1);
        const bool madeAs = type && WasMadeAs(state, AddressOf(state, 1), type->name.c_str());
        lua_pushstring(state, ".collector");
        lua_rawget(state, -2);
        if (madeAs && lua_iscfunction(state, -1) && AddressOf(state, 1)) {
            PushRegistryTable(state, kGcKey);
            lua_pushlightuserdata(state, AddressOf(state, 1));
            lua_pushvalue(state, -3);
            lua_rawset(state, -3);
            MakeCollected(state, 1);
            taken = true;
        }
    }
    lua_pushboolean(state, taken);
    return 1;
}

int ScriptReleaseOwnership(lua_State* state)
{
    // A copy lives inside its box: native code cannot take it over.
    const bool isObject = BoxOf(state, 1) != nullptr && !CopyOf(state, 1);
    if (isObject) {
        PushRegistryTable(state, kGcKey);
        lua_pushlightuserdata(state, AddressOf(state, 1));
        lua_pushnil(state);
        lua_rawset(state, -3);
    }
    lua_pushboolean(state, isObject);
    return 1;
}

// The class the object is, as its family tells it, for an object boxed as
// `boxed`; null when no family of the names `boxed` satisfies tells.
const Type* RealTypeOf(lua_State* state, const Type* boxed, const void* object)
{
    TypeTable* types = TypesOf(state);
    if (!types || !boxed || !object || types->realTypes.empty())
        return nullptr;
    auto found = types->realTypes.find(boxed->name);
    for (auto name = boxed->satisfies.begin(); found == types->realTypes.end() && name != boxed->satisfies.end(); ++name)
        found = types->realTypes.find(*name);
    return found == types->realTypes.end() ? nullptr : FindType(types, found->second(object));
}

// The class the object of the box at 1 is known to be when casting it to
// `type` would make it what it is not; null when the cast fits. A copy and an
// object a script made are exactly their class; what native code handed out
// is its box's class or one derived from it, so a cast down its line fits.
const Type* CastFrom(lua_State* state, const char* type)
{
    if (lua_type(state, 1) != LUA_TUSERDATA)
        return nullptr;
    const Type* known = CastFromOf(state, 1);
    bool exact = CopyOf(state, 1) != nullptr;
    PushRegistryTable(state, kMadeAsKey);
    lua_pushlightuserdata(state, AddressOf(state, 1));
    lua_rawget(state, -2);
    if (const char* made = lua_tostring(state, -1)) {
        known = known ? known : FindType(TypesOf(state), made);
        exact = true;
    }
    lua_pop(state, 2);
    if (!known && lua_getmetatable(state, 1)) {
        known = TypeOfMetatable(state, -1);
        lua_pop(state, 1);
    }
    if (const Type* real = exact ? nullptr : RealTypeOf(state, known, AddressOf(state, 1))) {
        known = real;
        exact = true;
    }
    if (!known || TypeSatisfies(known, type))
        return nullptr;
    const Type* target = FindType(TypesOf(state), type);
    const bool down = !exact && TypeSatisfies(target, known->name.c_str());
    return down ? nullptr : known;
}

void PushUserType(lua_State* state, void* object, const char* type, bool runHooks);

int ScriptCast(lua_State* state)
{
    // Another library's userdata holds no object of ours, only its own block.
    const bool foreign = lua_type(state, 1) == LUA_TUSERDATA && !IsBox(state, 1);
    void* object = foreign ? nullptr : AddressOf(state, 1);
    if (!object) {
        lua_pushnil(state);
        return 1;
    }
    const char* type = lua_tostring(state, 2);
    if (!type)
        return luaL_error(state, "%s", "Invalid arguments for 'tolua.cast' function");
    PushMetatable(state, type);
    if (lua_isnil(state, -1))
        return luaL_error(state, "%s", "Unknown 'type' for 'tolua.cast' function");
    const Type* castFrom = CastFrom(state, type);
    if (CopyOf(state, 1)) {
        // A copy has no entry in "tolua_ubox": its own box changes type.
        lua_getmetatable(state, 1);
        if (!Satisfies(state, -1, type)) {
            PushCollectingMetatable(state, type);
            lua_setmetatable(state, 1);
        }
        lua_settop(state, 1);
    } else {
        // A hook would mark the object as what it is not, in its own memory.
        PushUserType(state, object, type, castFrom == nullptr);
    }
    if (lua_type(state, -1) == LUA_TUSERDATA)
        static_cast<BoxBlock*>(lua_touserdata(state, -1))->castFrom = castFrom;
    return 1;
}

int ScriptRelease(lua_State* state)
{
    // A copy is destroyed: forgotten, nothing would ever destroy it.
    if (!tolua_destroycopy(state, 1)) {
        if (void* object = BoxOf(state, 1) ? AddressOf(state, 1) : nullptr)
            tolua_release(state, object);
    }
    lua_settop(state, 1);
    return 1;
}


// A value read through a view: tables come as views of their own, and the
// bookkeeping entries of class tables not at all.
void PushViewed(lua_State* state)
{
    if (lua_istable(state, -1)) {
        tolua_pushreadonly(state, -1);
        lua_remove(state, -2);
    }
}

int ReadOnlyIndex(lua_State* state)
{
    if (IsBookkeepingKey(state, 2)) {
        lua_pushnil(state);
        return 1;
    }
    lua_pushvalue(state, 2);
    lua_gettable(state, lua_upvalueindex(1));
    PushViewed(state);
    return 1;
}

int ReadOnlyRefuse(lua_State* state)
{
    return luaL_error(state, "%s", kReadOnlyRefusal);
}

// The iterator of pairs() over a view: next() of the table, viewed.
int ReadOnlyNext(lua_State* state)
{
    lua_settop(state, 2);
    lua_pushvalue(state, 2);
    while (lua_next(state, lua_upvalueindex(1))) {
        if (!IsBookkeepingKey(state, -2)) {
            PushViewed(state);
            return 2;
        }
        lua_pop(state, 1);
    }
    lua_pushnil(state);
    return 1;
}

int ReadOnlyPairs(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushcclosure(state, ReadOnlyNext, 1);
    lua_pushvalue(state, 1);
    lua_pushnil(state);
    return 3;
}

// Pushes the class table a value stands for: the table itself, or the one a
// read-only view shows.
void PushClassTable(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    PushRegistryTable(state, kReadOnlyKey);
    lua_pushvalue(state, index);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        lua_pushvalue(state, index);
    }
}

// Stores the value on top under the key below it in the table at `table`
// (popping both); an event ("__" name) stored in a class metatable is stored
// in its collecting twin too, so that both serve every box alike.
void SetInClass(lua_State* state, int table)
{
    table = lua_absindex(state, table);
    const bool event = lua_type(state, -2) == LUA_TSTRING && std::strncmp(lua_tostring(state, -2), "__", 2) == 0;
    const Type* type = event ? TypeOfMetatable(state, table) : nullptr;
    if (type && type->collecting && type->collecting != lua_topointer(state, table)) {
        const std::string_view key = lua_tostring(state, -2);
        if (key != "__gc" && key != "__metatable") {
            lua_rawgeti(state, LUA_REGISTRYINDEX, type->collectingRef);
            lua_pushvalue(state, -3);
            lua_pushvalue(state, -3);
            lua_rawset(state, -3);
            lua_pop(state, 1);
        }
    }
    lua_rawset(state, table);
}

// Makes the collecting twin of the class metatable on top, made just now: the
// same events (the same "__index", so both share its lookup table) and
// "__gc"; scripts see the class metatable as the metatable of its boxes.
void NewCollectingTwin(lua_State* state, Type& type)
{
    const int metatable = lua_gettop(state);
    lua_newtable(state);
    lua_pushnil(state);
    while (lua_next(state, metatable)) {
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, -4);
    }
    lua_pushcfunction(state, ClassGcEvent);
    lua_setfield(state, -2, "__gc");
    lua_pushvalue(state, metatable);
    lua_setfield(state, -2, "__metatable");
    lua_pushvalue(state, -1);
    lua_pushstring(state, type.name.c_str());
    lua_rawset(state, LUA_REGISTRYINDEX);  // its name, as for the class metatable
    TypesOf(state)->byMetatable.Alias(lua_topointer(state, -1), type);
    type.collecting = lua_topointer(state, -1);
    type.collectingRef = luaL_ref(state, LUA_REGISTRYINDEX);
}

}  // namespace

lua_State* tolua_newstate()
{
    auto data = std::make_unique<StateData>();
    lua_State* state = lua_newstate(Allocate, data.get());
    if (!state)
        return nullptr;
    data.release();  // tolua_close deletes it
    lua_atpanic(state, Panic);
    return state;
}

size_t tolua_memoryinuse(lua_State* state)
{
    const StateData* data = DataOf(state);
    return data ? data->inUse : 0;
}

size_t tolua_memorygrown(lua_State* state)
{
    const StateData* data = DataOf(state);
    return data ? data->grown : 0;
}

void tolua_setmemoryceiling(lua_State* state, size_t ceiling)
{
    if (StateData* data = DataOf(state)) {
        data->ceiling = ceiling;
        data->refused = false;
    }
}

void tolua_setmemorylimit(lua_State* state, size_t limit)
{
    if (StateData* data = DataOf(state))
        data->limit = limit;
}

bool tolua_memoryrefused(lua_State* state)
{
    const StateData* data = DataOf(state);
    return data && data->refused;
}

void tolua_close(lua_State* state)
{
    void* data = nullptr;
    const bool withData = lua_getallocf(state, &data) == Allocate;
    lua_close(state);
    if (withData)
        delete static_cast<StateData*>(data);
}

void tolua_open(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_getfield(state, LUA_REGISTRYINDEX, "tolua_opened");
    if (lua_isboolean(state, -1)) {
        lua_settop(state, top);
        return;
    }
    lua_pushboolean(state, 1);
    lua_setfield(state, LUA_REGISTRYINDEX, "tolua_opened");
    void* data = nullptr;
    if (lua_getallocf(state, &data) != Allocate) {
        Types::Make(state);
        BoxTable::Make(state);
    }
    Boxes* boxes = BoxesOf(state);
    MakeSlotTable(state, boxes, boxes->capacity);
    lua_newtable(state);
    lua_pushcfunction(state, CycleEnded);
    lua_setfield(state, -2, "__gc");
    lua_rawsetp(state, LUA_REGISTRYINDEX, kCycleKey);
    WatchCycle(state);
    NewRegistryTable(state, kGcKey, nullptr);
    NewRegistryTable(state, kDeletableKey, nullptr);
    NewRegistryTable(state, kMadeAsKey, nullptr);
    NewRegistryTable(state, kReadOnlyKey, "k");
    NewRegistryTable(state, kReadOnlyViewKey, "kv");
    NewRegistryTable(state, kLookupsKey, nullptr);
    tolua_newmetatable(state, "tolua_commonclass");
    lua_settop(state, top);
    tolua_beginmodule(state, nullptr);
    tolua_module(state, "tolua");
    tolua_beginmodule(state, "tolua");
    tolua_function(state, "type", ScriptType);
    tolua_function(state, "takeownership", ScriptTakeOwnership);
    tolua_function(state, "releaseownership", ScriptReleaseOwnership);
    tolua_function(state, "cast", ScriptCast);
    tolua_function(state, "release", ScriptRelease);
    lua_settop(state, top);
}

void tolua_newmetatable(lua_State* state, const char* name)
{
    if (luaL_newmetatable(state, MetatableKey(name).c_str())) {
        const std::string typeName(TypeName(name));
        lua_pushvalue(state, -1);
        lua_pushstring(state, typeName.c_str());
        lua_rawset(state, LUA_REGISTRYINDEX);
        TypeTable* types = TypesOf(state);
        Type& type = types->byMetatable[lua_topointer(state, -1)];
        type.name = typeName;
        type.constName = "const " + typeName;
        lua_pushvalue(state, -1);
        type.metatableRef = luaL_ref(state, LUA_REGISTRYINDEX);
        types->byName[typeName] = &type;
        const luaL_Reg events[] = {
            {"__newindex", ClassNewindexEvent}, {"__add", ClassAddEvent}, {"__sub", ClassSubEvent},
            {"__mul", ClassMulEvent},           {"__div", ClassDivEvent}, {"__lt", ClassLtEvent},
            {"__le", ClassLeEvent},             {"__eq", ClassEqEvent},   {nullptr, nullptr},
        };
        luaL_setfuncs(state, events, 0);
        lua_newtable(state);  // the lookup table of its "__index"
        PushRegistryTable(state, kLookupsKey);
        lua_pushvalue(state, -2);
        lua_pushboolean(state, 1);
        lua_rawset(state, -3);
        lua_pop(state, 1);
        lua_pushvalue(state, -2);  // the class whose walks it remembers
        lua_pushcclosure(state, ClassIndexEvent, 2);
        lua_setfield(state, -2, "__index");
        NewCollectingTwin(state, type);
    }
    lua_pop(state, 1);
}

void tolua_usertype(lua_State* state, const char* name)
{
    Trace(state, "usertype", name);
    const std::string constant = "const " + std::string(name).substr(0, kMaxTypeName);
    tolua_newmetatable(state, constant.c_str());
    tolua_newmetatable(state, name);
    MapSuper(state, name, constant.c_str());
}

void tolua_module(lua_State* state, const char* name)
{
    ForgetLookups(state);
    if (!name)
        return;
    lua_getfield(state, -1, name);
    const bool isTable = lua_istable(state, -1);
    lua_pop(state, 1);
    if (isTable)
        return;
    lua_newtable(state);
    lua_setfield(state, -2, name);
}

void tolua_beginmodule(lua_State* state, const char* name)
{
    if (name) {
        lua_pushstring(state, name);
        lua_rawget(state, -2);
    } else {
        lua_pushglobaltable(state);
    }
}

void tolua_endmodule(lua_State* state)
{
    lua_pop(state, 1);
}

// Sets the metatable of `name`'s metatable to the one of `base`, or to the
// common class.
static void Inherit(lua_State* state, const char* name, const char* base)
{
    PushMetatable(state, name);
    if (base && *base)
        PushMetatable(state, base);
    else
        PushMetatable(state, "tolua_commonclass");
    lua_setmetatable(state, -2);
    lua_pop(state, 1);
}

void tolua_cclass(lua_State* state, const char* lname, const char* name, const char* base, lua_CFunction collector)
{
    ForgetLookups(state);
    Trace(state, "class", lname);
    const std::string cname = "const " + std::string(name).substr(0, kMaxTypeName);
    const std::string cbase = "const " + std::string(base ? base : "").substr(0, kMaxTypeName);
    Inherit(state, name, base);
    Inherit(state, cname.c_str(), name);
    MapSuper(state, cname.c_str(), cbase.c_str());
    MapSuper(state, name, base);
    PushMetatable(state, name);
    lua_pushstring(state, ".collector");
    if (collector)
        lua_pushcfunction(state, collector);
    else
        lua_pushboolean(state, 0);
    lua_rawset(state, -3);
    lua_pushstring(state, lname);
    lua_insert(state, -2);
    lua_rawset(state, -3);
}

void tolua_function(lua_State* state, const char* name, lua_CFunction function)
{
    ForgetLookups(state);
    Trace(state, "function", name);
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    SetInClass(state, -3);
}

void tolua_constant(lua_State* state, const char* name, double value)
{
    ForgetLookups(state);
    Trace(state, "constant", name);
    lua_pushstring(state, name);
    lua_pushnumber(state, value);
    lua_rawset(state, -3);
}

// Gets or makes the table current[key].
static void PushAccessorTable(lua_State* state, const char* key)
{
    lua_pushstring(state, key);
    lua_rawget(state, -2);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushstring(state, key);
    lua_pushvalue(state, -2);
    lua_rawset(state, -4);
}

void tolua_variable(lua_State* state, const char* name, lua_CFunction getter, lua_CFunction setter)
{
    ForgetLookups(state);
    Trace(state, "variable", name);
    PushAccessorTable(state, ".get");
    lua_pushcfunction(state, getter);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
    if (!setter)
        return;
    PushAccessorTable(state, ".set");
    lua_pushcfunction(state, setter);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

namespace {

// Boxes `object` as `type`; the box hooks of `type` hear of it only when it
// is one, which a box cast to a class it is not is not.
void PushUserType(lua_State* state, void* object, const char* type, bool runHooks)
{
    if (!object) {
        lua_pushnil(state);
        return;
    }
    Boxes* boxes = BoxesOf(state);
    if (boxes)
        MakeRoom(state, boxes);
    TypeTable* types = TypesOf(state);
    Type* boxType = FindType(types, type);
    int slot = boxes ? boxes->index.Find(object) : 0;
    if (!PushBoxAt(state, boxes, slot)) {
        // Making the box may run a collection cycle's end, which numbers the
        // slots anew: then the table and the slot are looked up again.
        const unsigned numbering = boxes ? boxes->numbering : 0;
        *static_cast<BoxBlock*>(lua_newuserdata(state, sizeof(BoxBlock))) = {object, false, nullptr};
        if (boxes) {
            PushSlotTable(state, boxes);
            if (boxes->numbering != numbering)
                slot = boxes->index.Find(object);
            lua_pushvalue(state, -2);
            lua_rawseti(state, -2, slot ? slot : boxes->Add(object));
            lua_pop(state, 1);
        }
        PushMetatableOf(state, boxType, false);
        lua_setmetatable(state, -2);
        if (runHooks)
            RunBoxHooks(types, boxType, object, type);
    } else {
        lua_getmetatable(state, -1);
        const bool keep = lua_istable(state, -1) && Satisfies(state, -1, type);
        const bool collected = lua_istable(state, -1) && IsCollecting(state, -1);
        lua_pop(state, 1);
        if (!keep) {
            // Native code knows what its object is: no earlier cast holds.
            static_cast<BoxBlock*>(lua_touserdata(state, -1))->castFrom = nullptr;
            PushMetatableOf(state, boxType, collected);
            lua_setmetatable(state, -2);
            if (runHooks)
                RunBoxHooks(types, boxType, object, type);
        }
    }
}

}  // namespace

void tolua_pushusertype(lua_State* state, void* object, const char* type)
{
    PushUserType(state, object, type, true);
}

void tolua_boxhook(lua_State* state, const char* type, tolua_BoxHook hook)
{
    TypeTable* types = TypesOf(state);
    if (!types)
        return;
    types->boxHooks[std::string(TypeName(type))] = hook;
    ++types->hooksRevision;
}

void tolua_realtype(lua_State* state, const char* type, tolua_RealType realType)
{
    if (TypeTable* types = TypesOf(state))
        types->realTypes[std::string(TypeName(type))] = realType;
}

void tolua_pushowned(lua_State* state, void* object, const char* type, lua_CFunction collector)
{
    NoteMadeAs(state, object, type);
    PushRegistryTable(state, kGcKey);
    lua_pushlightuserdata(state, object);
    lua_pushcfunction(state, collector);
    lua_rawset(state, -3);
    lua_pop(state, 1);
    tolua_pushusertype(state, object, type);
    MakeCollected(state, -1);
}

void* tolua_newcopyblock(lua_State* state, std::size_t size, void (*destroy)(void* copy), const char* type)
{
    auto* block = static_cast<CopyBlock*>(lua_newuserdata(state, kCopyOffset + size));
    block->address = reinterpret_cast<char*>(block) + kCopyOffset;
    block->peered = false;
    block->castFrom = nullptr;
    block->destroy = destroy;
    PushCollectingMetatable(state, type);
    lua_setmetatable(state, -2);
    return block->address;
}

bool tolua_destroycopy(lua_State* state, int index)
{
    CopyBlock* block = CopyOf(state, index);
    if (!block)
        return false;
    DestroyCopy(state, block, lua_rawlen(state, index) - kCopyOffset);
    return true;
}

void tolua_pushstring(lua_State* state, const char* text)
{
    if (text)
        lua_pushstring(state, text);
    else
        lua_pushnil(state);
}

double tolua_tonumber(lua_State* state, int index, double def)
{
    if (lua_gettop(state) < index)
        return def;
    double number = 0;
    return ReadNumber(state, index, &number) ? number : 0;
}

const char* tolua_tostring(lua_State* state, int index, const char* def)
{
    if (lua_gettop(state) < index)
        return def;
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    ScriptBudget::ChargeBytes(state, length);
    return text;
}

bool tolua_toboolean(lua_State* state, int index, bool def)
{
    return lua_gettop(state) < index ? def : lua_toboolean(state, index);
}

void* tolua_tousertype(lua_State* state, int index)
{
    return AddressOf(state, index);  // nothing at `index` is no userdata
}

static bool Fail(tolua_Error* error, int index, const char* type)
{
    if (error) {
        error->index = index;
        error->array = 0;
        error->type = type;
    }
    return false;
}

bool tolua_isusertype(lua_State* state, int index, const char* type, tolua_Error* error)
{
    if (lua_gettop(state) < index)
        return Fail(error, index, type);
    if (lua_isnil(state, index))
        return true;
    if (lua_isuserdata(state, index) && lua_getmetatable(state, index)) {
        const bool fits = Satisfies(state, -1, type);
        lua_pop(state, 1);
        if (fits && (lua_type(state, index) != LUA_TUSERDATA || CastFits(state, index, type)))
            return true;
    }
    return Fail(error, index, type);
}

void* tolua_toobject(lua_State* state, int index, const char* type, tolua_Error* error)
{
    // Every wrapper reads its self this way: the fewest calls into the state.
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) {
        Fail(error, index, type);
        return nullptr;
    }
    const bool fits = Satisfies(state, -1, type);
    lua_pop(state, 1);
    void* object = fits && CastFits(state, index, type) ? *static_cast<void**>(lua_touserdata(state, index)) : nullptr;
    if (!object)
        Fail(error, index, type);
    return object;
}

void* tolua_toself(lua_State* state, const char* type, tolua_Error* error)
{
    void* self = tolua_toobject(state, 1, type, error);
    constexpr std::string_view constant = "const ";
    if (!self && error && std::string_view(type).substr(0, constant.size()) == constant)
        error->type = type + constant.size();
    return self;
}

bool tolua_isobject(lua_State* state, int index, const char* type, tolua_Error* error)
{
    return tolua_toobject(state, index, type, error) != nullptr;
}

bool tolua_isusertable(lua_State* state, int index, const char* type, tolua_Error* error)
{
    if (lua_istable(state, index)) {
        PushClassTable(state, index);
        const Type* found = TypeOfMetatable(state, -1);
        lua_pop(state, 1);
        const std::string_view wanted = TypeName(type);
        constexpr std::string_view constant = "const ";
        const bool fits = found && (found->name == wanted || (wanted.substr(0, constant.size()) == constant &&
                                                               wanted.substr(constant.size()) == found->name));
        if (fits)
            return true;
    }
    return Fail(error, index, type);
}

bool tolua_isnumber(lua_State* state, int index, tolua_Error* error)
{
    double number = 0;
    return ReadNumber(state, index, &number) || Fail(error, index, "number");
}

bool tolua_isstring(lua_State* state, int index, tolua_Error* error)
{
    return lua_isnoneornil(state, index) || lua_isstring(state, index) || Fail(error, index, "string");
}

bool tolua_isnoobj(lua_State* state, int index, tolua_Error* error)
{
    return lua_gettop(state) < index || Fail(error, index, "[no object]");
}

const char* tolua_typename(lua_State* state, int index)
{
    if (index < 1 || lua_gettop(state) < index) {
        lua_pushstring(state, "[no object]");
    } else if (lua_type(state, index) == LUA_TUSERDATA) {
        if (lua_getmetatable(state, index)) {
            lua_rawget(state, LUA_REGISTRYINDEX);
            if (!lua_isstring(state, -1)) {
                lua_pop(state, 1);
                lua_pushstring(state, "[undefined]");
            }
        } else {
            lua_pushstring(state, "userdata");
        }
    } else if (lua_type(state, index) == LUA_TTABLE) {
        PushClassTable(state, index);  // a read-only view stands for its class
        lua_rawget(state, LUA_REGISTRYINDEX);
        if (lua_isstring(state, -1)) {
            lua_pushstring(state, "class ");
            lua_insert(state, -2);
            lua_concat(state, 2);
        } else {
            lua_pop(state, 1);
            lua_pushstring(state, "table");
        }
    } else {
        lua_pushstring(state, luaL_typename(state, index));
    }
    return lua_tostring(state, -1);
}

void tolua_error(lua_State* state, const char* message, const tolua_Error* error)
{
    if (message[0] != '#' || !error) {
        luaL_error(state, "%s", message);
    } else if (message[1] == 'f') {
        // The type name stays on the stack: raising unwinds without destructors.
        const char* found = FoundTypeName(state, error->index);
        luaL_error(state, "%s\n     argument #%d is '%s'; '%s' expected.\n", message + 2, error->index, found,
                   error->type);
    } else {
        const char* found = FoundTypeName(state, lua_gettop(state));
        luaL_error(state, "%s\n     value is '%s'; '%s' expected.\n", message + 2, found, error->type);
    }
    std::abort();  // luaL_error does not return
}

// Forgets an object: its box holds null from now on. False when it had no box
// (or only one that was collected).
static bool Release(lua_State* state, const void* object)
{
    Boxes* boxes = BoxesOf(state);
    PushSlotTable(state, boxes);
    const int slot = PushBoxOf(state, boxes, -1, object);
    void** box = BoxOf(state, -1);
    if (box)
        *box = nullptr;
    lua_pop(state, 1);
    if (slot) {
        lua_pushnil(state);
        lua_rawseti(state, -2, slot);
        boxes->Remove(object, slot);
    }
    lua_pop(state, 1);
    return box != nullptr;
}

void tolua_release(lua_State* state, void* object)
{
    Release(state, object);
}

bool tolua_releaserange(lua_State* state, const void* begin, std::size_t size)
{
    Boxes* boxes = BoxesOf(state);
    if (!boxes)
        return false;
    bool released = false;
    for (const void* object : boxes->index.Within(begin, size))
        released = Release(state, object) || released;
    return released;
}

void tolua_markdeletable(lua_State* state, void* object, const char* type)
{
    NoteMadeAs(state, object, type);
    PushRegistryTable(state, kDeletableKey);
    lua_pushlightuserdata(state, object);
    lua_pushboolean(state, 1);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

bool tolua_takedeletable(lua_State* state, void* object, const char* type)
{
    if (!tolua_isdeletable(state, object, type))
        return false;
    for (const char* key : {kDeletableKey, kGcKey}) {
        PushRegistryTable(state, key);
        lua_pushlightuserdata(state, object);
        lua_pushnil(state);
        lua_rawset(state, -3);
        lua_pop(state, 1);
    }
    NoteMadeAs(state, object, nullptr);  // its class is forgotten with it
    return true;
}

bool tolua_isdeletable(lua_State* state, void* object, const char* type)
{
    if (!WasMadeAs(state, object, type))
        return false;
    bool owned = false;
    for (const char* key : {kDeletableKey, kGcKey}) {
        PushRegistryTable(state, key);
        lua_pushlightuserdata(state, object);
        lua_rawget(state, -2);
        owned = owned || !lua_isnil(state, -1);
        lua_pop(state, 2);
    }
    return owned;
}

void tolua_pushreadonly(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    PushRegistryTable(state, kReadOnlyViewKey);
    lua_pushvalue(state, index);
    lua_rawget(state, -2);
    if (lua_istable(state, -1)) {
        lua_remove(state, -2);
        return;
    }
    lua_pop(state, 1);
    lua_newtable(state);  // the view
    lua_newtable(state);  // its metatable, which scripts cannot reach
    lua_pushvalue(state, index);
    lua_pushcclosure(state, ReadOnlyIndex, 1);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, ReadOnlyRefuse);
    lua_setfield(state, -2, "__newindex");
    lua_pushvalue(state, index);
    lua_pushcclosure(state, ReadOnlyPairs, 1);
    lua_setfield(state, -2, "__pairs");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, -2);
    lua_pushvalue(state, index);
    lua_pushvalue(state, -2);
    lua_rawset(state, -4);  // table -> view
    PushRegistryTable(state, kReadOnlyKey);
    lua_pushvalue(state, -2);
    lua_pushvalue(state, index);
    lua_rawset(state, -3);  // view -> table
    lua_pop(state, 1);
    lua_remove(state, -2);
}
