#include "pf_undojsonadapter.h"

#include "pf_error.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

PF_UndoJSONAdapter::PF_UndoJSONAdapter() = default;
PF_UndoJSONAdapter::~PF_UndoJSONAdapter() = default;

void PF_UndoJSONAdapter::writeState(const std::function<void(ZavoDocWriter&)>& function)
{
    fSnapshot = std::make_unique<ZavoDocWriter>(false);
    fSnapshot->startObject();
    function(*fSnapshot);
    fSnapshot->endObject();
}

void PF_UndoJSONAdapter::readState(const std::function<void(const ZavoDocReader&)>& function)
{
    if (!fSnapshot)
        return;
    try {
        ZavoDocReader reader;
        reader.fUndoState = true;
        reader.fVersion = fVersion;
        reader.fRevision = 0;
        if (!reader.loadFromWriter(*fSnapshot, nullptr))
            return;
        function(reader);
        fSnapshot.reset();
    } catch (...) {
        // Any failure of the model's loading code keeps the state for another try.
    }
}
