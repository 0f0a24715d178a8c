#include "pf_undoer.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

PF_Undoer::PF_Undoer() = default;

PF_Undoer::~PF_Undoer()
{
    fSnapshot.reset();
    fLastReader.reset();
}

void PF_Undoer::write(const std::function<void(ZavoDocWriter&)>& function)
{
    fSnapshot = std::make_unique<ZavoDocWriter>(false);
    fSnapshot->startObject();
    function(*fSnapshot);
    fSnapshot->endObject();
}

bool PF_Undoer::read(const std::function<bool(const ZavoDocReader&)>& function)
{
    if (!fSnapshot)
        return false;
    try {
        fLastReader = std::make_unique<ZavoDocReader>();
        fLastReader->fVersion = fVersion;
        fLastReader->fRevision = fRevision;
        if (!fLastReader->loadFromWriter(*fSnapshot, nullptr))
            return false;
        return function(*fLastReader);
    } catch (...) {
        // A paste that cannot be read pastes nothing.
        return false;
    }
}
