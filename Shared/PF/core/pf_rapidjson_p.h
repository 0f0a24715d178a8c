#pragma once
// rapidjson as the JSON reader and writer use it. Include only from .cpp files:
// rapidjson never appears in a public header.
//
// Every source that uses rapidjson in our programs includes it through this
// header, so all of them instantiate its templates with the same check: a failed
// internal check throws instead of aborting the process. The reader turns such a
// throw into an error at its entry; the writer checks its own state before each
// call, so none of rapidjson's checks can fail there.

struct PFi_RapidJSONFault {
    const char* fCheck;  // the text of the failed check
};

#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : throw PFi_RapidJSONFault {#x})

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>

// Thrown by the readers' allocator when the system refuses memory. rapidjson
// uses what it allocates without a check; a throw instead of a null pointer ends
// the parse, and the reader's entry turns it into a "not enough memory" error.
// The pool frees whatever the parse had built when the document goes.
struct PFi_JSONOutOfMemory {};

class PFi_JSONAllocator {
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size)
    {
        if (size == 0)
            return nullptr;
        return Checked(std::malloc(size));
    }
    void* Realloc(void* original, size_t, size_t newSize)
    {
        if (newSize == 0) {
            std::free(original);
            return nullptr;
        }
        return Checked(std::realloc(original, newSize));
    }
    static void Free(void* pointer) { std::free(pointer); }

private:
    static void* Checked(void* pointer)
    {
        if (!pointer)
            throw PFi_JSONOutOfMemory {};
        return pointer;
    }
};

// The parsed tree of every reader: the memory pool and the parse stack both
// allocate through the checked allocator.
using PFi_JSONDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<PFi_JSONAllocator>, PFi_JSONAllocator>;
using PFi_JSONValue = PFi_JSONDocument::ValueType;
