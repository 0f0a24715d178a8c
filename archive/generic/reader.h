#pragma once
// Runs a format's parser on a worker thread that hands its user one element
// at a time: the worker waits after each element until the user is done.
#include <atomic>
#include <memory>
#include <string>

#include "basic/runnable.h"
#include "generic/element.h"
#include "nio/buffered_input.h"
#include "sys/event.h"
#include "sys/thread.h"

namespace generic {

class reader : public basic::runnable {
public:
    reader(nio::input& in, bool first_flag, bool second_flag);
    ~reader() override;  // cancels and joins a worker still running

    // User side.
    void begin();
    element* next();  // null at the end (also after a failure, raised by end())
    void done();
    void cancel() { _cancelled = true; }
    void end();       // cancels, joins, raises what ended the worker
    void passphrase(const std::string& text) { _passphrase = text; }

    void run() final;

protected:
    virtual void _run() = 0;  // the format's parser
    void _acquire();          // waits until the user is done with the element before (once per offer)
    void _offer(element* e);  // makes e current and wakes the user

    nio::buffered_input _input;
    bool _first_flag;
    bool _second_flag;
    std::string _passphrase;
    generic::file _file;
    generic::directory _directory;
    generic::fork _fork;
    generic::passphrase _passphrase_request;

    // Every format calls this in its own destructor: the worker runs the
    // format's code, which must not be torn down under it.
    void stop();

private:

    sys::thread _thread;
    sys::event _acquire_event;
    sys::event _ready;
    std::atomic<bool> _cancelled{false};
    element* _current = nullptr;
    bool _started = false;
    bool _acquired = false;  // worker side: the user is done with the last offer
};

}  // namespace generic
