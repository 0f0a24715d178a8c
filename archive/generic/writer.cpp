/*
 * Hands control back and forth between a caller and a worker thread that runs the format's _run().
 * The caller sets _resume and waits on _yield_event, and _yield() does the reverse, so only one
 * side at a time works on the items, forks and _requested, which have no lock. begin() must come
 * first; end() lets the worker finish and raises its failure, while stop() cancels it and raises
 * nothing.
 */
#include "generic/writer.h"

#include "basic/number.h"
#include "basic/tokenizer.h"

namespace generic {

// Numbers are taken two by two: "3,256" gives the single pair (3, 256).
cipher_settings cipher_spec(bool flag, const std::string& passphrase, const std::string& text)
{
    cipher_settings settings;
    settings.flag = flag;
    settings.passphrase = passphrase;
    basic::tokenizer numbers(text, ',');
    if (numbers.count() % 2) throw basic::format_exception("incorrect cipher spec, methods and key sizes go in pairs");
    for (std::size_t i = 0; i + 1 < numbers.count(); i += 2)
        settings.pairs.emplace_back(static_cast<int>(basic::read(numbers[i], 10)), static_cast<int>(basic::read(numbers[i + 1], 10)));
    return settings;
}

writer::writer(nio::output& out) : _raw_output(out), _output(out, 65536) {}

writer::~writer()
{
    stop();
}

// Stores a copy chosen by kind(), which must match the object's real class because the casts are
// unchecked. Kinds other than directory, file and fork are ignored. The first fork with a given
// name and type wins, and later ones are dropped.
void writer::add(const element& e)
{
    if (e.kind() == directory_kind) {
        _items.push_back(std::make_unique<directory>(static_cast<const directory&>(e)));
    } else if (e.kind() == file_kind) {
        _items.push_back(std::make_unique<file>(static_cast<const file&>(e)));
    } else if (e.kind() == fork_kind) {
        const fork& f = static_cast<const fork&>(e);
        auto key = std::make_pair(f.name, f.type);
        if (_forks.find(key) == _forks.end()) _forks[key] = std::make_unique<fork>(f);
    }
}

void writer::begin()
{
    if (_started) return;
    _started = true;
    _resume.reset();
    _yield_event.reset();
    _output.begin();
    _thread.start(*this);
}

fork* writer::next()
{
    resume();
    return _requested;
}

void writer::resume()
{
    _resume.set();
    _yield_event.wait();
}

// Returns while the worker runs, so call wait() before adding elements or resuming again.
void writer::resume_and_return()
{
    _resume.set();
}

void writer::wait()
{
    _yield_event.wait();
}

void writer::stop()
{
    if (!_started) return;
    _cancelled = true;
    // Wakes a worker parked in _wait_start() or _yield(), which then sees _cancelled and throws,
    // so that the join can finish.
    _resume.open();
    _thread.join();
    _started = false;
}

void writer::end()
{
    if (!_started) return;
    _resume.open();
    _thread.join();
    // Cleared before raise(), which may throw: a later stop(), as from the destructor, then has
    // nothing left to join.
    _started = false;
    _thread.raise();
}

void writer::_wait_start()
{
    _resume.wait();
    if (_cancelled) throw basic::cancel_exception("cancelled writer");
}

void writer::_yield()
{
    _yield_event.set();
    _resume.wait();
    if (_cancelled) throw basic::cancel_exception("cancelled writer");
}

fork* writer::find_fork(const std::string& name, std::uint32_t type)
{
    auto found = _forks.find(std::make_pair(name, type));
    return found == _forks.end() ? nullptr : found->second.get();
}

// Items are held by pointer, so a returned item stays valid when add() makes the vector grow.
item* writer::item_at(std::size_t index)
{
    return index < _items.size() ? _items[index].get() : nullptr;
}

void writer::run()
{
    try {
        _run();
    } catch (...) {
        // A user feeding the entry, or waiting for a yield now or later, must
        // not wait for a worker that has ended.
        if (_requested && _requested->source) _requested->source->abandon();
        _requested = nullptr;
        _worker_ended = true;
        _yield_event.open();
        throw;
    }
    // Must precede open(): a caller released from next() reads _requested at once and takes null
    // as no more forks wanted.
    _requested = nullptr;
    _worker_ended = true;
    _yield_event.open();
}

}  // namespace generic
