#pragma once
// One device that is both read and written (a file, a pipe, a memory block).
#include "nio/input.h"
#include "nio/output.h"

namespace nio {

class channel : public input, public output {
public:
    void begin() override {}
    void end() override {}
    void finish() override {}
    void abandon() override {}
    std::int64_t size() const override { return -1; }
    std::uint64_t tell() const override { return input::tell(); }
    bool seek(std::uint64_t position) override { return input::seek(position); }
    std::uint64_t _tell() const override { return input::_position; }
};

}  // namespace nio
