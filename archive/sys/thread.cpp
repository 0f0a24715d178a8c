/*
 * Runs a runnable on a std::thread and carries its exception back to the owner. start launches
 * entry, which stores whatever run throws; the owner calls join, and then raise to have it thrown
 * again.
 */
#include "sys/thread.h"

#include <mutex>
#include <system_error>

namespace sys {

namespace {

std::mutex& raise_lock()
{
    static std::mutex lock;
    return lock;
}

unsigned next_thread_number()
{
    static std::mutex lock;
    static unsigned counter = 0;
    std::lock_guard<std::mutex> hold(lock);
    return ++counter;
}

}  // namespace

thread::thread() : _number(next_thread_number()) {}

thread::~thread()
{
    if (_thread.joinable()) _thread.join();
}

void thread::start(basic::runnable& body)
{
    if (_thread.joinable()) throw basic::exception("the thread is already running");
    // An exception left from an earlier run must not be reported for this one.
    _stored.reset();
    try {
        // Only the address of body goes to the worker, so body must live until the thread has been
        // joined.
        _thread = std::thread(&thread::entry, this, &body);
    } catch (const std::system_error&) {
        throw basic::exception("cannot create a thread");
    }
}

void thread::entry(basic::runnable* body)
{
    try {
        body->run();
    } catch (...) {
        _stored.reset(basic::capture_current_exception());
    }
}

void thread::join()
{
    if (!_thread.joinable()) return;
    try {
        _thread.join();
    } catch (const std::system_error&) {
        throw basic::exception("cannot join a thread");
    }
}

void thread::raise()
{
    std::lock_guard<std::mutex> hold(raise_lock());
    if (!_stored) return;
    // Moved out before the throw, so that a second raise finds nothing.
    std::unique_ptr<basic::cloneable_exception> stored = std::move(_stored);
    stored->raise();
}

}  // namespace sys
