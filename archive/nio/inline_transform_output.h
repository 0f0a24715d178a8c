#pragma once
// Feeds a codec that runs on the calling thread when the stream turns out
// small: bytes are held until they pass the threshold, and a stream that ends
// before is coded here at end(), without a worker thread and its pipe. A
// longer stream hands what was held to a worker as transform_output does.
#include <memory>
#include <string>

#include "nio/filter_output.h"
#include "nio/transform.h"
#include "nio/transform_output.h"

namespace nio {

class inline_transform_output : public filter_output {
public:
    inline_transform_output(output& sink, std::unique_ptr<transform> codec, std::size_t threshold);
    ~inline_transform_output() override;  // abandons a worker still running

    void begin() override;
    void end() override;  // codes what was held, or lets the worker finish; raises a failure
    void abandon() override;
    void write(const char* bytes, std::size_t n) override;

private:
    std::unique_ptr<transform> _codec;  // until a worker takes it
    std::unique_ptr<transform_output> _worker;
    std::size_t _threshold;
    std::string _held;
};

}  // namespace nio
