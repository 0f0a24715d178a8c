#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PF_Error;
class PF_Path;
class PF_String;

// Reads one whole JSON text and walks it member by member. The caller names the
// member it wants in the current object and gets it converted into its own
// variable; it descends into objects and arrays by passing a function that runs
// while that object or array element is the current value.
//
// A missing optional member leaves the variable unchanged and reads as false. A
// missing required member, or a value of the wrong kind, ends the whole walk: the
// walk's entry, readRoot, returns false with an error naming the member and where
// it was looked for. Reads made outside readRoot return false in that case and
// keep the failure for check().
//
//     PF_JSONReader reader;
//     if (!reader.load(text, length, &error))
//         return false;
//     int version = 0;
//     return reader.readRoot([&] {
//         reader.readValue("version", version, true);
//         return reader.readArray("layers", false, [&](unsigned int) { ... });
//     }, &error);
class PF_JSONReader {
public:
    static constexpr const char* kErrorDomain = "PFJSONReaderError";
    static constexpr int kErrSyntax = 1;            // not a JSON text
    static constexpr int kErrMissingParameter = 2;  // a required member is missing
    static constexpr int kErrTypeMismatch = 3;      // a value of another kind than asked for
    static constexpr int kErrUnreadableFile = 4;    // the file is missing, empty or cannot be read
    static constexpr int kErrNotLoaded = 5;         // nothing was loaded
    static constexpr int kErrNoMemory = 6;          // the parsed tree did not fit in memory
    static constexpr int kErrTooLarge = 7;          // the text is longer than MaximumTextSize()

    // Parsing takes many times a text's size in memory, so texts above this many
    // bytes are refused before they are read. The default is far above any file
    // the program writes; SetMaximumTextSize raises (or lowers) it for the whole
    // process, for every JSON reader.
    static constexpr size_t kDefaultMaximumTextSize = size_t(256) << 20;
    static size_t MaximumTextSize();
    static void SetMaximumTextSize(size_t bytes);
    // False with a kErrTooLarge error naming `what` when `length` is above the limit.
    [[nodiscard]] static bool CheckTextSize(size_t length, const char* what, PF_Error** error);

    // The functions that run while an object, or each element of an array, is the current value.
    using ObjectFunction = std::function<bool()>;
    using ElementFunction = std::function<void(unsigned int index)>;

    PF_JSONReader();
    ~PF_JSONReader();
    PF_JSONReader(const PF_JSONReader&) = delete;
    PF_JSONReader& operator=(const PF_JSONReader&) = delete;

    // Parses `length` bytes (a terminating zero byte may be counted) as one strict
    // JSON value: no comments, no trailing commas, no NaN or infinities. On success
    // the root is the current value; a syntax error gives false and a kErrSyntax
    // error with the byte offset, a text above the size limit kErrTooLarge, and
    // a tree that does not fit in memory kErrNoMemory ("not enough memory").
    // Loading again replaces the document.
    [[nodiscard]] bool load(const char* text, size_t length, PF_Error** error);
    // Reads the whole file and loads it; kErrUnreadableFile when it cannot be
    // read, kErrTooLarge (without reading it) when it is above the size limit.
    [[nodiscard]] bool loadFile(const char* path, PF_Error** error);

    // Runs `fn` with the root as the current value and returns its result. A
    // missing required member or a wrong kind anywhere inside ends the walk with
    // false and the error; the reader may then be walked again from the root.
    [[nodiscard]] bool readRoot(const ObjectFunction& fn, PF_Error** error);

    // Members of the current object (any other current value has no members).
    // Missing: false, the variable unchanged (a failure when `required`).
    // int takes integers of the int range; bool takes true and false; a PF_String
    // takes a string, or an integer or a number as text ("%i", "%u", "%lld",
    // "%llu", "%f") or a boolean as "1" or "0", and stays unchanged, reading true,
    // for null, objects and arrays; a PF_Path takes strings only; double and float
    // take any number.
    bool readValue(const char* name, int& out, bool required) const;
    bool readValue(const char* name, bool& out, bool required) const;
    bool readValue(const char* name, PF_String& out, bool required) const;
    bool readValue(const char* name, PF_Path& out, bool required) const;
    bool readValue(const char* name, double& out, bool required) const;
    bool readValue(const char* name, float& out, bool required) const;

    // The current value itself (an array element, for example), converted as above;
    // a string only into a PF_String.
    bool readValue(PF_String& out, bool required) const;
    bool readValue(int& out, bool required) const;
    bool readValue(double& out, bool required) const;

    // The member must be an object: it becomes the current value while fn runs;
    // the result is fn's. Missing: as readValue.
    bool readObject(const char* name, bool required, const ObjectFunction& fn) const;
    // The current value must itself be an object; fn runs on it as it is.
    bool readObject(bool required, const ObjectFunction& fn) const;
    // The member must be an array: each element in order becomes the current value
    // while fn runs with its index. True for a present array, also an empty one.
    bool readArray(const char* name, bool required, const ElementFunction& fn) const;

    // Names of the current object's members that begin with `prefix` (bytewise),
    // in document order; every name for an empty prefix.
    std::vector<std::string> keysMatchingPattern(const char* prefix) const;
    // Every member of the current object in document order, a name given twice
    // each time with its own value, converted as into a PF_String (null,
    // objects and arrays as empty text).
    using MemberTextFunction = std::function<void(const std::string& name, const PF_String& text)>;
    void readMembersAsText(const MemberTextFunction& fn) const;

    // False, with the first failure, when a read outside readRoot failed.
    [[nodiscard]] bool check(PF_Error** error) const;

    struct State;  // the parsed document and the stack of current values

private:
    bool FailForMemory(PF_Error** error);

    std::unique_ptr<State> fState;
};
