#pragma once

namespace basic {

// Anything a worker thread can run.
class runnable {
public:
    virtual ~runnable() = default;
    virtual void run() = 0;
};

}  // namespace basic
