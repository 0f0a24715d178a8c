#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class ZavoDocRecord;
class ZavoDocWriter;

// A layer's object as the last undo snapshot recorded it, kept with the layer's
// change stamp of that moment and its secondary-selection flag (selecting a
// layer is no edit and leaves the stamp alone). While both are the same, later
// snapshots take the record over instead of writing the unchanged layer again.
// Snapshots hold the record itself, so a record they share is never written
// again: the next rewrite starts a new one. A copy of a layer starts without one.
class LayerUndoRecord {
public:
    LayerUndoRecord();
    ~LayerUndoRecord();
    LayerUndoRecord(const LayerUndoRecord&) = delete;
    LayerUndoRecord& operator=(const LayerUndoRecord&) = delete;

    // Whether the record shows the layer at `stamp` with that selection flag.
    bool Shows(uint64_t stamp, bool secondarySelection) const;
    // Records again what `save` writes, as the layer at `stamp`.
    void Rewrite(uint64_t stamp, bool secondarySelection, const std::function<void(ZavoDocWriter&)>& save);
    // The last record; valid after a Rewrite.
    std::shared_ptr<const ZavoDocRecord> Record() const { return fRecord; }
    // Never taken over again: the layer is about to change.
    void Forget() { fShown = false; }

private:
    // Made on the first Rewrite; its memory is kept while no snapshot holds it.
    std::shared_ptr<ZavoDocRecord> fRecord;
    uint64_t fStamp = 0;
    bool fSecondarySelection = false;
    bool fShown = false;
};
