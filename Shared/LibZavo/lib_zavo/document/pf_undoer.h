#pragma once
#include <functional>
#include <memory>
#include <string>

class PF_JSONSink;
class ZavoDocReader;
class ZavoDocRecord;
class ZavoDocWriter;

// The copy buffer of keys and layers: a JSON snapshot in memory that can be
// pasted any number of times.
class PF_Undoer {
public:
    // How the snapshot is kept: as JSON text, which other copy buffers and the
    // system clipboard take, or as the writer's calls, for a buffer that never
    // leaves the process (no number formatted only to be parsed again).
    enum class Form { kText, kCalls };

    explicit PF_Undoer(Form form = Form::kText);
    ~PF_Undoer();
    PF_Undoer(const PF_Undoer&) = delete;
    PF_Undoer& operator=(const PF_Undoer&) = delete;

    // Replaces the snapshot by one top-level object whose members `function` writes.
    void write(const std::function<void(ZavoDocWriter&)>& function);
    // Replays the snapshot: the function's result, false without a snapshot, on a
    // text that does not parse or when the function throws. The reader stays
    // alive until the next read, so text pointers taken while pasting stay valid.
    bool read(const std::function<bool(const ZavoDocReader&)>& function);
    // As read, for layers whose keys alone are wanted: their sounds stay undecoded.
    bool readKeys(const std::function<bool(const ZavoDocReader&)>& function);

    // The snapshot's JSON text, empty without one or in the calls form; another
    // copy buffer (of this process or another) takes it with setText, unchecked
    // until it is read.
    const std::string& text() const { return fText; }
    void setText(std::string text) { fText = std::move(text); }
    bool isEmpty() const;
    // Hands a snapshot kept in the calls form to `sink`, in their order.
    void replay(PF_JSONSink& sink) const;

    int fVersion = 1040;
    int fRevision = 0;

private:
    bool Replay(const std::function<bool(const ZavoDocReader&)>& function, bool keysOnly);

    bool Load(ZavoDocReader& reader) const;

    Form fForm;
    std::unique_ptr<ZavoDocReader> fLastReader;
    std::string fText;
    std::unique_ptr<ZavoDocRecord> fCalls;  // the calls form's snapshot
};
