#pragma once
// Feeds a codec, run on a thread of its own, through a pipe.
#include <memory>

#include "nio/filter_output.h"
#include "nio/pipe.h"
#include "nio/transform.h"
#include "sys/thread.h"

namespace nio {

class transform_output : public filter_output {
public:
    static constexpr std::size_t pipe_size = 65536;

    transform_output(output& sink, std::unique_ptr<transform> codec);
    ~transform_output() override;  // abandons a run still going

    void begin() override;
    void end() override;      // lets the codec finish, joins it and raises its failure
    void abandon() override;  // joins the codec without raising
    void write(const char* bytes, std::size_t n) override;
    void attach(output& sink) override;

private:
    pipe _pipe;
    std::unique_ptr<transform> _codec;
    sys::thread _thread;
    bool _started = false;
    bool _ended = true;
};

}  // namespace nio
