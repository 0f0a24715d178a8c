#pragma once
// A worker thread that runs a runnable and keeps the exception that ended it,
// to be raised again on the thread that joins it.
#include <memory>
#include <thread>

#include "basic/exception.h"
#include "basic/runnable.h"

namespace sys {

class thread {
public:
    thread();
    ~thread();  // joins a thread still running: a worker never outlives its owner
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    void start(basic::runnable& body);
    void join();
    void raise();  // throws the stored exception, if any, and forgets it
    bool running() const { return _thread.joinable(); }
    bool failed() const { return _stored != nullptr; }
    unsigned number() const { return _number; }
    void set_priority(int priority) { _priority = priority; }  // no effect on Linux

private:
    void entry(basic::runnable* body);

    unsigned _number;
    std::thread _thread;
    int _priority = 0;
    std::unique_ptr<basic::cloneable_exception> _stored;
};

}  // namespace sys
