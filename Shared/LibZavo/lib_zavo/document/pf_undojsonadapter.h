#pragma once
#include <functional>
#include <memory>

class ZavoDocReader;
class ZavoDocRecord;
class ZavoDocWriter;

// One undo, redo or preview state of a document, kept in memory as a record of
// the JSON writer's calls (what its text would read as, without the text) and
// replayed once through the same loading code documents use.
class PF_UndoJSONAdapter {
public:
    PF_UndoJSONAdapter();
    ~PF_UndoJSONAdapter();
    PF_UndoJSONAdapter(const PF_UndoJSONAdapter&) = delete;
    PF_UndoJSONAdapter& operator=(const PF_UndoJSONAdapter&) = delete;

    // Replaces the kept state by one top-level object whose members `function`
    // writes; unchanged layers hand over the records of their last snapshots.
    void writeState(const std::function<void(ZavoDocWriter&)>& function);
    // Replays the kept state; only a replay that completes uses it up. A text
    // that does not parse or a reading function that throws ends it quietly.
    void readState(const std::function<void(const ZavoDocReader&)>& function);
    bool hasState() const { return fHasState; }

    int fVersion = 1040;  // the format version the state is written in

private:
    // Made on the first write; its memory is kept for the next state until a
    // replay uses it up.
    std::unique_ptr<ZavoDocRecord> fRecord;
    bool fHasState = false;
};
