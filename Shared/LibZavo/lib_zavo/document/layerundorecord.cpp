/*
 * Keeps a layer's last written record and tells whether it still matches a stamp and selection
 * flag.
 */
#include "layerundorecord.h"

#include "zavodocrecord.h"
#include "zavodocwriter.h"

namespace {

// A plain layer records a few kilobytes; thousands of them are kept at once.
constexpr size_t kLayerChunkSize = 4096;

}  // namespace

LayerUndoRecord::LayerUndoRecord() = default;
LayerUndoRecord::~LayerUndoRecord() = default;

bool LayerUndoRecord::Shows(uint64_t stamp, bool secondarySelection) const
{
    return fShown && fStamp == stamp && fSecondarySelection == secondarySelection;
}

void LayerUndoRecord::Rewrite(uint64_t stamp, bool secondarySelection,
                              const std::function<void(ZavoDocWriter&)>& save)
{
    // Cleared first, so that Shows refuses the record if save throws halfway.
    fShown = false;
    if (!fRecord || fRecord.use_count() > 1)
        fRecord = std::make_shared<ZavoDocRecord>(kLayerChunkSize);
    else
        fRecord->clear(true);
    ZavoDocWriter writer(fRecord.get());
    save(writer);
    fStamp = stamp;
    fSecondarySelection = secondarySelection;
    // An incomplete record stays in fRecord, but Shows refuses it and the next snapshot writes
    // again.
    fShown = writer.isComplete();
}
