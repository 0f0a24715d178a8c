#pragma once
// Reads what a codec, run on a thread of its own, writes into a pipe.
#include <memory>

#include "nio/filter_input.h"
#include "nio/pipe.h"
#include "nio/transform.h"
#include "sys/thread.h"

namespace nio {

class transform_input : public filter_input {
public:
    static constexpr std::size_t pipe_size = 65536;

    transform_input(input& source, std::unique_ptr<transform> codec);
    ~transform_input() override;  // abandons a run still going

    void begin() override;
    void end() override;      // joins the codec and raises its failure
    void abandon() override;  // joins the codec without raising
    std::size_t _read(char* buffer, std::size_t n) override;
    int _read_char() override;
    void attach(input& source) override;

private:
    pipe _pipe;
    std::unique_ptr<transform> _codec;
    sys::thread _thread;
    bool _started = false;
    bool _ended = true;
};

}  // namespace nio
