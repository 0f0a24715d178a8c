#pragma once
#include "pf_jsonwriter.h"
#include "pf_path.h"
#include "zavodocpathresolver.h"

#include <memory>

struct rgb_color;
class PF_Message;
class PF_Point;
class ZavoDocRecord;

// The JSON writer of documents and in-memory snapshots. Model classes write
// themselves through it; a writer made for a file carries the document's path, an
// in-memory one (undo, clipboard, channel copies) has an empty path, which is how
// savers tell the two apart.
class ZavoDocWriter : public PF_JSONWriter {
public:
    // In memory, compact; the argument changes nothing.
    explicit ZavoDocWriter(bool unused);
    // In memory, every call handed to `record` (not owned) instead of text.
    explicit ZavoDocWriter(PF_JSONSink* record);
    // In memory, for undo snapshots: every call kept in `record` (not owned), and
    // a layer unchanged since its last snapshot hands over that snapshot's record
    // instead of writing itself again (ZavoLayer::Save).
    enum class LayerRecords { kReuse };
    ZavoDocWriter(ZavoDocRecord* record, LayerRecords);
    // For the document file at `path` (null gives an empty path), storing file
    // references relative to a copy of `resolver`'s sources (none when null).
    ZavoDocWriter(const char* path, const ZavoDocPathResolver* resolver, bool indented);

    using PF_JSONWriter::writeValue;
    void writeValue(const char* key, unsigned int value);
    void writeValue(const char* key, const rgb_color& color);  // {"r", "g", "b", "a"} integers
    void writeValue(const char* key, const PF_Point& point);   // {"x", "y"} integers
    // The message as an object of its items, without a key. Item texts that are a
    // boolean, an integer or a "%f" float the setters wrote become JSON values
    // when formatting the value back gives the very same text; all other texts
    // stay strings. In-memory writers also record the what code under "what".
    void writeItem(const PF_Message& message);
    // A file reference {"relativeTo", "path"} relative to the first source folder
    // holding it, the document's folder included; without a key.
    void writePath(const PF_Path& path);
    // The older plain form: relative to the document's folder when inside it.
    // A null key writes the value alone (an array element).
    void writeValue(const char* key, const PF_Path& path);

    // Whether layers may hand over their last snapshot's record (writeRecord).
    bool ReusesLayerRecords() const { return fRecord != nullptr; }
    // One whole value recorded before, held rather than copied: it must not
    // change while the snapshot lives. Only for writers of undo snapshots.
    void writeRecord(std::shared_ptr<const ZavoDocRecord> value);

    PF_Path fDocPath;  // empty for in-memory writers
    ZavoDocPathResolver fResolver;

private:
    ZavoDocRecord* fRecord = nullptr;  // the undo snapshot being written; not owned
};
