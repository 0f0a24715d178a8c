#pragma once
// A flag that threads wait on. Auto-reset events clear the flag when a wait
// succeeds. An opened event lets every present and future wait through; it is
// how a worker that has ended releases a user who would otherwise wait for it.
#include <condition_variable>
#include <mutex>

namespace sys {

class event {
public:
    explicit event(bool auto_reset = true) : _auto_reset(auto_reset) {}

    void set();
    void reset();
    void wait();
    void open();   // stays set for good, until close()
    void close();  // back to an ordinary cleared event

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _flag = false;
    bool _opened = false;
    bool _auto_reset;
};

}  // namespace sys
