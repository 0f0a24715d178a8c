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

#include <cstdint>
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

// Hands a reader's events to a document, refusing to open more than `limit`
// objects and arrays inside one another: the refusal ends the parse.
template <class Document>
class PFi_DepthLimitedBuilder {
public:
    using Ch = typename Document::Ch;

    PFi_DepthLimitedBuilder(Document& document, int limit) : fDocument(document), fRoom(limit) {}

    bool Null() { return fDocument.Null(); }
    bool Bool(bool value) { return fDocument.Bool(value); }
    bool Int(int value) { return fDocument.Int(value); }
    bool Uint(unsigned value) { return fDocument.Uint(value); }
    bool Int64(int64_t value) { return fDocument.Int64(value); }
    bool Uint64(uint64_t value) { return fDocument.Uint64(value); }
    bool Double(double value) { return fDocument.Double(value); }
    bool RawNumber(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return fDocument.RawNumber(text, length, copy);
    }
    bool String(const Ch* text, rapidjson::SizeType length, bool copy) { return fDocument.String(text, length, copy); }
    bool Key(const Ch* text, rapidjson::SizeType length, bool copy) { return fDocument.Key(text, length, copy); }
    bool StartObject() { return --fRoom >= 0 && fDocument.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        ++fRoom;
        return fDocument.EndObject(members);
    }
    bool StartArray() { return --fRoom >= 0 && fDocument.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        ++fRoom;
        return fDocument.EndArray(elements);
    }

private:
    Document& fDocument;
    int fRoom;  // how many more may open
};

// Parses `text` into `document` with rapidjson's recursive parser, its
// fastest, as long as the text nests no deeper than the stack affords on any
// thread. A text that nests deeper, or does not parse, is parsed again by its
// iterative parser, whose depth costs heap instead of stack: that parse gives
// the tree and the error.
template <class Document>
void PFi_ParseJSON(Document& document, const char* text, size_t length)
{
    constexpr int kRecursiveDepth = 256;
    bool parsed = false;
    auto parseShallow = [&](Document& tree) {
        rapidjson::MemoryStream bytes(text, length);
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, PFi_JSONAllocator> reader;
        PFi_DepthLimitedBuilder<Document> builder(tree, kRecursiveDepth);
        parsed = !reader.template Parse<rapidjson::kParseDefaultFlags>(input, builder).IsError();
        return parsed;
    };
    document.Populate(parseShallow);
    if (!parsed)
        document.template Parse<rapidjson::kParseIterativeFlag>(text, length);
}
