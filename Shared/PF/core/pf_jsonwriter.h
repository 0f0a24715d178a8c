#pragma once
#include <cstddef>
#include <functional>
#include <memory>

class PF_Error;
class PF_Vector2;
class PF_Vector3;

// Takes a writer's calls in place of its text, for in-memory snapshots that are
// read back through a reader's tree and never shown as text. Integers of every
// width arrive as `integer`; numbers arrive as the value their text would read
// back as (PF_FloatText::JSONValue), so a snapshot holds what its text would.
class PF_JSONSink {
public:
    virtual ~PF_JSONSink() = default;
    virtual void startObject() = 0;
    virtual void endObject() = 0;
    virtual void startArray() = 0;
    virtual void endArray() = 0;
    virtual void key(const char* name, size_t length) = 0;
    virtual void string(const char* text, size_t length) = 0;
    virtual void integer(long long value) = 0;
    virtual void boolean(bool value) = 0;
    virtual void null() = 0;
    virtual void number(double value) = 0;
};

// Builds JSON text in memory, compact or indented by 2 spaces, and writes it to a
// file. Names, strings, integers and booleans are written the standard way; every
// floating-point number goes through the framework's float text (PF_FloatText),
// so a value gives the same digits in both modes and in the line-oriented formats:
// whole numbers as "3.0", others with up to six decimals ("0.25").
//
// A call out of place (a value where a name belongs, a close without an open, a
// second root) writes nothing and marks the writer failed: check() and writeFile
// then report it. Nothing aborts the process.
class PF_JSONWriter {
public:
    static constexpr const char* kErrorDomain = "PFJSONWriterError";
    static constexpr int kErrNoPath = -3;       // writeFile without a path
    static constexpr int kErrWriteFailed = -5;  // the file could not be written; an old file stays
    static constexpr int kErrCannotOpen = -6;   // the file cannot be created there
    static constexpr int kErrInvalid = -7;      // a call out of place, or objects or arrays left open

    explicit PF_JSONWriter(bool pretty);
    // Hands every call to `sink` (not owned; it must outlive the writer) and
    // builds no text: text() stays empty.
    explicit PF_JSONWriter(PF_JSONSink* sink);
    ~PF_JSONWriter();
    PF_JSONWriter(const PF_JSONWriter&) = delete;
    PF_JSONWriter& operator=(const PF_JSONWriter&) = delete;

    void startObject();
    void endObject();
    void startArray();
    void endArray();
    // A member name alone; its value comes next (a write or a start).
    void writeKey(const char* name);

    // Members: the name, then the value.
    void writeValue(const char* name, int value);
    void writeValue(const char* name, bool value);
    void writeValue(const char* name, const char* text);  // null writes an empty string
    void writeValue(const char* name, float value);
    void writeValue(const char* name, double value);  // through the float text, like float
    // The shortest text that reads back as the very same float (PF_FloatText's
    // exact form), for values whose six decimals would not: angles in radians.
    void writeExactValue(const char* name, float value);

    // Values: array elements, or the value after writeKey.
    void write(int value);
    void write(unsigned int value);
    void write(long long value);
    void write(bool value);
    void write(const char* text);  // null writes an empty string
    // A file name kept as its bytes: files are named by bytes, and a name that
    // is not UTF-8 must still find its file when read back. Null writes "".
    void writeFileName(const char* path);
    void writeFileName(const char* name, const char* path);  // a member
    void writeNull();
    void write(double value);
    void write(const PF_Vector2& value);  // {"x": , "y": }
    void write(const PF_Vector3& value);  // {"x": , "y": , "z": }
    // One whole value that `emit` hands straight to the sink: for sinks that take
    // back a value they recorded before. Writers without a sink refuse it.
    void writeSunk(const std::function<void(PF_JSONSink&)>& emit);

    // The text so far, always zero-terminated; valid until the next call.
    const char* text() const;
    size_t length() const;
    // Every object and array is closed and no call was out of place.
    bool isComplete() const;
    // False, with a kErrInvalid error, unless the text is one complete JSON value.
    [[nodiscard]] bool check(PF_Error** error) const;

    // Writes the whole text through a temporary file beside `path` that replaces
    // the file only when every step succeeded. 0 on success, else one of the codes
    // above (with the error when asked); a failed write leaves an old file as it
    // was. An incomplete or misused text is not written.
    [[nodiscard]] int writeFile(const char* path, PF_Error** error = nullptr) const;

    struct State;  // the buffer, the two rapidjson writers and the nesting

private:
    std::unique_ptr<State> fState;
};
