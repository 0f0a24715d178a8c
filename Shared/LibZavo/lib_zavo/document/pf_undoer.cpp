#include "pf_undoer.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

PF_Undoer::PF_Undoer() = default;

PF_Undoer::~PF_Undoer() = default;

void PF_Undoer::write(const std::function<void(ZavoDocWriter&)>& function)
{
    ZavoDocWriter writer(false);
    writer.startObject();
    function(writer);
    writer.endObject();
    fText.assign(writer.text(), writer.length());
}

bool PF_Undoer::read(const std::function<bool(const ZavoDocReader&)>& function)
{
    return Replay(function, false);
}

bool PF_Undoer::readKeys(const std::function<bool(const ZavoDocReader&)>& function)
{
    return Replay(function, true);
}

bool PF_Undoer::Replay(const std::function<bool(const ZavoDocReader&)>& function, bool keysOnly)
{
    if (fText.empty())
        return false;
    try {
        fLastReader = std::make_unique<ZavoDocReader>();
        fLastReader->fKeysOnly = keysOnly;
        fLastReader->fVersion = fVersion;
        fLastReader->fRevision = fRevision;
        if (!fLastReader->load(fText.c_str(), fText.size(), nullptr))
            return false;
        return function(*fLastReader);
    } catch (...) {
        // A paste that cannot be read pastes nothing.
        return false;
    }
}
