#include "generic/reader.h"

namespace generic {

reader::reader(nio::input& in, bool first_flag, bool second_flag)
    : _input(in, 65536), _first_flag(first_flag), _second_flag(second_flag)
{
    _acquire_event.set();
}

reader::~reader()
{
    stop();
}

void reader::begin()
{
    if (_started) return;
    _started = true;
    _cancelled = false;
    _input.begin();
    _thread.start(*this);
}

element* reader::next()
{
    if (!_started) return nullptr;
    _ready.wait();
    return _current;
}

void reader::done()
{
    _acquire_event.set();
}

void reader::stop()
{
    _cancelled = true;
    _acquire_event.open();
    _thread.join();
}

void reader::end()
{
    stop();
    _thread.raise();
}

void reader::_acquire()
{
    if (!_acquired) _acquire_event.wait();
    _acquired = true;
    if (_cancelled) throw basic::cancel_exception("cancelled reader");
}

void reader::_offer(element* e)
{
    _acquired = false;
    _current = e;
    _ready.set();
}

void reader::run()
{
    try {
        _run();
        _acquire();
    } catch (...) {
        // The user may still be looking at the last element: wait until it is
        // done (or the reader is stopped), then never let it wait for another.
        if (!_acquired) _acquire_event.wait();
        _current = nullptr;
        _ready.open();
        throw;
    }
    _current = nullptr;
    _ready.open();
}

}  // namespace generic
