/*
 * Keeps one snapshot, either as JSON text or as a record of writer calls, and runs a new
 * ZavoDocReader over it for each paste. The form is fixed at construction and decides which member
 * write fills and which one isEmpty and Load look at. Both read and readKeys go through Replay,
 * which leaves the snapshot as it was.
 */
#include "pf_undoer.h"

#include "zavodocreader.h"
#include "zavodocrecord.h"
#include "zavodocwriter.h"

PF_Undoer::PF_Undoer(Form form) : fForm(form) {}

PF_Undoer::~PF_Undoer() = default;

void PF_Undoer::write(const std::function<void(ZavoDocWriter&)>& function)
{
    if (fForm == Form::kCalls) {
        auto calls = std::make_unique<ZavoDocRecord>();
        ZavoDocWriter writer(static_cast<PF_JSONSink*>(calls.get()));
        writer.startObject();
        function(writer);
        writer.endObject();
        // Stored only once complete: if the function throws, the previous snapshot stays.
        fCalls = std::move(calls);
        return;
    }
    ZavoDocWriter writer(false);
    writer.startObject();
    function(writer);
    writer.endObject();
    fText.assign(writer.text(), writer.length());
}

bool PF_Undoer::isEmpty() const
{
    return fForm == Form::kCalls ? !fCalls || fCalls->isEmpty() : fText.empty();
}

void PF_Undoer::replay(PF_JSONSink& sink) const
{
    if (fCalls)
        fCalls->replay(sink);
}

bool PF_Undoer::read(const std::function<bool(const ZavoDocReader&)>& function)
{
    return Replay(function, false);
}

bool PF_Undoer::readKeys(const std::function<bool(const ZavoDocReader&)>& function)
{
    return Replay(function, true);
}

bool PF_Undoer::Load(ZavoDocReader& reader) const
{
    if (fForm == Form::kCalls)
        return reader.loadRecord(*fCalls, nullptr);
    return reader.load(fText.c_str(), fText.size(), nullptr);
}

bool PF_Undoer::Replay(const std::function<bool(const ZavoDocReader&)>& function, bool keysOnly)
{
    // Load dereferences fCalls without a test of its own, so the calls form relies on this check.
    if (isEmpty())
        return false;
    try {
        fLastReader = std::make_unique<ZavoDocReader>();
        fLastReader->fKeysOnly = keysOnly;
        fLastReader->fVersion = fVersion;
        fLastReader->fRevision = fRevision;
        if (!Load(*fLastReader))
            return false;
        return function(*fLastReader);
    } catch (...) {
        // A paste that cannot be read pastes nothing.
        return false;
    }
}
