/*
 * Lets threads wait for a flag, or for the opened state that overrides it, both guarded by one
 * mutex.
 */
#include "sys/event.h"

namespace sys {

void event::set()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _flag = true;
    _changed.notify_all();
}

void event::reset()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _flag = false;
}

void event::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [this] { return _flag || _opened; });
    // Although set wakes every waiter, the first to get the lock clears the flag and the others
    // sleep on.
    if (_auto_reset && !_opened) _flag = false;
}

void event::open()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _opened = true;
    _changed.notify_all();
}

void event::close()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _opened = false;
    _flag = false;
}

}  // namespace sys
