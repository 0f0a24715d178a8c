/*
 * Loads JSON text, or a recorded sequence of writer calls, into a rapidjson tree and reads typed
 * values from it through a stack of positions. A load pushes the root; keyed readObject() and
 * readArray() push what they enter, run the caller's function and pop again. Keyed reads look up
 * their name in the object on top. A wrong type or a missing required key throws, and
 * catchReadFailures() turns that into false and an error, so reads of files that may be damaged
 * belong inside it. An absent optional key just gives false.
 */
#include "zavodocreader.h"

#include "pf_colorvector.h"
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_message.h"
#include "pf_point.h"
#include "pf_rapidjson_p.h"
#include "pf_rect.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"
#include "pf_vector3.h"
#include "zavodoclimits.h"
#include "zavodocrecord.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

using Value = PFi_JSONValue;

// One reporter serves all readers of the process. It is atomic so that it can be exchanged while
// another thread reads; null sends reports to stderr.
std::atomic<ZavoDocReader::MissingKeyReporter> gMissingKeyReporter{nullptr};

enum class Kind { kBool, kObject, kArray, kInt, kUint, kDouble, kString };

// These tests overlap: 5 is both an int and an unsigned, while a whole number written without a
// fraction is not a double.
bool IsKind(const Value& value, Kind kind)
{
    switch (kind) {
    case Kind::kBool: return value.IsBool();
    case Kind::kObject: return value.IsObject();
    case Kind::kArray: return value.IsArray();
    case Kind::kInt: return value.IsInt();
    case Kind::kUint: return value.IsUint();
    case Kind::kDouble: return value.IsDouble();
    case Kind::kString: return value.IsString();
    }
    return false;
}

const char* KindName(Kind kind)
{
    // Indexed by the value of Kind, so the order has to follow the enum.
    static const char* const kNames[] = {"BOOL", "OBJECT", "ARRAY", "INT", "UINT", "DOUBLE", "STRING"};
    return kNames[int(kind)];
}

// The found name leaves out the kind asked for: an unsigned read of -1 finds
// "INT", an int read of 3000000000 finds "UINT".
const char* FoundName(const Value& value, Kind expected)
{
    for (Kind kind : {Kind::kBool, Kind::kObject, Kind::kArray, Kind::kInt, Kind::kUint, Kind::kDouble, Kind::kString}) {
        if (kind != expected && IsKind(value, kind))
            return KindName(kind);
    }
    // Null ends here, and so do integers that need more than 32 bits, such as 5000000000.
    return "UNKNOWN";
}

// JSON has one number type: a read of a double takes any number, whole ones
// too (2 as another tool writes 2.0). Mismatches still name the kinds apart.
bool Accepts(const Value& value, Kind kind)
{
    return kind == Kind::kDouble ? value.IsNumber() : IsKind(value, kind);
}

[[noreturn]] void Mismatch(const Value& value, Kind kind)
{
    throw PF_DocumentReader::TypeMismatch {KindName(kind), FoundName(value, kind)};
}

// Every read checks its value's kind; the throw lies apart, so that the check
// itself stays small enough to sit in each read.
const Value& Expect(const Value& value, Kind kind)
{
    if (!Accepts(value, kind)) [[unlikely]]
        Mismatch(value, kind);
    return value;
}

bool SetError(PF_Error** error, int code, const char* reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason, ZavoDocReader::kErrorDomain);
    return false;
}

// Hands recorded calls to rapidjson's tree builder as its parser would: integers
// by the same width and sign, texts copied, closes with their counts.
class TreeBuilder final : public PF_JSONSink {
public:
    explicit TreeBuilder(PFi_JSONDocument& tree) : fTree(tree) {}

    // One complete value was built.
    bool IsComplete() const { return fOpen.empty() && fValues == 1; }

    void startObject() override
    {
        // Counted before the push, so that the new object counts as an element of the array around
        // it and not of itself.
        Counted();
        fOpen.push_back({false, 0});
        fTree.StartObject();
    }
    void endObject() override
    {
        // rapidjson takes as many members off its own stack as the count says, so a close that
        // does not fit must be stopped before it gets there.
        if (fOpen.empty() || fOpen.back().fArray)
            throw PFi_RapidJSONFault{"close without its object"};
        fTree.EndObject(Close());
    }
    void startArray() override
    {
        Counted();
        fOpen.push_back({true, 0});
        fTree.StartArray();
    }
    void endArray() override
    {
        if (fOpen.empty() || !fOpen.back().fArray)
            throw PFi_RapidJSONFault{"close without its array"};
        fTree.EndArray(Close());
    }
    void key(const char* name, size_t length) override
    {
        if (fOpen.empty() || fOpen.back().fArray)
            throw PFi_RapidJSONFault{"name outside an object"};
        // In an object the name is what counts; Counted() then passes over the value that follows,
        // so a pair is one member.
        ++fOpen.back().fCount;
        fTree.Key(name, static_cast<rapidjson::SizeType>(length), true);
    }
    void string(const char* text, size_t length) override
    {
        Counted();
        fTree.String(text, static_cast<rapidjson::SizeType>(length), true);
    }
    void integer(long long value) override
    {
        Counted();
        // 7 goes in as Uint, 5000000000 as Uint64, -5 as Int and -3000000000 as Int64. A Uint up
        // to INT_MAX also answers to IsInt(), so int reads find it.
        if (value >= 0 && value <= UINT_MAX)
            fTree.Uint(static_cast<unsigned>(value));
        else if (value >= 0)
            fTree.Uint64(static_cast<uint64_t>(value));
        else if (value >= INT_MIN)
            fTree.Int(static_cast<int>(value));
        else
            fTree.Int64(static_cast<int64_t>(value));
    }
    void boolean(bool value) override
    {
        Counted();
        fTree.Bool(value);
    }
    void null() override
    {
        Counted();
        fTree.Null();
    }
    void number(double value) override
    {
        Counted();
        fTree.Double(value);
    }

private:
    struct Open {
        bool fArray;
        rapidjson::SizeType fCount;  // elements, or names of members
    };

    // Books one value where it belongs: outermost, in an array, or nowhere when its name was
    // already counted. For {"a":1,"b":[2,3]} the array closes with 2, the object with 2, and
    // fValues ends at 1.
    void Counted()
    {
        if (fOpen.empty())
            ++fValues;
        else if (fOpen.back().fArray)
            ++fOpen.back().fCount;
    }
    // Needs an open level: endObject() and endArray() have checked that before they call it.
    rapidjson::SizeType Close()
    {
        const rapidjson::SizeType count = fOpen.back().fCount;
        fOpen.pop_back();
        return count;
    }

    PFi_JSONDocument& fTree;
    std::vector<Open> fOpen;
    int fValues = 0;  // at the outermost level
};

} // namespace

// The stack holds plain pointers into the trees that fDocuments owns, so a tree must not be
// dropped or changed while the reader is in use.
struct ZavoDocReader::State {
    struct Entry {
        const Value* fValue;
        const char* fKey;  // the caller's, alive while the entry is on the stack
    };

    // An absent key of an optional read: null. The first member of the name wins.
    const Value* Member(const char* key, bool required) const
    {
        const Value& current = Current();
        // Checked even for an optional key: asking for a member of something that is not an object
        // throws instead of giving null.
        Expect(current, Kind::kObject);
        const size_t length = std::strlen(key);
        // Walks the members in document order. Names must have the same length before their bytes
        // are compared, so "a" does not find "ab", and two empty names match without a look at
        // their bytes.
        for (auto member = current.MemberBegin(); member != current.MemberEnd(); ++member) {
            if (member->name.GetStringLength() != length)
                continue;
            const char* name = member->name.GetString();
            if (length == 0 || (name[0] == key[0] && std::memcmp(name, key, length) == 0))
                return &member->value;
        }
        if (required)
            Missing(key);
        return nullptr;
    }

    [[noreturn]] void Missing(const char* key) const
    {
        // The report is the way to the object that lacks the key, without the key itself. The root
        // and array elements have empty names: in object "b" of object "a" it reads "/a/b/", in an
        // element of array "list" it reads "/list//".
        std::string where;
        for (const Entry& entry : fStack)
            where += std::string(entry.fKey) + "/";
        if (const MissingKeyReporter reporter = gMissingKeyReporter.load())
            reporter(where.c_str());
        else
            std::fprintf(stderr, "%s\n", where.c_str());
        throw MissingParameter {key};
    }

    // Each Enter() needs its Leave(), apart from the one for the root, which stays at the bottom.
    // The key is kept as a pointer and not copied.
    void Enter(const Value& value, const char* key) const { fStack.push_back({&value, key}); }
    void Leave() const { fStack.pop_back(); }
    // Before a load nothing is an object: reads fail as on a null value.
    const Value& Current() const
    {
        static const Value kNothing;
        return fStack.empty() ? kNothing : *fStack.back().fValue;
    }

    std::vector<std::unique_ptr<PFi_JSONDocument>> fDocuments;  // a second load keeps the first alive
    mutable std::vector<Entry> fStack;
    bool fFoundBesideDocument = false;  // a file reference was taken from beside the document
};

ZavoDocReader::ZavoDocReader() : fState(std::make_unique<State>()) {}
ZavoDocReader::~ZavoDocReader() = default;

bool ZavoDocReader::load(const char* text, size_t length, PF_Error** error)
{
    if (!PF_JSONReader::CheckTextSize(length, "the JSON document", nullptr))
        return SetError(error, EFBIG, "The JSON document is larger than the limit for JSON texts");
    // Built aside and added to the state only once it has parsed, so a failed load leaves earlier
    // documents and the current position as they were.
    auto document = std::make_unique<PFi_JSONDocument>();
    try {
        PFi_ParseJSON(*document, text, length);  // deep nesting cannot exhaust the stack
    } catch (const PFi_RapidJSONFault&) {
        return SetError(error, rapidjson::kParseErrorTermination, "Failed to parse JSON document");
    } catch (const PFi_JSONOutOfMemory&) {
        // The partial tree is freed first, so that its memory is available for making the error.
        document.reset();
        return SetError(error, ENOMEM, "not enough memory");
    } catch (const std::bad_alloc&) {
        document.reset();
        return SetError(error, ENOMEM, "not enough memory");
    }
    // The number of the rapidjson parse error is passed on as the code of the error.
    if (document->HasParseError())
        return SetError(error, int(document->GetParseError()), "Failed to parse JSON document");
    fState->fDocuments.push_back(std::move(document));
    // The root stays on the stack. After a second load the newer root lies on top, and reads go to
    // the newer document.
    fState->Enter(*fState->fDocuments.back(), "");
    return true;
}

bool ZavoDocReader::loadFromWriter(const ZavoDocWriter& writer, PF_Error** error)
{
    // Takes back only text written without a document path; a writer that has one is refused
    // before its text is looked at.
    if (!writer.fDocPath.IsEmpty())
        return SetError(error, -1, "Expected memory stream");
    if (writer.length() == 0)
        return SetError(error, -1, "memory stream empty");
    return load(writer.text(), writer.length(), error);
}

bool ZavoDocReader::loadRecord(const ZavoDocRecord& record, PF_Error** error)
{
    if (record.isEmpty())
        return SetError(error, -1, "memory stream empty");
    auto document = std::make_unique<PFi_JSONDocument>();
    bool complete = false;
    // Populate() takes the finished value off the builder's stack only when this returns true. A
    // record that stops inside an object, or that holds two outermost values, must therefore give
    // false.
    auto build = [&](PFi_JSONDocument& tree) {
        TreeBuilder builder(tree);
        record.replay(builder);
        complete = builder.IsComplete();
        return complete;
    };
    try {
        document->Populate(build);
    } catch (const PFi_RapidJSONFault&) {
        // A close or a name in the wrong place throws from TreeBuilder and is reported like a
        // record that ends too early.
        complete = false;
    } catch (const PFi_JSONOutOfMemory&) {
        return SetError(error, ENOMEM, "not enough memory");
    } catch (const std::bad_alloc&) {
        return SetError(error, ENOMEM, "not enough memory");
    }
    if (!complete)
        return SetError(error, -1, "Damaged snapshot");
    fState->fDocuments.push_back(std::move(document));
    fState->Enter(*fState->fDocuments.back(), "");
    return true;
}

ZavoDocReader::MissingKeyReporter ZavoDocReader::setMissingKeyReporter(MissingKeyReporter reporter)
{
    // Gives back the reporter that was set before, so that a caller can put it back later.
    return gMissingKeyReporter.exchange(reporter);
}

bool ZavoDocReader::catchReadFailures(const std::function<void()>& function, PF_Error** error)
{
    // Other exceptions, std::bad_alloc among them, pass through to the caller. Whatever the
    // function stored before the failure stays stored.
    try {
        function();
        return true;
    } catch (const TypeMismatch& mismatch) {
        const std::string reason =
            std::string("Type mismatch: got ") + mismatch.fFound.Buffer() + " expected " + mismatch.fExpected.Buffer();
        return SetError(error, -1, reason.c_str());
    } catch (const MissingParameter& missing) {
        return SetError(error, -1, (std::string("Missing parameter: ") + missing.fKey.Buffer()).c_str());
    } catch (const BadHeader& header) {
        return SetError(error, -1, (std::string("Bad document header: ") + header.fKey.Buffer()).c_str());
    } catch (const BadValue& bad) {
        const std::string reason = std::string("Bad value of ") + bad.fKey.Buffer() + ": " + bad.fReason.Buffer();
        return SetError(error, -1, reason.c_str());
    } catch (const PFi_RapidJSONFault&) {
        return SetError(error, -1, "Damaged JSON document");
    }
}

// The reads without a key take the value on top of the stack, such as the current element inside
// readArray(). For single values the flag has no effect: they return true or throw.
bool ZavoDocReader::readValue(bool& out, bool) const
{
    out = Expect(fState->Current(), Kind::kBool).GetBool();
    return true;
}

bool ZavoDocReader::readValue(char& out, bool) const
{
    // Keeps the low 8 bits of the number: 300 is stored as 44.
    out = char(Expect(fState->Current(), Kind::kInt).GetInt() & 0xFF);
    return true;
}

bool ZavoDocReader::readValue(int& out, bool) const
{
    out = Expect(fState->Current(), Kind::kInt).GetInt();
    return true;
}

bool ZavoDocReader::readValue(unsigned int& out, bool) const
{
    out = Expect(fState->Current(), Kind::kUint).GetUint();
    return true;
}

bool ZavoDocReader::readValue(float& out, bool) const
{
    // Rounds to the nearest float, so 16777217 comes out as 16777216.
    out = float(Expect(fState->Current(), Kind::kDouble).GetDouble());
    return true;
}

bool ZavoDocReader::readValue(double& out, bool) const
{
    out = Expect(fState->Current(), Kind::kDouble).GetDouble();
    return true;
}

bool ZavoDocReader::readValue(const char*& out, bool) const
{
    // The pointer leads into the loaded tree. Copy the text if it has to outlive the reader.
    out = Expect(fState->Current(), Kind::kString).GetString();
    return true;
}

bool ZavoDocReader::readValue(PF_String& out, bool) const
{
    out = Expect(fState->Current(), Kind::kString).GetString();
    return true;
}

bool ZavoDocReader::readValue(PF_ColorVector& out, bool) const
{
    Expect(fState->Current(), Kind::kObject);
    // Read into a copy, so a colour that lacks a channel gives false and leaves `out` as it was,
    // including the channels that were found.
    PF_ColorVector color = out;
    if (!readValue("r", color.r, false) || !readValue("g", color.g, false) || !readValue("b", color.b, false) ||
        !readValue("a", color.a, false))
        return false;
    out = color;
    return true;
}

bool ZavoDocReader::readValue(PF_Vector2& out, bool) const
{
    Expect(fState->Current(), Kind::kObject);
    float x = 0.0f, y = 0.0f;
    if (!readValue("x", x, false) || !readValue("y", y, false))
        return false;
    out = PF_Vector2(x, y);
    return true;
}

bool ZavoDocReader::readValue(PF_Vector3& out, bool) const
{
    Expect(fState->Current(), Kind::kObject);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!readValue("x", x, false) || !readValue("y", y, false) || !readValue("z", z, false))
        return false;
    out = PF_Vector3(x, y, z);
    return true;
}

bool ZavoDocReader::readObject(bool, const ObjectFunction& function) const
{
    // Nothing is pushed here: the object is already on top of the stack, and the function reads
    // its members by key.
    Expect(fState->Current(), Kind::kObject);
    function();
    return true;
}

// The pattern of the keyed reads: null from Member() means an optional key is absent, which gives
// false and leaves `out` alone. A value that is present but of the wrong kind throws, whether
// required or not.
bool ZavoDocReader::readValue(const char* key, bool& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    out = Expect(*value, Kind::kBool).GetBool();
    return true;
}

bool ZavoDocReader::readValue(const char* key, unsigned char& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    // Keeps the low 8 bits, so 256 is stored as 0, while -1 throws because it is not unsigned.
    out = static_cast<unsigned char>(Expect(*value, Kind::kUint).GetUint() & 0xFF);
    return true;
}

bool ZavoDocReader::readValue(const char* key, int& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    out = Expect(*value, Kind::kInt).GetInt();
    return true;
}

bool ZavoDocReader::readValue(const char* key, unsigned int& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    out = Expect(*value, Kind::kUint).GetUint();
    return true;
}

bool ZavoDocReader::readValue(const char* key, float& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    out = float(Expect(*value, Kind::kDouble).GetDouble());
    return true;
}

bool ZavoDocReader::readValue(const char* key, double& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    out = Expect(*value, Kind::kDouble).GetDouble();
    return true;
}

bool ZavoDocReader::readValue(const char* key, const char*& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    out = Expect(*value, Kind::kString).GetString();
    return true;
}

bool ZavoDocReader::readNullableValue(const char* key, const char*& out, bool required) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    // A JSON null is an answer of its own here: the result is true with a null pointer, whereas
    // false means that the key is absent.
    out = value->IsNull() ? nullptr : Expect(*value, Kind::kString).GetString();
    return true;
}

bool ZavoDocReader::readValue(const char* key, PF_String& out, bool required) const
{
    const char* text = nullptr;
    if (!readValue(key, text, required))
        return false;
    out = text;
    return true;
}

bool ZavoDocReader::readValue(const char* key, PF_Vector2& out, bool required) const
{
    float x = 0.0f, y = 0.0f;
    // readObject() returns true as soon as the key is there, so a separate flag records whether
    // both numbers were found. `required` applies to them too: with it a missing "y" throws,
    // without it the result is false and `out` keeps its value.
    bool complete = false;
    readObject(key, required, [&] { complete = readValue("x", x, required) && readValue("y", y, required); });
    if (complete)
        out = PF_Vector2(x, y);
    return complete;
}

bool ZavoDocReader::readValue(const char* key, PF_Vector3& out, bool required) const
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool complete = false;
    readObject(key, required, [&] {
        complete = readValue("x", x, required) && readValue("y", y, required) && readValue("z", z, required);
    });
    if (complete)
        out = PF_Vector3(x, y, z);
    return complete;
}

bool ZavoDocReader::readValue(const char* key, PF_Point& out, bool required) const
{
    // Read as ints, so a coordinate written as 2.0 is a type mismatch here, unlike in the float
    // vectors.
    int x = 0, y = 0;
    bool complete = false;
    readObject(key, required, [&] { complete = readValue("x", x, required) && readValue("y", y, required); });
    if (complete) {
        out.x = x;
        out.y = y;
    }
    return complete;
}

bool ZavoDocReader::readValue(const char* key, PF_Rect& out, bool required) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    // The rectangle is set only when all four sides were read; three of them leave it untouched.
    bool complete = false;
    readObject(key, required, [&] {
        complete = readValue("left", left, required) && readValue("top", top, required) &&
                   readValue("right", right, required) && readValue("bottom", bottom, required);
    });
    if (complete)
        out.Set(left, top, right, bottom);
    return complete;
}

// Each channel lands as soon as it is read: a missing optional "b" keeps "r" and "g".
bool ZavoDocReader::readValue(const char* key, rgb_color& out, bool required) const
{
    bool complete = false;
    readObject(key, required, [&] {
        complete = readValue("r", out.r, required) && readValue("g", out.g, required) &&
                   readValue("b", out.b, required) && readValue("a", out.a, required);
    });
    return complete;
}

namespace {

// A message read from a document nests no deeper than a document's layers may:
// copying, saving and deleting it walk its levels.
constexpr size_t kMaxMessageDepth = ZavoDocLimits::kMaxLayerDepth;

// How deep objects nest in `root` (1 for an object without objects in it),
// walked with a list of its own: a value nested however deep is measured
// without exhausting the stack. Arrays take no part, as messages keep none.
size_t ObjectDepth(const Value& root)
{
    // `root` must be an object, since its members are walked without a check. {"a":{"b":{}}} gives
    // 3.
    size_t deepest = 0;
    std::vector<std::pair<const Value*, size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [object, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (auto member = object->MemberBegin(); member != object->MemberEnd(); ++member)
            if (member->value.IsObject())
                pending.push_back({&member->value, depth + 1});
    }
    return deepest;
}

// In-memory texts carry each message's what code under "what", which goes
// back into the code rather than becoming an item; in files "what" is an item.
void AddMembers(const Value& object, PF_Message& message, bool inMemory)
{
    // Arrays, nulls and integers above the signed 64-bit range match none of the branches and are
    // left out of the message without an error.
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        const char* name = member->name.GetString();
        const Value& value = member->value;
        // Only an int is taken as the code; a "what" of another type is stored as an item even in
        // memory.
        if (inMemory && value.IsInt() && std::strcmp(name, "what") == 0) {
            message.fWhat = value.GetInt();
        } else if (value.IsObject()) {
            // Held by a unique_ptr while it is filled, so that it is freed if a deeper level
            // throws; release() then hands it to the outer message.
            auto nested = std::make_unique<PF_Message>();
            AddMembers(value, *nested, inMemory);
            message.Set(name, nested.release());
        } else if (value.IsString()) {
            message.Set(name, value.GetString());
        } else if (value.IsInt()) {
            // Tested before IsInt64(), which is true for small integers as well. 3000000000 is no
            // int and so is stored as a long long.
            message.Set(name, value.GetInt());
        } else if (value.IsInt64()) {
            message.Set(name, static_cast<long long>(value.GetInt64()));
        } else if (value.IsDouble()) {
            message.Set(name, float(value.GetDouble()));
        } else if (value.IsBool()) {
            message.Set(name, value.GetBool());
        }
    }
}

} // namespace

bool ZavoDocReader::readValue(const char* key, PF_Message& out, bool required) const
{
    return readObject(key, required, [&] {
        // Has to come before AddMembers(), which calls itself once per level: 1000 levels are
        // read, 1001 throw BadValue before anything is added to `out`.
        if (ObjectDepth(fState->Current()) > kMaxMessageDepth)
            throw BadValue{PF_String(key), PF_String::StringWithFormat("objects nested more than %zu levels deep",
                                                                       kMaxMessageDepth)};
        // A reader without a document path counts as reading in-memory text, which decides how
        // "what" is treated.
        AddMembers(fState->Current(), out, fDocPath.IsEmpty());
    });
}

int ZavoDocReader::arraySize(const char* key) const
{
    const Value* value = fState->Member(key, false);
    // An absent key counts as an empty array, but a value that is not an array throws.
    return value ? int(Expect(*value, Kind::kArray).Size()) : 0;
}

ZavoDocReader::TreeShape ZavoDocReader::measureNestedArrays(const char* key) const
{
    // Measures how arrays named `key` nest within the elements of one another, before anything is
    // built from them. {"k":[{"k":[{},{}]},{}]} gives a count of 4 and a depth of 2. The list of
    // pending objects replaces recursion, so deep nesting does not use up the stack.
    TreeShape shape;
    struct Pending {
        const Value* object;
        size_t depth;  // of the array the object holds
    };
    std::vector<Pending> pending{{&fState->Current(), 1}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        // Elements that are not objects still count but are not entered. A missing, empty or
        // wrongly typed `key` ends its branch without a throw, which leaves type errors to the
        // read that follows.
        if (!next.object->IsObject())
            continue;
        const auto member = next.object->FindMember(key);
        if (member == next.object->MemberEnd() || !member->value.IsArray() || member->value.Empty())
            continue;
        shape.depth = std::max(shape.depth, next.depth);
        for (const Value& element : member->value.GetArray()) {
            ++shape.count;
            pending.push_back({&element, next.depth + 1});
        }
    }
    return shape;
}

bool ZavoDocReader::readArray(const char* key, bool required, const ElementFunction& function) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    const Value& array = Expect(*value, Kind::kArray);
    // The array goes on the stack under its key and each element above it with an empty name, so
    // the function finds its element on top. An empty array gives true without a call.
    fState->Enter(array, key);
    for (rapidjson::SizeType index = 0; index < array.Size(); ++index) {
        fState->Enter(array[index], "");
        function(index);
        fState->Leave();
    }
    fState->Leave();
    return true;
}

bool ZavoDocReader::readObject(const char* key, bool required, const ObjectFunction& function) const
{
    const Value* value = fState->Member(key, required);
    if (!value)
        return false;
    // The kind is checked before the push, so a mismatch leaves the stack unchanged. The true
    // below says that the key was present, not that the function found what it looked for.
    fState->Enter(Expect(*value, Kind::kObject), key);
    function();
    fState->Leave();
    return true;
}

namespace {

// Writing a value out walks it recursively, so a value nested deeper than any
// document needs is refused first, by a walk that keeps its own stack.
constexpr size_t kMaxTextDepth = 256;

bool NestingWithin(const Value& root, size_t limit)
{
    // Unlike ObjectDepth() this counts arrays, and plain values too: [[1]] has 3 levels. It stops
    // at the first value found beyond the limit.
    std::vector<std::pair<const Value*, size_t>> pending {{&root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (depth > limit)
            return false;
        if (value->IsObject()) {
            for (auto member = value->MemberBegin(); member != value->MemberEnd(); ++member)
                pending.push_back({&member->value, depth + 1});
        } else if (value->IsArray()) {
            for (const Value& element : value->GetArray())
                pending.push_back({&element, depth + 1});
        }
    }
    return true;
}

} // namespace

PF_String ZavoDocReader::currentValueText() const
{
    // Inside catchReadFailures() this fault comes out as "Damaged JSON document".
    if (!NestingWithin(fState->Current(), kMaxTextDepth))
        throw PFi_RapidJSONFault {"value nested too deeply"};
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Writes compact JSON of the value on top of the stack; with nothing loaded that is the text
    // "null".
    fState->Current().Accept(writer);
    PF_String text;
    text.Set(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    return text;
}

bool ZavoDocReader::readPath(const char* key, PF_Path& out, bool required, bool) const
{
    // `required` decides only whether the object itself may be absent.
    return readObject(key, required, [&] { readPath(out, required); });
}

bool ZavoDocReader::readPath(PF_Path& out, bool) const
{
    Expect(fState->Current(), Kind::kObject);
    const char* path = nullptr;
    const char* relativeTo = nullptr;
    // Both members are demanded whatever the caller passed, so an object that lacks either of them
    // throws instead of giving half a reference.
    readValue("path", path, true);
    readValue("relativeTo", relativeTo, true);
    out = absolutePath(path, relativeTo);
    return true;
}

bool ZavoDocReader::readValue(const char* key, PF_Path& out, bool required, bool) const
{
    const char* path = nullptr;
    if (!readValue(key, path, required))
        return false;
    // A path stored as a plain string names no folder, so it is taken relative to the project. An
    // empty string becomes an empty path without a look at the disk.
    out = *path ? absolutePath(path, "Project") : PF_Path();
    return true;
}

PF_Path ZavoDocReader::absolutePath(const char* path, const char* relativeTo) const
{
    namespace fs = std::filesystem;
    PF_Path result(path);
    // "img/a.png" is relative; "/img/a.png", "C:/a.png" and an empty path are not.
    const bool relative = path[0] && path[0] != '/' && path[1] != ':';
    if (!fDocPath.IsEmpty() && relative) {
        // Works on a copy, so the document's folder is a Project source for this one lookup and
        // fResolver stays unchanged. With the document at "/work/a.json" and no other Project
        // source, "img/a.png" relative to "Project" gives "/work/img/a.png".
        ZavoDocPathResolver sources = fResolver;
        PathResolverInserter project(sources, fDocPath.Buffer(), 0);
        result = sources.resolvePath(path, relativeTo);
    }
    std::error_code failure;
    // A symbolic link is replaced by the file it finally leads to. canonical() fails on a broken
    // link; the path then stays as it is and goes on to the search below.
    if (fs::is_symlink(result.Buffer(), failure)) {
        const fs::path target = fs::canonical(result.Buffer(), failure);
        if (!failure)
            result = PF_Path(target.c_str());
    }
    const fs::file_status status = fs::status(result.Buffer(), failure);
    const bool usable = fs::exists(status) && !fs::is_directory(status);
    const PF_String name = result.Name();
    // If the path leads to no file, or to a directory, a file of the same name in the document's
    // folder is tried: for a document in "/work", a missing "/old/a.png" becomes "/work/a.png". If
    // that does not exist either, the unusable path is returned and the caller has to deal with
    // it.
    if (!usable && !fDocPath.IsEmpty() && !name.IsEmpty()) {
        PF_Path candidate = fDocPath.Parent();
        candidate.Append(name.Buffer());
        if (candidate.FileExists()) {
            result = candidate;
            fState->fFoundBesideDocument = true;
        }
    }
    return result;
}

bool ZavoDocReader::foundFileBesideDocument() const
{
    // Set by absolutePath() and never reset, so the answer covers all paths read since this reader
    // was made, across several loads.
    return fState->fFoundBesideDocument;
}
