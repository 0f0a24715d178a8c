/*
 * Parses JSON text into a tree and lets callers walk it with callbacks, looking names up in
 * whichever value is current. A successful load makes the root current; readObject and readArray
 * push a value on a stack while their callback runs, and readRoot starts a separate walk from the
 * root. A failure inside a walk is thrown and turned into an error record by readRoot. Outside a
 * walk the first failure is kept in the shared state until check reports it, and the next load
 * clears it.
 */
#include "pf_jsonreader.h"

#include "pf_error.h"
#include "pf_path.h"
#include "pf_rapidjson_p.h"
#include "pf_string.h"

#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

using Value = PFi_JSONValue;

// Relaxed access is enough, as no other data is published along with this number.
std::atomic<size_t> gMaximumTextSize {PF_JSONReader::kDefaultMaximumTextSize};

// Enough current values for usual documents without growing the stack during a walk.
constexpr size_t kStackReserve = 32;

// How a failed read leaves the walk: thrown where the failure is found, caught by
// readRoot. It never leaves this file.
struct ReadFailure {
    int fCode;
    std::string fReason;
};

// One entry of the stack of current values.
struct Record {
    // Points into the parsed document, so it is valid only until the next parse.
    const Value* fValue;
    // The characters are not copied; the caller's name must live until its callback has returned.
    const char* fName;  // the member name it was entered by; "" for the root and array elements
};

// The kind names of failures, tested in this order.
const char* KindName(const Value& value)
{
    // RapidJSON stores 7 as an INT and 3000000000 as a UINT. A null, or an integer that needs 64
    // bits such as 5000000000, passes every test and ends as UNKNOWN.
    if (value.IsBool())
        return "BOOL";
    if (value.IsObject())
        return "OBJECT";
    if (value.IsArray())
        return "ARRAY";
    if (value.IsInt())
        return "INT";
    if (value.IsUint())
        return "UINT";
    if (value.IsDouble())
        return "DOUBLE";
    if (value.IsString())
        return "STRING";
    return "UNKNOWN";
}

// Integer types are tried before double, because a double cannot hold every integer above 2^53:
// 9007199254740993 would come out as 9007199254740992.
PF_String NumberAsText(const Value& value)
{
    PF_String text;
    if (value.IsInt())
        text = value.GetInt();
    else if (value.IsUint())
        text = value.GetUint();
    else if (value.IsInt64())
        text = static_cast<long long>(value.GetInt64());
    else if (value.IsUint64())
        text = static_cast<unsigned long long>(value.GetUint64());
    else
        text = value.GetDouble();
    return text;
}

// Strings, numbers and booleans as text; anything else leaves `out` as it is.
void AssignAsText(const Value& value, PF_String& out)
{
    if (value.IsString())
        out.Set(value.GetString(), static_cast<int>(value.GetStringLength()));
    else if (value.IsNumber())
        out = NumberAsText(value);
    else if (value.IsBool())
        out = value.GetBool() ? "1" : "0";
}

} // namespace

// The const read functions change this state too, since a const unique_ptr still gives access to a
// mutable object. Nothing here locks, so one reader must not be used by two threads at once.
struct PF_JSONReader::State {
    PFi_JSONDocument fDocument;
    bool fLoaded = false;
    std::vector<Record> fStack;
    int fWalkDepth = 0;  // readRoot calls running
    std::optional<ReadFailure> fFailure;  // the first failure outside readRoot

    // Members of the current value in document order; none unless it is an object.
    const Value* Member(const char* name) const
    {
        // Needs a nonempty stack, which callers ensure by testing fLoaded first.
        const Value& current = *fStack.back().fValue;
        if (!current.IsObject() || !name)
            return nullptr;
        const size_t length = std::strlen(name);
        // A linear search in document order, so the first of several members with the same name
        // wins.
        for (auto member = current.MemberBegin(); member != current.MemberEnd(); ++member) {
            const Value& key = member->name;
            if (key.GetStringLength() == length && std::memcmp(key.GetString(), name, length) == 0)
                return &member->value;
        }
        return nullptr;
    }

    // Where the current value is: the names it was entered by, each followed by "/".
    std::string Location() const
    {
        // The root and array elements add only their slash: an element of "items" inside "page"
        // gives "/page/items//".
        std::string location;
        for (const Record& record : fStack) {
            location += record.fName;
            location += '/';
        }
        return location;
    }

    bool Fail(int code, const std::string& reason)
    {
        ReadFailure failure {code, reason};
        // A running walk means readRoot is there to catch this, so the callbacks in between need
        // not pass failures on. Outside a walk nothing would catch it, and the caller gets false
        // instead.
        if (fWalkDepth > 0)
            throw failure;
        // Later failures are dropped, so check reports the one that came first.
        if (!fFailure)
            fFailure = failure;
        return false;
    }

    bool Missing(const char* name)
    {
        return Fail(kErrMissingParameter, "missing member \"" + std::string(name) + "\" in " + Location());
    }

    // A null or empty name means the current value itself. A text where a number was wanted reads:
    // member "width" in /page/: expected INT, found STRING.
    bool Mismatch(const char* name, const char* expected, const Value& found)
    {
        const std::string what = name && *name ? "member \"" + std::string(name) + "\"" : std::string("value");
        return Fail(kErrTypeMismatch, what + " in " + Location() + ": expected " + expected + ", found " + KindName(found));
    }

    bool NotLoaded()
    {
        return Fail(kErrNotLoaded, "no JSON text is loaded");
    }
};

namespace {

// Keeps a value current for one scope, so failures unwinding through the
// caller's functions leave the stack as it was.
class CurrentValue {
public:
    CurrentValue(std::vector<Record>& stack, const Value& value, const char* name) : fStack(stack)
    {
        fStack.push_back({&value, name ? name : ""});
    }
    ~CurrentValue() { fStack.pop_back(); }
    CurrentValue(const CurrentValue&) = delete;
    CurrentValue& operator=(const CurrentValue&) = delete;

private:
    std::vector<Record>& fStack;
};

// One walk: the root is the only current value while it lasts; afterwards the
// stack is as before, however the walk ended.
class WalkFromRoot {
public:
    explicit WalkFromRoot(PF_JSONReader::State& state) : fState(state)
    {
        // The swap sets the outer entries aside, so a readRoot called from a callback starts at
        // the root again. The destructor brings them back before the outer scopes pop their own.
        fSaved.swap(fState.fStack);
        fState.fStack.reserve(kStackReserve);
        fState.fStack.push_back({&fState.fDocument, ""});
        ++fState.fWalkDepth;
    }
    ~WalkFromRoot()
    {
        --fState.fWalkDepth;
        fState.fStack.swap(fSaved);
    }
    WalkFromRoot(const WalkFromRoot&) = delete;
    WalkFromRoot& operator=(const WalkFromRoot&) = delete;

private:
    PF_JSONReader::State& fState;
    std::vector<Record> fSaved;
};

// Overwrites *error without deleting an earlier record, so the caller must not leave one there
// that it still owns.
void StoreError(PF_Error** error, int code, const std::string& reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason.c_str(), PF_JSONReader::kErrorDomain);
}

} // namespace

PF_JSONReader::PF_JSONReader() : fState(std::make_unique<State>()) {}

size_t PF_JSONReader::MaximumTextSize()
{
    return gMaximumTextSize.load(std::memory_order_relaxed);
}

void PF_JSONReader::SetMaximumTextSize(size_t bytes)
{
    gMaximumTextSize.store(bytes, std::memory_order_relaxed);
}

// The limit is inclusive: with a limit of 100, a text of 100 bytes passes and one of 101 fails.
bool PF_JSONReader::CheckTextSize(size_t length, const char* what, PF_Error** error)
{
    if (length <= MaximumTextSize())
        return true;
    StoreError(error, kErrTooLarge,
               std::string(what) + " is " + std::to_string(length) + " bytes long, more than the limit of " +
                   std::to_string(MaximumTextSize()) + " bytes for JSON texts");
    return false;
}

PF_JSONReader::~PF_JSONReader() = default;

bool PF_JSONReader::load(const char* text, size_t length, PF_Error** error)
{
    // Cleared before parsing, since the entries point into the tree about to be replaced, and a
    // failed load must leave nothing readable. Do not call this from a callback: the open scopes
    // still expect to pop their entries.
    fState->fStack.clear();
    fState->fLoaded = false;
    fState->fFailure.reset();
    if (!text) {
        StoreError(error, kErrSyntax, "no JSON text");
        return false;
    }
    // Callers count the terminating zero; the parser sees the text without it.
    if (length > 0 && text[length - 1] == 0)
        --length;
    if (!CheckTextSize(length, "the JSON text", error))
        return false;
    // Exceptions from the parser end here as stored errors, while fLoaded stays false. Ordinary
    // syntax errors are not thrown; the document records them and they are tested below.
    try {
        // Iterative: deeply nested input cannot exhaust the call stack.
        fState->fDocument.Parse<rapidjson::kParseIterativeFlag>(text, length);
    } catch (const PFi_RapidJSONFault& fault) {
        StoreError(error, kErrSyntax, std::string("JSON text rejected: ") + fault.fCheck);
        return false;
    } catch (const PFi_JSONOutOfMemory&) {
        return FailForMemory(error);
    } catch (const std::bad_alloc&) {
        return FailForMemory(error);
    }
    if (fState->fDocument.HasParseError()) {
        std::string reason = "JSON syntax error at byte " + std::to_string(fState->fDocument.GetErrorOffset()) + ": "
                             + rapidjson::GetParseError_En(fState->fDocument.GetParseError());
        StoreError(error, kErrSyntax, reason);
        return false;
    }
    // Set only once parsing has succeeded. With the root current from here on, values can be read
    // without readRoot, and their failures are then left for check.
    fState->fLoaded = true;
    fState->fStack.push_back({&fState->fDocument, ""});
    return true;
}

// The swap hands the tree to a temporary that dies at the end of the statement, so its memory is
// free again before the error record is built.
bool PF_JSONReader::FailForMemory(PF_Error** error)
{
    // The half-built tree goes now, not with the reader.
    PFi_JSONDocument().Swap(fState->fDocument);
    StoreError(error, kErrNoMemory, "not enough memory");
    return false;
}

bool PF_JSONReader::loadFile(const char* path, PF_Error** error)
{
    // Also done here because the early returns below do not reach load, and the previous document
    // would otherwise stay readable.
    fState->fStack.clear();
    fState->fLoaded = false;
    // An oversized regular file is refused before it is read into memory. Other kinds of file have
    // no dependable size in stat, so they go on to the read, and load checks the length actually
    // read.
    struct stat status {};
    if (path && stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
        !CheckTextSize(static_cast<size_t>(status.st_size), path, error))
        return false;
    PF_String text;
    if (!path || !text.ReadFromFile(path)) {
        StoreError(error, kErrUnreadableFile, std::string("cannot read the JSON file ") + (path ? path : "(none)"));
        return false;
    }
    return load(text.Buffer(), static_cast<size_t>(text.Length()), error);
}

bool PF_JSONReader::readRoot(const ObjectFunction& fn, PF_Error** error)
{
    if (!fState->fLoaded) {
        StoreError(error, kErrNotLoaded, "no JSON text is loaded");
        return false;
    }
    // With nothing to call, a loaded document counts as success.
    if (!fn)
        return true;
    WalkFromRoot walk(*fState);
    try {
        // When fn itself returns false, that is passed on without storing an error, so false does
        // not imply a new record in *error. Exceptions of other types pass through, and the walk
        // still restores the stack.
        return fn();
    } catch (const ReadFailure& failure) {
        StoreError(error, failure.fCode, failure.fReason);
    } catch (const PFi_RapidJSONFault& fault) {
        StoreError(error, kErrTypeMismatch, std::string("JSON value misread: ") + fault.fCheck);
    }
    return false;
}

bool PF_JSONReader::readValue(const char* name, int& out, bool required) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    // An absent optional member gives false without a failure, and out keeps its value, so the
    // caller can set a default beforehand. The other named reads share this rule.
    if (!value)
        return required ? fState->Missing(name) : false;
    // A wrong type is a failure even for an optional member. Here 3.0 and 3000000000 are both
    // refused: the first is stored as a double, the second does not fit an int.
    if (!value->IsInt())
        return fState->Mismatch(name, "INT", *value);
    out = value->GetInt();
    return true;
}

bool PF_JSONReader::readValue(const char* name, bool& out, bool required) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    if (!value)
        return required ? fState->Missing(name) : false;
    // Only true and false pass; the numbers 0 and 1 are a mismatch.
    if (!value->IsBool())
        return fState->Mismatch(name, "BOOL", *value);
    out = value->GetBool();
    return true;
}

bool PF_JSONReader::readValue(const char* name, PF_String& out, bool required) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    if (!value)
        return required ? fState->Missing(name) : false;
    // Numbers and booleans are accepted as text, so true gives "1". A null, object or array leaves
    // out unchanged, yet the result is still true because the member exists.
    AssignAsText(*value, out);
    return true;
}

bool PF_JSONReader::readValue(const char* name, PF_Path& out, bool required) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    if (!value)
        return required ? fState->Missing(name) : false;
    // Stricter than the PF_String form: a number is not turned into a path.
    if (!value->IsString())
        return fState->Mismatch(name, "STRING", *value);
    out.Set(value->GetString(), static_cast<int>(value->GetStringLength()));
    return true;
}

bool PF_JSONReader::readValue(const char* name, double& out, bool required) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    if (!value)
        return required ? fState->Missing(name) : false;
    // Whole numbers are accepted too, so 3 reads as 3.0.
    if (!value->IsNumber())
        return fState->Mismatch(name, "DOUBLE", *value);
    out = value->GetDouble();
    return true;
}

bool PF_JSONReader::readValue(const char* name, float& out, bool required) const
{
    // The local double keeps out untouched when the read fails, and failures are recorded by the
    // double form.
    double value = 0;
    if (!readValue(name, value, required))
        return false;
    out = static_cast<float>(value);
    return true;
}

// Reads the current value itself, typically an array element inside a readArray callback. The flag
// is ignored because a current value exists whenever a document is loaded. Unlike the named form,
// this one does not convert numbers to text.
bool PF_JSONReader::readValue(PF_String& out, bool) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value& value = *fState->fStack.back().fValue;
    if (!value.IsString())
        return fState->Mismatch(nullptr, "STRING", value);
    out.Set(value.GetString(), static_cast<int>(value.GetStringLength()));
    return true;
}

bool PF_JSONReader::readValue(int& out, bool) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value& value = *fState->fStack.back().fValue;
    if (!value.IsInt())
        return fState->Mismatch(nullptr, "INT", value);
    out = value.GetInt();
    return true;
}

bool PF_JSONReader::readValue(double& out, bool) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value& value = *fState->fStack.back().fValue;
    if (!value.IsNumber())
        return fState->Mismatch(nullptr, "DOUBLE", value);
    out = value.GetDouble();
    return true;
}

bool PF_JSONReader::readObject(const char* name, bool required, const ObjectFunction& fn) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    if (!value)
        return required ? fState->Missing(name) : false;
    if (!value->IsObject())
        return fState->Mismatch(name, "OBJECT", *value);
    // An empty function gives false here, whereas readArray then returns true.
    if (!fn)
        return false;
    // Names used inside fn are looked up in this object until fn returns or throws.
    CurrentValue current(fState->fStack, *value, name);
    return fn();
}

// Pushes nothing, as the object is already current; this suits array elements that are objects.
bool PF_JSONReader::readObject(bool, const ObjectFunction& fn) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value& value = *fState->fStack.back().fValue;
    if (!value.IsObject())
        return fState->Mismatch(nullptr, "OBJECT", value);
    return fn ? fn() : false;
}

bool PF_JSONReader::readArray(const char* name, bool required, const ElementFunction& fn) const
{
    if (!fState->fLoaded)
        return fState->NotLoaded();
    const Value* value = fState->Member(name);
    if (!value)
        return required ? fState->Missing(name) : false;
    if (!value->IsArray())
        return fState->Mismatch(name, "ARRAY", *value);
    CurrentValue array(fState->fStack, *value, name);
    const rapidjson::SizeType count = value->Size();
    // This return also protects the access to element 0 below, which an empty array does not have.
    if (count == 0 || !fn)
        return true;
    // One entry serves every element in turn: fn leaves the stack as it found it.
    CurrentValue element(fState->fStack, (*value)[0], "");
    // An index, not a reference, because pushes made inside fn can reallocate the vector. With the
    // root, the array and the element on the stack, the size is 3 and the slot is 2.
    const size_t slot = fState->fStack.size() - 1;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        fState->fStack[slot].fValue = &(*value)[i];
        fn(i);
    }
    return true;
}

std::vector<std::string> PF_JSONReader::keysMatchingPattern(const char* prefix) const
{
    std::vector<std::string> keys;
    if (!fState->fLoaded) {
        // Inside a walk this throws; outside, the failure is kept for check and the caller gets an
        // empty list.
        fState->NotLoaded();
        return keys;
    }
    const Value& value = *fState->fStack.back().fValue;
    if (!value.IsObject()) {
        fState->Mismatch(nullptr, "OBJECT", value);
        return keys;
    }
    const size_t length = prefix ? std::strlen(prefix) : 0;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        const Value& key = member->name;
        // A plain byte-for-byte prefix test without wildcards: "img" matches "img" and "img1" but
        // not "IMG1". A null or empty prefix matches every key, and testing the length first keeps
        // a null pointer out of memcmp.
        if (key.GetStringLength() >= length && (length == 0 || std::memcmp(key.GetString(), prefix, length) == 0))
            keys.emplace_back(key.GetString(), key.GetStringLength());
    }
    return keys;
}

void PF_JSONReader::readMembersAsText(const MemberTextFunction& fn) const
{
    if (!fState->fLoaded) {
        fState->NotLoaded();
        return;
    }
    const Value& value = *fState->fStack.back().fValue;
    if (!value.IsObject()) {
        fState->Mismatch(nullptr, "OBJECT", value);
        return;
    }
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        // A fresh text for each member, so a null, object or array does not show the text of the
        // member before it.
        PF_String text;
        AssignAsText(member->value, text);
        fn(std::string(member->name.GetString(), member->name.GetStringLength()), text);
    }
}

bool PF_JSONReader::check(PF_Error** error) const
{
    // Reporting does not clear the failure, so repeated calls give the same answer until the next
    // load resets it. Failures inside readRoot go to its own error argument and do not appear
    // here.
    if (!fState->fFailure)
        return true;
    StoreError(error, fState->fFailure->fCode, fState->fFailure->fReason);
    return false;
}
