/*
 * Turns start, key, value and end calls into JSON text in memory, or passes them on to a sink, and
 * can store the finished text in a file. Each call is first checked against a stack of open
 * objects and arrays; one that fits goes to a single receiver: the sink, the indenting writer or
 * the compact writer. A refused call sets a failure flag that stays set, so later calls write
 * nothing and callers can test once at the end. Strings are mended to well-formed UTF-8 on the way
 * to the text, and floating-point numbers are formatted by PF_FloatText instead of rapidjson.
 */
#include "pf_jsonwriter.h"

#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_floattext.h"
#include "pf_rapidjson_p.h"
#include "pf_string.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDecimalPlaces = 6;
constexpr size_t kInitialBufferCapacity = 256;

using Buffer = rapidjson::StringBuffer;

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return c >= low && c <= high;
}

// The bytes of the UTF-8 sequence at `p` (of `left` > 0 bytes); `whole` tells
// whether they make one character. An ill-formed sequence ends after its
// longest well-formed start, which readers replace with one U+FFFD.
size_t SequenceAt(const unsigned char* p, size_t left, bool* whole)
{
    // Reads the first byte without a length test, so `left` must not be zero; both callers loop
    // only while bytes remain.
    const unsigned char lead = p[0];
    *whole = true;
    if (lead < 0x80)
        return 1;
    size_t width = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 fall through to the last branch with stray continuation bytes and F5 to FF: no
    // well-formed character starts with any of them, so each is taken alone as ill-formed.
    if (lead >= 0xC2 && lead <= 0xDF) {
        width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        width = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        width = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        *whole = false;
        return 1;
    }
    // For E2 82 41 the width is 3; 82 is accepted, 41 is not a continuation byte, so 2 bytes are
    // taken and `whole` is false. The 41 is left to be read next as the letter A. For E0 80 80 the
    // second byte is below A0, so only the lead is taken and the three bytes end as three
    // replacements.
    size_t taken = 1;
    // The comparison with `left` must stay ahead of the byte tests, since it keeps them from
    // reading past the end when the text stops inside a character.
    while (taken < width && taken < left &&
           (taken == 1 ? IsContinuation(p[1], low, high) : IsContinuation(p[taken])))
        ++taken;
    *whole = taken == width;
    return taken;
}

bool IsWellFormedUTF8(const char* text, size_t length)
{
    // Stops at the first ill-formed sequence; an empty text counts as well-formed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    bool whole = true;
    for (size_t at = 0; at < length && whole;)
        at += SequenceAt(bytes + at, length - at, &whole);
    return whole;
}

std::string WellFormedUTF8(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string result;
    // The replacement is three bytes long, so one bad byte grows the text by 2 and still fits the
    // reservation. With more bad bytes the string simply grows.
    result.reserve(length + 2);
    bool whole = true;
    for (size_t at = 0; at < length;) {
        const size_t taken = SequenceAt(bytes + at, length - at, &whole);
        if (whole)
            result.append(text + at, taken);
        else
            result.append(kReplacementCharacter);
        // At least one byte is taken for each sequence, good or bad, so the loop always ends.
        at += taken;
    }
    return result;
}

// One open object or array.
struct Level {
    bool fInArray;
    bool fNamed;  // objects: a name was written and its value is due
};

} // namespace

// rapidjson's writers check nesting with assertions; the writer keeps its own
// record of it and refuses a call out of place before rapidjson sees it.
struct PF_JSONWriter::State {
    // Both rapidjson writers are bound to the same buffer, but fIsPretty is fixed here, so only
    // one of them ever writes to it.
    explicit State(bool pretty)
        : fBuffer(nullptr, kInitialBufferCapacity), fCompact(fBuffer), fPretty(fBuffer), fIsPretty(pretty)
    {
        fPretty.SetIndent(' ', 2);
    }

    // Whether a value may come now; a value in an object uses up its name.
    bool TakeValueSlot(const char* operation)
    {
        if (fFailed)
            return false;
        // With nothing open, the value is the root, and only one is allowed.
        if (fLevels.empty()) {
            if (fHasRoot)
                return Refuse(operation, "after the complete root value");
            return true;
        }
        Level& top = fLevels.back();
        if (top.fInArray)
            return true;
        if (!top.fNamed)
            return Refuse(operation, "where an object needs a member name");
        // The name is used up when the value starts, not when it ends. A nested object therefore
        // leaves nothing to update in its parent when it closes.
        top.fNamed = false;
        return true;
    }

    // After a value at the outermost level, nothing more may come.
    void ValueWritten()
    {
        // Callers that close a level must pop it first; otherwise the end of the root object would
        // not be seen as the outermost level.
        if (fLevels.empty())
            fHasRoot = true;
    }

    bool Refuse(const char* operation, const char* where)
    {
        fFailed = true;
        fMisuse = std::string(operation) + " " + where;
        return false;
    }

    bool Close(bool array, const char* operation)
    {
        if (fFailed)
            return false;
        // The empty test comes first because back() needs an element. Ending an object while the
        // innermost level is an array is refused here as well.
        if (fLevels.empty() || fLevels.back().fInArray != array)
            return Refuse(operation, array ? "without an open array" : "without an open object");
        // This can only be true for objects, as writeKey refuses to set a name inside an array.
        if (fLevels.back().fNamed)
            return Refuse(operation, "after a member name without its value");
        fLevels.pop_back();
        return true;
    }

    // `call` must be a generic lambda, because it is compiled for both writer types although one
    // runs. The sink is tested first, so the pretty setting has no effect on a writer with a sink.
    template <typename Call, typename Record>
    void Send(Call call, Record record)
    {
        if (fSink)
            record(*fSink);
        else if (fIsPretty)
            call(fPretty);
        else
            call(fCompact);
    }

    void WriteNumber(double value)
    {
        // A sink wants the value that the text would give, not the original. When JSONValue cannot
        // supply it, the number is formatted below and read back from that text.
        double readBack = 0.0;
        if (fSink && PF_FloatText::JSONValue(value, &readBack))
            return fSink->number(readBack);
        char text[PF_FloatText::kMaxLength];
        PF_FloatText::FormatJSON(value, kDecimalPlaces, text);
        WriteNumberText(text);
    }

    void WriteExactNumber(float value)
    {
        char text[PF_FloatText::kMaxLength];
        PF_FloatText::FormatShortestJSON(value, text);
        WriteNumberText(text);
    }

    void WriteNumberText(const char* text)
    {
        // RawValue copies the digits unchanged but still places the comma, colon and indentation,
        // which keeps the layout right around numbers rapidjson did not format itself.
        const auto length = static_cast<rapidjson::SizeType>(std::strlen(text));
        Send([&](auto& writer) { writer.RawValue(text, length, rapidjson::kNumberType); },
             [&](PF_JSONSink& sink) { sink.number(ReadBack(text)); });
    }

    // Huge whole numbers and exact texts go the long way, through the reader's own
    // reading of the text.
    static double ReadBack(const char* text)
    {
        rapidjson::Document number;
        number.Parse(text);
        return number.IsNumber() ? number.GetDouble() : 0.0;
    }

    // Names and texts from old files or scripts may hold bytes that are not
    // UTF-8; the text written replaces them so that any reader takes the file.
    // A sink keeps the bytes as given: its record stays in memory.
    void WriteString(const char* text, bool isKey, bool asBytes = false)
    {
        // Null is treated as an empty string, and the length comes from strlen, so a text ends at
        // its first zero byte.
        const char* value = text ? text : "";
        const size_t length = std::strlen(value);
        // rapidjson counts string bytes in 32 bits.
        const auto counted = static_cast<rapidjson::SizeType>(length > UINT_MAX ? UINT_MAX : length);
        // The text writers take names through String too: rapidjson tells names from values by
        // their position in the object. Only the sink needs `isKey`.
        Send(
            [&](auto& writer) {
                if (asBytes || IsWellFormedUTF8(value, counted))
                    return static_cast<void>(writer.String(value, counted));
                // The copy is made only for ill-formed text; it may live just for this call
                // because the writer copies the bytes into its buffer.
                const std::string mended = WellFormedUTF8(value, counted);
                writer.String(mended.data(), static_cast<rapidjson::SizeType>(mended.size()));
            },
            [&](PF_JSONSink& sink) { isKey ? sink.key(value, counted) : sink.string(value, counted); });
    }

    // Must stay declared before the two writers: members are built in declaration order, and both
    // writers are constructed on this buffer.
    Buffer fBuffer;
    rapidjson::Writer<Buffer> fCompact;
    rapidjson::PrettyWriter<Buffer> fPretty;
    const bool fIsPretty;
    PF_JSONSink* fSink = nullptr;  // not owned; takes every call when set
    std::vector<Level> fLevels;
    bool fHasRoot = false;
    bool fFailed = false;
    std::string fMisuse;  // the first call out of place
};

PF_JSONWriter::PF_JSONWriter(bool pretty) : fState(std::make_unique<State>(pretty)) {}

PF_JSONWriter::PF_JSONWriter(PF_JSONSink* sink) : fState(std::make_unique<State>(false))
{
    fState->fSink = sink;
}

// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
PF_JSONWriter::~PF_JSONWriter() = default;

void PF_JSONWriter::startObject()
{
    if (!fState->TakeValueSlot("startObject"))
        return;
    // Pushed only after the slot was taken, so that the check applies to the parent and not to the
    // new object itself.
    fState->fLevels.push_back({false, false});
    fState->Send([](auto& writer) { writer.StartObject(); }, [](PF_JSONSink& sink) { sink.startObject(); });
}

void PF_JSONWriter::endObject()
{
    if (!fState->Close(false, "endObject"))
        return;
    fState->Send([](auto& writer) { writer.EndObject(); }, [](PF_JSONSink& sink) { sink.endObject(); });
    // Close has already popped the level, so for the root object this marks the document as having
    // its value.
    fState->ValueWritten();
}

void PF_JSONWriter::startArray()
{
    if (!fState->TakeValueSlot("startArray"))
        return;
    fState->fLevels.push_back({true, false});
    fState->Send([](auto& writer) { writer.StartArray(); }, [](PF_JSONSink& sink) { sink.startArray(); });
}

void PF_JSONWriter::endArray()
{
    if (!fState->Close(true, "endArray"))
        return;
    fState->Send([](auto& writer) { writer.EndArray(); }, [](PF_JSONSink& sink) { sink.endArray(); });
    fState->ValueWritten();
}

void PF_JSONWriter::writeKey(const char* name)
{
    if (fState->fFailed)
        return;
    if (fState->fLevels.empty() || fState->fLevels.back().fInArray)
        return void(fState->Refuse("writeKey", "outside an object"));
    if (fState->fLevels.back().fNamed)
        return void(fState->Refuse("writeKey", "after a member name without its value"));
    // From here until a value or a start takes the slot, another name or the end of the object is
    // refused.
    fState->fLevels.back().fNamed = true;
    fState->WriteString(name, true);
}

void PF_JSONWriter::writeValue(const char* name, int value)
{
    // The result of writeKey needs no test: if the name is refused, the failure flag makes the
    // following write do nothing, so no value appears without its name. The other member functions
    // rely on the same.
    writeKey(name);
    write(value);
}

void PF_JSONWriter::writeValue(const char* name, bool value)
{
    writeKey(name);
    write(value);
}

void PF_JSONWriter::writeValue(const char* name, const char* text)
{
    writeKey(name);
    write(text);
}

void PF_JSONWriter::writeValue(const char* name, float value)
{
    writeKey(name);
    write(static_cast<double>(value));
}

void PF_JSONWriter::writeValue(const char* name, double value)
{
    writeKey(name);
    write(value);
}

void PF_JSONWriter::writeExactValue(const char* name, float value)
{
    writeKey(name);
    if (!fState->TakeValueSlot("writeExactValue"))
        return;
    // The value stays a float here; widened to double, it would need more digits to be told from
    // its neighbours.
    fState->WriteExactNumber(value);
    fState->ValueWritten();
}

void PF_JSONWriter::write(int value)
{
    if (!fState->TakeValueSlot("write"))
        return;
    fState->Send([value](auto& writer) { writer.Int(value); }, [value](PF_JSONSink& sink) { sink.integer(value); });
    fState->ValueWritten();
}

void PF_JSONWriter::write(unsigned int value)
{
    if (!fState->TakeValueSlot("write"))
        return;
    // long long holds the whole unsigned range, so 4294967295 reaches the sink as a positive
    // number.
    fState->Send([value](auto& writer) { writer.Uint(value); }, [value](PF_JSONSink& sink) { sink.integer(value); });
    fState->ValueWritten();
}

void PF_JSONWriter::write(long long value)
{
    if (!fState->TakeValueSlot("write"))
        return;
    fState->Send([value](auto& writer) { writer.Int64(int64_t(value)); }, [value](PF_JSONSink& sink) { sink.integer(value); });
    fState->ValueWritten();
}

void PF_JSONWriter::write(bool value)
{
    if (!fState->TakeValueSlot("write"))
        return;
    fState->Send([value](auto& writer) { writer.Bool(value); }, [value](PF_JSONSink& sink) { sink.boolean(value); });
    fState->ValueWritten();
}

void PF_JSONWriter::writeNull()
{
    if (!fState->TakeValueSlot("writeNull"))
        return;
    fState->Send([](auto& writer) { writer.Null(); }, [](PF_JSONSink& sink) { sink.null(); });
    fState->ValueWritten();
}

void PF_JSONWriter::write(const char* text)
{
    if (!fState->TakeValueSlot("write"))
        return;
    fState->WriteString(text, false);
    fState->ValueWritten();
}

void PF_JSONWriter::writeFileName(const char* path)
{
    if (!fState->TakeValueSlot("writeFileName"))
        return;
    // The last argument skips the UTF-8 mending, so ill-formed bytes reach the text as they are.
    fState->WriteString(path, false, true);
    fState->ValueWritten();
}

void PF_JSONWriter::writeFileName(const char* name, const char* path)
{
    writeKey(name);
    writeFileName(path);
}

void PF_JSONWriter::write(double value)
{
    if (!fState->TakeValueSlot("write"))
        return;
    fState->WriteNumber(value);
    fState->ValueWritten();
}

void PF_JSONWriter::write(const PF_Vector2& value)
{
    // Takes one value slot, like a plain number, so a vector can be an array element, a member's
    // value or the root. If it is refused, the calls below write nothing.
    startObject();
    writeValue("x", value.x);
    writeValue("y", value.y);
    endObject();
}

void PF_JSONWriter::write(const PF_Vector3& value)
{
    startObject();
    writeValue("x", value.x);
    writeValue("y", value.y);
    writeValue("z", value.z);
    endObject();
}

void PF_JSONWriter::writeSunk(const std::function<void(PF_JSONSink&)>& emit)
{
    if (!fState->fSink)
        return void(fState->Refuse("writeSunk", "without a sink"));
    if (!fState->TakeValueSlot("writeSunk"))
        return;
    // What `emit` sends bypasses the nesting record and is counted as one value. It must therefore
    // hand over exactly one value, with every object and array it starts also ended.
    emit(*fState->fSink);
    fState->ValueWritten();
}

const char* PF_JSONWriter::text() const
{
    return fState->fBuffer.GetString();
}

size_t PF_JSONWriter::length() const
{
    return fState->fBuffer.GetSize();
}

bool PF_JSONWriter::isComplete() const
{
    return !fState->fFailed && fState->fHasRoot && fState->fLevels.empty();
}

bool PF_JSONWriter::check(PF_Error** error) const
{
    if (isComplete())
        return true;
    if (error) {
        // Misuse is reported ahead of open levels, which are often just its consequence. Without
        // misuse, a writer stopped inside the array of {"a":[ reports 2 open.
        std::string reason;
        if (fState->fFailed)
            reason = "JSON writer misused: " + fState->fMisuse;
        else if (!fState->fHasRoot && fState->fLevels.empty())
            reason = "JSON writer holds no value";
        else
            reason = "JSON writer has " + std::to_string(fState->fLevels.size()) + " objects or arrays open";
        *error = PF_Error::errorWithCodeAndReason(kErrInvalid, reason.c_str(), kErrorDomain);
    }
    return false;
}

int PF_JSONWriter::writeFile(const char* path, PF_Error** error) const
{
    if (!path) {
        if (error)
            *error = PF_Error::errorWithCodeAndReason(kErrNoPath, "no path to write the JSON text to", kErrorDomain);
        return kErrNoPath;
    }
    // Checked before the file is opened, so a refused text never touches the path.
    if (!check(error))
        return kErrInvalid;
    PF_FileStream stream;
    if (stream.Open(path, "w+") != 0) {
        if (error)
            *error = PF_Error::errorWithCodeAndReason(kErrCannotOpen, PF_String("cannot create the file ") + path,
                                                      kErrorDomain);
        return kErrCannotOpen;
    }
    const char* bytes = text();
    for (size_t left = length(); left > 0;) {
        // WriteBytes counts in int, so larger texts go out in pieces: 3221225472 bytes are written
        // as 2147483647 and then 1073741825.
        const int chunk = left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
        // A short write only ends the loop; the result returned is decided by Close below.
        if (stream.WriteBytes(bytes, chunk) != chunk)
            break;
        bytes += chunk;
        left -= static_cast<size_t>(chunk);
    }
    PF_Error* closeError = nullptr;
    if (!stream.Close(&closeError)) {
        // Takes ownership of the error from Close so it is freed on return; its reason is passed
        // on under this writer's own domain and code. If Close gave no error object, the path
        // serves as the reason.
        std::unique_ptr<PF_Error> owned(closeError);
        if (error)
            *error = PF_Error::errorWithCodeAndReason(kErrWriteFailed, owned ? owned->Reason() : PF_String(path),
                                                      kErrorDomain);
        return kErrWriteFailed;
    }
    return 0;
}
