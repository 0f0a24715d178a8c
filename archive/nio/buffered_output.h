#pragma once
// Collects small writes and passes them to the sink in large pieces.
#include <vector>

#include "nio/filter_output.h"

namespace nio {

class buffered_output : public filter_output {
public:
    buffered_output(output& sink, std::size_t capacity);

    void begin() override;
    void end() override { flush(); }
    void write(const char* bytes, std::size_t n) override;
    void write_char(char c) override
    {
        if (_fill == _buffer.size()) flush();
        _buffer[_fill++] = c;
    }
    void flush() override;
    std::uint64_t tell() const override { return _base + _fill; }
    bool seek(std::uint64_t position) override;
    std::int64_t size() const override;
    bool resize(std::uint64_t length) override;

private:
    std::vector<char> _buffer;
    std::size_t _fill = 0;
    std::uint64_t _base = 0;  // sink position of the buffer's first byte
};

}  // namespace nio
