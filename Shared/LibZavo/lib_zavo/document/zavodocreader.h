#pragma once
#include "pf_documentreader.h"
#include "pf_path.h"
#include "zavodocpathresolver.h"

#include <memory>

struct PF_ColorVector;
struct rgb_color;
class PF_Message;
class PF_Point;
class PF_Rect;
class PF_Vector2;
class PF_Vector3;
class ZavoDocRecord;
class ZavoDocWriter;

// The JSON reader of documents and snapshots. The text is parsed once into a tree;
// reads walk it by key, by entering objects and by iterating arrays. Every read
// accepts exactly one JSON kind and converts nothing, except that JSON has one
// number type: floats take any number, whole ones included, while integers need
// an integer literal. A wrong kind throws
// TypeMismatch even for an optional key; a missing required key throws
// MissingParameter after a line on standard error naming where it was looked for.
// A reader that has thrown is discarded, not read again.
class ZavoDocReader : public PF_DocumentReader {
public:
    static constexpr const char* kErrorDomain = "ZavoDocReaderError";

    ZavoDocReader();
    ~ZavoDocReader() override;
    ZavoDocReader(const ZavoDocReader&) = delete;
    ZavoDocReader& operator=(const ZavoDocReader&) = delete;

    using PF_DocumentReader::load;
    // Errors carry the parser's code and "Failed to parse JSON document".
    bool load(const char* text, size_t length, PF_Error** error) override;
    // Parses an in-memory writer's text; a writer made for a file is refused.
    bool loadFromWriter(const ZavoDocWriter& writer, PF_Error** error);
    // Builds the tree from a record of one complete value, as its text would read.
    bool loadRecord(const ZavoDocRecord& record, PF_Error** error);
    // Runs `function` and turns the reader's exceptions into an error record in
    // this reader's domain: false then.
    static bool catchReadFailures(const std::function<void()>& function, PF_Error** error);
    // Told where a required key was missed (the keys entered, each followed by
    // "/"), for a program that tells its user in its own way, instead of
    // standard error; null: standard error again. Returns the reporter it
    // replaces. Any thread.
    using MissingKeyReporter = void (*)(const char* where);
    static MissingKeyReporter setMissingKeyReporter(MissingKeyReporter reporter);

    bool readValue(bool& out, bool required) const;
    bool readValue(char& out, bool required) const override;
    bool readValue(int& out, bool required) const;
    bool readValue(unsigned int& out, bool required) const override;
    bool readValue(float& out, bool required) const;
    bool readValue(double& out, bool required) const override;
    bool readValue(const char*& out, bool required) const override;  // points into the tree
    bool readValue(PF_String& out, bool required) const;
    // Objects of float members; stored only when every member is present.
    bool readValue(PF_ColorVector& out, bool required) const;
    bool readValue(PF_Vector2& out, bool required) const;
    bool readValue(PF_Vector3& out, bool required) const;
    bool readObject(bool required, const ObjectFunction& function) const override;

    bool readValue(const char* key, bool& out, bool required) const override;
    bool readValue(const char* key, unsigned char& out, bool required) const override;  // low 8 bits
    bool readValue(const char* key, int& out, bool required) const override;
    bool readValue(const char* key, unsigned int& out, bool required) const override;
    bool readValue(const char* key, float& out, bool required) const override;
    bool readValue(const char* key, double& out, bool required) const override;
    bool readValue(const char* key, const char*& out, bool required) const override;
    bool readValue(const char* key, PF_String& out, bool required) const;
    // A text that older files store as a JSON null when it is empty: `out` is
    // null then. Any other kind but a string mismatches as above.
    bool readNullableValue(const char* key, const char*& out, bool required) const;
    bool readValue(const char* key, PF_Vector2& out, bool required) const;
    bool readValue(const char* key, PF_Vector3& out, bool required) const;
    bool readValue(const char* key, PF_Point& out, bool required) const;
    bool readValue(const char* key, PF_Rect& out, bool required) const;
    bool readValue(const char* key, rgb_color& out, bool required) const;
    bool readValue(const char* key, PF_Message& out, bool required) const;  // adds every member
    // File references: {"relativeTo", "path"} objects, and the older plain path
    // strings relative to the document's folder. A file gone from its place but
    // lying beside the document is found there. The flag changes nothing.
    bool readPath(const char* key, PF_Path& out, bool required, bool flag) const;
    bool readPath(PF_Path& out, bool required) const;
    bool readValue(const char* key, PF_Path& out, bool required, bool flag) const;
    PF_Path absolutePath(const char* path, const char* relativeTo) const;
    // Whether a file reference read so far was found beside the document
    // instead of where it pointed: the document then refers to it anew.
    bool foundFileBesideDocument() const;

    // The current value as compact JSON text, for objects kept without being
    // understood (a shape effect of a kind this build does not know).
    PF_String currentValueText() const;

    int arraySize(const char* key) const override;
    // The objects of the array `key` of the current object, with those of the
    // arrays of the same key inside them, however deep: how many there are and
    // how deep they nest (1 for the array's own elements, 0 without any). Walks the
    // tree without recursion, so that a loader can refuse a tree before building it.
    struct TreeShape {
        size_t count = 0;
        size_t depth = 0;
    };
    TreeShape measureNestedArrays(const char* key) const;
    bool readArray(const char* key, bool required, const ElementFunction& function) const override;
    bool readObject(const char* key, bool required, const ObjectFunction& function) const override;

    PF_Path fDocPath;        // the document file read; empty for snapshots
    bool fUndoState = false; // set while an undo snapshot is replayed
    bool fKeysOnly = false;  // set while copied layers are read for their keys: no sound decodes
    int fVersion = 0;
    int fRevision = 0;
    ZavoDocPathResolver fResolver;  // a copy of the document's sources

    struct State;  // the tree and the stack of current values

private:
    std::unique_ptr<State> fState;
};
