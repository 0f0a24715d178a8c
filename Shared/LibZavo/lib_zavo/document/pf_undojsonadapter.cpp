/*
 * Records a state in one reusable ZavoDocRecord and replays it through a ZavoDocReader made for
 * that replay. The flag fHasState, not the presence of the record, tells whether there is
 * something to replay, since the record outlives the state it held. It is set after the closing
 * brace and dropped after the reading function returns.
 */
#include "pf_undojsonadapter.h"

#include "pf_error.h"
#include "zavodocreader.h"
#include "zavodocrecord.h"
#include "zavodocwriter.h"

PF_UndoJSONAdapter::PF_UndoJSONAdapter() = default;
PF_UndoJSONAdapter::~PF_UndoJSONAdapter() = default;

void PF_UndoJSONAdapter::writeState(const std::function<void(ZavoDocWriter&)>& function)
{
    if (!fRecord)
        fRecord = std::make_unique<ZavoDocRecord>();
    fRecord->clear(true);
    ZavoDocWriter writer(fRecord.get(), ZavoDocWriter::LayerRecords::kReuse);
    writer.startObject();
    function(writer);
    writer.endObject();
    fHasState = true;
}

void PF_UndoJSONAdapter::readState(const std::function<void(const ZavoDocReader&)>& function)
{
    if (!fHasState)
        return;
    try {
        ZavoDocReader reader;
        reader.fUndoState = true;
        reader.fVersion = fVersion;
        reader.fRevision = 0;
        if (!reader.loadRecord(*fRecord, nullptr))
            return;
        function(reader);
        fHasState = false;
        fRecord->clear(false);
    } catch (...) {
        // Any failure of the model's loading code keeps the state for another try.
    }
}
